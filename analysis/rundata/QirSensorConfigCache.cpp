#include "analysis/rundata/QirSensorConfigCache.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "analysis/rundata/DisplayUnits.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"

namespace trelvo {

namespace {

constexpr BYTE kPolynomialSensor = 1;
constexpr int kSetNotReadable = 254;

bool IsPolynomial(const tagFW_SENSORE& sensor) {
    return sensor.FUNZIONE_O_SPEZZATA == kPolynomialSensor;
}

// The kernel code of a sensor code: codes beyond 16 bits have no kernel.
SHORT KernelCode(LONG sensorCode) {
    if (sensorCode < std::numeric_limits<SHORT>::min() || sensorCode > std::numeric_limits<SHORT>::max())
        return std::numeric_limits<SHORT>::max();
    return static_cast<SHORT>(sensorCode);
}

// The kernel alone: the unit-system bytes as unit flags, gain 1, offset 0.
void ConvertWithKernel(LONG sensorCode, const float* params, const BYTE* unitBytes, const WORD* raw,
                       LONG count, float* out) {
    BYTE unknown = 0;
    ConvertRawSamples(KernelCode(sensorCode), raw, out, params, count, unitBytes[0], unitBytes[1],
                      unitBytes[2], &unknown, 1.0f, 0.0f);
}

} // namespace

CQirSensorConfigCache::CQirSensorConfigCache(CDatabase* pDatabase)
    : m_unitSets(pDatabase), m_sensors(kMaxCachedSensors), m_conversions(kMaxConversionRows),
      m_displayUnits(kMaxDisplayUnitRows) {
    if (pDatabase == nullptr) return;
    m_sensorRows = std::make_unique<CKXRecSetFwSensori>(pDatabase);
    m_sensorSets = std::make_unique<CKXRecSetSetSensori>(pDatabase);
    m_curvePoints = std::make_unique<CKXRecSetPuntiSpezzateTab>(pDatabase);
}

CQirSensorConfigCache::~CQirSensorConfigCache() = default;

// ---- sensor rows ----

int CQirSensorConfigCache::FetchSensorRow(LONG sensorCode, tagFW_SENSORE& row) {
    if (!m_sensorRows || !m_sensorRows->QueryBySensorCode(sensorCode)) return 0;
    if (m_sensorRows->IsEmpty()) return kConfigNoRow;
    m_sensorRows->SafeMoveFirst();
    m_sensorRows->GetRow(row);
    return kConfigOk;
}

int CQirSensorConfigCache::ClearSensors() {
    m_sensorCount = 0;
    return kConfigOk;
}

int CQirSensorConfigCache::AddSensor(LONG sensorCode) {
    if (!m_sensorRows || !m_sensorRows->QueryBySensorCode(sensorCode)) return kConfigQueryFailed;
    if (m_sensorRows->IsEmpty()) return kConfigNoRow;
    if (m_sensorCount >= kMaxCachedSensors) return 0;
    m_sensorRows->GetRow(m_sensors[m_sensorCount]);
    ++m_sensorCount;
    return kConfigOk;
}

int CQirSensorConfigCache::LoadConversionRows() {
    return m_unitSets.LoadConversions(m_conversions, m_conversionCount);
}

int CQirSensorConfigCache::LoadDisplayUnitRows() {
    return m_unitSets.LoadDisplayUnits(m_displayUnits, m_displayUnitCount);
}

int CQirSensorConfigCache::CreateSensorRecordset(CDatabase* pDatabase) {
    if (pDatabase == nullptr) return 0;
    m_sensorRows = std::make_unique<CKXRecSetFwSensori>(pDatabase);
    return 1;
}

int CQirSensorConfigCache::LookupCurveValue(BYTE curveCode, WORD raw, float& value) {
    if (!m_curvePoints) return 0;
    tagCURVE_POINT points[kCurvePointCount];
    if (!m_curvePoints->LoadCurvePoints(curveCode, points)) return 0;
    return InterpolateCurvePoints(static_cast<std::int16_t>(raw), points, value) == 0 ? 1 : 0;
}

int CQirSensorConfigCache::IsSensorInSet(LONG sensorCode, unsigned setId) {
    if (!m_sensorSets || !m_sensorSets->QueryBySetId(setId) || !m_sensorSets->SafeMoveFirst())
        return kSetNotReadable;
    for (LONG code : m_sensorSets->m_SENSORE) {
        if (code == -1) break;
        if (code == sensorCode) return 1;
    }
    return 0;
}

// ---- conversions ----

int CQirSensorConfigCache::ParseUnitCode(const std::string& unitText, LONG& displayUnitCode, int& decimals) {
    decimals = 1;
    const std::size_t tab = unitText.find('\t');
    if (tab == std::string::npos) return kUnitTextWithoutTab;

    // The next token after the tab, tabs and blanks being delimiters.
    const std::size_t begin = unitText.find_first_not_of("\t ", tab);
    std::string token;
    if (begin != std::string::npos) {
        const std::size_t end = unitText.find_first_of("\t ", begin);
        token = unitText.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }

    int code = 0;
    const std::string codeText = token.substr(0, 4);
    if (std::sscanf(codeText.c_str(), "%d", &code) != 1) {
        displayUnitCode = -1;
        return kUnitTextWithoutCode;
    }
    displayUnitCode = code;
    if (token.size() > 4) {
        const std::string decimalsText = token.substr(4, 1);
        int d = 0;
        if (std::sscanf(decimalsText.c_str(), "%d", &d) == 1) decimals = d;
    }
    return kConfigOk;
}

int CQirSensorConfigCache::RawToValue(const tagFW_SENSORE& sensor, const float* params, WORD raw,
                                      float& value) {
    const int kind = ClassifyRawSample(raw);
    if (kind == kSampleMarkerHigh) {
        value = kMarkerValueHigh;
        return kSampleMarkerHigh;
    }
    if (kind == kSampleMarkerLow || kind == kSampleMarker) {
        value = kMarkerValueLow;
        return kSampleMarkerLow;
    }
    const WORD sample = SaturateSample(raw); // a local copy: the caller's samples stay as recorded
    if (!IsPolynomial(sensor)) {
        BYTE unknown = 0;
        ConvertRawSamples(KernelCode(sensor.CODICE_SENSORE), &sample, &value, params, 1, 0, 0, 0, &unknown,
                          1.0f, 0.0f);
        return kConfigOk;
    }
    value = EvaluateSensorPolynomial(sensor, static_cast<std::int16_t>(sample));
    return kConfigOk;
}

int CQirSensorConfigCache::ScaleChannel(const tagFW_SENSORE& sensor,
                                        std::span<const tagFW_UNITA_VISUALIZ> displayUnits,
                                        std::span<const tagFW_CONV_UNITA> conversions, const float* params,
                                        const WORD* raw, float* out, LONG count, LONG displayUnitCode,
                                        const BYTE* unitBytes) {
    const DisplayScale scale = FindDisplayScale(sensor.CODICE_UNITMIS_BASE, displayUnitCode, displayUnits,
                                                conversions, unitBytes[0], unitBytes[1]);
    BYTE unknown = 0;
    ConvertRawSamples(KernelCode(sensor.CODICE_SENSORE), raw, out, params, count, 0, 0, 0, &unknown,
                      scale.multiplier, scale.addend);
    return kConfigOk;
}

bool CQirSensorConfigCache::PrepareChannel(LONG sensorCode) {
    ClearSensors();
    const auto known = m_knownSensors.find(sensorCode);
    if (known != m_knownSensors.end()) {
        if (known->second) {
            m_sensors[0] = *known->second;
            m_sensorCount = 1;
        }
    } else {
        const int added = AddSensor(sensorCode);
        if (added == kConfigOk)
            m_knownSensors.emplace(sensorCode, m_sensors[0]);
        else if (added == kConfigNoRow)
            m_knownSensors.emplace(sensorCode, std::nullopt);
        // A failed query is tried again with the next channel.
    }
    if (!m_unitTablesLoaded) {
        const int conversions = LoadConversionRows();
        const int displayUnits = LoadDisplayUnitRows();
        m_unitTablesLoaded = conversions == kConfigOk && displayUnits == kConfigOk;
    }
    return m_sensorCount > 0;
}

int CQirSensorConfigCache::ConvertChannel(LONG sensorCode, const float* params, const std::string& unitText,
                                          const BYTE* unitBytes, const WORD* raw, LONG count, float* out) {
    if (raw == nullptr || out == nullptr || unitBytes == nullptr || count <= 0) return kConfigOk;
    if (!PrepareChannel(sensorCode)) {
        ConvertWithKernel(sensorCode, params, unitBytes, raw, count, out);
        return kConfigOk;
    }
    const tagFW_SENSORE& sensor = m_sensors[0];

    if (unitBytes[0] == kFixedDisplayUnitMode) {
        const BYTE bytes[3] = {kFixedDisplayUnitMode, unitBytes[1], unitBytes[2]};
        if (IsPolynomial(sensor))
            ConvertDisplayUnit(sensor, DisplayUnits(), Conversions(), raw, out, count, kFixedDisplayUnitCode,
                               bytes[0], bytes[1]);
        else
            ScaleChannel(sensor, DisplayUnits(), Conversions(), params, raw, out, count,
                         kFixedDisplayUnitCode, bytes);
        return kConfigOk;
    }

    LONG displayUnitCode = -1;
    int decimals = 1;
    const int parsed = ParseUnitCode(unitText, displayUnitCode, decimals);
    if (parsed == kUnitTextWithoutTab || parsed == kUnitTextWithoutCode) {
        ConvertWithKernel(sensorCode, params, unitBytes, raw, count, out);
    } else if (IsPolynomial(sensor)) {
        ConvertDisplayUnit(sensor, DisplayUnits(), Conversions(), raw, out, count, displayUnitCode,
                           unitBytes[0], unitBytes[1]);
    } else {
        ScaleChannel(sensor, DisplayUnits(), Conversions(), params, raw, out, count, displayUnitCode,
                     unitBytes);
    }
    return kConfigOk;
}

int CQirSensorConfigCache::ConvertChannelStretch(LONG sensorCode, const float* params,
                                                 const std::string& unitText, const BYTE* unitBytes,
                                                 const WORD* raw, LONG count, float* out) {
    if (raw == nullptr || out == nullptr || unitBytes == nullptr || count <= 0) return kConfigOk;
    if (!PrepareChannel(sensorCode)) {
        ConvertWithKernel(sensorCode, params, unitBytes, raw, count, out);
        return kConfigOk;
    }
    const tagFW_SENSORE& sensor = m_sensors[0];

    LONG displayUnitCode = kFixedDisplayUnitCode;
    BYTE speedFlag = kFixedDisplayUnitMode;
    if (unitBytes[0] != kFixedDisplayUnitMode) {
        int decimals = 1;
        const int parsed = ParseUnitCode(unitText, displayUnitCode, decimals);
        if (parsed == kUnitTextWithoutTab || parsed == kUnitTextWithoutCode) {
            ConvertWithKernel(sensorCode, params, unitBytes, raw, count, out);
            return kConfigOk;
        }
        speedFlag = unitBytes[0];
    }

    // The display conversion is looked up once for the whole stretch; a
    // missing one leaves the values as they are (multiplier 1, addend 0).
    const DisplayScale scale = FindDisplayScale(sensor.CODICE_UNITMIS_BASE, displayUnitCode, DisplayUnits(),
                                                Conversions(), speedFlag, unitBytes[1]);

    // Base-unit values as RawToValue gives them, one kernel pass over a saturated copy.
    if (IsPolynomial(sensor)) {
        for (LONG i = 0; i < count; ++i) {
            if (!IsMarkerSample(raw[i]))
                out[i] = EvaluateSensorPolynomial(sensor, static_cast<std::int16_t>(SaturateSample(raw[i])));
        }
    } else {
        m_scratch.resize(static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i)
            m_scratch[i] = SaturateSample(raw[i]);
        BYTE unknown = 0;
        ConvertRawSamples(KernelCode(sensor.CODICE_SENSORE), m_scratch.data(), out, params, count, 0, 0, 0,
                          &unknown, 1.0f, 0.0f);
    }
    for (LONG i = 0; i < count; ++i) {
        const WORD w = raw[i];
        if (w == kMarkerSampleMid)
            out[i] = kMarkerValueHigh;
        else if (IsMarkerSample(w))
            out[i] = kMarkerValueLow;
        else
            out[i] = out[i] * scale.multiplier + scale.addend;
    }
    return kConfigOk;
}

} // namespace trelvo
