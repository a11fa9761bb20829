// Record-area loggers (models 302 and 320): a memory header with the ring
// pointers and geometry, a record area of 64-byte lap entries, a names area
// of checked entries, and a sample area of 6-byte records in 128-byte blocks.
#include <algorithm>

#include "platform/ByteOrder.h"

#include "tools/imagegen/Builders.h"
#include "tools/imagegen/LoggerMemory.h"

namespace imagegen {

namespace {

constexpr std::uint32_t kNamesEntrySize = 32;
constexpr std::uint32_t kNamesEntryCount = 51;

// A record is the low six bytes of its value, little-endian.
void AppendRecord(std::vector<std::uint8_t>& records, std::uint64_t value) {
    std::uint8_t bytes[8];
    platform::le::PutU64(bytes, 0, value);
    records.insert(records.end(), bytes, bytes + 6);
}

void AppendMark(std::vector<std::uint8_t>& records, std::uint8_t code, std::uint32_t lapIndex) {
    std::uint8_t mark[6] = {0, 0, 0, 0, 0, code};
    platform::le::PutU16(mark, 1, static_cast<std::uint16_t>(lapIndex));
    records.insert(records.end(), mark, mark + 6);
}

// The sample stream of the four channels (temperature, RPM / 8, throttle / 2,
// speed) at 10 records a second, with split and lap end marks.
std::vector<std::uint8_t> BuildStream(const SessionDescription& s) {
    std::vector<std::uint8_t> records;
    ChannelDescription rpm{"RPM", "rpm", 0, 10, 0, 0, 900, 600},
        speed{"SPEED", "km/h", 1, 10, 0, 0, 400, 300}, temp{"TEMP", "C", 95, 10, 0, 0, 600, 40},
        throttle{"THROTTLE", "%", 7, 10, 0, 0, 1000, 900};
    std::uint32_t lapIndex = 0;
    for (const auto& run : s.runs) {
        for (const auto& lap : run.laps) {
            const std::uint32_t count = lap.timeMs / 100;
            std::size_t nextSplit = 0;
            for (std::uint32_t j = 0; j < count; ++j) {
                const std::uint32_t t = j * 100;
                const std::uint64_t a = SampleAt(temp, t) & 0x7FF, b = SampleAt(rpm, t) & 0xFFF,
                                    c = SampleAt(throttle, t) & 0x7FF, d = SampleAt(speed, t) & 0xFFF;
                AppendRecord(records, a | (b << 11) | (c << 24) | (d << 35));
                if (nextSplit < lap.splitsMs.size() && t + 100 >= lap.splitsMs[nextSplit]) {
                    AppendMark(records, 0x89, lapIndex);
                    ++nextSplit;
                }
            }
            AppendMark(records, 0x81, lapIndex);
            ++lapIndex;
        }
    }
    // 21 records and their 16-bit byte sum per 128-byte block; the last block is
    // completed with erased records, and two erased blocks end the stream.
    std::vector<std::uint8_t> stream;
    for (std::size_t pos = 0; pos < records.size(); pos += 126) {
        std::vector<std::uint8_t> block(128, 0xFF);
        const std::size_t n = std::min<std::size_t>(126, records.size() - pos);
        std::copy(records.begin() + static_cast<long>(pos), records.begin() + static_cast<long>(pos + n),
                  block.begin());
        std::uint32_t sum = 0;
        for (int i = 0; i < 126; ++i)
            sum += block[i];
        PutU16(block, 126, sum & 0xFFFF);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    stream.insert(stream.end(), 256, 0xFF);
    return stream;
}

} // namespace

void BuildRecordAreaLogger(const SessionDescription& s, LoggerMemory& m) {
    m.generation = 0;
    m.identification =
        BuildIdentification(s, s.memoryKind ? s.memoryKind : (s.model == 320 ? 1 : 4), s.familyKey);

    // Record area: one 64-byte lap entry per lap.
    std::uint32_t laps = 0;
    for (const auto& run : s.runs)
        laps += static_cast<std::uint32_t>(run.laps.size());
    laps = std::min<std::uint32_t>(laps, 20000);
    std::vector<std::uint8_t> records(RoundUp256(laps * 64), 0xFF);
    std::uint32_t index = 0;
    for (const auto& run : s.runs) {
        for (const auto& lap : run.laps) {
            if (index >= laps) break;
            const std::size_t e = 64 * index;
            std::fill(records.begin() + static_cast<long>(e), records.begin() + static_cast<long>(e + 64), 0);
            records[e] = static_cast<std::uint8_t>(run.runId);
            records[e + 1] = static_cast<std::uint8_t>(lap.kind);
            PutU16(records, e + 2, index + 1);
            PutU32(records, e + 4, lap.timeMs / 10);
            const std::size_t splits = std::min<std::size_t>(lap.splitsMs.size(), 5);
            for (std::size_t k = 0; k < splits; ++k)
                PutU32(records, e + 8 + 4 * k, lap.splitsMs[k] / 10);
            records[e + 28] = Bcd(run.minute);
            records[e + 29] = Bcd(run.hour);
            records[e + 30] = Bcd(run.day);
            records[e + 32] = Bcd(run.month);
            records[e + 33] = Bcd(run.year - 2000);
            records[e + 52] = static_cast<std::uint8_t>(run.perRunValue);
            records[e + 55] = static_cast<std::uint8_t>(splits);
            ++index;
        }
    }
    m.recordArea = records;

    // Names: length (text + 1), 8-bit sum of the text, the text.
    std::vector<std::uint8_t> names(RoundUp256(kNamesEntryCount * kNamesEntrySize), 0);
    for (std::uint32_t i = 0; i < kNamesEntryCount; ++i) {
        std::string text = i < 50 ? (i < s.names.size() ? s.names[i] : std::string()) : s.driver;
        text = text.substr(0, kNamesEntrySize - 3);
        const std::size_t e = i * kNamesEntrySize;
        std::uint8_t sum = 0;
        for (char ch : text)
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(ch));
        names[e] = static_cast<std::uint8_t>(text.size() + 1);
        names[e + 1] = sum;
        std::copy(text.begin(), text.end(), names.begin() + static_cast<long>(e + 2));
    }
    m.namesArea = names;

    std::vector<std::uint8_t> stream = BuildStream(s);
    const std::uint32_t sampleRing = RoundUp256(static_cast<std::uint32_t>(stream.size()));
    m.sampleArea = stream;
    m.sampleArea.resize(sampleRing, 0xFF);

    auto& h = m.memoryHeader;
    h.assign(256, 0);
    auto config = BuildConfigBlock32(s);
    std::copy(config.begin(), config.end(), h.begin());
    PutU16(h, 64, 0);                                         // first record index
    PutU16(h, 66, laps);                                      // record index after the last
    PutU32(h, 72, 0);                                         // sample start
    PutU32(h, 76, static_cast<std::uint32_t>(stream.size())); // sample end
    PutU32(h, 128, 20000);                                    // record ring length
    PutU32(h, 132, sampleRing);
    PutU32(h, 136, kNamesEntryCount);
    PutU32(h, 140, kNamesEntrySize);
}

} // namespace imagegen
