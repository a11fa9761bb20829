/*
 * Builds run-file byte images for tests from a RunFilePlan. BuildRunFile picks a builder by
 * plan.version, and each builder makes fixed-size records with the ByteWriter helpers and
 * concatenates them. Every builder works out all part sizes before the header, because the header
 * carries the total length, and the version 500, 550 and 600 offset helpers must match those
 * sizes. Versions 500 and 550 place data at 65536-byte boundaries, and version 600 wraps each
 * record in a 32-byte tagged block. SmallRun supplies a two-measure, three-lap plan, and
 * OlderLoggerStream with BuildOlderLoggerImage make the logger memory image that version 500
 * carries as trailing bytes.
 */
#include "tests/support/RunFileBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/support/ByteWriter.h"

namespace testsupport {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixtures are laid out by hand: a field past the end is a fixture bug and throws.
constexpr auto P8 = &PutU8;
constexpr auto P16 = &PutU16;
constexpr auto P32 = &PutU32;
constexpr auto P64 = &PutU64;
constexpr auto PF = &PutF32;
constexpr auto PText = &PutText;
void Append(Bytes& out, const Bytes& part) {
    out.insert(out.end(), part.begin(), part.end());
}
// Only grows: a vector already past size is left as it is, so the next part lands later than the
// planned offset.
void PadTo(Bytes& out, std::size_t size) {
    if (out.size() < size) out.resize(size, 0);
}
// Returns the next multiple of 65536 strictly above position: 100 gives 65536, and 65536 itself
// gives 131072.
std::size_t NextPad(std::size_t position) {
    return (position / 65536 + 1) * 65536;
}

// Adds every byte with unsigned 32-bit wrap-around.
std::uint32_t SumOf(const Bytes& body) {
    std::uint32_t sum = 0;
    for (std::uint8_t c : body)
        sum += c;
    return sum;
}

// The 32-byte block header holds the tag at 0, the word 600 at 2 and the body's byte sum at 4,
// with zeros after. The body follows directly.
void AppendBlock(Bytes& out, std::uint16_t tag, const Bytes& body) {
    Bytes header(32, 0);
    P16(header, 0, tag);
    P16(header, 2, 600);
    P32(header, 4, SumOf(body));
    Append(out, header);
    Append(out, body);
}

// A non-negative sampleCount overrides the count. Otherwise sensor type 2000 counts one sample per
// 16 words (320 words give 20), and every other type counts one per word.
std::uint32_t CountOf(const RunFileMeasure& m) {
    if (m.sampleCount >= 0) return static_cast<std::uint32_t>(m.sampleCount);
    return static_cast<std::uint32_t>(m.sensorType == 2000 ? m.samples.size() / 16 : m.samples.size());
}

// A negative loggerMeasures means every measure is a logger measure.
std::size_t LoggerCount(const RunFilePlan& s) {
    return s.loggerMeasures < 0 ? s.measures.size() : static_cast<std::size_t>(s.loggerMeasures);
}

// The 150-byte file header. Stored length, converted length and sample data length each take the
// plan's value when it is not negative, else the computed one. The field at 102 is measures minus
// loggers, floored at 0: 2 measures with loggerMeasures 5 give 5 at 100 and 0 at 102.
Bytes Header(const RunFilePlan& s, std::uint32_t fileLength, std::uint32_t sampleBytes,
             std::uint32_t converted) {
    Bytes h(150, 0);
    const std::size_t loggers = LoggerCount(s);
    P16(h, 0, 0x4452);
    P16(h, 2, static_cast<std::uint16_t>(s.version));
    PText(h, 4, 40, s.fileName);
    PText(h, 44, 40, s.dateText);
    P32(h, 84, s.storedLength >= 0 ? static_cast<std::uint32_t>(s.storedLength) : fileLength);
    P32(h, 88, s.totalTime);
    P32(h, 92, s.convertedLength >= 0 ? static_cast<std::uint32_t>(s.convertedLength) : converted);
    P16(h, 96, static_cast<std::uint16_t>(s.measures.size()));
    P16(h, 98, static_cast<std::uint16_t>(s.laps.size()));
    P16(h, 100, static_cast<std::uint16_t>(loggers));
    P16(h, 102, static_cast<std::uint16_t>(s.measures.size() - std::min(loggers, s.measures.size())));
    P32(h, 104, s.totalTime);
    P32(h, 108, s.totalTime);
    P16(h, 118, static_cast<std::uint16_t>(s.speedReference));
    P8(h, 120, s.loggerModel);
    P32(h, 121, s.sampleDataLength >= 0 ? static_cast<std::uint32_t>(s.sampleDataLength) : sampleBytes);
    P8(h, 134, s.flags134);
    P8(h, 135, 0xFF);
    P16(h, 136, s.loggerValue136);
    P32(h, 138, s.loggerNumber138);
    P8(h, 142, 0xFF);
    P8(h, 149, 0xFF);
    return h;
}

// An 874-byte record. Besides the data offset and counts, the bytes at 34, 131, and every 97 bytes
// after, up to 810, each hold the low 8 bits of their own offset (810 holds 42).
Bytes RunHeader(const RunFilePlan& s, std::uint32_t dataOffset) {
    Bytes r(874, 0);
    P32(r, 0, dataOffset);
    P16(r, 18, static_cast<std::uint16_t>(s.runs.size()));
    P16(r, 22, static_cast<std::uint16_t>(s.ccCount));
    for (std::size_t i = 34; i < 874; i += 97)
        P8(r, i, static_cast<std::uint8_t>(i)); // carried bytes
    return r;
}

Bytes TestInfo(const RunFilePlan& s) {
    Bytes t(360, 0);
    PText(t, 0, 40, s.vehicle);
    PText(t, 40, 40, s.track);
    PText(t, 80, 40, s.driver);
    PText(t, 120, 40, s.testName);
    PText(t, 160, 200, s.comment);
    return t;
}

// Only championship comes from the plan. The text at 40 and the word at 596 are the same in every
// file.
Bytes TestInfoExt(const RunFilePlan& s) {
    Bytes t(664, 0);
    PText(t, 0, 40, s.championship);
    PText(t, 40, 256, "carried text");
    P32(t, 596, 0xA5A5A5A5u);
    return t;
}

// The 668-byte measure record. Its sample count at 72 comes from CountOf, so it follows the plan's
// override or the sensor rule.
Bytes Measure(const RunFileMeasure& m) {
    Bytes b(668, 0);
    PText(b, 0, 20, m.name);
    PText(b, 20, 10, m.unit);
    P32(b, 30, m.value30);
    P16(b, 64, static_cast<std::uint16_t>(m.sensorType));
    P16(b, 68, static_cast<std::uint16_t>(m.kind));
    P16(b, 70, static_cast<std::uint16_t>(m.frequencyCode));
    P32(b, 72, CountOf(m));
    for (std::size_t k = 0; k < 5; ++k)
        PF(b, 92 + 4 * k, m.params[k]);
    PF(b, 132, m.gain);
    PF(b, 136, m.offset);
    P32(b, 656, m.mathStoredFlag);
    return b;
}

// Byte i is the low 8 bits of i * 13 + seed (seed 3 gives 3, 16, 29, ...). Callers pass different
// seeds so filler records differ from one another.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return b;
}

