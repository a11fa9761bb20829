#pragma once
// The sensor and unit configuration cache of a configuration database (shared
// by the runs opened on it, see CQirFWGestioneDBConf::SharedSensorCache): the record
// sets on the configuration database, copies of the rows a conversion needs,
// and the per-channel conversion of raw samples into display-unit values.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/rundata/ConfigRows.h"
#include "analysis/rundata/DisplayUnits.h"
#include "analysis/rundata/KXRecSetFwSensori.h"
#include "analysis/rundata/KXRecSetPuntiSpezzateTab.h"
#include "analysis/rundata/KXRecSetSetSensori.h"
#include "analysis/rundata/QirUnitSetCache.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "platform/WinTypes.h"

class CDatabase;

namespace trelvo {

// Unit-system byte 0 of this value selects one fixed display unit for every channel.
inline constexpr BYTE kFixedDisplayUnitMode = 10;
inline constexpr LONG kFixedDisplayUnitCode = 204;

// Values RawToValue gives for marker samples.
inline constexpr float kMarkerValueHigh = 9000000.0f; // 0xCFFE
inline constexpr float kMarkerValueLow = 1000000.0f;  // 0xCFFF and 0xCFFD

class CQirSensorConfigCache {
public:
    // Creates the record sets on the database (none without one); all counts 0.
    explicit CQirSensorConfigCache(CDatabase* pDatabase);
    ~CQirSensorConfigCache();
    CQirSensorConfigCache(const CQirSensorConfigCache&) = delete;
    CQirSensorConfigCache& operator=(const CQirSensorConfigCache&) = delete;

    // Converts a whole channel. params is the channel's P0..P4, unitText its
    // unit text ("label\t<4-digit display unit><decimals>"), unitBytes the
    // three unit-system bytes (miles or fixed-unit mode, Fahrenheit, psi).
    // A sensor code without a FW_SENSORI row is converted by its kernel alone.
    // Gives 1.
    int ConvertChannel(LONG sensorCode, const float* params, const std::string& unitText,
                       const BYTE* unitBytes, const WORD* raw, LONG count, float* out);
    // The same for a stretch of a channel (one run), sample by sample as
    // RawToValue and ConvertValueToDisplayUnit give it: marker samples keep
    // their marker values (9000000, 1000000). Gives 1.
    int ConvertChannelStretch(LONG sensorCode, const float* params, const std::string& unitText,
                              const BYTE* unitBytes, const WORD* raw, LONG count, float* out);

    // One raw sample of a sensor in its base unit: 1; 501 (value 9000000) for
    // 0xCFFE; 502 (value 1000000) for 0xCFFF and 0xCFFD. An overflow sample is
    // read as 0x7FFF; the caller's samples are never changed.
    static int RawToValue(const tagFW_SENSORE& sensor, const float* params, WORD raw, float& value);
    // Converts a channel of a kernel sensor into the display unit: the
    // sensor's kernel with the display conversion as gain and offset. Gives 1.
    static int ScaleChannel(const tagFW_SENSORE& sensor, std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                            std::span<const tagFW_CONV_UNITA> conversions, const float* params,
                            const WORD* raw, float* out, LONG count, LONG displayUnitCode,
                            const BYTE* unitBytes);
    // Reads the display-unit code and decimals of a unit text: 1; 503 without
    // a tab; 505 when no code can be read after it (code -1). Decimals start at 1.
    static int ParseUnitCode(const std::string& unitText, LONG& displayUnitCode, int& decimals);

    // Sensor rows by code: FetchSensorRow gives 1 (copied), 400 (no row), 0
    // (query failed); AddSensor appends to the cached rows: 1, 400, 300 (query
    // failed), 0 (the cache is full).
    int FetchSensorRow(LONG sensorCode, tagFW_SENSORE& row);
    int ClearSensors();
    int AddSensor(LONG sensorCode);
    // Reload the display units and conversions from the database: 1 or 300.
    int LoadConversionRows();
    int LoadDisplayUnitRows();
    // (Re)creates the FW_SENSORI record set on a database: 1, or 0 without one.
    int CreateSensorRecordset(CDatabase* pDatabase);
    // Value of a raw sample (read signed) on a curve of TAB_PUNTI_SPEZZATE: 1, or 0.
    int LookupCurveValue(BYTE curveCode, WORD raw, float& value);
    // Whether a SET_SENSORI set lists the sensor (up to its first -1): 1 yes,
    // 0 no, 254 when the set cannot be read.
    int IsSensorInSet(LONG sensorCode, unsigned setId);

