/*
 * The column chooser's grid and dialog, both working on a column-record map they do not own, which
 * must be set before the dialog opens. The grid lists one row per record in key order and flips a
 * record's visibility flag in place when its tick cell is selected. The dialog routes grid
 * notifications and the two select buttons to the grid, sets up buttons, font and translated
 * texts, then fills the grid. Each bulk change re-sorts and refills every row, and OK follows
 * whether any record is visible.
 */
#include "download/ui/Dlg_GridColManager.h"

#include <cstdio>

#include "download/logger/QirGestioneUtility.h"
#include "download/ui/DialogLook.h"

namespace scarvon {

// --- The chooser's grid.

void CGridColManager::SetupColumns() {
    // One header row that stays fixed; FillRows cuts the grid back to it before adding data rows.
    SetRowCountTyped(1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    struct ColumnDef {
        const char* key;
        const char* title;
        int weight;
        int kind;
    };
    const ColumnDef columns[4] = {{"COL_N", "N", 0, GRIDCELL_READONLY},
                                  {"COL_SEL", "Sel.", 100, GRIDCELL_CHECK},
                                  {"COL_NUMCOL", "Col. Number", 0, GRIDCELL_READONLY},
                                  {"COL_TITLECOL", "Column", 400, GRIDCELL_READONLY}};
    for (int c = 0; c < 4; ++c) {
        tagGRID_COLUMN& d = m_descriptors[static_cast<std::size_t>(c)];
        d.title = DownloadText(columns[c].title, "IDC_GRID_COL_MANAGER", columns[c].key);
        d.weight = columns[c].weight;
        d.kind = columns[c].kind;
        d.colours = kRunGridColours;
        d.editable = TRUE;
    }
    SetColumns(4, m_descriptors.data());
    FitColumnsToWidth(TRUE);
}

void CGridColManager::SetSortColumn(int column) {
    // Any column above 3 becomes 2, but SortRecords sets 2 again, so every call ends in the same
    // order.
    m_nSortColumn = column > 3 ? 2 : column;
    SortRecords();
    FillRows();
}

void CGridColManager::SortRecords() {
    // Always by column number, ascending, whatever was asked.
    m_nSortColumn = 2;
    m_sortList.clear();
    if (m_pRecords)
        for (const auto& [key, value] : m_pRecords->GetItems())
            if (value)
                m_sortList.emplace_back(GridSortKey{std::int64_t{key}}, static_cast<CInfoColGrid*>(value));
    StableSortPairs(m_sortList, true);
}

void CGridColManager::FillRows() {
    // Rows are rebuilt while the grid is hidden, then shown and refreshed once.
    ShowWindow(SW_HIDE);
    SetRowCountTyped(GetFixedRowCount());
    for (auto& [key, rec] : m_sortList) {
        AppendRow();
        // The appended row is the last one, so the first data row is 1 and the N column shows a
        // 1-based position.
        SetRowFromRecord(GetRowCount() - 1, *rec);
    }
    ShowWindow(SW_SHOW);
    RefreshGrid();
    SetEditable(FALSE);
}

void CGridColManager::SetRowFromRecord(int row, CInfoColGrid& record) {
    char buf[32];
    // RecordOfRow looks the record up by this value, so a record is found again only when its map
    // key equals its m_nColumn.
    SetRowData(row, record.m_nColumn);
    std::snprintf(buf, sizeof buf, "%i", row);
    SetCellText(row, 0, buf);
    SetCellText(row, 1, "");
    SetCellCheck(row, 1, record.m_bVisible);
    std::snprintf(buf, sizeof buf, "%d", record.m_nColumn);
    SetCellText(row, 2, buf);
    SetCellText(row, 3, record.m_strTitle);
    // The row's colour depends on its visibility and on whether it holds the focus cell.
    ColourRow(row, record.m_bVisible, row == GetFocusCell().row);
}

CInfoColGrid* CGridColManager::RecordOfRow(int row) const {
    return m_pRecords ? m_pRecords->Get(GetRowData(row)) : nullptr;
}

void CGridColManager::OnSelChanged(int row, int column) {
    // The first callback reports -1 for a row without a record, else 0 or 1; the second flips the
    // flag and returns its new value.
    MoveTickSelection(
        row, column,
        [this](int r) {
            const CInfoColGrid* record = RecordOfRow(r);
            return record ? (record->m_bVisible ? 1 : 0) : -1;
        },
        [this](int r) {
            CInfoColGrid* record = RecordOfRow(r);
            record->m_bVisible = record->m_bVisible ? FALSE : TRUE;
            return static_cast<BOOL>(record->m_bVisible);
        });
}

void CGridColManager::OnHeaderClick(int row, int column) {
    // Only clicks on the header row re-sort; clicks on data rows are left to the selection
    // notification.
    if (row != 0) return;
    m_nSortColumn = column > 3 ? 2 : column;
    SortRecords();
    FillRows();
}

// --- The dialog.

CDlg_GridColManager::CDlg_GridColManager(CWnd* parent) : CDialog("IDD_DLG_GRID_COL_MANAGER", parent) {
    OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
        auto* nm = reinterpret_cast<NM_GRIDVIEW*>(l);
        // Notifications from any control other than the grid are ignored.
        if (!nm || nm->idFrom != static_cast<UINT_PTR>(IDC_GCM_GRID)) return 0;
        if (nm->code == GVN_SELCHANGED) {
            m_grid.OnSelChanged(nm->iRow, nm->iColumn);
            // After each toggle OK is enabled only while at least one record is visible.
            if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(AnyVisible());
        } else if (nm->code == NM_CLICK) {
            m_grid.OnHeaderClick(nm->iRow, nm->iColumn);
        }
        return 0;
    });
    OnNotification(BN_CLICKED, IDC_GCM_SELECT_ALL, [this] { SetAllVisible(TRUE); });
    OnNotification(BN_CLICKED, IDC_GCM_DESELECT_ALL, [this] { SetAllVisible(FALSE); });
}

