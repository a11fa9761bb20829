#pragma once
// What the math manager needs of a run: its channels (name, formula, samples
// with their sample period) and its laps. The run-data object offers it through
// an adapter; CQirMathRunData is a plain in-memory run for callers that hold
// their channels in arrays of their own.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace trelvo {

class IQirMathRun {
public:
    virtual ~IQirMathRun() = default;

    virtual int GetChannelCount() const = 0;
    // The channel's name and formula as stored (bytes up to the first zero).
    virtual std::string GetChannelName(int channel) const = 0;
    virtual std::string GetChannelFormula(int channel) const = 0;
    // The samples really present: GetSampleCount values from GetSamples.
    virtual std::size_t GetSampleCount(int channel) const = 0;
    virtual const float* GetSamples(int channel) const = 0;
    virtual float* GetWritableSamples(int channel) = 0;
    // Sample period in milliseconds (0 or less: no valid period).
    virtual LONG GetSamplePeriodMs(int channel) const = 0;

    virtual int GetLapCount() const = 0;
    // Start (ms from the start of the run) and length in ms of a lap.
    virtual void GetLap(int lap, DWORD* startMs, DWORD* durationMs) const = 0;
};

struct tagMATH_RUN_CHANNEL {
    std::string name;
    std::string formula;
    LONG periodMs = 10;
    std::vector<float> samples;
};

struct tagMATH_RUN_LAP {
    DWORD startMs = 0;
    DWORD durationMs = 0;
};

class CQirMathRunData : public IQirMathRun {
public:
    std::vector<tagMATH_RUN_CHANNEL> channels;
    std::vector<tagMATH_RUN_LAP> laps;

    // Appends a channel; gives its number.
    int AddChannel(std::string name, LONG periodMs, std::vector<float> samples, std::string formula = "");

    int GetChannelCount() const override;
    std::string GetChannelName(int channel) const override;
    std::string GetChannelFormula(int channel) const override;
    std::size_t GetSampleCount(int channel) const override;
    const float* GetSamples(int channel) const override;
    float* GetWritableSamples(int channel) override;
    LONG GetSamplePeriodMs(int channel) const override;
    int GetLapCount() const override;
    void GetLap(int lap, DWORD* startMs, DWORD* durationMs) const override;

private:
    const tagMATH_RUN_CHANNEL* At(int channel) const;
};

} // namespace trelvo
