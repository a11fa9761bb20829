// The lap split engine: split and cumulative cells, best splits, the
// theoretical best lap, the rolling-best lap, differences to the reference lap,
// lap changes and loading. Every expected value is worked out by hand in the
// comments beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"
#include "tests/support/ScopedProgramLanguage.h"

using namespace trelvo;

namespace {

constexpr WORD kNone = 0xFFFF;
constexpr int kPositions = CQirGestioneZOZrunlap::kPositions;

struct LapPlan {
    SHORT runId;
    SHORT number;
    DWORD lapTime;
    std::vector<DWORD> marks;
    SHORT enabled = 1;
};

// A loaded run in memory: laps of one or more runs, each lap as long as its lap time.
void Fill(CQirGestioneZOZrunlap& run, const std::vector<LapPlan>& laps, const std::vector<SHORT>& runIds) {
    trelvo::RunDataTestAccess::Edit(run).laps.clear();
    DWORD start = 0;
    for (const LapPlan& s : laps) {
        tagZOZ_LAP lap;
        lap.runId = s.runId;
        lap.number = s.number;
        lap.kind = 1;
        lap.start = start;
        lap.duration = s.lapTime;
        lap.lapTime = s.lapTime;
        lap.enabled = s.enabled;
        for (std::size_t k = 0; k < s.marks.size(); ++k)
            lap.splitMarks[k] = s.marks[k];
        start += s.lapTime;
        trelvo::RunDataTestAccess::Edit(run).laps.push_back(lap);
    }
    trelvo::RunDataTestAccess::Edit(run).lapExts.assign(laps.size(), tagZOZ_LAP_EXT());
    trelvo::RunDataTestAccess::Edit(run).header.lapCount = static_cast<SHORT>(laps.size());
    trelvo::RunDataTestAccess::Edit(run).runs.assign(runIds.size(), tagZOZ_RUN());
    for (std::size_t i = 0; i < runIds.size(); ++i)
        trelvo::RunDataTestAccess::Edit(run).runs[i].runId = runIds[i];
    run.GetRunSummaries().assign(runIds.size(), tagRUN_SUMMARY());
    trelvo::RunDataTestAccess::Edit(run).runHeader.runCount = static_cast<WORD>(runIds.size());
    run.SetLoaded(1);
}

// Pads a list of expected values to the eleven positions.
template <typename T> std::vector<T> Pad(std::vector<T> values, T filler) {
    values.resize(kPositions, filler);
    return values;
}

// Each held best entry names a flagged cell holding its value; no other cell is flagged.
void ExpectBestFlagsConsistent(const CQirGestioneZOZrunlap& run) {
    std::size_t held = 0, flagged = 0, heldCumulative = 0, flaggedCumulative = 0;
    for (const tagBEST_SPLIT& e : run.m_bestSplits)
        if (e.HoldsLap()) {
            ++held;
            ASSERT_GE(e.cell, 0);
            const tagLAP_SPLIT& cell = run.m_lapSplits[static_cast<std::size_t>(e.cell)];
            EXPECT_EQ(cell.split, e.time);
            EXPECT_EQ(cell.bestSplit, 1);
        }
    for (const tagBEST_SPLIT& e : run.m_bestCumulatives)
        if (e.HoldsLap()) {
            ++heldCumulative;
            const tagLAP_SPLIT& cell = run.m_lapSplits[static_cast<std::size_t>(e.cell)];
            EXPECT_EQ(cell.cumulative, e.time);
            EXPECT_EQ(cell.bestCumulative, 1);
        }
    for (const tagLAP_SPLIT& cell : run.m_lapSplits) {
        flagged += cell.bestSplit ? 1 : 0;
        flaggedCumulative += cell.bestCumulative ? 1 : 0;
    }
    EXPECT_EQ(flagged, held);
    EXPECT_EQ(flaggedCumulative, heldCumulative);
}

} // namespace

// ---------------------------------------------------------------------------
// The cells of one lap. A run of one lap: every value is its own best, and
// there is neither a rolling best nor a difference; the run is marked as
// having splits when its lap has one.

