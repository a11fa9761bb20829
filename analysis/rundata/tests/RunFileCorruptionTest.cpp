// Seeded corruption: damage a small fraction of the bytes of each fixture over
// many rounds; every open must give a clean error code or a consistent run.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "analysis/rundata/QirGestioneZUV3.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::RunFilePlan;
using testsupport::SmallRun;

namespace {

const std::set<LONG> kRunFileCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1001, 1002, 1003, 1004};

void Damage(std::vector<std::uint8_t>& bytes, std::mt19937& rng, std::size_t limit) {
    // Between one byte and a fraction of a percent of the file, within limit.
    std::size_t span = std::min(bytes.size(), limit);
    std::size_t count = 1 + rng() % std::max<std::size_t>(1, span / 400);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = rng() % span;
        switch (rng() % 3) {
        case 0:
            bytes[at] = static_cast<std::uint8_t>(rng());
            break;
        case 1:
            bytes[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        default:
            bytes[at] = (rng() & 1) ? 0xFF : 0x00;
            break;
        }
    }
}

// Gives every version-600 block its right sum again, so damage reaches the parser.
void Reseal600(std::vector<std::uint8_t>& bytes, const RunFilePlan& plan) {
    std::vector<std::pair<std::size_t, std::size_t>> blocks = {{0, 1024}, {1056, 1024}, {2112, 128}};
    std::size_t at = 2272;
    for (std::size_t i = 0; i < plan.measures.size(); ++i, at += 1056)
        blocks.push_back({at, 1024});
    for (std::size_t i = 0; i < plan.laps.size(); ++i, at += 288)
        blocks.push_back({at, 256});
    for (std::size_t i = 0; i < plan.runs.size(); ++i, at += 4128)
        blocks.push_back({at, 4096});
    for (int i = 0; i < plan.ccCount; ++i, at += 96)
        blocks.push_back({at, 64});
    for (auto [start, size] : blocks) {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < size; ++k)
            sum += bytes[start + 32 + k];
        for (int k = 0; k < 4; ++k)
            bytes[start + 4 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
    }
}

void ExpectConsistent(const CQirGestioneTestZOZ& run) {
    ASSERT_EQ(run.m_loaded, 1);
    ASSERT_EQ(run.m_measures.size(), static_cast<std::size_t>(run.m_header.measureCount));
    ASSERT_EQ(run.m_laps.size(), static_cast<std::size_t>(run.m_header.lapCount));
    for (std::size_t i = 0; i < run.m_rawOffsets.size(); ++i) {
        const tagZOZ_MEASURE& m = run.m_measures[i];
        const std::uint64_t words =
            static_cast<std::uint64_t>(m.sampleCount) * (m.sensorType == 2000 ? 16 : 1);
        ASSERT_LE(run.m_rawOffsets[i] + words, run.m_rawSamples.size()) << "measure " << i;
    }
    for (std::size_t i = 0; i < run.m_convertedOffsets.size(); ++i)
        if (run.m_measures[i].sensorType != 2000) {
            ASSERT_LE(run.m_convertedOffsets[i] + run.m_measures[i].sampleCount, run.m_converted.size());
        }
}

std::vector<RunFilePlan> Fixtures() {
    std::vector<RunFilePlan> fixtures;
    for (int version : {100, 200, 320, 400, 450, 451, 500, 550, 600})
        fixtures.push_back(SmallRun(version));
    // A version-600 run with a math channel and a GPS measure.
    RunFilePlan rich = SmallRun(600);
    testsupport::RunFileMeasure gps;
    gps.name = "GPS";
    gps.sensorType = 2000;
    gps.frequencyCode = 2;
    gps.samples.assign(30 * 16, 7);
    rich.measures.push_back(gps);
    testsupport::RunFileMeasure math;
    math.name = "Math";
    math.sensorType = 0;
    math.sampleCount = 300;
    math.mathStoredFlag = 1;
    rich.measures.push_back(math);
    rich.loggerMeasures = 3;
    fixtures.push_back(rich);
    return fixtures;
}

} // namespace

TEST(RunFileCorruption, DamagedFilesOfEveryVersionGiveCleanResults) {
    const int kRounds = 120;
    std::vector<RunFilePlan> fixtures = Fixtures();
    for (std::size_t f = 0; f < fixtures.size(); ++f) {
        const RunFilePlan& plan = fixtures[f];
        SCOPED_TRACE(plan.version);
        const std::vector<std::uint8_t> good = testsupport::BuildRunFile(plan);
        std::mt19937 rng(static_cast<unsigned>(1000 + f));
        RunFolder folder;
        int opened = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::uint8_t> bytes = good;
            // Every other round the records only; otherwise the whole file up to
            // the first part of an older logger's image.
            Damage(bytes, rng, (round & 2) ? 8192 : std::min<std::size_t>(bytes.size(), 70000));
            if (plan.version == 600 && (round & 1)) Reseal600(bytes, plan);
            const std::string path = folder.Write("c.zoz", bytes);
            CQirGestioneTestZOZ run;
            LONG error = -1;
            const BOOL process = round % 10 != 9;
            const BOOL ok = run.OpenRunFile(path, process, round % 7 == 3, FALSE, &error, folder.units);
            if (!ok) {
                EXPECT_TRUE(kRunFileCodes.count(error)) << "round " << round << " code " << error;
                continue;
            }
            EXPECT_EQ(error, 0);
            if (!process) continue;
            ++opened;
            ExpectConsistent(run);
            // What opened must also save and open again.
            LONG saveError = -1;
            if (run.SaveRunFile(&saveError, round % 3 == 0 ? CQirGestioneTestZOZ::kSaveUpgrade600
                                                           : CQirGestioneTestZOZ::kSaveOwnVersion)) {
                CQirGestioneTestZOZ again;
                EXPECT_TRUE(again.OpenRunFile(path, TRUE, FALSE, FALSE, &error, folder.units))
                    << "round " << round << " code " << error;
            } else {
                EXPECT_EQ(saveError, 11);
            }
        }
        EXPECT_GT(opened, 0) << "some damage must leave an openable file";
    }
}

TEST(RunFileCorruption, DamagedOlderLoggerImagesDecodeOrFailCleanly) {
    RunFilePlan plan = SmallRun(500);
    const std::vector<std::uint8_t> image = plan.trailing;
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> bytes = image;
        // Damage the header areas, the logger record and the item stream.
        Damage(bytes, rng, 8192);
        for (int k = 0; k < 8; ++k)
            bytes[65536 + rng() % (bytes.size() - 65536)] = static_cast<std::uint8_t>(rng());
        if (round % 5 == 0) bytes[200 + rng() % 150] = static_cast<std::uint8_t>(rng()); // the cycle
        testsupport::TempDir dir;
        dir.Write(CQirGestioneZUV3::kImageName, bytes);
        CQirGestioneZUV3 importer;
        LONG error = -1;
        const BOOL ok = importer.Import(dir.Path(), nullptr, static_cast<int>(rng() % 12), &error);
        if (!ok) {
            EXPECT_TRUE(error > 1000 && error <= 1004) << error;
            continue;
        }
        std::string dra = testsupport::TempDir::Read(dir.File(CQirGestioneZUV3::kOutputName));
        ASSERT_GE(dra.size(), 2048u);
        EXPECT_EQ(dra.size() % 65536, bytes.size() % 65536);
    }
}
