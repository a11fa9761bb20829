// Block logger (model 301): configuration block, track names, driver, lap-ring
// pointers and the lap table in a 128 KB memory read block by block.
#include <algorithm>

#include "tools/imagegen/Builders.h"
#include "tools/imagegen/LoggerMemory.h"

namespace imagegen {

std::vector<std::uint8_t> BuildConfigBlock32(const SessionDescription& s) {
    std::vector<std::uint8_t> c(32, 0);
    c[0] = 0;            // degrees C, km/h
    c[1] = 2;            // RPM scaling code
    PutU16(c, 2, 14000); // RPM full scale
    PutU16(c, 4, 1234);  // speed value A
    c[6] = 5;            // speed value B
    PutU16(c, 10, 321);
    PutU16(c, 12, 654);
    c[16] = 3;
    c[17] = static_cast<std::uint8_t>(std::min(s.splitPoints, 5));
    c[20] = 0;         // the current track is the first name
    PutU16(c, 22, 75); // temperature value
    return c;
}

void BuildBlockLogger(const SessionDescription& s, LoggerMemory& m) {
    m.generation = 0;
    m.identification = BuildIdentification(s, s.memoryKind ? s.memoryKind : 6, s.familyKey);
    auto& mem = m.memory;
    mem.assign(0x20000, 0);
    auto config = BuildConfigBlock32(s);
    std::copy(config.begin(), config.end(), mem.begin());

    // Track names: 50 entries of 22 bytes, byte 0 set when a name is stored.
    std::vector<std::string> tracks = {s.track};
    tracks.insert(tracks.end(), s.trackNames.begin(), s.trackNames.end());
    for (std::size_t i = 0; i < tracks.size() && i < 50; ++i) {
        mem[0x3A + 22 * i] = 1;
        PutText(mem, 0x3A + 22 * i + 2, 20, tracks[i]);
    }
    mem[0x486] = 1;
    PutText(mem, 0x486 + 2, 20, s.driver);

    const bool late = s.firmware > 0x1313;
    const std::uint32_t entries = late ? 1976 : 1995;
    const std::uint32_t table = late ? 0x1200 : 0xD40;
    std::uint32_t index = 0;
    for (const auto& run : s.runs) {
        for (const auto& lap : run.laps) {
            if (index >= entries) break;
            const std::size_t e = table + 64 * index;
            mem[e] = static_cast<std::uint8_t>(run.runId & 0x0F);
            PutU16(mem, e + 2, index + 1);
            PutU32(mem, e + 4, (lap.timeMs / 10) & 0xFFFFFF);
            const std::size_t splits = std::min<std::size_t>(lap.splitsMs.size(), 5);
            for (std::size_t k = 0; k < splits; ++k)
                PutU32(mem, e + 8 + 4 * k, lap.splitsMs[k] / 10);
            mem[e + 28] = Bcd(run.minute);
            mem[e + 29] = Bcd(run.hour);
            mem[e + 30] = Bcd(run.day);
            mem[e + 32] = Bcd(run.month);
            mem[e + 33] = Bcd(run.year - 2000);
            mem[e + 48] = static_cast<std::uint8_t>(run.perRunValue);
            mem[e + 55] = static_cast<std::uint8_t>(splits);
            ++index;
        }
    }
    // Lap ring: oldest entry, the entry after the newest (0xFFFF when empty),
    // and no entry with samples.
    PutU16(mem, 0x500, 0);
    PutU16(mem, 0x502, index == 0 ? 0xFFFF : index % entries);
    PutU16(mem, 0x510, 0xFFFF);
}

void BuildBlockLogger48(const SessionDescription& s, LoggerMemory& m) {
    m.generation = 0;
    // Memory-kind word 8: the only word whose memory the download reads as a block image.
    m.identification = BuildIdentification(s, s.memoryKind ? s.memoryKind : 8, s.familyKey);
    // The memory's layout is not read by the programs; the configuration block
    // at its start and a running byte pattern make a copy checkable.
    auto& mem = m.memory;
    mem.assign(0x30000, 0);
    for (std::size_t i = 0; i < mem.size(); ++i)
        mem[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    const auto config = BuildConfigBlock32(s);
    std::copy(config.begin(), config.end(), mem.begin());
}

} // namespace imagegen
