// The loading pipeline of an opened run: per-measure conversion through the
// configuration cache (or the kernels alone without one), the cold-junction
// compensation, the math channels, and the conditioning that follows.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/QirMathZozRun.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "analysis/rundata/RawSampleConversion.h"
#include "analysis/rundata/SensorHelpers.h"
#include "analysis/rundata/SignalConditioning.h"

namespace trelvo {

namespace {

// The bytes of a text field up to its first zero (all of it without one).
template <std::size_t N> std::string FieldBytes(const ZozBytes<N>& field) {
    const auto end = std::find(field.begin(), field.end(), BYTE{0});
    return std::string(field.begin(), end);
}

// The second sensor code of the sensors whose values get the cold junction added.
constexpr SHORT kCompensatedSensorClass = 3;

} // namespace

void CQirGestioneTestZOZ::ZeroConvertedValues(int index) {
    float* values = GetConvertedValues(index);
    if (values) std::fill(values, values + GetConvertedCount(index), 0.0f);
}

BOOL CQirGestioneTestZOZ::ProcessMeasure(int index, BOOL rawMode, BOOL perRun) {
    NoteStep("ProcessMeasure " + std::to_string(index));
    if (index < 0 || static_cast<std::size_t>(index) >= m_run.measures.size()) return FALSE;
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    const tagZOZ_MEASURE& measure = m_run.measures[static_cast<std::size_t>(index)];

    BOOL done = FALSE;
    if (index < loggers) {
        // The GPS measure's samples are records, not converted values: there
        // is nothing to ramp, calibrate or filter.
        if (measure.sensorType == kZozGpsSensorType) return ConvertGpsChannel(index);
        if (m_valuesNotEncoded) {
            // An old file whose values could not be encoded into raw samples
            // keeps its values as read; there are no samples to convert.
            if (index == m_run.header.speedReference) BuildDistanceFromSpeed();
            done = GetConvertedCount(index) > 0;
        } else {
            const BOOL cached = ConvertMeasure(index, rawMode, perRun);
            done = cached || (!m_sensorCache && GetRawCount(index) > 0 && GetConvertedCount(index) > 0);
        }
    } else {
        const LONG result = ComputeMathChannel(index);
        if (result == 0) ZeroConvertedValues(index);
        done = result != 0;
    }

    float* values = GetConvertedValues(index);
    const std::size_t count = GetConvertedCount(index);
    if (values && measure.kind == 3)
        InterpolateSteps(values, count, ZozSamplePeriodMs(measure.frequencyCode));
    CalibrateAndFilter(index);
    return done;
}

BOOL CQirGestioneTestZOZ::ConvertMeasure(int index, BOOL rawMode, BOOL perRun) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < 0 || index >= loggers) return FALSE;
    const std::size_t i = static_cast<std::size_t>(index);
    const tagZOZ_MEASURE& measure = m_run.measures[i];
    if (measure.sensorType == kZozGpsSensorType) return FALSE;
    const WORD* raw = GetRawSamples(index);
    float* out = GetConvertedValues(index);
    const std::size_t count = std::min(GetRawCount(index), GetConvertedCount(index));
    if (!raw || !out || count == 0) {
        ZeroConvertedValues(index);
        return FALSE;
    }
    // Values without a raw sample behind them are zero.
    std::fill(out + count, out + GetConvertedCount(index), 0.0f);
    const BYTE units[3] = {m_settings ? m_settings[0] : BYTE{0}, m_settings ? m_settings[1] : BYTE{0},
                           m_settings ? m_settings[2] : BYTE{0}};
    if (i < m_timing.size()) {
        m_timing[i].periodMs = ZozSamplePeriodMs(measure.frequencyCode);
        m_timing[i].samplesPerSecond = ZozSampleRate(measure.frequencyCode);
    }

    BOOL converted = FALSE;
    if (!m_sensorCache) {
        // The kernel gives base values; the measure's gain and offset are
        // applied once, by the calibration that follows the conversion.
        ConvertWithKernel(measure, raw, out, count, units);
    } else if (rawMode) {
        for (std::size_t j = 0; j < count; ++j)
            out[j] = static_cast<float>(raw[j]);
        converted = TRUE;
    } else {
        const std::string unitText = FieldBytes(measure.unit);
        if (perRun) {
            // Each run's stretch: from its first lap's start, as long as its
            // laps together, held within the samples.
            std::map<SHORT, std::pair<std::size_t, std::uint64_t>> runLaps; // first lap, summed duration
            for (std::size_t l = 0; l < m_run.laps.size(); ++l) {
                auto [it, added] = runLaps.try_emplace(m_run.laps[l].runId, l, 0);
                it->second.second += m_run.laps[l].duration;
            }
            const std::uint64_t period = static_cast<std::uint64_t>(ZozSamplePeriodMs(measure.frequencyCode));
            for (const tagZOZ_RUN& run : m_run.runs) {
                const auto found = runLaps.find(run.runId);
                if (found == runLaps.end()) continue;
                const std::uint64_t start = m_run.laps[found->second.first].start / period;
                if (start >= count) continue;
                const std::uint64_t length =
                    std::min<std::uint64_t>(found->second.second / period, count - start);
                if (length == 0) continue;
                converted = m_sensorCache->ConvertChannelStretch(
                                measure.sensorType, measure.params.data(), unitText, units, raw + start,
                                static_cast<LONG>(length), out + start) == 1 ||
                            converted;
            }
        } else {
            converted = m_sensorCache->ConvertChannel(measure.sensorType, measure.params.data(), unitText,
                                                      units, raw, static_cast<LONG>(count), out) == 1;
        }
    }
    if (!rawMode || !m_sensorCache) {
        AddCompensation(index);
        if (index == m_run.header.speedReference) BuildDistanceFromSpeed();
    }
    return converted;
}

