#pragma once
// Tests build their fixtures' records in place: a lap moved, a count
// damaged, a record the opening would never give. The program changes a
// run's data only through the run-data object's named operations.
#include "analysis/rundata/QirGestioneTestZOZ.h"

namespace trelvo {

struct RunDataTestAccess {
    static RunData& Edit(CQirGestioneTestZOZ& run) { return run.EditRunData(); }
    static tagZOZ_PARAMETERS& Parameters(CQirGestioneTestZOZ& run) { return run.m_parameters; }
};

} // namespace trelvo
