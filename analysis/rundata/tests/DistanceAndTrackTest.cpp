// Distance from the speed reference, GPS records, the track from the GPS
// measure or from a position log, and its geometry.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/tests/RunDataTestSupport.h"
#include "platform/ByteOrder.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;
using rundatatest::RunFolder;
using testsupport::RunFileLap;
using testsupport::RunFileMeasure;
using testsupport::RunFilePlan;

namespace {

// Used only to build expected angles for the GPS and geometry checks.
constexpr double kPi = 3.14159265358979323846;

// A version-600 run of one speed measure (sensor type 1: raw / 10 km/h).
RunFilePlan SpeedRun(SHORT frequencyCode, std::vector<std::uint16_t> raw) {
    // The test treats sensor type 1 as raw / 10 km/h. The samples hold frequencyCode's rate for
    // the whole run, while the single lap lasts 1000.
    RunFileMeasure speed;
    speed.name = "Speed";
    speed.unit = "km/h";
    speed.sensorType = 1;
    speed.kind = 3;
    speed.frequencyCode = frequencyCode;
    speed.samples = std::move(raw);
    RunFilePlan s;
    s.measures = {speed};
    RunFileLap lap;
    lap.duration = 1000;
    s.laps = {lap};
    s.runs = {testsupport::RunFileRun{}};
    return s;
}

// The sixteen words of a GPS record.
void AppendGpsRecord(std::vector<std::uint16_t>& words, const std::array<std::int32_t, 8>& w) {
    // Each int32 is stored as its low 16 bits and then its high 16 bits, through an unsigned cast
    // so negative values keep their two's-complement bits. For example, -2000 = 0xFFFFF830 becomes
    // 0xF830, 0xFFFF.
    for (std::int32_t v : w) {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        words.push_back(static_cast<std::uint16_t>(u & 0xFFFF));
        words.push_back(static_cast<std::uint16_t>(u >> 16));
    }
}

// A run whose first measure is GPS (10 records a second) and whose second a
// speed measure at the same rate, with laps of lapMs.
RunFilePlan GpsRun(const std::vector<std::uint16_t>& words, std::uint32_t lapMs = 1000) {
    // GPS is measure 0, so GetGpsMeasure reports 0. Both measures use frequency code 2, which the
    // test expects to give a 100 ms period. The speed measure has one sample of raw 200 (20.0
    // km/h) per 16-word record.
    RunFileMeasure gps;
    gps.name = "GPS";
    gps.unit = "";
    gps.sensorType = 2000;
    gps.kind = 1;
    gps.frequencyCode = 2;
    gps.samples = words;
    RunFileMeasure speed;
    speed.name = "Speed";
    speed.sensorType = 1;
    speed.kind = 3;
    speed.frequencyCode = 2;
    speed.samples.assign(words.size() / 16, 200);
    RunFilePlan s;
    s.measures = {gps, speed};
    RunFileLap lap;
    lap.duration = lapMs;
    s.laps = {lap};
    s.runs = {testsupport::RunFileRun{}};
    return s;
}

} // namespace

