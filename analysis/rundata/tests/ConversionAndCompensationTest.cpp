// A run file read into converted values as the run-data object does it: one
// version decision for the opening and every reader, the older-logger image
// decoded in memory, the kernel conversion through tables when no
// configuration database is attached, the cold-junction compensation, and
// sample areas that do not fit the file refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/QirGestioneZUV3.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "suite/runfile/ZozCodec.h"

using namespace trelvo;
using rundatatest::RunFolder;

namespace {

// The main header's version (byte 2 of every layout) replaced, for damaged files.
std::vector<std::uint8_t> WithVersion(std::vector<std::uint8_t> bytes, std::uint16_t version) {
    platform::le::PutU16(bytes.data(), kZozVersionOffset, version);
    return bytes;
}

} // namespace

// One parser decides the version for the opening and for every reader: a
// version outside the table is refused by both, even in the block layout.
TEST(ConversionAndCompensation, OpeningAndReadersAgreeOnTheVersion) {
    RunFolder f;
    const std::vector<std::uint8_t> good = testsupport::BuildRunFile(testsupport::SmallRun(600));
    for (std::uint16_t version : {601, 650, 700}) {
        SCOPED_TRACE(version);
        const std::string path = f.Write("v.zoz", WithVersion(good, version));
        CQirGestioneTestZOZ run;
        LONG error = 0;
        EXPECT_FALSE(f.Open(run, path, &error));
        EXPECT_EQ(error, CQirGestioneTestZOZ::kUnknownVersion);
        LONG saveNeeded = 0;
        error = 0;
        EXPECT_FALSE(run.ReadZoz600(path, &saveNeeded, FALSE, &error));
        EXPECT_EQ(error, CQirGestioneTestZOZ::kUnknownVersion);
        error = 0;
        EXPECT_FALSE(run.ReadZoz600(path, &saveNeeded, TRUE, &error)) << "record-only as well";
        EXPECT_EQ(error, CQirGestioneTestZOZ::kUnknownVersion);
    }
    // A reader reads only its own layout's files.
    const std::string flat = f.Write(testsupport::SmallRun(451), "flat.zoz");
    CQirGestioneTestZOZ run;
    LONG saveNeeded = 0, error = 0;
    EXPECT_FALSE(run.ReadZoz600(flat, &saveNeeded, FALSE, &error));
    EXPECT_EQ(error, CQirGestioneTestZOZ::kUnknownVersion);
    EXPECT_TRUE(run.ReadZoz451(flat, &saveNeeded, FALSE, &error)) << error;
    // Damaged head blocks are a checksum error for the opening and the reader alike.
    std::vector<std::uint8_t> damaged = good;
    damaged[kZoz600PPOffset + 40] ^= 0x5A;
    const std::string bad = f.Write("bad.zoz", damaged);
    EXPECT_FALSE(run.ReadZoz600(bad, &saveNeeded, FALSE, &error));
    EXPECT_EQ(error, CQirGestioneTestZOZ::kChecksumError);
    EXPECT_FALSE(f.Open(run, bad, &error));
    EXPECT_EQ(error, CQirGestioneTestZOZ::kChecksumError);
}

// The older logger's image is decoded in memory into what the folder import
// writes. Both stamp the time of the import: the clock is pinned to one
// second for both, however long the first takes on a busy machine.
TEST(ConversionAndCompensation, OlderLoggerImageDecodesInMemoryAsThroughTheFolder) {
    platform::ManualClock clock;
    platform::ScopedClock pinned(clock);
    const std::int64_t importedAt = clock.NowSeconds();
    const testsupport::RunFilePlan plan = testsupport::SmallRun(500);
    ASSERT_FALSE(plan.trailing.empty());
    testsupport::TempDir dir;
    dir.Write(CQirGestioneZUV3::kImageName, plan.trailing);
    CQirGestioneZUV3 throughFolder;
    LONG error = -1;
    ASSERT_TRUE(throughFolder.Import(dir.Path(), nullptr, plan.loggerModel, &error)) << error;
    const std::string written = testsupport::TempDir::Read(dir.File(CQirGestioneZUV3::kOutputName));

    clock.SetNowSeconds(importedAt);
    CQirGestioneZUV3 inMemory;
    std::vector<BYTE> decoded;
    ASSERT_TRUE(inMemory.ImportImage(plan.trailing.data(), plan.trailing.size(), nullptr, plan.loggerModel,
                                     decoded, &error))
        << error;
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), written);
    EXPECT_EQ(inMemory.GetSampleOffset(), throughFolder.GetSampleOffset());

    // A refused image leaves nothing behind and gives the import's code.
    EXPECT_FALSE(inMemory.ImportImage(nullptr, 0, nullptr, plan.loggerModel, decoded, &error));
    EXPECT_GT(error, 1000);
    EXPECT_TRUE(decoded.empty());
}