// The 98-byte record of versions up to 320. value30 is cut to 16 bits, and the frequency code is
// stored one lower (5 becomes 4).
Bytes OldMeasure(const RunFileMeasure& m) {
    Bytes b(98, 0);
    PText(b, 0, 20, m.name);
    PText(b, 20, 10, m.unit);
    P16(b, 30, static_cast<std::uint16_t>(m.value30));
    P16(b, 36, static_cast<std::uint16_t>(m.sensorType));
    P16(b, 46, static_cast<std::uint16_t>(m.frequencyCode - 1));
    for (std::size_t k = 0; k < 5; ++k)
        PF(b, 58 + 4 * k, m.params[k]);
    return b;
}

Bytes Lap(const RunFileLap& l, std::uint32_t start) {
    Bytes b(134, 0);
    P32(b, 0, start);
    P32(b, 4, l.duration);
    P16(b, 16, static_cast<std::uint16_t>(l.number));
    P32(b, 34, l.sampleCount);
    P8(b, 38, l.kind);
    for (std::size_t k = 0; k < 10; ++k)
        P32(b, 43 + 4 * k, l.splits[k]);
    P16(b, 83, static_cast<std::uint16_t>(l.runId));
    P16(b, 112, static_cast<std::uint16_t>(l.enabled));
    P32(b, 114, l.selected);
    P32(b, 118, l.lapTime);
    return b;
}

