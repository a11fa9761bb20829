/*
 * A grid of owned CGridCell objects, one per row and column, mirrored into a QTableWidget. The
 * cells, column widths, focus, selection and the cell being edited live in CGridCtrl; SyncCell and
 * SyncAll copy them into table items with the table's signals blocked, and every setter ends with
 * such a sync. GridDelegate opens the editor each cell asks for and writes the result back into
 * the cell; GridMouse turns viewport presses into UserClick and UserRightClick and drags on
 * fixed-row column borders into UserResizeColumn. Before Create or SubclassGrid attaches a table,
 * setters change only the grid's own state, which Setup then pushes to the table; the parent hears
 * of the user's actions through WM_NOTIFY.
 */
#include "platform/ui/windows/GridCtrl.h"

#include <algorithm>
#include <cstdlib>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNCREATE(CGridCell, CObject)
IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)
IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

BOOL CGridCell::Edit(int, int) {
    // The plain cell accepts every edit; returning FALSE instead would stop the delegate from
    // opening an editor.
    m_bEditing = TRUE;
    return TRUE;
}

BOOL CGridCellCheck::SetCheck(BOOL check) {
    // Any non-zero check is stored as TRUE; the previous state is returned.
    BOOL old = m_bChecked;
    m_bChecked = check ? TRUE : FALSE;
    return old;
}

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Backgrounds SyncCell uses for cells left at CLR_DEFAULT: the first for fixed cells, the second
// for the others.
constexpr COLORREF kFixedBk = RGB(224, 224, 224);
constexpr COLORREF kCellBk = RGB(255, 255, 255);
constexpr int kDefaultRowHeight = 24;

} // namespace

// The grid's private view of itself for the delegate and the mouse filter.
struct GridCtrlAccess {
    // Gives the delegate and the mouse filter the table and delegate, the editing cell and
    // SyncCell.
    static CGridCtrl::Impl* ImplOf(CGridCtrl& g) { return g.m_pImpl.get(); }
    static CCellID& Editing(CGridCtrl& g) { return g.m_editing; }
    static void Sync(CGridCtrl& g, int r, int c) { g.SyncCell(r, c); }
};

namespace {

// Opens the editor the cell asks for, and writes the edit back into the cell.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(CGridCtrl* grid) : m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        int r = index.row(), c = index.column();
        CGridCell* cell = m_grid->GetCell(r, c);
        // No editor for missing cells, a grid that is not editable, or cells in the fixed rows or
        // columns.
        if (!cell || !m_grid->IsEditable() || r < m_grid->GetFixedRowCount() ||
            c < m_grid->GetFixedColumnCount())
            return nullptr;
        CCellID& editing = GridCtrlAccess::Editing(*m_grid);
        // Only one cell edits at a time: the previous one is ended before this one's Edit may
        // refuse.
        if (CGridCell* prev = m_grid->GetCell(editing.row, editing.col)) prev->EndEdit();
        if (!cell->Edit(r, c)) return nullptr;
        editing = {r, c};
        switch (cell->GetEditorKind()) {
        case GridEditor::Text:
            m_editor = QStyledItemDelegate::createEditor(parent, option, index);
            return m_editor;
        case GridEditor::List: {
            auto* combo = new QComboBox(parent);
            auto* cc = dynamic_cast<CGridCellCombo*>(cell);
            if (cc) {
                // A list cell that is not a CGridCellCombo gets an empty list with only its text
                // set.
                for (const auto& o : cc->GetOptions())
                    combo->addItem(platform::ui::ToQ(o));
                combo->setMaxVisibleItems(cc->GetDropDownLines());
            }
            // On a list that cannot be typed in, this selects the item equal to the cell's text,
            // if any.
            combo->setCurrentText(platform::ui::ToQ(cell->m_strText));
            m_listEditor = combo;
            m_editor = combo;
            return combo;
        }
        case GridEditor::None:
            break;
        }
        return nullptr;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Skipped for lists so the selection made in createEditor is not overwritten from the
        // item.
        if (qobject_cast<QComboBox*>(editor)) return;
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        CGridCell* cell = m_grid->GetCell(index.row(), index.column());
        if (!cell) return;
        // The edit goes into the cell, not the table's model; Sync then copies it to the item with
        // signals blocked.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            cell->m_strText = platform::ui::FromQ(combo->currentText());
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            cell->m_strText = platform::ui::FromQ(line->text());
        GridCtrlAccess::Sync(*m_grid, index.row(), index.column());
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Pointers are cleared before the editor goes, so BeginEditCell and OpenListEditorLines
        // never see a destroyed editor.
        if (editor == m_listEditor) m_listEditor = nullptr;
        if (editor == m_editor) m_editor = nullptr;
        if (CGridCell* cell = m_grid->GetCell(index.row(), index.column())) cell->EndEdit();
        GridCtrlAccess::Editing(*m_grid) = {};
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        CCellID f = m_grid->GetFocusCell();
        // The table selects nothing, so the focus cell is marked here with a dotted frame one
        // pixel inside its rectangle.
        if (f.row == index.row() && f.col == index.column()) {
            painter->save();
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

    CGridCtrl* m_grid;
    // Mutable because the delegate's overrides are const.
    mutable QComboBox* m_listEditor = nullptr;
    mutable QWidget* m_editor = nullptr;
};

// Turns mouse presses on the cells into the grid's notifications, and drags
// on a column border in a fixed row into the column's new width.
class GridMouse : public QObject {
public:
    GridMouse(CGridCtrl* grid, QTableWidget* table) : QObject(table), m_grid(grid), m_table(table) {}
    // Presses on a border and moves during a drag are swallowed; presses on cells pass on, so the
    // table still opens editors on double clicks.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return Press(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return Move(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // A release without a drag passes on; after a drag, the grid hears of the width only
            // now.
            if (m_dragColumn < 0) return false;
            m_grid->UserResizeColumn(m_dragColumn, DraggedWidth(static_cast<QMouseEvent*>(event)));
            m_dragColumn = -1;
            return true;
        default:
            return false;
        }
    }

