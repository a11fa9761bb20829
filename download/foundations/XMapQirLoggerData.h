#pragma once
// The in-memory logger configuration, joined once from the configuration
// database's table maps: the logger configuration set XMapQir_LoggerData
// (logger types, and beside them ECUs, displays, sensors, units, sets and
// physical quantities) and the expansion configuration set
// XMapQir_SlaveData. Both are built by the first caller of their accessor,
// under the configuration lock, and only read afterwards; lookups of an
// unknown code give null.
#include <atomic>
#include <memory>
#include <vector>

#include "download/foundations/LoggerConfigData.h"
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

class CDbQir;

// A framework map of objects of class T that it owns, with the object last
// added or found as its current value. Add keeps the first object under a key.
template <class T> class XMapQirOf : public XMap_Zkt {
public:
    ~XMapQirOf() override { DeleteAll(); }
    // Stores obj under key and takes it; false (obj stays with the caller)
    // when the key already holds an object.
    bool AddObject(LONG key, std::unique_ptr<T>& obj) {
        if (!obj || HoldsValue(key)) return false;
        Add(key, obj.get());
        m_pCurrentValue.store(obj.release());
        return true;
    }
    // The object under key without moving the cursor; null when absent.
    T* FindObject(LONG key) const {
        auto it = GetItems().find(key);
        return it == GetItems().end() ? nullptr : static_cast<T*>(it->second);
    }
    virtual T* GetPairValue(const XMapPair_Zkt* pair) const {
        return pair ? static_cast<T*>(pair->value) : nullptr;
    }
    void DeleteAll() {
        for (auto& [key, value] : m_mapItems)
            delete static_cast<T*>(value);
        Clear();
        m_pCurrentValue.store(nullptr);
    }
    T* GetCurrentValue() const { return m_pCurrentValue.load(); }
    void SetCurrentValue(T* value) { m_pCurrentValue.store(value); }

protected:
    std::atomic<T*> m_pCurrentValue{nullptr};
};

class XMapQir_EcuData : public XMapQirOf<CEcuConfigData> {};
class XMapQir_DisplayData : public XMapQirOf<CStructRecDisplay> {};
class XMapQir_SensorData : public XMapQirOf<CSensorConfigData> {};
class XMapQir_UniVisData : public XMapQirOf<CStructRecFwUnitaMisuraVisualiz> {};
class XMapQir_UniBaseData : public XMapQirOf<CStructRecFwUnitaBase> {};
class XMapQir_SetDisplayData : public XMapQirOf<CStructRecSetDisplay> {};
class XMapQir_SetSensoriData : public XMapQirOf<CStructRecSetSensori> {};
class XMapQir_SetEcuData : public XMapQirOf<CStructRecSetEcu> {};
class XMapQir_SetUniMisVisData : public XMapQirOf<CStructRecSetUnitaMisuraVisualiz> {};
class XMapQir_TipiGrandFisData : public XMapQirOf<CGrandezzaFisicaConfigData> {};

// The logger configuration set: itself the map of logger types by
// CODE_LOGGER, holding the ten other maps and the last scan-slot table.
class XMapQir_LoggerData : public XMapQirOf<CLoggerConfigData> {
public:
    XMapQir_LoggerData() = default;
    // Fills the eleven maps from the configuration database's table maps.
    void Build(const CDbQir& db);

    // The logger type, or null; found, it becomes the current value.
    CLoggerConfigData* FindLogger(LONG code);
    // The sensor, or null; found, it becomes the sensor map's current value.
    CSensorConfigData* FindSensor(LONG code);
    // The scan-slot table of a logger type and its length (0 and null when
    // there is none). It stays owned by the set and valid until the next
    // call or until the set is freed; each call frees the previous table.
    const BYTE* BuildScanSlots(LONG code, LONG& length);

    XMapQir_EcuData m_mapEcu;
    XMapQir_DisplayData m_mapDisplay;
    XMapQir_SensorData m_mapSensor;
    XMapQir_UniVisData m_mapUniVis;
    XMapQir_UniBaseData m_mapUniBase;
    XMapQir_SetDisplayData m_mapSetDisplay;
    XMapQir_SetSensoriData m_mapSetSensori;
    XMapQir_SetEcuData m_mapSetEcu;
    XMapQir_SetUniMisVisData m_mapSetUniMisVis;
    XMapQir_TipiGrandFisData m_mapTipiGrandFis;

private:
    std::unique_ptr<std::vector<BYTE>> m_pScanSlots;
};

// The expansion configuration set: expansion modules by CODICE_SLAVE.
class XMapQir_SlaveData : public XMapQirOf<CSlaveConfigData> {
public:
    void Build(const CDbQir& db);
    // The first module, in ascending CODICE_SLAVE, whose CODICE_SLAVE_SMALL
    // is shortCode; null for -1 or when none has it.
    CSlaveConfigData* FindSlave(LONG shortCode);
};

// The process-wide sets, built on the first call (from the configuration
// database, which that call loads when needed). Null only when the
// configuration database could not be had at all.
XMapQir_LoggerData* GetLoggerConfigData();
void FreeLoggerConfigData();
XMapQir_SlaveData* GetSlaveConfigData();
void FreeSlaveConfigData();

} // namespace scarvon
