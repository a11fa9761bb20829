#pragma once
// What a simulated logger holds, in the shapes it hands out over the protocol:
// the identification answer, the 24-bit address space of its chunked reads, the
// block memory, the memory header and its three areas, the configuration memory
// and the data pages.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/ByteWriter.h"
#include "tools/imagegen/Session.h"

namespace imagegen {

// Bytes of one memory page of the page-family loggers.
inline constexpr std::size_t kPage = 0x10000;

// n rounded up to whole 256-byte blocks.
inline constexpr std::uint32_t RoundUp256(std::uint32_t n) {
    return n % 256 ? (n | 0xFF) + 1 : n;
}

struct LoggerMemory {
    int model = 0;
    std::uint8_t generation = 0;                                // 0 older, 1 newer protocol
    std::vector<std::uint8_t> identification;                   // 128 bytes, as the logger sends them
    std::map<std::uint32_t, std::vector<std::uint8_t>> regions; // chunked-read address space
    std::vector<std::uint8_t> memory;                           // block memory from address 0
    std::vector<std::uint8_t> memoryHeader;                     // 256 bytes
    std::vector<std::uint8_t> recordArea, namesArea, sampleArea;
    std::vector<std::uint8_t> configMemory; // 0x8000 bytes: 8 KB at 0, 16 KB at 0x4000
    std::vector<std::uint8_t> pages;        // whole 64 KB pages

    // Bytes of the chunked-read address space; unmapped bytes read 0xFF.
    std::vector<std::uint8_t> ReadRegion(std::uint32_t address, std::size_t length) const;
    void WriteRegion(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
};

// Builds the memory of the logger that recorded the session. The family comes
// from the model: 301 keeps a block memory, 302 and 320 a memory header with
// record, names and sample areas, 311..399 a configuration and data pages.
LoggerMemory BuildLoggerMemory(const SessionDescription& session);

// The identification record with the firmware (and the value at 12) in host
// order, as the download side holds it after reading.
std::vector<std::uint8_t> HostOrderIdentification(const LoggerMemory& memory);

// The test side's byte writers, and the packed-decimal digit pair used by the layouts.
using testsupport::PutF32;
using testsupport::PutText;
using testsupport::PutU16;
using testsupport::PutU32;
std::uint8_t Bcd(int value);

} // namespace imagegen
