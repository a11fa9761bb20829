/*
 * Holds the shared pieces of the simulated logger. These are the packed-decimal digit pair, the
 * chunked-read address space kept as a map from start address to bytes, and the 128-byte
 * identification record. BuildLoggerMemory chooses a family builder by model and then mirrors the
 * builder's identification into that address space. HostOrderIdentification rewrites the record's
 * 24-bit big-endian fields as 32-bit words.
 */
#include "tools/imagegen/LoggerMemory.h"

#include <cstring>

#include "platform/ByteOrder.h"
#include "tools/imagegen/Builders.h"

namespace imagegen {

std::uint8_t Bcd(int v) {
    // For example, 42 gives 0x42. Only the last two digits are kept, so 123 gives 0x23.
    return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10));
}

std::vector<std::uint8_t> LoggerMemory::ReadRegion(std::uint32_t address, std::size_t length) const {
    std::vector<std::uint8_t> out(length, 0xFF);
    // 64-bit bounds keep address plus length from wrapping near the top of the 32-bit range.
    const std::uint64_t begin = address, end = begin + length;
    for (const auto& [start, bytes] : regions) {
        const std::uint64_t s = start, e = s + bytes.size();
        // For example, reading 4 bytes at 0xFF0008 over a region at 0xFF000A copies its first two
        // bytes to out[2] and out[3], while out[0] and out[1] stay 0xFF. Where regions overlap,
        // the one with the higher start is copied last and wins.
        const std::uint64_t from = s > begin ? s : begin, to = e < end ? e : end;
        for (std::uint64_t a = from; a < to; ++a)
            out[a - begin] = bytes[a - s];
    }
    return out;
}

void LoggerMemory::WriteRegion(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    // A write at an address already mapped replaces that region whole. Writes at other start
    // addresses are kept even when they overlap.
    regions[address] = bytes;
}

std::vector<std::uint8_t> BuildIdentification(const SessionDescription& s, std::uint16_t memoryKind,
                                              std::uint16_t familyKey) {
    // The record starts as 128 zero bytes, and only the fields set below differ.
    std::vector<std::uint8_t> r(128, 0);
    PutU32(r, 4, static_cast<std::uint32_t>(s.model));
    PutU32(r, 8, 0x04030201);
    r[13] = 0x00; // value at 12, big-endian in 13..15
    r[14] = 0x01;
    r[15] = 0x02;
    PutU32(r, 16, s.loggerId);
    r[25] = static_cast<std::uint8_t>(s.firmware >> 16); // firmware, big-endian in 25..27
    r[26] = static_cast<std::uint8_t>(s.firmware >> 8);
    r[27] = static_cast<std::uint8_t>(s.firmware);
    PutU16(r, 28, memoryKind);
    PutU16(r, 30, familyKey);
    PutU16(r, 36, s.memoryType);
    PutText(r, 48, 12, s.loggerText);
    r[60] = 0xFF; // no lower limit
    r[61] = 0;
    r[62] = 0x12;
    r[63] = 0x34;
    PutText(r, 64, 32, s.driver);
    return r;
}

LoggerMemory BuildLoggerMemory(const SessionDescription& s) {
    LoggerMemory m;
    m.model = s.model;
    // Any model other than 301, 48, 302 and 320 goes to the page builder.
    if (s.model == 301) {
        BuildBlockLogger(s, m);
    } else if (s.model == 48) {
        BuildBlockLogger48(s, m);
    } else if (s.model == 302 || s.model == 320) {
        BuildRecordAreaLogger(s, m);
    } else {
        BuildPageLogger(s, m);
    }
    // The logger keeps its record in memory too, where each generation and
    // family looks for it: the whole record at the three base addresses, and
    // the bytes 62, 63 and 25 at the second addresses.
    const auto& rec = m.identification;
    // The mirrors are written after the family builder, because the builder sets the record they
    // copy.
    for (std::uint32_t base : {0xFFBF00u, 0xFFA000u, 0xF000u})
        m.WriteRegion(base, rec);
    std::vector<std::uint8_t> straight(16, 0xFF);
    straight[0] = rec[62];
    straight[1] = rec[63];
    m.WriteRegion(0xFF000A, straight);
    // The swapped copy exchanges bytes 62 and 63, puts firmware byte 25 at 22, and leaves the rest
    // 0xFF.
    std::vector<std::uint8_t> swapped(128, 0xFF);
    swapped[0] = rec[63];
    swapped[1] = rec[62];
    swapped[22] = rec[25];
    m.WriteRegion(0xFE000A, swapped);
    m.WriteRegion(0x0E000A, swapped);
    return m;
}

std::vector<std::uint8_t> HostOrderIdentification(const LoggerMemory& m) {
    std::vector<std::uint8_t> r = m.identification;
    // A record of any other size is returned unchanged.
    if (r.size() != 128) return r;
    if (r[14] == 0xFF) r[14] = 0;
    // host(o) reads the big-endian 24-bit value at o+1 to o+3 and writes it as a 32-bit word at o,
    // overwriting byte o. For example, a firmware of 0x011314 in bytes 25 to 27 becomes the word
    // 0x011314 at 24.
    auto host = [&](std::size_t o) {
        std::uint32_t v = platform::be::U24(r.data(), o + 1);
        PutU32(r, o, v);
    };
    host(24);
    host(12);
    // A memory-kind word of 85 also rewrites the model field at 4 as 2017.
    if (platform::le::U16(r.data(), 28) == 85) PutU32(r, 4, 2017);
    return r;
}

} // namespace imagegen
