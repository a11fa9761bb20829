/*
 * Maps report-list calls onto a QTableWidget found through the window's handle: rows are items and
 * columns are subitems. Each column's format lives in a custom role of its header item, and cells
 * made later take their alignment from it. Cells are made lazily by CellItem, so a row may have no
 * item in a column until text, data or a box is set there; readers treat a missing item as empty
 * text, zero data or no box. Program edits run under a QSignalBlocker. A real click comes through
 * the cellClicked connection made in OnAttached and goes to HandleClick, which toggles a box,
 * calls OnCellClick and then notifies the parent.
 */
#include "platform/ui/ListCtrl.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

#include "platform/ui/UiInternal.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

using namespace platform::ui;

namespace {

// Null when the window has no handle or its widget is not a QTableWidget; every method below
// checks this before touching the table.
QTableWidget* Table(const CWnd* wnd) {
    return qobject_cast<QTableWidget*>(wnd->GetSafeHwnd());
}

// True only for an existing cell of a live table; a null table fails first, so callers can pass
// Table's result straight in.
bool Cell(const QTableWidget* t, int item, int subItem) {
    return t && item >= 0 && item < t->rowCount() && subItem >= 0 && subItem < t->columnCount();
}

// Only the low two bits pick the alignment: 1 aligns right, 2 centres, and 0 or 3 fall to left.
Qt::Alignment AlignmentOf(int format) {
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Each column keeps its format in its header item.
constexpr int kFormatRole = Qt::UserRole + 1;
// Holds a row's item data, which is stored on the column-0 cell only.
constexpr int kDataRole = Qt::UserRole + 2;

// The item of a cell, made on demand with the column's alignment.
QTableWidgetItem* CellItem(QTableWidget* t, int item, int subItem) {
    QTableWidgetItem* cell = t->item(item, subItem);
    if (!cell) {
        cell = new QTableWidgetItem();
        // The flags leave out ItemIsUserCheckable, so a box is toggled by HandleClick rather than
        // by the view.
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        int format = LVCFMT_LEFT;
        // The format is read once, when the cell is made; without a header item the cell stays
        // left-aligned.
        if (QTableWidgetItem* h = t->horizontalHeaderItem(subItem)) format = h->data(kFormatRole).toInt();
        cell->setTextAlignment(AlignmentOf(format));
        t->setItem(item, subItem, cell);
    }
    return cell;
}

} // namespace

// Sets the table up as a read-only list with single selection; does nothing when the handle is not
// a table.
void CListCtrl::OnAttached() {
    QTableWidget* t = Table(this);
    if (!t) return;
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->verticalHeader()->setVisible(false);
    // Columns take the widths the program gives, narrow ones too.
    t->horizontalHeader()->setMinimumSectionSize(0);
    t->setShowGrid(false);
    t->setWordWrap(false);
    // A check box fits a narrow column, as in the platform's lists.
    t->setStyleSheet("QTableView::indicator { width: 11px; height: 11px; }");
    // The lambda holds a weak alive token rather than this, and checks that the window still owns
    // this very table. A click that arrives after the list is gone or rebound to another widget is
    // dropped.
    std::weak_ptr<WndAlive> alive = AliveToken();
    QObject::connect(t, &QTableWidget::cellClicked, Hook(), [alive, t](int row, int column) {
        if (auto a = alive.lock(); a && a->wnd && a->wnd->GetSafeHwnd() == t)
            if (auto* list = dynamic_cast<CListCtrl*>(a->wnd)) list->HandleClick(row, column);
    });
}

// The whole style word replaces the old one rather than adding bits. Only the three known bits
// reach the table; other bits are only kept for GetExtendedStyle, and the word is stored even
// without a table.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    const DWORD old = m_dwExStyle;
    m_dwExStyle = style;
    if (QTableWidget* t = Table(this)) {
        t->setShowGrid((style & LVS_EX_GRIDLINES) != 0);
        t->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
        t->horizontalHeader()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
    }
    return old;
}

int CListCtrl::InsertColumn(int index, std::string_view heading, int format, int width) {
    QTableWidget* t = Table(this);
    if (!t) return -1;
    // Out-of-range indexes append or prepend: with 3 columns, index 7 becomes 3 and -2 becomes 0.
    index = std::clamp(index, 0, t->columnCount());
    t->insertColumn(index);
    auto* h = new QTableWidgetItem(ToQ(heading));
    // The raw format is kept so GetColumnFormat gives it back and CellItem aligns new cells by it.
    h->setData(kFormatRole, format);
    h->setTextAlignment(AlignmentOf(format));
    t->setHorizontalHeaderItem(index, h);
    // A negative width keeps the table's default width.
    if (width >= 0) t->setColumnWidth(index, width);
    return index;
}

