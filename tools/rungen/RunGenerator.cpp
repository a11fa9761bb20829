/*
 * Writes made-up run files made of blocks, each a 32-byte header (tag, version 600, byte sum of
 * the body) followed by the body. GenerateLongRun600 writes, in order, the main header, the names
 * block, an empty block, one block per measure and one per lap, and then the run block. After
 * those come the raw 16-bit samples, channel after channel, and for a mixed plan the GPS records.
 * The main header holds the offset where the samples start and the total size, both worked out
 * beforehand from the fixed block sizes, so the order and sizes of the blocks must stay in step
 * with that sum. SamplePlan gives the small run that WriteSampleProgramData puts in a program's
 * DATA folder, along with a list file that names it.
 */
#include "tools/rungen/RunGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "tests/support/ByteWriter.h"

namespace rungen {

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::PutText;
// Short names for the shared writers, each of which puts a value into a byte buffer at the given
// offset.
constexpr auto Put16 = &testsupport::PutU16;
constexpr auto Put32 = &testsupport::PutU32;
constexpr auto PutFloat = &testsupport::PutF32;

// A block: 32-byte header (tag, version 600, byte sum of the body), then the body.
bool WriteBlock(std::FILE* f, std::uint16_t tag, const Bytes& body) {
    // Only the first 8 header bytes are set (tag at 0, version at 2, sum at 4); the other 24 stay
    // zero.
    Bytes header(32, 0);
    std::uint32_t sum = 0;
    for (std::uint8_t c : body)
        sum += c;
    Put16(header, 0, tag);
    Put16(header, 2, 600);
    Put32(header, 4, sum);
    return std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
           std::fwrite(body.data(), 1, body.size(), f) == body.size();
}

// One channel of the mixed plan: name, unit text (with the display unit code
// behind a tab), sensor type, measure kind and parameters P0..P4.
struct ChannelSpec {
    // The unit field holds the unit, a tab and the display unit code, all written into one 10-byte
    // field: "km/h\t2011" takes 9 bytes.
    const char* name;
    const char* unit;
    std::uint16_t sensorType;
    std::uint16_t kind;
    float params[5];
};

// Speed, engine, accelerations, breakpoint-table thermistors and senders, a
// thermocouple and its cold junction, polynomial sensors of the database,
// linear and curve sensors; units in the display units the database converts.
constexpr ChannelSpec kMixedChannels[] = {
    {"Speed", "km/h\t2011", 1, 3, {1000.0f, 4.0f, 0.0f, 0.0f, 0.0f}},
    {"Engine", "rpm\t7010", 0, 1, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"AccLat", "g\t4012", 10, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"AccLong", "g\t4012", 11, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Water", "C\t1000", 81, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Oil", "bar\t3011", 84, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Cht", "F\t1020", 85, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Egt", "C\t1000", 5, 2, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"ColdJct", "C\t1000", 45, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"OilPoly", "bar\t3011", 2001, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"WaterPoly", "C\t1000", 2002, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Brake", "PSI\t3040", 2003, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Lambda", "l\t9013", 12, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Susp", "mm\t11011", 8, 1, {100.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Tps", "%\t13011", 17, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Gear", "#\t8010", 90, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Map", "bar\t3011", 89, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Air", "C\t1000", 83, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Volt", "V\t6012", 68, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Ntc55", "C\t1000", 55, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Oil88", "C\t1000", 88, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Press52", "kPa\t3020", 52, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Press53", "bar\t3011", 53, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Nonlin", "\t9001", 58, 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
    {"Baro", "bar\t3011", 87, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Diff94", "bar\t3011", 94, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Diff97", "bar\t3011", 97, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Battery", "V\t6012", 76, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Yaw", "\t5011", 42, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {"Linear", "\t9001", 7, 1, {0.0f, 100.0f, 0.0f, 4095.0f, 0.0f}},
};
// 30 entries; channels beyond them go round the table again with a numeric suffix on the name.
constexpr std::size_t kMixedChannelCount = sizeof(kMixedChannels) / sizeof(kMixedChannels[0]);

// The math channel of the mixed plan: the combined acceleration.
constexpr const char* kMathName = "GSum";
constexpr const char* kMathFormula = "sqrt((AccLat^2)+(AccLong^2))";

// GPS: 32-byte geodetic records, ten a second, round a circuit of 400 m radius.
constexpr int kGpsRateCode = 2;
// One GPS record every 100 ms, so a run of totalMs holds totalMs / 100 records of 32 bytes each in
// the sample area.
constexpr std::uint64_t kGpsPeriodMs = 100;
constexpr std::uint32_t kGpsGeodetic = 0x7FFFFFFD;
constexpr std::uint16_t kGpsSensorType = 2000;

void PutGpsRecord(Bytes& out, std::size_t at, std::uint64_t index, std::uint32_t lapMs) {
    const double kPi = 3.14159265358979323846;
    // The angle is the record's place within the current lap, so the path closes once per lap:
    // with 62000 ms laps, record 310 falls at 31000 ms, half a lap, an angle of pi.
    const double angle = 2.0 * kPi * static_cast<double>(index * kGpsPeriodMs % lapMs) / lapMs;
    // 400 m over roughly 111 km per degree of latitude gives the radius in degrees.
    const double radiusDeg = 400.0 / 111000.0;
    const double latitude = 45.5 + radiusDeg * std::sin(angle);
    // Dividing by the cosine of the base latitude widens the east-west reach in degrees, so the
    // path stays a circle on the ground.
    const double longitude = 10.5 + radiusDeg * std::cos(angle) / std::cos(45.5 * kPi / 180.0);
    Put32(out, at + 0, kGpsGeodetic);
    Put32(out, at + 4, 3); // north and east
    Put32(out, at + 8, 0);
    // Latitude and longitude are stored as degrees times 600000, cast to unsigned 32-bit.
    Put32(out, at + 12, static_cast<std::uint32_t>(latitude * 600000.0));
    Put32(out, at + 16, static_cast<std::uint32_t>(longitude * 600000.0));
    Put32(out, at + 20, 12000); // altitude, cm
    Put32(out, at + 24, 4000);  // speed
    Put32(out, at + 28, 9);     // satellites
}

} // namespace

int SamplesPerSecond(int rateCode) {
    // Indexed by rate code; code 10 gives 0 samples a second, which GenerateLongRun600 refuses, as
    // it does any code outside 0..12.
    static const int kRates[13] = {1, 2, 10, 20, 50, 100, 200, 500, 1000, 5, 0, 4, 8};
    return rateCode >= 0 && rateCode <= 12 ? kRates[rateCode] : 0;
}

bool GenerateLongRun600(const std::string& path, const LongRunPlan& plan) {
    const int rate = SamplesPerSecond(plan.rateCode);
    // Refuses plans whose counts would not fit the 16-bit fields, that would hold no samples, or
    // that have a zero lap length to divide by.
    if (plan.channels <= 0 || plan.channels > 32767 || rate <= 0 || plan.hours <= 0 || plan.lapMs == 0)
        return false;
    const std::uint64_t totalMs = static_cast<std::uint64_t>(plan.hours * 3600000.0);
    const std::uint64_t samples = totalMs * static_cast<std::uint64_t>(rate) / 1000;
    // The last lap may be short: 360000 ms with 62000 ms laps rounds up to 6 laps, the last one
    // 50000 ms long.
    const std::uint64_t laps = (totalMs + plan.lapMs - 1) / plan.lapMs;
    const std::uint64_t channels = static_cast<std::uint64_t>(plan.channels);
    if (laps == 0 || laps > 32767) return false;
    const bool mixed = plan.mixedSensors;
    const std::uint64_t gpsSamples = mixed ? totalMs / kGpsPeriodMs : 0;
    // A mixed plan adds the GPS as a further logger and the math channel as a further measure that
    // has no samples in the sample area.
    const std::uint64_t loggers = channels + (mixed ? 1 : 0);
    const std::uint64_t measures = loggers + (mixed ? 1 : 0);
    const std::uint64_t sampleBytes = samples * 2 * channels + 32 * gpsSamples;
    // Offset of the first sample byte, from the block sizes (32-byte header plus body): 1056 +
    // 1056 + 160 for the main, names and empty blocks, 1056 per measure, 288 per lap and 4128 for
    // the run block; the sample plan gives 2272 + 6 x 1056 + 6 x 288 + 4128 = 14464.
    const std::uint64_t sampleAt = 2272 + 1056 * measures + 288 * laps + 4128;
    // The main header stores the total size in 32 bits, so a larger run is refused before any file
    // is opened.
    if (sampleAt + sampleBytes > 0xFFFFFFFFull) return false;

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;

    // The run header starts at byte 150 of this block; its only field set here is the one at 168.
    Bytes rd(1024, 0); // main header, then the run header at 150
    Put16(rd, 0, 0x4452);
    Put16(rd, 2, 600);
    // The file name without its folder; a path with no slash gives npos + 1 = 0, which keeps the
    // whole path.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    PutText(rd, 4, 40, name);
    // A zero start time means now; the same value is used for the date text here and for the run
    // block's date below.
    const std::int64_t startTime = plan.startTime ? plan.startTime : static_cast<std::int64_t>(std::time(nullptr));
    PutText(rd, 44, 40, RunDateText(startTime));
    // The total file size, which is also where the sample area ends.
    Put32(rd, 84, static_cast<std::uint32_t>(sampleAt + sampleBytes));
    Put32(rd, 88, static_cast<std::uint32_t>(totalMs));
    Put32(rd, 92, static_cast<std::uint32_t>((samples * 2 * measures + 60 * gpsSamples) * 2));
    Put16(rd, 96, static_cast<std::uint16_t>(measures));
    Put16(rd, 98, static_cast<std::uint16_t>(laps));
    Put16(rd, 100, static_cast<std::uint16_t>(loggers));
    Put16(rd, 102, static_cast<std::uint16_t>(measures - loggers));
    Put16(rd, 118, 0);
    rd[120] = 11;
    Put32(rd, 121, static_cast<std::uint32_t>(sampleBytes));
    Put32(rd, 138, 0x00220200);
    Put16(rd, 150 + 18, 1); // one run
    ok = ok && WriteBlock(f, 0x4452, rd);

    Bytes pp(1024, 0);
    PutText(pp, 0, 40, plan.vehicle);
    PutText(pp, 40, 40, plan.track);
    PutText(pp, 80, 40, plan.driver);
    PutText(pp, 120, 40, plan.testName);
    PutText(pp, 160, 200, plan.comment);
    ok = ok && WriteBlock(f, 0x5050, pp);
    ok = ok && WriteBlock(f, 0x4949, Bytes(128, 0));

    // One measure block per channel; this loop and those below stop at the first failed write.
    for (std::uint64_t c = 0; c < channels && ok; ++c) {
        Bytes mm(1024, 0);
        if (mixed) {
            const ChannelSpec& spec = kMixedChannels[c % kMixedChannelCount];
            // Names beyond the table take the round as a suffix: channel 30 is Speed1 and channel
            // 61 is Engine2.
            const std::string name =
                c < kMixedChannelCount ? spec.name : spec.name + std::to_string(c / kMixedChannelCount);
            PutText(mm, 0, 20, name);
            PutText(mm, 20, 10, spec.unit);
            Put16(mm, 64, spec.sensorType);
            Put16(mm, 68, spec.kind);
            for (int k = 0; k < 5; ++k)
                PutFloat(mm, 92 + 4 * static_cast<std::size_t>(k), spec.params[k]);
        } else {
            PutText(mm, 0, 20, "Channel " + std::to_string(c));
            PutText(mm, 20, 10, "u");
            // In a plain plan channel 0 gets sensor type 1 and kind 3, as Speed has in the mixed
            // table; every other channel gets type 67 and kind 1.
            Put16(mm, 64, c == 0 ? 1 : 67); // channel 0: the speed reference
            Put16(mm, 68, c == 0 ? 3 : 1);
        }
        Put16(mm, 70, static_cast<std::uint16_t>(plan.rateCode));
        Put32(mm, 72, static_cast<std::uint32_t>(samples));
        PutFloat(mm, 132, 1.0f);
        ok = WriteBlock(f, 0x4D4D, mm);
    }
    if (mixed && ok) {
        Bytes gps(1024, 0);
        PutText(gps, 0, 20, "GPS");
        Put16(gps, 64, kGpsSensorType);
        Put16(gps, 68, 1);
        Put16(gps, 70, kGpsRateCode);
        Put32(gps, 72, static_cast<std::uint32_t>(gpsSamples));
        PutFloat(gps, 132, 1.0f);
        ok = WriteBlock(f, 0x4D4D, gps);
    }
    if (mixed && ok) {
        Bytes math(1024, 0);
        PutText(math, 0, 20, kMathName);
        PutText(math, 20, 10, "g");
        Put16(math, 68, 1);
        Put16(math, 70, static_cast<std::uint16_t>(plan.rateCode));
        Put32(math, 72, static_cast<std::uint32_t>(samples));
        PutFloat(math, 132, 1.0f);
        PutText(math, 140, 256, kMathFormula);
        Put32(math, 656, 1); // stored by the current math code
        ok = WriteBlock(f, 0x4D4D, math);
    }
    for (std::uint64_t l = 0; l < laps && ok; ++l) {
        Bytes gg(256, 0);
        const std::uint64_t start = l * plan.lapMs;
        // The last lap is clipped at the run's end, so the lap durations add up to totalMs.
        const std::uint32_t duration =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.lapMs, totalMs - start));
        Put32(gg, 0, static_cast<std::uint32_t>(start));
        Put32(gg, 4, duration);
        Put16(gg, 16, static_cast<std::uint16_t>(l + 1));
        // Samples of the lap across all channels: 62000 ms at 100 a second over 6 channels gives
        // 37200.
        Put32(gg, 34,
              static_cast<std::uint32_t>(duration * static_cast<std::uint64_t>(rate) * channels / 1000));
        gg[38] = 1;
        Put16(gg, 83, 1);
        Put16(gg, 112, 1);
        Put32(gg, 114, l == 0 ? 1 : 0);
        Put32(gg, 118, duration);
        ok = WriteBlock(f, 0x4747, gg);
    }
    if (ok) {
        Bytes rr(4096, 0);
        Put16(rr, 0, 1);
        PutText(rr, 64, 40, "Run 1");
        PutText(rr, 104, 250, plan.runNotes);
        PutText(rr, 803, 150, plan.weatherNotes);
        PutText(rr, 953, 150, plan.readingsNotes);
        testsupport::PutU64(rr, 557, static_cast<std::uint64_t>(startTime)); // the run's date
        ok = WriteBlock(f, 0x5252, rr);
    }
    // Samples, channel after channel, in chunks.
    Bytes chunk;
    // Writing channel after channel fills the samples x 2 x channels bytes counted in sampleBytes;
    // the GPS records follow.
    for (std::uint64_t c = 0; c < channels && ok; ++c) {
        for (std::uint64_t s = 0; s < samples && ok;) {
            // At most 65536 samples (128 KB) per write, so memory use stays bounded however long
            // the run is.
            const std::uint64_t n = std::min<std::uint64_t>(65536, samples - s);
            chunk.assign(n * 2, 0);
            for (std::uint64_t k = 0; k < n; ++k) {
                // The phase moves one radian every ten seconds whatever the rate, and each channel
                // is shifted by c radians so the channels differ.
                const double phase = static_cast<double>(s + k) / (rate * 10.0) + static_cast<double>(c);
                // 2000 + 1500 sin(phase) stays within 500..3500, so the cast to 16 bits never
                // wraps.
                Put16(chunk, 2 * k, static_cast<std::uint16_t>(2000 + 1500 * std::sin(phase)));
            }
            ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
            s += n;
        }
    }
    for (std::uint64_t s = 0; s < gpsSamples && ok;) {
        const std::uint64_t n = std::min<std::uint64_t>(4096, gpsSamples - s);
        chunk.assign(n * 32, 0);
        for (std::uint64_t k = 0; k < n; ++k)
            PutGpsRecord(chunk, 32 * k, s + k, plan.lapMs);
        ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
        s += n;
    }
    if (std::fclose(f) != 0) ok = false;
    // Any failed write or close deletes the partial file, so a false return leaves no run file at
    // the path.
    if (!ok) std::remove(path.c_str());
    return ok;
}

