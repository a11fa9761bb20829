/*
 * Checks the in-memory configuration that BuildShippedConfig loads from the shipped database, one
 * logger model at a time, against a table of expected figures. For each model it reads the logger
 * record and follows every code it holds: channel sensors and their display units, the sensor
 * codes allowed per channel, displays, ECUs and expansion slaves. A channel that is enabled,
 * acquired, valid on CAN and has a rate TestSampleRate knows is counted as recorded. Finally it
 * asks BuildScanSlots for the model's scan table and checks that each recorded channel fills
 * exactly as many slots as its rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ConfigFixture.h"

namespace {

using namespace scarvon;

using ShippedConfig = dltest::ConfigFixture;

// The in-memory configuration of every logger model the download road
// reaches, from the shipped database: what each model holds, and that every
// code it names leads somewhere.
TEST_F(ShippedConfig, EveryLoggerModelIsCompleteAndConsistent) {
    BuildShippedConfig();
    // One row per model: channels is the default channel count, samplesPerSecond the non-free
    // slots expected in the scan table, and expansions the slave codes in the order of
    // m_mapExpansionCodes.
    struct Model {
        LONG code;
        LONG freqLogger;
        LONG family;
        LONG channels;
        LONG recorded; // default channels that take part in the scan
        LONG displays;
        LONG ecus;
        std::vector<LONG> expansions;
        LONG samplesPerSecond;
    } models[] = {
        {301, 100, 3, 2, 0, 0, 0, {}, 0},
        {302, 100, 3, 2, 0, 0, 0, {}, 0},
        {320, 200, 8, 4, 4, 1, 0, {}, 200},
        {311, 5000, 12, 24, 11, 2, 0, {1}, 351},
        {312, 5000, 12, 24, 11, 2, 0, {1}, 351},
        {313, 5000, 12, 24, 11, 2, 1, {1, 2, 3}, 351},
        {315, 5000, 12, 24, 11, 2, 1, {1}, 351},
        {398, 5000, 12, 24, 11, 2, 1, {1, 2, 3}, 351},
        {399, 5000, 12, 24, 11, 2, 1, {1, 2, 3}, 351},
    };
    XMapQir_LoggerData* set = GetLoggerConfigData();
    XMapQir_SlaveData* slaves = GetSlaveConfigData();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(slaves, nullptr);
    // Loading the configuration must not raise any message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
    for (const Model& m : models) {
        SCOPED_TRACE(m.code);
        CLoggerConfigData* logger = set->FindLogger(m.code);
        ASSERT_NE(logger, nullptr);
        EXPECT_EQ(logger->FREQ_LOGGER, m.freqLogger);
        EXPECT_EQ(logger->MODELLO_LOGGER, m.family);
        EXPECT_EQ(logger->GetDefaultChannelCount(), m.channels);
        EXPECT_EQ(logger->m_nDisplayCount, m.displays);
        EXPECT_EQ(logger->m_nEcuCount, m.ecus);
        std::vector<LONG> expansions;
        // The map is walked in key order, so the expected expansions are listed by position, e.g.
        // {1, 2, 3} for 313.
        for (const auto& [position, slave] : logger->m_mapExpansionCodes)
            expansions.push_back(slave);
        EXPECT_EQ(expansions, m.expansions);

        // Every channel's sensor exists, is allowed on the channel and has display units.
        std::map<BYTE, LONG> wanted;
        for (auto* ch = logger->GetFirstDefaultChannel(); ch; ch = logger->GetNextDefaultChannel()) {
            SCOPED_TRACE(ch->NOME_CANALE);
            // The channel number indexes fixed arrays of kLoggerChannels entries, so it is
            // range-checked before use.
            ASSERT_GE(ch->NUM_CANALE, 0);
            ASSERT_LT(ch->NUM_CANALE, kLoggerChannels);
            const auto& allowed = logger->m_anSensorCodes[static_cast<std::size_t>(ch->NUM_CANALE)];
            const LONG count = logger->m_anSensorCount[static_cast<std::size_t>(ch->NUM_CANALE)];
            // Only the first count entries of the allowed-sensor array are valid, so the search
            // stops at allowed.begin() + count.
            EXPECT_NE(std::find(allowed.begin(), allowed.begin() + count, ch->CODICE_SENS),
                      allowed.begin() + count);
            CSensorConfigData* sensor = set->FindSensor(ch->CODICE_SENS);
            ASSERT_NE(sensor, nullptr);
            EXPECT_GT(sensor->m_nUnitCount, 0);
            for (LONG u = 0; u < sensor->m_nUnitCount; ++u)
                EXPECT_NE(set->m_mapUniVis.FindObject(sensor->m_anUnitCodes[static_cast<std::size_t>(u)]),
                          nullptr);
            SampleRateInfo rate;
            // Channels that fail any of these tests, or whose TIPO_FREQ has no known rate, are
            // left out of the scan slots, so they are left out of wanted too.
            if (ch->ENABLED == 1 && ch->ACQUISITO && ch->CAN_VALIDO &&
                dltest::TestSampleRate(ch->TIPO_FREQ, rate))
                wanted[static_cast<BYTE>(ch->NUM_CANALE)] = rate.hz;
        }
        // Counts distinct recorded channels: 320 expects 4, the 5000-slot models 11.
        EXPECT_EQ(static_cast<LONG>(wanted.size()), m.recorded);
        // Checks every allowed sensor of every channel slot, including slots with no default
        // channel.
        for (LONG c = 0; c < kLoggerChannels; ++c)
            for (LONG i = 0; i < logger->m_anSensorCount[static_cast<std::size_t>(c)]; ++i)
                EXPECT_NE(
                    set->FindSensor(
                        logger->m_anSensorCodes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]),
                    nullptr);
        for (LONG i = 0; i < logger->m_nDisplayCount; ++i)
            EXPECT_NE(set->m_mapDisplay.FindObject(logger->m_anDisplayCodes[static_cast<std::size_t>(i)]),
                      nullptr);
        for (LONG i = 0; i < logger->m_nEcuCount; ++i) {
            CEcuConfigData* ecu = set->m_mapEcu.FindObject(logger->m_anEcuCodes[static_cast<std::size_t>(i)]);
            ASSERT_NE(ecu, nullptr);
            EXPECT_FALSE(ecu->m_mapChannels.empty());
        }
        for (LONG code : m.expansions) {
            CSlaveConfigData* slave = slaves->FindObject(code);
            ASSERT_NE(slave, nullptr);
            // A slave's default channel map must hold exactly TOTALE_CANALI entries, and looking
            // it up by its small code must return the same object.
            EXPECT_EQ(static_cast<LONG>(slave->m_mapDefaultChannels.size()), slave->TOTALE_CANALI);
            EXPECT_EQ(slaves->FindSlave(slave->CODICE_SLAVE_SMALL), slave);
        }

        // The scan slots: every recorded channel gets its rate.
        LONG length = 0;
        // length is an out-parameter set to the table size.
        const BYTE* table = set->BuildScanSlots(m.code, length);
        ASSERT_NE(table, nullptr);
        // One slot per unit of FREQ_LOGGER: 200 slots for 320, 5000 for the 311 family.
        ASSERT_EQ(length, m.freqLogger);
        std::map<BYTE, LONG> got;
        LONG used = 0;
        for (LONG i = 0; i < length; ++i)
            if (table[i] != kFreeScanSlot) {
                ++got[table[i]];
                ++used;
            }
        // Each recorded channel must fill as many slots as its rate and no other channel may
        // appear.
        EXPECT_EQ(got, wanted);
        // The rates add up to the used slots, e.g. 200 for 320, which fills its table, and 351 of
        // 5000 for 311.
        EXPECT_EQ(used, m.samplesPerSecond);
    }
}

} // namespace