BOOL CDlg_GridColManager::OnInitDialog() {
    CDialog::OnInitDialog();
    SetupButton(m_btnOk, *this, IDOK, 172, true, RGB(0, 175, 0), true);
    SetupButton(m_btnCancel, *this, IDCANCEL, 158, true, RGB(220, 0, 0), true);
    SetupButton(m_btnSelectAll, *this, IDC_GCM_SELECT_ALL, 160);
    SetupButton(m_btnDeselectAll, *this, IDC_GCM_DESELECT_ALL, 161);
    if (UsesJapaneseFont()) {
        CQirGestioneUtility().CreateJapaneseUiFont(m_font);
        for (CWnd* b : {static_cast<CWnd*>(&m_btnOk), static_cast<CWnd*>(&m_btnCancel),
                        static_cast<CWnd*>(&m_btnSelectAll), static_cast<CWnd*>(&m_btnDeselectAll)})
            b->SetFont(&m_font);
    }
    TranslatableWnd texts(*this);
    GetLanguageManager(kDownloadLanguageDb)
        ->TranslateDialog("IDD_DLG_GRID_COL_MANAGER", "IDD_DLG_GRID_COL_MANAGER", IDD_DLG_GRID_COL_MANAGER,
                          texts);
    m_grid.SubclassGrid(IDC_GCM_GRID, this);
    // Without a map the grid is set up with no rows.
    if (m_pRecords) m_grid.SetRecordMap(m_pRecords);
    m_grid.SetupColumns();
    m_grid.SetSortColumn(2);
    m_bFirstLayout = TRUE;
    // Layout runs once here; OnSize calls it again only after m_bInitialized is set.
    Layout();
    m_bInitialized = TRUE;
    return TRUE;
}

void CDlg_GridColManager::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (m_bInitialized) Layout();
}

// The template's layout places the buttons and stretches the grid (its
// opening size is the smallest the dialog takes); the columns follow the
// grid's new width.
void CDlg_GridColManager::Layout() {
    m_bFirstLayout = FALSE;
    m_grid.FitColumnsToWidth(FALSE);
    m_grid.RefreshGrid();
}

void CDlg_GridColManager::SetAllVisible(BOOL visible) {
    if (m_pRecords)
        for (const auto& [key, value] : m_pRecords->GetItems())
            if (value) static_cast<CInfoColGrid*>(value)->m_bVisible = visible;
    // OK follows the new flag directly: Select all enables it and Deselect all disables it.
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(visible);
    m_grid.SortRecords();
    m_grid.FillRows();
}

bool CDlg_GridColManager::AnyVisible() const {
    // No map means nothing visible, and null records are skipped.
    if (!m_pRecords) return false;
    for (const auto& [key, value] : m_pRecords->GetItems())
        if (value && static_cast<CInfoColGrid*>(value)->m_bVisible) return true;
    return false;
}

} // namespace scarvon