TEST(DistanceFromSpeed, EntriesEvery100MsThenAGrowingTail) {
    struct Case {
        const char* what;
        SHORT frequencyCode;
        std::uint16_t raw; // tenths of the speed unit
        BYTE miles;
        double perEntry; // distance unit per 100 ms
    } cases[] = {
        {"36 km/h at 100 per second", 5, 360, 0, 1.0},
        {"36 km/h at 2 per second (read every 100 ms)", 1, 360, 0, 1.0},
        {"the same speed in miles: feet", 5, 360, 1, 3.28084},
        {"standing: 0.001 m/s", 5, 0, 0, 0.0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test's own mapping: code 5 records 100 samples a second and code 1 records 2. In
        // both cases rate * 10 samples span 10 s.
        const int rate = c.frequencyCode == 5 ? 100 : 2;
        RunFolder f;
        f.units[0] = c.miles;
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(
            f.Open(run,
                   f.Write(SpeedRun(c.frequencyCode,
                                    std::vector<std::uint16_t>(static_cast<std::size_t>(rate) * 10, c.raw))),
                   &error));
        ASSERT_EQ(run.GetRunData().header.totalTime, 10000u);
        // One distance entry for each 100 ms of the 10 s run, plus a 250-entry tail. 36 km/h is 10
        // m/s, which gives 1 m per entry; in feet that is 3.28084.
        ASSERT_EQ(run.GetDistanceBuffer().size(), 100u + 250u);
        EXPECT_EQ(run.GetDistanceBuffer()[0], 0.0f);
        // Every ninth entry is sampled, and the tolerance grows with k because float rounding
        // accumulates over the running sum.
        for (std::size_t k = 1; k <= 100; k += 9)
            EXPECT_NEAR(run.GetDistanceBuffer()[k], c.perEntry * static_cast<double>(k), 1e-4 * k + 1e-6) << k;
        // Past entry 100 the distance rises by 0.001 per entry whatever the speed or unit. The
        // last check shows that the tail keeps strictly increasing.
        for (std::size_t k = 101; k < run.GetDistanceBuffer().size(); k += 50)
            EXPECT_NEAR(run.GetDistanceBuffer()[k] - run.GetDistanceBuffer()[100], 0.001 * static_cast<double>(k - 100), 1e-4)
                << k;
        EXPECT_GT(run.GetDistanceBuffer().back(), run.GetDistanceBuffer()[run.GetDistanceBuffer().size() - 2]);
    }
}

TEST(DistanceFromSpeed, VaryingSpeedIsSummedSampleBySample) {
    std::vector<std::uint16_t> raw(500);
    for (std::size_t s = 0; s < raw.size(); ++s)
        raw[s] = static_cast<std::uint16_t>(100 + (s * 53) % 900); // 10.0 to 109.9 km/h
    RunFolder f;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    ASSERT_TRUE(f.Open(run, f.Write(SpeedRun(5, raw)), &error));
    double distance = 0.0;
    for (std::size_t s = 0; s < raw.size(); ++s) {
        // Each 10 ms sample adds raw / 10 km/h, divided by 3.6 to get m/s, times 0.01 s. For
        // example, raw 100 adds 0.02778 m. Every tenth sample closes one 100 ms distance entry.
        distance += raw[s] / 10.0 / 3.6 / 100.0;
        if ((s + 1) % 10 == 0) {
            ASSERT_NEAR(run.GetDistanceBuffer()[(s + 1) / 10], distance, 1e-3) << s;
        }
    }
    // At 100 samples a second, 4990 ms is sample 499 of lap 0. 5000 ms is past the 500 samples,
    // and lap 1 and measure 3 do not exist, so these calls return nullptr.
    EXPECT_EQ(run.GetChannelSamples(0, 0, 4990), run.GetConvertedValues(0) + 499);
    EXPECT_EQ(run.GetChannelSamples(0, 0, 5000), nullptr) << "past the samples";
    EXPECT_EQ(run.GetChannelSamples(0, 1, 0), nullptr) << "no such lap";
    EXPECT_EQ(run.GetChannelSamples(3, 0, 0), nullptr) << "no such measure";
}

TEST(GpsChannel, RecordsBecomePositionsAndSpeeds) {
    const double lat = 45.5, lon = 9.25;
    const std::int32_t latWord = static_cast<std::int32_t>(lat * 600000.0);
    const std::int32_t lonWord = static_cast<std::int32_t>(lon * 600000.0);
    // Three geodetic records moving north by 0.0001 degree each 100 ms.
    const std::int32_t step = 60;
    std::vector<std::uint16_t> words;
    // This record is expected to decode with words 0 to 2 times p (0.01 m, or 0.0328084 ft) and
    // words 3, 4 and 6 times v (0.036 km/h, or that in mph); word 7 is kept. For example, 1000
    // gives 36 km/h.
    AppendGpsRecord(words, {123456, -654321, 987, 1000, -2000, 0, 2500, 42});
    // The test expects a first word of 0x7FFFFFFE to give an all-zero entry, while 0x7FFFFFFD
    // marks the geodetic records that follow.
    AppendGpsRecord(words, {0x7FFFFFFE, 5, 6, 7, 8, 9, 10, 11});
    for (int i = 0; i < 3; ++i)
        AppendGpsRecord(words, {0x7FFFFFFD, 3, 0, latWord + i * step, lonWord, 200, 1000, 7});
    AppendGpsRecord(words, {0x7FFFFFFD, 0, 0, latWord, lonWord, 0, 0, 0}); // southern, western

    for (BYTE miles : {BYTE{0}, BYTE{1}}) {
        SCOPED_TRACE(static_cast<int>(miles));
        RunFolder f;
        f.units[0] = miles;
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, f.Write(GpsRun(words)), &error)) << error;
        // Every record, including the all-zero one, gets a decoded entry, and its raw 32 bytes are
        // kept alongside.
        ASSERT_EQ(run.GetGpsDecoded().size(), 6u);
        // The raw records are the measure's samples, little-endian byte for byte.
        ASSERT_EQ(run.GetGpsRawRecords().size(), 6u);
        for (std::size_t r = 0; r < 6; ++r)
            for (std::size_t k = 0; k < 16; ++k)
                ASSERT_EQ(platform::le::U16(run.GetGpsRawRecords()[r].bytes.data(), 2 * k), words[16 * r + k]) << r << " " << k;
        const double p = miles ? 0.0328084 : 0.01;
        const double v = miles ? 0.036 * 0.6213712 : 0.036;
        const std::array<double, 8>& cartesian = run.GetGpsDecoded()[0].values;
        const double expected[8] = {123456 * p, -654321 * p, 987 * p, 1000 * v, -2000 * v, 0, 2500 * v, 42};
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(cartesian[k], expected[k], 1e-9) << k;
        EXPECT_EQ(run.GetGpsDecoded()[1].values, (std::array<double, 8>{})) << "no fix: all zero";

        // Geodetic: degrees, an Earth radius plus the altitude, in metres (feet).
        const double unit = p / 0.01;
        // Entry 3 is the second geodetic record, at latWord + step, with word 5 (200) as its
        // altitude, which is added to the 6371000 m radius.
        const double phi = (latWord + step) / 600000.0 * kPi / 180.0;
        const double lambda = lonWord / 600000.0 * kPi / 180.0;
        const double r = (6371000.0 + 200.0) * unit;
        const std::array<double, 8>& middle = run.GetGpsDecoded()[3].values;
        // A tolerance of one distance unit allows for the float precision of a position some 6.4e6
        // m from the centre.
        EXPECT_NEAR(middle[0], r * std::cos(phi) * std::cos(lambda), unit); // float precision
        EXPECT_NEAR(middle[1], r * std::cos(phi) * std::sin(lambda), unit);
        EXPECT_NEAR(middle[2], r * std::sin(phi), unit);
        EXPECT_NEAR(middle[6], 1000 * v, 1e-9);
        EXPECT_EQ(middle[7], 7.0);
        // Its velocity from the neighbours: 0.0001 degree of latitude per 100 ms.
        const double metresPerSecond = (6371000.0 + 200.0) * (step / 600000.0 * kPi / 180.0) / 0.1;
        const double speed = std::sqrt(middle[3] * middle[3] + middle[4] * middle[4] + middle[5] * middle[5]);
        EXPECT_NEAR(speed, metresPerSecond * 100.0 * v, 0.01 * metresPerSecond);
        EXPECT_GT(middle[5], 0.0) << "northwards in the northern hemisphere raises z";
        // The first geodetic record has no earlier geodetic neighbour, yet still gets a non-zero
        // velocity from the record after it.
        EXPECT_NE(run.GetGpsDecoded()[2].values[3], 0.0) << "one-sided at the first geodetic record";

        const std::array<double, 8>& south = run.GetGpsDecoded()[5].values;
        EXPECT_LT(south[2], 0.0);
        EXPECT_LT(south[1], 0.0);
        EXPECT_EQ(run.GetGpsMeasure(), 0);
        EXPECT_EQ(run.GetMeasureTiming()[0].periodMs, 100);
    }
}

