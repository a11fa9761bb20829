/*
 * Tests the sensor configuration cache: parsing unit texts, turning one raw word into a value,
 * scaling to a display unit, fetching database rows, and converting whole channels by
 * ConvertChannel and by ConvertChannelStretch. The fixture builds a configuration database in a
 * temporary folder with FillStandard and opens it through CQirFWGestioneDBConf. It then hands that
 * database to a fresh cache, so no test sees another's rows or tables. Some tests check the cache
 * against a sample-by-sample reference made from its own static pieces. Others check long channels
 * bit for bit against the same words converted in 1000-sample pieces, or damage unit texts and the
 * database file with fixed seeds so every run repeats.
 */
#include "analysis/rundata/QirSensorConfigCache.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ConfigDatabaseFixture.h"
#include "analysis/rundata/DisplayUnits.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"
#include "tests/support/TempDir.h"

using namespace trelvo;
using configfixture::ConfigFolder;

namespace {

using Params = std::array<float, kChannelParamCount>;
// Holds kChannelParamCount floats, all zero. Its data() is passed wherever a test does not set
// channel parameters of its own.
const Params kNoParams{};

// Sensors: thermocouple (5, base 20), wheel speed (1, base 30), pressure
// kernel (52, base 40), a polynomial pressure sender (2001, base 40:
// bar = 0.01 * x - 1), a degrees kernel (91, base 20), a polynomial with a
// large offset (3000, base 40); bar, psi and the fixed unit 204 (speed base).
void FillStandard(CDatabase& db) {
    configfixture::AddSensor(db, 5, 20);
    configfixture::AddSensor(db, 1, 30);
    configfixture::AddSensor(db, 52, 40);
    // Sensor 2001 is the polynomial sender: offset -1 and gain 0.01, so raw 300 gives 2 bar. The
    // polynomial cases in kChannelCases expect exactly that.
    configfixture::AddSensor(db, 2001, 40, 1, -1.0, 0.01);
    configfixture::AddSensor(db, 91, 20);
    // A gain of 0 makes sensor 3000 give its 5000 offset for any raw word. This is how
    // SensorWithoutRowUsesItsKernelNotThePreviousRow tells a leftover row from a kernel result.
    configfixture::AddSensor(db, 3000, 40, 1, 5000.0, 0.0);
    configfixture::AddDisplayUnit(db, 301, 40);
    configfixture::AddDisplayUnit(db, 304, 41);
    configfixture::AddDisplayUnit(db, 204, 30);
    // Conversion 1 maps base unit 40 onto itself. Conversion 2 maps 40 to 41 by 14.5039, so 2 bar
    // reads 29.0078 psi in the polynomial psi case.
    configfixture::AddConversion(db, 1, 40, 40, 1.0, 0.0);
    configfixture::AddConversion(db, 2, 40, 41, 14.5039, 0.0);
    // Curve 2 has the points (0, 0), (1000, 100) and (65535, 0). SensorRows reads 50 at 500 from
    // the first segment.
    configfixture::AddCurvePoint(db, 2, 0, 0, 0);
    configfixture::AddCurvePoint(db, 2, 1, 1000, 100);
    configfixture::AddCurvePoint(db, 2, 2, 65535, 0);
    // Set 3 fills slots 1, 2 and 4 and leaves slot 3 out. SensorRows expects 91 to be found and
    // 52, in slot 4, not to be found.
    db.ExecuteSQL(
        "INSERT INTO SET_SENSORI (ID_SET_SENSORI, DESCRIZIONE_SET, SENSORE_01, SENSORE_02, SENSORE_04)"
        " VALUES (3, 'T', 5, 91, 52)");
}

class SensorConfigCache : public ::testing::Test {
protected:
    // Members are built in declaration order. m_folder holds the database before m_conf opens it,
    // and the cache is made in the body only once the database is open.
    SensorConfigCache() : m_folder(FillStandard) {
        std::string error;
        EXPECT_EQ(m_conf.OpenConfigDatabase(m_folder.Folder(), &error), 1) << error;
        m_cache = std::make_unique<CQirSensorConfigCache>(m_conf.GetDatabase());
    }
    ConfigFolder m_folder;
    CQirFWGestioneDBConf m_conf;
    std::unique_ptr<CQirSensorConfigCache> m_cache;
};

// The cases expect the code in the first four characters after the last tab and the decimals in
// the fifth. A missing fifth digit means 1 decimal, and anything after the fifth is ignored, as in
// "03040 tail" giving 304 and 0. No tab gives 503 with the code left as it was. A tab followed by
// no digits gives 505 with code -1.
TEST(ParseUnitCode, Texts) {
    const struct {
        const char* text;
        int result;
        LONG code;
        int decimals;
    } cases[] = {
        {"km/h\t20112", 1, 2011, 2},  {"km/h\t2011", 1, 2011, 1},
        {"km/h", 503, 77, 1},         {"", 503, 77, 1},
        {"km/h\tab", 505, -1, 1},     {"x\t", 505, -1, 1},
        {"°C\t \t01000", 1, 100, 0},  {"x\t12", 1, 12, 1},
        {"x\t1234y", 1, 1234, 1},     {"x\t0304", 1, 304, 1},
        {"x\t03040 tail", 1, 304, 0}, {"\t\t99999", 1, 9999, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The odd starting values show which outputs each outcome writes. A 503 leaves code at 77,
        // while every case overwrites decimals.
        LONG code = 77;
        int decimals = -5;
        EXPECT_EQ(CQirSensorConfigCache::ParseUnitCode(c.text, code, decimals), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(decimals, c.decimals);
    }
}

// The rng has a fixed seed, so each run damages the same bytes.
TEST(ParseUnitCode, SurvivesDamagedTexts) {
    // Unit texts come from run files: damage a few bytes of real ones over many rounds.
    const std::string fixtures[] = {"°C\t01000", "km/h\t02011", "PSI\t03040", "bar\t03011", "rpm\t07010"};
    std::mt19937 rng(4242u);
    for (const std::string& fixture : fixtures) {
        for (int round = 0; round < 500; ++round) {
            std::string text = fixture;
            // One or two bytes are replaced per round, with any value from 0 to 255, including a
            // tab or a NUL.
            const int damages = 1 + static_cast<int>(rng() % 2);
            for (int d = 0; d < damages; ++d)
                text[rng() % text.size()] = static_cast<char>(rng() & 0xFF);
            LONG code = 0;
            int decimals = 0;
            const int result = CQirSensorConfigCache::ParseUnitCode(text, code, decimals);
            // Damage may only change the outcome among the three results seen in Texts. A parsed
            // code and decimals must stay within the bounds checked below.
            ASSERT_TRUE(result == 1 || result == 503 || result == 505) << result;
            if (result == 1) {
                ASSERT_GE(code, -999);
                ASSERT_LE(code, 9999);
                ASSERT_GE(decimals, -9);
                ASSERT_LE(decimals, 9);
            }
        }
    }
}

// Polynomial cases use 1 + 2x + 0.5x². Raw 10 gives 1 + 20 + 50 = 71. Raw 0xFFF6, read signed as
// -10, gives 1 - 20 + 50 = 31. Kernel 91 gives -10 for the same word.
TEST(RawToValue, MarkersOverflowAndPolynomial) {
    tagFW_SENSORE kernel;
    kernel.CODICE_SENSORE = 91; // degrees as they are
    tagFW_SENSORE poly;
    poly.CODICE_SENSORE = 2001;
    poly.FUNZIONE_O_SPEZZATA = 1;
    poly.COEFF_A0 = 1;
    poly.COEFF_A1 = 2;
    poly.COEFF_A2 = 0.5f;
    const struct {
        const tagFW_SENSORE* sensor;
        WORD raw;
        int result;
        float value;
    } cases[] = {
        {&kernel, 0xCFFE, 501, 9000000}, {&kernel, 0xCFFF, 502, 1000000}, {&kernel, 0xCFFD, 502, 1000000},
        {&kernel, 0x9000, 1, 32767},     {&kernel, 0xFFF6, 1, -10},       {&poly, 10, 1, 71},
        {&poly, 0xFFF6, 1, 31},          {&poly, 0xCFFE, 501, 9000000},
    };
    for (const auto& c : cases) {
        // The value starts at -1 so each case proves RawToValue writes it, marker cases included
        // (9000000 or 1000000).
        float value = -1;
        EXPECT_EQ(CQirSensorConfigCache::RawToValue(*c.sensor, kNoParams.data(), c.raw, value), c.result)
            << c.raw;
        EXPECT_FLOAT_EQ(value, c.value) << c.raw;
    }
}

// Raw 100 degrees reads 212 = 100·1.8 + 32 when the second byte is 1, and stays 100 when it is 0.
// Raw 2 on the pressure sensor reads 29 = 2·14.5 through the 40-to-41 row of psi's base unit. Unit
// 999 is in neither list and leaves 2 unchanged.
TEST(ScaleChannel, DisplayConversionAsGainAndOffset) {
    tagFW_SENSORE temperature;
    temperature.CODICE_SENSORE = 91;
    temperature.CODICE_UNITMIS_BASE = 20;
    tagFW_SENSORE speed;
    speed.CODICE_SENSORE = 1;
    speed.CODICE_UNITMIS_BASE = 30;
    tagFW_SENSORE pressure;
    pressure.CODICE_SENSORE = 91;
    pressure.CODICE_UNITMIS_BASE = 40;
    tagFW_UNITA_VISUALIZ psi;
    psi.CODICE_UNITA_VISUALIZZATA = 304;
    psi.CODE_UNITAMISURA_BASE = 41;
    tagFW_CONV_UNITA toPsi;
    toPsi.CODE_UNITAMIS_BASE_IN = 40;
    toPsi.CODE_UNITAMIS_BASE_OUT = 41;
    toPsi.COEFF_A1 = 14.5f;
    toPsi.COEFF_A0 = 0;
    const std::vector<tagFW_UNITA_VISUALIZ> units = {psi};
    const std::vector<tagFW_CONV_UNITA> conversions = {toPsi};
    const struct {
        const char* name;
        const tagFW_SENSORE* sensor;
        LONG unit;
        std::array<BYTE, 3> bytes;
        WORD raw;
        float expected;
    } cases[] = {
        {"fahrenheit", &temperature, 100, {0, 1, 0}, 100, 212},
        {"celsius", &temperature, 100, {1, 0, 1}, 100, 100},
        {"miles", &speed, 201, {1, 0, 0}, 1000, 62.13712f},
        {"miles byte 10", &speed, 204, {10, 0, 0}, 1000, 100},
        {"psi by the conversion rows", &pressure, 304, {0, 0, 0}, 2, 29},
        {"no display unit", &pressure, 999, {0, 0, 1}, 2, 2},
        {"marker", &temperature, 100, {0, 1, 0}, 0xCFFE, 0},
    };
    for (const auto& c : cases) {
        float out = -1;
        // Only one sample is converted, and every case must return 1, including the marker case,
        // which writes 0.
        EXPECT_EQ(CQirSensorConfigCache::ScaleChannel(*c.sensor, units, conversions, kNoParams.data(), &c.raw,
                                                      &out, 1, c.unit, c.bytes.data()),
                  1);
        EXPECT_FLOAT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(SensorConfigCache, SensorRows) {
    tagFW_SENSORE row;
    EXPECT_EQ(m_cache->FetchSensorRow(2001, row), 1);
    EXPECT_EQ(row.CODICE_SENSORE, 2001);
    EXPECT_EQ(row.FUNZIONE_O_SPEZZATA, 1);
    // A code missing from the database gives 400 rather than 1 or 0.
    EXPECT_EQ(m_cache->FetchSensorRow(4444, row), 400);

    EXPECT_EQ(m_cache->AddSensor(5), 1);
    // AddSensor of a missing code adds nothing, so only sensor 5 is counted next.
    EXPECT_EQ(m_cache->AddSensor(4444), 400);
    EXPECT_EQ(m_cache->SensorCount(), 1);
    EXPECT_EQ(m_cache->Sensors()[0].CODICE_SENSORE, 5);
    EXPECT_EQ(m_cache->ClearSensors(), 1);
    EXPECT_EQ(m_cache->SensorCount(), 0);

    EXPECT_EQ(m_cache->LoadDisplayUnitRows(), 1);
    // These are the three display units FillStandard writes: 301, 304 and 204.
    EXPECT_EQ(m_cache->DisplayUnits().size(), 3u);
    EXPECT_EQ(m_cache->LoadConversionRows(), 1);
    EXPECT_EQ(m_cache->Conversions().size(), 2u);

    float value = 0;
    // 500 lies halfway along the segment from (0, 0) to (1000, 100), giving 50.
    EXPECT_EQ(m_cache->LookupCurveValue(2, 500, value), 1);
    EXPECT_FLOAT_EQ(value, 50);
    // Read signed as -10, the word falls before the first point. The first segment's slope of 0.1
    // carries on to give -1.
    EXPECT_EQ(m_cache->LookupCurveValue(2, 0xFFF6, value), 1); // read signed: -10
    EXPECT_FLOAT_EQ(value, -1);
    // Curve 9 has no points and gives 0, with the value left unchecked.
    EXPECT_EQ(m_cache->LookupCurveValue(9, 500, value), 0);

    EXPECT_EQ(m_cache->IsSensorInSet(91, 3), 1);
    EXPECT_EQ(m_cache->IsSensorInSet(52, 3), 0); // after the -1 that ends the list
    // Set 8 does not exist, which gives 254 rather than 0.
    EXPECT_EQ(m_cache->IsSensorInSet(5, 8), 254);
}

TEST(SensorConfigCacheWithoutDatabase, ConvertsByKernelAndReportsQueries) {
    CQirSensorConfigCache cache(nullptr);
    tagFW_SENSORE row;
    EXPECT_EQ(cache.FetchSensorRow(5, row), 0);
    EXPECT_EQ(cache.AddSensor(5), 300);
    EXPECT_EQ(cache.LoadDisplayUnitRows(), 300);
    EXPECT_EQ(cache.CreateSensorRecordset(nullptr), 0);
    const WORD raw[] = {1000};
    const BYTE bytes[] = {0, 1, 0};
    float out = 0;
    EXPECT_EQ(cache.ConvertChannel(5, kNoParams.data(), "°C\t01000", bytes, raw, 1, &out), 1);
    EXPECT_NEAR(out, 572.0882f, 1e-3);
}

// Describes one whole-channel case: sensor code, unit text as read from a run, the three settings
// bytes, one raw word, and the expected first output.
struct ChannelCase {
    const char* name;
    LONG sensor;
    const char* unitText;
    std::array<BYTE, 3> bytes;
    WORD raw;
    float expected;
};

// Metric, imperial and the fixed display unit, through the database rows.
const ChannelCase kChannelCases[] = {
    {"thermocouple metric", 5, "°C\t01000", {0, 0, 0}, 1000, 300.049f},
    {"thermocouple fahrenheit", 5, "°F\t01020", {1, 1, 1}, 1000, 572.0882f},
    {"speed metric", 1, "km/h\t02011", {0, 0, 0}, 1000, 100},
    {"speed miles", 1, "mph\t02031", {1, 1, 1}, 1000, 62.13712f},
    {"pressure kernel bar", 52, "bar\t03011", {0, 0, 0}, 2048, 2.6547332f},
    {"pressure kernel psi by its unit", 52, "PSI\t03040", {0, 0, 0}, 2048, 38.503979f},
    {"polynomial bar", 2001, "bar\t03011", {1, 1, 1}, 300, 2},
    {"polynomial psi", 2001, "PSI\t03040", {0, 0, 0}, 300, 29.0078f},
    {"unit text without a code: kernel with the psi byte", 52, "bar", {0, 0, 1}, 2048, 38.503979f},
    {"fixed mode temperature keeps fahrenheit", 5, "°C\t01000", {10, 1, 0}, 1000, 572.0882f},
    {"fixed mode speed stays km/h", 1, "mph\t02031", {10, 1, 1}, 1000, 100},
    {"fixed mode polynomial: no conversion to 204", 2001, "PSI\t03040", {10, 0, 0}, 300, 2},
};

// Three words are converted into four floats. out[3] = -9 catches a write past the count, and the
// marker word must come out 0 on this road.
TEST_F(SensorConfigCache, ConvertChannelMetricAndImperial) {
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.name);
        const WORD raw[] = {c.raw, 0xCFFE, 0x9000};
        float out[4] = {-1, -1, -1, -9};
        EXPECT_EQ(
            m_cache->ConvertChannel(c.sensor, kNoParams.data(), c.unitText, c.bytes.data(), raw, 3, out), 1);
        // The tolerance is 1e-4 relative to the expected value, never tighter than 1e-4 absolute.
        EXPECT_NEAR(out[0], c.expected, 1e-4f * std::max(1.0f, std::fabs(c.expected)));
        EXPECT_EQ(out[1], 0.0f); // a marker is 0 on the whole-channel road
        EXPECT_EQ(out[3], -9.0f);
    }
}

// Sensor 3000's row gives 5000 for any word. Code 92 has no row, so 300 must come out as 30 by its
// kernel. SensorCount stays 0 because ConvertChannel leaves the list of added sensors alone.
TEST_F(SensorConfigCache, SensorWithoutRowUsesItsKernelNotThePreviousRow) {
    const BYTE bytes[] = {0, 0, 0};
    const WORD raw[] = {300};
    float out = 0;
    // A polynomial sensor first: its row stays in the cache's first slot.
    ASSERT_EQ(m_cache->ConvertChannel(3000, kNoParams.data(), "bar\t03011", bytes, raw, 1, &out), 1);
    EXPECT_FLOAT_EQ(out, 5000);
    // Code 92 has no row: tenths of a degree by its kernel, not 5000 from the row before.
    ASSERT_EQ(m_cache->ConvertChannel(92, kNoParams.data(), "°C\t01001", bytes, raw, 1, &out), 1);
    EXPECT_FLOAT_EQ(out, 30);
    EXPECT_EQ(m_cache->SensorCount(), 0);
    // 3000 is converted again so that its row is the last one seen before the stretch road is
    // checked for code 92.
    ASSERT_EQ(m_cache->ConvertChannel(3000, kNoParams.data(), "bar\t03011", bytes, raw, 1, &out), 1);
    ASSERT_EQ(m_cache->ConvertChannelStretch(92, kNoParams.data(), "°C\t01001", bytes, raw, 1, &out), 1);
    EXPECT_FLOAT_EQ(out, 30);
}

// The stretch conversion as it is defined sample by sample.
std::vector<float> StretchReference(CQirSensorConfigCache& cache, const tagFW_SENSORE& sensor,
                                    const Params& p, const std::string& unitText,
                                    const std::array<BYTE, 3>& bytes, const std::vector<WORD>& raw) {
    // Unit 204 and speed byte 10 stand for fixed mode. They are kept only when the first byte is
    // 10, and then the unit text is never parsed.
    LONG unit = 204;
    BYTE speed = 10;
    std::vector<float> out(raw.size());
    if (bytes[0] != 10) {
        int decimals = 0;
        const int parsed = CQirSensorConfigCache::ParseUnitCode(unitText, unit, decimals);
        // An unparseable unit text skips the display rows entirely. The reference then converts
        // with ConvertRawSamples from the sensor code and the three bytes.
        if (parsed != 1) {
            ConvertRawSamples(static_cast<SHORT>(sensor.CODICE_SENSORE), raw.data(), out.data(), p.data(),
                              static_cast<LONG>(raw.size()), bytes[0], bytes[1], bytes[2], nullptr, 1, 0);
            return out;
        }
        speed = bytes[0];
    }
    // Rows are loaded on each call, so the reference converts with the same display units and
    // conversions the cache reads from the fixture database.
    cache.LoadDisplayUnitRows();
    cache.LoadConversionRows();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        float value = 0;
        // A word RawToValue does not accept keeps the value it produced, so markers pass through
        // unconverted. For example, 0xCFFE stays 9000000.
        if (CQirSensorConfigCache::RawToValue(sensor, p.data(), raw[i], value) == 1)
            ConvertValueToDisplayUnit(sensor, unit, cache.DisplayUnits(), cache.Conversions(), speed,
                                      bytes[1], value, out[i]);
        else
            out[i] = value;
    }
    return out;
}

TEST_F(SensorConfigCache, StretchMatchesSampleBySampleReference) {
    std::mt19937 rng(77u);
    // The edge words come first: the three markers, the extremes of both signs and their
    // neighbours. 200 random words from a fixed seed follow.
    std::vector<WORD> raw = {0xCFFE, 0xCFFF, 0xCFFD, 0x9000, 0x8001, 0xCFFC, 0x0000, 0xFFFF, 0xD000, 0x7FFF};
    for (int i = 0; i < 200; ++i)
        raw.push_back(static_cast<WORD>(rng() & 0xFFFF));
    const std::vector<WORD> original = raw;
    // These parameters differ from kNoParams, so kernels that read channel parameters are checked
    // with values in them.
    const Params p = {0.5f, 2, -666, 3, 4};
    const struct {
        LONG sensor;
        const char* unitText;
        std::array<BYTE, 3> bytes;
    } cases[] = {
        {5, "°C\t01000", {0, 1, 0}},     {1, "mph\t02031", {1, 0, 0}},     {52, "PSI\t03040", {0, 0, 0}},
        {2001, "PSI\t03040", {0, 0, 0}}, {2001, "bar\t03011", {10, 0, 0}}, {91, "°F", {0, 1, 0}},
        {1, "km/h\t02011", {10, 1, 1}},  {52, "bar\tzz", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sensor) + " " + c.unitText);
        tagFW_SENSORE sensor;
        ASSERT_EQ(m_cache->FetchSensorRow(c.sensor, sensor), 1);
        const std::vector<float> expected = StretchReference(*m_cache, sensor, p, c.unitText, c.bytes, raw);
        // One extra float holding -3 catches a write past the count.
        std::vector<float> out(raw.size() + 1, -3.0f);
        ASSERT_EQ(m_cache->ConvertChannelStretch(c.sensor, p.data(), c.unitText, c.bytes.data(), raw.data(),
                                                 static_cast<LONG>(raw.size()), out.data()),
                  1);
        for (std::size_t i = 0; i < raw.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i;
        EXPECT_EQ(out.back(), -3.0f);
        // The raw words are compared with the copy, so the stretch road must not change its input.
        EXPECT_EQ(raw, original); // never saturated in place
    }
    // Marker values survive the stretch conversion.
    std::vector<float> out(3);
    const BYTE metric[] = {0, 0, 0};
    m_cache->ConvertChannelStretch(5, p.data(), "°C\t01000", metric, raw.data(), 3, out.data());
    EXPECT_EQ(out[0], 9000000.0f);
    EXPECT_EQ(out[1], 1000000.0f);
    EXPECT_EQ(out[2], 1000000.0f);
}

TEST(SensorConfigCacheLoads, OnlyTheFirstThousandDisplayUnits) {
    const ConfigFolder folder([](CDatabase& db) {
        // All 1200 rows go in within one transaction.
        db.BeginTrans();
        for (int code = 1; code <= 1200; ++code)
            configfixture::AddDisplayUnit(db, code, 40);
        db.CommitTrans();
    });
    CQirFWGestioneDBConf conf;
    ASSERT_EQ(conf.OpenConfigDatabase(folder.Folder()), 1);
    CQirSensorConfigCache cache(conf.GetDatabase());
    EXPECT_EQ(cache.LoadDisplayUnitRows(), 1);
    // Only 1000 of the 1200 rows load, in code order, so the first is 1 and the last is 1000.
    ASSERT_EQ(cache.DisplayUnits().size(), 1000u);
    EXPECT_EQ(cache.DisplayUnits()[0].CODICE_UNITA_VISUALIZZATA, 1);
    EXPECT_EQ(cache.DisplayUnits()[999].CODICE_UNITA_VISUALIZZATA, 1000);
}

TEST(SensorConfigCacheLoads, DamagedDatabaseNeverFaults) {
    // Damage a small fraction of the bytes of a configuration database over
    // many rounds: opening fails cleanly, or every conversion still answers 1.
    const ConfigFolder source(FillStandard);
    // The undamaged file is read once and copied fresh for each round.
    const std::string pristine = testsupport::TempDir::Read(source.DatabasePath());
    ASSERT_FALSE(pristine.empty());
    std::mt19937 rng(1357u);
    int opened = 0;
    for (int round = 0; round < 60; ++round) {
        testsupport::TempDir dir;
        std::string bytes = pristine;
        // Damage scales with the file's size. A 40000-byte file gets 1 + 10 = 11 bytes replaced
        // per round.
        const std::size_t damages = 1 + bytes.size() / 4000;
        for (std::size_t d = 0; d < damages; ++d)
            bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xFF);
        dir.Write(configfixture::kDatabaseName, bytes);

        CQirFWGestioneDBConf conf;
        std::string error;
        // Opening may fail, but it must then explain why in the error text.
        if (conf.OpenConfigDatabase(dir.Path() + "/", &error) != 1) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++opened;
        CQirSensorConfigCache cache(conf.GetDatabase());
        const WORD raw[] = {1000, 0xCFFE, 0x9000};
        const std::array<BYTE, 3> settings[] = {{0, 0, 0}, {10, 1, 1}};
        // 4444 has no row even in an undamaged database.
        for (LONG sensor : {5, 1, 52, 2001, 3000, 4444}) {
            for (const std::array<BYTE, 3>& setting : settings) {
                // out[3] stays -2 on both roads unless a call writes past three samples.
                float out[4] = {0, 0, 0, -2};
                ASSERT_EQ(
                    cache.ConvertChannel(sensor, kNoParams.data(), "bar\t03011", setting.data(), raw, 3, out),
                    1);
                ASSERT_EQ(cache.ConvertChannelStretch(sensor, kNoParams.data(), "bar\t03011", setting.data(),
                                                      raw, 3, out),
                          1);
                ASSERT_EQ(out[3], -2.0f);
            }
        }
        float value = 0;
        // Results are ignored: these calls must only return on a damaged database.
        cache.LookupCurveValue(2, 500, value);
        cache.IsSensorInSet(5, 3);
    }
    // If no round opens, the conversions inside the loop never ran.
    EXPECT_GT(opened, 0); // some damaged files must still open, or the conversions went untested
}

} // namespace

