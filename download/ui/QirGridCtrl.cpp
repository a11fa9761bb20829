/*
 * Extends the grid control with per-column kinds, weights, editability and colours, kept in maps
 * beside the grid. It also keeps a data value per row, a "..." column button at the right end of
 * the title row, and a pop-up "Remove column" button. Widths come from weights: SetColumnWeight
 * keeps m_nWeightTotal as the sum of the weights set, and FitColumnsToWidth shares the client
 * width by weight but never below a shown column's title width. The fit's scale lets
 * OnColumnResized turn a dragged width back into a weight. Rows made through SetRowCountTyped and
 * AppendRow get the cell class of their column's kind.
 */
#include "download/ui/QirGridCtrl.h"

#include <algorithm>
#include <vector>

#include "platform/ui/windows/ButtonWindows.h"

namespace scarvon {

// Dynamic creation lets SetCellType build these cell classes from their RUNTIME_CLASS.
IMPLEMENT_DYNCREATE(CQirGridCellCheck, CGridCellCheck)
IMPLEMENT_DYNCREATE(CQirGridCellNoEdit, CGridCell)
IMPLEMENT_DYNCREATE(CQirGridCellCombo, CGridCellCombo)

namespace {

// Any kind without a case gets the plain CGridCell.
const CRuntimeClass* CellClassOf(int kind) {
    switch (kind) {
    case GRIDCELL_COMBO:
        return RUNTIME_CLASS(CQirGridCellCombo);
    case GRIDCELL_READONLY:
        return RUNTIME_CLASS(CQirGridCellNoEdit);
    case GRIDCELL_CHECK:
        return RUNTIME_CLASS(CQirGridCellCheck);
    default:
        return RUNTIME_CLASS(CGridCell);
    }
}

// The side of the column button, at the right end of the title row.
constexpr int kColumnButtonSize = 18;

// Relies on the kinds lying between GRIDCELL_DEFAULT and GRIDCELL_CHECK; any value outside becomes
// GRIDCELL_DEFAULT.
int KnownKind(int kind) {
    return kind >= GRIDCELL_DEFAULT && kind <= GRIDCELL_CHECK ? kind : GRIDCELL_DEFAULT;
}

} // namespace

// The grid starts with no rows or columns. Clicks from the two buttons are routed by their ids to
// OnColumnButton and OnRemoveColumn.
CQirGridCtrl::CQirGridCtrl() : CGridCtrl(0, 0, 0, 0) {
    SetEditable(TRUE);
    // The user sizes the columns by their borders in the header row; a
    // removed (zero-width) column cannot be dragged open again.
    SetColumnResize(TRUE);
    OnNotification(BN_CLICKED, static_cast<int>(kGridColumnButtonId), [this] { OnColumnButton(); });
    OnNotification(BN_CLICKED, static_cast<int>(kGridRemoveButtonId), [this] { OnRemoveColumn(); });
}

CQirGridCtrl::~CQirGridCtrl() {
    // The buttons' widgets are children of the grid's: end them first.
    m_pRemoveButton.reset();
    m_pColumnButton.reset();
}

void CQirGridCtrl::OnGridCreated() {}

// A column the user has sized keeps its share when the grid is fitted to a
// new width: its weight becomes the width it was given, in the scale the
// other columns were last fitted with.
void CQirGridCtrl::OnColumnResized(int column) {
    const int width = GetColumnWidth(column);
    int weight = width;
    // For example, if the last fit used scale 2.0 and the user drags a column to 150 pixels, its
    // weight becomes 75. Before any fit the weight is the width itself.
    if (m_fitScale > 0) weight = static_cast<int>(static_cast<float>(width) / m_fitScale + 0.5f);
    // At least 1, so a column dragged narrow keeps a positive weight and still counts as shown at
    // the next fit.
    SetColumnWeight(column, std::max(1, weight));
    SetColumnWidth(column, width); // the weight does not move what the user sees
}

void CQirGridCtrl::SetColumns(int count, const tagGRID_COLUMN* columns) {
    // A negative count, or a positive count with no array, changes nothing.
    if (count < 0 || (count > 0 && !columns)) return;
    SetColumnCount(count);
    for (int i = 0; i < count; ++i) {
        const tagGRID_COLUMN& col = columns[i];
        SetColumnKind(i, col.kind);
        SetColumnWeight(i, col.weight);
        m_columnEditable[i] = col.editable != 0;
        SetItemText(0, i, col.title);
        m_columnColours[i] = col.colours;
    }
}

void CQirGridCtrl::SetColumnKind(int column, int kind) {
    if (column < 0 || column >= GetColumnCount()) return;
    kind = KnownKind(kind);
    m_columnKinds[column] = kind;
    // Only non-fixed rows are retyped; the title row keeps its cells.
    for (int r = GetFixedRowCount(); r < GetRowCount(); ++r)
        SetCellType(r, column, CellClassOf(kind));
}

int CQirGridCtrl::GetColumnKind(int column) const {
    auto it = m_columnKinds.find(column);
    // Unset or out-of-range columns report GRIDCELL_DEFAULT.
    if (column < 0 || column >= GetColumnCount() || it == m_columnKinds.end()) return GRIDCELL_DEFAULT;
    return it->second;
}

void CQirGridCtrl::SetCellKind(int row, int column, int kind) {
    if (!IsValid(row, column)) return;
    kind = KnownKind(kind);
    // The kind is recorded for the whole column, so later SetColumnKind and AppendRow calls use it
    // for every row.
    m_columnKinds[column] = kind;
    SetCellType(row, column, CellClassOf(kind));
}

void CQirGridCtrl::SetColumnWeight(int column, int weight) {
    if (column < 0 || column >= GetColumnCount()) return;
    auto it = m_columnWeights.find(column);
    int old = it == m_columnWeights.end() ? 0 : it->second;
    // The total moves by the difference. For example, setting a column of weight 80 to 0 lowers it
    // by 80. The width equals the weight until the next fit.
    m_nWeightTotal += weight - old;
    m_columnWeights[column] = weight;
    SetColumnWidth(column, weight);
}

int CQirGridCtrl::GetColumnWeight(int column) const {
    auto it = m_columnWeights.find(column);
    return it == m_columnWeights.end() ? 0 : it->second;
}

void CQirGridCtrl::FitColumnsToWidth(BOOL keepFixedColumns) {
    const int clientWidth = GetGridClientWidth();
    // With keepFixedColumns, fixed columns get their weight as their width and are left out of the
    // shared pool.
    const int n = keepFixedColumns ? GetFixedColumnCount() : 0;
    int assigned = 0;
    int last = -1;
    for (int c = 0; c < n && c < GetColumnCount(); ++c) {
        int w = GetColumnWeight(c);
        SetColumnWidth(c, w);
        assigned += w;
        if (w != 0) last = c;
    }
    // Nothing to share among: no weights, or only the kept columns carry them.
    if (m_nWeightTotal == 0 || m_nWeightTotal - assigned == 0) return;
    // Each shown column is at least as wide as its title (in the language's
    // words and the grid's font); the others share what is left by weight.
    // Titles wider than the grid together make it scroll.
    const int count = GetColumnCount();
    std::vector<int> title(static_cast<std::size_t>(std::max(count, 0)), 0);
    std::vector<bool> atTitle(title.size(), false);
    int lastShown = -1;
    for (int c = n; c < count; ++c)
        if (GetColumnWeight(c) > 0) {
            title[static_cast<std::size_t>(c)] = GetItemTextWidth(0, c);
            lastShown = c;
        }
    // The column button covers the right end of the last title, which is
    // centred: that column is wider by the button on either side.
    if (m_bColumnButton && lastShown >= 0)
        title[static_cast<std::size_t>(lastShown)] += 2 * kColumnButtonSize;
    // Each pass sets scale to pool over poolWeight. Any column whose share would be narrower than
    // its title is pinned at the title width and leaves the pool, which can lower the scale for
    // the rest, so passes repeat until none is pinned. For example, pool 1000 and weights 100,
    // 100, 300 give scale 2. If the first title needs 250 it is pinned, leaving 750 over 400,
    // scale 1.875, so the others get 187 and 562.
    int pool = clientWidth - assigned, poolWeight = m_nWeightTotal - assigned;
    float scale = 0;
    for (bool changed = true; changed;) {
        changed = false;
        scale = poolWeight > 0 ? static_cast<float>(pool) / static_cast<float>(poolWeight) : 0.0f;
        for (int c = n; c < count; ++c) {
            const auto i = static_cast<std::size_t>(c);
            const int weight = GetColumnWeight(c);
            if (atTitle[i] || weight <= 0 || static_cast<int>(static_cast<float>(weight) * scale) >= title[i])
                continue;
            atTitle[i] = true;
            pool -= title[i];
            poolWeight -= weight;
            changed = true;
        }
    }
    // Kept for OnColumnResized, which converts dragged widths with it.
    m_fitScale = scale;
    for (int c = n; c < count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Columns of weight 0 get width 0; a negative share is cut to 0.
        int w = atTitle[i] ? title[i] : static_cast<int>(static_cast<float>(GetColumnWeight(c)) * scale);
        if (w < 0) w = 0;
        SetColumnWidth(c, w);
        assigned += w;
        if (w != 0) last = c;
    }
    // If no column got any width, a leftover goes to column 0.
    if (last < 0) last = 0;
    // What rounding left goes to the last shown column.
    if (count > 0 && clientWidth > assigned)
        SetColumnWidth(last, GetColumnWidth(last) + (clientWidth - assigned));
}

void CQirGridCtrl::SetRowData(int row, int value) {
    // Rows outside the grid are ignored. SetRowCountTyped drops entries past a new row count.
    if (row >= 0 && row < GetRowCount()) m_rowData[row] = value;
}

int CQirGridCtrl::GetRowData(int row) const {
    // Returns -1 for a row outside the grid or one never given data.
    if (row < 0 || row >= GetRowCount()) return -1;
    auto it = m_rowData.find(row);
    return it == m_rowData.end() ? -1 : it->second;
}

BOOL CQirGridCtrl::IsColumnEditable(int column) const {
    auto it = m_columnEditable.find(column);
    if (column < 0 || column >= GetColumnCount() || it == m_columnEditable.end()) return TRUE;
    return it->second;
}

void CQirGridCtrl::SetRowColour(int row, int colourIndex) {
    if (row < 0 || row >= GetRowCount()) return;
    // Indexes each column's colour array. ColourRow's sum gives 0 ticked, 1 unticked, 2 selected
    // and ticked, 3 selected and unticked; other values use 0.
    int index = (colourIndex >= 1 && colourIndex <= 3) ? colourIndex : 0;
    for (const auto& [column, colours] : m_columnColours) {
        if (column >= GetColumnCount()) continue;
        SetItemBkColour(row, column, colours[static_cast<std::size_t>(index)]);
    }
}

void CQirGridCtrl::ShowRowUnselected(int row, BOOL unchecked) {
    // Title rows are never recoloured.
    if (row < GetFixedRowCount()) return;
    SetRowColour(row, unchecked ? 1 : 0);
}

void CQirGridCtrl::ShowRowSelected(int row, BOOL unchecked) {
    if (row < GetFixedRowCount()) return;
    if (row >= 0 && row < GetRowCount()) {
        int focus = GetFocusCell().col;
        // Keeps the focus cell's column when valid, otherwise the first non-fixed column.
        int c = (focus >= 0 && focus < GetColumnCount()) ? focus : GetFixedColumnCount();
        SetSelectedCell(row, c);
    }
    SetRowColour(row, unchecked ? 3 : 2);
}

void CQirGridCtrl::ColourRow(int row, BOOL ticked, BOOL selected) {
    SetRowColour(row, (selected ? 2 : 0) + (ticked ? 0 : 1));
}

void CQirGridCtrl::MoveTickSelection(int row, int column, const std::function<int(int row)>& tickOf,
                                     const std::function<BOOL(int row)>& flipTick) {
    int s, sc;
    GetSelectedCell(s, sc);
    // When the selected row is clicked again, only a click in the tick column of a row with a
    // record flips the tick. The check box and colour then follow the new state: 2 for ticked, 3
    // for unticked. When another row is clicked, the old one is shown unselected and the new one
    // selected, each in its unticked colour when tickOf gives 0. Either way, editing follows the
    // clicked column.
    if (row == s) {
        ShowRowUnselected(s, FALSE);
        ShowRowSelected(row, FALSE);
        if (column == 1 && tickOf(row) >= 0) {
            const BOOL ticked = flipTick(row);
            SetCellCheck(row, 1, ticked);
            SetRowColour(row, ticked ? 2 : 3);
        }
    } else {
        ShowRowUnselected(s, tickOf(s) == 0);
        ShowRowSelected(row, tickOf(row) == 0);
    }
    RefreshGrid();
    SetEditable(IsColumnEditable(column));
}

void CQirGridCtrl::SetSelectedCell(int row, int column) {
    if (!IsValid(row, column)) return;
    m_nSelRow = row;
    m_nSelCol = column;
    SetFocusCell(row, column);
    // The selection is the one cell; FALSE is passed so the range call does not draw.
    SetSelectedRange(row, column, row, column, FALSE);
}

void CQirGridCtrl::SetCellText(int row, int column, const std::string& text) {
    if (!IsValid(row, column)) return;
    SetItemText(row, column, text);
    // Only the changed cell is redrawn.
    RedrawCell(row, column);
}

void CQirGridCtrl::SetCellCheck(int row, int column, BOOL check) {
    // Only check-kind columns take a state, and only when the cell really is a CGridCellCheck.
    if (GetColumnKind(column) != GRIDCELL_CHECK) return;
    if (auto* cell = dynamic_cast<CGridCellCheck*>(GetCell(row, column))) {
        cell->SetCheck(check);
        RedrawCell(row, column);
    }
}

BOOL CQirGridCtrl::GetCellCheck(int row, int column) const {
    auto* cell = dynamic_cast<CGridCellCheck*>(GetCell(row, column));
    // FALSE for any cell that is not a check cell.
    return cell && cell->GetCheck() ? TRUE : FALSE;
}

void CQirGridCtrl::SetRowCountTyped(int count) {
    SetRowCount(count);
    // Drops row data for rows that no longer exist, then retypes every column so the remaining
    // rows match their kinds.
    for (auto it = m_rowData.begin(); it != m_rowData.end();)
        it = it->first >= count ? m_rowData.erase(it) : std::next(it);
    for (int c = 0; c < GetColumnCount(); ++c)
        SetColumnKind(c, GetColumnKind(c));
}

void CQirGridCtrl::AppendRow() {
    const int row = GetRowCount();
    SetRowCount(row + 1);
    // The new row's cells take each column's kind.
    for (int c = 0; c < GetColumnCount(); ++c)
        SetCellKind(row, c, GetColumnKind(c));
}

void CQirGridCtrl::PlaceColumnButton() {
    // No button while it is switched off or before the window exists. If creation fails, nothing
    // is kept and the next call tries again.
    if (!m_bColumnButton || !GetSafeHwnd()) return;
    if (!m_pColumnButton) {
        m_pColumnButton = std::make_unique<CButton>();
        if (!platform::ui::CreatePushButton(*m_pColumnButton, "...",
                                            CRect(0, 0, kColumnButtonSize, kColumnButtonSize), this,
                                            kGridColumnButtonId)) {
            m_pColumnButton.reset();
            return;
        }
        // A small font, so that the three dots fit the 18-pixel button whole.
        if (!m_columnButtonFont.IsCreated()) m_columnButtonFont.CreatePointFont(70, "");
        m_pColumnButton->SetFont(&m_columnButtonFont);
    }
    CRect client;
    GetClientRect(&client);
    // The button's 18-pixel square sits in the client area's top-right corner.
    m_pColumnButton->MoveWindow(client.right - kColumnButtonSize, client.top, kColumnButtonSize,
                                kColumnButtonSize);
    m_pColumnButton->ShowWindow(SW_SHOW);
    m_pColumnButton->Invalidate();
}

void CQirGridCtrl::RefreshGrid() {
    Refresh();
    PlaceColumnButton();
}

int CQirGridCtrl::ShowRemoveColumnButton(int row, int column, const std::string& text) {
    CRect cell;
    GetCellRect(row, column, &cell);
    // The button is made once and later reused with the new text; it appears 20 pixels below the
    // clicked cell's top. The column is returned even when creation fails, and then no column is
    // left pending.
    if (!m_pRemoveButton) {
        m_pRemoveButton = std::make_unique<XButton_Zkt>();
        if (!platform::ui::CreatePushButton(*m_pRemoveButton, text, CRect(0, 0, 150, 30), this,
                                            kGridRemoveButtonId)) {
            m_pRemoveButton.reset();
            return column;
        }
        m_pRemoveButton->SetFont(GetFont(), FALSE);
        m_pRemoveButton->SetOwnerDraw();
        m_pRemoveButton->m_hIcon = 173;
        m_pRemoveButton->m_bShowIcon = 1;
        m_pRemoveButton->m_nIconSize = 32;
    } else {
        m_pRemoveButton->SetWindowText(text);
    }
    m_pRemoveButton->MoveWindow(cell.left, cell.top + 20, 150, 30);
    m_pRemoveButton->ShowWindow(SW_SHOW);
    m_pRemoveButton->SetFocus();
    m_pRemoveButton->m_bHideOnKillFocus = 1;
    m_nPendingColumn = column;
    return column;
}

void CQirGridCtrl::OnRemoveColumn() {
    // A pending column gets weight 0, and the refit shares its width among the others. Resetting
    // the pending column makes a repeated click remove nothing.
    if (m_nPendingColumn >= 0) SetColumnWeight(m_nPendingColumn, 0);
    if (m_pRemoveButton) m_pRemoveButton->ShowWindow(SW_HIDE);
    FitColumnsToWidth(FALSE);
    m_nPendingColumn = -1;
    RefreshGrid();
}

void CQirGridCtrl::OnSize(UINT type, int cx, int cy) {
    CGridCtrl::OnSize(type, cx, cy);
    // Re-placed after the base resize so the button follows the new right edge.
    PlaceColumnButton();
}

} // namespace scarvon