private:
    // Viewport position to the grid's client coordinates.
    QPoint ToClient(const QMouseEvent* me) const {
        // Viewport positions become table coordinates, the ones ColumnBorderAt and GetCellRect
        // use.
        return m_table->viewport()->mapTo(m_table, me->position().toPoint());
    }
    int DraggedWidth(const QMouseEvent* me) const {
        // A column 64 wide grabbed at x 100: the mouse at 80 gives 44, at 20 gives 1 rather than
        // -16, so a drag never hides the column.
        return std::max(1, m_dragStartWidth + ToClient(me).x() - m_dragStartX);
    }
    bool Press(QMouseEvent* me) {
        const QPoint at = ToClient(me);
        if (me->button() == Qt::LeftButton) {
            const int border = m_grid->ColumnBorderAt(at.x(), at.y());
            if (border >= 0) {
                m_dragColumn = border;
                m_dragStartX = at.x();
                m_dragStartWidth = m_grid->GetColumnWidth(border);
                return true;
            }
        }
        // indexAt takes viewport coordinates, so the unmapped position is used here.
        QModelIndex idx = m_table->indexAt(me->position().toPoint());
        if (!idx.isValid()) return false;
        if (me->button() == Qt::LeftButton)
            m_grid->UserClick(idx.row(), idx.column());
        else if (me->button() == Qt::RightButton)
            m_grid->UserRightClick(idx.row(), idx.column());
        return false;
    }
    bool Move(QMouseEvent* me) {
        if (m_dragColumn >= 0) {
            // The width follows the mouse; the grid hears of it on release.
            m_table->setColumnWidth(m_dragColumn, DraggedWidth(me));
            return true;
        }
        const QPoint at = ToClient(me);
        // Mouse tracking, set in Setup, brings these moves without a button down, so the cursor
        // shows where a drag would start.
        if (m_grid->ColumnBorderAt(at.x(), at.y()) >= 0)
            m_table->viewport()->setCursor(Qt::SplitHCursor);
        else
            m_table->viewport()->unsetCursor();
        return false;
    }

    CGridCtrl* m_grid;
    QTableWidget* m_table;
    int m_dragColumn = -1;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
};

// How near a column border (pixels either side) a press starts a resize.
constexpr int kBorderGrip = 3;

} // namespace

