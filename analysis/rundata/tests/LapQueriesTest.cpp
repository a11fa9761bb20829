// Queries by time and distance, lap statistics, track points, and deleting
// and inserting measures of an opened run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

#include "analysis/rundata/tests/RunDataTestSupport.h"

using namespace trelvo;
using rundatatest::RawOf;
using rundatatest::OpenedRun;
using rundatatest::RunFolder;
using testsupport::RunFileLap;
using testsupport::RunFileMeasure;
using testsupport::RunFilePlan;

namespace {

// Ten seconds at 100 samples a second: a speed of 36 km/h (1 m every 100 ms),
// a ramp (value = sample index) and a constant; laps of 4, 3 and 3 seconds.
RunFilePlan QueryRun(int version = 600) {
    // The raw word 360 is the 36 km/h of the comment above, 10 m per second, so every query below
    // converts at 10 m per 1000 ms: 1550 ms is 15.5 m.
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
    ramp.params = {1.0f, 0, 0, 0, 0};
    // With params[0] at 1.0 the ramp's value is its sample index, and at 100 samples a second
    // sample j lies at j × 10 ms.
    ramp.samples.resize(1000);
    std::iota(ramp.samples.begin(), ramp.samples.end(), 0);
    RunFileMeasure flat = ramp;
    flat.name = "Flat";
    flat.samples.assign(1000, 7);
    RunFilePlan plan;
    plan.version = version;
    plan.measures = {speed, ramp, flat};
    plan.speedReference = 0;
    // The laps start at 0, 4000 and 7000 ms, which at 10 m/s is 0, 40 and 70 m.
    for (auto [duration, number] : {std::pair{4000u, 1}, {3000u, 2}, {3000u, 3}}) {
        RunFileLap lap;
        lap.duration = duration;
        lap.number = static_cast<std::int16_t>(number);
        plan.laps.push_back(lap);
    }
    // Split times of 1000 and 2500 ms into lap 1 become split distances of 10 and 25 m; the third
    // split stays unset and reads 0.
    plan.laps[1].splits[0] = 1000;
    plan.laps[1].splits[1] = 2500;
    // Only version 600 plans get a run record, so the version 451 edit case below has none.
    if (version >= 600) plan.runs = {testsupport::RunFileRun{}};
    return plan;
}

} // namespace