// Without a configuration database, long channels of costly kernels go
// through a table of every word's value: the very values of the kernel.
TEST(ConversionAndCompensation, KernelConversionWithoutACacheGivesTheKernelsValues) {
    RunFolder f;
    testsupport::RunFilePlan plan;
    plan.version = 600;
    const std::size_t samples = 30000; // five minutes at 100 per second
    plan.totalTime = static_cast<std::uint32_t>(samples * 10);
    plan.laps.resize(1);
    plan.laps[0].duration = plan.totalTime;
    plan.runs.resize(1);
    const SHORT codes[] = {81, 84, 5, 70};
    for (SHORT code : codes) {
        testsupport::RunFileMeasure m;
        m.name = "m" + std::to_string(code);
        m.sensorType = code;
        m.params = {2.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        for (std::size_t k = 0; k < samples; ++k)
            m.samples.push_back(static_cast<std::uint16_t>((k * 37) % 4096 + (k % 500 == 0 ? 0xCFFE : 0)));
        plan.measures.push_back(m);
    }
    CQirGestioneTestZOZ run; // no configuration database
    LONG error = 0;
    ASSERT_TRUE(f.Open(run, f.Write(plan), &error)) << error;
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        SCOPED_TRACE(codes[i]);
        ASSERT_EQ(run.GetConvertedCount(static_cast<int>(i)), samples);
        std::vector<float> expected(samples);
        BYTE unknown = 0;
        const tagZOZ_MEASURE& m = run.GetRunData().measures[i];
        ConvertRawSamples(m.sensorType, run.GetRawSamples(static_cast<int>(i)), expected.data(), m.params.data(),
                          static_cast<LONG>(samples), 0, 0, 0, &unknown, 1.0f, 0.0f);
        // The calibration (gain 1, offset 0) and no smoothing follow.
        for (float& v : expected)
            v = 0.0f + 1.0f * v;
        EXPECT_EQ(0, std::memcmp(expected.data(), run.GetConvertedValues(static_cast<int>(i)),
                                 samples * sizeof(float)));
    }
}

// The cold junction is converted a stretch at a time: a thermocouple channel
// longer than a stretch, beside a cold junction at half its rate, gets at
// every sample the junction's value at that time.
TEST(ConversionAndCompensation, CompensationOverLongChannelsTakesTheJunctionAtEachTime) {
    RunFolder f;
    testsupport::RunFilePlan plan;
    plan.version = 600;
    const std::size_t samples = 20000; // 200 s at 100 per second
    plan.totalTime = static_cast<std::uint32_t>(samples * 10);
    plan.laps.resize(1);
    plan.laps[0].duration = plan.totalTime;
    plan.runs.resize(1);
    testsupport::RunFileMeasure thermocouple;
    thermocouple.name = "Egt";
    thermocouple.sensorType = 5;
    thermocouple.kind = 2;
    for (std::size_t k = 0; k < samples; ++k)
        thermocouple.samples.push_back(static_cast<std::uint16_t>(100 + k % 3000));
    testsupport::RunFileMeasure junction;
    junction.name = "Cold";
    junction.sensorType = 45;
    junction.frequencyCode = 4; // 50 per second
    for (std::size_t k = 0; k < samples / 2; ++k)
        junction.samples.push_back(static_cast<std::uint16_t>(2173 + (k * 13) % 400));
    plan.measures = {thermocouple, junction};
    CQirGestioneTestZOZ run;
    LONG error = 0;
    ASSERT_TRUE(f.Open(run, f.Write(plan), &error)) << error;
    ASSERT_EQ(run.GetConvertedCount(0), samples);

    std::vector<float> expected(samples), cold(samples / 2);
    BYTE unknown = 0;
    const tagZOZ_MEASURE& t = run.GetRunData().measures[0];
    const tagZOZ_MEASURE& c = run.GetRunData().measures[1];
    ConvertRawSamples(t.sensorType, run.GetRawSamples(0), expected.data(), t.params.data(),
                      static_cast<LONG>(samples), 0, 0, 0, &unknown, 1.0f, 0.0f);
    ConvertRawSamples(c.sensorType, run.GetRawSamples(1), cold.data(), c.params.data(),
                      static_cast<LONG>(samples / 2), 0, 0, 0, &unknown, c.gain, c.offset);
    for (std::size_t k = 0; k < samples; ++k)
        expected[k] = 0.0f + 1.0f * (expected[k] + cold[k * 10 / 20]);
    const float* values = run.GetConvertedValues(0);
    for (std::size_t k = 0; k < samples; ++k)
        ASSERT_EQ(values[k], expected[k]) << k;
}

// A sample area that reaches past the file's end is refused: the file cut
// inside it, its stored length made to agree. The records still fit the file,
// so the refusal comes from the sample-area reader. (The flat layout's samples
// are whatever follows its records; the padded layout's stretches are checked
// in the codec's own tests.)
TEST(ConversionAndCompensation, ReadersRefuseASampleAreaPastTheFile) {
    RunFolder f;
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    {
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, f.Write(plan, "good.zoz"), &error)) << error;
    }
    const std::size_t full = testsupport::BuildRunFile(plan).size();
    for (std::size_t cut : {1u, 2u, 300u}) {
        SCOPED_TRACE(cut);
        plan.storedLength = static_cast<std::int64_t>(full - cut);
        std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(plan);
        bytes.resize(full - cut);
        CQirGestioneTestZOZ run;
        LONG error = 0;
        EXPECT_FALSE(f.Open(run, f.Write("damaged.zoz", bytes), &error));
        EXPECT_EQ(error, CQirGestioneTestZOZ::kErrorOpening);
    }
}
