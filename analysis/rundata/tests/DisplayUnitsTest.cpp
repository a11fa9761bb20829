/*
 * Tests how sensor readings become display values: the sensor's polynomial in A0 to A4 is applied
 * first, then a display scale. That scale is picked from the base unit, a display unit code, the
 * unit and conversion tables, and the speed and temperature flags. It also checks that
 * ConvertSensorPolynomial, fed with the multiplier and addend from FindDisplayScale, gives
 * ConvertDisplayUnit's bits exactly. The unit labels and default printf formats for each sensor
 * type are checked too. Small builders fill in only the fields each test reads.
 */
#include "analysis/rundata/DisplayUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"

using namespace trelvo;

namespace {

// Fixes the sensor code and FUNZIONE_O_SPEZZATA, so that only the base unit and the five
// coefficients vary between tests; the unset higher coefficients default to 0.
tagFW_SENSORE Sensor(BYTE baseUnit, float a0, float a1, float a2 = 0, float a3 = 0, float a4 = 0) {
    tagFW_SENSORE s;
    s.CODICE_SENSORE = 2001;
    s.CODICE_UNITMIS_BASE = baseUnit;
    s.FUNZIONE_O_SPEZZATA = 1;
    s.COEFF_A0 = a0;
    s.COEFF_A1 = a1;
    s.COEFF_A2 = a2;
    s.COEFF_A3 = a3;
    s.COEFF_A4 = a4;
    return s;
}

tagFW_UNITA_VISUALIZ Unit(LONG code, BYTE baseUnit) {
    tagFW_UNITA_VISUALIZ u;
    u.CODICE_UNITA_VISUALIZZATA = code;
    u.CODE_UNITAMISURA_BASE = baseUnit;
    return u;
}

tagFW_CONV_UNITA Conversion(BYTE in, BYTE out, float a1, float a0) {
    tagFW_CONV_UNITA c;
    c.CODE_UNITAMIS_BASE_IN = in;
    c.CODE_UNITAMIS_BASE_OUT = out;
    c.COEFF_A1 = a1;
    c.COEFF_A0 = a0;
    return c;
}

// Display code 17 is listed twice, for base 6 and base 9. Conversion rows are (in, out, a1, a0)
// and give value * a1 + a0. The second 5 to 6 row (99, 99) would show up if a later match were
// used instead of the first: 10 gives 21 from the first row, not 1089.
const std::vector<tagFW_UNITA_VISUALIZ> kUnits = {Unit(17, 6), Unit(301, 40), Unit(304, 41), Unit(17, 9)};
const std::vector<tagFW_CONV_UNITA> kConversions = {Conversion(5, 6, 2, 1), Conversion(40, 41, 14.5039f, 0),
                                                    Conversion(5, 6, 99, 99)};

// Base 20 converts only when the temperature flag is set (100 * 1.8 + 32 = 212), and base 30 only
// when the speed flag is set. A missing conversion row or display unit returns 504 and leaves the
// input value in out.
TEST(DisplayUnits, ValueToDisplayUnit) {
    const struct {
        const char* name;
        BYTE base;
        LONG unit;
        BYTE speed, temperature;
        bool withConversions;
        float value;
        int result;
        float expected;
    } cases[] = {
        {"fahrenheit", 20, 0, 0, 1, true, 100, 1, 212},
        {"celsius", 20, 0, 1, 0, true, 100, 1, 100},
        {"miles", 30, 0, 1, 0, true, 100, 1, 62.13712f},
        {"kilometres", 30, 0, 0, 1, true, 100, 1, 100},
        {"first conversion row", 5, 17, 0, 0, true, 10, 1, 21},
        {"psi", 40, 304, 0, 0, true, 2, 1, 29.0078f},
        {"no conversion row", 5, 17, 0, 0, false, 10, 504, 10},
        {"no display unit", 40, 999, 0, 0, true, 2, 504, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tagFW_SENSORE sensor = Sensor(c.base, 0, 1);
        std::vector<tagFW_CONV_UNITA> conversions;
        if (c.withConversions) conversions = kConversions;
        // out starts at -1, so the 504 cases show that a failed lookup still writes the
        // unconverted value.
        float out = -1;
        EXPECT_EQ(ConvertValueToDisplayUnit(sensor, c.unit, kUnits, conversions, c.speed, c.temperature,
                                            c.value, out),
                  c.result);
        EXPECT_FLOAT_EQ(out, c.expected);
    }
}

// For word 10 the polynomial gives 1 + 20 + 50 + 10 + 1 = 82. 0xFFF6 gives 22, which is the
// polynomial at -10, so raw words are read as signed. out[5] keeps -7 because the count of 5
// bounds the writes.
TEST(DisplayUnits, ConvertDisplayUnitChannel) {
    // A0 + A1 h + A2 h^2 + A3 h^3 + A4 h^4, markers 0, the overflow band saturated.
    const tagFW_SENSORE poly = Sensor(5, 1, 2, 0.5f, 0.01f, 0.0001f);
    const WORD raw[] = {10, 0xFFF6, 0xCFFE, 0xCFFD, 0xCFFF};
    float out[6] = {-1, -1, -1, -1, -1, -7};
    EXPECT_EQ(ConvertDisplayUnit(poly, kUnits, {}, raw, out, 5, 17, 0, 0), 1); // no conversion: c 1, b 0
    EXPECT_FLOAT_EQ(out[0], 82.0f);
    EXPECT_FLOAT_EQ(out[1], 22.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], -7.0f);

    // With the table, the first 5 to 6 row is applied after the polynomial: 2 * 82 + 1. A count of
    // 1 converts only out[0].
    EXPECT_EQ(ConvertDisplayUnit(poly, kUnits, kConversions, raw, out, 1, 17, 0, 0), 1);
    EXPECT_FLOAT_EQ(out[0], 1 + 2 * 82.0f);

    const tagFW_SENSORE temperature = Sensor(20, 0, 1);
    const WORD hundred[] = {100, 0x9000};
    // Empty tables with base 20 and the temperature flag still convert. The second word is
    // expected to arrive at the Fahrenheit step as 32767.
    EXPECT_EQ(ConvertDisplayUnit(temperature, {}, {}, hundred, out, 2, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(out[0], 212.0f);
    EXPECT_FLOAT_EQ(out[1], 32767 * 1.8f + 32);
}

// The vectorised polynomial kernel the sensor cache converts through gives
// ConvertDisplayUnit's bits for every word, scale and coefficients, including
// coefficients that overflow to infinities and NaNs.
TEST(DisplayUnits, PolynomialKernelIsConvertDisplayUnitBitForBit) {
    std::vector<WORD> words(kConversionTableSize);
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = static_cast<WORD>(w);
    std::vector<float> expected(words.size()), got(words.size() + 1);
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> any(-10.0f, 10.0f);
    // A linear sensor, the quartic from above, one whose A4 of 1e30 overflows for large words, and
    // three random sensors. The random ones have shrinking coefficient ranges so that every term
    // stays significant. The fixed seed keeps runs repeatable.
    std::vector<tagFW_SENSORE> sensors = {Sensor(40, -1.25f, 0.0030517578f), Sensor(5, 1, 2, 0.5f, 0.01f, 0.0001f),
                                          Sensor(40, 0, 0, 0, 0, 1e30f)};
    for (int k = 0; k < 3; ++k)
        sensors.push_back(Sensor(40, any(rng), any(rng) * 1e-2f, any(rng) * 1e-5f, any(rng) * 1e-9f,
                                 any(rng) * 1e-13f));
    const struct {
        BYTE base;
        LONG unit;
        const char* name;
    } scales[] = {{40, 304, "psi"}, {5, 17, "first conversion row"}, {40, 999, "no display unit"}};
    for (const tagFW_SENSORE& sensor : sensors) {
        for (const auto& sc : scales) {
            SCOPED_TRACE(sc.name);
            tagFW_SENSORE s = sensor;
            // Each sensor is retried with its base unit overwritten, so that it passes through the
            // psi conversion, the first 5 to 6 row, and the no-display-unit fallback.
            s.CODICE_UNITMIS_BASE = sc.base;
            ASSERT_EQ(ConvertDisplayUnit(s, kUnits, kConversions, words.data(), expected.data(),
                                         static_cast<LONG>(words.size()), sc.unit, 0, 0),
                      1);
            const DisplayScale scale = FindDisplayScale(sc.base, sc.unit, kUnits, kConversions, 0, 0);
            const float coefficients[5] = {s.COEFF_A0, s.COEFF_A1, s.COEFF_A2, s.COEFF_A3, s.COEFF_A4};
            got.back() = -9.0f;
            ConvertSensorPolynomial(coefficients, scale.multiplier, scale.addend, words.data(), got.data(),
                                    static_cast<LONG>(words.size()));
            // Bit patterns are compared rather than values, because NaN never equals NaN and 0
            // equals -0; the kernel must match those too.
            for (std::size_t w = 0; w < words.size(); ++w)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[w]), std::bit_cast<std::uint32_t>(expected[w]))
                    << "word " << w << ": " << got[w] << " vs " << expected[w];
            EXPECT_EQ(got.back(), -9.0f);
        }
    }
}

TEST(DisplayUnits, UnitLabels) {
    const struct {
        LONG type;
        const char* metric;
        const char* imperial;
    } cases[] = {
        {0, "rpm", "rpm"},   {77, "rpm", "rpm"},   {1, "km/h", "mph"},     {38, "km/h", "mph"},
        {93, "km/h", "mph"}, {5, "°C", "°F"},      {96, "°C", "°F"},       {45, "°C", "°F"},
        {10, "g", "g"},      {198, "g", "g"},      {42, "°/sec", "°/sec"}, {52, "bar", "PSI"},
        {97, "bar", "PSI"},  {90, "#", "#"},       {104, "#", "#"},        {68, "V", "V"},
        {76, "V", "V"},      {70, "keep", "keep"}, {-1, "keep", "keep"},
    };
    for (const auto& c : cases) {
        // Both strings start as keep, so types 70 and -1, which return 1 but write nothing, leave
        // that text in place.
        std::string metric = "keep", imperial = "keep";
        EXPECT_EQ(GetUnitLabel(c.type, metric, 0, 0, 0), 1);
        EXPECT_EQ(GetUnitLabel(c.type, imperial, 1, 1, 1), 1);
        EXPECT_EQ(metric, c.metric) << c.type;
        EXPECT_EQ(imperial, c.imperial) << c.type;
    }
}

TEST(DisplayUnits, DefaultFormats) {
    const struct {
        LONG type;
        const char* format;
        int decimals;
        const char* psiFormat;
        int psiDecimals;
    } cases[] = {
        {0, "%.0f", 0, "%.0f", 0},  {99, "%.0f", 0, "%.0f", 0}, {1000, "%.2f", 2, "%.2f", 2},
        {52, "%.1f", 1, "%.0f", 0}, {89, "%.1f", 1, "%.0f", 0}, {-1, "%.1f", 1, "%.1f", 1},
        {93, "%.1f", 1, "%.1f", 1}, {87, "%.3f", 3, "%.2f", 2}, {198, "%.3f", 3, "%.3f", 3},
        {2, "%.2f", 2, "%.2f", 2},
    };
    for (const auto& c : cases) {
        std::string format;
        // decimals starts at -1 to catch a type that sets no value. The last argument changes the
        // result only for some types, such as 52, 89 and 87.
        int decimals = -1;
        GetDefaultFormat(c.type, format, decimals, 0);
        EXPECT_EQ(format, c.format) << c.type;
        EXPECT_EQ(decimals, c.decimals) << c.type;
        GetDefaultFormat(c.type, format, decimals, 1);
        EXPECT_EQ(format, c.psiFormat) << c.type;
        EXPECT_EQ(decimals, c.psiDecimals) << c.type;
    }
}

} // namespace
