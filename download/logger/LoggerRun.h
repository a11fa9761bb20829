#pragma once
// One entry of a logger's run table (128 bytes, little-endian), read field by
// field. Names are bounded to their 32-byte fields.
#include <cstddef>
#include <string>

#include "platform/ByteOrder.h"
#include "platform/WinTypes.h"

namespace scarvon {

constexpr std::size_t kLoggerRunSize = 128;

struct tagLOGGER_RUN {
    BYTE bytes[kLoggerRunSize] = {};

    // Copies an entry; false when fewer than 128 bytes are given.
    bool Assign(const BYTE* data, std::size_t size);

    WORD RunNumber() const { return U16(0); }
    WORD FirstLap() const { return U16(2); }
    WORD LastLap() const { return U16(4); }
    DWORD BestLapTime() const { return U32(8); }
    BYTE StartMinute() const { return bytes[12]; }
    BYTE StartHour() const { return bytes[13]; }
    BYTE Day() const { return bytes[14]; }
    BYTE Month() const { return bytes[16]; }
    BYTE Year() const { return bytes[17]; }
    std::string DriverName() const; // up to its terminator within 32 bytes
    std::string TrackName() const;
    WORD MaxRpm() const { return U16(82); }
    WORD MaxSpeed() const { return U16(86); }
    WORD MaxTemp1() const { return U16(90); }
    WORD MaxTemp2() const { return U16(94); }
    DWORD LoggerId() const { return U32(120); }
    DWORD LoggerModel() const { return U32(124); }

    WORD U16(std::size_t o) const { return platform::le::U16(bytes, o); }
    DWORD U32(std::size_t o) const { return platform::le::U32(bytes, o); }
};

} // namespace scarvon
