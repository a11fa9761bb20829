// The loading pipeline of an opened run: conversion with and without a
// configuration database, calibration applied once, the cold-junction
// compensation, math channels, conversion run by run, and the two stages of
// the best-lap search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ConfigDatabaseFixture.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using configfixture::ConfigFolder;
using rundatatest::RunFolder;
using testsupport::RunFileLap;
using testsupport::RunFileMeasure;
using testsupport::RunFilePlan;

namespace {

// At frequency code 5, which Measure sets, samples are 10 ms apart.
constexpr std::size_t kSamples = 200; // two seconds at 100 per second

// Speed (base 30), a polynomial oil-pressure sender in bar (base 40) shown in
// psi (display unit 304, base 41), a thermocouple and its cold junction
// (base 20).
void FillDatabase(CDatabase& db) {
    // The oil sender turns a raw word into -1 + 0.01 × raw bar, as the first case below computes,
    // so raw 300 is 2 bar; the conversion from base 40 to base 41 multiplies by 14.5039, so 2 bar
    // shows as 29.0078 psi.
    configfixture::AddSensor(db, 1, 30);
    configfixture::AddSensor(db, 2001, 40, 1, -1.0, 0.01);
    configfixture::AddSensor(db, 5, 20);
    configfixture::AddSensor(db, 45, 20);
    configfixture::AddDisplayUnit(db, 301, 40);
    configfixture::AddDisplayUnit(db, 304, 41);
    configfixture::AddConversion(db, 1, 40, 41, 14.5039, 0.0);
}

// Speed sensors (type 1) get kind 3 and the others kind 1; every sample holds the same raw word.
RunFileMeasure Measure(const std::string& name, SHORT type, const std::string& unit, WORD raw) {
    RunFileMeasure m;
    m.name = name;
    m.unit = unit;
    m.sensorType = type;
    m.kind = type == 1 ? 3 : 1;
    m.frequencyCode = 5;
    m.samples.assign(kSamples, raw);
    return m;
}

// Speed 36 km/h, oil 2 bar (gain 2, offset 1), cold junction 25 degrees, a
// thermocouple at 300.049 degrees before compensation.
RunFilePlan PipelineRun(bool withColdJunction = true, bool withThermocouple = true) {
    RunFilePlan s;
    s.measures.push_back(Measure("Speed", 1, "km/h\t2011", 360));
    RunFileMeasure oil = Measure("Oil", 2001, "psi\t0304", 300);
    oil.gain = 2.0f;
    oil.offset = 1.0f;
    s.measures.push_back(oil);
    // The junction's raw word is 2173 + 280; with (raw − 2173) × 0.125 − 10, the form the
    // compensation tests use, that is 35 − 10 = 25 degrees.
    if (withColdJunction) s.measures.push_back(Measure("CJ", 45, "C", 2173 + 35 * 8));
    if (withThermocouple) s.measures.push_back(Measure("TC", 5, "C\t1000", 1000));
    RunFileLap lap;
    lap.duration = 2000;
    s.laps = {lap};
    s.runs = {testsupport::RunFileRun{}};
    return s;
}

// A measure without a converted buffer yields an empty vector.
std::vector<float> ValuesOf(const CQirGestioneTestZOZ& run, int measure) {
    const float* v = run.GetConvertedValues(measure);
    return v ? std::vector<float>(v, v + run.GetConvertedCount(measure)) : std::vector<float>();
}

class LoadingPipeline : public ::testing::Test {
protected:
    LoadingPipeline() : m_config(FillDatabase) {
        std::string error;
        EXPECT_EQ(m_conf.OpenConfigDatabase(m_config.Folder(), &error), 1) << error;
    }
    // Opens plan with or without the configuration database.
    void Open(CQirGestioneTestZOZ& run, const RunFilePlan& plan, bool withDatabase, BOOL rawMode = FALSE) {
        // Attaching before OpenRunFile lets the conversion done while opening use the database;
        // the unit settings passed here are the ones the run keeps.
        if (withDatabase) run.AttachConfigDatabase(&m_conf);
        LONG error = -1;
        ASSERT_TRUE(run.OpenRunFile(m_folder.Write(plan), TRUE, FALSE, rawMode, &error, m_folder.units))
            << error;
    }
    ConfigFolder m_config;
    CQirFWGestioneDBConf m_conf;
    RunFolder m_folder;
};

} // namespace