TEST(GpsTrack, LocalFrameKeepsTheShapeAndGivesTheDistance) {
    // A 400 m (east) by 200 m (north) rectangle driven at 20 m/s, recorded
    // in Earth-centred centimetres at 10 records a second.
    const double phi = 45.6 * kPi / 180.0, lambda = 9.3 * kPi / 180.0, radius = 6371000.0 + 150.0;
    // East and north unit vectors and the centre point, in Earth-centred coordinates at phi and
    // lambda, are used to place the rectangle on the sphere.
    const double east[3] = {-std::sin(lambda), std::cos(lambda), 0.0};
    const double north[3] = {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda),
                             std::cos(phi)};
    const double centre[3] = {radius * std::cos(phi) * std::cos(lambda),
                              radius * std::cos(phi) * std::sin(lambda), radius * std::sin(phi)};
    std::vector<std::uint16_t> words;
    // The perimeter is 400 + 200 + 400 + 200 = 1200 m at 2 m per record; at 20 m/s each record is
    // 100 ms apart.
    const int records = 600; // 1200 m at 2 m per record
    for (int i = 0; i < records; ++i) {
        const double s = 2.0 * i;
        double e = 0, n = 0, ve = 0, vn = 0;
        if (s < 400) {
            e = s, n = 0, ve = 20;
        } else if (s < 600) {
            e = 400, n = s - 400, vn = 20;
        } else if (s < 1000) {
            e = 1000 - s, n = 200, ve = -20;
        } else {
            e = 0, n = 1200 - s, vn = -20;
        }
        std::array<std::int32_t, 8> w{};
        for (int k = 0; k < 3; ++k) {
            // Positions and velocities are rounded to whole centimetres; word 6 is set to 2000
            // cm/s, which is 20 m/s.
            w[k] = static_cast<std::int32_t>(std::lround((centre[k] + e * east[k] + n * north[k]) * 100.0));
            w[3 + k] = static_cast<std::int32_t>(std::lround((ve * east[k] + vn * north[k]) * 100.0));
        }
        w[6] = 2000;
        AppendGpsRecord(words, w);
    }
    RunFolder f;
    CQirGestioneTestZOZ run;
    LONG error = -1;
    // The 60000 ms lap covers all 600 records at 100 ms each.
    ASSERT_TRUE(f.Open(run, f.Write(GpsRun(words, 60000)), &error)) << error;
    ASSERT_EQ(run.GetTracePresent(), 1);
    ASSERT_EQ(run.GetTrack().size(), 600u) << "one point every 100 ms up to the last record";
    EXPECT_EQ(run.GetTrackRate(), 10);
    EXPECT_EQ(run.GetTrackPeriod(), 100);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const tagTRACK_POSITION& p : run.GetTrack()) {
        // The local frame flattens the track onto the tangent plane, so every z is exactly 0.
        ASSERT_EQ(p.z, 0.0);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX - minX, 400.0, 3.0) << "east is x, undistorted";
    EXPECT_NEAR(maxY - minY, 200.0, 3.0) << "north is y";
    // The track is centred on its bounding box, so minimum and maximum cancel on both axes.
    EXPECT_NEAR(maxX + minX, 0.0, 3.0) << "centred";
    EXPECT_NEAR(maxY + minY, 0.0, 3.0);
    EXPECT_LT(run.GetTrack()[0].x, 0.0) << "the start is the south-west corner";
    EXPECT_LT(run.GetTrack()[0].y, 0.0);
    EXPECT_GT(run.GetTrack()[150].x, run.GetTrack()[50].x) << "driving east first";
    // 20 m/s at 10 points a second: 2 m per entry, in metres.
    EXPECT_NEAR(run.GetDistanceBuffer()[50], 100.0, 0.5);
    EXPECT_NEAR(run.GetDistanceBuffer()[150], 300.0, 0.5);
}