TEST(LapQueries, DistanceAndTimeAtAPoint) {
    OpenedRun o(QueryRun());
    CQirGestioneTestZOZ& run = o.run;
    ASSERT_EQ(run.GetRunData().laps.size(), 3u);
    ASSERT_EQ(run.GetRunData().laps[1].start, 4000u);
    double d = -1;
    DWORD t = 0;
    struct DistanceCase {
        const char* what;
        std::function<BOOL(double*)> query;
        BOOL ok;
        double expected;
    } distances[] = {
        {"run at 1550 ms", [&](double* x) { return run.GetDistanceAtTime(1550, x); }, TRUE, 15.5},
        {"lap 1 at 500 ms", [&](double* x) { return run.GetLapDistanceAtTime(1, 500, x); }, TRUE, 5.0},
        {"past the buffer", [&](double* x) { return run.GetDistanceAtTime(4000000, x); }, FALSE, 0},
        {"lap out of range", [&](double* x) { return run.GetLapDistanceAtTime(3, 0, x); }, FALSE, 0},
        {"lap 0 length",
         [&](double* x) {
             *x = run.GetLapLength(0);
             return TRUE;
         },
         TRUE, 40.0},
        {"lap 2 length",
         [&](double* x) {
             *x = run.GetLapLength(2);
             return TRUE;
         },
         TRUE, 30.0},
    };
    // Worked values: lap 1 at 500 ms is 5 m past its start; laps 0 and 2 last 4 s and 3 s, so 40 m
    // and 30 m; index 3 is past the three laps. A failing case is checked only for its FALSE
    // result.
    for (const DistanceCase& c : distances) {
        SCOPED_TRACE(c.what);
        d = -1;
        ASSERT_EQ(c.query(&d), c.ok);
        if (c.ok) {
            EXPECT_NEAR(d, c.expected, 1e-3);
        }
    }
    struct TimeCase {
        const char* what;
        std::function<BOOL(DWORD*)> query;
        BOOL ok;
        DWORD expected;
    } times[] = {
        {"run at 15.5 m", [&](DWORD* x) { return run.GetTimeAtDistance(15.5, x); }, TRUE, 1550},
        {"lap 1 at 15 m", [&](DWORD* x) { return run.GetLapTimeAtDistance(1, 15.0, 0.0, x); }, TRUE, 1500},
        // 33 m is within 10 % of the lap's 30 m: 15 m of it are 13.64 m here.
        {"scaled to a 33 m lap", [&](DWORD* x) { return run.GetLapTimeAtDistance(1, 15.0, 33.0, x); }, TRUE,
         1364},
        {"50 m is too far off to scale", [&](DWORD* x) { return run.GetLapTimeAtDistance(1, 15.0, 50.0, x); },
         TRUE, 1500},
        {"10 m from lap 0's end", [&](DWORD* x) { return run.GetTimeToCover(0, 10.0, x); }, TRUE, 1000},
        {"negative distance", [&](DWORD* x) { return run.GetTimeAtDistance(-1.0, x); }, FALSE, 0},
        {"beyond the buffer", [&](DWORD* x) { return run.GetTimeAtDistance(1e9, x); }, FALSE, 0},
        {"NaN", [&](DWORD* x) { return run.GetTimeAtDistance(std::nan(""), x); }, FALSE, 0},
    };
    // Results are whole milliseconds, so 13.636 m at 10 m/s (1363.6 ms) is compared with 1364
    // within 1 ms; 50 m is off by far more than 10 %, so the 15 m stay unscaled.
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.what);
        t = 0;
        ASSERT_EQ(c.query(&t), c.ok);
        if (c.ok) {
            EXPECT_NEAR(static_cast<double>(t), c.expected, 1.0);
        }
    }
}