TEST_F(LoadingPipeline, ConvertsThroughTheDatabaseAndCalibratesOnce) {
    struct Case {
        bool withDatabase;
        float speed, oil, coldJunction, thermocouple;
    } cases[] = {
        // Through the database the oil pressure is shown in psi.
        {true, 36.0f, 1.0f + 2.0f * (14.5039f * (0.01f * 300 - 1)), 25.0f, 300.049f + 25.0f},
        // Without one, the kernels alone: the sender's code has none, so its raw word.
        {false, 36.0f, 1.0f + 2.0f * 300.0f, 25.0f, 300.049f + 25.0f},
    };
    // With the database the oil reads 1 + 2 × 29.0078 ≈ 59.02 psi: the measure's gain 2 and offset
    // 1 are applied once, after the sender's conversion. Without one it is 1 + 2 × 300 = 601. The
    // thermocouple gets 300.049 + 25 = 325.049 either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withDatabase);
        CQirGestioneTestZOZ run;
        Open(run, PipelineRun(), c.withDatabase);
        const float expected[4] = {c.speed, c.oil, c.coldJunction, c.thermocouple};
        for (int m = 0; m < 4; ++m) {
            const std::vector<float> v = ValuesOf(run, m);
            ASSERT_EQ(v.size(), kSamples);
            // Every 37th sample, from 0 to 185, is compared within 0.1 % of its expected value.
            for (std::size_t j = 0; j < v.size(); j += 37)
                EXPECT_NEAR(v[j], expected[m], 1e-3f * std::fabs(expected[m])) << "measure " << m << " " << j;
        }
        // Re-converting the oil measure succeeds only with a database; index 4 is past the four
        // measures.
        EXPECT_EQ(run.ConvertMeasure(1, FALSE, FALSE), c.withDatabase ? TRUE : FALSE);
        EXPECT_FALSE(run.ConvertMeasure(4, FALSE, FALSE)) << "no such logger measure";
        EXPECT_FALSE(run.GetDistanceBuffer().empty()) << "the speed reference gives the distance";
    }
}

TEST_F(LoadingPipeline, FahrenheitCompensationAndRawMode) {
    // The junction's 25 degrees reads 25 × 1.8 + 32 = 77, and the compensated 325.049 becomes
    // about 617.09.
    m_folder.units[1] = 1; // degrees Fahrenheit
    CQirGestioneTestZOZ fahrenheit;
    Open(fahrenheit, PipelineRun(), true);
    EXPECT_NEAR(ValuesOf(fahrenheit, 2)[10], 77.0f, 1e-3f);
    EXPECT_NEAR(ValuesOf(fahrenheit, 3)[10], (300.049f + 25.0f) * 1.8f + 32.0f, 1e-2f)
        << "the junction is added as a difference, without a second 32";

    m_folder.units[1] = 0;
    CQirGestioneTestZOZ raw;
    // In raw mode the speed and the thermocouple keep their raw words 360 and 1000, while the
    // oil's 300 still gets its gain and offset: 2 × 300 + 1 = 601.
    Open(raw, PipelineRun(), true, TRUE);
    EXPECT_FLOAT_EQ(ValuesOf(raw, 0)[5], 360.0f) << "raw numbers";
    EXPECT_FLOAT_EQ(ValuesOf(raw, 1)[5], 601.0f) << "raw number, then the measure's calibration";
    EXPECT_FLOAT_EQ(ValuesOf(raw, 3)[5], 1000.0f) << "no compensation";
    EXPECT_TRUE(raw.GetDistanceBuffer().empty()) << "no distance from raw numbers";
}