void CQirGestioneTestZOZ::ConvertWithKernel(const tagZOZ_MEASURE& measure, const WORD* raw, float* out,
                                            std::size_t count, const BYTE* units) {
    // A table costs one kernel call per word value; it pays for a costly
    // kernel once a channel has a good part of that many samples. The table
    // of the last channel is kept for the next one with the same conversion.
    if (KernelPrefersTable(measure.sensorType) && count >= kConversionTableSize / 4) {
        const std::array<BYTE, 3> unitFlags = {units[0], units[1], units[2]};
        if (m_kernelTable.size() != kConversionTableSize || m_kernelTableCode != measure.sensorType ||
            std::memcmp(m_kernelTableParams.data(), measure.params.data(), sizeof m_kernelTableParams) != 0 ||
            m_kernelTableUnits != unitFlags) {
            m_kernelTable.resize(kConversionTableSize);
            BuildConversionTable(measure.sensorType, measure.params.data(), units[0], units[1], units[2], 1.0f,
                                 0.0f, m_kernelTable.data());
            m_kernelTableCode = measure.sensorType;
            std::memcpy(m_kernelTableParams.data(), measure.params.data(), sizeof m_kernelTableParams);
            m_kernelTableUnits = unitFlags;
        }
        LookUpSamples(m_kernelTable.data(), raw, out, static_cast<LONG>(count));
        return;
    }
    BYTE unknownCode = 0;
    ConvertRawSamples(measure.sensorType, raw, out, measure.params.data(), static_cast<LONG>(count), units[0],
                      units[1], units[2], &unknownCode, 1.0f, 0.0f);
}