std::string RunDateText(std::int64_t startTime) {
    const std::time_t t = static_cast<std::time_t>(startTime);
    std::tm local{};
    char text[40] = {};
    // On a failed conversion the text is empty; the format gives day, month and two-digit year,
    // then hours, minutes and seconds.
    if (!localtime_r(&t, &local) || std::strftime(text, sizeof text, "%d-%m-%y %H:%M:%S", &local) == 0) return {};
    return text;
}

LongRunPlan SamplePlan() {
    LongRunPlan plan;
    plan.hours = 0.1; // six minutes
    // Rate code 5 is 100 samples a second, so each of the 6 channels holds 36000 samples and the
    // sample area 432000 bytes.
    plan.channels = 6;
    plan.rateCode = 5;
    plan.lapMs = 62000;
    plan.vehicle = "Kart 125";
    plan.track = "Lonato";
    plan.driver = "Mario Rossi";
    plan.testName = "Sample session";
    plan.comment = "Simulated session shipped with the program";
    plan.runNotes = "Six minutes of a simulated kart session.";
    plan.weatherNotes = "Dry track, mild afternoon.";
    plan.readingsNotes = "Simulated logger: no readings taken.";
    return plan;
}

bool WriteSampleProgramData(const std::string& programFolder) {
    const std::string data = programFolder + "/DATA";
    // The DATA folder must already exist, since the generator does not create it; if it is
    // missing, false is returned before the list is written.
    if (!GenerateLongRun600(data + "/" + kSampleFileName, SamplePlan())) return false;
    // The entry is relative: the first start looks for it in DATA.
    std::FILE* list = std::fopen((programFolder + "/FileToAdd.kjs").c_str(), "wb");
    if (!list) return false;
    // An INI-style list with CRLF line ends that names one file with an empty path.
    const std::string text =
        std::string("[GENERAL]\r\nNFILES=1\r\nPATH_0001=\r\nNAME_0001=") + kSampleFileName + "\r\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), list) == text.size();
    return std::fclose(list) == 0 && ok;
}

} // namespace rungen