// 122 bytes of pattern with the word at 100 overwritten by histogramShown.
Bytes LapExt(const RunFileLap& l, std::uint8_t seed) {
    Bytes b = Pattern(122, seed);
    P32(b, 100, l.histogramShown);
    return b;
}

// A 4096-byte record with the 64-bit date-time at the unaligned offset 557.
Bytes Run(const RunFileRun& r) {
    Bytes b(4096, 0);
    P16(b, 0, static_cast<std::uint16_t>(r.id));
    PText(b, 64, 40, r.name);
    P64(b, 557, static_cast<std::uint64_t>(r.dateTime));
    PF(b, 621, r.airTemperature);
    return b;
}

// Two little-endian bytes per word, in order.
Bytes SampleBytes(const std::vector<std::uint16_t>& words) {
    Bytes b(words.size() * 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        P16(b, 2 * i, words[i]);
    return b;
}

// Only the first LoggerCount measures, bounded by the number of measures, contribute their sample
// words, one measure after another.
Bytes LoggerSamples(const RunFilePlan& s) {
    Bytes out;
    for (std::size_t i = 0; i < LoggerCount(s) && i < s.measures.size(); ++i)
        Append(out, SampleBytes(s.measures[i].samples));
    return out;
}

// Four bytes per counted sample for each measure whose sensor type is not 2000. SmallRun's 300 and
// 150 samples give 1800.
std::uint32_t ConvertedBytes(const RunFilePlan& s) {
    std::uint32_t total = 0;
    for (const RunFileMeasure& m : s.measures)
        if (m.sensorType != 2000) total += CountOf(m) * 4;
    return total;
}

// Running sum of lap durations: 1000, 980 and 1020 give starts 0, 1000 and 1980.
std::vector<std::uint32_t> LapStarts(const RunFilePlan& s) {
    std::vector<std::uint32_t> starts;
    std::uint32_t at = 0;
    for (const RunFileLap& l : s.laps) {
        starts.push_back(at);
        at += l.duration;
    }
    return starts;
}

// Measure records, then lap records, then all measures' float values together in one area. The 510
// is the 150-byte header plus the 360-byte test info. The sample data length is 0, and the
// converted length is the size of the values area.
Bytes Build320(const RunFilePlan& s) {
    Bytes body;
    Bytes values;
    for (const RunFileMeasure& m : s.measures) {
        Append(body, OldMeasure(m));
        for (float v : m.values) {
            Bytes f(4);
            PF(f, 0, v);
            Append(values, f);
        }
    }
    std::vector<std::uint32_t> starts = LapStarts(s);
    for (std::size_t i = 0; i < s.laps.size(); ++i)
        Append(body, Lap(s.laps[i], starts[i]));
    const std::size_t length = 510 + body.size() + values.size();
    Bytes out = Header(s, static_cast<std::uint32_t>(length), 0, static_cast<std::uint32_t>(values.size()));
    Append(out, TestInfo(s));
    Append(out, body);
    Append(out, values);
    return out;
}

// Like Build320, with 668-byte measure records and the logger sample words in place of float
// values.
Bytes Build451(const RunFilePlan& s) {
    Bytes body;
    for (const RunFileMeasure& m : s.measures)
        Append(body, Measure(m));
    std::vector<std::uint32_t> starts = LapStarts(s);
    for (std::size_t i = 0; i < s.laps.size(); ++i)
        Append(body, Lap(s.laps[i], starts[i]));
    Bytes samples = LoggerSamples(s);
    const std::size_t length = 510 + body.size() + samples.size();
    Bytes out = Header(s, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(samples.size()),
                       ConvertedBytes(s));
    Append(out, TestInfo(s));
    Append(out, body);
    Append(out, samples);
    return out;
}

// Each measure record is followed by 356 filler bytes (1056 in all), and each lap record by its
// 122-byte extension (256 in all).
Bytes Records500(const RunFilePlan& s) {
    Bytes body;
    for (std::size_t i = 0; i < s.measures.size(); ++i) {
        Append(body, Measure(s.measures[i]));
        Append(body, Pattern(356, static_cast<std::uint8_t>(i + 1)));
    }
    std::vector<std::uint32_t> starts = LapStarts(s);
    for (std::size_t i = 0; i < s.laps.size(); ++i) {
        Append(body, Lap(s.laps[i], starts[i]));
        Append(body, LapExt(s.laps[i], static_cast<std::uint8_t>(i + 7)));
    }
    return body;
}

// The four fixed parts take 150 + 874 + 360 + 664 = 2048 bytes, so records start at 2048. With 2
// measures and 3 laps they end at 4928, so data starts at 65536. The header's sample length is the
// plan's decodedSampleBytes, not the size of the trailing bytes.
Bytes Build500(const RunFilePlan& s) {
    Bytes body = Records500(s);
    const std::size_t recordsEnd = 2048 + body.size();
    const std::size_t dataAt = NextPad(recordsEnd);
    const std::size_t length = dataAt + s.trailing.size();
    Bytes out = Header(s, static_cast<std::uint32_t>(length), s.decodedSampleBytes, ConvertedBytes(s));
    Append(out, RunHeader(s, static_cast<std::uint32_t>(dataAt)));
    Append(out, TestInfo(s));
    Append(out, TestInfoExt(s));
    Append(out, body);
    PadTo(out, dataAt);
    Append(out, s.trailing);
    return out;
}

// Measure 0's samples start at the first boundary after the records. Measure 1's start after
// measure 0's bytes rounded up to 65536, at least one step: 300 words (600 bytes) put them 65536
// further on. Trailing bytes follow at the boundary after measure 1. Fewer than two measures
// throw, since both are read.
Bytes Build550(const RunFilePlan& s) {
    if (s.measures.size() < 2) throw std::invalid_argument("a version-550 file needs two measures");
    Bytes body = Records500(s);
    const std::size_t first = NextPad(2048 + body.size());
    const std::size_t bytes0 = s.measures[0].samples.size() * 2;
    const std::size_t second = first + std::max<std::size_t>(65536, (bytes0 + 65535) / 65536 * 65536);
    const std::size_t end1 = second + s.measures[1].samples.size() * 2;
    const std::size_t dataAt = NextPad(end1);
    const std::size_t length = dataAt + s.trailing.size();
    const std::uint32_t sampleBytes = static_cast<std::uint32_t>(bytes0 + s.measures[1].samples.size() * 2);
    Bytes out = Header(s, static_cast<std::uint32_t>(length), sampleBytes, ConvertedBytes(s));
    Append(out, RunHeader(s, static_cast<std::uint32_t>(dataAt)));
    Append(out, TestInfo(s));
    Append(out, TestInfoExt(s));
    Append(out, body);
    PadTo(out, first);
    Append(out, SampleBytes(s.measures[0].samples));
    PadTo(out, second);
    Append(out, SampleBytes(s.measures[1].samples));
    PadTo(out, dataAt);
    Append(out, s.trailing);
    return out;
}

// The header and run header (data offset 0) form the first block's body, and test info and its
// extension the second. A 128-byte filler block follows, then measure, lap, run and cc blocks.
// Logger sample bytes come last without a block header, at Zoz600SampleOffsetOf.
Bytes Build600(const RunFilePlan& s) {
    Bytes samples = LoggerSamples(s);
    const std::size_t length = Zoz600SampleOffsetOf(s) + samples.size();
    Bytes rd = Header(s, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(samples.size()),
                      ConvertedBytes(s));
    Append(rd, RunHeader(s, 0));
    Bytes pp = TestInfo(s);
    Append(pp, TestInfoExt(s));
    Bytes out;
    AppendBlock(out, 0x4452, rd);
    AppendBlock(out, 0x5050, pp);
    AppendBlock(out, 0x4949, Pattern(128, 3));
    for (std::size_t i = 0; i < s.measures.size(); ++i) {
        Bytes mm = Measure(s.measures[i]);
        Append(mm, Pattern(356, static_cast<std::uint8_t>(i + 1)));
        AppendBlock(out, 0x4D4D, mm);
    }
    std::vector<std::uint32_t> starts = LapStarts(s);
    for (std::size_t i = 0; i < s.laps.size(); ++i) {
        Bytes gg = Lap(s.laps[i], starts[i]);
        Append(gg, LapExt(s.laps[i], static_cast<std::uint8_t>(i + 7)));
        AppendBlock(out, 0x4747, gg);
    }
    for (const RunFileRun& r : s.runs)
        AppendBlock(out, 0x5252, Run(r));
    for (int c = 0; c < s.ccCount; ++c)
        AppendBlock(out, 0x4343, Pattern(64, static_cast<std::uint8_t>(c + 40)));
    Append(out, samples);
    return out;
}

} // namespace

