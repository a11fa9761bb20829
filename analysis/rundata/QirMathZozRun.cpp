#include "analysis/rundata/QirMathZozRun.h"

#include <algorithm>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "analysis/rundata/RunFileRecords.h"

namespace trelvo {

namespace {

// The bytes of a text field up to its first zero (all of it without one).
template <std::size_t N> std::string FieldBytes(const ZozBytes<N>& field) {
    const auto end = std::find(field.begin(), field.end(), BYTE{0});
    return std::string(field.begin(), end);
}

} // namespace

bool CQirMathZozRun::Valid(int channel) const {
    return channel >= 0 && static_cast<std::size_t>(channel) < m_run.m_measures.size();
}

int CQirMathZozRun::GetChannelCount() const {
    return static_cast<int>(m_run.m_measures.size());
}

std::string CQirMathZozRun::GetChannelName(int channel) const {
    return Valid(channel) ? FieldBytes(m_run.m_measures[static_cast<std::size_t>(channel)].name)
                          : std::string();
}

std::string CQirMathZozRun::GetChannelFormula(int channel) const {
    return Valid(channel) ? FieldBytes(m_run.m_measures[static_cast<std::size_t>(channel)].formula)
                          : std::string();
}

std::size_t CQirMathZozRun::GetSampleCount(int channel) const {
    if (!Valid(channel)) return 0;
    const std::size_t i = static_cast<std::size_t>(channel);
    const tagZOZ_MEASURE& m = m_run.m_measures[i];
    if (m.sensorType == kZozGpsSensorType) return 0;
    if (i >= m_run.m_convertedOffsets.size() || m_run.m_convertedOffsets[i] >= m_run.m_converted.size())
        return 0;
    return std::min<std::size_t>(m.sampleCount, m_run.m_converted.size() - m_run.m_convertedOffsets[i]);
}

const float* CQirMathZozRun::GetSamples(int channel) const {
    return GetSampleCount(channel) > 0
               ? static_cast<const CQirGestioneTestZOZ&>(m_run).GetConvertedValues(channel)
               : nullptr;
}

float* CQirMathZozRun::GetWritableSamples(int channel) {
    return GetSampleCount(channel) > 0 ? m_run.GetConvertedValues(channel) : nullptr;
}

LONG CQirMathZozRun::GetSamplePeriodMs(int channel) const {
    if (!Valid(channel)) return 0;
    const std::size_t i = static_cast<std::size_t>(channel);
    if (i < m_run.m_timing.size() && m_run.m_timing[i].periodMs > 0) return m_run.m_timing[i].periodMs;
    return ZozSamplePeriodMs(m_run.m_measures[i].frequencyCode);
}

int CQirMathZozRun::GetLapCount() const {
    return static_cast<int>(m_run.m_laps.size());
}

void CQirMathZozRun::GetLap(int lap, DWORD* startMs, DWORD* durationMs) const {
    DWORD s = 0, d = 0;
    if (lap >= 0 && static_cast<std::size_t>(lap) < m_run.m_laps.size()) {
        s = m_run.m_laps[static_cast<std::size_t>(lap)].start;
        d = m_run.m_laps[static_cast<std::size_t>(lap)].duration;
    }
    if (startMs) *startMs = s;
    if (durationMs) *durationMs = d;
}

} // namespace trelvo
