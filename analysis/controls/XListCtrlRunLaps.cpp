/*
 * Fills a report list with the laps of one run and turns a left press on a lap's check box into
 * enabling or disabling that lap. FillLaps must come first: it keeps the run-data pointer that
 * OnMouse needs and stores each lap's table index as its row's data. Through that index a press
 * finds its lap and reads back whether the lap ended enabled.
 */
#include "analysis/controls/XListCtrlRunLaps.h"

#include "platform/Text.h"

namespace trelvo {

void CXListCtrlRunLaps::FillLaps(CQirGestioneZOZrunlap& runData, WORD runIndex, int cumulative) {
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // The styles are set even when no run is loaded; the rows, the columns and the kept run-data
    // pointer then stay as they were.
    if (!runData.GetLoaded()) return;
    m_pRunData = &runData;
    DeleteAllItems();
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    InsertColumn(0, "", LVCFMT_CENTER, 5);
    InsertColumn(kCheckColumn, "", LVCFMT_CENTER, 15);
    InsertColumn(kNumberColumn, "", LVCFMT_CENTER, 20);
    InsertColumn(kTimeColumn, "", LVCFMT_CENTER, 80);
    const int splits = static_cast<int>(runData.GetRunSplitCount(runIndex));
    for (int s = 0; s < splits; ++s)
        InsertColumn(kFirstSplitColumn + s, "", LVCFMT_CENTER, 70);

    int first = 0, last = 0;
    // A run without a lap range keeps its new columns but gets no rows.
    if (!runData.GetRunLapRange(static_cast<SHORT>(runIndex), TRUE, &first, &last)) return;
    for (int lap = first; lap <= last; ++lap) {
        const tagZOZ_LAP& record = runData.GetRunData().laps[static_cast<std::size_t>(lap)];
        const int row = InsertItem(GetItemCount(), "");
        SetRowData(row, static_cast<DWORD>(lap));
        SetCheckbox(row, kCheckColumn, record.enabled ? 1 : 0);
        SetItemText(row, kNumberColumn, platform::Format("%d", static_cast<int>(record.number)));
        SetItemText(row, kTimeColumn, runData.FormatLapTime(lap));
        for (int s = 0; s < splits; ++s)
            SetItemText(row, kFirstSplitColumn + s,
                        runData.FormatSplitCell(static_cast<WORD>(lap), s, cumulative, FALSE));
    }
}

BOOL CXListCtrlRunLaps::OnMouse(UINT message, UINT keys, CPoint point) {
    // Cleared before the base handler, so a row and column left over from an earlier press are not
    // taken for this one.
    m_nCurrentRow = m_nCurrentColumn = -1;
    const BOOL handled = CXListCtrl::OnMouse(message, keys, point);
    if (message != WM_LBUTTONDOWN || m_nCurrentColumn != kCheckColumn || m_nCurrentRow < 0 || !m_pRunData)
        return handled;
    const int item = m_nCurrentRow;
    const int lap = static_cast<int>(GetRowData(item));
    m_pRunData->EnableLap(lap, GetCheckbox(item, kCheckColumn) == 1);
    // The run-data object keeps at least one lap enabled: the box shows what it decided.
    if (lap >= 0 && static_cast<std::size_t>(lap) < m_pRunData->GetRunData().laps.size())
        SetCheckbox(item, kCheckColumn, m_pRunData->GetRunData().laps[static_cast<std::size_t>(lap)].enabled ? 1 : 0);
    m_nLapsChanged = 1;
    return handled;
}

} // namespace trelvo
