/*
 * Extends the list control with per-cell state. Each row's item data points to a heap vector of
 * tagLIST_CELL sized to the column count at insertion; m_rowCells records these vectors so each is
 * freed once, on deletion or at destruction. Setters change a cell and repaint only its rectangle.
 * OnDrawCell calls PaintCell, which picks one style per cell in a fixed priority. Presses toggle
 * check boxes, hold push buttons and open a CXComboList drop-down, whose registered messages start
 * timers so the cell changes after that window's message returns. The parent hears of events as
 * registered messages with the row in wParam and the column in lParam.
 */
#include "analysis/controls/XListCtrl.h"

#include <algorithm>
#include <cstdio>

#include "analysis/foundations/QirGestioneColori.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/Text.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

IMPLEMENT_DYNAMIC(CXListCtrl, CListCtrl)

namespace {

// The setters read this value, all bits set, as use-the-default for a colour argument.
constexpr COLORREF kDefault = static_cast<COLORREF>(-1);

// The owners' printf formats take one number; an owner-given format is used as it is.
std::string ApplyIntFormat(const std::string& format, int value) {
    // snprintf cuts the result at 255 characters.
    char buffer[256];
    // An empty format gives the number followed by a percent sign, so 42 becomes "42%".
    std::snprintf(buffer, sizeof buffer, format.empty() ? "%d%%" : format.c_str(), value);
    return buffer;
}

// A value is shown with the language's decimal separator.
std::string ApplyFloatFormat(const std::string& format, float value) {
    // An empty format gives three decimals.
    return platform::FormatTypedNumber(format.empty() ? "%.3f" : format.c_str(), static_cast<double>(value));
}

} // namespace

// A raised edge has highlight at the top-left and shadow at the bottom-right; sunken swaps them.
// The lines lie on the rectangle's own last row and column.
void DrawEdge3D(CDC& dc, const CRect& rect, bool sunken) {
    const COLORREF topLeft = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF bottomRight = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    CPen a(PS_SOLID, 1, topLeft), b(PS_SOLID, 1, bottomRight);
    CPen* old = dc.SelectObject(&a);
    dc.MoveTo(rect.left, rect.bottom - 1);
    dc.LineTo(rect.left, rect.top);
    dc.LineTo(rect.right - 1, rect.top);
    dc.SelectObject(&b);
    dc.LineTo(rect.right - 1, rect.bottom - 1);
    dc.LineTo(rect.left, rect.bottom - 1);
    dc.SelectObject(old);
}

CXListCtrl::CXListCtrl(BYTE charSet) : m_charSet(charSet) {
    ReadSystemColors();
    // A colour change refreshes the cached colours of both the list and its header.
    OnMessageId(WM_SYSCOLORCHANGE, [this](WPARAM, LPARAM) {
        ReadSystemColors();
        m_header.ReadSystemColors();
        return LRESULT(0);
    });
    // The drop-down list reports here; the list acts a moment later, outside
    // the drop-down's own message.
    auto after = [this](UINT_PTR timer) {
        // Each message only starts a timer, and only while a drop-down is open; OnTimer later
        // closes the drop-down or copies its choice into the cell.
        return [this, timer](WPARAM, LPARAM) {
            if (m_pCombo) SetTimer(timer, kComboTimerMs);
            return LRESULT(0);
        };
    };
    // Enter and a click on a text accept, Escape and repeated focus loss cancel, and a key move
    // shows the choice in the cell.
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListVkReturn), after(kComboEndTimer));
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListLButtonUp), after(kComboEndTimer));
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListVkEscape), after(kComboCancelTimer));
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListKeyDown), after(kComboFollowTimer));
}

CXListCtrl::~CXListCtrl() {
    // The drop-down is destroyed before any row cells are freed.
    m_pCombo.reset();
    // The cell arrays go with the rows that remain (also when the window went
    // first, with its dialog); the header goes back before its object does.
    for (std::vector<tagLIST_CELL>* cells : m_rowCells)
        delete cells;
    m_rowCells.clear();
    RestoreHeader();
}

void CXListCtrl::OnAttached() {
    CListCtrl::OnAttached();
    // The header is subclassed once, on the first attach that succeeds; the flag keeps later
    // attaches from repeating it.
    if (!m_bHeaderAttached) m_bHeaderAttached = SubclassHeader(&m_header);
}

void CXListCtrl::ReadSystemColors() {
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_crBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_cr3DFace = GetSysColor(COLOR_3DFACE);
    m_cr3DShadow = GetSysColor(COLOR_3DSHADOW);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHighlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crWindow = GetSysColor(COLOR_WINDOW);
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

BOOL CXListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return CListCtrl::Create(style, rect, parent, id);
}

std::vector<tagLIST_CELL>* CXListCtrl::Cells(int row) const {
    // Out-of-range rows give null without reading any item data.
    if (row < 0 || row >= GetItemCount()) return nullptr;
    // Item data holds the row's cell vector, or 0 after FreeRow.
    return reinterpret_cast<std::vector<tagLIST_CELL>*>(GetItemData(row));
}

bool CXListCtrl::InRange(int row, int column) const {
    return row >= 0 && row < GetItemCount() && column >= 0 && column < GetColumnCount();
}

tagLIST_CELL* CXListCtrl::Cell(int row, int column) const {
    if (!InRange(row, column)) return nullptr;
    std::vector<tagLIST_CELL>* cells = Cells(row);
    // A row inserted when there were fewer columns has a shorter vector, so columns past its end
    // have no cell and give null.
    if (!cells || static_cast<std::size_t>(column) >= cells->size()) return nullptr;
    return &(*cells)[static_cast<std::size_t>(column)];
}

const tagLIST_CELL* CXListCtrl::GetCell(int row, int column) const {
    return Cell(row, column);
}