TEST(LapQueries, ChannelValuesAndLapStatistics) {
    OpenedRun o(QueryRun());
    CQirGestioneTestZOZ& run = o.run;
    tagLAP_CHANNEL_STATS s;
    // Lap 1 of the ramp spans samples 400 to 699: minimum 400, maximum 699, average (400 + 699) /
    // 2 = 549.5; the maximum is 299 samples in, 2990 ms and 29.9 m, so times and distances count
    // from the lap's start.
    ASSERT_TRUE(run.GetLapChannelStats(1, 1, &s));
    EXPECT_FLOAT_EQ(s.minimum, 400.0f);
    EXPECT_FLOAT_EQ(s.maximum, 699.0f);
    EXPECT_FLOAT_EQ(s.average, 549.5f);
    EXPECT_EQ(s.minimumTimeMs, 0u);
    EXPECT_EQ(s.maximumTimeMs, 2990u);
    EXPECT_NEAR(s.minimumDistance, 0.0, 1e-3);
    EXPECT_NEAR(s.maximumDistance, 29.9, 1e-3);
    // 7 and -1 are out of range both for the three laps and for the three measures.
    EXPECT_FALSE(run.GetLapChannelStats(7, 1, &s));
    EXPECT_FALSE(run.GetLapChannelStats(1, -1, &s));

    float v = 0;
    // 2345 ms falls between samples 234 and 235 and gives the earlier one; 10000 ms would be
    // sample 1000, one past the last.
    ASSERT_TRUE(run.GetChannelValueAtTime(1, 2345, &v));
    EXPECT_FLOAT_EQ(v, 234.0f);
    EXPECT_FALSE(run.GetChannelValueAtTime(1, 10000, &v)) << "past the samples";
    ASSERT_TRUE(run.GetChannelValueAtDistance(1, 2, 12.0, &v));
    EXPECT_FLOAT_EQ(v, 820.0f); // lap 2 starts at 7 s; 12 m later is 8.2 s
    // The offset counts milliseconds from lap 1's first sample, 400: 250 ms is 25 samples, giving
    // 425; 3000 ms into lap 2, which starts at sample 700, is sample 1000, past the end, hence
    // null.
    const WORD* raw = run.GetRawSampleAt(1, 1, 250);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(*raw, 425);
    EXPECT_EQ(run.GetRawSampleAt(1, 2, 3000), nullptr);
    // 43 m is lap 1's starting 40 m plus the 3 m covered in 300 ms.
    const float* entry = run.GetDistanceEntryAt(1, 300);
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(*entry, 43.0, 1e-3);
    double gps = 0;
    EXPECT_FALSE(run.GetGpsFieldAtTime(0, 0, &gps)) << "no GPS measure";

    // One statistics entry and one distance entry per lap; lap 2 spans samples 700 to 999, hence
    // its minimum of 700, and 9 names no measure.
    ASSERT_TRUE(run.BuildLapStatistics(1));
    ASSERT_EQ(run.GetLapStatistics().size(), 3u);
    ASSERT_EQ(run.GetLapDistances().size(), 3u);
    EXPECT_FLOAT_EQ(run.GetLapStatistics()[2].minimum, 700.0f);
    EXPECT_NEAR(run.GetLapDistances()[1].length, 30.0, 1e-3);
    EXPECT_NEAR(run.GetLapDistances()[1].splitDistances[0], 10.0, 1e-3);
    EXPECT_NEAR(run.GetLapDistances()[1].splitDistances[1], 25.0, 1e-3);
    EXPECT_EQ(run.GetLapDistances()[1].splitDistances[2], 0.0);
    run.FreeLapStatistics();
    EXPECT_TRUE(run.GetLapStatistics().empty());
    EXPECT_TRUE(run.GetLapDistances().empty());
    EXPECT_FALSE(run.BuildLapStatistics(9));
}

TEST(LapQueries, LapsKindsAndSpeeds) {
    RunFilePlan plan = QueryRun();
    plan.laps[0].enabled = 0; // the longest lap, but not enabled
    // Lengthening lap 2 by 1 ms makes the laps 10001 ms long, so each measure gets one more sample
    // and lasts 10010 ms.
    plan.laps[2].duration = 3001;
    plan.measures[0].samples.push_back(360);
    plan.measures[1].samples.push_back(0);
    plan.measures[2].samples.push_back(0);
    OpenedRun o(plan);
    // Lap 0 is disabled, so lap 2 at 3001 ms beats lap 1 at 3000 ms; an argument that no lap
    // matches gives -1.
    EXPECT_EQ(o.run.FindLongestLap(1), 2);
    EXPECT_EQ(o.run.FindLongestLap(5), -1);
    EXPECT_EQ(o.run.CountRunLaps(1), 3);
    EXPECT_EQ(o.run.CountRunLaps(2), 0);
    // Every byte value is compared with the listed not-driven kinds: 2 to 11, 128, 131, 133 to
    // 135, 137 and 138. Every other kind counts as driven.
    for (int kind = 0; kind < 256; ++kind) {
        const bool notDriven = (kind >= 2 && kind <= 11) || kind == 128 || kind == 131 ||
                               (kind >= 133 && kind <= 135) || kind == 137 || kind == 138;
        EXPECT_EQ(CQirGestioneTestZOZ::IsDrivenLapKind(kind), notDriven ? FALSE : TRUE) << kind;
    }
    // 36 km/h over 3.6 is 10 m/s; with unit setting 1 the same 36 reads as miles per hour, 36 ×
    // 1.609344 / 3.6 ≈ 16.09 m/s.
    EXPECT_FLOAT_EQ(o.run.SpeedToMetresPerSecond(36.0f), 10.0f);
    o.folder.units[0] = 1; // the object reads the unit settings it was opened with
    EXPECT_NEAR(o.run.SpeedToMetresPerSecond(36.0f), 36.0 * 1.609344 / 3.6, 1e-5);
}