// 2272 is the first three blocks: (32 + 1024) + (32 + 1024) + (32 + 128). Each measure block is
// 1056 bytes and each lap block 288. With 2 measures, lap 1 starts at 4672.
std::size_t Zoz600LapBlockOffset(const RunFilePlan& plan, std::size_t lap) {
    return 2272 + 1056 * plan.measures.size() + 288 * lap;
}

// Adds 4128 per run block (32 + 4096) and 96 per cc block (32 + 64). SmallRun(600) gives 2272 +
// 2112 + 864 + 4128 + 96 = 9472.
std::size_t Zoz600SampleOffsetOf(const RunFilePlan& plan) {
    return 2272 + 1056 * plan.measures.size() + 288 * plan.laps.size() + 4128 * plan.runs.size() +
           96 * static_cast<std::size_t>(plan.ccCount);
}

std::vector<std::uint8_t> BuildRunFile(const RunFilePlan& plan) {
    switch (plan.version) {
    case 100:
    case 200:
    case 320:
        return Build320(plan);
    case 400:
    case 450:
    case 451:
        return Build451(plan);
    case 500:
        return Build500(plan);
    case 550:
        return Build550(plan);
    case 600:
        return Build600(plan);
    default: // unknown versions: the layout without blocks
        return Build451(plan);
    }
}