int CXListCtrl::GetColumnCount() const {
    // GetHeaderCtrl is not const, hence the cast; a list without a header has no columns.
    auto* self = const_cast<CXListCtrl*>(this);
    CHeaderCtrl* header = self->GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

void CXListCtrl::SendToParent(const char* name, WPARAM wParam, LPARAM lParam) {
    // Sent synchronously to the parent, with the registered id looked up on each call.
    if (CWnd* parent = GetParent()) parent->SendMessage(RegisterWindowMessageA(name), wParam, lParam);
}

// --- Rows.

int CXListCtrl::InsertItem(int row, const std::string& text) {
    // The defaults are the cached window-text and window colours.
    return InsertItem(row, text, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItem(int row, const std::string& text, COLORREF textColor, COLORREF background) {
    // Negative rows are refused before anything is inserted.
    if (row < 0) return -1;
    const int at = CListCtrl::InsertItem(row, text);
    // When the base control fails, its result is returned and no cells are allocated.
    if (at < 0) return at;
    // One cell for each column that exists now; columns added later have no cell in this row.
    auto cells = std::make_unique<std::vector<tagLIST_CELL>>(static_cast<std::size_t>(GetColumnCount()));
    for (tagLIST_CELL& cell : *cells) {
        cell.crText = m_crWindowText;
        cell.crBackground = m_crWindow;
        cell.crPressedText = m_crWindowText;
        cell.crPressedBackground = m_crWindow;
        cell.crBar = m_crHighlight;
    }
    // Only the first cell takes the given colours; the others keep the window defaults.
    if (!cells->empty()) {
        (*cells)[0].crText = textColor;
        (*cells)[0].crBackground = background;
    }
    // The pointer is registered before it moves into item data; FreeRow deletes only pointers
    // still in this set.
    m_rowCells.insert(cells.get());
    // release hands the vector to the row, so from here FreeRow or the destructor frees it.
    SetItemData(at, reinterpret_cast<DWORD_PTR>(cells.release()));
    return at;
}

int CXListCtrl::InsertItem(int row, const std::string& text, COLORREF textColor, COLORREF background,
                           BOOL spanRow) {
    const int at = InsertItem(row, text, textColor, background);
    if (at >= 0) {
        if (tagLIST_CELL* first = Cell(at, 0)) first->bSpanRow = spanRow;
        // The flag is kept on the first cell so that FitColumnsToTexts can skip rows that span.
        SetRowSpan(at, spanRow);
    }
    return at;
}

void CXListCtrl::FreeRow(int row) {
    std::vector<tagLIST_CELL>* cells = Cells(row);
    // The pointer leaves the set before it is deleted, so a second FreeRow on it deletes nothing.
    // The item data is zeroed so that Cells no longer finds a vector.
    if (cells && m_rowCells.erase(cells)) delete cells;
    SetItemData(row, 0);
}

BOOL CXListCtrl::DeleteItem(int row) {
    // Any open drop-down is cancelled before the rows shift under its stored row index.
    CloseCombo(FALSE);
    // A held push button in the deleted row is forgotten, so the release does not touch another
    // row.
    if (row == m_nButtonRow) m_nButtonRow = m_nButtonColumn = -1;
    if (row >= 0 && row < GetItemCount()) FreeRow(row);
    return CListCtrl::DeleteItem(row);
}

BOOL CXListCtrl::DeleteAllItems() {
    CloseCombo(FALSE);
    m_nButtonRow = m_nButtonColumn = -1;
    // The rows are freed one by one while they still exist, and then the base control deletes
    // them.
    for (int row = 0; row < GetItemCount(); ++row)
        FreeRow(row);
    return CListCtrl::DeleteAllItems();
}

// --- Cell attributes.

BOOL CXListCtrl::SetItemText(int row, int column, const char* text, COLORREF textColor, COLORREF background,
                             COLORREF pressedText, COLORREF pressedBackground) {
    if (!InRange(row, column)) return FALSE;
    BOOL result = TRUE;
    // A null text keeps the current text and changes only the colours.
    if (text) result = CListCtrl::SetItemText(row, column, text);
    if (tagLIST_CELL* cell = Cell(row, column)) {
        cell->crText = textColor == kDefault ? m_crWindowText : textColor;
        cell->crBackground = background == kDefault ? m_crWindow : background;
        // The pressed colours default to the normal ones just resolved. A red text with every
        // other argument kDefault gives red pressed text and the window colour for both
        // backgrounds.
        cell->crPressedText = pressedText == kDefault ? cell->crText : pressedText;
        cell->crPressedBackground = pressedBackground == kDefault ? cell->crBackground : pressedBackground;
    }
    // UpdateCell runs even without a cell and repaints whatever rectangle the cell has.
    UpdateCell(row, column);
    return result;
}

BOOL CXListCtrl::SetBold(int row, int column, BOOL bold) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->bBold = bold;
    UpdateCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::GetBold(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->bBold : FALSE;
}

BOOL CXListCtrl::SetCheckbox(int row, int column, int state, BOOL asButton, BOOL clickable) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->nCheck = state;
    cell->bCheckAsButton = asButton;
    cell->bCheckClickable = clickable;
    UpdateCell(row, column);
    // One changed box can change whether all boxes are checked, and the header's box shows that.
    SyncHeaderCheck(column);
    return TRUE;
}

int CXListCtrl::GetCheckbox(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    // A missing cell gives -1, the same value nCheck uses for no box.
    return cell ? cell->nCheck : -1;
}

BOOL CXListCtrl::SetRowData(int row, DWORD data) {
    // Row data lives in the first cell, so a row without cells cannot keep any.
    tagLIST_CELL* cell = Cell(row, 0);
    if (!cell) return FALSE;
    cell->dwRowData = data;
    return TRUE;
}

DWORD CXListCtrl::GetRowData(int row) const {
    const tagLIST_CELL* cell = Cell(row, 0);
    return cell ? cell->dwRowData : 0;
}

BOOL CXListCtrl::SetProgress(int row, int column, BOOL showText, const std::string& format, COLORREF barColor,
                             COLORREF background, COLORREF textColor) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->bProgress = TRUE;
    // Making a cell a progress bar restarts it at 0 percent.
    cell->nPercent = 0;
    cell->bShowProgressText = showText;
    cell->strProgressFormat = format;
    // A progress cell reuses crBar, crBackground and crText for the bar, the frame's fill and the
    // percent text.
    cell->crBar = barColor == kDefault ? 0x96FFFF : barColor;
    cell->crBackground = background == kDefault ? 0xE0E0E0 : background;
    cell->crText = textColor == kDefault ? RGB(0, 0, 0) : textColor;
    UpdateCell(row, column);
    return TRUE;
}

void CXListCtrl::SetProgressPercent(int row, int column, int percent) {
    if (tagLIST_CELL* cell = Cell(row, column)) {
        // Stored as given; DrawProgress fills nothing for 0 or less.
        cell->nPercent = percent;
        UpdateCell(row, column);
    }
}

void CXListCtrl::ClearProgress(int row, int column) {
    if (tagLIST_CELL* cell = Cell(row, column)) {
        cell->bProgress = FALSE;
        cell->nPercent = 0;
        UpdateCell(row, column);
    }
}

BOOL CXListCtrl::GetProgress(int row, int column, BOOL* showText, std::string* format, COLORREF* textColor,
                             COLORREF* background, int* percent) const {
    const tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    if (showText) *showText = cell->bShowProgressText;
    if (format) *format = cell->strProgressFormat;
    if (textColor) *textColor = cell->crText;
    if (background) *background = cell->crBackground;
    if (percent) *percent = cell->nPercent;
    // The out-parameters are filled even for a cell that is no progress bar; the return value says
    // whether it is one.
    return cell->bProgress;
}

COLORREF CXListCtrl::GetProgressColor(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->crBar : 0;
}

BOOL CXListCtrl::SetValueBar(int row, int column, float minimum, float maximum, BOOL showText,
                             const std::string& format, COLORREF positive, COLORREF negative,
                             COLORREF background, COLORREF valueText) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->bValueBar = TRUE;
    // The value starts at 0, and DrawValueBar draws no bar while the value lies outside
    // minimum..maximum.
    cell->fValue = 0.0f;
    cell->fMinimum = minimum;
    cell->fMaximum = maximum;
    cell->bShowValueText = showText;
    cell->strValueFormat = format;
    // Value bars reuse crText for positive values and crPressedText for negative ones.
    cell->crText = positive == kDefault ? m_crHighlight : positive;
    cell->crPressedText = negative == kDefault ? m_crHighlight : negative;
    cell->crBackground = background == kDefault ? 0xE0E0E0 : background;
    // crValueText is stored as given, kDefault included.
    cell->crValueText = valueText;
    UpdateCell(row, column);
    return TRUE;
}

