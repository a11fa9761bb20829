// The configuration database the suite ships, built from its SQL the way the
// build does (every *.sql of its folder in name order).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfigDatabaseFixture.h"
#include "analysis/rundata/DisplayUnits.h"
#include "analysis/rundata/KXRecSetFwSensori.h"
#include "analysis/rundata/KXRecSetPuntiSpezzateTab.h"
#include "analysis/rundata/KXRecSetSetSensori.h"
#include "analysis/rundata/KXRecSetSetUnitaMisuraVisualiz.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"
#include "platform/Text.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

using namespace trelvo;
namespace fs = std::filesystem;

namespace {

// The database is built once per suite into a shared temp folder. Each test then reopens it and
// gets a new sensor cache, so state held in the cache does not carry from one test to the next.
class ShippedConfigDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A raw static pointer because the folder must outlive every test of the suite.
        // TearDownTestSuite deletes it and resets it to null.
        s_dir = new testsupport::TempDir();
        ASSERT_TRUE(testsupport::BuildShippedDatabase(s_dir->File(configfixture::kDatabaseName),
                                                      "DATABASE/Configs_20800QIR.mdb"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        std::string error;
        // The folder path is passed with a trailing slash. A return of 1 means success; otherwise
        // the error text is printed.
        ASSERT_EQ(m_conf.OpenConfigDatabase(s_dir->Path() + "/", &error), 1) << error;
        m_cache = std::make_unique<CQirSensorConfigCache>(m_conf.GetDatabase());
    }

    // Reads every FW_SENSORI row. The loop stops when a move fails or the record set reaches EOF.
    // Each row is first added empty, then filled in place by GetRow.
    std::vector<tagFW_SENSORE> AllSensors() {
        std::vector<tagFW_SENSORE> rows;
        CKXRecSetFwSensori rs(m_conf.GetDatabase());
        EXPECT_TRUE(rs.QueryAll());
        for (int ok = rs.SafeMoveFirst(); ok && !rs.IsEOF(); ok = rs.SafeMoveNext()) {
            rows.emplace_back();
            rs.GetRow(rows.back());
        }
        return rows;
    }

    static testsupport::TempDir* s_dir;
    CQirFWGestioneDBConf m_conf;
    std::unique_ptr<CQirSensorConfigCache> m_cache;
};

testsupport::TempDir* ShippedConfigDatabase::s_dir = nullptr;

// Channel parameters that make each kernel family meaningful.
std::array<float, 5> TypicalParams(LONG code) {
    // Codes not listed get five zeros.
    switch (code) {
    case 7:
        return {410, 1, 3686, 0, 0}; // 0.5 V .. 4.5 V span
    case 8:
        return {2048, 0, -100, 4096, 100}; // +-100 mm about the centre
    case 10:
    case 11:
    case 78:
    case 79:
    case 198:
    case 42:
        return {2048, 0, 0, 0, 0};
    case 17:
    case 72:
        return {0.5f, 0, 4.5f, 10, 0};
    case 18:
    case 73:
    case 46:
    case 74:
        return {0, 0, 50, 10, 0};
    case 19:
    case 20:
    case 70:
        return {0.1f, 0, 0, 0, 0};
    case 30:
        return {0, 1, 40.96f, 0, 0};
    case 38:
        return {410, 0.2f, 3686, 1, 0};
    case 86:
    case 1000:
        return {0, 0.02f, 0, 0, 0};
    case 999:
        return {0, 100, 0, 0, 0};
    default:
        return {};
    }
}

// Column names are upper-cased on both sides so only letter case may differ. The vectors are
// compared whole, so column order must match too.
TEST_F(ShippedConfigDatabase, SharedTablesHaveTheAgreedColumns) {
    // Compare with the column lists the test-side builder writes for each table.
    testsupport::TempDir dir;
    CDatabase reference;
    configfixture::CreateEmpty(reference, dir.File("reference.mdb"));
    reference.ExecuteSQL(configfixture::SchemaSql());
    for (const char* table :
         {"FW_SENSORI", "FW_CONVERSIONI_UNITABASE", "FW_UNITABASE", "FW_UNITAMISURA_VISUALIZ",
          "TAB_PUNTI_SPEZZATE", "SET_SENSORI", "SET_UNITAMISURA_VISUALIZ"}) {
        std::vector<std::string> expected = reference.GetTableColumns(table);
        std::vector<std::string> shipped = m_conf.GetDatabase()->GetTableColumns(table);
        for (std::string& c : expected)
            c = platform::ToUpperAscii(c);
        for (std::string& c : shipped)
            c = platform::ToUpperAscii(c);
        EXPECT_EQ(shipped, expected) << table;
    }
}

// Codes -1 to 1100 are each tried through the conversion kernel with one sample. When the kernel
// leaves the unknown flag at 0 it knows the code, so a sensor row must exist for it.
TEST_F(ShippedConfigDatabase, EveryKernelCodeHasASensorRow) {
    std::vector<int> missing;
    for (int code = -1; code <= 1100; ++code) {
        const WORD raw = 100;
        float out = 0;
        BYTE unknown = 0;
        ConvertRawSamples(static_cast<SHORT>(code), &raw, &out, nullptr, 1, 0, 0, 0, &unknown, 1, 0);
        tagFW_SENSORE row;
        if (unknown == 0 && m_cache->FetchSensorRow(code, row) != 1) missing.push_back(code);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Checks every row: a unique code, a non-empty description, a display scale start below its end,
// and valid minimum and maximum rate codes. Rows whose FUNZIONE_O_SPEZZATA is not 1 must also have
// a kernel.
TEST_F(ShippedConfigDatabase, EverySensorRowConvertsASample) {
    const std::vector<tagFW_SENSORE> sensors = AllSensors();
    ASSERT_GE(sensors.size(), 58u);
    std::set<LONG> codes;
    for (const tagFW_SENSORE& s : sensors) {
        SCOPED_TRACE(s.ETICHETTA_COD_SENS);
        EXPECT_TRUE(codes.insert(s.CODICE_SENSORE).second);
        EXPECT_FALSE(s.DESCRIZIONE.empty());
        EXPECT_LT(s.DEFAULT_INI_SCALA_VIS_SENSORE, s.DEFAULT_FINE_SCALA_VIS_SENSORE);
        SHORT hz = 0;
        EXPECT_EQ(GetRateHz(s.CODE_FREQ_MIN_SENSORE, hz), 1);
        EXPECT_EQ(GetRateHz(s.CODE_FREQ_MAX_SENSORE, hz), 1);
        if (s.FUNZIONE_O_SPEZZATA != 1) {
            // Starts at 1 so the check proves the kernel cleared the flag.
            BYTE unknown = 1;
            const WORD raw = 100;
            float out = 0;
            ConvertRawSamples(static_cast<SHORT>(s.CODICE_SENSORE), &raw, &out, nullptr, 1, 0, 0, 0, &unknown,
                              1, 0);
            EXPECT_EQ(unknown, 0) << "no kernel for sensor code " << s.CODICE_SENSORE;
        }

        // A mid-scale sample, a marker and an overflow sample, in metric and imperial units.
        const std::array<float, 5> params = TypicalParams(s.CODICE_SENSORE);
        // A mid-scale sample, a 501 marker and a 507 overflow. Only outputs 0 and 2 are required
        // to be finite; the marker's output is not checked.
        const WORD raw[] = {2048, 0xCFFE, 0x9000};
        for (const std::array<BYTE, 3>& bytes :
             {std::array<BYTE, 3>{0, 0, 0}, std::array<BYTE, 3>{1, 1, 1}}) {
            float out[3] = {NAN, NAN, NAN};
            ASSERT_EQ(m_cache->ConvertChannel(s.CODICE_SENSORE, params.data(), "x\t09991", bytes.data(), raw,
                                              3, out),
                      1);
            EXPECT_TRUE(std::isfinite(out[0])) << s.CODICE_SENSORE;
            EXPECT_TRUE(std::isfinite(out[2])) << s.CODICE_SENSORE;
            // The count stays 1 even though each sensor of the loop passes through this same
            // cache.
            EXPECT_EQ(m_cache->SensorCount(), 1);
        }
    }
}

// The display-unit and conversion rows are loaded first because ConvertValueToDisplayUnit is
// handed them. Each sensor's unit set is a list ended by -1 and must not be empty.
TEST_F(ShippedConfigDatabase, SensorUnitsAreReachable) {
    // Every display unit offered to a sensor either is reached through the
    // unit settings (temperature, speed) or has a conversion row from the
    // sensor's base unit.
    m_cache->LoadDisplayUnitRows();
    m_cache->LoadConversionRows();
    CKXRecSetSetUnitaMisuraVisualiz sets(m_conf.GetDatabase());
    for (const tagFW_SENSORE& s : AllSensors()) {
        SCOPED_TRACE(s.ETICHETTA_COD_SENS);
        ASSERT_TRUE(sets.QueryBySetId(s.SET_UNITAMIS_VISUALIZZ) && !sets.IsEmpty());
        tagSET_UNITA set;
        sets.GetRow(set);
        ASSERT_NE(set.UNITA[0], -1);
        for (LONG unit : set.UNITA) {
            if (unit == -1) break;
            float out = 0;
            EXPECT_EQ(ConvertValueToDisplayUnit(s, unit, m_cache->DisplayUnits(), m_cache->Conversions(), 0,
                                                0, 1.0f, out),
                      1)
                << "unit " << unit;
        }
    }
}

// Sensors are mapped by code. Set ids 1 to 20 are scanned, missing or empty sets are skipped, and
// every code a set lists must name a sensor row.
TEST_F(ShippedConfigDatabase, SetsAndCurvesNameRealRows) {
    std::map<LONG, tagFW_SENSORE> byCode;
    for (const tagFW_SENSORE& s : AllSensors())
        byCode[s.CODICE_SENSORE] = s;

    CKXRecSetSetSensori sets(m_conf.GetDatabase());
    int listed = 0;
    for (unsigned id = 1; id <= 20; ++id) {
        if (!sets.QueryBySetId(id) || sets.IsEmpty()) continue;
        tagSET_SENSORI set;
        sets.GetRow(set);
        for (LONG code : set.SENSORE) {
            if (code == -1) break;
            EXPECT_TRUE(byCode.count(code)) << "set " << id << " code " << code;
            ++listed;
        }
    }
    // Only the total number of listed codes is compared, not which codes appear.
    EXPECT_EQ(listed, static_cast<int>(byCode.size()) - 1); // all but the raw sensor (-1 ends a list)

    // A sensor's curve is its kernel's table: same values (the kernel adds 0.049).
    int curves = 0;
    for (const auto& [code, sensor] : byCode) {
        // A FUNZIONE_O_SPEZZATA of 2 or more is taken as the curve id passed to LookupCurveValue.
        if (sensor.FUNZIONE_O_SPEZZATA < 2) continue;
        ++curves;
        SCOPED_TRACE(code);
        for (WORD sample : {300, 700, 1200, 1700, 2500, 3100}) {
            float curveValue = 0, kernelValue = 0;
            ASSERT_EQ(m_cache->LookupCurveValue(sensor.FUNZIONE_O_SPEZZATA, sample, curveValue), 1);
            ConvertRawSamples(static_cast<SHORT>(code), &sample, &kernelValue, nullptr, 1, 0, 0, 0, nullptr,
                              1, 0);
            const float tableUnits =
                code == 84 ? 10.0f : 1.0f; // the oil pressure curve is in tenths of a bar
            // For example, a kernel result of 3.5 bar for code 84 becomes 35 tenths, and 35 -
            // 0.049 must be within 0.01 of the curve value.
            EXPECT_NEAR(kernelValue * tableUnits - 0.049f, curveValue, 0.01f) << sample;
        }
    }
    // At least three sensors must use a curve.
    EXPECT_GE(curves, 3);
}

TEST_F(ShippedConfigDatabase, PhysicalValuesInMetricAndImperial) {
    const struct {
        const char* name;
        LONG sensor;
        std::array<float, 5> params;
        const char* unitText;
        std::array<BYTE, 3> bytes;
        WORD raw;
        float expected;
        float tolerance;
    } cases[] = {
        {"engine speed", 0, {}, "rpm\t07010", {0, 0, 0}, 12000, 12000, 0},
        {"engine speed imperial", 0, {}, "rpm\t07010", {1, 1, 1}, 12000, 12000, 0},
        {"thermocouple", 5, {}, "°C\t01000", {0, 0, 0}, 1000, 300.049f, 0.001f},
        {"thermocouple fahrenheit", 5, {}, "°F\t01020", {0, 1, 0}, 1000, 572.09f, 0.01f},
        {"wheel speed", 1, {}, "km/h\t02011", {0, 0, 0}, 1500, 150, 0.001f},
        {"wheel speed miles", 1, {}, "mph\t02031", {1, 0, 0}, 1500, 93.2057f, 0.001f},
        {"oil pressure bar", 2001, {}, "bar\t03011", {0, 0, 0}, 3686, 10.0f, 0.01f},
        {"oil pressure psi", 2001, {}, "PSI\t03040", {0, 0, 0}, 3686, 145.0f, 0.2f},
        {"oil pressure kPa", 2001, {}, "kPa\t03020", {0, 0, 0}, 3686, 1000.0f, 1.0f},
        {"lateral acceleration", 10, {2048, 0, 0, 0, 0}, "g\t04012", {0, 0, 0}, 2485, 1.0f, 1e-4f},
        {"lateral acceleration m/s2",
         10,
         {2048, 0, 0, 0, 0},
         "m/s2\t04021",
         {0, 0, 0},
         2485,
         9.80665f,
         1e-3f},
        {"battery", 76, {}, "V\t06012", {0, 0, 0}, 4096, 12.25f, 1e-4f},
        {"lambda as air-fuel ratio", 12, {}, "AFR\t09021", {0, 0, 0}, 700, 11.118f, 0.01f},
        {"suspension inches", 8, {2048, 0, -100, 4096, 100}, "in\t11022", {0, 0, 0}, 3072, 1.9685f, 1e-3f},
    };
    // Each case converts a single sample through ConvertChannel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float out = 0;
        ASSERT_EQ(
            m_cache->ConvertChannel(c.sensor, c.params.data(), c.unitText, c.bytes.data(), &c.raw, 1, &out),
            1);
        EXPECT_NEAR(out, c.expected, c.tolerance);
    }
}

} // namespace
