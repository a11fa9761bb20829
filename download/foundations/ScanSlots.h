#pragma once
// The channel scan slots of a logger type: which channel the logger samples
// in each of the FREQ_LOGGER slots of one second. Every enabled, recorded
// channel gets as many slots as its sample rate asks for, spread as evenly
// as the free slots allow; a slot no channel uses holds 255.
#include <vector>

#include "download/foundations/ConfigRecords.h"
#include "platform/WinTypes.h"

namespace scarvon {

// A slot no channel uses.
inline constexpr BYTE kFreeScanSlot = 255;
// Slot positions are 16-bit values: longer tables are refused.
inline constexpr LONG kMaxScanSlots = 32767;

// One row of the logger layer's sample-rate table, as the scan slots read it.
struct SampleRateInfo {
    LONG hz = 0;       // samples per second
    LONG periodMs = 0; // milliseconds between two samples
};
// The sample-rate look-up by frequency code: false when the code has no row.
using SampleRateLookup = bool (*)(LONG code, SampleRateInfo& out);

// The look-up the scan slots use. The logger layer, which owns the table of
// sample rates, installs its own at start-up; without one no channel can be
// placed and no table is built.
void SetSampleRateLookup(SampleRateLookup lookup);
SampleRateLookup GetSampleRateLookup();

// Builds the table of a logger type from its default channels (in ascending
// NUM_CANALE) and its FREQ_LOGGER. False, with the table empty, for fewer
// than two channels, a FREQ_LOGGER of 1 or less or above kMaxScanSlots, or
// no look-up. A channel takes part when ACQUISITO and CAN_VALIDO are set,
// ENABLED is exactly 1, TIPO_FREQ is neither 10 nor 110 and its frequency
// code has a sample rate above 0 Hz; when none does, every slot is free.
bool BuildScanSlotTable(const std::vector<const CStructRecDefaultConfCanaleloggerTab*>& channels,
                        LONG freqLogger, SampleRateLookup lookup, std::vector<BYTE>& table);

} // namespace scarvon
