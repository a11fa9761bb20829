/*
 * Builds and maintains the lap list of a run view. Refill picks the runs from the document's
 * selection, and FillRun appends a header row and then the lap rows for each one, recording every
 * row in m_rows. A press on a lap's button goes through OnMouse to SetLapShown, which writes the
 * flag into the slot's run and marks it changed, and then to NotifyLapShown, which tells the
 * parent. DeleteItem and DeleteAllItems keep m_rows in step with the list's rows, so that
 * GetRowInfo can map any row index to its record.
 */
#include "analysis/views/XListCtrlGiriRun.h"

#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/TreeGrid.h"

namespace trelvo {

namespace {

// True only for a document present and a slot index inside 0..kSlots-1 whose slot is loaded.
bool HoldsRun(const CTrelvoDocSlots* doc, int slot) {
    return doc && slot >= 0 && slot < CTrelvoDocSlots::kSlots && doc->Slot(slot).GetLoaded();
}
} // namespace

IMPLEMENT_DYNAMIC(CXListCtrlGiriRun, CXListCtrl)

CXListCtrlGiriRun::CXListCtrlGiriRun(BYTE charSet) : CXListCtrl(charSet) {}

CXListCtrlGiriRun::~CXListCtrlGiriRun() = default;

BOOL CXListCtrlGiriRun::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (!CXListCtrl::Create(style | WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, rect, parent, id))
        return FALSE;
    // Removes every column the base Create may have added, so the list always ends up with exactly
    // these two.
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    // Column 0 is a narrow 5-pixel spacer; all the text sits in kTimeColumn.
    InsertColumn(0, "", LVCFMT_CENTER, 5);
    InsertColumn(kTimeColumn, "", LVCFMT_CENTER, 210);
    m_font.CreateFont(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, m_charSet, 0, 0, 0, 0, "MS Shell Dlg 2");
    SetFont(&m_font);
    return TRUE;
}

