#pragma once
// The logger layer's sample-rate table as the foundations' scan slots read it.
#include "download/foundations/ScanSlots.h"
#include "platform/WinTypes.h"

namespace scarvon {

// The rate and period of a frequency code from FindSampleRate; false when the
// table has no row for it.
bool LookUpSampleRate(LONG code, SampleRateInfo& out);
// Makes LookUpSampleRate the scan slots' sample-rate look-up. Called once at
// start-up, before any scan-slot table is built.
void InstallSampleRateLookup();

} // namespace scarvon