// The table and delegate are Qt children, the delegate parented to the table, so neither is
// deleted here.
struct CGridCtrl::Impl {
    QTableWidget* table = nullptr;
    GridDelegate* delegate = nullptr;
};

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols) : m_pImpl(std::make_unique<Impl>()) {
    // Negative fixed counts become 0; the count setters clamp them to the grid's size.
    m_nFixedRows = std::max(0, fixedRows);
    m_nFixedCols = std::max(0, fixedCols);
    SetColumnCount(cols);
    SetRowCount(rows);
}

CGridCtrl::~CGridCtrl() = default;

BOOL CGridCtrl::Create(const CRect& rect, CWnd* parent, UINT id) {
    // Refused when a window is already attached; a table that cannot be attached is deleted again.
    if (GetSafeHwnd()) return FALSE;
    auto* table = new QTableWidget(parent ? parent->GetSafeHwnd() : nullptr);
    table->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    table->setProperty(platform::ui::kControlIdProperty, static_cast<int>(id));
    if (!AttachOwned(table)) {
        delete table;
        return FALSE;
    }
    Setup();
    table->show();
    return TRUE;
}

BOOL CGridCtrl::SubclassGrid(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    CWnd* existing = parent->GetDlgItem(static_cast<int>(id));
    // Only a QTableWidget child with this id can become the grid.
    if (!existing || !qobject_cast<QTableWidget*>(existing->GetSafeHwnd())) return FALSE;
    if (!SubclassDlgItem(id, parent)) return FALSE;
    Setup();
    return TRUE;
}

void CGridCtrl::Setup() {
    auto* table = qobject_cast<QTableWidget*>(GetSafeHwnd());
    m_pImpl->table = table;
    // The fixed rows and columns take the role of headers, so the table's own headers stay hidden.
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::StrongFocus);
    // Editors open on a double click or the platform's edit key, not on a single click, which is a
    // selection.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setFrameShape(QFrame::NoFrame);
    table->setWordWrap(false);
    // A minimum of 1 lets columns and rows be as narrow as the grid asks.
    table->horizontalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    // The context menu event is suppressed; right presses still reach GridMouse as NM_RCLICK.
    table->setContextMenuPolicy(Qt::PreventContextMenu);
    m_pImpl->delegate = new GridDelegate(this);
    m_pImpl->delegate->setParent(table);
    table->setItemDelegate(m_pImpl->delegate);
    table->viewport()->installEventFilter(new GridMouse(this, table));
    table->viewport()->setMouseTracking(true);
    // Pushes the counts, widths and cells kept so far into the new table before the OnGridCreated
    // hook runs.
    ResizeCells();
    OnGridCreated();
}

// --- Size.

void CGridCtrl::ResizeCells() {
    m_cells.resize(static_cast<std::size_t>(m_nRows));
    for (auto& row : m_cells) {
        std::size_t old = row.size();
        row.resize(static_cast<std::size_t>(m_nCols));
        // New cells are made from m_pDefaultCell's class; existing ones are kept.
        for (std::size_t c = old; c < row.size(); ++c)
            row[c].reset(static_cast<CGridCell*>(m_pDefaultCell->CreateObject()));
    }
    // New columns start 64 pixels wide.
    m_colWidths.resize(static_cast<std::size_t>(m_nCols), 64);
    // Focus, selection and editing cell that fall outside the new size are cleared: shrinking five
    // columns to three clears a focus in column 4.
    if (m_focus.row >= m_nRows || m_focus.col >= m_nCols) m_focus = {};
    if (m_selection.maxRow >= m_nRows || m_selection.maxCol >= m_nCols) m_selection = {};
    if (m_editing.row >= m_nRows || m_editing.col >= m_nCols) m_editing = {};
    if (QTableWidget* t = m_pImpl->table) {
        QSignalBlocker block(t);
        t->setRowCount(m_nRows);
        t->setColumnCount(m_nCols);
        for (int c = 0; c < m_nCols; ++c) {
            int w = m_colWidths[static_cast<std::size_t>(c)];
            // A width of 0 or less hides the column instead of setting it.
            t->setColumnHidden(c, w <= 0);
            if (w > 0) t->setColumnWidth(c, w);
        }
        SyncAll();
    }
}

