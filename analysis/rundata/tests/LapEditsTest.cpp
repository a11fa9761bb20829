// Edits of an opened run: the speed reference, moving the beacon, splitting
// and merging laps, and math-channel definitions.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using rundatatest::OpenedRun;
using rundatatest::RunFolder;
using testsupport::RunFileLap;
using testsupport::RunFileMeasure;
using testsupport::RunFilePlan;

namespace {

// Ten seconds at 100 samples a second: a speed of 36 km/h (1 m every 100 ms),
// a ramp of sensor type 70, a second speed measure of kind 3 and type 70, and
// a math channel; laps of 4, 3 and 3 seconds.
RunFilePlan EditRun() {
    // Every raw speed is 360 with sensor type 1 and kind 3; with this measure as reference the
    // tests read distance entry 10 as 10 m.
    RunFileMeasure speed;
    speed.name = "Speed";
    speed.unit = "km/h";
    speed.sensorType = 1;
    speed.kind = 3;
    speed.samples.assign(1000, 360);
    RunFileMeasure ramp;
    ramp.name = "Ramp";
    ramp.unit = "rpm";
    ramp.sensorType = 70;
    // With sensor type 70 these parameters turn each raw value into itself, which the math test
    // relies on when it expects converted value 250 at index 250.
    ramp.params = {1.0f, 0, 0, 0, 0};
    ramp.samples.resize(1000);
    std::iota(ramp.samples.begin(), ramp.samples.end(), 0);
    // The copy keeps the ramp's type 70 and parameters; kind 3 is what lets SetSpeedReference
    // accept it, and it gives 20 m at distance entry 10, twice the reference.
    RunFileMeasure wheel = ramp;
    wheel.name = "Wheel";
    wheel.unit = "km/h";
    wheel.kind = 3;
    wheel.samples.assign(1000, 72); // 72 km/h: 2 m every 100 ms
    // The math channel stores no samples of its own but claims 1000, and its sensor type 0 is why
    // it is refused as a speed reference.
    RunFileMeasure math;
    math.name = "Math";
    math.unit = "x";
    math.sensorType = 0;
    math.sampleCount = 1000;
    math.mathStoredFlag = 1;
    RunFilePlan plan;
    plan.measures = {speed, ramp, wheel, math};
    // Measures 0 to 2 are logger measures and index 3 is the only math channel, so a math
    // definition may be written only there.
    plan.loggerMeasures = 3;
    plan.speedReference = 0;
    // Laps of 4000, 3000 and 3000 ms add up to the 10 s that the 1000 samples at 100 per second
    // cover.
    for (auto [duration, number] : {std::pair{4000u, 1}, {3000u, 2}, {3000u, 3}}) {
        RunFileLap lap;
        lap.duration = duration;
        lap.number = static_cast<std::int16_t>(number);
        plan.laps.push_back(lap);
    }
    // Lap 1 carries marks at 1000 and 2500 ms into the lap; the split and merge test checks where
    // they end up.
    plan.laps[1].splits[0] = 1000;
    plan.laps[1].splits[1] = 2500;
    plan.runs = {testsupport::RunFileRun{}};
    return plan;
}

} // namespace

// The cases share one run and run in order, so each refusal is checked against the reference left
// by the case before it, reference 2, and the last case returns to 0.
TEST(LapEdits, SpeedReferenceTakesOnlySpeedsAndKeepsTheOldOneOnFailure) {
    OpenedRun o(EditRun());
    ASSERT_EQ(o.run.GetRunData().header.speedReference, 0);
    ASSERT_NEAR(o.run.GetDistanceBuffer()[10], 10.0, 1e-3);
    struct Case {
        int measure;
        BOOL ok;
        SHORT reference; // afterwards
        double at10;     // distance entry 10 afterwards
    } cases[] = {
        {2, TRUE, 2, 20.0},                      // kind 3
        {1, FALSE, 2, 20.0},                     // an ordinary measure
        {3, FALSE, 2, 20.0},                     // the math channel, type 0, is no speed
        {9, FALSE, 2, 20.0}, {0, TRUE, 0, 10.0}, // sensor type 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        EXPECT_EQ(o.run.SetSpeedReference(c.measure), c.ok);
        EXPECT_EQ(o.run.GetRunData().header.speedReference, c.reference);
        EXPECT_NEAR(o.run.GetDistanceBuffer()[10], c.at10, 1e-3);
    }
    // A speed measure whose distance cannot be built (no values) is refused
    // and the distance of the old reference stays.
    trelvo::RunDataTestAccess::Edit(o.run).measures[2].sampleCount = 0;
    EXPECT_FALSE(o.run.SetSpeedReference(2));
    EXPECT_EQ(o.run.GetRunData().header.speedReference, 0);
    EXPECT_NEAR(o.run.GetDistanceBuffer()[10], 10.0, 1e-3);
}