// Runs opened one after another share the configuration's rows and tables:
// each still gets the values of its own unit system, the same as a run opened
// alone on a configuration of its own.
TEST_F(LoadingPipeline, RunsSharingOneConfigurationKeepTheirOwnUnits) {
    // Each unit set opens one run on the shared m_conf and one on a freshly opened database of its
    // own, storing the four measures of each in order, four entries per set; sets 0 and 3 are the
    // same.
    const BYTE unitSets[][3] = {{0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}};
    std::vector<std::vector<float>> shared, alone;
    for (const auto& units : unitSets) {
        std::copy(units, units + 3, m_folder.units);
        CQirGestioneTestZOZ run;
        Open(run, PipelineRun(), true);
        CQirFWGestioneDBConf own;
        std::string error;
        ASSERT_EQ(own.OpenConfigDatabase(m_config.Folder(), &error), 1) << error;
        CQirGestioneTestZOZ single;
        single.AttachConfigDatabase(&own);
        LONG e = -1;
        // Both runs are written from the same plan, so any difference comes from the configuration
        // each one uses.
        ASSERT_TRUE(single.OpenRunFile(m_folder.Write(PipelineRun()), TRUE, FALSE, FALSE, &e, m_folder.units));
        for (int m = 0; m < 4; ++m) {
            shared.push_back(ValuesOf(run, m));
            alone.push_back(ValuesOf(single, m));
        }
    }
    ASSERT_EQ(shared.size(), alone.size());
    for (std::size_t k = 0; k < shared.size(); ++k)
        EXPECT_EQ(shared[k], alone[k]) << "unit set " << k / 4 << " measure " << k % 4;
    // k / 4 picks the set and k % 4 the measure: 0 and 4 are the speed in sets 0 and 1, and 3 and
    // 7 are the thermocouple in those sets.
    EXPECT_NE(shared[0], shared[4]) << "km/h and miles per hour";
    EXPECT_NE(shared[3], shared[7]) << "Celsius and Fahrenheit";
    EXPECT_EQ(shared[0], shared[12]) << "the first unit set again";
}

TEST_F(LoadingPipeline, CompensationLeavesTheColdJunctionAndNeedsOne) {
    CQirGestioneTestZOZ run;
    Open(run, PipelineRun(), true);
    // The junction gets a varying signal and smoothing; its conditioned values
    // must survive the thermocouple's compensation.
    WORD* cj = run.GetRawSamples(2);
    // Raw words 2300 to 2349 give junction values from (2300 − 2173) × 0.125 − 10 = 5.875 up to 12
    // degrees.
    for (std::size_t j = 0; j < kSamples; ++j)
        cj[j] = static_cast<WORD>(2300 + (j * 37) % 50);
    trelvo::RunDataTestAccess::Edit(run).measures[2].smoothingPasses = 2;
    ASSERT_TRUE(run.ProcessMeasure(2, FALSE, FALSE));
    const std::vector<float> junction = ValuesOf(run, 2);
    ASSERT_TRUE(run.ProcessMeasure(3, FALSE, FALSE));
    EXPECT_EQ(ValuesOf(run, 2), junction);
    const std::vector<float> thermocouple = ValuesOf(run, 3);
    // The thermocouple adds the junction value worked out from its raw word, not the smoothed one:
    // at j = 0, 300.049 + 5.875 = 305.924.
    for (std::size_t j = 0; j < kSamples; j += 13) {
        const float unsmoothed = (static_cast<float>(cj[j]) - 2173.0f) * 0.125f - 10.0f;
        EXPECT_NEAR(thermocouple[j], 300.049f + unsmoothed, 1e-3f) << j;
    }

    CQirGestioneTestZOZ alone;
    // Without the junction the thermocouple is measure 2.
    Open(alone, PipelineRun(false), true);
    EXPECT_NEAR(ValuesOf(alone, 2)[7], 300.049f, 1e-3f) << "no junction: nothing added";
}