TEST(LapQueries, TrackPointsAndCoordinates) {
    CQirGestioneTestZOZ run;
    // A 10 m square: point 0 at (0,0), 1 at (10,0), 2 at (10,10), 3 at (0,10).
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
        tagTRACK_POSITION p;
        p.x = x;
        p.y = y;
        run.GetTrack().push_back(p);
    }
    struct Case {
        double x, y;
        int nearest, second;
        double along; // along the line from the nearest to the second
    } cases[] = {
        {9.0, 1.0, 1, 0, 0.1},
        {1.0, 9.5, 3, 2, 0.1},
        {6.0, 11.0, 2, 3, 0.4},
    };
    // Worked: (9,1) is √2 from point 1 and √82 from both 0 and 2, and 0 is the expected second; it
    // projects 1 m along the 10 m from 1 to 0, giving 0.1. (6,11) is √17 from 2 and √37 from 3,
    // and it projects 4 m along the line from 2 to 3, giving 0.4.
    for (const Case& c : cases) {
        int a = -1, b = -1;
        ASSERT_TRUE(run.FindNearestTrackPoints(c.x, c.y, &a, &b));
        EXPECT_EQ(a, c.nearest);
        EXPECT_EQ(b, c.second);
        double along = 0;
        ASSERT_TRUE(run.GetPositionOnTrackLine(a, b, c.x, c.y, &along));
        EXPECT_NEAR(along, c.along, 1e-12);
    }
    double along = 0;
    EXPECT_FALSE(run.GetPositionOnTrackLine(0, 0, 1, 1, &along)) << "one point is no line";
    EXPECT_FALSE(run.GetPositionOnTrackLine(0, 4, 1, 1, &along));
    // With a single point no pair exists and the search fails, here with null output pointers.
    run.GetTrack().resize(1);
    EXPECT_FALSE(run.FindNearestTrackPoints(0, 0, nullptr, nullptr));

    // Spherical coordinates there and back; a quarter turn about x takes y to z.
    double x = 0, y = 0, z = 0, lat = 0, lon = 0, r = 0;
    // 0.5 lies within the latitude range and -2.0 within the longitude range, so the round trip
    // returns both; 6371000 m is the Earth's mean radius.
    CQirGestioneTestZOZ::SphericalToCartesian(0.5, -2.0, 6371000.0, &x, &y, &z);
    CQirGestioneTestZOZ::CartesianToSpherical(x, y, z, &lat, &lon, &r);
    EXPECT_NEAR(lat, 0.5, 1e-12);
    EXPECT_NEAR(lon, -2.0, 1e-12);
    EXPECT_NEAR(r, 6371000.0, 1e-6);
    tagTRACK_POSITION p;
    p.x = 1.0;
    p.y = 2.0;
    p.z = 0.0;
    run.GetTrack() = {p};
    // A quarter turn about x keeps x = 1 and moves y = 2 onto z; y and z get looser tolerances for
    // the rounding in the rotation.
    run.RotateTrackAboutX(std::acos(-1.0) / 2);
    EXPECT_NEAR(run.GetTrack()[0].x, 1.0, 1e-7);
    EXPECT_NEAR(run.GetTrack()[0].y, 0.0, 1e-6);
    EXPECT_NEAR(run.GetTrack()[0].z, 2.0, 1e-6);
}

