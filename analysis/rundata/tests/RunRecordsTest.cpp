/*
 * Tests the run-data operations on laps, run records, measures and derived header values, mostly
 * on runs built in memory rather than opened from a file. SetLaps and SetRuns write the lap and
 * run vectors through RunDataTestAccess and keep their side vectors and header counts the same
 * length. Each test therefore sets only the fields under check and then calls one or two named
 * operations. Expected values are worked from those fields, such as lap indices, durations and
 * sample counts. The last test opens a built version-600 run to check the work arrays against the
 * samples it holds.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"

using namespace trelvo;

namespace {

// A run in memory with laps of the given run ids, numbers and kinds.
struct LapRow {
    SHORT runId;
    SHORT number;
    BYTE kind;
    DWORD duration;
};

// Replaces all laps with one enabled lap per row, with lapTime equal to duration. lapExts gets one
// default entry per lap and the header lap count is set to match, so all three agree.
void SetLaps(CQirGestioneTestZOZ& run, const std::vector<LapRow>& rows) {
    trelvo::RunDataTestAccess::Edit(run).laps.clear();
    for (const LapRow& r : rows) {
        tagZOZ_LAP lap;
        lap.runId = r.runId;
        lap.number = r.number;
        lap.kind = r.kind;
        lap.duration = r.duration;
        lap.lapTime = r.duration;
        lap.enabled = 1;
        trelvo::RunDataTestAccess::Edit(run).laps.push_back(lap);
    }
    trelvo::RunDataTestAccess::Edit(run).lapExts.assign(rows.size(), tagZOZ_LAP_EXT());
    trelvo::RunDataTestAccess::Edit(run).header.lapCount = static_cast<SHORT>(rows.size());
}

// Replaces the run records with one default record per id. The summaries are resized to the same
// length and the run count in the run header is set to match.
void SetRuns(CQirGestioneTestZOZ& run, const std::vector<SHORT>& ids) {
    trelvo::RunDataTestAccess::Edit(run).runs.assign(ids.size(), tagZOZ_RUN());
    for (std::size_t i = 0; i < ids.size(); ++i)
        trelvo::RunDataTestAccess::Edit(run).runs[i].runId = ids[i];
    run.GetRunSummaries().assign(ids.size(), tagRUN_SUMMARY());
    trelvo::RunDataTestAccess::Edit(run).runHeader.runCount = static_cast<WORD>(ids.size());
}

std::vector<SHORT> RunIds(const CQirGestioneTestZOZ& run) {
    std::vector<SHORT> ids;
    for (const tagZOZ_LAP& lap : run.GetRunData().laps)
        ids.push_back(lap.runId);
    return ids;
}

} // namespace

// Ten laps, five in run 1 and five in run 2, so run id 2 covers lap indices 5 to 9.
TEST(RunRecords, LapRangesAndRunLookups) {
    CQirGestioneTestZOZ run;
    SetLaps(run, {{1, 1, 1, 60000},
                  {1, 2, 1, 60000},
                  {1, 3, 1, 60000},
                  {1, 4, 1, 60000},
                  {1, 5, 1, 60000},
                  {2, 1, 1, 60000},
                  {2, 2, 1, 60000},
                  {2, 3, 1, 60000},
                  {2, 4, 1, 60000},
                  {2, 5, 1, 60000}});
    int first = -7, last = -7;
    // With no run records the lookup fails and leaves `first` at -7.
    EXPECT_FALSE(run.GetRunLapRange(2, FALSE, &first, &last)) << "no run records";
    EXPECT_EQ(first, -7);
    SetRuns(run, {1, 2});
    EXPECT_TRUE(run.GetRunLapRange(2, FALSE, &first, &last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
    // With TRUE the argument is a record index, and record 1 holds run id 2.
    EXPECT_TRUE(run.GetRunLapRange(1, TRUE, &first, &last)) << "by index";
    EXPECT_EQ(first, 5);
    // An unknown run id also fails, but here both outputs are set to 0.
    EXPECT_FALSE(run.GetRunLapRange(7, FALSE, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(run.GetRunLapCount(1, FALSE), 5);
    EXPECT_EQ(run.GetRunLapCount(9, FALSE), 0);

    int index = -1;
    // FindRunIndex gives -1 until the loaded flag is set, even with run records present. After
    // that it returns and writes the record index.
    EXPECT_EQ(run.FindRunIndex(2, &index), -1) << "no run loaded";
    run.SetLoaded(1);
    EXPECT_EQ(run.FindRunIndex(2, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(run.FindRunIndex(3, &index), -1);
}

// Ten laps of run 1 with lap 9 disabled. At most eight can be selected at once.
TEST(RunRecords, LapSelectionAndDisplayedSlots) {
    CQirGestioneTestZOZ run;
    std::vector<LapRow> rows;
    for (SHORT i = 0; i < 10; ++i)
        rows.push_back({1, static_cast<SHORT>(i + 1), 1, 60000});
    SetLaps(run, rows);
    trelvo::RunDataTestAccess::Edit(run).laps[9].enabled = 0;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(run.SetLapSelected(i, TRUE)) << i;
    EXPECT_FALSE(run.SetLapSelected(8, TRUE)) << "a ninth lap";
    EXPECT_TRUE(run.SetLapSelected(3, FALSE));
    EXPECT_TRUE(run.SetLapSelected(8, TRUE));
    EXPECT_FALSE(run.SetLapSelected(9, TRUE)) << "disabled";
    EXPECT_FALSE(run.SetLapSelected(10, TRUE));
    EXPECT_FALSE(run.SetLapSelected(-1, FALSE));
    EXPECT_EQ(run.GetChanged(), 1);
    // After lap 3 is dropped and lap 8 added, the selected indices are 0, 1, 2, 4, 5, 6, 7, 8.
    // Slot 3 therefore holds lap 4 and slot 7 holds lap 8.
    EXPECT_EQ(run.FillDisplayedLapSlots(), 8);
    EXPECT_EQ(run.GetDisplayedLaps()[3].lapIndex, 4);
    EXPECT_EQ(run.GetDisplayedLaps()[7].lapIndex, 8);

    // With nothing selected and lap 0 disabled, filling picks one lap, marks it selected in the
    // lap record and leaves the other slots unused.
    for (tagZOZ_LAP& lap : trelvo::RunDataTestAccess::Edit(run).laps)
        lap.selected = 0;
    trelvo::RunDataTestAccess::Edit(run).laps[0].enabled = 0;
    EXPECT_EQ(run.FillDisplayedLapSlots(), 1);
    EXPECT_EQ(run.GetDisplayedLaps()[0].lapIndex, 1) << "the first enabled lap";
    EXPECT_EQ(run.GetRunData().laps[1].selected, 1u);
    EXPECT_EQ(run.GetDisplayedLaps()[1].used, 0);
}

// Day-month-year text with two-digit years: 95 gives 1995, while 89 and 09 give 2089 and 2009. The
// century split lies between 89 and 95.
TEST(RunRecords, RunDateFromTheHeaderText) {
    struct Case {
        const char* text;
        int year, month, day, hour, minute;
    } cases[] = {{"03-07-09 14:05:00", 2009, 7, 3, 14, 5},
                 {"03-07-95 14:05:00", 1995, 7, 3, 14, 5},
                 {"31-12-89 23:59:00", 2089, 12, 31, 23, 59}};
    for (const Case& c : cases) {
        CQirGestioneTestZOZ run;
        SetZozText(trelvo::RunDataTestAccess::Edit(run).header.dateText, c.text);
        // The value is split with localtime_r, so the expected fields are local-time fields.
        std::time_t t = static_cast<std::time_t>(run.GetRunDateTime());
        std::tm tm{};
        localtime_r(&t, &tm);
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.text;
        EXPECT_EQ(tm.tm_mon + 1, c.month) << c.text;
        EXPECT_EQ(tm.tm_mday, c.day) << c.text;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.text;
        EXPECT_EQ(tm.tm_min, c.minute) << c.text;
    }
}

// Measure 1 has the speed sensor type and measure 2 the speed kind. The reference starts at 2.
TEST(RunRecords, SpeedReferenceChoice) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).measures.resize(3);
    trelvo::RunDataTestAccess::Edit(run).header.measureCount = 3;
    trelvo::RunDataTestAccess::Edit(run).measures[0].sensorType = 67;
    trelvo::RunDataTestAccess::Edit(run).measures[1].sensorType = 38; // a speed sensor type
    trelvo::RunDataTestAccess::Edit(run).measures[2].kind = 3;        // a speed measure
    trelvo::RunDataTestAccess::Edit(run).header.speedReference = 2;
    // With TRUE the current reference 2 is kept. With FALSE the choice is made again and lands on
    // measure 1.
    EXPECT_TRUE(run.PickSpeedReference(TRUE));
    EXPECT_EQ(run.GetRunData().header.speedReference, 2);
    EXPECT_TRUE(run.PickSpeedReference(FALSE));
    EXPECT_EQ(run.GetRunData().header.speedReference, 1);
    trelvo::RunDataTestAccess::Edit(run).header.speedReference = 0;
    trelvo::RunDataTestAccess::Edit(run).measures[1].sensorType = 67;
    trelvo::RunDataTestAccess::Edit(run).measures[2].kind = 1;
    // With no speed measure left, the call fails and writes -1 over the previous 0.
    EXPECT_FALSE(run.PickSpeedReference(TRUE));
    EXPECT_EQ(run.GetRunData().header.speedReference, -1);
}

// Version 550, logger model 4, number 0x00200010: the laps whose run id drops from 3 to 1 are
// given 4 instead.
TEST(RunRecords, LapRepairsOfOlderLoggers) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).header.version = 550;
    trelvo::RunDataTestAccess::Edit(run).header.loggerModel = 4;
    trelvo::RunDataTestAccess::Edit(run).header.loggerNumber138 = 0x00200010;
    trelvo::RunDataTestAccess::Edit(run).header.totalTime = 1000000;
    SetLaps(run, {{3, 1, 1, 60000}, {3, 2, 1, 60000}, {1, 3, 1, 60000}, {1, 4, 1, 60000}});
    run.NormaliseLaps();
    EXPECT_EQ(RunIds(run), (std::vector<SHORT>{3, 3, 4, 4}));
    // ReconcileRuns renumbers the ids from 1 in order and adds one run record per id, returning 1.
    // A second call returns 0.
    EXPECT_EQ(run.ReconcileRuns(), 1);
    EXPECT_EQ(RunIds(run), (std::vector<SHORT>{1, 1, 2, 2}));
    ASSERT_EQ(run.GetRunData().runs.size(), 2u);
    EXPECT_EQ(run.GetRunData().runs[0].runId, 1);
    EXPECT_EQ(run.GetRunData().runs[1].runId, 2);
    EXPECT_EQ(run.GetRunData().runHeader.runCount, 2);
    EXPECT_NE(run.GetRunData().runs[0].dateTime, 0) << "new run records take the current time";
    EXPECT_EQ(run.ReconcileRuns(), 0) << "nothing more to add";

    // Below 0x00200010 every lap belongs to run 1; lap numbers climb within a run.
    CQirGestioneTestZOZ old;
    trelvo::RunDataTestAccess::Edit(old).header.version = 500;
    trelvo::RunDataTestAccess::Edit(old).header.loggerModel = 6;
    trelvo::RunDataTestAccess::Edit(old).header.loggerNumber138 = 0x00100000;
    trelvo::RunDataTestAccess::Edit(old).header.totalTime = 1000000;
    // Three laps all numbered 5, in runs 3, 1 and 2. The third has zero duration and lapTime but
    // is selected.
    SetLaps(old, {{3, 5, 1, 60000}, {1, 5, 1, 60000}, {2, 5, 1, 0}});
    trelvo::RunDataTestAccess::Edit(old).laps[2].lapTime = 0;
    trelvo::RunDataTestAccess::Edit(old).laps[2].selected = 1;
    old.NormaliseLaps();
    EXPECT_EQ(RunIds(old), (std::vector<SHORT>{1, 1, 1}));
    // Numbers after the first climb to 6 and 7. The third lap starts at 60000 + 60000 = 120000 ms,
    // the sum of the durations before it.
    EXPECT_EQ(old.GetRunData().laps[1].number, 6);
    EXPECT_EQ(old.GetRunData().laps[2].number, 7);
    EXPECT_EQ(old.GetRunData().laps[2].selected, 0u) << "a lap of no duration is not shown";
    EXPECT_EQ(old.GetRunData().laps[2].start, 120000u);
}

// At 100 samples per second, a lap's sample count gives its duration: 100 samples are 1000 ms.
TEST(RunRecords, LapDurationsFollowSamplesAndTheTotalTime) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).header.version = 500;
    trelvo::RunDataTestAccess::Edit(run).header.loggerModel = 5;
    trelvo::RunDataTestAccess::Edit(run).header.loggerMeasureCount = 1;
    trelvo::RunDataTestAccess::Edit(run).header.measureCount = 1;
    trelvo::RunDataTestAccess::Edit(run).measures.resize(1);
    trelvo::RunDataTestAccess::Edit(run).measures[0].frequencyCode = 5; // 100 per second
    trelvo::RunDataTestAccess::Edit(run).header.totalTime = 2500;
    SetLaps(run, {{1, 1, 1, 1050}, {1, 2, 1, 1300}, {1, 3, 1, 900}});
    trelvo::RunDataTestAccess::Edit(run).laps[0].sampleCount = 100; // 1000 ms: within 100 ms of 1050, kept
    trelvo::RunDataTestAccess::Edit(run).laps[1].sampleCount = 100; // 1000 ms: replaces 1300
    trelvo::RunDataTestAccess::Edit(run).laps[2].sampleCount = 90;
    run.NormaliseLaps();
    EXPECT_EQ(run.GetRunData().laps[0].duration, 1050u);
    EXPECT_EQ(run.GetRunData().laps[1].duration, 1000u);
    // Laps 0 and 1 end at 1050 + 1000 = 2050 ms. The last lap is cut from 900 to the 450 left of
    // 2500, and its count to 450 × 100 / 1000 = 45.
    EXPECT_EQ(run.GetRunData().laps[2].duration, 450u) << "cut to the total time";
    EXPECT_EQ(run.GetRunData().laps[2].sampleCount, 45u);
}

// Laps 0 and 1 are marker laps of kind 0x81 at an equal 61000 ms. Lap 2, of kind 0, is shorter at
// 50000, and lap 3 has the smallest lapTime, 59000.
TEST(RunRecords, BestAndFastestLaps) {
    CQirGestioneTestZOZ run;
    SetLaps(run, {{1, 1, 0x81, 61000}, {1, 2, 0x81, 61000}, {1, 3, 0, 50000}, {1, 4, 1, 62000}});
    trelvo::RunDataTestAccess::Edit(run).laps[3].lapTime = 59000;
    // The best lap comes from the marker laps. The fastest by lapTime is lap index 3, number 4, at
    // 59000; lap 2's 50000 is taken for neither.
    EXPECT_EQ(run.FindBestLap(), 0) << "marker laps first; the first of equal laps";
    EXPECT_EQ(run.GetRunData().header.bestLapNumber, 1);
    EXPECT_EQ(run.GetRunData().header.bestLapDuration, 61000u);
    EXPECT_EQ(run.GetRunData().runHeader.fastestLapNumber, 4);
    EXPECT_EQ(run.GetRunData().runHeader.fastestLapTime, 59000u);

    // With a run record, the run summary gets the same answers as lap indices: shortest 0, fastest
    // 3.
    SetRuns(run, {1});
    EXPECT_EQ(run.FindBestLap(), 0);
    EXPECT_EQ(run.GetRunSummaries()[0].shortestLapIndex, 0);
    EXPECT_EQ(run.GetRunSummaries()[0].fastestLapIndex, 3);

    for (tagZOZ_LAP& lap : trelvo::RunDataTestAccess::Edit(run).laps)
        lap.kind = 0;
    trelvo::RunDataTestAccess::Edit(run).runs.clear();
    // With every lap of kind 0 and no runs, lap 2 at 50000 wins. Once it is disabled, lap 0 wins
    // as the first of the two 61000 laps, ahead of lap 3's 62000.
    EXPECT_EQ(run.FindBestLap(), 2) << "without marker laps, all enabled laps count";
    trelvo::RunDataTestAccess::Edit(run).laps[2].enabled = 0;
    EXPECT_EQ(run.FindBestLap(), 0);
}

// Lap 1 is the shortest, and it is the only selected lap before it is disabled.
TEST(RunRecords, EnablingLaps) {
    CQirGestioneTestZOZ run;
    SetLaps(run, {{1, 1, 1, 61000}, {1, 2, 1, 60000}, {1, 3, 1, 62000}});
    trelvo::RunDataTestAccess::Edit(run).laps[1].selected = 1;
    run.FindBestLap();
    // Disabling lap 1 reruns the best-lap search, which gives lap number 1 at 61000. That lap is
    // selected because no shown lap is left.
    EXPECT_TRUE(run.EnableLap(1, FALSE));
    EXPECT_EQ(run.GetRunData().header.bestLapNumber, 1) << "the best lap is searched again";
    EXPECT_EQ(run.GetRunData().laps[0].selected, 1u) << "the only shown lap was disabled: the best is shown";
    EXPECT_TRUE(run.EnableLap(0, FALSE)) << "the last but one";
    // Disabling the last enabled lap is refused. Enabling an index past the three laps is refused
    // too.
    EXPECT_FALSE(run.EnableLap(2, FALSE)) << "the last enabled lap stays";
    EXPECT_EQ(run.GetRunData().laps[2].enabled, 1);
    EXPECT_TRUE(run.EnableLap(1, TRUE));
    EXPECT_FALSE(run.EnableLap(5, TRUE));
}

// Logger model 4 with two logger measures, plus a third measure beyond them at 10 per second.
TEST(RunRecords, MeasureRepairs) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).header.loggerModel = 4;
    trelvo::RunDataTestAccess::Edit(run).header.measureCount = 3;
    trelvo::RunDataTestAccess::Edit(run).header.loggerMeasureCount = 2;
    trelvo::RunDataTestAccess::Edit(run).measures.resize(3);
    trelvo::RunDataTestAccess::Edit(run).measures[0].sensorType = 93;
    trelvo::RunDataTestAccess::Edit(run).measures[0].frequencyCode = 5;
    trelvo::RunDataTestAccess::Edit(run).measures[0].sampleCount = 1000;
    SetZozText(trelvo::RunDataTestAccess::Edit(run).measures[0].name, "Speed");
    trelvo::RunDataTestAccess::Edit(run).measures[1].sensorType = 12;
    trelvo::RunDataTestAccess::Edit(run).measures[2].sensorType = 0;
    trelvo::RunDataTestAccess::Edit(run).measures[2].frequencyCode = 2; // 10 per second
    trelvo::RunDataTestAccess::Edit(run).measures[2].sampleCount = 50;
    // Returns 1 for this set-up. The checks below show measure 0's type 93 giving kind 3, measure
    // 1's empty name filled from its index, its type 12 rewritten to 91 and the math measure
    // rescaled.
    EXPECT_EQ(run.NormaliseMeasures(), 1);
    EXPECT_EQ(run.GetRunData().measures[0].kind, 3);
    EXPECT_EQ(ZozText(run.GetRunData().measures[1].name), "ch_1");
    EXPECT_EQ(run.GetRunData().measures[1].sensorType, 91) << "logger model 4";
    EXPECT_EQ(run.GetRunData().measures[1].secondSensorCode, 2);
    EXPECT_EQ(run.GetRunData().measures[2].kind, 4);
    // Measure 0 holds 1000 samples at 100 per second, which is 10 s. At 10 per second that span is
    // 100 samples.
    EXPECT_EQ(run.GetRunData().measures[2].sampleCount, 100u) << "a math channel spans measure 0";
    EXPECT_EQ(run.GetMeasureTiming()[2].periodMs, 100);
    EXPECT_EQ(run.GetMeasureTiming()[2].samplesPerSecond, 10);
}

// Version 451 with two measures, one of them a logger measure, and one lap. The file length is the
// records' sizes, 510 + 2 × 668 + 134, plus 2000 bytes of samples.
TEST(RunRecords, DerivedHeaderValues) {
    CQirGestioneTestZOZ run;
    trelvo::RunDataTestAccess::Edit(run).header.version = 451;
    trelvo::RunDataTestAccess::Edit(run).header.measureCount = 2;
    trelvo::RunDataTestAccess::Edit(run).header.loggerMeasureCount = 1;
    trelvo::RunDataTestAccess::Edit(run).header.lapCount = 1;
    trelvo::RunDataTestAccess::Edit(run).header.fileLength = 510 + 2 * 668 + 134 + 2000;
    trelvo::RunDataTestAccess::Edit(run).measures.resize(2);
    trelvo::RunDataTestAccess::Edit(run).measures[0].frequencyCode = 5;
    trelvo::RunDataTestAccess::Edit(run).measures[1].frequencyCode = 4;
    // One math channel comes from 2 - 1 measures. The sample data length is 2000, and the total
    // time of 10000 ms matches 1000 two-byte samples at 100 per second. The second pass returns 0
    // with nothing left to change.
    EXPECT_EQ(run.CheckDerivedHeaderValues(), 3);
    EXPECT_EQ(run.GetRunData().header.mathChannelCount, 1);
    EXPECT_EQ(run.GetRunData().header.sampleDataLength, 2000u);
    EXPECT_EQ(run.GetRunData().header.totalTime, 10000u);
    EXPECT_EQ(run.GetRunData().header.convertedLength, (150u * 2000 / 100) * 2);
    EXPECT_EQ(run.CheckDerivedHeaderValues(), 0) << "a second pass changes nothing";

    // Logger rates of 0 leave the time and the converted length alone.
    trelvo::RunDataTestAccess::Edit(run).measures[0].frequencyCode = 10;
    trelvo::RunDataTestAccess::Edit(run).header.totalTime = 77;
    // The math count and sample length are already right from the first pass, so nothing is
    // changed.
    EXPECT_EQ(run.CheckDerivedHeaderValues(), 0);
    EXPECT_EQ(run.GetRunData().header.totalTime, 77u);
}

// The named changes keep what the laps hang on: a run record cannot take
// another run id, and a record or lap that is not there changes nothing.
TEST(RunRecords, NamedChangesKeepRunIdsAndRefuseMissingRecords) {
    // Two run records, ids 4 and 7, each with one lap of the same id.
    CQirGestioneTestZOZ run;
    SetRuns(run, {4, 7});
    SetLaps(run, {{4, 1, 1, 60000}, {7, 1, 1, 61000}});

    tagZOZ_RUN record = run.GetRunData().runs[1];
    record.tempAir = 21.5f;
    SetZozText(record.notes, "dry");
    // A record keeping runId 7 at index 1 is accepted, and its temperature and notes replace the
    // stored ones.
    EXPECT_TRUE(run.SetRunRecord(1, record));
    EXPECT_EQ(run.GetRunData().runs[1].tempAir, 21.5f);
    EXPECT_EQ(ZozText(run.GetRunData().runs[1].notes), "dry");

    struct Case {
        const char* name;
        std::size_t index;
        SHORT runId;
    } refused[] = {{"another run id", 1, 4}, {"past the last record", 2, 7}};
    // Each refused call must leave both run ids and the accepted 21.5 as they were.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        tagZOZ_RUN changed = record;
        changed.runId = c.runId;
        changed.tempAir = -3.0f;
        EXPECT_FALSE(run.SetRunRecord(c.index, changed));
        EXPECT_EQ(run.GetRunData().runs[0].runId, 4);
        EXPECT_EQ(run.GetRunData().runs[1].runId, 7);
        EXPECT_EQ(run.GetRunData().runs[1].tempAir, 21.5f);
    }
    // The run's lap is still found by its run id.
    int first = -1, last = -1;
    ASSERT_TRUE(run.GetRunLapRange(7, FALSE, &first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    // Index 1 sets the flag in lapExts. Index 2 lies past the two laps and is refused.
    EXPECT_TRUE(run.SetLapHistogramShown(1, true));
    EXPECT_EQ(run.GetRunData().lapExts[1].histogramShown, 1u);
    EXPECT_FALSE(run.SetLapHistogramShown(2, true));
}

// The work arrays of the measure the parameter record names: one zero per
// sample the run holds for it, whatever count the measure record claims; an
// index that names no measure fails with nothing allocated.
TEST(RunRecords, MeasureWorkArraysFollowTheSamplesThere) {
    // SmallRun(600) opens with two measures, holding 300 and 150 samples.
    rundatatest::OpenedRun opened(testsupport::SmallRun(600));
    CQirGestioneTestZOZ& run = opened.run;
    ASSERT_EQ(run.GetRunData().measures.size(), 2u);
    EXPECT_EQ(run.GetParameters().measureIndex, 0); // the record's default
    // There are three work arrays, all sized to the chosen measure's samples.
    auto sizes = [&run] {
        std::vector<std::size_t> out;
        for (const auto& work : run.GetMeasureWorkArrays())
            out.push_back(work.size());
        return out;
    };
    auto zeros = [&run] {
        for (const auto& work : run.GetMeasureWorkArrays())
            for (float v : work)
                if (v != 0.0f) return false;
        return true;
    };
    tagZOZ_PARAMETERS& parameters = RunDataTestAccess::Parameters(run);

    struct Case {
        LONG measure;
        BOOL result;
        std::size_t samples;
    } cases[] = {{0, TRUE, 300}, {1, TRUE, 150}, {2, FALSE, 0}, {-1, FALSE, 0}, {0x7FFFFFFF, FALSE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        parameters.measureIndex = 1;
        ASSERT_TRUE(run.AllocMeasureWorkArrays()); // something to free first
        parameters.measureIndex = c.measure;
        EXPECT_EQ(run.AllocMeasureWorkArrays(), c.result);
        EXPECT_EQ(sizes(), std::vector<std::size_t>(3, c.samples));
        EXPECT_TRUE(zeros());
    }

    // A damaged count in the measure record asks for no more than the samples there.
    RunDataTestAccess::Edit(run).measures[1].sampleCount = 0x7FFFFFFF;
    parameters.measureIndex = 1;
    ASSERT_TRUE(run.AllocMeasureWorkArrays());
    EXPECT_GE(sizes()[0], 150u);
    EXPECT_LE(sizes()[0], std::max(run.GetConvertedBuffer().size(), run.GetRunData().rawSamples.size()));
    // A count below the samples held is followed: 20 gives arrays of 20.
    RunDataTestAccess::Edit(run).measures[1].sampleCount = 20;
    ASSERT_TRUE(run.AllocMeasureWorkArrays());
    EXPECT_EQ(sizes(), std::vector<std::size_t>(3, 20));

    // Freeing the run frees them; with no measures left the index names none.
    run.FreeRunData();
    EXPECT_EQ(sizes(), std::vector<std::size_t>(3, 0));
    parameters.measureIndex = 0;
    EXPECT_FALSE(run.AllocMeasureWorkArrays());
}
