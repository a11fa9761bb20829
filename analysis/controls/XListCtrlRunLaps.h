#pragma once
// The laps of one run in a report list with an enable check box per lap:
// column 0 empty, 1 the check box, 2 the lap number, 3 the lap time, then one
// column per split of the run. A click on a lap's box enables or disables the
// lap in the run-data object at once (which rebuilds its split tables) and
// sets the laps-changed flag; the owner clears the flag.
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/controls/XListCtrl.h"

namespace trelvo {

class CXListCtrlRunLaps : public CXListCtrl {
public:
    static constexpr int kCheckColumn = 1;
    static constexpr int kNumberColumn = 2;
    static constexpr int kTimeColumn = 3;
    static constexpr int kFirstSplitColumn = 4;

    CXListCtrlRunLaps() = default;

    // Fills the list with the laps of run runIndex; nothing beyond the
    // extended styles when the run-data object holds no loaded run.
    void FillLaps(CQirGestioneZOZrunlap& runData, WORD runIndex, int cumulative);

    // Set to 1 by a click on a lap's box; only the owner clears it.
    LONG m_nLapsChanged = 0;

    // After the list handled the press: a press on a lap's box enables or disables that lap.
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;

private:
    CQirGestioneZOZrunlap* m_pRunData = nullptr; // not owned
};

} // namespace trelvo