    // Forgets the conversion tables of earlier channels (they are rebuilt when
    // needed); their memory is kept for the next tables.
    void DropConversionTables();

    int SensorCount() const { return m_sensorCount; }
    std::span<const tagFW_SENSORE> Sensors() const { return {m_sensors.data(), std::size_t(m_sensorCount)}; }
    std::span<const tagFW_UNITA_VISUALIZ> DisplayUnits() const {
        return {m_displayUnits.data(), std::size_t(m_displayUnitCount)};
    }
    std::span<const tagFW_CONV_UNITA> Conversions() const {
        return {m_conversions.data(), std::size_t(m_conversionCount)};
    }

private:
    // Puts the channel's sensor row in the first slot and makes sure both unit
    // tables are loaded; false when the sensor has no row (the channel then
    // goes through its kernel alone). The database is opened read-only for
    // the program's life, so rows read once are kept: a long run converted
    // stretch by stretch does not query the same rows again and again.
    bool PrepareChannel(LONG sensorCode);
    // The display conversion of a channel whose sensor row PrepareChannel
    // found: the display-unit code and speed flag its unit text and bytes
    // give, and the scale between the sensor's base unit and that unit.
    struct ChannelDisplay {
        LONG displayUnitCode = 0;
        BYTE speedFlag = 0;
        DisplayScale scale;
    };
    // PrepareChannel, then the channel's display conversion: true with
    // display set. False when nothing is left to do: no samples to convert,
    // or the channel went through its kernel alone (no sensor row, or a unit
    // text without its display-unit code), whose values are now in out.
    bool PrepareChannelDisplay(LONG sensorCode, const float* params, const std::string& unitText,
                               const BYTE* unitBytes, const WORD* raw, LONG count, float* out,
                               ChannelDisplay& display);

    // What decides a channel's conversion of each word: the way it is converted,
    // the sensor code, parameters, flags and the gain and offset applied.
    struct ConversionKey {
        int path = 0;
        LONG code = 0;
        std::array<std::uint32_t, 5> params{};
        std::array<BYTE, 3> flags{};
        std::uint32_t gain = 0, offset = 0;
        LONG displayUnit = 0;
        bool operator==(const ConversionKey&) const = default;
    };
    // A channel's conversion as a table of its value for every word, once the
    // conversion has converted enough samples to pay for building it.
    struct ConversionTable {
        ConversionKey key;
        std::unique_ptr<float[]> values; // null until made
        ConversionChunks built = 0;      // the chunks of values written so far
        std::uint64_t samples = 0;       // converted without a table so far
        std::uint64_t lastUse = 0;
    };
    // Converts count samples with the conversion of key: by its table when it
    // has one or gets one now (prefersTable and enough samples), else by
    // direct(raw, count, out). build(table, wanted) writes at least the
    // chunks wanted of a table with what direct gives for their words and
    // gives the chunks it wrote; a table gets the chunks its samples use.
    template <class Direct, class Build>
    void ConvertByKey(const ConversionKey& key, bool prefersTable, const WORD* raw, LONG count, float* out,
                      Direct direct, Build build);
    // The kernel of a code with these flags, gain and offset, through ConvertByKey.
    void ConvertKernel(LONG sensorCode, const float* params, BYTE speedFlag, BYTE temperatureFlag,
                       BYTE pressureFlag, float gain, float offset, const WORD* raw, LONG count, float* out);

    std::unique_ptr<CKXRecSetFwSensori> m_sensorRows;
    std::unique_ptr<CKXRecSetSetSensori> m_sensorSets;
    CQirUnitSetCache m_unitSets;
    std::unique_ptr<CKXRecSetPuntiSpezzateTab> m_curvePoints;

    std::vector<tagFW_SENSORE> m_sensors;
    int m_sensorCount = 0;
    std::vector<tagFW_CONV_UNITA> m_conversions;
    int m_conversionCount = 0;
    std::vector<tagFW_UNITA_VISUALIZ> m_displayUnits;
    int m_displayUnitCount = 0;

    std::vector<WORD> m_scratch; // saturated copy of a stretch

    // Sensor rows already read by code (no value: FW_SENSORI has no such row).
    std::map<LONG, std::optional<tagFW_SENSORE>> m_knownSensors;
    bool m_unitTablesLoaded = false;

    std::vector<ConversionTable> m_tables;
    std::vector<std::unique_ptr<float[]>> m_spareTables; // memory of dropped tables
    std::uint64_t m_useClock = 0;
};

} // namespace trelvo
