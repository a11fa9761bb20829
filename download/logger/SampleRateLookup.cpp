/*
 * Adapts FindSampleRate's rows to the SampleRateInfo the scan slots ask for, leaving out untouched
 * when no row matches.
 */
#include "download/logger/SampleRateLookup.h"

#include "download/logger/ModelTables.h"

namespace scarvon {

bool LookUpSampleRate(LONG code, SampleRateInfo& out) {
    const SampleRateRow* row = FindSampleRate(code);
    if (!row) return false;
    out.hz = row->rateHz;
    out.periodMs = row->periodMs;
    return true;
}

void InstallSampleRateLookup() {
    SetSampleRateLookup(&LookUpSampleRate);
}

} // namespace scarvon