namespace {

// Channel 0 at 100 and channel 1 at 50 samples per second: the cycle [0, 0, 1].
std::vector<std::uint16_t> RpmSamples() {
    std::vector<std::uint16_t> v(300);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint16_t>(1000 + 7 * i);
    return v;
}
std::vector<std::uint16_t> SpeedSamples() {
    std::vector<std::uint16_t> v(150);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint16_t>(200 + 10 * i);
    return v;
}

} // namespace

RunFilePlan SmallRun(int version) {
    RunFilePlan s;
    s.version = version;
    s.totalTime = 3000;
    RunFileMeasure rpm;
    rpm.name = "RPM";
    rpm.unit = "rpm";
    rpm.sensorType = 67;
    rpm.kind = 1;
    rpm.frequencyCode = 5;
    rpm.samples = RpmSamples();
    RunFileMeasure speed;
    speed.name = "Speed";
    speed.unit = "km/h";
    speed.sensorType = 1;
    speed.kind = 3;
    speed.frequencyCode = 4;
    speed.samples = SpeedSamples();
    // For versions up to 320, values are stored as floats: rpm as raw with sensor type 0, speed
    // divided by 10 (200 becomes 20.0).
    if (version <= 320) {
        rpm.sensorType = 0; // values stored as they are: raw = value
        for (std::uint16_t w : rpm.samples)
            rpm.values.push_back(static_cast<float>(w));
        for (std::uint16_t w : speed.samples)
            speed.values.push_back(static_cast<float>(w) / 10.0f);
    }
    s.measures = {rpm, speed};
    const std::uint32_t durations[3] = {1000, 980, 1020};
    for (int i = 0; i < 3; ++i) {
        RunFileLap lap;
        lap.duration = durations[i];
        lap.number = static_cast<std::int16_t>(i + 1);
        lap.kind = 1;
        lap.runId = 1;
        // 150 samples per second of lap time: 1000, 980 and 1020 ms give 150, 147 and 153.
        lap.sampleCount = durations[i] * 150 / 1000;
        lap.histogramShown = 1;
        s.laps.push_back(lap);
    }
    s.laps[1].splits[0] = 400;
    if (version >= 600) {
        RunFileRun run;
        run.id = 1;
        run.name = "Run 1";
        run.dateTime = 1246622700;
        run.airTemperature = 21.5f;
        s.runs = {run};
        s.ccCount = 1;
    }
    if (version == 550) s.trailing = Pattern(300, 99);
    // The image's cycle is [0, 0, 1] repeated 50 times. Each lap streams 50 groups of two rpm
    // samples and one speed sample, then a lap record, so three laps use all 300 rpm and 150 speed
    // samples. The 450 samples of 2 bytes each give decodedSampleBytes 900.
    if (version == 500) {
        OlderLoggerImagePlan image;
        OlderLoggerChannel c0;
        c0.number = 0;
        c0.name = "RPM";
        c0.unit = "rpm";
        c0.frequencyCode = 5;
        OlderLoggerChannel c1;
        c1.number = 1;
        c1.kind = 3;
        c1.name = "Speed";
        c1.unit = "km/h";
        c1.sensorType = 1;
        c1.frequencyCode = 4;
        image.channels = {c0, c1};
        for (int i = 0; i < 50; ++i)
            image.cycle.insert(image.cycle.end(), {0, 0, 1});
        OlderLoggerStream stream;
        std::size_t r = 0, v = 0;
        for (int lap = 0; lap < 3; ++lap) {
            for (int k = 0; k < 50; ++k) {
                stream.Sample(rpm.samples[r++]);
                stream.Sample(rpm.samples[r++]);
                stream.Sample(speed.samples[v++]);
            }
            stream.LapRecord(1, static_cast<std::uint16_t>(lap + 1), durations[lap], 0, 1);
        }
        stream.Erased(300);
        image.stream = stream.Bytes();
        s.trailing = BuildOlderLoggerImage(image);
        s.decodedSampleBytes = 900;
    }
    return s;
}

