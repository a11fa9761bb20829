/*
 * Tests the sensor helper functions with fixed tables of cases. Raw 16-bit samples are classified
 * into result codes. A 51-row sensor-kind table is looked up by code, and the lookup can rewrite
 * the code it is given or fall back to a default row. Rate codes are mapped to Hz and to periods
 * in milliseconds, and back again. Piecewise-linear curves are interpolated and report error
 * codes. Each test loops over its table and labels any failure with the case.
 */
#include "analysis/rundata/SensorHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace trelvo;

namespace {

// Expected results: 0xCFFE, 0xCFFF and 0xCFFD give 501, 502 and 506. Samples from 0x8001 up to
// 0xCFFC give 507. Everything else gives 1, including the edges 0x8000 and 0xD000 just outside
// that range.
TEST(SensorHelpers, ClassifyRawSample) {
    const struct {
        WORD sample;
        int result;
    } cases[] = {
        {0xCFFE, 501}, {0xCFFF, 502}, {0xCFFD, 506}, {0x8001, 507}, {0x9000, 507}, {0xCFFC, 507},
        {0x8000, 1},   {0x7FFF, 1},   {0xD000, 1},   {0x0000, 1},   {0xFFFF, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyRawSample(c.sample), c.result) << std::hex << c.sample;
}

TEST(SensorHelpers, SensorKindTable) {
    const auto table = SensorKindTable();
    // The table must have exactly 51 rows. std::set::insert returns false in .second for a
    // repeated code, so any duplicate sensorTypeCode fails the check.
    ASSERT_EQ(table.size(), 51u);
    std::set<int> codes;
    for (const tagSENSOR_KIND& row : table)
        EXPECT_TRUE(codes.insert(row.sensorTypeCode).second);

    // FindSensorKind takes the code by reference and can rewrite it: 54 becomes 82 and 56 becomes
    // 84. The returned row belongs to the new code.
    SHORT code = 54;
    const tagSENSOR_KIND& rewritten = FindSensorKind(code);
    EXPECT_EQ(code, 82);
    EXPECT_EQ(rewritten.sensorTypeCode, 82);
    code = 56;
    EXPECT_EQ(FindSensorKind(code).sensorTypeCode, 84);
    EXPECT_EQ(code, 84);

    code = 2; // absent: the row of 70, the code stays
    const tagSENSOR_KIND& fallback = FindSensorKind(code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(fallback.sensorTypeCode, 70);
    EXPECT_EQ(fallback.secondSensorCode, 15);
    EXPECT_EQ(fallback.measureKind, 1);
    EXPECT_EQ(fallback.decimals, 1);

    // Spot checks of row contents for codes that are not remapped, so each returned sensorTypeCode
    // must equal the code asked for.
    const struct {
        SHORT code, second, kind, decimals;
    } rows[] = {{0, 0, 4, 0},   {1, 14, 3, 0},  {5, 3, 2, 0},   {38, 2, 3, 1},   {67, 14, 5, 1},
                {77, 14, 7, 0}, {86, 19, 1, 3}, {93, 14, 3, 0}, {1000, 2, 1, 3}, {72, 16, 6, 2}};
    for (const auto& r : rows) {
        // A copy is passed because FindSensorKind may write back into its argument.
        SHORT c = r.code;
        const tagSENSOR_KIND& row = FindSensorKind(c);
        EXPECT_EQ(row.sensorTypeCode, r.code);
        EXPECT_EQ(row.secondSensorCode, r.second) << r.code;
        EXPECT_EQ(row.measureKind, r.kind) << r.code;
        EXPECT_EQ(row.decimals, r.decimals) << r.code;
    }
}

// Rate codes 0 to 12 index the two parallel tables below. For example, code 9 gives 5 Hz and 200
// ms, and code 10 gives 0 Hz and 32000 ms. The reverse lookups must return the same code.
TEST(SensorHelpers, RateCodes) {
    const SHORT hz[] = {1, 2, 10, 20, 50, 100, 200, 500, 1000, 5, 0, 4, 8};
    const SHORT period[] = {1000, 500, 100, 50, 20, 10, 5, 2, 1, 200, 32000, 250, 125};
    for (SHORT code = 0; code < 13; ++code) {
        // The output starts at -7 so the check proves each call writes it.
        SHORT value = -7;
        EXPECT_EQ(GetRateHz(code, value), 1);
        EXPECT_EQ(value, hz[code]);
        EXPECT_EQ(GetRatePeriodMs(code, value), 1);
        EXPECT_EQ(value, period[code]);
        EXPECT_EQ(FindRateByHz(hz[code], value), 1);
        EXPECT_EQ(value, code);
        EXPECT_EQ(FindRateByPeriod(period[code], value), 1);
        EXPECT_EQ(value, code);
    }
    // Code 13 is out of range: the calls return 0 but still write 0 Hz and a 32000 ms period.
    // Unknown Hz or period values return 0 and write -1.
    SHORT value = 7;
    EXPECT_EQ(GetRateHz(13, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GetRatePeriodMs(13, value), 0);
    EXPECT_EQ(value, 32000);
    EXPECT_EQ(GetRatePeriodMs(-1, value), 0);
    EXPECT_EQ(FindRateByHz(3, value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(FindRateByPeriod(7, value), 0);
    EXPECT_EQ(value, -1);
}

// A curve of kCurvePointCount points: the given ones, then zeros.
std::vector<tagCURVE_POINT> Curve(std::initializer_list<tagCURVE_POINT> points) {
    std::vector<tagCURVE_POINT> curve(points);
    // The interpolation reads a fixed array of kCurvePointCount points through a raw pointer, so
    // the vector must always hold that many.
    curve.resize(kCurvePointCount);
    return curve;
}

// The "marked" curves end with a kCurveEndX point, while "unmarked" is followed by zero padding.
// Traces: 50 on unmarked extends the first segment, slope (30-10)/(200-100) = 0.2, giving 10 -
// 50*0.2 = 0. 300 falls between 30 and 20, giving 25. Two points sharing x = 500 form a step:
// below it the first value, 7, holds, and past the end the last value, 60, holds.
TEST(SensorHelpers, InterpolateCurvePoints) {
    const auto marked = Curve({{0, 0}, {1000, 100}, {kCurveEndX, 0}});
    const auto unmarked = Curve({{100, 10}, {200, 30}, {400, 20}});
    const auto stepFirst = Curve({{500, 7}, {500, 9}, {900, 50}, {kCurveEndX, 0}});
    const auto stepLast = Curve({{0, 0}, {500, 40}, {500, 60}, {kCurveEndX, 0}});
    const auto onePoint = Curve({{300, 5}, {kCurveEndX, 0}});
    const struct {
        const char* name;
        const std::vector<tagCURVE_POINT>* curve;
        LONG sample;
        int result;
        float value;
    } cases[] = {
        {"inside", &marked, 500, 0, 50.0f},
        {"beyond the last point: last real segment", &marked, 1500, 0, 150.0f},
        {"below the first point: first segment", &unmarked, 50, 0, 0.0f},
        {"on a point", &unmarked, 200, 0, 30.0f},
        {"falling segment", &unmarked, 300, 0, 25.0f},
        {"negative sample", &marked, -200, 0, -20.0f},
        {"above 4096", &marked, 4097, 502, -1.0f},
        {"no point reaches the sample", &unmarked, 2000, 501, -1.0f},
        {"one abscissa below the step", &stepFirst, 100, 0, 7.0f},
        {"one abscissa past the end", &stepLast, 800, 0, 60.0f},
        {"one point only", &onePoint, 300, 501, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to -1 so the error cases show the output is left untouched.
        float value = -1.0f;
        EXPECT_EQ(InterpolateCurvePoints(c.sample, c.curve->data(), value), c.result);
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

} // namespace