TEST(LapSplitEngine, CellsOfOneLap) {
    const float N = -1.0f;
    struct Case {
        const char* name;
        std::vector<DWORD> marks;
        DWORD lapTime;
        std::vector<float> splits;
        std::vector<float> cumulatives;
        int count;
    };
    const std::vector<Case> cases = {
        // 10, 25-10, 40-25
        {"three sectors", {10000, 25000}, 40000, {10, 15, 15}, {10, 25, 40}, 3},
        // 45000 lies past the lap end: the lap end takes position 1, 40-10
        {"mark past the lap end", {10000, 45000}, 40000, {10, 30}, {10, 40}, 2},
        {"no marks: no split, not even the lap time", {}, 40000, {}, {}, 0},
        // a mark on the lap end leaves a last sector of 0
        {"mark on the lap end", {40000}, 40000, {40, 0}, {40, 40}, 2},
        // 20000 before 30000 is no mark; 50000 counts, and the lap end (60-50)
        // takes position count - 1 = 2
        {"decreasing mark", {30000, 20000, 50000}, 60000, {30, N, 10}, {30, N, 60}, 3},
        // ten sectors of 5 and the lap end 56-50 in the eleventh position
        {"ten marks",
         {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000, 50000},
         56000,
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6},
         {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 56},
         11},
        // 12.345 and 30.001 - 12.345
        {"milliseconds", {12345}, 30001, {12.345f, 17.656f}, {12.345f, 30.001f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQirGestioneZOZrunlap run;
        Fill(run, {{1, 1, c.lapTime, c.marks}}, {1});
        EXPECT_EQ(run.BuildSplitTables(), c.count);
        EXPECT_EQ(run.GetRunSplitCount(0), static_cast<DWORD>(c.count));
        const std::vector<float> splits = Pad(c.splits, N);
        const std::vector<float> cumulatives = Pad(c.cumulatives, N);
        for (int k = 0; k < kPositions; ++k) {
            SCOPED_TRACE(k);
            const std::size_t ks = static_cast<std::size_t>(k);
            EXPECT_FLOAT_EQ(run.GetLapSplitValue(0, k, FALSE, FALSE), splits[ks]);
            EXPECT_FLOAT_EQ(run.GetLapSplitValue(0, k, TRUE, FALSE), cumulatives[ks]);
            EXPECT_FLOAT_EQ(run.GetBestSplit(0, k), splits[ks]);
            EXPECT_EQ(run.GetBestSplitLap(0, k), splits[ks] >= 0 ? 0 : kNone);
            EXPECT_FLOAT_EQ(run.GetBestCumulative(0, k), cumulatives[ks]);
            EXPECT_EQ(run.m_lapSplits[ks].bestSplit, splits[ks] >= 0 ? 1 : 0);
            EXPECT_EQ(run.GetLapSplitValue(0, k, FALSE, TRUE), 0.0f);
            EXPECT_EQ(run.GetLapSplitValue(0, k, TRUE, TRUE), 0.0f);
            EXPECT_EQ(run.GetRollingBestSplitLap(0, k), kNone);
        }
        EXPECT_EQ(run.GetRunRollingFlag(0), c.count > 0 ? 1 : 0);
        EXPECT_EQ(run.GetRollingBestLapTime(0), 0.0f);
        EXPECT_EQ(run.GetRollingBestFirstLapNumber(0), kNone);
        ExpectBestFlagsConsistent(run);
    }
}

// ---------------------------------------------------------------------------
// Best splits, the theoretical best and the rolling best of whole runs.

TEST(LapSplitEngine, BestAndRollingBestOfRuns) {
    struct Case {
        const char* name;
        std::vector<LapPlan> laps;
        int count;
        std::vector<float> best;
        std::vector<WORD> bestLap;
        std::vector<float> bestCumulative;
        std::vector<float> rolling;
        std::vector<WORD> rollingLap;
        float ideal;
        float rollingTime;
        float bestCumulativeLapTime;
        WORD rollingFirstNumber;
        WORD rollingLastNumber;
    };
    const std::vector<Case> cases = {
        {"rolling window across two laps",
         {
             {1, 1, 70000, {20000, 43000}}, // 20 23 27 | cumulative 20 43 70
             {1, 2, 66000, {22000, 46000}}, // 22 24 20 | 22 46 66
             {1, 3, 68000, {19000, 45000}}, // 19 26 23 | 19 45 68
         },
         3,
         {19, 23, 20},
         {2, 0, 1},
         {19, 43, 66},
         // windows of three splits: from lap 1 alone 20+23+27 = 70, 23+27+22 = 72,
         // 27+22+24 = 73, lap 2 alone 66, then 24+20+19 = 63 (the smallest),
         // 20+19+26 = 65, lap 3 alone 68
         {19, 24, 20},
         {2, 1, 1},
         19 + 23 + 20,
         63,
         66,
         2,
         3},
        {"missing splits, a disabled lap and equal times",
         {
             {1, 1, 50000, {40000}},        // 40 10
             {1, 2, 45000, {5000}, 0},      // disabled: no cells
             {1, 3, 60000, {8000}},         // 8 52
             {1, 4, 55000, {}},             // no split
             {1, 5, 69000, {32000, 42000}}, // 32 10 27: 10 equals lap 1's, which keeps it
         },
         3,
         {8, 10, 27},
         {2, 0, 4},
         {8, 42, 69},
         // counts 2, 2, 0, 3: windows of two. 10 (lap 1) + 8 (lap 3) would be
         // 18 but the disabled lap's eleven empty cells lie between; lap 1
         // alone gives 50, lap 3 alone 60, lap 5's first two 32+10 = 42
         {32, 10},
         {4, 4},
         8 + 10 + 27,
         42,
         69,
         5,
         5},
        {"equal windows: the earliest wins",
         {
             {1, 1, 60000, {30000}}, // 30 30
             {1, 2, 60000, {30000}}, // 30 30
             {1, 3, 60000, {30000}}, // 30 30
         },
         2,
         {30, 30},
         {0, 0},
         {30, 60},
         // every window of two sums 60: the first, lap 1 alone, stays
         {30, 30},
         {0, 0},
         60,
         60,
         60,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQirGestioneZOZrunlap run;
        Fill(run, c.laps, {1});
        EXPECT_EQ(run.BuildSplitTables(), c.count);
        EXPECT_EQ(run.GetRunSplitCount(0), static_cast<DWORD>(c.count));
        EXPECT_EQ(run.GetRunRollingFlag(0), 1);
        const std::vector<float> best = Pad(c.best, -1.0f);
        const std::vector<WORD> bestLap = Pad(c.bestLap, kNone);
        const std::vector<float> bestCumulative = Pad(c.bestCumulative, -1.0f);
        const std::vector<float> rolling = Pad(c.rolling, -1.0f);
        const std::vector<WORD> rollingLap = Pad(c.rollingLap, kNone);
        for (int k = 0; k < kPositions; ++k) {
            SCOPED_TRACE(k);
            const std::size_t ks = static_cast<std::size_t>(k);
            EXPECT_FLOAT_EQ(run.GetBestSplit(0, k), best[ks]);
            EXPECT_EQ(run.GetBestSplitLap(0, k), bestLap[ks]);
            EXPECT_FLOAT_EQ(run.GetBestCumulative(0, k), bestCumulative[ks]);
            EXPECT_FLOAT_EQ(run.GetRollingBestSplit(0, k), rolling[ks]);
            EXPECT_EQ(run.GetRollingBestSplitLap(0, k), rollingLap[ks]);
            if (rollingLap[ks] != kNone) {
                EXPECT_EQ(run.m_lapSplits[rollingLap[ks] * kPositions + ks].inRollingBest, 1);
            }
        }
        std::size_t inRolling = 0;
        for (const tagLAP_SPLIT& cell : run.m_lapSplits)
            inRolling += cell.inRollingBest ? 1 : 0;
        EXPECT_EQ(inRolling, c.rolling.size());
        EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), c.ideal);
        EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), c.rollingTime);
        EXPECT_FLOAT_EQ(run.GetBestCumulativeLapTime(0), c.bestCumulativeLapTime);
        EXPECT_EQ(run.GetRollingBestFirstLapNumber(0), c.rollingFirstNumber);
        EXPECT_EQ(run.GetRollingBestLastLapNumber(0), c.rollingLastNumber);
        ExpectBestFlagsConsistent(run);
    }
}