void CXListCtrl::SetValueBarValue(int row, int column, float value) {
    if (tagLIST_CELL* cell = Cell(row, column)) {
        cell->fValue = value;
        UpdateCell(row, column);
    }
}

COLORREF CXListCtrl::GetCellTextColor(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->crText : 0;
}

COLORREF CXListCtrl::GetCellBackground(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->crBackground : 0;
}

// --- Facilities no list of the program uses today.

BOOL CXListCtrl::SetComboBox(int row, int column, BOOL enable, const std::vector<std::string>* items, int rows,
                             int initial) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    // An open drop-down on this very cell is cancelled before its items change.
    if (m_pCombo && row == m_nComboRow && column == m_nComboColumn) CloseCombo(FALSE);
    cell->bCombo = enable;
    cell->bComboOpen = FALSE;
    // The items are copied into a shared vector. Disabling the cell, or passing null, leaves it
    // without items, and OpenCombo then opens nothing.
    cell->pComboItems = enable && items ? std::make_shared<std::vector<std::string>>(*items) : nullptr;
    // At least one visible row.
    cell->nComboRows = std::max(1, rows);
    cell->nComboInitial = initial;
    // A cell without text shows the initial choice.
    if (enable && cell->pComboItems && GetItemText(row, column).empty() && initial >= 0 &&
        static_cast<std::size_t>(initial) < cell->pComboItems->size())
        CListCtrl::SetItemText(row, column, (*cell->pComboItems)[static_cast<std::size_t>(initial)]);
    UpdateCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::IsComboCell(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell && cell->bCombo;
}

void CXListCtrl::OpenCombo(int row, int column) {
    // Any open drop-down closes first, unchanged, so at most one exists at a time.
    CloseCombo(FALSE);
    tagLIST_CELL* cell = Cell(row, column);
    CRect rect;
    if (!cell || !cell->bCombo || !cell->pComboItems || !GetCellRect(row, column, LVIR_BOUNDS, &rect)) return;
    const std::vector<std::string>& items = *cell->pComboItems;
    const int height = CXComboList::HeightFor(static_cast<int>(items.size()), cell->nComboRows);
    CRect client;
    GetClientRect(&client);
    // Below the cell, or above it when only there it fits.
    CRect drop(rect.left, rect.bottom, rect.right, rect.bottom + height);
    // The list flips above the cell only when it overflows the client below and fits above. A cell
    // spanning 200 to 216 with height 82 and a client bottom of 250 gives a drop from 118 to 200.
    if (drop.bottom > client.bottom && rect.top - height >= client.top) drop = CRect(rect.left, rect.top - height, rect.right, rect.top);
    m_pCombo = std::make_unique<CXComboList>(this);
    // If the window cannot be created, the drop-down is dropped and the cell stays closed.
    if (!m_pCombo->Create(this, drop, IDC_XLIST_COMBO, items, cell->nComboRows)) {
        m_pCombo.reset();
        return;
    }
    m_nComboRow = row;
    m_nComboColumn = column;
    // The text from before opening is what a cancel restores.
    m_strComboInitialText = GetItemText(row, column);
    cell->bComboOpen = TRUE;
    const auto at = std::find(items.begin(), items.end(), m_strComboInitialText);
    // The current text preselects its matching item; a text that is not among the items leaves
    // nothing selected.
    m_pCombo->SetCurSel(at == items.end() ? -1 : static_cast<int>(at - items.begin()));
    m_pCombo->ShowWindow(SW_SHOW);
    // The focus moves to the drop-down, which from then on counts its own focus losses.
    m_pCombo->SetFocus();
}