BOOL CGridCtrl::SetRowCount(int rows) {
    if (rows < 0) return FALSE;
    m_nRows = rows;
    // Fixed rows never outnumber the rows.
    if (m_nFixedRows > m_nRows) m_nFixedRows = m_nRows;
    ResizeCells();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
    if (cols < 0) return FALSE;
    m_nCols = cols;
    if (m_nFixedCols > m_nCols) m_nFixedCols = m_nCols;
    ResizeCells();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0) return FALSE;
    // Asking for more fixed rows than rows adds rows: 3 fixed on a 2-row grid makes 3 rows.
    if (rows > m_nRows) SetRowCount(rows);
    m_nFixedRows = rows;
    SyncAll();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int cols) {
    if (cols < 0) return FALSE;
    if (cols > m_nCols) SetColumnCount(cols);
    m_nFixedCols = cols;
    SyncAll();
    return TRUE;
}

int CGridCtrl::GetRowCount() const {
    return m_nRows;
}
int CGridCtrl::GetColumnCount() const {
    return m_nCols;
}
int CGridCtrl::GetFixedRowCount() const {
    return m_nFixedRows;
}
int CGridCtrl::GetFixedColumnCount() const {
    return m_nFixedCols;
}

BOOL CGridCtrl::IsValid(int row, int col) const {
    return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols;
}

// --- Cells.

BOOL CGridCtrl::SetCellType(int row, int col, const CRuntimeClass* cls) {
    // Only classes derived from CGridCell are accepted.
    if (!IsValid(row, col) || !cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CGridCell))) return FALSE;
    CObject* obj = cls->CreateObject();
    auto* cell = dynamic_cast<CGridCell*>(obj);
    if (!cell) {
        delete obj;
        return FALSE;
    }
    auto& slot = m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    // Text and background move to the new cell; the check state only when both cells are check
    // cells.
    if (slot) {
        cell->m_strText = slot->m_strText;
        cell->m_crBkClr = slot->m_crBkClr;
        auto* oldCheck = dynamic_cast<CGridCellCheck*>(slot.get());
        auto* newCheck = dynamic_cast<CGridCellCheck*>(cell);
        if (oldCheck && newCheck) newCheck->SetCheck(oldCheck->GetCheck());
    }
    // The old cell goes at the reset below, so it no longer counts as the editing cell.
    if (m_editing.row == row && m_editing.col == col) m_editing = {};
    slot.reset(cell);
    SyncCell(row, col);
    return TRUE;
}

CGridCell* CGridCtrl::GetCell(int row, int col) const {
    if (!IsValid(row, col)) return nullptr;
    return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get();
}

BOOL CGridCtrl::SetItemText(int row, int col, std::string_view text) {
    CGridCell* cell = GetCell(row, col);
    if (!cell) return FALSE;
    cell->m_strText = std::string(text);
    SyncCell(row, col);
    return TRUE;
}

std::string CGridCtrl::GetItemText(int row, int col) const {
    CGridCell* cell = GetCell(row, col);
    return cell ? cell->m_strText : std::string();
}

BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF colour) {
    CGridCell* cell = GetCell(row, col);
    if (!cell) return FALSE;
    cell->m_crBkClr = colour;
    SyncCell(row, col);
    return TRUE;
}

COLORREF CGridCtrl::GetItemBkColour(int row, int col) const {
    CGridCell* cell = GetCell(row, col);
    // CLR_DEFAULT for positions outside the grid.
    return cell ? cell->m_crBkClr : CLR_DEFAULT;
}

BOOL CGridCtrl::RedrawCell(int row, int col) {
    if (!IsValid(row, col)) return FALSE;
    SyncCell(row, col);
    return TRUE;
}

void CGridCtrl::SyncCell(int row, int col) {
    QTableWidget* t = m_pImpl->table;
    CGridCell* cell = GetCell(row, col);
    if (!t || !cell) return;
    QSignalBlocker block(t);
    QTableWidgetItem* item = t->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, col, item);
    }
    // Fixed cells get the fixed background, are never editable and are centred.
    bool fixed = row < m_nFixedRows || col < m_nFixedCols;
    item->setText(platform::ui::ToQ(cell->m_strText));
    COLORREF bk = cell->m_crBkClr != CLR_DEFAULT ? cell->m_crBkClr : (fixed ? kFixedBk : kCellBk);
    item->setBackground(ToQColor(bk));
    item->setForeground(QColor(Qt::black));
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!fixed) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    // The check role is cleared for other cells, so a check cell replaced by a plain one loses its
    // box.
    if (auto* check = dynamic_cast<CGridCellCheck*>(cell))
        item->setData(Qt::CheckStateRole, check->GetCheck() ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(Qt::CheckStateRole, QVariant());
    QFont f = item->font();
    f.setBold(false);
    item->setFont(f);
    item->setTextAlignment(fixed ? Qt::AlignCenter : Qt::AlignVCenter | Qt::AlignLeft);
}