// ---------------------------------------------------------------------------

void OlderLoggerStream::Item(std::uint8_t a, std::uint8_t b, bool addToSum) {
    m_bytes.push_back(a);
    m_bytes.push_back(b);
    // The running sum is 8 bits and wraps modulo 256. Items written with addToSum false stay out
    // of it.
    if (addToSum) m_sum = static_cast<std::uint8_t>(m_sum + a + b);
}

// The low byte is written first. A high byte of 0x90, 0xD0, 0xD1 or 0xD2, or the value 0xFFFF,
// throws (0x9012 does). SmallRun's values stay below 0x0D00.
void OlderLoggerStream::Sample(std::uint16_t value) {
    const std::uint8_t b = static_cast<std::uint8_t>(value >> 8);
    if (b == 0x90 || b == 0xD0 || b == 0xD1 || b == 0xD2 || value == 0xFFFF)
        throw std::invalid_argument("sample value collides with a stream code");
    Item(static_cast<std::uint8_t>(value & 0xFF), b);
}

void OlderLoggerStream::Samples(const std::vector<std::uint16_t>& values) {
    for (std::uint16_t v : values)
        Sample(v);
}

// Writes the running sum beside 0xD0 and starts a new sum.
void OlderLoggerStream::BlockEnd() {
    Item(m_sum, 0xD0, false);
    m_sum = 0;
}

// Writes a sum one above the running one beside 0xD0, so the block's sum does not match its
// samples.
void OlderLoggerStream::BadBlockEnd() {
    Item(static_cast<std::uint8_t>(m_sum + 1), 0xD0, false);
    m_sum = 0;
}

void OlderLoggerStream::PlainBlockEnd() {
    Item(0, 0x90, false);
    m_sum = 0;
}

void OlderLoggerStream::LapMarker(std::uint8_t kind) {
    Item(kind, 0x90);
}

// The kind with 0xD2 starts the record. The eight field bytes follow as four items counted into
// the sum, then the sum itself beside runId, after which the sum restarts.
void OlderLoggerStream::LapRecord(std::uint8_t kind, std::uint16_t numberWord, std::uint32_t timeMs,
                                  std::uint16_t flags, std::uint8_t runId) {
    Item(kind, 0xD2);
    std::uint8_t fields[8];
    platform::le::PutU16(fields, 0, numberWord);
    platform::le::PutU32(fields, 2, timeMs);
    platform::le::PutU16(fields, 6, flags);
    for (int i = 0; i < 8; i += 2)
        Item(fields[i], fields[i + 1]);
    Item(m_sum, runId, false);
    m_sum = 0;
}

