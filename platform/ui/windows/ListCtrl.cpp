/*
 * Presents a QTableWidget as a report list control. Create builds the table with a FennoHeaderView
 * as its horizontal header, and OnAttached sets it up for single-row selection, installs
 * CellDelegate and ties the header widget to m_header. Each column's alignment lives in its header
 * item under Qt::UserRole, and each row's data lives on its column-0 item under kRowDataRole. Cell
 * painting goes through OnDrawCell and section painting through the header object's OnDrawSection;
 * both fall back to the toolkit when they return FALSE. Rectangles and points are in client
 * coordinates, which are viewport coordinates plus the viewport's position.
 */
#include "platform/ui/windows/ListCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

using namespace platform::ui;

namespace {

// One above Qt::UserRole, because header items already use Qt::UserRole for the column alignment.
constexpr int kRowDataRole = Qt::UserRole + 1;

// Null when the window has no handle or the handle is not a table, so every caller returns its
// failure value instead of touching the table.
QTableWidget* Table(const CWnd* w) {
    return qobject_cast<QTableWidget*>(w->GetSafeHwnd());
}

// Cells take the alignment of their column.
Qt::Alignment CellAlignment(QTableWidget* table, int column) {
    QTableWidgetItem* header = table->horizontalHeaderItem(column);
    // A column with no header item counts as left-aligned. For example, a column inserted with
    // LVCFMT_RIGHT stored 1, which gives Qt::AlignRight | Qt::AlignVCenter.
    const int align = header ? header->data(Qt::UserRole).toInt() : LVCFMT_LEFT;
    return (align == LVCFMT_CENTER  ? Qt::AlignHCenter
            : align == LVCFMT_RIGHT ? Qt::AlignRight
                                    : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

// Cells the control paints itself go through OnDrawCell, in client coordinates.
class CellDelegate : public QStyledItemDelegate {
public:
    // Keeps only a weak token rather than the list pointer. The table owns the delegate, so a
    // paint after the CListCtrl is gone finds the token expired and paints normally.
    CellDelegate(CListCtrl* list, QObject* parent)
        : QStyledItemDelegate(parent), m_alive(list->AliveToken()) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        auto a = m_alive.lock();
        auto* list = a ? dynamic_cast<CListCtrl*>(a->wnd) : nullptr;
        QTableWidget* table = list ? Table(list) : nullptr;
        if (table) {
            // The painter works in viewport coordinates. With the viewport at (0,20) below the
            // header, a cell at viewport y 36 is passed as client y 56, and the origin of -20
            // makes the control's drawing at 56 land back on 36.
            const QPoint offset = table->viewport()->pos();
            CPainterDC dc(painter);
            dc.SetViewportOrg(-offset.x(), -offset.y());
            const QRect r = option.rect.translated(offset);
            // Saving the painter keeps pen, brush or clip changes made by OnDrawCell out of the
            // fallback painting and out of later cells.
            painter->save();
            const BOOL drawn = list->OnDrawCell(&dc, index.row(), index.column(),
                                                CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
            painter->restore();
            if (drawn) return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    std::weak_ptr<WndAlive> m_alive;
};

// A header whose sections its window object may paint.
class FennoHeaderView : public QHeaderView {
public:
    explicit FennoHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // Finds whichever CHeaderCtrl currently holds this view, which is m_header or one
        // installed by SubclassHeader. With no such object, or on FALSE, the toolkit paints the
        // section.
        if (auto* header = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandle(this))) {
            painter->save();
            CPainterDC dc(painter);
            const BOOL drawn = header->OnDrawSection(
                &dc, CRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1), logicalIndex);
            painter->restore();
            if (drawn) return;
        }
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
};

} // namespace

// --- Header.

int CHeaderCtrl::GetItemCount() const {
    auto* h = qobject_cast<QHeaderView*>(GetSafeHwnd());
    return h ? h->count() : 0;
}

// Fills only the fields named in item->mask and leaves the rest untouched. Text and alignment come
// from the owning list's header items, so when the parent is not a CListCtrl the text is empty and
// the format is left-aligned.
BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const {
    auto* h = qobject_cast<QHeaderView*>(GetSafeHwnd());
    if (!h || !item || index < 0 || index >= h->count()) return FALSE;
    auto* list = dynamic_cast<CListCtrl*>(GetParent());
    QTableWidget* table = list ? Table(list) : nullptr;
    if (item->mask & HDI_WIDTH) item->cxy = h->sectionSize(index);
    if (item->mask & HDI_TEXT)
        item->pszText = table && table->horizontalHeaderItem(index)
                            ? FromQ(table->horizontalHeaderItem(index)->text())
                            : std::string();
    if (item->mask & HDI_FORMAT) {
        const int align = table && table->horizontalHeaderItem(index)
                              ? table->horizontalHeaderItem(index)->data(Qt::UserRole).toInt()
                              : LVCFMT_LEFT;
        // HDF_STRING is always set, and the stored LVCFMT value is mapped to the matching HDF
        // justification.
        item->fmt = HDF_STRING | (align == LVCFMT_CENTER  ? HDF_CENTER
                                  : align == LVCFMT_RIGHT ? HDF_RIGHT
                                                          : HDF_LEFT);
    }
    return TRUE;
}

BOOL CHeaderCtrl::GetItemRect(int index, CRect* rect) const {
    auto* h = qobject_cast<QHeaderView*>(GetSafeHwnd());
    if (!h || !rect || index < 0 || index >= h->count()) return FALSE;
    // Uses the position within the header's viewport, so a horizontally scrolled list gives
    // shifted or negative x values; the height is the whole header's.
    const int x = h->sectionViewportPosition(index);
    *rect = CRect(x, 0, x + h->sectionSize(index), h->height());
    return TRUE;
}

// --- List.

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() {
    // The header widget is handed back to m_header first, so the object passed to SubclassHeader
    // no longer refers to it. m_header then lets go of it before the member itself is destroyed.
    RestoreHeader();
    m_header.Detach();
}

void CListCtrl::RestoreHeader() {
    // Does nothing while the list's own object holds the header. Otherwise it moves the widget
    // from the substituted object back to m_header, so from then on FennoHeaderView paints through
    // m_header.
    if (m_pHeader == &m_header) return;
    QWidget* w = m_pHeader ? m_pHeader->Detach() : nullptr;
    m_pHeader = &m_header;
    if (w) m_header.Attach(w);
}

BOOL CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    // Fails when the list already has a window, or when the parent is missing or has no window to
    // host the table.
    if (GetSafeHwnd() || !parent || !parent->GetSafeHwnd()) return FALSE;
    auto* table = new QTableWidget(parent->GetSafeHwnd());
    // The custom header view is installed before the table is attached, so section painting is
    // routed to the header object from the start.
    auto* header = new FennoHeaderView(table);
    header->setSectionsClickable(true);
    table->setHorizontalHeader(header);
    table->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    if (style & LVS_NOCOLUMNHEADER) header->hide();
    // The style is recorded before AttachOwned, so GetStyle already gives the requested style
    // while attachment runs.
    m_dwStyle = style;
    AttachOwned(table);
    if (style & LVS_NOCOLUMNHEADER) table->horizontalHeader()->hide();
    SetDlgCtrlID(static_cast<int>(id));
    if (style & WS_VISIBLE) table->show();
    return TRUE;
}

void CListCtrl::OnAttached() {
    QTableWidget* table = Table(this);
    if (!table) return;
    // Report-list behaviour: no row numbers, whole rows selected, at most one row selected, no
    // in-place editing, no grid (SetExtendedStyle turns the grid on), and one line per cell.
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // Every row is 18 pixels high unless changed elsewhere.
    table->verticalHeader()->setDefaultSectionSize(18);
    table->horizontalHeader()->setHighlightSections(false);
    // A minimum section size of 0 lets SetColumnWidth and InsertColumn make columns narrower than
    // the toolkit's default minimum.
    table->horizontalHeader()->setMinimumSectionSize(0); // columns as narrow as asked (a 5-pixel margin column)
    // The delegate is parented to the table, so it is deleted with the table.
    table->setItemDelegate(new CellDelegate(this, table));
    // Mouse tracking makes the viewport report moves even when no button is held.
    table->viewport()->setMouseTracking(true);
    new MouseForwarder(this, table->viewport());
    // Only after this does GetHeaderCtrl return a header, because it checks that the header object
    // holds a window.
    m_header.Attach(table->horizontalHeader());
    // The lambda captures the weak token instead of this, so a header click that arrives after the
    // list is destroyed sends nothing.
    std::weak_ptr<WndAlive> alive = AliveToken();
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, Hook(), [alive](int section) {
        if (auto a = alive.lock(); a && a->wnd)
            if (auto* list = dynamic_cast<CListCtrl*>(a->wnd)) {
                // Only the column is filled; iItem stays -1 because a header click concerns no
                // row.
                NMLISTVIEW nm;
                nm.hdr.code = LVN_COLUMNCLICK;
                nm.iSubItem = section;
                list->Notify(&nm.hdr);
            }
    });
}

