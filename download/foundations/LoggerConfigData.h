#pragma once
// The joined objects of the in-memory logger configuration: a logger type
// with its default channels, displays, ECUs, allowed sensors and expansion
// modules; an ECU with its channels; a sensor with its display units and
// curve points; a physical quantity with its custom units; an expansion
// module with its channels. Each is a copy of its table row (the base
// class) followed by its lists. The lists are standard ordered maps: a
// second entry under a key replaces the first.
#include <array>
#include <map>
#include <memory>

#include "download/foundations/ConfigRecords.h"

namespace scarvon {

inline constexpr int kLoggerChannels = 24;
inline constexpr int kSensorsPerChannel = 50;
inline constexpr int kEcusPerLogger = 30;
inline constexpr int kDisplaysPerLogger = 10;
inline constexpr int kUnitsPerSensor = 30;

class CLoggerConfigData : public CStructRecLoggersTab {
public:
    explicit CLoggerConfigData(const CStructRecLoggersTab& row);

    // The default channels in ascending NUM_CANALE; null when there is none,
    // after the last one (the cursor stays there) and without a cursor.
    const CStructRecDefaultConfCanaleloggerTab* GetFirstDefaultChannel();
    const CStructRecDefaultConfCanaleloggerTab* GetNextDefaultChannel();
    LONG GetDefaultChannelCount() const { return static_cast<LONG>(m_mapDefaultChannels.size()); }

    // Per channel, the sensors that may be fitted on it, free places -1.
    std::array<std::array<LONG, kSensorsPerChannel>, kLoggerChannels> m_anSensorCodes;
    std::array<LONG, kEcusPerLogger> m_anEcuCodes;
    std::array<LONG, kDisplaysPerLogger> m_anDisplayCodes;
    std::array<LONG, kLoggerChannels> m_anSensorCount{};
    LONG m_nEcuCount = 0;
    LONG m_nDisplayCount = 0;
    std::map<LONG, std::unique_ptr<CStructRecDefaultConfCanaleloggerTab>>
        m_mapDefaultChannels; // by NUM_CANALE
    const CStructRecDefaultConfCanaleloggerTab* m_pCurDefaultChannel = nullptr;
    std::map<LONG, std::unique_ptr<CStructRecDefaultConfMisureDisplayTab>>
        m_mapDisplayMeasures; // by NUM_CANALE_DISPLAY
    std::map<LONG, std::unique_ptr<CStructRecDefaultConfRpmveldisplayTab>>
        m_mapRpmSpeedDisplays;                // by COUNTER
    std::map<LONG, LONG> m_mapExpansionCodes; // position 0, 1, ... -> slave code
};

class CEcuConfigData : public CStructRecFwEcuTab {
public:
    explicit CEcuConfigData(const CStructRecFwEcuTab& row) : CStructRecFwEcuTab(row) {}
    std::map<LONG, std::unique_ptr<CStructRecFwConfCanaliECU>> m_mapChannels; // by CODE_CANALE_ECU
};

class CSensorConfigData : public CStructRecFwSensori {
public:
    explicit CSensorConfigData(const CStructRecFwSensori& row) : CStructRecFwSensori(row) {}
    std::array<LONG, kUnitsPerSensor> m_anUnitCodes{};
    LONG m_nUnitCount = 0;
    std::map<LONG, CStructRecPuntiSpezzateTab> m_mapCurvePoints; // by ORDINAMENTO_PUNTI
};

class CGrandezzaFisicaConfigData : public CStructRecTipiGrandezzaFisicaTab {
public:
    explicit CGrandezzaFisicaConfigData(const CStructRecTipiGrandezzaFisicaTab& row)
        : CStructRecTipiGrandezzaFisicaTab(row) {}
    std::map<LONG, std::unique_ptr<CStructRecUdmGrandezzeSensoriCustom>>
        m_mapCustomUnits; // by CODICE_UNITA_BASE
};

class CSlaveConfigData : public CStructRecSlave {
public:
    explicit CSlaveConfigData(const CStructRecSlave& row) : CStructRecSlave(row) {}

    // The default channels in ascending NUM_CANALE; null when none / after the last.
    const CStructRecSlaveCanaliDefaultConf* GetFirstChannel();
    const CStructRecSlaveCanaliDefaultConf* GetNextChannel();

    std::map<LONG, std::unique_ptr<CStructRecSlaveCanali>> m_mapChannels;                   // by NUM_CANALE
    std::map<LONG, std::unique_ptr<CStructRecSlaveCanaliDefaultConf>> m_mapDefaultChannels; // by NUM_CANALE

private:
    using ChannelMap = std::map<LONG, std::unique_ptr<CStructRecSlaveCanaliDefaultConf>>;
    ChannelMap::const_iterator m_itDefaultChannel = m_mapDefaultChannels.cend();
    bool m_bCursorSet = false;
};

} // namespace scarvon