TEST(LapSplitEngine, RollingWindowCountsTheSplitsMostLapsHave) {
    // Three laps of three splits and one of five: the window holds three. Ties
    // between counts go to the larger: two laps of two and two of three give three.
    CQirGestioneZOZrunlap run;
    Fill(run,
         {{1, 1, 60000, {20000, 40000}},
          {1, 2, 60000, {20000, 40000}},
          {1, 3, 50000, {10000, 20000, 30000, 40000}},
          {1, 4, 60000, {20000, 40000}}},
         {1});
    EXPECT_EQ(run.BuildSplitTables(), 5);
    // lap 3 alone: 10+10+10 = 30 from its first three sectors
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 30.0f);
    EXPECT_EQ(run.GetRollingBestSplitLap(0, 3), kNone);

    Fill(run,
         {{1, 1, 60000, {30000}},
          {1, 2, 60000, {30000}},
          {1, 3, 90000, {30000, 60000}},
          {1, 4, 90000, {30000, 60000}}},
         {1});
    EXPECT_EQ(run.BuildSplitTables(), 3);
    // Windows of three (windows of two would give lap 1 alone, 60): laps 1
    // and 2 hold two splits each, within no eleven cells three of them; the
    // first window of three is lap 3 alone.
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 90.0f);
    EXPECT_EQ(run.GetRollingBestFirstLapNumber(0), 3);
    EXPECT_EQ(run.GetRollingBestLastLapNumber(0), 3);
}

