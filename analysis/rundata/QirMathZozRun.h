#pragma once
// The math manager's view of an opened run file: the run-data object's
// measures (names and formulas as stored, converted values, sample periods)
// and laps, without copying them.
#include <cstddef>
#include <string>

#include "analysis/rundata/QirMathRun.h"

namespace trelvo {

class CQirGestioneTestZOZ;

class CQirMathZozRun : public IQirMathRun {
public:
    explicit CQirMathZozRun(CQirGestioneTestZOZ& run) : m_run(run) {}

    int GetChannelCount() const override;
    std::string GetChannelName(int channel) const override;
    std::string GetChannelFormula(int channel) const override;
    // The measure's sample count, held within the converted values really
    // present; 0 for the GPS measure, whose samples are not converted values.
    std::size_t GetSampleCount(int channel) const override;
    const float* GetSamples(int channel) const override;
    float* GetWritableSamples(int channel) override;
    // The measure's timing record, or its frequency code's period when the
    // record is not filled in.
    LONG GetSamplePeriodMs(int channel) const override;
    int GetLapCount() const override;
    void GetLap(int lap, DWORD* startMs, DWORD* durationMs) const override;

private:
    bool Valid(int channel) const;
    CQirGestioneTestZOZ& m_run;
};

} // namespace trelvo
