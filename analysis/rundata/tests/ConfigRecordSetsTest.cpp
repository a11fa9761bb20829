// The seven record sets on the configuration database.
#include <gtest/gtest.h>

#include <string>

#include "ConfigDatabaseFixture.h"
#include "analysis/rundata/KXRecSetFwConversioniUnitaBase.h"
#include "analysis/rundata/KXRecSetFwSensori.h"
#include "analysis/rundata/KXRecSetFwUnitaBase.h"
#include "analysis/rundata/KXRecSetFwUnitaMisuraVisualiz.h"
#include "analysis/rundata/KXRecSetPuntiSpezzateTab.h"
#include "analysis/rundata/KXRecSetSetSensori.h"
#include "analysis/rundata/KXRecSetSetUnitaMisuraVisualiz.h"
#include "analysis/rundata/QirFWGestioneDBConf.h"

using namespace trelvo;
using configfixture::ConfigFolder;

namespace {

// Opens a fixture's database through CQirGestioneDBConf; every record set in a test then shares
// that one connection through Db().
class ConfigRecordSets : public ::testing::Test {
protected:
    void Open(const ConfigFolder& folder) {
        std::string error;
        // A failed open stops the test and prints the error text the opener filled in.
        ASSERT_EQ(m_conf.OpenConfigDatabase(folder.Folder(), &error), 1) << error;
    }
    CDatabase* Db() { return m_conf.GetDatabase(); }
    CQirFWGestioneDBConf m_conf;
};

// The record sets are built with no database, so only their fixed texts are checked and nothing is
// queried.
TEST_F(ConfigRecordSets, SelectTexts) {
    CKXRecSetFwConversioniUnitaBase conversions(nullptr);
    EXPECT_EQ(conversions.m_strSelect, "select CONTATORE, CODE_CONVERSIONE, CODE_UNITAMIS_BASE_IN, "
                                       "CODE_UNITAMIS_BASE_OUT, COEFF_A1, COEFF_A0 "
                                       "from [FW_CONVERSIONI_UNITABASE]");
    CKXRecSetFwSensori sensors(nullptr);
    // rfind with position 0 matches only at the start, so this checks that the select begins with
    // the text given.
    EXPECT_EQ(sensors.m_strSelect.rfind("select counter, CODICE_SENSORE, ", 0), 0u);
    EXPECT_NE(sensors.m_strSelect.find(", ECCEZIONE from [FW_SENSORI]"), std::string::npos);
    CKXRecSetSetUnitaMisuraVisualiz unitSets(nullptr);
    EXPECT_EQ(
        unitSets.m_strSelect,
        "select CONTATORE, ID_SET_UNITA, DESCRIZIONE_SET, UNITA_01, UNITA_02, UNITA_03, UNITA_04, UNITA_05, "
        "UNITA_06, UNITA_07, UNITA_08, UNITA_09, UNITA_10 from [SET_UNITAMISURA_VISUALIZ]");
    CKXRecSetSetSensori sets(nullptr);
    EXPECT_NE(sets.m_strSelect.find("DESCRIZIONE_SET, SENSORE_01, SENSORE_02, "), std::string::npos);
    EXPECT_NE(sets.m_strSelect.find(", SENSORE_50 from [SET_SENSORI]"), std::string::npos);
    // The default SQL and connect string are checked exactly as the class holds them.
    EXPECT_EQ(CKXRecSetPuntiSpezzateTab(nullptr).GetDefaultSQL(), "[PUNTI_SENSORI_PERSONALIZZATI]");
    EXPECT_EQ(sensors.GetDefaultConnect(), "ODBC;DSN=Database di Microsoft Access");
}

TEST_F(ConfigRecordSets, SensorRowCopiesEveryBoundColumn) {
    const ConfigFolder folder([](CDatabase& db) {
        // A positional insert sets every column, COUNTER included, so m_COUNTER must read 7. The
        // floating values are exact in float (0.5, 0.25, -5.5, 130.5 …), so the checks below can
        // compare with EXPECT_EQ.
        db.ExecuteSQL("INSERT INTO FW_SENSORI VALUES (7, 81, 2, 'NTC', 20, 3, 105, 2, 0.5, 0.25, 0.125, 2.5, "
                      "-1.5, 4, 6, 11, 12,"
                      " 1, 'Water', 1, 3, -5.5, 130.5, 44, 55, 8, 9, 1, 77)");
        // A second row with code 82 and the helper's logger category 1; row 81 has category 2.
        configfixture::AddSensor(db, 82, 20);
    });
    Open(folder);
    CKXRecSetFwSensori rs(Db());
    ASSERT_TRUE(rs.QueryBySensorCode(81));
    // The query leaves its condition in m_strFilter, in the text the test pins.
    EXPECT_EQ(rs.m_strFilter, "CODICE_SENSORE = 81");
    ASSERT_FALSE(rs.IsEmpty());
    tagFW_SENSORE row;
    EXPECT_EQ(rs.GetRow(row), 1);
    EXPECT_EQ(rs.m_COUNTER, 7);
    EXPECT_EQ(row.CODICE_SENSORE, 81);
    EXPECT_EQ(row.CATEGORIA_LOGGER_SENSORE, 2);
    EXPECT_EQ(row.ETICHETTA_COD_SENS, "NTC");
    EXPECT_EQ(row.CODICE_UNITMIS_BASE, 20);
    EXPECT_EQ(row.SET_UNITAMIS_VISUALIZZ, 3);
    EXPECT_EQ(row.VERS_FIRMWARE, 105);
    EXPECT_EQ(row.FUNZIONE_O_SPEZZATA, 2);
    EXPECT_EQ(row.COEFF_A4, 0.5f);
    EXPECT_EQ(row.COEFF_A3, 0.25f);
    EXPECT_EQ(row.COEFF_A2, 0.125f);
    EXPECT_EQ(row.COEFF_A1, 2.5f);
    EXPECT_EQ(row.COEFF_A0, -1.5f);
    EXPECT_EQ(row.GAIN_SENSORE, 4);
    EXPECT_EQ(row.TARATURA_SENSORE, 6);
    EXPECT_EQ(row.TIPO_SENSORE, 11);
    EXPECT_EQ(row.CATEGORIA_SENSORE, 12);
    EXPECT_EQ(row.UTILIZZABILE, 1);
    EXPECT_EQ(row.DESCRIZIONE, "Water");
    EXPECT_EQ(row.CODE_FREQ_MIN_SENSORE, 1);
    EXPECT_EQ(row.CODE_FREQ_MAX_SENSORE, 3);
    EXPECT_EQ(row.DEFAULT_INI_SCALA_VIS_SENSORE, -5.5f);
    EXPECT_EQ(row.DEFAULT_FINE_SCALA_VIS_SENSORE, 130.5f);
    EXPECT_EQ(row.ORDINE_VISUALIZZAZIONE, 44);
    // GRUPPO is checked on the record set's field rather than on the row struct.
    EXPECT_EQ(rs.m_GRUPPO, 55);
    EXPECT_EQ(row.CODE_FILTRO_VREF, 8);
    EXPECT_EQ(row.UNIT_MIS_GLOBALE, 9);
    EXPECT_EQ(row.ECCEZIONE, 1);

    tagFW_SENSORE_CONV conv;
    // The conversion row copies only the fields that conversion needs, taken from the same current
    // record.
    EXPECT_EQ(rs.GetConversionRow(conv), 1);
    EXPECT_EQ(conv.CODICE_SENSORE, 81);
    EXPECT_EQ(conv.CODICE_UNITMIS_BASE, 20);
    EXPECT_EQ(conv.CODE_FREQ_MAX_SENSORE, 3);
    EXPECT_EQ(conv.CODE_FILTRO_VREF, 8);
    EXPECT_EQ(conv.FUNZIONE_O_SPEZZATA, 2);
    EXPECT_EQ(conv.COEFF_A1, 2.5f);

    // Only row 82 has logger category 1, so the count is 1; QueryAll then drops the condition and
    // sees both rows.
    ASSERT_TRUE(rs.QueryByLoggerCategory(1));
    EXPECT_EQ(rs.m_strFilter, "CATEGORIA_LOGGER_SENSORE = 1");
    EXPECT_EQ(rs.CountRows(), 1);
    ASSERT_TRUE(rs.QueryAll());
    EXPECT_EQ(rs.CountRows(), 2);
    // A code with no row still makes the query succeed; the result is an empty set, not a failure.
    ASSERT_TRUE(rs.QueryBySensorCode(5));
    EXPECT_TRUE(rs.IsEmpty());
}

TEST_F(ConfigRecordSets, UnitTablesFiltersAndRows) {
    const ConfigFolder folder([](CDatabase& db) {
        // Two conversions leave unit 5. Filtering on both the input and the output unit picks code
        // 11 alone, which CountRows confirms.
        configfixture::AddConversion(db, 11, 5, 7, 2.0, 1.0);
        configfixture::AddConversion(db, 12, 5, 8, 3.0, 0.0);
        configfixture::AddDisplayUnit(db, 304, 41);
        db.ExecuteSQL(
            "INSERT INTO FW_UNITABASE (CODICE_UNITA_BASE, ETICHETTA_CODICE_UNITBASE, STRINGA_UNITAMISURA)"
            " VALUES (41, 'PRESSURE_PSI', 'PSI')");
        db.ExecuteSQL(
            "INSERT INTO SET_UNITAMISURA_VISUALIZ (ID_SET_UNITA, DESCRIZIONE_SET, ETICHETTA_LOGGER, UNITA_01,"
            " UNITA_02) VALUES (4, 'Pressure', 'LOGGER', 301, 304)");
        db.ExecuteSQL(
            "INSERT INTO SET_SENSORI (ID_SET_SENSORI, DESCRIZIONE_SET, SENSORE_01, SENSORE_02, SENSORE_50)"
            " VALUES (3, 'Temperature', 81, 82, 99)");
    });
    Open(folder);

    CKXRecSetFwConversioniUnitaBase conversions(Db());
    ASSERT_TRUE(conversions.QueryByUnits(5, 7));
    // The filter text has no space after '=', and the check pins it exactly that way.
    EXPECT_EQ(conversions.m_strFilter, "CODE_UNITAMIS_BASE_IN =5 AND CODE_UNITAMIS_BASE_OUT =7");
    tagFW_CONV_UNITA conversion;
    conversions.GetRow(conversion);
    EXPECT_EQ(conversion.CODE_CONVERSIONE, 11);
    EXPECT_EQ(conversion.CODE_UNITAMIS_BASE_IN, 5);
    EXPECT_EQ(conversion.CODE_UNITAMIS_BASE_OUT, 7);
    EXPECT_EQ(conversion.COEFF_A1, 2.0f);
    EXPECT_EQ(conversion.COEFF_A0, 1.0f);
    EXPECT_EQ(conversions.CountRows(), 1);

    CKXRecSetFwUnitaMisuraVisualiz units(Db());
    ASSERT_TRUE(units.QueryByCode(304));
    EXPECT_EQ(units.m_strFilter, "CODICE_UNITA_VISUALIZZATA = 304");
    tagFW_UNITA_VISUALIZ unit;
    units.GetRow(unit);
    EXPECT_EQ(unit.CODICE_UNITA_VISUALIZZATA, 304);
    EXPECT_EQ(unit.CODE_UNITAMISURA_BASE, 41);
    EXPECT_EQ(unit.NUM_DECIMALI, 1);
    EXPECT_EQ(unit.STRINGA_FORMATO, "%.1f");

    CKXRecSetFwUnitaBase bases(Db());
    ASSERT_TRUE(bases.QueryByCode(41));
    EXPECT_EQ(bases.m_strFilter, "CODICE_UNITA_BASE = 41");
    tagFW_UNITA_BASE base;
    bases.GetRow(base);
    EXPECT_EQ(base.CODICE_UNITA_BASE, 41);
    EXPECT_EQ(base.ETICHETTA_CODICE_UNITBASE, "PRESSURE_PSI");
    EXPECT_EQ(base.STRINGA_UNITAMISURA, "PSI");

    CKXRecSetSetUnitaMisuraVisualiz unitSets(Db());
    ASSERT_TRUE(unitSets.QueryBySetId(4));
    // This filter starts with a space, unlike the others, and the check pins it as it is.
    EXPECT_EQ(unitSets.m_strFilter, " ID_SET_UNITA = 4");
    tagSET_UNITA unitSet;
    unitSets.GetRow(unitSet);
    EXPECT_EQ(unitSet.ID_SET_UNITA, 4);
    EXPECT_EQ(unitSet.DESCRIZIONE_SET, "Pressure");
    // UNITA[0] holds UNITA_01; UNITA_10 was never set, so UNITA[9] keeps the column default of -1.
    EXPECT_EQ(unitSet.UNITA[0], 301);
    EXPECT_EQ(unitSet.UNITA[1], 304);
    EXPECT_EQ(unitSet.UNITA[9], -1);

    CKXRecSetSetSensori sensorSets(Db());
    ASSERT_TRUE(sensorSets.QueryBySetId(3));
    EXPECT_EQ(sensorSets.m_strFilter, "ID_SET_SENSORI = 3");
    tagSET_SENSORI sensorSet;
    sensorSets.GetRow(sensorSet);
    EXPECT_EQ(sensorSet.DESCRIZIONE_SET, "Temperature");
    EXPECT_EQ(sensorSet.SENSORE[0], 81);
    EXPECT_EQ(sensorSet.SENSORE[1], 82);
    EXPECT_EQ(sensorSet.SENSORE[2], -1);
    // SENSORE_50 lands at index 49; the unset SENSORE_03 reads the default -1.
    EXPECT_EQ(sensorSet.SENSORE[49], 99);
}

TEST_F(ConfigRecordSets, LoadCurvePoints) {
    const ConfigFolder folder([](CDatabase& db) {
        // Curve 5 gets points 24 down to 0, so the rows are stored in reverse. Sorting by
        // ORDINAMENTO_PUNTI must still give x = 100·i and y = 7·i at entry i.
        for (int i = 24; i >= 0; --i)
            configfixture::AddCurvePoint(db, 5, i, 100 * i, 7 * i); // stored backwards
        configfixture::AddCurvePoint(db, 6, 0, 10, 1);
        configfixture::AddCurvePoint(db, 6, 1, 20, 2);
        // The third point of curve 6 carries x = 65535, the end mark checked below.
        configfixture::AddCurvePoint(db, 6, 2, 65535, 0);
    });
    Open(folder);
    CKXRecSetPuntiSpezzateTab rs(Db());
    tagCURVE_POINT points[kCurvePointCount];

    ASSERT_EQ(rs.LoadCurvePoints(5, points), 1);
    EXPECT_EQ(rs.m_strFilter, "CODE_SPEZZATA = 5");
    EXPECT_EQ(rs.m_strSort, "ORDINAMENTO_PUNTI");
    for (int i = 0; i < kCurvePointCount; ++i) {
        EXPECT_EQ(points[i].x, 100 * i);
        EXPECT_EQ(points[i].y, 7 * i);
    }

    // Curve 6 has three points. Every entry after them must be zero, so a load clears what the
    // longer curve 5 left in the array.
    ASSERT_EQ(rs.LoadCurvePoints(6, points), 1);
    EXPECT_EQ(points[1].x, 20);
    EXPECT_EQ(points[2].x, 65535); // the end mark keeps its value
    for (int i = 3; i < kCurvePointCount; ++i)
        EXPECT_TRUE(points[i].x == 0 && points[i].y == 0) << i;

    // A curve with no rows returns 0 and still leaves the whole array zeroed.
    EXPECT_EQ(rs.LoadCurvePoints(9, points), 0);
    for (const tagCURVE_POINT& p : points)
        EXPECT_TRUE(p.x == 0 && p.y == 0);

    tagPUNTO_SPEZZATA point;
    // A direct query by curve reads the first point of curve 6 through GetRow, outside
    // LoadCurvePoints.
    ASSERT_TRUE(rs.QueryByCurve(6));
    rs.GetRow(point);
    EXPECT_EQ(point.CODE_SPEZZATA, 6);
    EXPECT_EQ(point.ORDINAMENTO_PUNTI, 0);
    EXPECT_EQ(point.ASCISSA_PUNTO, 10);
}

TEST_F(ConfigRecordSets, MissingTableOrBadRowGivesZero) {
    const ConfigFolder folder([](CDatabase& db) {
        // The schema is written before fill runs, so the table can be dropped here and still be
        // gone when the folder is opened.
        db.ExecuteSQL("DROP TABLE FW_UNITABASE");
        configfixture::AddSensor(db, 300, 999); // a base unit that does not fit a byte
    });
    Open(folder);
    CKXRecSetFwUnitaBase bases(Db());
    // A query on the missing table returns 0 instead of throwing.
    EXPECT_EQ(bases.QueryAll(), 0);
    CKXRecSetFwSensori sensors(Db());
    EXPECT_EQ(sensors.QueryBySensorCode(300), 0);
}

} // namespace
