#include "tools/rungen/RunGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/ByteWriter.h"

namespace rungen {

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::PutText;
constexpr auto Put16 = &testsupport::PutU16;
constexpr auto Put32 = &testsupport::PutU32;
constexpr auto PutFloat = &testsupport::PutF32;

// A block: 32-byte header (tag, version 600, byte sum of the body), then the body.
bool WriteBlock(std::FILE* f, std::uint16_t tag, const Bytes& body) {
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

} // namespace

int SamplesPerSecond(int rateCode) {
    static const int kRates[13] = {1, 2, 10, 20, 50, 100, 200, 500, 1000, 5, 0, 4, 8};
    return rateCode >= 0 && rateCode <= 12 ? kRates[rateCode] : 0;
}

bool GenerateLongRun600(const std::string& path, const LongRunPlan& plan) {
    const int rate = SamplesPerSecond(plan.rateCode);
    if (plan.channels <= 0 || plan.channels > 32767 || rate <= 0 || plan.hours <= 0 || plan.lapMs == 0)
        return false;
    const std::uint64_t totalMs = static_cast<std::uint64_t>(plan.hours * 3600000.0);
    const std::uint64_t samples = totalMs * static_cast<std::uint64_t>(rate) / 1000;
    const std::uint64_t laps = (totalMs + plan.lapMs - 1) / plan.lapMs;
    const std::uint64_t channels = static_cast<std::uint64_t>(plan.channels);
    if (laps == 0 || laps > 32767) return false;
    const std::uint64_t sampleBytes = samples * 2 * channels;
    const std::uint64_t sampleAt = 2272 + 1056 * channels + 288 * laps + 4128;
    if (sampleAt + sampleBytes > 0xFFFFFFFFull) return false;

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;

    Bytes rd(1024, 0); // main header, then the run header at 150
    Put16(rd, 0, 0x4452);
    Put16(rd, 2, 600);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    PutText(rd, 4, 40, name);
    PutText(rd, 44, 40, "14-12-25 10:00:00");
    Put32(rd, 84, static_cast<std::uint32_t>(sampleAt + sampleBytes));
    Put32(rd, 88, static_cast<std::uint32_t>(totalMs));
    Put32(rd, 92, static_cast<std::uint32_t>(sampleBytes * 2));
    Put16(rd, 96, static_cast<std::uint16_t>(channels));
    Put16(rd, 98, static_cast<std::uint16_t>(laps));
    Put16(rd, 100, static_cast<std::uint16_t>(channels));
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

    for (std::uint64_t c = 0; c < channels && ok; ++c) {
        Bytes mm(1024, 0);
        PutText(mm, 0, 20, "Channel " + std::to_string(c));
        PutText(mm, 20, 10, "u");
        Put16(mm, 64, c == 0 ? 1 : 67); // channel 0: the speed reference
        Put16(mm, 68, c == 0 ? 3 : 1);
        Put16(mm, 70, static_cast<std::uint16_t>(plan.rateCode));
        Put32(mm, 72, static_cast<std::uint32_t>(samples));
        PutFloat(mm, 132, 1.0f);
        ok = WriteBlock(f, 0x4D4D, mm);
    }
    for (std::uint64_t l = 0; l < laps && ok; ++l) {
        Bytes gg(256, 0);
        const std::uint64_t start = l * plan.lapMs;
        const std::uint32_t duration =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.lapMs, totalMs - start));
        Put32(gg, 0, static_cast<std::uint32_t>(start));
        Put32(gg, 4, duration);
        Put16(gg, 16, static_cast<std::uint16_t>(l + 1));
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
        ok = WriteBlock(f, 0x5252, rr);
    }
    // Samples, channel after channel, in chunks.
    Bytes chunk;
    for (std::uint64_t c = 0; c < channels && ok; ++c) {
        for (std::uint64_t s = 0; s < samples && ok;) {
            const std::uint64_t n = std::min<std::uint64_t>(65536, samples - s);
            chunk.assign(n * 2, 0);
            for (std::uint64_t k = 0; k < n; ++k) {
                const double phase = static_cast<double>(s + k) / (rate * 10.0) + static_cast<double>(c);
                Put16(chunk, 2 * k, static_cast<std::uint16_t>(2000 + 1500 * std::sin(phase)));
            }
            ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
            s += n;
        }
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}

LongRunPlan SamplePlan() {
    LongRunPlan plan;
    plan.hours = 0.1; // six minutes
    plan.channels = 6;
    plan.rateCode = 5;
    plan.lapMs = 62000;
    plan.vehicle = "Kart 125";
    plan.track = "Lonato";
    plan.driver = "Mario Rossi";
    plan.testName = "Sample session";
    plan.comment = "Simulated session shipped with the program";
    return plan;
}

bool WriteSampleProgramData(const std::string& programFolder) {
    const std::string data = programFolder + "/DATA";
    if (!GenerateLongRun600(data + "/" + kSampleFileName, SamplePlan())) return false;
    // The entry is relative: the first start looks for it in DATA.
    std::FILE* list = std::fopen((programFolder + "/FileToAdd.kjs").c_str(), "wb");
    if (!list) return false;
    const std::string text =
        std::string("[GENERAL]\r\nNFILES=1\r\nPATH_0001=\r\nNAME_0001=") + kSampleFileName + "\r\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), list) == text.size();
    return std::fclose(list) == 0 && ok;
}

} // namespace rungen