void CQirGestioneTestZOZ::AddCompensation(int index) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < 0 || index >= loggers) return;
    const int comp = FindType45Or75Measure();
    if (comp < 0 || comp == index) return;
    const tagZOZ_MEASURE& measure = m_run.measures[static_cast<std::size_t>(index)];
    SHORT code = measure.sensorType;
    if (FindSensorKind(code).secondSensorCode != kCompensatedSensorClass) return;

    float* values = GetConvertedValues(index);
    const std::size_t count = GetConvertedCount(index);
    const WORD* compRaw = GetRawSamples(comp);
    const std::size_t compCount = GetRawCount(comp);
    if (!values || !compRaw || compCount == 0) return;

    // The cold junction's own values are left as they are: its samples are
    // converted again, with its calibration, a stretch at a time into a
    // short scratch buffer (the kernel gives each sample's value alone).
    const tagZOZ_MEASURE& compMeasure = m_run.measures[static_cast<std::size_t>(comp)];
    const BYTE temperature = m_settings ? m_settings[1] : BYTE{0};
    constexpr std::size_t kStretch = 8192;
    std::vector<float> scratch(std::min(compCount, kStretch));
    std::size_t stretchAt = 0, stretchEnd = 0;
    auto coldJunction = [&](std::size_t at) {
        if (at < stretchAt || at >= stretchEnd) {
            stretchAt = at;
            stretchEnd = std::min(compCount, at + scratch.size());
            BYTE unknownCode = 0;
            ConvertRawSamples(compMeasure.sensorType, compRaw + stretchAt, scratch.data(),
                              compMeasure.params.data(), static_cast<LONG>(stretchEnd - stretchAt), 0,
                              temperature, 0, &unknownCode, compMeasure.gain, compMeasure.offset);
        }
        return scratch[at - stretchAt];
    };

    LONG unitCode = -1;
    int decimals = 1;
    const bool fahrenheit =
        temperature == 1 && CQirSensorConfigCache::ParseUnitCode(FieldBytes(measure.unit), unitCode,
                                                                 decimals) != kUnitTextWithoutTab;
    const std::uint64_t period = static_cast<std::uint64_t>(ZozSamplePeriodMs(measure.frequencyCode));
    const std::uint64_t compPeriod = static_cast<std::uint64_t>(ZozSamplePeriodMs(compMeasure.frequencyCode));
    const std::uint64_t total = m_run.header.totalTime;
    // Sample j lies at t = j * period, the cold junction's sample t / compPeriod
    // is followed step by step (quotient and remainder), not divided anew.
    const std::uint64_t stepWhole = period / compPeriod, stepRest = period % compPeriod;
    std::uint64_t t = 0, at = 0, rest = 0;
    for (std::size_t j = 0; j < count; ++j, t += period) {
        if (j > 0) {
            at += stepWhole;
            rest += stepRest;
            if (rest >= compPeriod) {
                rest -= compPeriod;
                ++at;
            }
        }
        if (t >= total) break;
        if (at >= compCount) break;
        const float cold = coldJunction(static_cast<std::size_t>(at));
        const float added = fahrenheit ? cold - 32.0f : cold;
        values[j] += added;
    }
}

LONG CQirGestioneTestZOZ::ComputeMathChannel(int index) {
    const int loggers = std::clamp<int>(m_run.header.loggerMeasureCount, 0, static_cast<int>(m_run.measures.size()));
    if (index < loggers || static_cast<std::size_t>(index) >= m_run.measures.size()) return 0;
    const std::size_t i = static_cast<std::size_t>(index);
    if (i < m_timing.size()) {
        m_timing[i].periodMs = ZozSamplePeriodMs(m_run.measures[i].frequencyCode);
        m_timing[i].samplesPerSecond = ZozSampleRate(m_run.measures[i].frequencyCode);
    }
    CQirMathZozRun view(*this);
    const LONG result = m_math.ComputeChannel(view, index);
    if (index == m_run.header.speedReference) BuildDistanceFromSpeed();
    return result;
}

void CQirGestioneTestZOZ::PrepareMathDefinitions() {
    NoteStep("PrepareMathDefinitions");
    m_math.EnsureDefinitionFiles();
    m_math.LoadDefinitions();
}

} // namespace trelvo
