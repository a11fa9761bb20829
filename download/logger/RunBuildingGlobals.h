#pragma once
// The process-wide records of the run building: the test block of the last
// run file written by the page-logger writer, and the 160 measure records
// that describe the page loggers' sequence slots. Created explicitly at
// start-up by InitRunBuildingGlobals (repeating it resets them).
#include <array>

#include "suite/runfile/RunFileRecords.h"

namespace scarvon {

constexpr std::size_t kKvtSlotCount = 160;

extern trelvo::tagZOZ_TESTINFO g_lastTestInfo;
extern std::array<trelvo::tagZOZ_MEASURE, kKvtSlotCount> g_aMeasuresKvt;

// Clears g_lastTestInfo and puts every record of g_aMeasuresKvt in its default state.
void InitRunBuildingGlobals();

} // namespace scarvon
