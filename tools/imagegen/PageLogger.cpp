// Page loggers (models 311 to 399): a configuration in two blocks (8 KB at 0,
// 16 KB at 0x4000) and a sample stream of two-byte pairs in 64 KB pages:
// samples in the order of the sequence table, one frame per second closed by
// its checksum, events that close laps and mark splits.
#include <algorithm>

#include "platform/ByteOrder.h"

#include "tools/imagegen/Builders.h"
#include "tools/imagegen/LoggerMemory.h"

namespace imagegen {

namespace {

constexpr std::size_t kGeneral = 0;
constexpr std::size_t kSequence = 200;
constexpr std::size_t kSequenceLength = 2000;
constexpr std::size_t kExpansionRecords = 2208;
constexpr std::size_t kChannelRecords = 6144;
constexpr std::size_t kExpansionArrays = 7696;
constexpr std::size_t kExpansionSlots = 64;
constexpr std::size_t kWordTable = 7952;
constexpr std::size_t kSecondBlock = 0x4000;
constexpr std::size_t kMatrix = 15360;

struct StreamWriter {
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum = 0;
    void Pair(std::uint8_t b0, std::uint8_t b1) {
        bytes.push_back(b0);
        bytes.push_back(b1);
        sum = static_cast<std::uint8_t>(sum + b0 + b1);
    }
    void Word(std::uint16_t w) {
        std::uint8_t b[2];
        platform::le::PutU16(b, 0, w);
        Pair(b[0], b[1]);
    }
    // Frame end: its b0 is the sum of the bytes since the last reset.
    void FrameEnd() {
        const std::uint8_t check = sum;
        Pair(check, 0xD0);
        sum = 0;
    }
    // Event of six pairs; the last pair carries the checksum and the run id.
    void Event(std::uint8_t kind, std::uint16_t w1, std::uint32_t timeMs, std::uint16_t flags,
               std::uint8_t runId) {
        Pair(kind, 0xD2);
        Word(w1);
        Word(static_cast<std::uint16_t>(timeMs));
        Word(static_cast<std::uint16_t>(timeMs >> 16));
        Word(flags);
        const std::uint8_t check = sum;
        bytes.push_back(check);
        bytes.push_back(runId);
        sum = 0;
    }
};

} // namespace

std::uint16_t SampleAt(const ChannelDescription& c, std::uint32_t ms) {
    // A triangle wave of a 10-second period around the base value.
    const std::uint32_t phase = ms % 10000;
    const std::uint32_t ramp = phase < 5000 ? phase : 10000 - phase;
    const std::uint32_t v = c.base + c.amplitude * ramp / 5000;
    return static_cast<std::uint16_t>(v & 0x0FFF);
}

void BuildPageLogger(const SessionDescription& s, LoggerMemory& m) {
    m.generation = 1;
    m.identification =
        BuildIdentification(s, s.memoryKind ? s.memoryKind : 16, s.familyKey ? s.familyKey : 22);

    auto& cfg = m.configMemory;
    cfg.assign(0x8000, 0xFF);
    const std::size_t channels = std::min<std::size_t>(s.channels.size(), 24);
    // General block: enable, second and third configuration byte per channel,
    // header flags, no speed reference, no expansion.
    std::fill(cfg.begin() + kGeneral, cfg.begin() + kGeneral + 200, 0);
    for (std::size_t i = 0; i < channels; ++i) {
        cfg[kGeneral + i] = 1;
        cfg[kGeneral + 24 + i] = 0;
        cfg[kGeneral + 48 + i] = 2; // rate code
    }
    cfg[kGeneral + 76] = 255;
    cfg[kGeneral + 77] = 255;
    for (std::size_t e : {79u, 89u, 99u, 109u})
        cfg[kGeneral + e] = 0xFF;
    cfg[kGeneral + 138] = static_cast<std::uint8_t>(s.splitPoints);

    // Sequence table: one second of sampling; entries that are no channel are 0xFF.
    std::vector<std::uint8_t> sequence;
    int maxRate = 0;
    for (std::size_t i = 0; i < channels; ++i)
        maxRate = std::max(maxRate, s.channels[i].rateHz);
    for (int tick = 0; tick < maxRate; ++tick)
        for (std::size_t i = 0; i < channels; ++i) {
            const int rate = std::max(1, s.channels[i].rateHz);
            if (tick * rate / maxRate != (tick + 1) * rate / maxRate)
                sequence.push_back(static_cast<std::uint8_t>(i));
        }
    sequence.resize(std::min(sequence.size(), kSequenceLength));
    std::fill(cfg.begin() + kSequence, cfg.begin() + kSequence + kSequenceLength, 0xFF);
    std::copy(sequence.begin(), sequence.end(), cfg.begin() + kSequence);

    // Channel records: name, unit, sensor code, scale and five parameters.
    std::fill(cfg.begin() + kChannelRecords, cfg.begin() + kChannelRecords + 24 * 60, 0);
    for (std::size_t i = 0; i < channels; ++i) {
        const auto& c = s.channels[i];
        const std::size_t r = kChannelRecords + 60 * i;
        PutText(cfg, r, 20, c.name);
        PutText(cfg, r + 20, 10, c.unit);
        PutU16(cfg, r + 30, static_cast<std::uint32_t>(c.sensorCode));
        PutF32(cfg, r + 32, c.scaleStart);
        PutF32(cfg, r + 36, c.scaleEnd);
    }
    std::fill(cfg.begin() + kExpansionRecords, cfg.begin() + kExpansionRecords + kExpansionSlots * 60, 0);
    std::fill(cfg.begin() + kExpansionArrays, cfg.begin() + kExpansionArrays + 2 * kExpansionSlots, 0);
    std::fill(cfg.begin() + kWordTable, cfg.begin() + kWordTable + 192, 0xFF);
    std::fill(cfg.begin() + kSecondBlock + kMatrix, cfg.begin() + kSecondBlock + kMatrix + 1020, 0);

    // The stream: a frame per second of sampling; split events after the frame
    // that passes the split, a lap event after the lap's last frame.
    StreamWriter w;
    std::uint32_t lapNumber = 0;
    std::uint32_t clock = 0;
    for (const auto& run : s.runs) {
        for (const auto& lap : run.laps) {
            ++lapNumber;
            const std::uint32_t frames = std::max<std::uint32_t>(1, (lap.timeMs + 500) / 1000);
            std::size_t nextSplit = 0;
            for (std::uint32_t f = 0; f < frames; ++f) {
                std::vector<int> done(channels, 0);
                for (std::uint8_t slot : sequence) {
                    const auto& c = s.channels[slot];
                    const std::uint32_t t =
                        clock + f * 1000 +
                        static_cast<std::uint32_t>(done[slot] * 1000 / std::max(1, c.rateHz));
                    w.Word(SampleAt(c, t));
                    ++done[slot];
                }
                w.FrameEnd();
                while (nextSplit < lap.splitsMs.size() && nextSplit < 10 &&
                       (f + 1) * 1000 >= lap.splitsMs[nextSplit]) {
                    const auto w1 = static_cast<std::uint16_t>((lapNumber & 0xFFF) | ((nextSplit + 1) << 12));
                    w.Event(14, w1, lap.splitsMs[nextSplit], 0, static_cast<std::uint8_t>(run.runId));
                    ++nextSplit;
                }
            }
            w.Event(static_cast<std::uint8_t>(lap.kind), static_cast<std::uint16_t>(lapNumber & 0xFFF),
                    lap.timeMs, 0, static_cast<std::uint8_t>(run.runId));
            clock += frames * 1000;
        }
    }
    // Erased memory after the data; at least one whole erased page window.
    const std::size_t used = (w.bytes.size() + kPage - 1) / kPage;
    const std::size_t pageCount = std::max<std::size_t>(16, used + 1);
    m.pages.assign(pageCount * kPage, 0xFF);
    std::copy(w.bytes.begin(), w.bytes.end(), m.pages.begin());
}

} // namespace imagegen