TEST(LapSplitEngine, RunsWithoutLapsOrWithoutSplits) {
    CQirGestioneZOZrunlap run;
    // Run 2 has no lap; run 3's laps have no marks.
    Fill(run, {{1, 1, 60000, {20000}}, {1, 2, 58000, {21000}}, {3, 1, 70000, {}}, {3, 2, 71000, {}}},
         {1, 2, 3});
    EXPECT_EQ(run.BuildSplitTables(), 2);
    EXPECT_EQ(run.GetRunSplitCount(0), 2u);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 20.0f + 37.0f);
    for (WORD r : {WORD{1}, WORD{2}}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(run.GetRunSplitCount(r), 0u);
        EXPECT_EQ(run.GetRunRollingFlag(r), 0);
        EXPECT_EQ(run.GetIdealLapTime(r), 0.0f);
        EXPECT_EQ(run.GetBestCumulativeLapTime(r), 0.0f);
        EXPECT_EQ(run.GetRollingBestFirstLap(r), kNone);
        EXPECT_EQ(run.GetRollingBestLastLapNumber(r), kNone);
        for (int k = 0; k < kPositions; ++k) {
            EXPECT_EQ(run.GetBestSplit(r, k), -1.0f);
            EXPECT_EQ(run.GetBestSplitLap(r, k), kNone);
            EXPECT_EQ(run.GetBestCumulative(r, k), -1.0f);
        }
    }
    EXPECT_EQ(run.GetRunDuration(1), 0u) << "a run without laps lasts nothing";
    EXPECT_EQ(run.GetRunDuration(0), 118000u);
    EXPECT_EQ(run.GetRunDuration(2), 141000u);
    ExpectBestFlagsConsistent(run);
}