// The cold junction's sample for a thermocouple sample is the one at the
// same time (the time over the junction's period, rounded down), whatever
// the two rates; past the junction's samples nothing more is added.
TEST_F(LoadingPipeline, CompensationTakesTheJunctionSampleAtTheSameTime) {
    CQirGestioneTestZOZ run;
    Open(run, PipelineRun(), true);
    WORD* cj = run.GetRawSamples(2);
    for (std::size_t j = 0; j < kSamples; ++j)
        cj[j] = static_cast<WORD>(2300 + (j * 37) % 50);
    // The thermocouple every 10 ms; the junction every 10, 125, 20, 2 and 1 ms.
    for (SHORT code : {5, 12, 4, 7, 8}) {
        SCOPED_TRACE(code);
        // Only the frequency code changes; the junction's raw words stay those written above, and
        // each pass processes the thermocouple again.
        trelvo::RunDataTestAccess::Edit(run).measures[2].frequencyCode = code;
        const std::uint64_t junctionPeriod = static_cast<std::uint64_t>(ZozSamplePeriodMs(code));
        ASSERT_TRUE(run.ProcessMeasure(3, FALSE, FALSE));
        const std::vector<float> thermocouple = ValuesOf(run, 3);
        ASSERT_EQ(thermocouple.size(), kSamples);
        for (std::size_t j = 0; j < kSamples; ++j) {
            const std::uint64_t at = j * 10 / junctionPeriod;
            const float added =
                at < kSamples ? (static_cast<float>(cj[at]) - 2173.0f) * 0.125f - 10.0f : 0.0f;
            ASSERT_NEAR(thermocouple[j], 300.049f + added, 1e-3f) << j;
        }
    }
}

TEST_F(LoadingPipeline, MathChannelsAreComputedOrZeroed) {
    // With neither junction nor thermocouple, the math channel becomes the third measure;
    // loggerMeasures = 2 keeps it out of the logger measures, and its sample count matches the
    // speed's 200.
    RunFilePlan plan = PipelineRun(false, false);
    RunFileMeasure math;
    math.name = "Twice";
    math.sensorType = 0;
    math.frequencyCode = 5;
    math.sampleCount = kSamples;
    math.mathStoredFlag = 1;
    plan.measures.push_back(math);
    plan.loggerMeasures = 2;
    CQirGestioneTestZOZ run;
    Open(run, plan, true);
    EXPECT_FALSE(run.GetMath().GetDefinitions().empty()) << "definitions loaded while opening";

    // Speed reads 36, so the channel is 72 + oil / 4, with the oil taken from its converted
    // buffer.
    SetZozText(trelvo::RunDataTestAccess::Edit(run).measures[2].formula, "Speed * 2 + Oil / 4");
    ASSERT_TRUE(run.ProcessMeasure(2, FALSE, FALSE));
    const float oil = ValuesOf(run, 1)[3];
    EXPECT_NEAR(ValuesOf(run, 2)[3], 72.0f + oil / 4.0f, 1e-3f);

    SetZozText(trelvo::RunDataTestAccess::Edit(run).measures[2].formula, "Speed *");
    EXPECT_FALSE(run.ProcessMeasure(2, FALSE, FALSE));
    EXPECT_EQ(ValuesOf(run, 2), std::vector<float>(kSamples, 0.0f)) << "a failing formula gives zeros";
    EXPECT_EQ(run.ComputeMathChannel(1), 0) << "a logger measure is no math channel";
}

