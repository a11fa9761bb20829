/*
 * Joins the configuration database's table maps into owned copies. Build copies the set, display
 * and unit tables whole, and gathers child-table rows by matching code for each logger type, ECU,
 * sensor, physical quantity and slave. The two sets live behind file-level pointers that the Get
 * accessors create lazily under the shared configuration lock and the Free functions delete.
 * Look-ups move each map's current value, and BuildScanSlots keeps the last table it produced
 * inside the logger set.
 */
#include "download/foundations/XMapQirLoggerData.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "download/foundations/DbQir.h"
#include "download/foundations/ScanSlots.h"

namespace scarvon {

namespace {

// Null until the first successful Get call and again after Free; only touched under
// ConfigBuildMutex.
XMapQir_LoggerData* g_pLoggerData = nullptr;
XMapQir_SlaveData* g_pSlaveData = nullptr;

// Copies every row of a table map into a map of copies under a key of the row.
template <class Rec, class Target, class KeyFn>
void CopyRows(const XMapStructRecOf<Rec>* source, Target& target, KeyFn key) {
    // Emptied first so a repeated Build does not mix old copies with new ones; a null source
    // leaves the target empty.
    target.DeleteAll();
    if (!source) return;
    source->ForEach([&](const Rec& row) {
        auto copy = std::make_unique<Rec>(row);
        // When two rows give the same key, AddObject keeps the first in the source's key order,
        // and the later copy is freed when copy goes out of scope.
        target.AddObject(key(row), copy);
    });
}

// The values of a set row, in column order, up to the first -1.
template <class Array> LONG TakeUntilEnd(const Array& values, LONG places, LONG* out, LONG capacity) {
    LONG count = 0;
    // Stops at the smallest of the row's own count, the array size and the output room. For
    // example, places 5, size 8, capacity 4 and values 3, 7, -1 give a limit of 4, copy 3 and 7,
    // and return 2.
    const LONG limit = std::min<LONG>({places, static_cast<LONG>(values.size()), capacity});
    for (LONG i = 0; i < limit && values[static_cast<std::size_t>(i)] != -1; ++i)
        out[count++] = values[static_cast<std::size_t>(i)];
    return count;
}

// Builds one logger type: its default channels, display measures and Rpmveldisplay rows matched on
// CODE_LOGGER, its display and ECU code lists from its sets, a sensor list per channel, and its
// slave codes.
std::unique_ptr<CLoggerConfigData> BuildLogger(const CDbQir& db, const CStructRecLoggersTab& row) {
    auto logger = std::make_unique<CLoggerConfigData>(row);
    const LONG code = row.CODE_LOGGER;
    db.m_pMapDefaultConfCanaleloggerTab->ForEach([&](const CStructRecDefaultConfCanaleloggerTab& ch) {
        // Keyed by NUM_CANALE through assignment, so a later row with the same channel number
        // replaces an earlier one.
        if (ch.CODE_LOGGER == code)
            logger->m_mapDefaultChannels[ch.NUM_CANALE] =
                std::make_unique<CStructRecDefaultConfCanaleloggerTab>(ch);
    });
    db.m_pMapDefaultConfMisureDisplayTab->ForEach([&](const CStructRecDefaultConfMisureDisplayTab& m) {
        if (m.CODE_LOGGER == code)
            logger->m_mapDisplayMeasures[m.NUM_CANALE_DISPLAY] =
                std::make_unique<CStructRecDefaultConfMisureDisplayTab>(m);
    });
    db.m_pMapDefaultConfRpmveldisplayTab->ForEach([&](const CStructRecDefaultConfRpmveldisplayTab& r) {
        if (r.CODE_LOGGER == code)
            logger->m_mapRpmSpeedDisplays[r.COUNTER] =
                std::make_unique<CStructRecDefaultConfRpmveldisplayTab>(r);
    });
    // FindFirst matches on the set table's own look-up column; an absent set leaves
    // m_nDisplayCount untouched.
    if (const auto* set = db.m_pMapSetDisplay->FindFirst(row.ID_SET_DISPLAY))
        logger->m_nDisplayCount = TakeUntilEnd(set->CODE_DISPLAY, set->m_nCount,
                                               logger->m_anDisplayCodes.data(), kDisplaysPerLogger);
    if (const auto* set = db.m_pMapSetEcu->FindFirst(row.SET_ECU))
        logger->m_nEcuCount =
            TakeUntilEnd(set->ECU, set->m_nCount, logger->m_anEcuCodes.data(), kEcusPerLogger);
    // The association row gives one sensor set per channel; channels whose set is not found keep
    // their sensor count untouched.
    if (const auto* association = db.m_pMapAbbinamentoCentralineCanali->FindFirst(code)) {
        for (int i = 0; i < kLoggerChannels; ++i) {
            const auto* sensors =
                db.m_pMapSetSensori->FindFirst(association->SET_SENSORI_CANALE[static_cast<std::size_t>(i)]);
            if (!sensors) continue;
            logger->m_anSensorCount[static_cast<std::size_t>(i)] =
                TakeUntilEnd(sensors->SENSORE, sensors->m_nCount,
                             logger->m_anSensorCodes[static_cast<std::size_t>(i)].data(), kSensorsPerChannel);
        }
    }
    db.m_pMapSetEspansioni->ForEach([&](const CStructRecSetEspansioni& e) {
        // Slave codes are numbered 0, 1, 2 in visiting order, skipping rows whose CODICE_SLAVE is
        // -1.
        if (e.ID_SET_ESPANSIONI == row.ID_SET_ESPANSIONI && e.CODICE_SLAVE != -1)
            logger->m_mapExpansionCodes[static_cast<LONG>(logger->m_mapExpansionCodes.size())] =
                e.CODICE_SLAVE;
    });
    return logger;
}

std::unique_ptr<CSensorConfigData> BuildSensor(const CDbQir& db, const CStructRecFwSensori& row) {
    auto sensor = std::make_unique<CSensorConfigData>(row);
    if (const auto* units = db.m_pMapSetUnitaMisuraVisualiz->FindFirst(row.SET_UNITAMIS_VISUALIZZ))
        sensor->m_nUnitCount =
            TakeUntilEnd(units->UNITA, units->m_nCount, sensor->m_anUnitCodes.data(), kUnitsPerSensor);
    // Points of the curve named by FUNZIONE_O_SPEZZATA, keyed by ORDINAMENTO_PUNTI. Rows with
    // CONTATORE -1 are left out, and a repeated order value keeps the last row.
    db.m_pMapPuntiSpezzateTab->ForEach([&](const CStructRecPuntiSpezzateTab& p) {
        if (p.CODE_SPEZZATA == row.FUNZIONE_O_SPEZZATA && p.CONTATORE != -1)
            sensor->m_mapCurvePoints[p.ORDINAMENTO_PUNTI] = p;
    });
    return sensor;
}

} // namespace

// Every map is emptied before it is refilled, so Build can run again on the same set. The table
// maps read outside CopyRows are dereferenced directly and must exist.
void XMapQir_LoggerData::Build(const CDbQir& db) {
    CopyRows(db.m_pMapSetDisplay.get(), m_mapSetDisplay, [](const auto& r) { return r.ID_SET_DISPLAY; });
    CopyRows(db.m_pMapSetEcu.get(), m_mapSetEcu, [](const auto& r) { return r.ID_SET_ECU; });
    CopyRows(db.m_pMapSetSensori.get(), m_mapSetSensori, [](const auto& r) { return r.ID_SET_SENSORI; });
    CopyRows(db.m_pMapSetUnitaMisuraVisualiz.get(), m_mapSetUniMisVis,
             [](const auto& r) { return r.ID_SET_UNITA; });
    CopyRows(db.m_pMapDisplay.get(), m_mapDisplay, [](const auto& r) { return r.CODE_DISPLAY; });

    m_mapEcu.DeleteAll();
    // Each ECU gathers the FwConfCanaliECU rows with its CODE_ECU, keyed by CODE_CANALE_ECU.
    db.m_pMapFwEcuTab->ForEach([&](const CStructRecFwEcuTab& row) {
        auto ecu = std::make_unique<CEcuConfigData>(row);
        db.m_pMapFwConfCanaliECU->ForEach([&](const CStructRecFwConfCanaliECU& ch) {
            if (ch.CODE_ECU == row.CODE_ECU)
                ecu->m_mapChannels[ch.CODE_CANALE_ECU] = std::make_unique<CStructRecFwConfCanaliECU>(ch);
        });
        m_mapEcu.AddObject(row.CODE_ECU, ecu);
    });

    DeleteAll();
    db.m_pMapLoggersTab->ForEach([&](const CStructRecLoggersTab& row) {
        auto logger = BuildLogger(db, row);
        AddObject(row.CODE_LOGGER, logger);
    });

    m_mapSensor.DeleteAll();
    db.m_pMapFwSensori->ForEach([&](const CStructRecFwSensori& row) {
        auto sensor = BuildSensor(db, row);
        m_mapSensor.AddObject(row.CODICE_SENSORE, sensor);
    });

    CopyRows(db.m_pMapFwUnitaBase.get(), m_mapUniBase,
             [](const auto& r) { return static_cast<LONG>(r.CODICE_UNITA_BASE); });
    CopyRows(db.m_pMapFwUnitaMisuraVisualiz.get(), m_mapUniVis,
             [](const auto& r) { return r.CODICE_UNITA_VISUALIZZATA; });

    m_mapTipiGrandFis.DeleteAll();
    db.m_pMapTipiGrandezzaFisicaTab->ForEach([&](const CStructRecTipiGrandezzaFisicaTab& row) {
        auto quantity = std::make_unique<CGrandezzaFisicaConfigData>(row);
        db.m_pMapUdmGrandezzeSensoriCustom->ForEach([&](const CStructRecUdmGrandezzeSensoriCustom& u) {
            if (u.CODICE_GRANDEZZA_FISICA == row.CODICE_GRANDEZZA_FISICA)
                quantity->m_mapCustomUnits[u.CODICE_UNITA_BASE] =
                    std::make_unique<CStructRecUdmGrandezzeSensoriCustom>(u);
        });
        m_mapTipiGrandFis.AddObject(row.CODICE_GRANDEZZA_FISICA, quantity);
    });
}

// An unknown code returns null and leaves the current value where it was.
CLoggerConfigData* XMapQir_LoggerData::FindLogger(LONG code) {
    CLoggerConfigData* logger = FindObject(code);
    if (logger) SetCurrentValue(logger);
    return logger;
}

CSensorConfigData* XMapQir_LoggerData::FindSensor(LONG code) {
    CSensorConfigData* sensor = m_mapSensor.FindObject(code);
    if (sensor) m_mapSensor.SetCurrentValue(sensor);
    return sensor;
}

// The previous table is freed and length zeroed first, so every failure path returns null with
// length 0 and no earlier table survives.
const BYTE* XMapQir_LoggerData::BuildScanSlots(LONG code, LONG& length) {
    m_pScanSlots.reset();
    length = 0;
    CLoggerConfigData* logger = FindLogger(code);
    if (!logger) return nullptr;
    std::vector<const CStructRecDefaultConfCanaleloggerTab*> channels;
    for (auto* ch = logger->GetFirstDefaultChannel(); ch; ch = logger->GetNextDefaultChannel())
        channels.push_back(ch);
    auto table = std::make_unique<std::vector<BYTE>>();
    // Channels go in the order the logger's default-channel cursor yields them. When
    // BuildScanSlotTable reports failure, the new table is dropped and nothing is kept.
    if (!BuildScanSlotTable(channels, logger->FREQ_LOGGER, GetSampleRateLookup(), *table)) return nullptr;
    m_pScanSlots = std::move(table);
    length = static_cast<LONG>(m_pScanSlots->size());
    return m_pScanSlots->data();
}

// Each slave collects its channel rows and its default channel rows, both keyed by NUM_CANALE and
// matched on CODICE_SLAVE.
void XMapQir_SlaveData::Build(const CDbQir& db) {
    DeleteAll();
    db.m_pMapSlave->ForEach([&](const CStructRecSlave& row) {
        auto slave = std::make_unique<CSlaveConfigData>(row);
        db.m_pMapSlaveCanali->ForEach([&](const CStructRecSlaveCanali& ch) {
            if (ch.CODICE_SLAVE == row.CODICE_SLAVE)
                slave->m_mapChannels[ch.NUM_CANALE] = std::make_unique<CStructRecSlaveCanali>(ch);
        });
        db.m_pMapSlaveCanaliDefaultConf->ForEach([&](const CStructRecSlaveCanaliDefaultConf& ch) {
            if (ch.CODICE_SLAVE == row.CODICE_SLAVE)
                slave->m_mapDefaultChannels[ch.NUM_CANALE] =
                    std::make_unique<CStructRecSlaveCanaliDefaultConf>(ch);
        });
        AddObject(row.CODICE_SLAVE, slave);
    });
}

CSlaveConfigData* XMapQir_SlaveData::FindSlave(LONG shortCode) {
    if (shortCode == -1) return nullptr;
    // Walks in ascending CODICE_SLAVE and makes each visited slave the current value, so after a
    // miss the current value is the last slave in the map.
    for (const auto& [key, value] : GetItems()) {
        auto* slave = static_cast<CSlaveConfigData*>(value);
        SetCurrentValue(slave);
        if (slave && slave->CODICE_SLAVE_SMALL == shortCode) return slave;
    }
    return nullptr;
}

XMapQir_LoggerData* GetLoggerConfigData() {
    // The lock is recursive, so a caller already holding the configuration lock can call this
    // without deadlock.
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    if (!g_pLoggerData) {
        CDbQir* db = GetConfigDb();
        if (!db) return nullptr;
        try {
            auto set = std::make_unique<XMapQir_LoggerData>();
            set->Build(*db);
            // Published only after Build finishes. If allocation fails midway, the unique_ptr
            // destroys the partly built set and the pointer stays null, so a later call tries
            // again.
            g_pLoggerData = set.release();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return g_pLoggerData;
}

// Pointers from GetLoggerConfigData, including its scan-slot table, must not be used once this
// returns; a later Get rebuilds the set.
void FreeLoggerConfigData() {
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    delete g_pLoggerData;
    g_pLoggerData = nullptr;
}

XMapQir_SlaveData* GetSlaveConfigData() {
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    if (!g_pSlaveData) {
        CDbQir* db = GetConfigDb();
        if (!db) return nullptr;
        try {
            auto set = std::make_unique<XMapQir_SlaveData>();
            set->Build(*db);
            g_pSlaveData = set.release();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return g_pSlaveData;
}

void FreeSlaveConfigData() {
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    delete g_pSlaveData;
    g_pSlaveData = nullptr;
}

} // namespace scarvon