// Each case opens a fresh run and clears the changed flag, so GetChanged shows whether MoveBeacon
// itself marked the run; 5 m at 10 m/s is 500 ms, so lap 0 grows from 4000 to 4500 and the last
// lap shrinks from 3000 to 2500, and the total stays 10000.
TEST(LapEdits, MoveBeacon) {
    struct Case {
        const char* what;
        std::function<void(CQirGestioneTestZOZ&)> prepare;
        double distance;
        LONG code;
        std::vector<DWORD> durations;
    } cases[] = {
        {"5 m forward at 10 m/s: 500 ms", nullptr, 5.0, 0, {4500, 3000, 2500}},
        {"5 m back", nullptr, -5.0, 0, {3500, 3000, 3500}},
        {"zero distance", nullptr, 0.0, 14, {4000, 3000, 3000}},
        {"one lap", [](CQirGestioneTestZOZ& r) { trelvo::RunDataTestAccess::Edit(r).laps.resize(1); }, 5.0,
         15, {4000}},
        {"no speed reference",
         [](CQirGestioneTestZOZ& r) { trelvo::RunDataTestAccess::Edit(r).header.speedReference = -1; },
         5.0,
         16,
         {4000, 3000, 3000}},
        {"no boundary reaches the distance", nullptr, 1e7, 13, {4000, 3000, 3000}},
        {"far back: only the boundary at 70 m gives a shift; none goes below 0",
         nullptr,
         -60.0,
         0,
         {0, 1000, 9000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedRun o(EditRun());
        if (c.prepare) c.prepare(o.run);
        o.run.SetChanged(0);
        LONG error = -1;
        // Success is expected exactly when the error code is 0; every refusal leaves the durations
        // as they were.
        EXPECT_EQ(o.run.MoveBeacon(c.distance, &error), c.code == 0 ? TRUE : FALSE);
        EXPECT_EQ(error, c.code);
        EXPECT_EQ(o.Durations(), c.durations);
        EXPECT_EQ(o.run.GetChanged(), c.code == 0 ? 1 : 0);
        if (c.code == 0) {
            // After a successful move the last lap still ends at the total time, and the header
            // length matches the expected length.
            EXPECT_EQ(o.run.GetRunData().laps.back().start + o.run.GetRunData().laps.back().duration, o.run.GetRunData().header.totalTime);
            EXPECT_EQ(o.run.GetRunData().header.fileLength, o.run.GetExpectedFileLength());
        }
    }
}

// Success is judged by reopening the file: a split at 1500 ms turns lap 1's 3000 into 1500 and
// 1500, and laps are renumbered 1 to 4; a merge adds 4000 and 3000 to give 7000 and keeps the
// numbers 1 and 3, and kind 13 marks the laps that changed.
TEST(LapEdits, SplitAndMergeLapsAreSavedInTheRunsOwnVersion) {
    struct Case {
        const char* what;
        std::function<BOOL(CQirGestioneTestZOZ&, LONG*)> edit;
        LONG code;
        std::vector<DWORD> durations;
        std::vector<int> numbers;
        std::vector<int> kinds;
    } cases[] = {
        {"split lap 1 at 1.5 s",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.SplitLap(1, 1500, e); },
         0,
         {4000, 1500, 1500, 3000},
         {1, 2, 3, 4},
         {1, 13, 13, 1}},
        {"merge laps 0 and 1",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.MergeLaps(0, e); },
         0,
         {7000, 3000},
         {1, 3},
         {13, 1}},
        {"split at the lap's start",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.SplitLap(1, 0, e); },
         12,
         {4000, 3000, 3000},
         {1, 2, 3},
         {1, 1, 1}},
        {"split at its end",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.SplitLap(1, 3000, e); },
         12,
         {4000, 3000, 3000},
         {1, 2, 3},
         {1, 1, 1}},
        {"split a lap that is not there",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.SplitLap(3, 10, e); },
         12,
         {4000, 3000, 3000},
         {1, 2, 3},
         {1, 1, 1}},
        {"merge the last lap",
         [](CQirGestioneTestZOZ& r, LONG* e) { return r.MergeLaps(2, e); },
         12,
         {4000, 3000, 3000},
         {1, 2, 3},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedRun o(EditRun());
        // The bytes are read before the edit, so a refused edit can be shown to leave the file
        // untouched.
        const std::vector<std::uint8_t> before = o.folder.Read(o.path);
        LONG error = -1;
        EXPECT_EQ(c.edit(o.run, &error), c.code == 0 ? TRUE : FALSE);
        EXPECT_EQ(error, c.code);
        if (c.code != 0) {
            EXPECT_EQ(o.folder.Read(o.path), before) << "a refused edit writes nothing";
            continue;
        }
        // What the file holds now, as the next open reads it.
        CQirGestioneTestZOZ again;
        ASSERT_TRUE(o.folder.Open(again, o.path, &error)) << error;
        EXPECT_EQ(again.GetRunData().header.version, 600);
        std::vector<DWORD> durations;
        std::vector<int> numbers, kinds;
        for (const tagZOZ_LAP& l : again.GetRunData().laps) {
            durations.push_back(l.duration);
            numbers.push_back(l.number);
            kinds.push_back(l.kind);
            EXPECT_TRUE(l.enabled);
        }
        EXPECT_EQ(durations, c.durations);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(kinds, c.kinds);
    }

    // The split marks go with the part they lie in.
    OpenedRun o(EditRun());
    LONG error = -1;
    ASSERT_TRUE(o.run.SplitLap(1, 2000, &error));
    EXPECT_EQ(o.run.GetRunData().laps[1].splitMarks[0], 1000u);
    EXPECT_EQ(o.run.GetRunData().laps[1].splitMarks[1], 0u);
    EXPECT_EQ(o.run.GetRunData().laps[2].splitMarks[0], 500u);
    // Merging them back puts the second part's marks behind the first's.
    ASSERT_TRUE(o.run.MergeLaps(1, &error));
    // Merging adds the first part's 2000 ms to the second part's mark, giving 500 + 2000 = 2500,
    // and the duration becomes 2000 + 1000 = 3000.
    EXPECT_EQ(o.run.GetRunData().laps[1].splitMarks[0], 1000u);
    EXPECT_EQ(o.run.GetRunData().laps[1].splitMarks[1], 2500u);
    EXPECT_EQ(o.run.GetRunData().laps[1].duration, 3000u);

    // Laps of two runs do not merge.
    RunFilePlan two = EditRun();
    // Lap 2 now belongs to a second run record, so merging lap 1 with it is refused with code 12.
    two.laps[2].runId = 2;
    testsupport::RunFileRun second;
    second.id = 2;
    two.runs.push_back(second);
    OpenedRun t(two);
    EXPECT_FALSE(t.run.MergeLaps(1, &error));
    EXPECT_EQ(error, 12);
}