// Each erased item is 0xFF twice.
void OlderLoggerStream::Erased(std::size_t items) {
    for (std::size_t i = 0; i < items; ++i)
        Item(0xFF, 0xFF);
}

// Data starts at 24576 in a small memory and at 65536 otherwise. A large image is at least 66304
// bytes, and pages raises it to pages * 65536. SmallRun's stream holds 450 sample items, 18 lap
// items and 300 erased items, 1536 bytes, so its image is 67072 bytes.
std::vector<std::uint8_t> BuildOlderLoggerImage(const OlderLoggerImagePlan& plan) {
    const std::size_t dataStart = plan.smallMemory ? 24576 : 65536;
    std::size_t size = dataStart + plan.stream.size();
    if (!plan.smallMemory) size = std::max<std::size_t>(size, 66304);
    if (plan.pages) size = std::max(size, plan.pages * 65536);
    Bytes image(size, 0);
    // Channel settings and the channel cycle.
    for (const OlderLoggerChannel& c : plan.channels) {
        // Channels below 24 fill three 24-byte tables at 0, 24 and 48. Channels from 32 fill three
        // 64-byte tables from 7696, indexed by number minus 32.
        if (c.number < 24) {
            P8(image, c.number, c.kind);
            P8(image, 24 + c.number, c.keptValue);
            P8(image, 48 + c.number, c.frequencyCode);
        } else {
            const std::size_t e = static_cast<std::size_t>(c.number - 32);
            P8(image, 7696 + e, c.kind);
            P8(image, 7696 + 64 + e, c.keptValue);
            P8(image, 7696 + 128 + e, c.frequencyCode);
        }
        // A 60-byte descriptor per channel, from 6144 for low numbers and from 2208 for numbers
        // from 32.
        const std::size_t d = c.number < 24 ? 6144 + 60 * static_cast<std::size_t>(c.number)
                                            : 2208 + 60 * static_cast<std::size_t>(c.number - 32);
        PText(image, d, 20, c.name);
        PText(image, d + 20, 10, c.unit);
        P16(image, d + 30, static_cast<std::uint16_t>(c.sensorType));
        PF(image, d + 32, c.scale[0]);
        PF(image, d + 36, c.scale[1]);
        for (std::size_t k = 0; k < 5; ++k)
            PF(image, d + 40 + 4 * k, c.params[k]);
    }
    P16(image, 76, plan.settingsWord76);
    // The cycle area is 2000 or 5000 bytes from offset 200. A longer cycle is cut, and unused
    // places hold 0xFF.
    const std::size_t cycleSize = plan.extended ? 2000 : 5000;
    for (std::size_t i = 0; i < cycleSize; ++i)
        P8(image, 200 + i, i < plan.cycle.size() ? plan.cycle[i] : 0xFF);
    // Memory size, 24 bits big-endian at 193.
    const std::uint32_t memory = plan.smallMemory ? 40000u : static_cast<std::uint32_t>(size);
    P8(image, 193, static_cast<std::uint8_t>(memory >> 16));
    P8(image, 194, static_cast<std::uint8_t>(memory >> 8));
    P8(image, 195, static_cast<std::uint8_t>(memory));
    // At most 255 lap table words, from 8192.
    for (std::size_t k = 0; k < plan.lapTable.size() && k < 255; ++k)
        P32(image, 8192 + 4 * k, plan.lapTable[k]);
    // The logger information record (large memories only: a small memory's data covers it).
    if (image.size() >= 32768 + 128 && dataStart + plan.stream.size() <= 32768) {
        P32(image, 32768 + 4, plan.modelCode);
        P32(image, 32768 + 16, plan.loggerInfo16);
        P16(image, 32768 + 24, plan.loggerInfo24);
    } else if (!plan.smallMemory) {
        P32(image, 32768 + 4, plan.modelCode);
        P32(image, 32768 + 16, plan.loggerInfo16);
        P16(image, 32768 + 24, plan.loggerInfo24);
    }
    // The stream is copied last, so it covers anything laid out earlier in its range.
    std::copy(plan.stream.begin(), plan.stream.end(), image.begin() + static_cast<std::ptrdiff_t>(dataStart));
    return image;
}

} // namespace testsupport