TEST(TrackGeometry, SphericalCoordinatesAndRotations) {
    struct Case {
        double x, y, z, latitude, longitude, radius;
    } cases[] = {
        {1, 0, 0, 0, 0, 1},
        {0, 2, 0, 0, kPi / 2, 2},
        {1, 0, 1, kPi / 4, 0, std::sqrt(2.0)},
        {-1, -1, 0, 0, -3 * kPi / 4, std::sqrt(2.0)},
        {0, 0, 5, 1.5707963705062866, 0, 5},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double lat = -9, lon = -9, r = -9;
        CQirGestioneTestZOZ::CartesianToSpherical(c.x, c.y, c.z, &lat, &lon, &r);
        EXPECT_NEAR(lat, c.latitude, 1e-12) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(lon, c.longitude, 1e-12);
        EXPECT_NEAR(r, c.radius, 1e-12);
    }

    CQirGestioneTestZOZ run;
    // With no track points the extent falls back to a default box (minimum x, y, z, then maximum)
    // of ±100, ±100 and ±10.
    run.ComputeTrackExtent();
    EXPECT_EQ(run.GetTrackExtent(), (std::array<double, 6>{-100, -100, -10, 100, 100, 10})) << "no track";
    tagTRACK_POSITION point;
    point.x = 1.0;
    run.GetTrack() = {point};
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); a quarter turn about y then leaves y
    // alone, and from (1, 0, 0) it gives z = -1.
    run.RotateTrackAboutZ(kPi / 2);
    EXPECT_NEAR(run.GetTrack()[0].x, 0.0, 1e-7);
    EXPECT_NEAR(run.GetTrack()[0].y, 1.0, 1e-7);
    run.RotateTrackAboutY(kPi / 2);
    EXPECT_NEAR(run.GetTrack()[0].y, 1.0, 1e-7) << "y stays";
    run.GetTrack()[0] = point;
    run.RotateTrackAboutY(kPi / 2);
    EXPECT_NEAR(run.GetTrack()[0].z, -1.0, 1e-7);

    // Only points of laps both selected and enabled count.
    run.SetTrackPeriod(100);
    run.GetTrack().assign(20, point);
    for (std::size_t i = 0; i < 20; ++i) {
        run.GetTrack()[i].x = static_cast<double>(i) + 1.0;
        run.GetTrack()[i].y = 2.0;
    }
    tagZOZ_LAP lap;
    lap.start = 500;
    lap.duration = 500;
    lap.enabled = 1;
    trelvo::RunDataTestAccess::Edit(run).laps = {lap};
    run.ComputeTrackExtent();
    EXPECT_EQ(run.GetTrackExtent()[0], 1e300) << "no lap selected";
    EXPECT_EQ(run.GetTrackExtent()[3], -1e300);
    trelvo::RunDataTestAccess::Edit(run).laps[0].selected = 1;
    run.ComputeTrackExtent();
    EXPECT_EQ(run.GetTrackExtent()[0], 6.0);
    EXPECT_EQ(run.GetTrackExtent()[3], 10.0);
    // The centre is x = (6 + 10) / 2 = 8 and y = 2, so point 5 moves to (-2, 0).
    run.CentreTrack();
    EXPECT_EQ(run.GetTrack()[5].x, -2.0);
    EXPECT_EQ(run.GetTrack()[5].y, 0.0);
}

