#pragma once
// Conversion of a sensor's values into the user's display unit, and the unit
// labels and value formats by sensor type.
//
// Base unit 20 (temperature) goes to degrees Fahrenheit by x1.8 + 32 when the
// temperature flag is 1; base unit 30 (speed and distance) to miles by
// x0.6213712 when the speed flag is 1. Any other base unit goes through the
// display unit's row (its base unit) and the first conversion row between the
// two base units: out = A1 * value + A0.
#include <span>
#include <string>

#include "analysis/rundata/ConfigRows.h"
#include "platform/WinTypes.h"

namespace trelvo {

inline constexpr BYTE kTemperatureBaseUnit = 20;
inline constexpr BYTE kSpeedBaseUnit = 30;

// A display conversion resolved once for a channel: out = value * multiplier + addend.
struct DisplayScale {
    float multiplier = 1.0f;
    float addend = 0.0f;
    bool found = true; // false: the display unit or its conversion row is missing (identity)
};

DisplayScale FindDisplayScale(BYTE sensorBaseUnit, LONG displayUnitCode,
                              std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                              std::span<const tagFW_CONV_UNITA> conversions, BYTE speedFlag,
                              BYTE temperatureFlag);

// A0 + A1*h + A2*h^2 + A3*h^3 + A4*h^4 of the sensor row, single precision.
float EvaluateSensorPolynomial(const tagFW_SENSORE& sensor, int h);

// Converts a channel measured by a polynomial sensor into display-unit values:
// markers give 0, other samples are saturated, read signed and put through the
// sensor's polynomial and the display conversion. Returns 1.
int ConvertDisplayUnit(const tagFW_SENSORE& sensor, std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                       std::span<const tagFW_CONV_UNITA> conversions, const WORD* raw, float* out, LONG count,
                       LONG displayUnitCode, BYTE speedFlag, BYTE temperatureFlag);

// Converts one value of the sensor's base unit. Returns 1, or 504 with the
// value unchanged when the display unit or the conversion row is missing.
int ConvertValueToDisplayUnit(const tagFW_SENSORE& sensor, LONG displayUnitCode,
                              std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                              std::span<const tagFW_CONV_UNITA> conversions, BYTE speedFlag,
                              BYTE temperatureFlag, float value, float& out);

// The unit label of a sensor type ("rpm", "km/h" or "mph", "°C" or "°F", ...);
// a type without a label leaves label unchanged. Returns 1.
int GetUnitLabel(LONG sensorType, std::string& label, BYTE fahrenheitFlag, BYTE milesFlag, BYTE psiFlag);

// The printf format and decimals for the values of a sensor type.
void GetDefaultFormat(LONG sensorType, std::string& format, int& decimals, BYTE psiFlag);

} // namespace trelvo