BOOL CListCtrl::DeleteColumn(int index) {
    QTableWidget* t = Table(this);
    if (!t || index < 0 || index >= t->columnCount()) return FALSE;
    t->removeColumn(index);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    QTableWidget* t = Table(this);
    return t ? t->columnCount() : 0;
}

int CListCtrl::GetColumnWidth(int index) const {
    QTableWidget* t = Table(this);
    return t && index >= 0 && index < t->columnCount() ? t->columnWidth(index) : 0;
}

int CListCtrl::GetColumnFormat(int index) const {
    QTableWidget* t = Table(this);
    QTableWidgetItem* h =
        t && index >= 0 && index < t->columnCount() ? t->horizontalHeaderItem(index) : nullptr;
    // A bad index or a missing header item reads as LVCFMT_LEFT.
    return h ? h->data(kFormatRole).toInt() : LVCFMT_LEFT;
}

int CListCtrl::GetItemCount() const {
    QTableWidget* t = Table(this);
    return t ? t->rowCount() : 0;
}

int CListCtrl::InsertItem(int index, std::string_view text) {
    QTableWidget* t = Table(this);
    if (!t) return -1;
    QSignalBlocker block(t);
    index = std::clamp(index, 0, t->rowCount());
    t->insertRow(index);
    // Without any column the row is still inserted and its index returned, but the text is dropped
    // because there is no cell 0 to hold it.
    if (t->columnCount() > 0) CellItem(t, index, 0)->setText(ToQ(text));
    return index;
}

BOOL CListCtrl::DeleteItem(int index) {
    QTableWidget* t = Table(this);
    if (!t || index < 0 || index >= t->rowCount()) return FALSE;
    QSignalBlocker block(t);
    t->removeRow(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    QTableWidget* t = Table(this);
    if (!t) return FALSE;
    QSignalBlocker block(t);
    // A count of zero removes every row, and their item data with them, while the columns stay.
    t->setRowCount(0);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, std::string_view text) {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, subItem)) return FALSE;
    QSignalBlocker block(t);
    CellItem(t, item, subItem)->setText(ToQ(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    QTableWidget* t = Table(this);
    // Bad indexes and cells never written both read as an empty string.
    if (!Cell(t, item, subItem)) return {};
    QTableWidgetItem* cell = t->item(item, subItem);
    return cell ? FromQ(cell->text()) : std::string();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, 0)) return FALSE;
    QSignalBlocker block(t);
    // Stored as qulonglong so a pointer-sized value survives the QVariant round trip in
    // GetItemData.
    CellItem(t, item, 0)->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, 0)) return 0;
    QTableWidgetItem* cell = t->item(item, 0);
    return cell ? static_cast<DWORD_PTR>(cell->data(kDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::SetCellCheck(int item, int subItem, int check) {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, subItem)) return FALSE;
    QSignalBlocker block(t);
    QTableWidgetItem* cell = CellItem(t, item, subItem);
    // An empty QVariant in the check-state role removes the box, which GetCellCheck then reads as
    // -1; any positive check ticks it.
    if (check < 0)
        cell->setData(Qt::CheckStateRole, QVariant());
    else
        cell->setCheckState(check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

int CListCtrl::GetCellCheck(int item, int subItem) const {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, subItem)) return -1;
    QTableWidgetItem* cell = t->item(item, subItem);
    // A cell has a box only when the check-state role holds a value, whatever that state is.
    if (!cell || !cell->data(Qt::CheckStateRole).isValid()) return -1;
    return cell->checkState() == Qt::Checked ? 1 : 0;
}

int CListCtrl::GetSelectionMark() const {
    QTableWidget* t = Table(this);
    return t ? t->currentRow() : -1;
}

void CListCtrl::ClickCell(int item, int subItem) {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, subItem) || !IsWindowEnabled()) return;
    // Moving the current cell first makes GetSelectionMark report this row inside OnCellClick.
    t->setCurrentCell(item, subItem);
    HandleClick(item, subItem);
}

void CListCtrl::HandleClick(int item, int subItem) {
    QTableWidget* t = Table(this);
    if (!Cell(t, item, subItem)) return;
    // A box is toggled, 1 to 0 and 0 to 1; a cell without a box (-1) is left alone.
    const int check = GetCellCheck(item, subItem);
    if (check >= 0) SetCellCheck(item, subItem, check ? 0 : 1);
    // The list may be gone once the handlers ran.
    std::weak_ptr<WndAlive> alive = AliveToken();
    OnCellClick(item, subItem);
    // The parent is told only while the token still names this list; if OnCellClick destroyed it,
    // nothing more is touched.
    if (auto a = alive.lock(); a && a->wnd == this) NotifyParent(NM_CLICK);
}