const tagGIRI_ROW* CXListCtrlGiriRun::GetRowInfo(int row) const {
    // Both bounds are checked, so a row the list holds without a record, or a record left over
    // without a row, gives null.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size() || row >= GetItemCount()) return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

BOOL CXListCtrlGiriRun::DeleteItem(int row) {
    // m_rows is only shortened once the list really deleted the row, so indices stay aligned.
    if (!CXListCtrl::DeleteItem(row)) return FALSE;
    if (row >= 0 && static_cast<std::size_t>(row) < m_rows.size())
        m_rows.erase(m_rows.begin() + row);
    return TRUE;
}

BOOL CXListCtrlGiriRun::DeleteAllItems() {
    m_rows.clear();
    return CXListCtrl::DeleteAllItems();
}

void CXListCtrlGiriRun::Refill() {
    DeleteAllItems();
    // Resets the width before filling, so FitColumnsToTexts starts from 210 on every refill.
    SetColumnWidth(kTimeColumn, 210);
    if (m_pDocument) {
        const CTrelvoDocSlots& doc = *m_pDocument;
        // The run id of run index j of a slot, or -1.
        auto runIdOf = [&doc](int slot, int j) {
            // A slot that is not loaded, or a negative run index, gives -1, and the caller then
            // skips that run.
            if (!HoldsRun(&doc, slot) || j < 0) return -1;
            const auto& runs = doc.Slot(slot).GetRunData().runs;
            return static_cast<std::size_t>(j) < runs.size()
                       ? static_cast<int>(runs[static_cast<std::size_t>(j)].runId)
                       : -1;
        };
        // A current slot of -1 means compare mode, which is filled only when both slot/run pairs
        // are set; a pair whose run index is out of range is skipped on its own.
        if (doc.m_nCurrentSlot == -1) {
            if (doc.m_nCompareSlotA >= 0 && doc.m_nCompareRunA >= 0 && doc.m_nCompareSlotB >= 0 &&
                doc.m_nCompareRunB >= 0) {
                const int idA = runIdOf(doc.m_nCompareSlotA, doc.m_nCompareRunA);
                const int idB = runIdOf(doc.m_nCompareSlotB, doc.m_nCompareRunB);
                if (idA >= 0) FillRun(doc.m_nCompareSlotA, idA);
                if (idB >= 0) FillRun(doc.m_nCompareSlotB, idB);
            }
        } else if (HoldsRun(&doc, doc.m_nCurrentSlot)) {
            FillRun(doc.m_nCurrentSlot, doc.m_nCurrentRunId);
        }
    }
    // A long test name widens its column; the view widens the list with it.
    FitColumnsToTexts();
}

void CXListCtrlGiriRun::FillRun(int slot, int runId) {
    if (!HoldsRun(m_pDocument, slot)) return;
    const CQirGestioneZOZrunlap& run = m_pDocument->Slot(slot);

    int row = InsertItem(GetItemCount(), "", kColorWhite, kColorBlack);
    m_rows.insert(m_rows.begin() + row, tagGIRI_ROW{slot, runId, -1});
    // The header's row data is the complement of the slot, so it is negative; for example, slot 0
    // gives ~0 = -1. This keeps it apart from lap rows, whose data is the lap index (0 or more).
    SetRowData(row, static_cast<DWORD>(~slot));
    SetItemText(row, 0, "", kColorWhite, kColorBlack);
    SetItemText(row, kTimeColumn, run.GetTestName().c_str(), kColorWhite, kColorBlack);
    SetBold(row, kTimeColumn, TRUE);

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (std::size_t i = 0; i < run.GetRunData().laps.size(); ++i) {
        const tagZOZ_LAP& lap = run.GetRunData().laps[i];
        // Only the low 16 bits of the run ids are compared, and disabled laps are left out.
        if (static_cast<WORD>(lap.runId) != static_cast<WORD>(runId) || !lap.enabled) continue;
        const int lapIndex = static_cast<int>(i);
        // A lap without an extension record counts as not shown.
        const int shown = i < run.GetRunData().lapExts.size() && run.GetRunData().lapExts[i].histogramShown != 0 ? 1 : 0;
        // Only the lap's time cell takes the button colours; column 0 keeps the list's own.
        row = InsertItem(GetItemCount(), "");
        m_rows.insert(m_rows.begin() + row, tagGIRI_ROW{slot, runId, lapIndex});
        SetRowData(row, static_cast<DWORD>(lapIndex));
        SetItemText(row, kTimeColumn, run.FormatLapTime(lapIndex).c_str(), kColorBlack, face);
        SetCheckbox(row, kTimeColumn, shown, TRUE, TRUE);
    }
}

void CXListCtrlGiriRun::SetLapShown(const tagGIRI_ROW& row, int shown) {
    if (!HoldsRun(m_pDocument, row.slot) || !row.IsLap()) return;
    CQirGestioneZOZrunlap& run = m_pDocument->Slot(row.slot);
    // If the run refuses the flag, the run is not marked changed.
    if (!run.SetLapHistogramShown(static_cast<std::size_t>(row.lap), shown != 0)) return;
    run.SetChanged(1); // unloading writes the run file back
}

void CXListCtrlGiriRun::ShowAllLaps(int flag) {
    const int state = flag ? 1 : 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        const tagGIRI_ROW* info = GetRowInfo(row);
        if (!info || !info->IsLap()) continue;
        SetLapShown(*info, state);
        SetCheckbox(row, kTimeColumn, state, TRUE, TRUE);
    }
    // A slot and lap of -1 tell the parent that every listed lap changed at once.
    NotifyLapShown(-1, -1, state);
}

void CXListCtrlGiriRun::NotifyLapShown(int slot, int lap, int state) {
    // The array lives on the stack, so the parent must read it before SendToParent returns.
    std::array<std::int32_t, 4> values{slot, -1, lap, state};
    SendToParent(CTrelvoGlobals::kMsgXListCtrlGiriRunLapShownChanged, kLapShownCode,
                 reinterpret_cast<LPARAM>(values.data()));
}

BOOL CXListCtrlGiriRun::OnMouse(UINT message, UINT keys, CPoint point) {
    // Cleared first, so that after the base call they hold a cell only if the click hit one.
    m_nCurrentRow = m_nCurrentColumn = -1;
    const BOOL handled = CXListCtrl::OnMouse(message, keys, point);
    if (message != WM_LBUTTONDOWN || GetItemCount() == 0 || m_nCurrentColumn != kTimeColumn) return handled;
    const tagGIRI_ROW* info = GetRowInfo(m_nCurrentRow);
    if (!info || !info->IsLap()) return handled; // header rows do nothing
    // The record is copied because the calls below must not depend on a pointer into m_rows, which
    // deleting rows invalidates.
    const tagGIRI_ROW row = *info;
    // The state is read after the base class toggled the button, so it is the new state.
    const int state = GetCheckbox(m_nCurrentRow, kTimeColumn) != 0 ? 1 : 0;
    SetLapShown(row, state);
    NotifyLapShown(row.slot, row.lap, state);
    return handled;
}

} // namespace trelvo