TEST(LapSplitEngine, LargestSplitCountAndAnyRollingFlagOverAllRuns) {
    struct Case {
        const char* name;
        std::vector<LapPlan> laps;
        DWORD largest;
        LONG anyRolling;
    };
    const LapPlan plain1{1, 1, 60000, {}}, plain2{2, 1, 61000, {}}, plain3{3, 1, 62000, {}};
    const std::vector<LapPlan> rolling2 = {{2, 1, 60000, {30000}}, {2, 2, 60000, {30000}}, {2, 3, 60000, {30000}}};
    const std::vector<LapPlan> wide3 = {{3, 1, 80000, {20000, 40000, 60000}}};
    std::vector<LapPlan> mixed = {plain1};
    mixed.insert(mixed.end(), rolling2.begin(), rolling2.end());
    mixed.insert(mixed.end(), wide3.begin(), wide3.end());
    std::vector<LapPlan> wideOnly = {plain1, plain2};
    wideOnly.insert(wideOnly.end(), wide3.begin(), wide3.end());
    const Case cases[] = {
        {"no run has splits", {plain1, plain2, plain3}, 0, 0},
        // run 2 has two splits and a rolling best, run 3 four splits in its one lap
        {"the widest run is not the rolling one", mixed, 4, 1},
        {"one lap of four splits alone: splits without a rolling best", wideOnly, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQirGestioneZOZrunlap run;
        EXPECT_EQ(run.GetLargestRunSplitCount(), 0u) << "no tables yet";
        EXPECT_EQ(run.GetAnyRunRollingFlag(), 0);
        Fill(run, c.laps, {1, 2, 3});
        ASSERT_GE(run.BuildSplitTables(), 0);
        EXPECT_EQ(run.GetLargestRunSplitCount(), c.largest);
        EXPECT_EQ(run.GetAnyRunRollingFlag(), c.anyRolling);
        run.FreeSplitTables();
        EXPECT_EQ(run.GetLargestRunSplitCount(), 0u);
        EXPECT_EQ(run.GetAnyRunRollingFlag(), 0);
    }
}

TEST(LapSplitEngine, RefusesWithoutLoadedRunOrRuns) {
    CQirGestioneZOZrunlap run;
    Fill(run, {{1, 1, 60000, {20000}}}, {1});
    ASSERT_EQ(run.BuildSplitTables(), 2);
    trelvo::RunDataTestAccess::Edit(run).runs.clear();
    EXPECT_EQ(run.BuildSplitTables(), -3);
    EXPECT_TRUE(run.m_lapSplits.empty()) << "tables of the earlier state are dropped";
    EXPECT_EQ(run.GetLapSplitValue(0, 0, FALSE, FALSE), -1.0f);
    EXPECT_EQ(run.GetRunSplitCount(0), 0u);

    Fill(run, {{1, 1, 60000, {20000}}}, {1});
    ASSERT_EQ(run.BuildSplitTables(), 2);
    run.SetLoaded(0);
    EXPECT_EQ(run.BuildSplitTables(), -2);
    EXPECT_TRUE(run.m_lapSplits.empty());
    EXPECT_TRUE(run.m_bestSplits.empty());
    EXPECT_EQ(run.GetBestSplit(0, 0), -1.0f);
}

// ---------------------------------------------------------------------------
// Differences to the reference lap (the run's fastest lap).

TEST(LapSplitEngine, DifferencesToTheReferenceLap) {
    struct Expect {
        WORD lap;
        int position;
        BOOL cumulative;
        float value;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<LapPlan> laps;
        std::vector<Expect> expects;
    };
    const std::vector<Case> cases = {
        {"reference without a value at a position",
         {
             {1, 1, 50000, {20000}},        // 20 30 | 20 50: fastest, the reference
             {1, 2, 60000, {20500, 40000}}, // 20.5 19.5 20 | 20.5 40 60
         },
         {
             {1, 0, FALSE, 0.5f, "0.500"},
             {1, 1, FALSE, -10.5f, "-10.500"},
             {1, 2, FALSE, 0.0f, "-o-"}, // the reference has no third split
             {1, 0, TRUE, 0.5f, "0.500"},
             {1, 1, TRUE, -10.0f, "-10.000"},
             {1, 2, TRUE, 0.0f, "-o-"},
             {0, 0, FALSE, 0.0f, "-o-"}, // the reference against itself
             {0, 1, TRUE, 0.0f, "-o-"},
         }},
        {"the eleventh position",
         {
             {1, 1, 56000, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000, 50000}},
             {1, 2, 57500, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000, 51000}},
         },
         {
             {1, 8, FALSE, 0.0f, "-o-"},    // 5 - 5
             {1, 9, FALSE, 1.0f, "1.000"},  // 6 - 5
             {1, 9, TRUE, 1.0f, "1.000"},   // 51 - 50
             {1, 10, FALSE, 0.5f, "0.500"}, // 6.5 - 6
             {1, 10, TRUE, 1.5f, "1.500"},  // 57.5 - 56
         }},
        {"no rolling window still gives differences",
         {
             {1, 1, 30000, {10000}}, // 10 20 | 10 30: fastest
             {1, 2, 56000, {5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000, 50000}},
         },
         {
             // counts 2 and 11 give windows of eleven, which no window starting
             // in lap 1 reaches: no rolling best, but lap 2 still compares
             {1, 0, FALSE, -5.0f, "-5.000"},   // 5 - 10
             {1, 1, FALSE, -15.0f, "-15.000"}, // 5 - 20
             {1, 1, TRUE, -20.0f, "-20.000"},  // 10 - 30
             {1, 2, FALSE, 0.0f, "-o-"},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQirGestioneZOZrunlap run;
        Fill(run, c.laps, {1});
        ASSERT_GE(run.BuildSplitTables(), 0);
        EXPECT_EQ(run.GetRunSummaries()[0].fastestLapIndex, 0);
        EXPECT_EQ(run.GetRunRollingFlag(0), 1) << "laps with splits, with or without a rolling best";
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(testing::Message()
                         << "lap " << e.lap << " position " << e.position << " cumulative " << e.cumulative);
            EXPECT_FLOAT_EQ(run.GetLapSplitValue(e.lap, e.position, e.cumulative, TRUE), e.value);
            EXPECT_EQ(run.FormatSplitCell(e.lap, e.position, e.cumulative, TRUE), e.text);
        }
    }
}