// Long channels go through a table of every word's value, short pieces through
// the kernels: both give the same bits, on both roads, for kernel sensors,
// polynomial sensors and sensors without a row, and again once the table is kept.
// A table is made for the chunks of words a channel's samples use: a later
// channel of the same conversion with words elsewhere gets the chunks it
// lacks, each with the kernel's values.
TEST_F(SensorConfigCache, TablesGrowByTheChunksTheSamplesUse) {
    // The seed is fixed, so the narrow and wide words repeat from run to run.
    std::mt19937 rng(17u);
    // Parameters are nonzero, so kernels that read them are compared with real values.
    const Params p = {2048, 2, 4096, 3, 4};
    const struct {
        LONG sensor;
        const char* unitText;
    } cases[] = {{5, "°C\t01000"}, {2001, "PSI\t03040"}, {90, "gear\t0000"}, {12, "x\t09013"}};
    const BYTE bytes[3] = {0, 0, 0};
    // Twelve-bit samples (one chunk), then any words with markers (every chunk).
    std::vector<WORD> narrow(40000), wide(40000);
    for (WORD& w : narrow)
        w = static_cast<WORD>(rng() & 0x0FFF);
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = i % 101 == 0 ? static_cast<WORD>(0xCFFD + i % 3) : static_cast<WORD>(rng() & 0xFFFF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        // Each case starts with no tables, so the first narrow pass builds them from nothing.
        m_cache->DropConversionTables();
        // The second narrow pass comes after the wide one has added chunks, and must still give
        // the kernel's bits.
        for (const std::vector<WORD>* raw : {&narrow, &wide, &narrow}) {
            const LONG n = static_cast<LONG>(raw->size());
            std::vector<float> expected(raw->size()), out(raw->size());
            // Pieces this short go through the kernels, without a table.
            for (LONG first = 0; first < n; first += 1000) {
                // A fresh cache per piece keeps every expected value off any table the shared
                // cache holds.
                CQirSensorConfigCache direct(m_conf.GetDatabase());
                ASSERT_EQ(direct.ConvertChannel(c.sensor, p.data(), c.unitText, bytes, raw->data() + first,
                                                std::min<LONG>(1000, n - first), expected.data() + first),
                          1);
            }
            ASSERT_EQ(m_cache->ConvertChannel(c.sensor, p.data(), c.unitText, bytes, raw->data(), n, out.data()),
                      1);
            for (std::size_t i = 0; i < raw->size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected[i]))
                    << "sample " << i << " word " << (*raw)[i];
        }
    }
}

