#pragma once
// The family builders behind BuildLoggerMemory.
#include <cstdint>
#include <vector>

#include "tools/imagegen/Session.h"

namespace imagegen {

struct LoggerMemory;

std::vector<std::uint8_t> BuildIdentification(const SessionDescription& s, std::uint16_t memoryKind,
                                              std::uint16_t familyKey);
void BuildBlockLogger(const SessionDescription& s, LoggerMemory& m);
// Model 48: the older generation with a 192 KB block memory (memory-kind word 8).
void BuildBlockLogger48(const SessionDescription& s, LoggerMemory& m);
void BuildRecordAreaLogger(const SessionDescription& s, LoggerMemory& m);
void BuildPageLogger(const SessionDescription& s, LoggerMemory& m);

// The 32-byte configuration block of the block and record-area loggers.
std::vector<std::uint8_t> BuildConfigBlock32(const SessionDescription& s);
// Sample value of a channel at a time, kept to 12 bits.
std::uint16_t SampleAt(const ChannelDescription& c, std::uint32_t ms);

} // namespace imagegen