TEST(LapSplitEngine, FormatsCells) {
    struct Case {
        float value;
        BOOL cumulative;
        BOOL difference;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0.0f, FALSE, FALSE, "0.000"},  {-1.0f, FALSE, FALSE, "-o-"},  {12.3456f, FALSE, FALSE, "12.346"},
        {61.5f, TRUE, FALSE, "61.500"}, {-1.0f, TRUE, FALSE, "-o-"},   {0.0f, FALSE, TRUE, "-o-"},
        {-2.5f, FALSE, TRUE, "-2.500"}, {1.25f, FALSE, TRUE, "1.250"}, {-0.125f, TRUE, TRUE, "-0.125"},
        {0.0f, TRUE, TRUE, "-o-"},
    };
    CQirGestioneZOZrunlap run;
    run.m_lapSplits.assign(2 * kPositions, tagLAP_SPLIT());
    // The cells are shown to the user: with a point in English, a comma in German.
    for (const long language : {1L, 3L}) {
        testsupport::ScopedProgramLanguage scoped(language);
        for (const Case& c : cases) {
            tagLAP_SPLIT& cell = run.m_lapSplits[kPositions + 4];
            cell = tagLAP_SPLIT();
            float& field = c.cumulative ? (c.difference ? cell.cumulativeDifference : cell.cumulative)
                                        : (c.difference ? cell.splitDifference : cell.split);
            field = c.value;
            std::string expected = c.text;
            if (language == 3) std::replace(expected.begin(), expected.end(), '.', ',');
            std::string out = "stale";
            EXPECT_EQ(run.FormatSplitCell(out, 1, 4, c.cumulative, c.difference), expected)
                << c.value << " in language " << language;
            EXPECT_EQ(out, expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Lap changes rebuild everything.

TEST(LapSplitEngine, EnablingAndDisablingALapRebuildsEverything) {
    CQirGestioneZOZrunlap run;
    Fill(run,
         {
             {1, 1, 50000, {40000}},        // 40 10
             {1, 2, 45000, {5000}, 0},      // 5 40 once enabled
             {1, 3, 60000, {8000}},         // 8 52
             {1, 4, 55000, {}},             //
             {1, 5, 69000, {32000, 42000}}, // 32 10 27
         },
         {1});
    ASSERT_EQ(run.BuildSplitTables(), 3);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 45.0f);
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 42.0f);
    EXPECT_EQ(run.GetRunSummaries()[0].fastestLapIndex, 0);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(2, 0, FALSE, TRUE), 8.0f - 40.0f);
    for (int k = 0; k < kPositions; ++k)
        EXPECT_EQ(run.GetLapSplitValue(1, k, FALSE, FALSE), -1.0f);

    EXPECT_TRUE(run.EnableLap(1, TRUE));
    EXPECT_EQ(run.GetChanged(), 1);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), 5.0f);
    // best splits 5 (lap 2), 10 (lap 1), 27 (lap 5)
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 42.0f);
    EXPECT_EQ(run.GetBestSplitLap(0, 0), 1);
    // lap 1's last sector and lap 2's first: 10 + 5, in positions 1 and 0
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 15.0f);
    EXPECT_EQ(run.GetRollingBestSplitLap(0, 0), 1);
    EXPECT_EQ(run.GetRollingBestSplitLap(0, 1), 0);
    EXPECT_EQ(run.GetRollingBestFirstLap(0), 0);
    EXPECT_EQ(run.GetRollingBestLastLap(0), 1);
    // lap 2 (45 s) is now the reference: lap 1 gives 40 - 5 and cumulative 50 - 45
    EXPECT_EQ(run.GetRunSummaries()[0].fastestLapIndex, 1);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(0, 0, FALSE, TRUE), 35.0f);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(0, 1, TRUE, TRUE), 5.0f);

    EXPECT_TRUE(run.EnableLap(1, FALSE));
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 45.0f);
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 42.0f);
    EXPECT_EQ(run.GetRunSummaries()[0].fastestLapIndex, 0);
    EXPECT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), -1.0f);
    EXPECT_EQ(run.GetLapSplitValue(1, 0, FALSE, TRUE), 0.0f);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(0, 0, FALSE, TRUE), 0.0f);
}

// Callers that hold the run as its base class (the loading pipeline, the lap
// dialogs) reach the same operation: the tables follow the change.
TEST(LapSplitEngine, EnablingThroughTheBaseClassRebuilds) {
    CQirGestioneZOZrunlap run;
    Fill(run, {{1, 1, 60000, {20000}}, {1, 2, 58000, {21000}, 0}}, {1});
    ASSERT_EQ(run.BuildSplitTables(), 2);
    EXPECT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), -1.0f);
    CQirGestioneTestZOZ& base = run;
    EXPECT_TRUE(base.EnableLap(1, TRUE));
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), 21.0f);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 57.0f); // 20 + 37
    EXPECT_TRUE(base.EnableLap(0, FALSE));
    EXPECT_EQ(run.GetLapSplitValue(0, 0, FALSE, FALSE), -1.0f);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 58.0f);
}