TEST_F(SensorConfigCache, LongChannelsThroughTablesMatchTheKernels) {
    std::mt19937 rng(99u);
    // 70000 random words, with every 97th set to a marker by i % 3 below.
    std::vector<WORD> raw(70000);
    for (WORD& w : raw)
        w = static_cast<WORD>(rng() & 0xFFFF);
    for (std::size_t i = 0; i < raw.size(); i += 97)
        raw[i] = static_cast<WORD>(0xCFFD + i % 3);
    const Params p = {2048, 2, 4096, 3, 4};
    const struct {
        LONG sensor;
        const char* unitText;
        std::array<BYTE, 3> bytes;
    } cases[] = {
        {5, "°F\t01020", {1, 1, 1}},      {52, "PSI\t03040", {0, 0, 0}}, {2001, "PSI\t03040", {0, 0, 0}},
        {2001, "bar\t03011", {10, 0, 0}}, {81, "°C", {0, 1, 0}},         {12, "x\t09013", {0, 0, 0}},
        {1, "mph\t02031", {1, 0, 0}},     {90, "gear\t0000", {0, 0, 0}}, {3000, "bar\t03011", {0, 0, 0}},
    };
    const LONG n = static_cast<LONG>(raw.size());
    // Both roads are checked against their own piecewise results, not against each other.
    for (bool stretch : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.sensor) + " " + c.unitText + (stretch ? " stretch" : ""));
            auto convert = [&](const WORD* r, LONG count, float* out) {
                return stretch ? m_cache->ConvertChannelStretch(c.sensor, p.data(), c.unitText,
                                                                c.bytes.data(), r, count, out)
                               : m_cache->ConvertChannel(c.sensor, p.data(), c.unitText, c.bytes.data(), r,
                                                         count, out);
            };
            std::vector<float> expected(raw.size());
            for (LONG first = 0; first < n; first += 1000) {
                // Tables are dropped before each 1000-word piece, so expected values never come
                // from a table.
                m_cache->DropConversionTables(); // pieces this short go through the kernels
                ASSERT_EQ(
                    convert(raw.data() + first, std::min<LONG>(1000, n - first), expected.data() + first), 1);
            }
            // The second round converts with the table the first round left in the cache.
            for (int round = 0; round < 2; ++round) {
                std::vector<float> out(raw.size() + 1, -3.0f);
                ASSERT_EQ(convert(raw.data(), n, out.data()), 1);
                for (std::size_t i = 0; i < raw.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected[i]))
                        << "sample " << i << " round " << round;
                // The extra float must still hold -3 after a 70000-sample conversion.
                EXPECT_EQ(out.back(), -3.0f);
            }
        }
    }
}