TEST(PositionLog, LinesAndPaths) {
    struct Case {
        const char* line;
        bool ok;
        std::int32_t time;
        double x, vz;
    } cases[] = {
        {"1200\t 5\t 7.000000\t 1.5\t 2.5\t 3.5\t 10.25\t -20.5\t 0.0\t 1.0\t 2.0\t 3.0\tGPS", true, 1200,
         10.25, 3.0},
        {"0 0 0.000000 0 0 0 1e3 2 3 4 5 6", true, 0, 1000.0, 6.0},
        {"+10\t1\t2.000000\t0\t0\t0\t1\t2\t3\t4\t5\t6\tword and more", true, 10, 1.0, 6.0},
        {"100\t 5\t 7.5\t 1\t 2\t 3\t 1\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"100\t 5\t 7.000000\t 1\t 2\t 3\t 1\t 2\t 3\t 4\t 5", false, 0, 0, 0},
        {"-100\t 5\t 7.000000\t 1\t 2\t 3\t 1\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"99999999999\t 5\t 7.000000\t 1\t 2\t 3\t 1\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"100\t 5\t 7.000000\t 1\t 2\t 3\t nan\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"100\t 5\t 7.000000\t 1\t 2\t 3\t 1e999\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"+-100\t 5\t 7.000000\t 1\t 2\t 3\t 1\t 2\t 3\t 4\t 5\t 6", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tagTRACK_POSITION p;
        EXPECT_EQ(ParsePositionLogLine(c.line, p), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(p.Time(), c.time);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.vz, c.vz);
    }
    tagTRACK_POSITION words;
    ASSERT_TRUE(ParsePositionLogLine(cases[0].line, words));
    EXPECT_EQ(words.words[0], 5);
    EXPECT_EQ(words.words[1], 7);
    EXPECT_EQ(words.y, -20.5);

    // A .zoz extension is replaced by .txt, while an existing .txt extension is kept in any letter
    // case.
    EXPECT_EQ(PositionLogPath("/d/a.zoz"), "/d/a.txt");
    EXPECT_EQ(PositionLogPath("/d/b.TXT"), "/d/b.TXT");
    EXPECT_EQ(PositionLogPath("/d/c.Txt"), "/d/c.Txt");

    std::vector<tagTRACK_POSITION> points;
    // Without a log_ck marker the whole text is rejected and points stays empty. With the marker,
    // CRLF line endings are accepted, unparsable lines and lines of 5000 characters are skipped,
    // and a final line without a newline is still read.
    EXPECT_FALSE(ParsePositionLog("header\n0 0 0.000000 0 0 0 1 2 3 4 5 6\n", points)) << "no log_ck";
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(ParsePositionLog("# log_ck 2\r\nbad line\n0 0 0.000000 0 0 0 1 2 3 4 5 6\r\n" +
                                     std::string(5000, '7') + "\n100 0 0.000000 0 0 0 2 2 3 4 5 6",
                                 points));
    ASSERT_EQ(points.size(), 2u) << "bad and overlong lines are skipped, the last needs no newline";
    EXPECT_EQ(points[1].x, 2.0);
}

TEST(PositionLog, ResamplingTo10Hz) {
    std::vector<tagTRACK_POSITION> in(3);
    const std::int32_t times[3] = {0, 5000, 12345};
    for (int i = 0; i < 3; ++i) {
        in[i].words = {i * 10, 7, times[i]};
        in[i].x = times[i] / 100.0; // x grows by 1 every 100 ms
        in[i].vy = 2.0 * i;
    }
    std::vector<tagTRACK_POSITION> out;
    ASSERT_TRUE(ResampleTrack(in, out));
    // Times 0, 5000 and 12345 give points every 100 ms from 0 to 12300, which is 124 points. x was
    // set to time / 100, so it comes out equal to k.
    ASSERT_EQ(out.size(), 124u);
    EXPECT_EQ(out.back().Time(), 12300);
    for (std::size_t k = 0; k < out.size(); k += 11) {
        EXPECT_NEAR(out[k].x, static_cast<double>(k), 1e-9) << k;
        EXPECT_EQ(out[k].Time(), static_cast<std::int32_t>(100 * k));
    }
    // 2500 ms is halfway between the first two points: vy goes from 0 to 2 and words[0] from 0 to
    // 10, giving 1 and 5.
    EXPECT_NEAR(out[25].vy, 1.0, 1e-9) << "halfway between the first two points";
    EXPECT_EQ(out[25].words[0], 5) << "further words interpolated and truncated";

    // A single point at 500 ms gives six copies, at 0 to 500 ms.
    std::vector<tagTRACK_POSITION> one(1);
    one[0].words[2] = 500;
    one[0].x = 3.0;
    ASSERT_TRUE(ResampleTrack(one, out));
    ASSERT_EQ(out.size(), 6u);
    for (const tagTRACK_POSITION& p : out)
        EXPECT_EQ(p.x, 3.0);

    // Out of order times and repeated times never reach outside the source.
    std::vector<tagTRACK_POSITION> odd(4);
    const std::int32_t oddTimes[4] = {900, 100, 100, 400};
    for (int i = 0; i < 4; ++i)
        odd[i].words[2] = oddTimes[i];
    ASSERT_TRUE(ResampleTrack(odd, out));
    // Four points with times 900, 100, 100 and 400 still give a bounded result of five points.
    EXPECT_EQ(out.size(), 5u);
    EXPECT_FALSE(ResampleTrack({}, out));
}

// Resampling in place gives the very points of a resampling into a second
// array, for sources denser than the result (done where they lie), as dense,
// sparser (done through a copy), irregular, out of order, or ending later
// than their count suggests.
TEST(PositionLog, ResamplingInPlaceEqualsTheCopyBitForBit) {
    struct Case {
        const char* name;
        std::size_t points;
        std::function<std::int32_t(std::size_t)> time;
    };
    const Case cases[] = {
        {"ten a second", 500, [](std::size_t i) { return static_cast<std::int32_t>(100 * i); }},
        {"twenty a second", 501, [](std::size_t i) { return static_cast<std::int32_t>(50 * i); }},
        {"jittered", 400, [](std::size_t i) { return static_cast<std::int32_t>(40 * i + (i * 7919) % 37); }},
        {"one a second", 60, [](std::size_t i) { return static_cast<std::int32_t>(1000 * i); }},
        {"a late last point", 300,
         [](std::size_t i) { return static_cast<std::int32_t>(i == 299 ? 100000 : 100 * i); }},
        {"a gap", 300, [](std::size_t i) { return static_cast<std::int32_t>(i < 150 ? 100 * i : 100 * i + 2000); }},
        {"out of order", 50, [](std::size_t i) { return static_cast<std::int32_t>((i * 37) % 50 * 90); }},
        {"repeated times", 80, [](std::size_t i) { return static_cast<std::int32_t>(i / 3 * 100); }},
        {"one point", 1, [](std::size_t) { return 700; }},
        {"two points", 2, [](std::size_t i) { return static_cast<std::int32_t>(i * 30); }},
    };
    // Doubles are compared as bits so that the -0.0 placed in every fifth y must survive; the
    // words are widened through uint32 so that negative values compare exactly.
    auto bits = [](const tagTRACK_POSITION& p) {
        return std::array<std::uint64_t, 9>{
            std::bit_cast<std::uint64_t>(p.x),  std::bit_cast<std::uint64_t>(p.y),
            std::bit_cast<std::uint64_t>(p.z),  std::bit_cast<std::uint64_t>(p.vx),
            std::bit_cast<std::uint64_t>(p.vy), std::bit_cast<std::uint64_t>(p.vz),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.words[0])),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.words[1])),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.words[2]))};
    };
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tagTRACK_POSITION> source(c.points);
        for (std::size_t i = 0; i < c.points; ++i) {
            tagTRACK_POSITION& p = source[i];
            p.x = value(rng);
            p.y = i % 5 == 0 ? -0.0 : value(rng);
            p.z = value(rng);
            p.vx = value(rng);
            p.vy = value(rng);
            p.vz = value(rng);
            p.words = {static_cast<std::int32_t>(rng() % 1000), static_cast<std::int32_t>(rng() % 7),
                       c.time(i)};
        }
        std::vector<tagTRACK_POSITION> copied;
        ASSERT_TRUE(ResampleTrack(source, copied));
        ZozVector<tagTRACK_POSITION> inPlace(source.begin(), source.end());
        ASSERT_TRUE(ResampleTrackInPlace(inPlace));
        ASSERT_EQ(inPlace.size(), copied.size());
        for (std::size_t k = 0; k < copied.size(); ++k)
            ASSERT_EQ(bits(inPlace[k]), bits(copied[k])) << "point " << k;
    }
    ZozVector<tagTRACK_POSITION> none;
    EXPECT_FALSE(ResampleTrackInPlace(none));
    // A negative time makes the in-place resampling fail and empties the vector rather than
    // leaving partial output.
    ZozVector<tagTRACK_POSITION> negative(3);
    negative[2].words[2] = -5;
    EXPECT_FALSE(ResampleTrackInPlace(negative));
    EXPECT_TRUE(negative.empty());
}