TEST(LapSplitEngine, RefusedDisableStillRebuilds) {
    CQirGestioneZOZrunlap run;
    Fill(run, {{1, 1, 60000, {20000}}, {1, 2, 58000, {21000}}}, {1});
    ASSERT_EQ(run.BuildSplitTables(), 2);
    EXPECT_TRUE(run.EnableLap(0, FALSE));
    EXPECT_EQ(run.GetLapSplitValue(0, 0, FALSE, FALSE), -1.0f);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 58.0f); // 21 + 37
    // A change the tables have not seen yet, then a refused disable of the last lap.
    trelvo::RunDataTestAccess::Edit(run).laps[1].splitMarks[0] = 25000;
    EXPECT_FALSE(run.EnableLap(1, FALSE));
    EXPECT_EQ(run.GetRunData().laps[1].enabled, 1);
    EXPECT_FLOAT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), 25.0f);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 58.0f);
}

TEST(LapSplitEngine, SetLapSplitMarksCleansAndRebuilds) {
    struct Case {
        std::array<DWORD, 5> in;
        std::array<DWORD, 5> out;
    };
    const std::vector<Case> cases = {
        {{30000, 20000, 50000, 0, 10000}, {30000, 0, 0, 0, 0}},
        {{70000, 10000, 20000, 30000, 40000}, {0, 0, 0, 0, 0}},         // past the 60 s lap
        {{10000, 20000, 65000, 30000, 40000}, {10000, 20000, 0, 0, 0}}, // the third is past the lap
        {{10000, 10000, 20000, 0, 0}, {10000, 10000, 20000, 0, 0}},     // equal marks stay
        {{10000, 20000, 30000, 40000, 50000}, {10000, 20000, 30000, 40000, 50000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in[0]);
        CQirGestioneZOZrunlap run;
        Fill(run, {{1, 1, 60000, {}}, {1, 2, 60000, {}}}, {1});
        trelvo::RunDataTestAccess::Edit(run).laps[1].splitMarks[7] = 65000; // past the lap: no split
        ASSERT_EQ(run.BuildSplitTables(), 0);
        std::array<DWORD, 5> marks = c.in;
        EXPECT_TRUE(run.SetLapSplitMarks(1, marks.data()));
        EXPECT_EQ(marks, c.out);
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(run.GetRunData().laps[1].splitMarks[k], c.out[k]);
        EXPECT_EQ(run.GetRunData().laps[1].splitMarks[7], 65000u) << "marks 5 to 9 are kept";
        EXPECT_EQ(run.GetChanged(), 1);
        // The tables follow the new marks: the first sector is the first mark.
        const float first = c.out[0] ? static_cast<float>(c.out[0]) / 1000.0f : -1.0f;
        EXPECT_FLOAT_EQ(run.GetLapSplitValue(1, 0, FALSE, FALSE), first);
    }
    CQirGestioneZOZrunlap run;
    Fill(run, {{1, 1, 60000, {}}}, {1});
    DWORD marks[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(run.SetLapSplitMarks(1, marks));
    EXPECT_FALSE(run.SetLapSplitMarks(0, nullptr));
    EXPECT_EQ(run.GetChanged(), 0);
}

// ---------------------------------------------------------------------------
// Arbitrary lap records never lead outside the tables, and the tables stay
// consistent with themselves.

TEST(LapSplitEngine, ArbitraryLapsKeepTablesConsistent) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int laps = 1 + static_cast<int>(rng() % 12);
        std::vector<LapPlan> plans;
        for (int i = 0; i < laps; ++i) {
            LapPlan s{static_cast<SHORT>(1 + rng() % 3),
                      static_cast<SHORT>(i + 1),
                      static_cast<DWORD>(rng() % 4 == 0 ? 0 : 1000 + rng() % 90000),
                      {}};
            s.enabled = rng() % 5 == 0 ? 0 : 1;
            for (int k = 0; k < 10; ++k)
                s.marks.push_back(static_cast<DWORD>(rng() % 3 == 0 ? 0 : rng() % 100000));
            plans.push_back(s);
        }
        CQirGestioneZOZrunlap run;
        Fill(run, plans, {1, 2, 3, 4});
        const int result = run.BuildSplitTables();
        ASSERT_GE(result, 0);
        ASSERT_LE(result, kPositions);
        ASSERT_EQ(run.m_lapSplits.size(), static_cast<std::size_t>(laps * kPositions));
        for (const tagLAP_SPLIT& cell : run.m_lapSplits) {
            EXPECT_TRUE(cell.split == -1.0f || cell.split >= 0.0f);
            EXPECT_TRUE(cell.cumulative == -1.0f || cell.cumulative >= 0.0f);
            // A sector never lasts longer than the time from the lap start to its end.
            if (cell.split >= 0.0f) {
                EXPECT_LE(cell.split, cell.cumulative);
            }
        }
        for (WORD r = 0; r < 4; ++r) {
            EXPECT_LE(run.GetRunSplitCount(r), static_cast<DWORD>(result));
            std::size_t rolling = 0;
            for (int k = 0; k < kPositions; ++k)
                if (run.GetRollingBestSplitLap(r, k) != kNone) {
                    ++rolling;
                    EXPECT_GT(run.GetRollingBestSplit(r, k), 0.0f);
                }
            // The flag tells whether an enabled lap of the run has a split;
            // a rolling best needs one.
            EXPECT_EQ(run.GetRunRollingFlag(r), run.GetRunSplitCount(r) > 0 ? 1 : 0);
            if (rolling > 0) {
                EXPECT_EQ(run.GetRunRollingFlag(r), 1);
            }
        }
        ExpectBestFlagsConsistent(run);
    }
}