void CXListCtrl::CloseCombo(BOOL accept) {
    if (!m_pCombo) return;
    // Pending combo timers are killed so that none fires after the drop-down is gone.
    for (UINT_PTR timer : {kComboCancelTimer, kComboEndTimer, kComboFollowTimer})
        KillTimer(timer);
    const int row = m_nComboRow, column = m_nComboColumn;
    const int chosen = m_pCombo->GetCurSel();
    const std::string choice = m_pCombo->GetText(chosen);
    // The pointer moves out first, so m_pCombo is already null while the window is destroyed and
    // any messages that causes find no drop-down.
    std::unique_ptr<CXComboList> combo = std::move(m_pCombo);
    combo->DestroyWindow();
    combo.reset();
    m_nComboRow = m_nComboColumn = -1;
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return;
    cell->bComboOpen = FALSE;
    // An accept with a selection keeps the chosen text; otherwise the text saved at opening
    // returns, which also undoes what the follow timer wrote.
    const std::string text = accept && chosen >= 0 ? choice : m_strComboInitialText;
    if (GetItemText(row, column) != text) CListCtrl::SetItemText(row, column, text);
    UpdateCell(row, column);
    SetFocus();
    // The parent is told only when an accepted choice differs from the starting text.
    if (accept && chosen >= 0 && text != m_strComboInitialText)
        SendToParent(CTrelvoGlobals::kMsgXListCtrlComboSelection, static_cast<WPARAM>(row), column);
}

void CXListCtrl::OnComboTimer(UINT_PTR id) {
    // A timer that fires after the drop-down closed does nothing.
    if (!m_pCombo) return;
    if (id == kComboEndTimer) {
        CloseCombo(TRUE);
    } else if (id == kComboCancelTimer) {
        CloseCombo(FALSE);
    } else if (id == kComboFollowTimer && m_pCombo->GetCurSel() >= 0) {
        // The cell shows the choice the keys moved to.
        CListCtrl::SetItemText(m_nComboRow, m_nComboColumn, m_pCombo->GetText(m_pCombo->GetCurSel()));
        UpdateCell(m_nComboRow, m_nComboColumn);
    }
}

void CXListCtrl::OnTimer(UINT_PTR id) {
    // The combo timers fire once, since each is killed before it acts.
    if (id == kComboCancelTimer || id == kComboEndTimer || id == kComboFollowTimer) {
        KillTimer(id);
        OnComboTimer(id);
        return;
    }
    CListCtrl::OnTimer(id);
}

BOOL CXListCtrl::SetItemToolTipText(int row, int column, const std::string& text) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->strTip = text;
    return TRUE;
}

std::string CXListCtrl::GetItemToolTipText(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->strTip : std::string();
}

int CXListCtrl::OnToolHitTest(CPoint point, std::string* tip) const {
    int column = -1;
    const int row = HitTest(point, &column);
    const tagLIST_CELL* cell = Cell(row, column);
    // Cells without tip text give -1, meaning no tool.
    if (!cell || cell->strTip.empty()) return -1;
    if (tip) *tip = cell->strTip;
    // Each cell gets one index: row 3, column 2 of a 5-column list gives 17, which OnToolTipText
    // splits back into 17/5 = 3 and 17%5 = 2.
    return row * GetColumnCount() + column;
}

std::string CXListCtrl::OnToolTipText(int cellIndex) const {
    const int columns = GetColumnCount();
    if (cellIndex < 0 || columns <= 0) return std::string();
    return GetItemToolTipText(cellIndex / columns, cellIndex % columns);
}

BOOL CXListCtrl::SetItemImage(int row, int column, int image) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->nImage = image;
    UpdateCell(row, column);
    return TRUE;
}

int CXListCtrl::GetItemImage(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->nImage : -1;
}

BOOL CXListCtrl::SetPushButton(int row, int column, BOOL enable, BOOL up) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->bPushButton = enable;
    cell->bButtonUp = up;
    UpdateCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::GetButtonState(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->bButtonUp : FALSE;
}

BOOL CXListCtrl::SetBorder(int row, int column, BOOL border) {
    tagLIST_CELL* cell = Cell(row, column);
    if (!cell) return FALSE;
    cell->bBorder = border;
    UpdateCell(row, column);
    return TRUE;
}

BOOL CXListCtrl::GetBorder(int row, int column) const {
    const tagLIST_CELL* cell = Cell(row, column);
    return cell ? cell->bBorder : FALSE;
}

BOOL CXListCtrl::EnableRow(int row, BOOL enable) {
    tagLIST_CELL* first = Cell(row, 0);
    if (!first) return FALSE;
    first->bEnabled = enable;
    // Disabling the row that holds an open drop-down cancels the drop-down.
    if (!enable && m_pCombo && row == m_nComboRow) CloseCombo(FALSE);
    CRect bounds;
    // The whole row is repainted, because the first cell's enabled flag greys every cell.
    if (GetItemRect(row, &bounds, LVIR_BOUNDS)) RedrawRect(bounds);
    return TRUE;
}

BOOL CXListCtrl::IsRowEnabled(int row) const {
    const tagLIST_CELL* first = Cell(row, 0);
    return first ? first->bEnabled : FALSE;
}

BOOL CXListCtrl::SetHeaderCheckedState(int column, int state) {
    // States outside 0..2 and missing columns are refused; state 0 removes the header's box.
    if (column < 0 || column >= GetColumnCount() || state < 0 || state > 2) return FALSE;
    m_header.SetItemCheckImage(column, state);
    return TRUE;
}

int CXListCtrl::GetHeaderCheckedState(int column) const {
    if (column < 0 || column >= GetColumnCount()) return 0;
    return m_header.GetItemCheckImage(column);
}

void CXListCtrl::SyncHeaderCheck(int column) {
    // Only columns whose header shows a box are kept in step.
    if (GetHeaderCheckedState(column) == 0) return;
    bool all = true;
    for (int row = 0; row < GetItemCount() && all; ++row) {
        const tagLIST_CELL* cell = Cell(row, column);
        // Cells without a box (nCheck below 0) and missing cells are skipped, and any box that is
        // not 1 makes the header unchecked. A column with no boxes at all shows a checked header.
        if (cell && cell->nCheck >= 0 && cell->nCheck != 1) all = false;
    }
    m_header.SetItemCheckImage(column, all ? 2 : 1);
}

void CXListCtrl::OnHeaderClick(int column) {
    const int state = GetHeaderCheckedState(column);
    if (state == 0) return;
    // A header click toggles the column: an unchecked header (1) checks every box, and a checked
    // one (2) clears them.
    const int next = state == 1 ? 2 : 1;
    m_header.SetItemCheckImage(column, next);
    for (int row = 0; row < GetItemCount(); ++row) {
        tagLIST_CELL* cell = Cell(row, column);
        if (!cell || cell->nCheck < 0) continue;
        // Every box in the column is set, including boxes in state 2 and boxes that cannot be
        // clicked.
        cell->nCheck = next == 2 ? 1 : 0;
        UpdateCell(row, column);
    }
}

