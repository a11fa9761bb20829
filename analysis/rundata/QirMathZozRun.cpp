/*
 * Adapts the run-data object to the math-run interface by reading its measures, converted-value
 * buffer, timing records and laps in place on every call. Nothing is copied or kept, so each
 * answer reflects the run's state at the time of the call. A channel number is a measure index.
 * Valid guards each per-channel getter, and a bad number gets an empty string, 0 or null.
 */
#include "analysis/rundata/QirMathZozRun.h"

#include <algorithm>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

namespace {

// The bytes of a text field up to its first zero (all of it without one).
template <std::size_t N> std::string FieldBytes(const ZozBytes<N>& field) {
    // A name field "RPM" followed by zeros gives "RPM". A field with no zero byte gives all N
    // bytes.
    const auto end = std::find(field.begin(), field.end(), BYTE{0});
    return std::string(field.begin(), end);
}

} // namespace

bool CQirMathZozRun::Valid(int channel) const {
    return channel >= 0 && static_cast<std::size_t>(channel) < m_run.GetRunData().measures.size();
}

int CQirMathZozRun::GetChannelCount() const {
    return static_cast<int>(m_run.GetRunData().measures.size());
}

std::string CQirMathZozRun::GetChannelName(int channel) const {
    return Valid(channel) ? FieldBytes(m_run.GetRunData().measures[static_cast<std::size_t>(channel)].name)
                          : std::string();
}

std::string CQirMathZozRun::GetChannelFormula(int channel) const {
    return Valid(channel) ? FieldBytes(m_run.GetRunData().measures[static_cast<std::size_t>(channel)].formula)
                          : std::string();
}

// The measure's declared count is clipped to what the converted buffer holds after the channel's
// offset. With a buffer of 1000 values, offset 900 and a declared count of 200, the answer is 100.
// A channel with no offset record, or with an offset at or past the buffer's end, counts 0.
std::size_t CQirMathZozRun::GetSampleCount(int channel) const {
    if (!Valid(channel)) return 0;
    const std::size_t i = static_cast<std::size_t>(channel);
    const tagZOZ_MEASURE& m = m_run.GetRunData().measures[i];
    if (m.sensorType == kZozGpsSensorType) return 0;
    if (i >= m_run.GetConvertedOffsets().size() || m_run.GetConvertedOffsets()[i] >= m_run.GetConvertedBuffer().size())
        return 0;
    return std::min<std::size_t>(m.sampleCount, m_run.GetConvertedBuffer().size() - m_run.GetConvertedOffsets()[i]);
}

// Testing the count first makes the GPS measure and a channel with no converted values give null.
// m_run is a reference member and stays non-const even in a const method, so the cast is what
// selects the const overload of GetConvertedValues.
const float* CQirMathZozRun::GetSamples(int channel) const {
    return GetSampleCount(channel) > 0
               ? static_cast<const CQirGestioneTestZOZ&>(m_run).GetConvertedValues(channel)
               : nullptr;
}

// Same test as GetSamples, but through the non-const overload, whose values the math manager can
// overwrite.
float* CQirMathZozRun::GetWritableSamples(int channel) {
    return GetSampleCount(channel) > 0 ? m_run.GetConvertedValues(channel) : nullptr;
}

// A timing record counts only when it exists for this measure and its period is above 0. Otherwise
// the period comes from the measure's frequency code.
LONG CQirMathZozRun::GetSamplePeriodMs(int channel) const {
    if (!Valid(channel)) return 0;
    const std::size_t i = static_cast<std::size_t>(channel);
    if (i < m_run.GetMeasureTiming().size() && m_run.GetMeasureTiming()[i].periodMs > 0) return m_run.GetMeasureTiming()[i].periodMs;
    return ZozSamplePeriodMs(m_run.GetRunData().measures[i].frequencyCode);
}

int CQirMathZozRun::GetLapCount() const {
    return static_cast<int>(m_run.GetRunData().laps.size());
}

// An out-of-range lap reports zeros, and a null output pointer is skipped, as in the in-memory
// run.
void CQirMathZozRun::GetLap(int lap, DWORD* startMs, DWORD* durationMs) const {
    DWORD s = 0, d = 0;
    if (lap >= 0 && static_cast<std::size_t>(lap) < m_run.GetRunData().laps.size()) {
        s = m_run.GetRunData().laps[static_cast<std::size_t>(lap)].start;
        d = m_run.GetRunData().laps[static_cast<std::size_t>(lap)].duration;
    }
    if (startMs) *startMs = s;
    if (durationMs) *durationMs = d;
}

} // namespace trelvo