TEST(PositionLog, TrackFromTheLogBesideTheRunFile) {
    std::string log = "log_ck 1.0\n";
    // The log has 41 points 250 ms apart over 10 s, with x rising 1.25 per point and vx of 5. Once
    // resampled this gives 101 track points and 50 m of travel.
    for (int i = 0; i <= 40; ++i) // 5 m/s east, a point every 250 ms
        log += std::to_string(i * 250) + "\t 0\t 0.000000\t 0\t 0\t 0\t " + std::to_string(i * 1.25) +
               "\t 3\t 0\t 5\t 0\t 0\tX\n";
    struct Case {
        const char* logName;
        bool present;
    } cases[] = {{"run.txt", true}, {"RUN.TXT", true}, {"other.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logName);
        RunFolder f;
        f.dir.Write(c.logName, log);
        CQirGestioneTestZOZ run;
        LONG error = -1;
        ASSERT_TRUE(f.Open(run, f.Write(SpeedRun(5, std::vector<std::uint16_t>(1000, 0))), &error));
        EXPECT_EQ(run.GetGpsMeasure(), -1);
        EXPECT_EQ(run.GetTracePresent(), c.present ? 1 : 0);
        if (!c.present) {
            EXPECT_TRUE(run.GetTrack().empty());
            // Without a track, the standing speed measure keeps its 0.0001 per entry, which is
            // 0.01 by entry 100.
            EXPECT_NEAR(run.GetDistanceBuffer()[100], 0.01, 1e-4) << "the standing vehicle's distance stays";
            continue;
        }
        ASSERT_EQ(run.GetTrack().size(), 101u);
        EXPECT_NEAR(run.GetTrack()[100].x - run.GetTrack()[0].x, 50.0, 1e-9);
        EXPECT_EQ(run.GetTrack()[7].z, 0.0);
        // 4 s at 5 m/s gives 20 m, taken from the log's velocities because the speed samples are
        // all zero.
        EXPECT_NEAR(run.GetDistanceBuffer()[40], 20.0, 1e-3) << "5 m/s from the log's velocities";
    }
}

TEST(PositionLog, DamagedLogsGiveCleanResults) {
    std::string good = "log_ck\n";
    for (int i = 0; i < 60; ++i)
        good += std::to_string(i * 100) + "\t " + std::to_string(i) + "\t " + std::to_string(2 * i) +
                ".000000\t 0.5\t 0.5\t 0.5\t " + std::to_string(i * 0.5) + "\t -3.25\t 0\t 1.5\t 2\t 0\tP\n";
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    RunFolder f;
    int parsed = 0;
    // 400 rounds overwrite 1 to 12 random bytes each. Every fourth round goes through
    // ReadPositionLog on a file instead of ParsePositionLog on the string. The fixed seed keeps
    // the damage repeatable.
    for (int round = 0; round < 400; ++round) {
        std::string text = good;
        std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
        for (int k = 0; k < 1 + round % 12; ++k)
            text[at(rng)] = static_cast<char>(byte(rng));
        std::vector<tagTRACK_POSITION> points;
        const bool ok = round % 4 == 0 ? ReadPositionLog(f.dir.Write("log.txt", text), points)
                                       : ParsePositionLog(text, points);
        // A failed parse must leave no points. A successful one must stay within the 60 source
        // lines and give times in range and finite values, and its resampling must stay within
        // kMaxTrackPoints.
        if (!ok) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ++parsed;
        ASSERT_LE(points.size(), 60u);
        for (const tagTRACK_POSITION& p : points) {
            ASSERT_GE(p.Time(), 0);
            ASSERT_LE(p.Time(), kMaxTrackTimeMs);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.vx) && std::isfinite(p.vz));
        }
        std::vector<tagTRACK_POSITION> resampled;
        if (ResampleTrack(points, resampled)) {
            ASSERT_LE(resampled.size(), kMaxTrackPoints);
        }
    }
    EXPECT_GT(parsed, 100) << "most damaged logs still give points";
}
