/*
 * Checks the logger configuration set built from the small database in kRows: each logger type
 * joined with its display, ECU, sensor, default-channel and expansion tables, plus the set's own
 * look-up maps and the expansion-module set. Each test loads kRows through the fixture's
 * BuildConfig, then reaches the data through GetLoggerConfigData or GetSlaveConfigData. The checks
 * cover look-ups, cursor walks, and what duplicate, missing or -1 rows give. kRows first drops the
 * index on logger codes, so that a second LOGGERS row for code 900 can be inserted and shown to be
 * ignored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ConfigFixture.h"

namespace {

using namespace scarvon;
using dltest::ConfigFixture;

// Logger 900: display set 1, ECU set 2, per-channel sensor sets, expansion
// set 4, two rows for channel 1. Logger 901: nothing but an ECU set.
const char kRows[] =
    "DROP INDEX IX_LOGGERS_CODE_LOGGER;"
    "INSERT INTO LOGGERS (CODE_LOGGER, ETICHETTA_LOGGER, ID_SET_DISPLAY, SET_ECU, ID_SET_ESPANSIONI, "
    "FREQ_LOGGER)"
    " VALUES (900, 'A', 1, 2, 4, 50), (901, 'B', -1, 2, 0, 10), (900, 'dropped', 1, 2, 4, 50);"
    "INSERT INTO SET_DISPLAY (ID_SET_DISPLAY, CODE_DISPLAY_01, CODE_DISPLAY_02, CODE_DISPLAY_03, "
    "CODE_DISPLAY_04)"
    " VALUES (1, 3, 4, -1, 9);"
    "INSERT INTO DISPLAY (CODE_DISPLAY, NOME_DISPLAY) VALUES (3, 'd3'), (4, 'd4');"
    "INSERT INTO SET_ECU (ID_SET_ECU, ECU_01) VALUES (2, 5);"
    "INSERT INTO FW_ECU_TAB (CODE_ECU, NOME_MODELLO) VALUES (5, 'ecu');"
    "INSERT INTO FW_CONF_CANALI_ECU (CODE_ECU, CODE_CANALE_ECU, CTRL_NAME_CANALE_ECU) VALUES"
    " (5, 1, 'first'), (5, 1, 'second'), (6, 1, 'other');"
    "INSERT INTO SET_SENSORI (ID_SET_SENSORI, SENSORE_01, SENSORE_02, SENSORE_03, SENSORE_04) VALUES"
    " (11, 0, 77, -1, 93), (12, -1, 5, 6, 7);"
    "INSERT INTO ABBINAM_CENTRALINE_CANALI (CODE_LOGGER, C00_RPM_SET_SENSORI, C01_SPD1_SET_SENSORI,"
    " C02_SPD2_SET_SENSORI) VALUES (900, 11, 999, 12);"
    "INSERT INTO DEFAULT_CONF_CANALI_LOGGER (CODE_LOGGER, NUM_CANALE, NOME_CANALE) VALUES"
    " (900, 2, 'two'), (900, 1, 'one-first'), (900, 1, 'one-second'), (900, 0, 'zero'), (901, 0, 'other');"
    "INSERT INTO DEFAULT_CONF_MISURE_DISPLAY (CODE_LOGGER, NUM_CANALE_DISPLAY, ALL_MAX) VALUES (900, 0, 10), "
    "(900, 0, 20);"
    "INSERT INTO DEFAULT_CONF_RPMVELDISPLAY (CODE_LOGGER, TEMPO_VIS_LAP) VALUES (900, 5);"
    "INSERT INTO SET_ESPANSIONI (ID_SET_ESPANSIONI, CODICE_SLAVE) VALUES (4, 2), (4, -1), (5, 3), (4, 1);"
    "INSERT INTO SLAVE (CODICE_SLAVE, CODICE_SLAVE_SMALL, NOME_SLAVE) VALUES (2, 7, 'two'), (1, 7, 'one'), "
    "(3, -1, 'x');"
    "INSERT INTO SLAVE_CANALI (CODICE_SLAVE, NUM_CANALE, SET_SENSORI) VALUES (1, 0, 1), (1, 0, 2), (2, 5, 3);"
    "INSERT INTO SLAVE_CANALI_DEFAULT_CONF (CODICE_SLAVE, NUM_CANALE, NOME_CANALE) VALUES"
    " (1, 1, 'b'), (1, 0, 'a'), (2, 0, 'z');"
    "INSERT INTO FW_SENSORI (CODICE_SENSORE, SET_UNITAMIS_VISUALIZZ, FUNZIONE_O_SPEZZATA) VALUES"
    " (0, 1, 255), (77, 99, 2);"
    "INSERT INTO SET_UNITAMISURA_VISUALIZ (ID_SET_UNITA, UNITA_01, UNITA_02, UNITA_03) VALUES (1, 701, 702, "
    "-1);"
    "INSERT INTO TAB_PUNTI_SPEZZATE (CONTATORE, CODE_SPEZZATA, ORDINAMENTO_PUNTI, ASCISSA_PUNTO, "
    "ORDINATA_PUNTO)"
    " VALUES (-1, 255, 9, 1, 1), (10, 255, 1, 100, 10), (11, 255, 0, 50, 5), (12, 2, 0, 7, 7);"
    "INSERT INTO FW_UNITABASE (CODICE_UNITA_BASE, STRINGA_UNITAMISURA) VALUES (200, 'x');"
    "INSERT INTO FW_UNITAMISURA_VISUALIZ (CODICE_UNITA_VISUALIZZATA, CODE_UNITAMISURA_BASE) VALUES (701, 10);"
    "INSERT INTO TAB_TIPI_GRANDEZZA_FISICA (TIPO_GRANDEZZA_FISICA, CODICE_GRANDEZZA_FISICA) VALUES ('T', 1);"
    "INSERT INTO UDM_GRANDEZZE_SENSORI_CUSTOM (CODICE_GRANDEZZA_FISICA, CODICE_UNITA_BASE, ORDINAMENTO) "
    "VALUES"
    " (1, 20, 1), (1, 20, 2), (1, 21, 3), (2, 40, 1);";

using LoggerConfig = ConfigFixture;

TEST_F(LoggerConfig, LoggerTypeIsJoinedWithItsTables) {
    // GetLoggerConfigData must hand back the set built from these rows, and a second call must
    // give the same pointer, so the set is kept between calls.
    BuildConfig(kRows);
    XMapQir_LoggerData* set = GetLoggerConfigData();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GetLoggerConfigData(), set);
    // FindLogger both returns the match and makes it the set's current value, which the next line
    // checks.
    CLoggerConfigData* logger = set->FindLogger(900);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(set->GetCurrentValue(), logger);
    EXPECT_EQ(logger->ETICHETTA_LOGGER, "A") << "the first LOGGERS row of the code";

    // Displays up to the first -1; ECUs of the set.
    EXPECT_EQ(logger->m_nDisplayCount, 2);
    // Display set 1 holds 3, 4, -1, 9: reading stops at the -1, so code 9 is never taken, and the
    // place after the last code keeps -1.
    EXPECT_EQ(logger->m_anDisplayCodes[0], 3);
    EXPECT_EQ(logger->m_anDisplayCodes[1], 4);
    EXPECT_EQ(logger->m_anDisplayCodes[2], -1);
    EXPECT_EQ(logger->m_nEcuCount, 1);
    EXPECT_EQ(logger->m_anEcuCodes[0], 5);

    // Sensors per channel: set 11 stops at its third place; set 999 is not
    // there; set 12 starts with -1.
    EXPECT_EQ(logger->m_anSensorCount[0], 2);
    // Sensor code 0 is kept as an entry like any other, so only -1 ends a set.
    EXPECT_EQ(logger->m_anSensorCodes[0][0], 0);
    EXPECT_EQ(logger->m_anSensorCodes[0][1], 77);
    EXPECT_EQ(logger->m_anSensorCodes[0][2], -1);
    EXPECT_EQ(logger->m_anSensorCount[1], 0);
    EXPECT_EQ(logger->m_anSensorCount[2], 0);
    EXPECT_EQ(logger->m_anSensorCount[3], 0) << "channel set 0 names no set";

    // Default channels in channel order; for one channel the later row stays.
    ASSERT_EQ(logger->GetDefaultChannelCount(), 3);
    std::vector<std::string> names;
    for (auto* ch = logger->GetFirstDefaultChannel(); ch; ch = logger->GetNextDefaultChannel())
        names.push_back(ch->NOME_CANALE);
    EXPECT_EQ(names, (std::vector<std::string>{"zero", "one-second", "two"}));
    // Walking past the end does not reset the cursor, so m_pCurDefaultChannel is left on channel
    // 2.
    EXPECT_EQ(logger->GetNextDefaultChannel(), nullptr) << "still null after the last";
    EXPECT_EQ(logger->m_pCurDefaultChannel->NUM_CANALE, 2) << "the cursor stays on the last";
    ASSERT_EQ(logger->m_mapDisplayMeasures.size(), 1u);
    // Both display-measure rows name display 0, so the later ALL_MAX of 20 replaces the earlier
    // 10.
    EXPECT_EQ(logger->m_mapDisplayMeasures.at(0)->ALL_MAX, 20);
    ASSERT_EQ(logger->m_mapRpmSpeedDisplays.size(), 1u);
    EXPECT_EQ(logger->m_mapRpmSpeedDisplays.begin()->second->TEMPO_VIS_LAP, 5);

    // Expansions of set 4 in table order, -1 skipped.
    EXPECT_EQ(logger->m_mapExpansionCodes, (std::map<LONG, LONG>{{0, 2}, {1, 1}}));

    // Logger 901: no display set, no association row; its ECUs all the same.
    CLoggerConfigData* other = set->FindLogger(901);
    ASSERT_NE(other, nullptr);
    // ID_SET_DISPLAY of -1 names no set, so the count stays 0.
    EXPECT_EQ(other->m_nDisplayCount, 0);
    EXPECT_EQ(other->m_nEcuCount, 1);
    for (LONG count : other->m_anSensorCount)
        EXPECT_EQ(count, 0);
    // ID_SET_ESPANSIONI 0 matches no SET_ESPANSIONI row.
    EXPECT_TRUE(other->m_mapExpansionCodes.empty());

    // Logger 901 became current at the FindLogger call above.
    EXPECT_EQ(set->FindLogger(12345), nullptr);
    EXPECT_EQ(set->GetCurrentValue(), other) << "a miss leaves the current value";
}

TEST_F(LoggerConfig, SensorsUnitsEcusAndQuantities) {
    BuildConfig(kRows);
    XMapQir_LoggerData* set = GetLoggerConfigData();
    ASSERT_NE(set, nullptr);
    // Sensor 0 uses unit set 1 (701, 702, -1), so two unit codes are read before the -1.
    CSensorConfigData* sensor = set->FindSensor(0);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(set->m_mapSensor.GetCurrentValue(), sensor);
    EXPECT_EQ(sensor->m_nUnitCount, 2);
    EXPECT_EQ(sensor->m_anUnitCodes[1], 702);
    // Curve 255 points, the one with counter -1 left out, in point order.
    ASSERT_EQ(sensor->m_mapCurvePoints.size(), 2u);
    // Points are ordered by ORDINAMENTO_PUNTI, so order 0 (abscissa 50) comes before order 1
    // (abscissa 100).
    EXPECT_EQ(sensor->m_mapCurvePoints.begin()->second.ASCISSA_PUNTO, 50);
    // Sensor 77 names unit set 99, which has no row, and curve 2, which has one point.
    CSensorConfigData* noUnits = set->FindSensor(77);
    ASSERT_NE(noUnits, nullptr);
    EXPECT_EQ(noUnits->m_nUnitCount, 0);
    EXPECT_EQ(noUnits->m_mapCurvePoints.size(), 1u);
    EXPECT_EQ(set->FindSensor(-5), nullptr);

    // ECU 5 has two rows for channel 1; the later one stays, and ECU 6's row is not attached to
    // it.
    CEcuConfigData* ecu = set->m_mapEcu.FindObject(5);
    ASSERT_NE(ecu, nullptr);
    ASSERT_EQ(ecu->m_mapChannels.size(), 1u);
    EXPECT_EQ(ecu->m_mapChannels.at(1)->CTRL_NAME_CANALE_ECU, "second");
    EXPECT_NE(set->m_mapDisplay.FindObject(4), nullptr);
    EXPECT_NE(set->m_mapSetDisplay.FindObject(1), nullptr);
    EXPECT_NE(set->m_mapSetSensori.FindObject(12), nullptr);
    EXPECT_NE(set->m_mapUniBase.FindObject(200), nullptr) << "keyed by the byte code";
    EXPECT_NE(set->m_mapUniVis.FindObject(701), nullptr);
    // Quantity 1 has rows for base units 20, 20 and 21; the map is keyed by base unit, so the
    // later row for 20 (ORDINAMENTO 2) wins, leaving two entries.
    CGrandezzaFisicaConfigData* quantity = set->m_mapTipiGrandFis.FindObject(1);
    ASSERT_NE(quantity, nullptr);
    ASSERT_EQ(quantity->m_mapCustomUnits.size(), 2u);
    EXPECT_EQ(quantity->m_mapCustomUnits.at(20)->ORDINAMENTO, 2);
}

TEST_F(LoggerConfig, ExpansionModules) {
    BuildConfig(kRows);
    XMapQir_SlaveData* slaves = GetSlaveConfigData();
    ASSERT_NE(slaves, nullptr);
    EXPECT_EQ(slaves->FindSlave(-1), nullptr);
    // FindSlave matches CODICE_SLAVE_SMALL: slaves 1 and 2 both have short code 7, while slave 3's
    // short code -1 is not found at all.
    CSlaveConfigData* slave = slaves->FindSlave(7);
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->CODICE_SLAVE, 1) << "the lower code of two sharing a short code";
    EXPECT_EQ(slaves->FindSlave(8), nullptr);
    ASSERT_EQ(slave->m_mapChannels.size(), 1u);
    // Slave 1 has two rows for channel 0; the later one, with set 2, stays.
    EXPECT_EQ(slave->m_mapChannels.at(0)->SET_SENSORI, 2);
    std::vector<std::string> names;
    // The rows were inserted as channel 1 then channel 0, yet the walk gives channel order.
    for (auto* ch = slave->GetFirstChannel(); ch; ch = slave->GetNextChannel())
        names.push_back(ch->NOME_CANALE);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(slave->GetNextChannel(), nullptr);
    ASSERT_NE(slaves->GetCurrentValue(), nullptr);
    EXPECT_EQ(slaves->GetCurrentValue()->CODICE_SLAVE, 3) << "a miss leaves the last module examined";
    // Module 3 has no default-channel rows, so its walk starts with null.
    EXPECT_EQ(slaves->FindObject(3)->GetFirstChannel(), nullptr);
}

TEST_F(LoggerConfig, FreeingIsHarmlessAndRebuilds) {
    // Freeing before anything has been built must do nothing harmful.
    FreeLoggerConfigData();
    FreeSlaveConfigData();
    FreeConfigDb();
    BuildConfig(kRows);
    XMapQir_LoggerData* first = GetLoggerConfigData();
    ASSERT_NE(first, nullptr);
    LONG length = -1;
    ASSERT_NE(first->BuildScanSlots(900, length), nullptr) << "channels not enabled: a table of free slots";
    // The length follows logger 900's FREQ_LOGGER of 50.
    EXPECT_EQ(length, 50);
    FreeLoggerConfigData();
    // After freeing, the next get builds the set again from the same database.
    XMapQir_LoggerData* second = GetLoggerConfigData();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->FindLogger(900), nullptr);
}

} // namespace
