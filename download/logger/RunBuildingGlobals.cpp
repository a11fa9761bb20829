/*
 * Holds the last test info and the per-slot KVT measures; InitRunBuildingGlobals resets both.
 */
#include "download/logger/RunBuildingGlobals.h"

#include "download/logger/QirGestioneDatiZOZ.h"

namespace scarvon {

trelvo::tagZOZ_TESTINFO g_lastTestInfo;
std::array<trelvo::tagZOZ_MEASURE, kKvtSlotCount> g_aMeasuresKvt;

void InitRunBuildingGlobals() {
    ClearTestInfo(g_lastTestInfo);
    for (trelvo::tagZOZ_MEASURE& m : g_aMeasuresKvt) {
        // Value-initialised first, so InitZozMeasure starts from a default record.
        m = trelvo::tagZOZ_MEASURE{};
        InitZozMeasure(m);
    }
}

} // namespace scarvon