TEST_F(LoadingPipeline, RunByRunConversionCoversEachRunsLaps) {
    RunFilePlan plan = PipelineRun(false, false);
    // Sample 30 lies inside the first run's laps; it comes back as 9000000 rather than 36.
    plan.measures[0].samples[30] = 0xCFFE; // a marker inside the first run
    RunFileLap lap;
    lap.duration = 500;
    // Three 500 ms laps, the last in run 2, cover samples 0 to 149; filling the buffer with -7
    // shows that samples 150 to 199 are not written.
    plan.laps = {lap, lap, lap};
    plan.laps[2].runId = 2;
    plan.runs.resize(2);
    plan.runs[1].id = 2;
    CQirGestioneTestZOZ run;
    Open(run, plan, true);
    float* v = run.GetConvertedValues(0);
    std::fill(v, v + kSamples, -7.0f);
    EXPECT_TRUE(run.ConvertMeasure(0, FALSE, TRUE));
    for (std::size_t j = 0; j < kSamples; ++j) {
        const float expected = j == 30 ? 9000000.0f : j < 150 ? 36.0f : -7.0f;
        ASSERT_FLOAT_EQ(v[j], expected) << j << ": runs cover 0..1500 ms, the rest is untouched";
    }
}

// Each case puts its laps and runs straight into the run data, with one empty summary per run.
// FindBestLap returns the best lap's index, writes its number and run id to the header, and writes
// a fastest lap number to the run header.
TEST(BestLapSearch, TwoStagesOverRunsAndLaps) {
    struct Lap {
        SHORT runId, number;
        BYTE kind;
        DWORD duration, lapTime;
        SHORT enabled;
    };
    struct Case {
        const char* what;
        std::vector<SHORT> runs;
        std::vector<Lap> laps;
        WORD best;
        WORD bestNumber;
        SHORT bestRunId;
        WORD fastestNumber;
    } cases[] = {
        {"best marker lap over two runs",
         {1, 2},
         {{1, 1, 1, 62000, 62000, 1},
          {1, 2, 0x81, 60500, 60500, 1},
          {2, 1, 0, 59000, 59000, 1},
          {2, 2, 0x82, 60800, 60400, 1}},
         1,
         2,
         1,
         2},
        {"a run without laps is skipped",
         {7, 1},
         {{1, 1, 1, 61000, 61000, 1}, {1, 2, 1, 60000, 60000, 1}},
         1,
         2,
         1,
         2},
        {"marker laps of zero length: the best comes from the scan, the fastest stays",
         {1},
         {{1, 1, 1, 0, 58000, 1}, {1, 2, 0, 61000, 61000, 1}, {1, 3, 0, 60000, 60000, 1}},
         2,
         3,
         1,
         1},
        {"no enabled lap: lap 0", {1}, {{1, 1, 1, 61000, 61000, 0}, {1, 2, 1, 60000, 60000, 0}}, 0, 1, 1, 1},
    };
    // In the first case index 1 (run 1, number 2, kind 0x81, 60500 ms) wins, although run 2 holds
    // a 59000 ms lap of kind 0 and a kind-0x82 lap with a lapTime of 60400 ms. In the third case
    // the kind-1 lap has duration 0, so the best is the scanned 60000 ms lap at index 2, and the
    // fastest number stays 1. With no enabled lap the result is index 0 and number 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQirGestioneTestZOZ run;
        for (const Lap& l : c.laps) {
            tagZOZ_LAP lap;
            lap.runId = l.runId;
            lap.number = l.number;
            lap.kind = l.kind;
            lap.duration = l.duration;
            lap.lapTime = l.lapTime;
            lap.enabled = l.enabled;
            trelvo::RunDataTestAccess::Edit(run).laps.push_back(lap);
        }
        trelvo::RunDataTestAccess::Edit(run).runs.assign(c.runs.size(), tagZOZ_RUN());
        for (std::size_t r = 0; r < c.runs.size(); ++r)
            trelvo::RunDataTestAccess::Edit(run).runs[r].runId = c.runs[r];
        run.GetRunSummaries().assign(c.runs.size(), tagRUN_SUMMARY());
        EXPECT_EQ(run.FindBestLap(), c.best);
        EXPECT_EQ(run.GetRunData().header.bestLapNumber, c.bestNumber);
        EXPECT_EQ(run.GetRunData().header.bestLapRunId, c.bestRunId);
        EXPECT_EQ(run.GetRunData().runHeader.fastestLapNumber, c.fastestNumber);
    }
}
