/*
 * Converts sensor values into a display unit. FindDisplayScale reduces the sensor's base unit, the
 * display unit code and the flags to one multiplier and addend. ConvertDisplayUnit applies that
 * scale to raw samples after the sensor polynomial, while ConvertValueToDisplayUnit applies it to
 * a value already in the base unit. The other two functions give the label and the number format
 * for a sensor type.
 */
#include "analysis/rundata/DisplayUnits.h"

#include <cstdint>

#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"

namespace trelvo {

DisplayScale FindDisplayScale(BYTE sensorBaseUnit, LONG displayUnitCode,
                              std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                              std::span<const tagFW_CONV_UNITA> conversions, BYTE speedFlag,
                              BYTE temperatureFlag) {
    DisplayScale scale;
    // Temperature and speed never consult the tables and always keep found true. A flag other than
    // 1 leaves the identity scale. For example, 100 degrees with the flag at 1 gives 100 * 1.8 +
    // 32 = 212.
    if (sensorBaseUnit == kTemperatureBaseUnit) {
        if (temperatureFlag == 1) {
            scale.multiplier = 1.8f;
            scale.addend = 32.0f;
        }
        return scale;
    }
    if (sensorBaseUnit == kSpeedBaseUnit) {
        if (speedFlag == 1) scale.multiplier = kMilesPerKm;
        return scale;
    }
    const tagFW_UNITA_VISUALIZ* unit = nullptr;
    // The first display row with the code wins, and later duplicates are ignored. The conversion
    // search below also takes the first row matching the pair.
    for (const tagFW_UNITA_VISUALIZ& row : displayUnits) {
        if (row.CODICE_UNITA_VISUALIZZATA == displayUnitCode) {
            unit = &row;
            break;
        }
    }
    if (unit != nullptr) {
        for (const tagFW_CONV_UNITA& row : conversions) {
            if (row.CODE_UNITAMIS_BASE_IN == sensorBaseUnit &&
                row.CODE_UNITAMIS_BASE_OUT == unit->CODE_UNITAMISURA_BASE) {
                scale.multiplier = row.COEFF_A1;
                scale.addend = row.COEFF_A0;
                return scale;
            }
        }
    }
    // The scale stays identity (1, 0) but is marked not found. ConvertDisplayUnit applies it
    // anyway, and only ConvertValueToDisplayUnit checks the mark.
    scale.found = false;
    return scale;
}

float EvaluateSensorPolynomial(const tagFW_SENSORE& sensor, int h) {
    // Powers are formed by successive float multiplication. At h = 32767, h^4 is about 1.15e18, so
    // low digits are lost.
    const float x = static_cast<float>(h);
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x4 = x3 * x;
    return sensor.COEFF_A0 + sensor.COEFF_A1 * x + sensor.COEFF_A2 * x2 + sensor.COEFF_A3 * x3 +
           sensor.COEFF_A4 * x4;
}

int ConvertDisplayUnit(const tagFW_SENSORE& sensor, std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                       std::span<const tagFW_CONV_UNITA> conversions, const WORD* raw, float* out, LONG count,
                       LONG displayUnitCode, BYTE speedFlag, BYTE temperatureFlag) {
    // Null buffers give 1 without writing anything. A count of zero or less writes nothing.
    if (raw == nullptr || out == nullptr) return 1;
    const DisplayScale scale = FindDisplayScale(sensor.CODICE_UNITMIS_BASE, displayUnitCode, displayUnits,
                                                conversions, speedFlag, temperatureFlag);
    for (LONG i = 0; i < count; ++i) {
        const WORD w = raw[i];
        // Markers give 0 before the scale is applied, so the addend (for example 32 for
        // Fahrenheit) is not added to them.
        if (IsMarkerSample(w)) {
            out[i] = 0.0f;
            continue;
        }
        // The saturated word is read as a signed 16-bit value before the polynomial.
        const int h = static_cast<std::int16_t>(SaturateSample(w));
        out[i] = scale.addend + scale.multiplier * EvaluateSensorPolynomial(sensor, h);
    }
    return 1;
}

// No polynomial is applied here, because the value is already in the sensor's base unit.
int ConvertValueToDisplayUnit(const tagFW_SENSORE& sensor, LONG displayUnitCode,
                              std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                              std::span<const tagFW_CONV_UNITA> conversions, BYTE speedFlag,
                              BYTE temperatureFlag, float value, float& out) {
    const DisplayScale scale = FindDisplayScale(sensor.CODICE_UNITMIS_BASE, displayUnitCode, displayUnits,
                                                conversions, speedFlag, temperatureFlag);
    if (!scale.found) {
        out = value;
        return kNoUnitConversion;
    }
    out = value * scale.multiplier + scale.addend;
    return kConfigOk;
}

int GetUnitLabel(LONG sensorType, std::string& label, BYTE fahrenheitFlag, BYTE milesFlag, BYTE psiFlag) {
    switch (sensorType) {
    case 0:
    case 77:
        label = "rpm";
        break;
    case 1:
    case 38:
    case 93:
        // Each flag has to equal exactly 1. Any other value picks the metric label.
        label = milesFlag == 1 ? "mph" : "km/h";
        break;
    case 5:
    case 45:
    case 55:
    case 59:
    case 60:
    case 61:
    case 75:
    case 81:
    case 82:
    case 83:
    case 85:
    case 88:
    case 91:
    case 92:
    case 95:
    case 96:
        label = fahrenheitFlag == 1 ? "°F" : "°C";
        break;
    case 10:
    case 11:
    case 78:
    case 79:
    case 198:
        label = "g";
        break;
    case 42:
        label = "°/sec";
        break;
    case 52:
    case 53:
    case 84:
    case 87:
    case 89:
    case 94:
    case 97:
        label = psiFlag == 1 ? "PSI" : "bar";
        break;
    case 67:
    case 90:
    case 99:
    case 104:
        label = "#";
        break;
    case 68:
    case 76:
        label = "V";
        break;
    // An unknown type leaves label as it was, and the result is still kConfigOk.
    default:
        break;
    }
    return kConfigOk;
}

void GetDefaultFormat(LONG sensorType, std::string& format, int& decimals, BYTE psiFlag) {
    // Sets both outputs together. For example, 3 gives decimals 3 and format "%.3f".
    auto set = [&](int d) {
        decimals = d;
        format = "%." + std::to_string(d) + "f";
    };
    switch (sensorType) {
    case 0:
    case 5:
    case 19:
    case 20:
    case 45:
    case 55:
    case 59:
    case 60:
    case 61:
    case 75:
    case 77:
    case 81:
    case 82:
    case 83:
    case 85:
    case 88:
    case 90:
    case 91:
    case 92:
    case 95:
    case 96:
    case 99:
        return set(0);
    case 7:
    case 8:
    case 30:
    case 46:
    case 68:
    case 74:
    case 86:
    case 1000:
        return set(2);
    case 52:
    case 53:
    case 84:
    case 89:
        // Pressure types show 0 decimals in PSI and 1 in bar.
        return set(psiFlag == 1 ? 0 : 1);
    case 1:
    case 18:
    case 38:
    case 42:
    case 67:
    case 70:
    case 73:
    case 76:
    case 93:
    case -1:
        return set(1);
    case 87:
    case 94:
    case 97:
        return set(psiFlag == 1 ? 2 : 3);
    case 10:
    case 11:
    case 17:
    case 72:
    case 78:
    case 79:
    case 198:
        return set(3);
    // A type not listed gets 2 decimals.
    default:
        return set(2);
    }
}

} // namespace trelvo