void CGridCtrl::SyncAll() {
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            SyncCell(r, c);
}

BOOL CGridCtrl::GetCellRect(int row, int col, CRect* rect) const {
    QTableWidget* t = m_pImpl->table;
    // Hidden columns have no rectangle; the result is in table coordinates, the viewport's offset
    // included.
    if (!rect || !t || !IsValid(row, col) || GetColumnWidth(col) <= 0) return FALSE;
    QPoint off = t->viewport()->mapTo(t, QPoint(0, 0));
    int x = t->columnViewportPosition(col) + off.x();
    int y = t->rowViewportPosition(row) + off.y();
    *rect = CRect(x, y, x + t->columnWidth(col), y + t->rowHeight(row));
    return TRUE;
}

// --- Columns.

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_nCols) return FALSE;
    // Negative widths become 0, which hides the column; the width is kept even before a table
    // exists.
    width = std::max(0, width);
    m_colWidths[static_cast<std::size_t>(col)] = width;
    if (QTableWidget* t = m_pImpl->table) {
        t->setColumnHidden(col, width == 0);
        if (width > 0) t->setColumnWidth(col, width);
    }
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int col) const {
    if (col < 0 || col >= m_nCols) return 0;
    return m_colWidths[static_cast<std::size_t>(col)];
}

int CGridCtrl::GetItemTextWidth(int row, int col) const {
    QTableWidget* t = m_pImpl->table;
    if (!t || !IsValid(row, col)) return 0;
    const QModelIndex index = t->model()->index(row, col);
    QStyleOptionViewItem option;
    option.initFrom(t->viewport());
    option.font = t->font();
    option.fontMetrics = t->fontMetrics();
    // The delegate's own measure of the cell (text, margins, check box),
    // and the grid line between the columns.
    const int needed = t->itemDelegate()->sizeHint(option, index).width();
    // One pixel more for the grid line when it is shown.
    return needed + (t->showGrid() ? 1 : 0);
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= m_nRows || height < 0) return FALSE;
    // Applied only to an existing table and not kept for a later one.
    if (QTableWidget* t = m_pImpl->table) t->setRowHeight(row, height);
    return TRUE;
}

int CGridCtrl::GetGridClientWidth() const {
    QTableWidget* t = m_pImpl->table;
    if (!t) return 0;
    // The scroll bar appears only when the rows do not fit; ask the layout now.
    int width = t->width() - 2 * t->frameWidth();
    int rowsHeight = 0;
    for (int r = 0; r < m_nRows; ++r)
        rowsHeight += t->rowHeight(r);
    if (rowsHeight > t->height() - 2 * t->frameWidth()) width -= t->verticalScrollBar()->sizeHint().width();
    return std::max(0, width);
}

int CGridCtrl::ColumnBorderAt(int x, int y) const {
    QTableWidget* t = m_pImpl->table;
    if (!t || !m_bColumnResize) return -1;
    const QPoint off = t->viewport()->mapTo(t, QPoint(0, 0));
    const int row = t->rowAt(y - off.y());
    // Borders only count in the fixed rows.
    if (row < 0 || row >= m_nFixedRows) return -1;
    // The nearest visible column whose right border is within the grip.
    int found = -1, nearest = kBorderGrip + 1;
    for (int c = 0; c < m_nCols; ++c) {
        if (GetColumnWidth(c) <= 0) continue;
        const int right = t->columnViewportPosition(c) + t->columnWidth(c) + off.x();
        const int distance = std::abs(x - right);
        // The strict comparison keeps the first column on a tie: rights at 64 and 66 with x 65
        // give column 0.
        if (distance <= kBorderGrip && distance < nearest) {
            nearest = distance;
            found = c;
        }
    }
    return found;
}

