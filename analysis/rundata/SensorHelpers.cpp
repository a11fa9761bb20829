/*
 * Implements the sensor helpers over fixed tables. Raw samples are classified against marker
 * values, sensor-type codes map to rows of the 51-row kind table, and sample-rate codes index two
 * parallel tables of rates and periods. Curve samples are interpolated over points 0..16 of a
 * curve. Every function is stateless and returns its result through reference parameters,
 * alongside an int status.
 */
#include "analysis/rundata/SensorHelpers.h"

#include <cstdint>

#include "analysis/rundata/RawSampleConversion.h"

namespace trelvo {

namespace {

// second sensor code, sensor-type code, measure kind, decimals.
constexpr tagSENSOR_KIND kSensorKinds[] = {
    {0, 0, 4, 0},   {14, 1, 3, 0},  {4, 10, 1, 2},   {17, 78, 1, 2}, {5, 11, 1, 2},  {18, 79, 1, 2},
    {6, 42, 1, 1},  {3, 5, 2, 0},   {2, 30, 1, 1},   {2, 7, 1, 1},   {2, 8, 1, 1},   {2, 38, 3, 1},
    {2, 58, 1, 2},  {2, 12, 1, 2},  {11, 45, 1, 0},  {2, 18, 1, 1},  {2, 46, 1, 1},  {2, 17, 1, 2},
    {2, 55, 1, 1},  {2, 59, 1, 0},  {2, 60, 1, 0},   {2, 61, 1, 0},  {2, 89, 6, 2},  {2, 52, 6, 2},
    {2, 53, 6, 2},  {13, 68, 1, 1}, {14, 67, 5, 1},  {15, 70, 1, 1}, {16, 73, 6, 1}, {16, 74, 6, 1},
    {16, 72, 6, 2}, {11, 75, 1, 1}, {13, 76, 1, 1},  {14, 77, 7, 0}, {2, 81, 1, 0},  {2, 82, 1, 0},
    {2, 88, 1, 0},  {2, 83, 1, 0},  {2, 84, 1, 1},   {2, 85, 1, 0},  {2, 87, 1, 1},  {2, 90, 1, 0},
    {2, 91, 1, 0},  {2, 95, 1, 0},  {2, 96, 1, 0},   {2, 92, 1, 0},  {14, 93, 3, 0}, {2, 94, 1, 3},
    {2, 97, 1, 3},  {19, 86, 1, 3}, {2, 1000, 1, 3},
};
// Keeps the row count equal to the 51 that SensorKindTable's callers are told.
static_assert(sizeof(kSensorKinds) / sizeof(kSensorKinds[0]) == 51);

// kRateHz and kRatePeriodMs are indexed by the same rate code, so both must keep kRateCount
// entries in matching order.
constexpr int kRateCount = 13;
constexpr SHORT kRateHz[kRateCount] = {1, 2, 10, 20, 50, 100, 200, 500, 1000, 5, 0, 4, 8};
constexpr SHORT kRatePeriodMs[kRateCount] = {1000, 500, 100, 50, 20, 10, 5, 2, 1, 200, 32000, 250, 125};
// Code 10 has this same period, so FindRateByPeriod(32000) finds code 10.
constexpr SHORT kUnknownRatePeriodMs = 32000;

constexpr LONG kCurveSampleLimit = 4096;
// Only points 1..16 are searched, because point 0 only starts the first segment.
constexpr int kCurveSearchLast = 16;

} // namespace

// The checks run in this order and the first match wins; a sample that none of the four tests
// catches counts as ordinary.
int ClassifyRawSample(WORD sample) {
    if (sample == kMarkerSampleMid) return kSampleMarkerHigh;
    if (sample == kMarkerSampleHigh) return kSampleMarkerLow;
    if (sample == kMarkerSampleLow) return kSampleMarker;
    if (IsOverflowSample(sample)) return kSampleOverflow;
    return kConfigOk;
}

std::span<const tagSENSOR_KIND> SensorKindTable() {
    return kSensorKinds;
}

// The fallback is remembered during the scan, so an unknown code costs one full pass. For example,
// 54 becomes 82 and returns row {2, 82, 1, 0}.
const tagSENSOR_KIND& FindSensorKind(SHORT& code) {
    if (code == 54) code = 82;
    if (code == 56) code = 84;
    const tagSENSOR_KIND* fallback = nullptr;
    for (const tagSENSOR_KIND& row : kSensorKinds) {
        if (row.sensorTypeCode == code) return row;
        if (row.sensorTypeCode == 70) fallback = &row;
    }
    return *fallback;
}

int GetRateHz(SHORT code, SHORT& hz) {
    if (code < 0 || code >= kRateCount) {
        hz = 0;
        return 0;
    }
    hz = kRateHz[code];
    return 1;
}

int GetRatePeriodMs(SHORT code, SHORT& periodMs) {
    if (code < 0 || code >= kRateCount) {
        periodMs = kUnknownRatePeriodMs;
        return 0;
    }
    periodMs = kRatePeriodMs[code];
    return 1;
}

// A linear scan is enough: no value repeats in either rate table, so the first match is the only
// one.
int FindRateByHz(SHORT hz, SHORT& code) {
    for (SHORT c = 0; c < kRateCount; ++c) {
        if (kRateHz[c] == hz) {
            code = c;
            return 1;
        }
    }
    code = -1;
    return 0;
}

int FindRateByPeriod(SHORT periodMs, SHORT& code) {
    for (SHORT c = 0; c < kRateCount; ++c) {
        if (kRatePeriodMs[c] == periodMs) {
            code = c;
            return 1;
        }
    }
    code = -1;
    return 0;
}

int InterpolateCurvePoints(LONG sample, const tagCURVE_POINT* points, float& value) {
    if (sample > kCurveSampleLimit) return kSampleMarkerLow;
    if (points == nullptr) return kSampleMarkerHigh;
    int i = 1;
    // Stops at the first point at or beyond the sample, or at the end mark. With points (0,0),
    // (100,50) and then the end mark, sample 40 stops at i = 1, giving 0 + 0.5 * 40 = 20.
    while (i <= kCurveSearchLast && !(points[i].x >= sample || points[i].x == kCurveEndX))
        ++i;
    if (i > kCurveSearchLast) return kSampleMarkerHigh;
    if (points[i].x == kCurveEndX) --i;  // use the last segment before the end mark
    if (i < 1) return kSampleMarkerHigh; // the end mark is the second point: no segment at all

    const tagCURVE_POINT& a = points[i - 1];
    const tagCURVE_POINT& b = points[i];
    if (a.x == b.x) {
        // A vertical step: hold the value of the side the sample lies on.
        value = static_cast<float>(sample > b.x ? b.y : a.y);
        return 0;
    }
    // The differences go through 64-bit integers so that subtracting LONG values cannot overflow.
    // On the curve above, sample 200 steps back to i = 1 and extrapolates to 100.
    const float slope = static_cast<float>(static_cast<std::int64_t>(b.y) - a.y) /
                        static_cast<float>(static_cast<std::int64_t>(b.x) - a.x);
    value = static_cast<float>(a.y) + slope * static_cast<float>(static_cast<std::int64_t>(sample) - a.x);
    return 0;
}

} // namespace trelvo
