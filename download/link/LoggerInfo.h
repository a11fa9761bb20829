#pragma once
// The logger's 128-byte identification record: reading it with either protocol
// generation, completing it from the logger's memory, and decoding it.
#include <cstddef>
#include <cstdint>

#include "platform/ByteOrder.h"
#include "platform/WinTypes.h"

namespace scarvon {

constexpr std::size_t kLoggerInfoSize = 128;

// The record as bytes, with its fields read little-endian at their offsets.
struct tagZOZ_LOGGERINFO {
    BYTE bytes[kLoggerInfoSize] = {};

    DWORD ModelCode() const { return U32(4); }
    void SetModelCode(DWORD model) { PutU32(4, model); }
    DWORD LoggerId() const { return U32(16); }
    DWORD Firmware() const { return U32(24); }
    DWORD Value12() const { return U32(12); }
    WORD MemoryKind() const { return U16(28); }
    WORD FamilyKey() const { return U16(30); }
    WORD MemoryType() const { return U16(36); }

    WORD U16(std::size_t offset) const { return platform::le::U16(bytes, offset); }
    DWORD U32(std::size_t offset) const { return platform::le::U32(bytes, offset); }
    void PutU32(std::size_t offset, DWORD v) { platform::le::PutU32(bytes, offset, v); }
};

// Reads the record with the generation of the open device; on success the
// fields at 24 and 12 are in host order. The decoded model code, 0 on failure.
DWORD ReadLoggerHeader(tagZOZ_LOGGERINFO& record);
DWORD ReadHeaderOlder(tagZOZ_LOGGERINFO& record);
DWORD ReadHeaderNewer(tagZOZ_LOGGERINFO& record);
// Normalises a record as it came from the logger; the model code, or 0 for a
// record that is not valid.
DWORD DecodeLoggerInfo(tagZOZ_LOGGERINFO& record);

// Model code 2017 stands for a logger whose memory-kind word is 85.
constexpr DWORD kRenamedModelCode = 2017;

} // namespace scarvon