// Index 1 is a logger measure and index 4 lies past the four measures, so only index 3 takes the
// definition, and writing it leaves that measure's count of 1000 in place.
TEST(MathDefinitions, WrittenIntoTheMeasureRecordAndKeptBySaving) {
    OpenedRun o(EditRun());
    EXPECT_EQ(o.run.GetMeasureUnitLabel(1), "rpm");
    EXPECT_EQ(o.run.GetMeasureUnitLabel(4), "");
    tagMATH_DEFINITION d;
    d.name = "Ratio";
    d.unit = "%";
    d.kind = 1;
    d.smoothingPasses = 2;
    d.frequencyCode = 5;
    d.formula = "[Ramp]/10";
    EXPECT_FALSE(o.run.WriteMathDefinition(1, d)) << "a logger measure has no definition";
    EXPECT_FALSE(o.run.WriteMathDefinition(4, d));
    ASSERT_TRUE(o.run.WriteMathDefinition(3, d));
    EXPECT_EQ(ZozText(o.run.GetRunData().measures[3].name), "Ratio");
    EXPECT_EQ(o.run.GetRunData().measures[3].smoothingPasses, 2);
    EXPECT_EQ(o.run.GetRunData().measures[3].sampleCount, 1000u);

    // A new rate: as many values as the run lasts at it, every measure processed again.
    d.frequencyCode = 2; // 10 per second
    // Code 2 means 10 per second, so the 10 s run gives 100 values.
    d.formula = "[Ramp]*2";
    ASSERT_TRUE(o.run.ReplaceMathChannel(d));
    EXPECT_EQ(o.run.GetRunData().measures[3].sampleCount, 100u);
    EXPECT_EQ(o.run.GetConvertedCount(3), 100u);
    EXPECT_FLOAT_EQ(o.run.GetConvertedValues(1)[250], 250.0f) << "the logger measures are converted again";
    // With the name changed to one no measure carries, the replacement is refused.
    d.name = "Unknown";
    EXPECT_FALSE(o.run.ReplaceMathChannel(d));

    LONG error = -1;
    // Saving and reopening shows that the name, formula, rate code and count come back from the
    // file.
    ASSERT_TRUE(o.run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
    CQirGestioneTestZOZ again;
    ASSERT_TRUE(o.folder.Open(again, o.path, &error)) << error;
    EXPECT_EQ(ZozText(again.GetRunData().measures[3].name), "Ratio");
    EXPECT_EQ(ZozText(again.GetRunData().measures[3].formula), "[Ramp]*2");
    EXPECT_EQ(again.GetRunData().measures[3].frequencyCode, 2);
    EXPECT_EQ(again.GetRunData().measures[3].sampleCount, 100u);
}