void CListCtrl::Notify(NMHDR* hdr) {
    // Stamps the sender and control id. OnChildNotify returning TRUE keeps the parent from seeing
    // the notification, and with no parent nothing further happens.
    hdr->hwndFrom = this;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    if (OnChildNotify(hdr->code, hdr)) return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

BOOL CListCtrl::OnMouse(UINT message, UINT keys, CPoint point) {
    (void)keys;
    // A release sends NM_CLICK only after a press on this control, so a button pressed elsewhere
    // and released over the list is not reported as a click.
    if (message == WM_LBUTTONDOWN) m_bPressed = true;
    if (message == WM_LBUTTONUP && m_bPressed) {
        m_bPressed = false;
        NMITEMACTIVATE nm;
        nm.hdr.code = NM_CLICK;
        nm.ptAction = point;
        // The point is in client coordinates; a release outside the rows gives iItem -1 and
        // iSubItem -1.
        nm.iItem = HitTest(point, &nm.iSubItem);
        Notify(&nm.hdr);
    }
    // Returns FALSE so the mouse is not swallowed and the table still selects the pressed row.
    return FALSE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    const DWORD old = m_dwExStyle;
    // The whole value is stored and returned by GetExtendedStyle, but only the gridline and
    // header-drag bits change the table.
    m_dwExStyle = style;
    if (QTableWidget* table = Table(this)) {
        table->setShowGrid((style & LVS_EX_GRIDLINES) != 0);
        table->horizontalHeader()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
        table->viewport()->update();
    }
    return old;
}

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    QTableWidget* table = Table(this);
    // An index past the end appends. For example, with 3 columns, column 7 inserts at 3, and 3 is
    // returned.
    if (!table || column < 0) return -1;
    const int at = std::min(column, table->columnCount());
    table->insertColumn(at);
    auto* item = new QTableWidgetItem(ToQ(heading));
    // Only the two low justification bits are kept, so format 2 (LVCFMT_CENTER) stores 2. Existing
    // rows get no item in the new column until SetItemText creates one.
    const int align = format & 3;
    item->setData(Qt::UserRole, align);
    // Centered headings are centered on both axes; left and right headings are also centered
    // vertically.
    item->setTextAlignment(align == LVCFMT_CENTER
                               ? Qt::AlignCenter
                               : (align == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    table->setHorizontalHeaderItem(at, item);
    // A negative width, the default -1, keeps the table's default column width.
    if (width >= 0) table->setColumnWidth(at, width);
    return at;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    QTableWidget* table = Table(this);
    // A width of 0 is accepted and hides the column's content, since the minimum section size is
    // 0.
    if (!table || column < 0 || column >= table->columnCount() || width < 0) return FALSE;
    table->setColumnWidth(column, width);
    return TRUE;
}

BOOL CListCtrl::DeleteColumn(int column) {
    QTableWidget* table = Table(this);
    if (!table || column < 0 || column >= table->columnCount()) return FALSE;
    table->removeColumn(column);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    QTableWidget* table = Table(this);
    return table && column >= 0 && column < table->columnCount() ? table->columnWidth(column) : 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
    // Null until OnAttached has attached the header widget, and whenever the current header object
    // has no window.
    return m_pHeader && m_pHeader->GetSafeHwnd() ? m_pHeader : nullptr;
}

BOOL CListCtrl::SubclassHeader(CHeaderCtrl* header) {
    QTableWidget* table = Table(this);
    // The new header object must not hold a window yet. The widget moves from the current object
    // to the new one, and if attaching fails it is put back on the object it came from.
    if (!table || !header || header->GetSafeHwnd()) return FALSE;
    QWidget* w = m_pHeader ? m_pHeader->Detach() : nullptr;
    if (!w || !header->Attach(w)) {
        if (w) m_pHeader->Attach(w);
        return FALSE;
    }
    m_pHeader = header;
    // Repaints the header so the new object's OnDrawSection takes over at once.
    table->horizontalHeader()->viewport()->update();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    QTableWidget* table = Table(this);
    return table ? table->rowCount() : 0;
}

int CListCtrl::InsertItem(int row, const std::string& text) {
    QTableWidget* table = Table(this);
    if (!table || row < 0) return -1;
    // An index past the end appends: with 3 rows, row 10 becomes row 3. Each cell gets an item
    // with its column's alignment, and only column 0 gets the text.
    const int at = std::min(row, table->rowCount());
    table->insertRow(at);
    for (int c = 0; c < table->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(c == 0 ? ToQ(text) : QString());
        item->setTextAlignment(CellAlignment(table, c));
        table->setItem(at, c, item);
    }
    return at;
}

BOOL CListCtrl::DeleteItem(int row) {
    QTableWidget* table = Table(this);
    if (!table || row < 0 || row >= table->rowCount()) return FALSE;
    table->removeRow(row);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    QTableWidget* table = Table(this);
    if (!table) return FALSE;
    // Spans made by SetRowSpan are dropped together with the rows.
    table->clearSpans();
    table->setRowCount(0);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int row, int column, const std::string& text) {
    QTableWidget* table = Table(this);
    if (!table || row < 0 || row >= table->rowCount() || column < 0 || column >= table->columnCount())
        return FALSE;
    QTableWidgetItem* item = table->item(row, column);
    // Creates the item when it is missing, for example in a column inserted after the row, and
    // reapplies the column alignment each time.
    if (!item) table->setItem(row, column, item = new QTableWidgetItem());
    item->setText(ToQ(text));
    item->setTextAlignment(CellAlignment(table, column));
    return TRUE;
}

std::string CListCtrl::GetItemText(int row, int column) const {
    QTableWidget* table = Table(this);
    // Out-of-range indexes and missing items both give an empty string.
    QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? FromQ(item->text()) : std::string();
}

BOOL CListCtrl::SetItemData(int row, DWORD_PTR data) {
    QTableWidget* table = Table(this);
    // Data sits on the column-0 item, so a list without columns cannot store any.
    if (!table || row < 0 || row >= table->rowCount() || table->columnCount() == 0) return FALSE;
    QTableWidgetItem* item = table->item(row, 0);
    if (!item) table->setItem(row, 0, item = new QTableWidgetItem());
    // Stored as a 64-bit unsigned value so a pointer-sized DWORD_PTR comes back unchanged.
    item->setData(kRowDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int row) const {
    QTableWidget* table = Table(this);
    QTableWidgetItem* item = table && row >= 0 ? table->item(row, 0) : nullptr;
    // A row without data, or an invalid row, gives 0, the same as stored data of 0.
    return item ? static_cast<DWORD_PTR>(item->data(kRowDataRole).value<qulonglong>()) : 0;
}

UINT CListCtrl::GetItemState(int row, UINT mask) const {
    QTableWidget* table = Table(this);
    if (!table || row < 0 || row >= table->rowCount()) return 0;
    UINT state = 0;
    // Selection comes from the selection model and focus from the current row; only the bits in
    // mask are returned.
    if (table->selectionModel()->isRowSelected(row, QModelIndex())) state |= LVIS_SELECTED;
    if (table->currentRow() == row) state |= LVIS_FOCUSED;
    return state & mask;
}

BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask) {
    QTableWidget* table = Table(this);
    if (!table || row < 0 || row >= table->rowCount()) return FALSE;
    if (mask & LVIS_SELECTED) {
        const QItemSelectionModel::SelectionFlags how =
            (state & LVIS_SELECTED) ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                    : QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
        table->selectionModel()->select(table->model()->index(row, 0), how);
    }
    // Focus can only be set here: LVIS_FOCUSED in mask without it in state leaves the current row
    // as it is.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                                 QItemSelectionModel::NoUpdate);
    return TRUE;
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
    // Starts after start, so -1 begins at row 0. Without LVNI_SELECTED the next row is returned,
    // and any other flag bit is ignored. For example, with 5 rows and row 2 selected, start -1
    // gives 2 and start 2 gives -1.
    for (int row = start + 1; row < GetItemCount(); ++row)
        if (!(flags & LVNI_SELECTED) || GetItemState(row, LVIS_SELECTED)) return row;
    return -1;
}

BOOL CListCtrl::GetItemRect(int row, CRect* rect, int code) const {
    (void)code;
    QTableWidget* table = Table(this);
    if (!table || !rect || row < 0 || row >= table->rowCount()) return FALSE;
    // Client coordinates are viewport coordinates plus the viewport's position. The row's width is
    // the sum of every column's width, starting at column 0's position; the code argument is
    // ignored.
    const QPoint offset = table->viewport()->pos();
    const int y = table->rowViewportPosition(row) + offset.y();
    int width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    const int x = offset.x() + (table->columnCount() > 0 ? table->columnViewportPosition(0) : 0);
    *rect = CRect(x, y, x + width, y + table->rowHeight(row));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int row, int column, int code, CRect* rect) const {
    (void)code;
    QTableWidget* table = Table(this);
    if (!table || !rect || row < 0 || row >= table->rowCount() || column < 0 ||
        column >= table->columnCount())
        return FALSE;
    const QPoint offset = table->viewport()->pos();
    // One cell, measured like GetItemRect and converted to client coordinates the same way.
    const int x = table->columnViewportPosition(column) + offset.x();
    const int y = table->rowViewportPosition(row) + offset.y();
    *rect = CRect(x, y, x + table->columnWidth(column), y + table->rowHeight(row));
    return TRUE;
}

void CListCtrl::DrawCellsInto(CDC* dc) {
    QTableWidget* table = Table(this);
    if (!dc || !table) return;
    const QPoint offset = table->viewport()->pos();
    // Visits every row, including rows scrolled out of view, whose rectangles then lie outside the
    // client area. OnDrawCell's return value is ignored.
    for (int row = 0; row < table->rowCount(); ++row) {
        const int y = table->rowViewportPosition(row) + offset.y();
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->isColumnHidden(column)) continue;
            // A spanned cell is drawn once across the combined width of the columns it covers.
            // With 4 columns and a spanned row, span is 4, and column becomes 3 and then 4, which
            // ends the row.
            const int span = std::max(1, table->columnSpan(row, column));
            const int x = table->columnViewportPosition(column) + offset.x();
            int width = 0;
            for (int c = column; c < column + span && c < table->columnCount(); ++c)
                width += table->columnWidth(c);
            // Each cell gets a fresh DC state, so settings left by one OnDrawCell call do not
            // reach the next.
            const int saved = dc->SaveDC();
            OnDrawCell(dc, row, column, CRect(x, y, x + width, y + table->rowHeight(row)));
            dc->RestoreDC(saved);
            column += span - 1;
        }
    }
}