// ---------------------------------------------------------------------------
// Loading a run file.

TEST(LapSplitEngine, LoadRunBuildsTablesAndRunTimes) {
    using testsupport::RunFileLap;
    testsupport::RunFilePlan plan;
    plan.version = 600;
    testsupport::RunFileMeasure speed;
    speed.name = "Speed";
    speed.sensorType = 1;
    speed.kind = 3;
    speed.frequencyCode = 0; // one sample per second
    speed.samples.assign(269, 100);
    plan.measures = {speed};
    plan.totalTime = 269000;
    auto lap = [](std::int16_t runId, std::int16_t number, std::uint32_t time,
                  std::vector<std::uint32_t> marks) {
        RunFileLap l;
        l.runId = runId;
        l.number = number;
        l.duration = time;
        l.lapTime = time;
        for (std::size_t k = 0; k < marks.size(); ++k)
            l.splits[k] = marks[k];
        return l;
    };
    plan.laps = {lap(1, 1, 70000, {20000, 43000}), lap(1, 2, 66000, {22000, 46000}),
                 lap(1, 3, 68000, {19000, 45000}), lap(2, 1, 65000, {30000})};
    plan.runs.resize(3);
    plan.runs[0].id = 1;
    plan.runs[1].id = 2;
    plan.runs[2].id = 3; // no lap carries it

    rundatatest::RunFolder folder;
    const std::string path = folder.Write(plan);
    CQirGestioneZOZrunlap run;
    LONG error = -1;
    ASSERT_TRUE(run.LoadRun(path, TRUE, FALSE, FALSE, &error, folder.units)) << error;
    EXPECT_EQ(error, 0);
    ASSERT_EQ(run.GetRunSummaries().size(), 3u);
    EXPECT_EQ(run.GetRunSummaries()[0].totalTime, 70000u + 66000u + 68000u);
    EXPECT_EQ(run.GetRunSummaries()[1].totalTime, 65000u);
    EXPECT_EQ(run.GetRunSummaries()[2].totalTime, 0u);
    EXPECT_EQ(run.GetRunSplitCount(0), 3u);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(0), 62.0f);       // 19 + 23 + 20
    EXPECT_FLOAT_EQ(run.GetRollingBestLapTime(0), 63.0f); // 24 + 20 + 19
    EXPECT_EQ(run.GetRunSplitCount(1), 2u);
    EXPECT_FLOAT_EQ(run.GetIdealLapTime(1), 65.0f); // 30 + 35
    EXPECT_EQ(run.GetRunRollingFlag(1), 1) << "one lap with splits";
    EXPECT_EQ(run.GetRollingBestFirstLap(1), kNone);
    EXPECT_EQ(run.GetRunSplitCount(2), 0u);
    EXPECT_EQ(run.FormatSplitCell(3, 1, TRUE, FALSE), "65.000");

    // Headers only: nothing is loaded, so no tables.
    EXPECT_TRUE(run.LoadRun(path, FALSE, FALSE, FALSE, &error, folder.units));
    EXPECT_EQ(run.GetLoaded(), 0);
    EXPECT_TRUE(run.m_lapSplits.empty());

    // A failed open leaves no tables of the file before.
    ASSERT_TRUE(run.LoadRun(path, TRUE, FALSE, FALSE, &error, folder.units));
    ASSERT_FALSE(run.m_lapSplits.empty());
    EXPECT_FALSE(run.LoadRun(folder.dir.File("missing.zoz"), TRUE, FALSE, FALSE, &error, folder.units));
    EXPECT_EQ(error, CQirGestioneTestZOZ::kErrorOpening);
    EXPECT_TRUE(run.m_lapSplits.empty());
    EXPECT_EQ(run.GetRunSplitCount(0), 0u);
}
