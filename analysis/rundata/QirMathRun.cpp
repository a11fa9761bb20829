/*
 * The in-memory run keeps its channels and laps in two public vectors. A channel's number is its
 * index in the vector. Every getter checks the index first, through At for channels, and gives an
 * empty string, 0 or null for a number out of range.
 */
#include "analysis/rundata/QirMathRun.h"

#include <utility>

namespace trelvo {

// The strings and samples are moved into a new record at the end, so the number given is the old
// size: the first channel added is 0, the next 1. Names are not checked for duplicates.
int CQirMathRunData::AddChannel(std::string name, LONG periodMs, std::vector<float> samples,
                                std::string formula) {
    tagMATH_RUN_CHANNEL c;
    c.name = std::move(name);
    c.formula = std::move(formula);
    c.periodMs = periodMs;
    c.samples = std::move(samples);
    channels.push_back(std::move(c));
    return static_cast<int>(channels.size()) - 1;
}

// The negative test comes first, so a negative number is refused before it is cast to size_t.
const tagMATH_RUN_CHANNEL* CQirMathRunData::At(int channel) const {
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size()) return nullptr;
    return &channels[static_cast<std::size_t>(channel)];
}

int CQirMathRunData::GetChannelCount() const {
    return static_cast<int>(channels.size());
}

std::string CQirMathRunData::GetChannelName(int channel) const {
    const tagMATH_RUN_CHANNEL* c = At(channel);
    return c ? c->name : std::string();
}

std::string CQirMathRunData::GetChannelFormula(int channel) const {
    const tagMATH_RUN_CHANNEL* c = At(channel);
    return c ? c->formula : std::string();
}

std::size_t CQirMathRunData::GetSampleCount(int channel) const {
    const tagMATH_RUN_CHANNEL* c = At(channel);
    return c ? c->samples.size() : 0;
}

const float* CQirMathRunData::GetSamples(int channel) const {
    const tagMATH_RUN_CHANNEL* c = At(channel);
    return c ? c->samples.data() : nullptr;
}

// Casting away const is allowed here: the storage belongs to channels of a non-const object. The
// pointer stays valid only while that channel's samples vector is not resized.
float* CQirMathRunData::GetWritableSamples(int channel) {
    return const_cast<float*>(static_cast<const CQirMathRunData*>(this)->GetSamples(channel));
}

LONG CQirMathRunData::GetSamplePeriodMs(int channel) const {
    const tagMATH_RUN_CHANNEL* c = At(channel);
    return c ? c->periodMs : 0;
}

int CQirMathRunData::GetLapCount() const {
    return static_cast<int>(laps.size());
}

// A lap out of range reports start 0 and length 0. Either output pointer may be null, so a caller
// can ask for only one of the two.
void CQirMathRunData::GetLap(int lap, DWORD* startMs, DWORD* durationMs) const {
    DWORD s = 0, d = 0;
    if (lap >= 0 && static_cast<std::size_t>(lap) < laps.size()) {
        s = laps[static_cast<std::size_t>(lap)].startMs;
        d = laps[static_cast<std::size_t>(lap)].durationMs;
    }
    if (startMs) *startMs = s;
    if (durationMs) *durationMs = d;
}

} // namespace trelvo