int CListCtrl::HitTest(CPoint point, int* column) const {
    if (column) *column = -1;
    QTableWidget* table = Table(this);
    if (!table) return -1;
    // Converts to viewport coordinates. A point over the header or outside the viewport gives -1,
    // and the column is filled in only when a row was hit. For example, with the viewport at
    // (0,20) and 18-pixel rows, client (10,25) becomes (10,5), which is row 0.
    const QPoint p = QPoint(point.x, point.y) - table->viewport()->pos();
    if (!table->viewport()->rect().contains(p)) return -1;
    const int row = table->rowAt(p.y());
    if (row >= 0 && column) *column = table->columnAt(p.x());
    return row;
}

void CListCtrl::SetRowSpan(int row, BOOL span) {
    QTableWidget* table = Table(this);
    if (!table || row < 0 || row >= table->rowCount() || table->columnCount() < 1) return;
    // A span is set only when there are at least 2 columns to join, and removed only when the row
    // is currently spanned.
    if (span && table->columnCount() > 1)
        table->setSpan(row, 0, 1, table->columnCount());
    else if (!span && table->columnSpan(row, 0) > 1)
        table->setSpan(row, 0, 1, 1);
}

void CListCtrl::RedrawRect(const CRect& rect) {
    QTableWidget* table = Table(this);
    if (!table) return;
    const QPoint offset = table->viewport()->pos();
    // Converts the client rectangle to viewport coordinates and repaints it immediately rather
    // than scheduling an update.
    table->viewport()->repaint(
        QRect(rect.left - offset.x(), rect.top - offset.y(), rect.Width(), rect.Height()));
}