TEST(MeasureEdits, DeleteAndInsertKeepTheOthersAndSaveToAFileThatOpens) {
    struct Case {
        const char* what;
        int version;
        std::function<BOOL(CQirGestioneTestZOZ&)> edit;
        std::vector<std::string> names;      // the measures afterwards
        std::vector<std::uint16_t> firstRaw; // each logger measure's sample 5 afterwards
        int loggers;
    } cases[] = {
        {"delete the speed reference",
         600,
         [](CQirGestioneTestZOZ& r) { return r.DeleteMeasure(0); },
         {"Ramp", "Flat"},
         {5, 7},
         2},
        {"delete the middle measure (version 451)",
         451,
         [](CQirGestioneTestZOZ& r) { return r.DeleteMeasure(1); },
         {"Speed", "Flat"},
         {360, 7},
         2},
        {"insert a logger measure",
         600,
         [](CQirGestioneTestZOZ& r) {
             // The inserted logger measure copies Flat's record under a new name, yet after saving
             // its sample 5 reads 0, not Flat's 7.
             tagZOZ_MEASURE m = r.GetRunData().measures[2];
             SetZozText(m.name, "New");
             return r.InsertMeasure(1, m, TRUE);
         },
         {"Speed", "New", "Ramp", "Flat"},
         {360, 0, 5, 7},
         4},
        {"append a math channel",
         600,
         [](CQirGestioneTestZOZ& r) {
             // A math channel is not a logger measure, so the logger count stays 3 and only three
             // sample-5 values are listed.
             tagZOZ_MEASURE m;
             SetZozText(m.name, "Math");
             m.frequencyCode = 2;
             m.sampleCount = 100;
             m.mathStoredFlag = 1;
             return r.InsertMeasure(3, m, FALSE);
         },
         {"Speed", "Ramp", "Flat", "Math"},
         {360, 5, 7},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedRun o(QueryRun(c.version));
        ASSERT_TRUE(c.edit(o.run));
        LONG error = -1;
        ASSERT_TRUE(o.run.SaveRunFile(&error, CQirGestioneTestZOZ::kSaveOwnVersion)) << error;
        CQirGestioneTestZOZ again;
        ASSERT_TRUE(o.folder.Open(again, o.path, &error)) << error;
        std::vector<std::string> names;
        for (const tagZOZ_MEASURE& m : again.GetRunData().measures)
            names.push_back(ZozText(m.name));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(again.GetRunData().header.loggerMeasureCount, c.loggers);
        std::vector<std::uint16_t> fifth;
        for (int i = 0; i < c.loggers; ++i)
            fifth.push_back(RawOf(again, i).at(5));
        EXPECT_EQ(fifth, c.firstRaw);
        EXPECT_EQ(again.GetRunData().laps.size(), 3u);
        const int reference = again.GetRunData().header.speedReference;
        if (reference >= 0) {
            EXPECT_EQ(ZozText(again.GetRunData().measures[static_cast<std::size_t>(reference)].name), "Speed");
        }
    }

    OpenedRun o(QueryRun());
    // -1 and 3 are out of range for the three measures; insert positions run from 0 to 3, so 4 is
    // refused.
    EXPECT_FALSE(o.run.DeleteMeasure(-1));
    EXPECT_FALSE(o.run.DeleteMeasure(3));
    EXPECT_FALSE(o.run.InsertMeasure(4, tagZOZ_MEASURE(), FALSE)) << "past the end";
    EXPECT_FALSE(o.run.InsertMeasure(1, tagZOZ_MEASURE(), FALSE))
        << "a math channel among the logger measures";
    ASSERT_TRUE(o.run.DeleteMeasure(2));
    ASSERT_TRUE(o.run.DeleteMeasure(1));
    EXPECT_FALSE(o.run.DeleteMeasure(0)) << "the last logger measure stays";

    // Version 500 keeps its samples in the older logger's image: its logger
    // measures stay as read.
    OpenedRun older(testsupport::SmallRun(500));
    // With at least two logger measures, the refusals below cannot come from the last-measure
    // rule.
    ASSERT_GE(older.run.GetRunData().header.loggerMeasureCount, 2);
    EXPECT_FALSE(older.run.DeleteMeasure(0));
    EXPECT_FALSE(older.run.InsertMeasure(0, older.run.GetRunData().measures[0], TRUE));
}