// --- Focus and selection.

void CGridCtrl::SetFocusCell(int row, int col) {
    CCellID old = m_focus;
    // An invalid position clears the focus; the old and new focus cells are repainted.
    m_focus = IsValid(row, col) ? CCellID{row, col} : CCellID{};
    if (QTableWidget* t = m_pImpl->table) {
        if (IsValid(old.row, old.col)) t->update(t->model()->index(old.row, old.col));
        if (m_focus.IsValid()) t->update(t->model()->index(row, col));
    }
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint) {
    CCellRange r{minRow, minCol, maxRow, maxCol};
    // A range whose far corner lies outside the grid clears the selection.
    m_selection = (r.IsValid() && IsValid(maxRow, maxCol)) ? r : CCellRange{};
    if (forceRepaint) Refresh();
}

// --- Editing.

BOOL CGridCtrl::BeginEditCell(int row, int col) {
    QTableWidget* t = m_pImpl->table;
    if (!t || !IsValid(row, col)) return FALSE;
    QModelIndex idx = t->model()->index(row, col);
    t->setCurrentIndex(idx);
    t->edit(idx);
    // TRUE only when the delegate actually opened an editor, so fixed or refused cells give FALSE.
    return m_pImpl->delegate->m_editor ? TRUE : FALSE;
}

BOOL CGridCtrl::UserEdit(int row, int col, std::string_view text) {
    if (!BeginEditCell(row, col)) return FALSE;
    QTableWidget* t = m_pImpl->table;
    (void)t;
    QWidget* editor = m_pImpl->delegate->m_editor;
    if (!editor) return FALSE;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int i = combo->findText(platform::ui::ToQ(text));
        // A text no item equals leaves the list's current choice.
        if (i >= 0) combo->setCurrentIndex(i);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(platform::ui::ToQ(text));
    }
    // Committing runs setModelData into the cell; closing then runs destroyEditor and ends the
    // edit.
    emit m_pImpl->delegate->commitData(editor);
    emit m_pImpl->delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return TRUE;
}

int CGridCtrl::OpenListEditorLines() const {
    auto* combo = m_pImpl->delegate ? m_pImpl->delegate->m_listEditor : nullptr;
    // 0 when no list editor is open.
    return combo ? combo->maxVisibleItems() : 0;
}

// --- Drawing.

void CGridCtrl::Refresh() {
    // Nothing is synced while redrawing is switched off.
    if (!m_bRedraw) return;
    SyncAll();
    if (QTableWidget* t = m_pImpl->table) t->viewport()->update();
}

void CGridCtrl::SetRedraw(BOOL allow) {
    m_bRedraw = allow;
    if (QTableWidget* t = m_pImpl->table) t->setUpdatesEnabled(allow != FALSE);
}

// --- The user's clicks.

void CGridCtrl::UserClick(int row, int col) {
    if (!IsValid(row, col)) return;
    // Only cells outside the fixed rows and columns take focus and selection and send
    // GVN_SELCHANGED, before NM_CLICK; fixed cells send NM_CLICK alone.
    if (row >= m_nFixedRows && col >= m_nFixedCols) {
        SetFocusCell(row, col);
        SetSelectedRange(row, col, row, col);
        SendNotify(GVN_SELCHANGED, row, col);
    }
    SendNotify(NM_CLICK, row, col);
}

void CGridCtrl::UserRightClick(int row, int col) {
    if (!IsValid(row, col)) return;
    SendNotify(NM_RCLICK, row, col);
}

BOOL CGridCtrl::UserResizeColumn(int col, int width) {
    // Hidden columns, and any column while resizing is off, are refused; the width stays at least
    // 1 so the column does not hide.
    if (!m_bColumnResize || GetColumnWidth(col) <= 0) return FALSE;
    SetColumnWidth(col, std::max(1, width));
    OnColumnResized(col);
    return TRUE;
}

void CGridCtrl::SendNotify(int code, int row, int col) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The structure lives on the stack, so the parent must read it during SendMessage and keep no
    // pointer to it.
    NM_GRIDVIEW nm;
    nm.hwndFrom = this;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.code = code;
    nm.iRow = row;
    nm.iColumn = col;
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
}
