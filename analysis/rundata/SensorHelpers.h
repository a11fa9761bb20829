#pragma once
// Small helpers around sensors: the result codes of the configuration
// lookups, the classification of single raw samples, the static table of
// sensor kinds, the table of sample-rate codes and the interpolation of the
// piecewise-linear curves of TAB_PUNTI_SPEZZATE.
#include <span>

#include "analysis/rundata/ConfigRows.h"
#include "platform/WinTypes.h"

namespace trelvo {

// Result codes of the configuration lookups and conversions.
inline constexpr int kConfigOk = 1;
inline constexpr int kConfigQueryFailed = 300;
inline constexpr int kConfigNoRow = 400;
inline constexpr int kSampleMarkerHigh = 501; // 0xCFFE (value 9000000); no curve segment
inline constexpr int kSampleMarkerLow = 502;  // 0xCFFF (value 1000000); curve sample above 4096
inline constexpr int kUnitTextWithoutTab = 503;
inline constexpr int kNoUnitConversion = 504;
inline constexpr int kUnitTextWithoutCode = 505;
inline constexpr int kSampleMarker = 506;   // 0xCFFD
inline constexpr int kSampleOverflow = 507; // 0x8001..0xCFFC

// 501 for 0xCFFE, 502 for 0xCFFF, 506 for 0xCFFD, 507 for the overflow band, 1 otherwise.
int ClassifyRawSample(WORD sample);

// One row of the sensor-kind table: what a measure record takes from its sensor-type code.
struct tagSENSOR_KIND {
    SHORT secondSensorCode;
    SHORT sensorTypeCode;
    SHORT measureKind; // 3 a speed measure, 4 a measure without a sensor type
    SHORT decimals;    // decimals for showing the channel's values
};

// The 51 rows, in table order.
std::span<const tagSENSOR_KIND> SensorKindTable();

// The row of a sensor-type code. 54 is first rewritten to 82 and 56 to 84 (in
// the caller's variable); a code not in the table gives the row of code 70.
const tagSENSOR_KIND& FindSensorKind(SHORT& code);

// Sample-rate codes 0..12. GetRateHz / GetRatePeriodMs give 1, or 0 for a code
// outside the table with 0 Hz / 32000 ms. FindRateByHz / FindRateByPeriod give
// 1 with the first matching code, or 0 with -1.
int GetRateHz(SHORT code, SHORT& hz);
int GetRatePeriodMs(SHORT code, SHORT& periodMs);
int FindRateByHz(SHORT hz, SHORT& code);
int FindRateByPeriod(SHORT periodMs, SHORT& code);

// An x of 0xFFFF ends a curve's points.
inline constexpr LONG kCurveEndX = 0xFFFF;

// Value of a sample on a curve of kCurvePointCount points (x rising): 0 with
// the value; 502 for a sample above 4096; 501 when none of points 1..16
// reaches the sample (value untouched). Below the first point and beyond the
// last one the end segments are extended. A segment whose two points share one
// x gives the nearer point's value instead of dividing by zero.
int InterpolateCurvePoints(LONG sample, const tagCURVE_POINT* points, float& value);

} // namespace trelvo