void CXListCtrl::UpdateCell(int row, int column) {
    CRect rect;
    if (GetCellRect(row, column, LVIR_BOUNDS, &rect)) RedrawRect(rect);
}

BOOL CXListCtrl::GetCellRect(int row, int column, int code, CRect* rect) const {
    // A null output or an out-of-range cell gives FALSE.
    if (!InRange(row, column) || !rect) return FALSE;
    if (!GetSubItemRect(row, column, code, rect)) return FALSE;
    // Column 0's subitem rectangle is cut off at the left edge of column 1.
    if (column == 0 && GetColumnCount() >= 2) {
        CRect next;
        if (GetSubItemRect(row, 1, code, &next)) rect->right = next.left;
    }
    return TRUE;
}

// --- Drawing.

UINT CXListCtrl::ColumnAlignment(int column) {
    HDITEM item;
    item.mask = HDI_FORMAT;
    CHeaderCtrl* header = GetHeaderCtrl();
    // A missing header or item falls back to left; centre is tested before right.
    if (!header || !header->GetItem(column, &item)) return DT_LEFT;
    if (item.fmt & HDF_CENTER) return DT_CENTER;
    if (item.fmt & HDF_RIGHT) return DT_RIGHT;
    return DT_LEFT;
}

void CXListCtrl::GetDrawColors(int row, int column, COLORREF& text, COLORREF& background) {
    // Rows that are not selected keep the cell's colours.
    if (!(GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) return;
    // Without full-row select, only the first column shows the selection.
    if (!(GetExtendedStyle() & LVS_EX_FULLROWSELECT) && column != 0) return;
    // With focus the cell takes the highlight colours. Without focus it takes button face only
    // under LVS_SHOWSELALWAYS, and otherwise keeps its own colours.
    if (HasFocus()) {
        text = m_crHighlightText;
        background = m_crHighlight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        text = m_crWindowText;
        background = m_crBtnFace;
    }
}

void CXListCtrl::DrawText(CDC& dc, int row, int column, const CRect& rect, COLORREF text,
                          COLORREF background) {
    GetDrawColors(row, column, text, background);
    // The background is filled before the empty-text check, so an empty cell still gets its
    // colour.
    dc.FillSolidRect(rect, background);
    const std::string s = GetItemText(row, column);
    if (s.empty()) return;
    const tagLIST_CELL* cell = Cell(row, column);
    const int saved = dc.SaveDC();
    if (cell && cell->bBold) {
        // A bold copy of the list's font.
        LOGFONT lf;
        // These values are used only when the list has no font; GetLogFont overwrites them
        // otherwise.
        lf.lfHeight = -12;
        lf.lfFaceName = "DejaVu Sans";
        if (CFont* current = GetFont()) current->GetLogFont(&lf);
        lf.lfWeight = FW_BOLD;
        // The bold font is kept in a member so that it outlives its selection into the context.
        // RestoreDC deselects it before the next bold cell replaces it.
        m_boldFont = std::make_unique<CFont>();
        m_boldFont->CreateFontIndirect(lf);
        dc.SelectObject(m_boldFont.get());
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    CRect r = rect;
    // Two pixels of padding on each side.
    r.left += 2;
    r.right -= 2;
    dc.DrawText(s, &r, DT_SINGLELINE | DT_VCENTER | ColumnAlignment(column));
    dc.RestoreDC(saved);
}

void CXListCtrl::DrawCheckbox(CDC& dc, int row, int column, const CRect& rect, COLORREF text,
                              COLORREF background) {
    const tagLIST_CELL* cell = Cell(row, column);
    GetDrawColors(row, column, text, background);
    dc.FillSolidRect(rect, background);
    const std::string s = GetItemText(row, column);
    // The box is square, as tall as the cell less one pixel, and starts 9 pixels from the left.
    CRect box(rect.left + 9, rect.top, 0, rect.bottom - 1);
    box.right = box.left + box.Height();
    // Without text the box is centred in the cell.
    if (s.empty()) {
        box.left = rect.left + rect.Width() / 2 - box.Height() / 2 - 1;
        box.right = box.left + box.Height();
    }
    const int b = box.left;
    dc.FillSolidRect(box, m_crWindow);
    CRect edge = box;
    edge.left = b + 1;
    DrawEdge3D(dc, edge, true);
    const tagLIST_CELL* first = Cell(row, 0);
    const bool disabled = first && !first->bEnabled;
    if (cell && cell->nCheck == 1) {
        // The tick is drawn only when the box is big enough to hold its upper-right point.
        if (box.PtInRect(CPoint(b + 10, box.top + 3))) {
            CPen pen(PS_SOLID, 1, disabled ? m_crGrayText : RGB(0, 0, 0));
            CPen* old = dc.SelectObject(&pen);
            for (int k = 0; k <= 6; ++k) {
                const int x = b + 10 - k;
                // Seven vertical strokes, each 3 pixels high. From the left their tops sit 5, 6,
                // 7, 6, 5, 4, 3 pixels below the box's top, which gives a short arm going down and
                // a longer arm rising.
                const int y = k <= 3 ? box.top + 3 + k : box.top + 11 - k;
                dc.MoveTo(x, y);
                dc.LineTo(x, y + 3);
            }
            dc.SelectObject(old);
        }
    } else if (cell && cell->nCheck == 2) {
        // State 2 greys the box and draws its sunken edge again on top.
        dc.FillSolidRect(box, RGB(0xC8, 0xC8, 0xC8));
        DrawEdge3D(dc, edge, true);
    }
    if (!s.empty()) {
        CRect t(box.right + 4, rect.top, rect.right, rect.bottom);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(text);
        dc.DrawText(s, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

void CXListCtrl::DrawCheckButton(CDC& dc, int row, int column, const CRect& rect, COLORREF text,
                                 COLORREF background) {
    const tagLIST_CELL* cell = Cell(row, column);
    GetDrawColors(row, column, text, background);
    dc.FillSolidRect(rect, background);
    if (cell && cell->nCheck == 1) {
        COLORREF fill = cell->crPressedBackground;
        // Without a pressed background of its own, the button lightens the drawn background
        // instead. Lightness above 169 becomes 240, and otherwise it rises by 70, so 100 becomes
        // 170.
        if (fill == cell->crBackground) {
            // A lighter shade of the background shows the pressed state.
            WORD h = 0, l = 0, s = 0;
            CQirGestioneColori::RgbToHls(background, h, l, s);
            l = l > 169 ? 240 : static_cast<WORD>(l + 70);
            fill = CQirGestioneColori::HlsToRgb(h, l, s);
        }
        // The pressed text colour applies only when it was set apart from the normal one.
        if (cell->crPressedText != cell->crText) text = cell->crPressedText;
        dc.FillSolidRect(rect, fill);
        DrawEdge3D(dc, rect, true);
    } else {
        dc.FillSolidRect(rect, background);
        DrawEdge3D(dc, rect, false);
    }
    const std::string s = GetItemText(row, column);
    if (!s.empty()) {
        const int saved = dc.SaveDC();
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(text);
        CRect r = rect;
        dc.DrawText(s, &r, DT_SINGLELINE | DT_VCENTER | ColumnAlignment(column));
        dc.RestoreDC(saved);
    }
}

namespace {

// The frame, background and inner lines shared by progress and value bars;
// gives the shrunk rectangle.
CRect DrawBarFrame(CDC& dc, const CRect& cellRect, COLORREF background) {
    // Shrunk by one pixel at the left and bottom and by two at the right.
    CRect r = cellRect;
    r.bottom -= 1;
    r.left += 1;
    r.right -= 2;
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen* old = dc.SelectObject(&shadow);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    // The fill goes inside the shadow frame, and then a black line along the inner top and left
    // gives a sunken look.
    dc.FillSolidRect(CRect(r.left + 1, r.top + 1, r.right, r.bottom), background);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&black);
    dc.MoveTo(r.left + 1, r.bottom - 1);
    dc.LineTo(r.left + 1, r.top + 1);
    dc.LineTo(r.right, r.top + 1);
    dc.SelectObject(old);
    return r;
}

void DrawBarText(CDC& dc, const CRect& cellRect, const std::string& text, COLORREF color) {
    CRect clip = cellRect;
    // The text is clipped two pixels below the top and one pixel in on the other sides.
    clip.DeflateRect(1, 1);
    clip.top += 1;
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(color);
    dc.DrawText(text, &clip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.RestoreDC(saved);
}

} // namespace

void CXListCtrl::DrawProgress(CDC& dc, const tagLIST_CELL& cell, const CRect& rect, COLORREF text,
                              COLORREF background, COLORREF bar) {
    // The frame and its fill are drawn even at 0 percent.
    const CRect r = DrawBarFrame(dc, rect, background);
    // Nothing is filled or written at 0 percent or below.
    if (cell.nPercent > 0) {
        // The bar fills a share of the inner width. With r.left 10, r.right 112 and 40 percent,
        // right = 12 + 100*40/100 = 52.
        const int right = r.left + 2 + (r.right - r.left - 2) * cell.nPercent / 100;
        dc.FillSolidRect(CRect(r.left + 2, r.top + 2, right, r.bottom), bar);
        if (cell.bShowProgressText)
            DrawBarText(dc, rect, ApplyIntFormat(cell.strProgressFormat, cell.nPercent), text);
    }
}

void CXListCtrl::DrawValueBar(CDC& dc, const tagLIST_CELL& cell, const CRect& rect, COLORREF background) {
    const CRect r = DrawBarFrame(dc, rect, background);
    const float minimum = cell.fMinimum, maximum = cell.fMaximum, value = cell.fValue;
    // Values outside the range, NaN values and an empty range draw only the frame.
    if (!(minimum <= value && value <= maximum) || maximum == minimum) return;
    const int left = r.left + 2;
    const float w = static_cast<float>(r.right - left);
    // Pixels per unit of value.
    const float s = w / (maximum - minimum);
    const int end = left + static_cast<int>((value - minimum) * s);
    int from, to;
    // A range whose two ends have the same sign, so that zero is not inside it, fills from the
    // left edge.
    if (minimum * maximum > 0) {
        from = left;
        to = end;
    } else {
        // Otherwise the bar grows from the zero position. For -50..50 over 100 pixels, zero is at
        // left + 50, and -20 fills from left + 30 to left + 50.
        const int zero = left - static_cast<int>(minimum * s);
        if (value > 0) {
            from = zero;
            to = end;
        } else if (value < 0) {
            from = end;
            to = zero;
        } else {
            from = zero;
            // Exactly zero draws a one-pixel mark.
            to = zero + 1;
        }
    }
    // Negative values use crPressedText, which SetValueBar set from the negative colour.
    dc.FillSolidRect(CRect(from, r.top + 2, to, r.bottom), value >= 0 ? cell.crText : cell.crPressedText);
    if (cell.bShowValueText)
        DrawBarText(dc, rect, ApplyFloatFormat(cell.strValueFormat, value), cell.crValueText);
}

int CXListCtrl::DrawImage(CDC& dc, int row, int column, const CRect& rect, COLORREF background) {
    COLORREF text = 0;
    GetDrawColors(row, column, text, background);
    dc.FillSolidRect(rect, background);
    const tagLIST_CELL* cell = Cell(row, column);
    // Without an image list, a cell or a valid image index, only the background is drawn and no
    // width is taken.
    if (!m_pImages || !cell || cell->nImage < 0 || cell->nImage >= m_pImages->GetImageCount()) return 0;
    const CSize size = m_pImages->GetImageSize();
    const int margin = m_header.m_nSpace;
    // The image is cut to the room left after the margin.
    const int width = std::min<int>(size.cx, std::max<int>(0, rect.Width() - margin));
    if (width <= 0) return 0;
    m_pImages->Draw(&dc, cell->nImage, CPoint(rect.left + margin, rect.top + (rect.Height() - size.cy) / 2), width);
    // The caller starts the text after the margin plus the drawn width.
    return margin + width;
}

void CXListCtrl::DrawCombo(CDC& dc, int row, int column, const CRect& rect, COLORREF text, COLORREF background) {
    // The text with a drop-down button at the right end.
    const int button = std::min<int>(rect.Height(), rect.Width());
    // The button is square and as high as the cell, or as wide as the cell when the cell is
    // narrower.
    CRect textRect(rect.left, rect.top, rect.right - button, rect.bottom);
    DrawText(dc, row, column, textRect, text, background);
    const CRect box(rect.right - button, rect.top, rect.right, rect.bottom);
    const tagLIST_CELL* cell = Cell(row, column);
    dc.FillSolidRect(box, m_crBtnFace);
    // The button looks pressed while the drop-down is open.
    DrawEdge3D(dc, box, cell && cell->bComboOpen);
    CPen arrow(PS_SOLID, 1, m_crBtnText);
    CPen* old = dc.SelectObject(&arrow);
    const CPoint c = box.CenterPoint();
    for (int k = 0; k < 4; ++k) {
        // Four lines of 7, 5, 3 and 1 pixels, going down, draw a downward arrow.
        dc.MoveTo(c.x - 3 + k, c.y - 1 + k);
        dc.LineTo(c.x + 4 - k, c.y - 1 + k);
    }
    dc.SelectObject(old);
}

void CXListCtrl::DrawPushButton(CDC& dc, int row, int column, const CRect& rect, COLORREF text,
                                COLORREF background) {
    const tagLIST_CELL* cell = Cell(row, column);
    GetDrawColors(row, column, text, background);
    // Without a cell the button is drawn up.
    const bool up = !cell || cell->bButtonUp;
    dc.FillSolidRect(rect, background);
    DrawEdge3D(dc, rect, !up);
    const std::string s = GetItemText(row, column);
    if (s.empty()) return;
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    CRect r = rect;
    if (!up) r.OffsetRect(1, 1); // a pressed face moves with the press
    dc.DrawText(s, &r, DT_SINGLELINE | DT_VCENTER | ColumnAlignment(column));
    dc.RestoreDC(saved);
}

void CXListCtrl::DrawBorder(CDC& dc, const CRect& rect) {
    CPen grey(PS_SOLID, 1, m_crBtnShadow);
    CPen* old = dc.SelectObject(&grey);
    dc.MoveTo(rect.left, rect.bottom - 1);
    dc.LineTo(rect.right - 1, rect.bottom - 1);
    // Only the bottom and right lines are drawn, so each cell adds just its own lower and right
    // grid line.
    dc.LineTo(rect.right - 1, rect.top - 1);
    dc.SelectObject(old);
}

void CXListCtrl::PaintCell(CDC& dc, int row, int column, const CRect& rect) {
    const tagLIST_CELL* cell = Cell(row, column);
    // Missing cells are drawn as plain text in the window colours.
    COLORREF text = cell ? cell->crText : m_crWindowText;
    COLORREF background = cell ? cell->crBackground : m_crWindow;
    const COLORREF bar = cell ? cell->crBar : m_crBtnFace;
    const tagLIST_CELL* first = Cell(row, 0);
    // A disabled row greys the text of every cell, whatever its own colour.
    if (first && !first->bEnabled) text = m_crGrayText;
    if (!cell) {
        DrawText(dc, row, column, rect, text, background);
        return;
    }
    // A combo cell shows its button only in a selected row; otherwise it draws as plain text.
    const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (cell->bProgress) {
        DrawProgress(dc, *cell, rect, text, background, bar);
    } else if (cell->bValueBar) {
        DrawValueBar(dc, *cell, rect, background);
    } else if (cell->bCombo && selected) {
        DrawCombo(dc, row, column, rect, text, background);
    } else if (cell->bCombo) {
        DrawText(dc, row, column, rect, text, background);
    } else if (cell->bPushButton) {
        DrawPushButton(dc, row, column, rect, text, background);
    } else if (cell->nCheck >= 0 && cell->bCheckAsButton) {
        DrawCheckButton(dc, row, column, rect, text, background);
    } else if (cell->nCheck >= 0) {
        DrawCheckbox(dc, row, column, rect, text, background);
    } else {
        CRect rest = rect;
        // Image and plain-text cells: the text starts after whatever width the image took.
        rest.left += DrawImage(dc, row, column, rect, background);
        if (!rest.IsRectEmpty()) DrawText(dc, row, column, rest, text, background);
    }
    // The border is drawn on top of every style.
    if (cell->bBorder) DrawBorder(dc, rect);
}

void CXListCtrl::UseCharSetFont() {
    // Only for a Shift-JIS list, and only once; the member keeps the font alive while the list
    // uses it.
    if (m_charSet == SHIFTJIS_CHARSET && !m_japaneseFont) {
        // Japanese texts: a font of height 15 in that character set, kept while the list uses it.
        m_japaneseFont = std::make_unique<CFont>();
        m_japaneseFont->CreateFont(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "");
        SetFont(m_japaneseFont.get(), TRUE);
    }
}

int CXListCtrl::GetCellNeededWidth(int row, int column) {
    const tagLIST_CELL* cell = Cell(row, column);
    // A progress cell is measured at its widest text, the format applied to 100, and a value bar
    // without text needs no width.
    std::string text = cell && cell->bProgress ? ApplyIntFormat(cell->strProgressFormat, 100)
                       : cell && cell->bValueBar && !cell->bShowValueText ? std::string()
                                                                          : GetCellDisplayText(row, column);
    if (text.empty()) return 0;
    UseCharSetFont();
    // Measured as DrawText and the buttons draw it: the list's font, a bold copy for bold cells.
    CRecordingDC dc;
    dc.SetToolkitTextMeasures(true);
    if (GetFont()) dc.SelectObject(GetFont());
    CFont bold;
    // Progress and value-bar texts are measured in the list's plain font, as DrawBarText draws
    // them.
    if (cell && cell->bBold && !cell->bProgress && !cell->bValueBar) {
        LOGFONT lf;
        lf.lfHeight = -12;
        lf.lfFaceName = "DejaVu Sans";
        if (CFont* current = GetFont()) current->GetLogFont(&lf);
        lf.lfWeight = FW_BOLD;
        bold.CreateFontIndirect(lf);
        dc.SelectObject(&bold);
    }
    int width = dc.GetTextExtent(text).cx + 6; // the text's margins and the grid line
    if (cell && cell->nCheck >= 0 && !cell->bCheckAsButton) {
        CRect bounds;
        // The box is as high as the row less one pixel, as DrawCheckbox draws it, or 16 when the
        // row has no rectangle.
        const int box = GetItemRect(row, &bounds, LVIR_BOUNDS) ? bounds.Height() - 1 : 16;
        width += 9 + box + 4; // the box and its gaps before the text
    }
    return width;
}

void CXListCtrl::FitColumnsToTexts() {
    const int columns = GetColumnCount();
    for (int column = 0; column < columns; ++column) {
        int widest = 0;
        for (int row = 0; row < GetItemCount(); ++row) {
            const tagLIST_CELL* first = Cell(row, 0);
            // Rows whose first cell spans the row are left out of every column's width.
            if (first && first->bSpanRow) continue;
            widest = std::max(widest, GetCellNeededWidth(row, column));
        }
        // Columns only grow; a column that is already wider keeps its width.
        if (widest > GetColumnWidth(column)) SetColumnWidth(column, widest);
    }
}

BOOL CXListCtrl::OnDrawCell(CDC* dc, int row, int column, const CRect& rect) {
    if (!dc) return FALSE;
    // The list's font is selected before each cell, and for Shift-JIS it is created on the first
    // paint.
    UseCharSetFont();
    if (GetFont()) dc->SelectObject(GetFont());
    PaintCell(*dc, row, column, rect);
    return TRUE;
}

// --- Mouse.

void CXListCtrl::ClickCell(int row, int column) {
    CRect rect;
    if (!GetCellRect(row, column, LVIR_BOUNDS, &rect)) return;
    // A click at the centre of the cell's rectangle; an out-of-range cell does nothing.
    platform::ui::SimulateClick(this, CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
}

BOOL CXListCtrl::OnMouse(UINT message, UINT keys, CPoint point) {
    if (message == WM_MOUSEMOVE) {
        // The tip of the cell under the mouse, or none.
        std::string tip;
        OnToolHitTest(point, &tip);
        // The tip changes only when it differs, so moving within one cell does not reset it.
        if (tip != GetToolTipText()) SetToolTipText(tip);
        return CListCtrl::OnMouse(message, keys, point);
    }
    if (message == WM_LBUTTONDOWN) {
        m_lastClick = point;
        m_lastClickKeys = keys;
        m_bLeftButtonDown = TRUE;
        // A press that reaches the list is outside an open drop-down: it closes unchanged.
        CloseCombo(FALSE);
        if (GetItemCount() == 0) return TRUE; // a press on an empty list is swallowed
        int row = -1;
        // Rows are found by their bounds rather than by HitTest, so a press in any column counts.
        for (int r = 0; r < GetItemCount() && row < 0; ++r) {
            CRect bounds;
            if (GetItemRect(r, &bounds, LVIR_BOUNDS) && bounds.PtInRect(point)) row = r;
        }
        // Presses below the last row go to the base control.
        if (row < 0) return CListCtrl::OnMouse(message, keys, point);
        const tagLIST_CELL* first = Cell(row, 0);
        // Rows without cells and disabled rows swallow the press, with no selection change and no
        // notification.
        if (!Cells(row) || (first && !first->bEnabled)) return TRUE;
        int column = -1;
        // The column is found with GetCellRect, so column 0 ends where column 1 begins.
        for (int c = 0; c < GetColumnCount() && column < 0; ++c) {
            CRect r;
            if (GetCellRect(row, c, LVIR_BOUNDS, &r) && r.PtInRect(point)) column = c;
        }
        if (column < 0) return CListCtrl::OnMouse(message, keys, point);
        m_nCurrentRow = row;
        m_nCurrentColumn = column;
        // The parent hears of every press on a cell, before any check box changes.
        SendToParent(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown, static_cast<WPARAM>(row), column);
        tagLIST_CELL* cell = Cell(row, column);
        if (cell && cell->nCheck >= 0 && cell->bCheckClickable) {
            // Only states 0 and 1 toggle; state 2 stays as it is, but the parent is still told.
            if (cell->nCheck == 0)
                cell->nCheck = 1;
            else if (cell->nCheck == 1)
                cell->nCheck = 0;
            UpdateCell(row, column);
            SyncHeaderCheck(column);
            SendToParent(CTrelvoGlobals::kMsgXListCtrlCheckboxClicked, static_cast<WPARAM>(row), column);
        }
        if (cell && cell->bPushButton) {
            // Held down until the button is released.
            cell->bButtonUp = FALSE;
            // The held cell is remembered so that the release can raise it wherever the mouse is
            // then.
            m_nButtonRow = row;
            m_nButtonColumn = column;
            UpdateCell(row, column);
        }
        // The base control handles the press, selection included, before the drop-down opens.
        const BOOL handled = CListCtrl::OnMouse(message, keys, point);
        // The drop-down opens only if the same cell is still in place, since the parent's handler
        // ran synchronously in between.
        if (cell && cell->bCombo && Cell(row, column) == cell) OpenCombo(row, column);
        return handled;
    }
    if (message == WM_LBUTTONUP) {
        m_bLeftButtonDown = FALSE;
        // Raises the held push button wherever the release happens.
        if (tagLIST_CELL* pressed = Cell(m_nButtonRow, m_nButtonColumn)) {
            pressed->bButtonUp = TRUE;
            UpdateCell(m_nButtonRow, m_nButtonColumn);
        }
        m_nButtonRow = m_nButtonColumn = -1;
        // Releases on an empty list are swallowed, as presses are.
        if (GetItemCount() == 0) return TRUE;
        return CListCtrl::OnMouse(message, keys, point);
    }
    return CListCtrl::OnMouse(message, keys, point);
}

BOOL CXListCtrl::OnChildNotify(int code, NMHDR* hdr) {
    // A click on a header that shows a check box toggles the whole column.
    if (code == LVN_COLUMNCLICK && hdr) OnHeaderClick(reinterpret_cast<const NMLISTVIEW*>(hdr)->iSubItem);
    if (code == NM_CLICK && hdr) {
        const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(hdr);
        // Every click is also reported with its item and subitem.
        SendToParent(CTrelvoGlobals::kMsgXListCtrlClickSelected, static_cast<WPARAM>(nm->iItem),
                     nm->iSubItem);
    }
    return FALSE; // the parent sees NM_CLICK and LVN_COLUMNCLICK as well
}

} // namespace trelvo
