/*
 * Provides a list control with columns, rows, row indents, images and selection state, built on a
 * toolkit scroll area, together with an image list and in-place edit and combo cells.
 * CGridListCtrl keeps its rows in m_rows and its column headings in the header items of
 * GridWidget's model. Vertical scrolling counts rows and horizontal scrolling counts pixels.
 * GridWidget turns toolkit mouse, key and header events into UserMouse, UserKey and notification
 * calls; these set m_pending, run the message handlers and leave the built-in selection and
 * notifications to Default. Painting goes through PaintRows, which hands each visible row to
 * DrawItem.
 */
#include "platform/ui/windows/TreeGrid.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/drawing/Picture.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CGridListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CGridInPlaceEdit, CEdit)
IMPLEMENT_DYNAMIC(CGridInPlaceCombo, CComboBox)

namespace platform::ui {

// The widget: a scroll area whose viewport shows the rows, with a header.
class GridWidget : public QAbstractScrollArea {
public:
    // The header shares the model whose horizontal header items hold the heading texts and
    // formats. The header sits in the top viewport margin that Relayout sets.
    explicit GridWidget(QWidget* parent) : QAbstractScrollArea(parent), header(Qt::Horizontal, this) {
        header.setModel(&model);
        header.setSectionsMovable(false);
        header.setStretchLastSection(false);
        header.setSectionResizeMode(QHeaderView::Interactive);
        header.setSectionsClickable(true);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        // A resized section is recorded only while the header is pressed, so a programmatic
        // resizeSection never leads to an HDN_ENDTRACK notification.
        QObject::connect(&header, &QHeaderView::sectionResized, [this](int section, int, int) {
            if (headerPressed) resizedSection = section;
            Relayout();
        });
        header.viewport()->installEventFilter(this);
        QObject::connect(&header, &QHeaderView::sectionClicked, [this](int section) {
            if (list) list->UserHeaderClick(section);
        });
        // scrolling is set while the control moves a bar itself (EnsureVisible, Scroll,
        // DeleteAllItems), so OnScrollBar runs only for moves the user makes.
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] {
            if (list && !scrolling) list->OnScrollBar(TRUE);
            viewport()->update();
        });
        QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
            if (list && !scrolling) list->OnScrollBar(FALSE);
            // The header offset follows the horizontal value so that the headings stay above their
            // cells.
            header.setOffset(v);
            viewport()->update();
        });
    }
    // Derives the scroll ranges. The vertical range is in rows: with 50 rows, a 200-pixel viewport
    // and 20-pixel rows, perPage is 10 and the range is 0 to 40. The horizontal range is in
    // pixels: columns totalling 600 in a 450-pixel viewport give 0 to 150.
    void Relayout() {
        const int headerHeight = header.isHidden() ? 0 : header.sizeHint().height();
        setViewportMargins(0, headerHeight, 0, 0);
        const QRect vg = viewport()->geometry();
        header.setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
        if (!list) return;
        // Both the row height and perPage are kept at least 1, so the division and the page step
        // never meet zero.
        const int rowHeight = std::max(1, list->GetRowHeight());
        const int perPage = std::max(1, viewport()->height() / rowHeight);
        verticalScrollBar()->setRange(0, std::max(0, list->GetItemCount() - perPage));
        verticalScrollBar()->setPageStep(perPage);
        int total = 0;
        for (int c = 0; c < header.count(); ++c)
            total += header.sectionSize(c);
        horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        Relayout();
    }
    // The area is filled white before the rows are drawn. QRect's right and bottom edges are
    // inclusive, so one is added to each to make the exclusive CRect that PaintRows expects.
    void paintEvent(QPaintEvent* e) override {
        if (!list) return;
        QPainter painter(viewport());
        painter.fillRect(e->rect(), Qt::white);
        CPainterDC dc(&painter);
        const QRect r = e->rect();
        list->PaintRows(&dc, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    }
    // Builds the MK_ flags from the buttons held and the modifiers active during the event, as the
    // handlers expect them.
    static UINT Flags(const QMouseEvent* e) {
        UINT f = 0;
        if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
        if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
        if (e->buttons() & Qt::MiddleButton) f |= MK_MBUTTON;
        if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
        return f;
    }
    static CPoint Point(const QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!list) return;
        // The press point is kept so that mouseMoveEvent can measure the drag distance from it and
        // hit-test the pressed row.
        pressPoint = e->position().toPoint();
        dragStarted = false;
        if (e->button() == Qt::LeftButton)
            list->UserMouse(WM_LBUTTONDOWN, Flags(e), Point(e));
        else if (e->button() == Qt::RightButton)
            list->UserMouse(WM_RBUTTONDOWN, Flags(e), Point(e));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (list && e->button() == Qt::LeftButton) list->UserMouse(WM_LBUTTONDBLCLK, Flags(e), Point(e));
    }
    // A drag begins once per press, when the left button has moved at least startDragDistance. The
    // hit test uses the press point, so the dragged row is the one pressed even after the pointer
    // has left it. The move itself is still passed on afterwards.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!list) return;
        if ((e->buttons() & Qt::LeftButton) && !dragStarted &&
            (e->position().toPoint() - pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            dragStarted = true;
            LVHITTESTINFO hit;
            hit.pt = CPoint(pressPoint.x(), pressPoint.y());
            list->SubItemHitTest(&hit);
            if (hit.iItem >= 0) list->UserBeginDrag(hit.iItem, hit.pt);
        }
        list->UserMouse(WM_MOUSEMOVE, Flags(e), Point(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (list && e->button() == Qt::LeftButton) list->UserMouse(WM_LBUTTONUP, Flags(e), Point(e));
    }
    // A divider dragged between a press and a release on the header ends
    // with HDN_ENDTRACK.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // resizedSection is cleared on each press, so a plain click on the header sends no
        // notification. The event always goes on to the base filter, so the header still handles
        // it.
        if (list && watched == header.viewport()) {
            if (event->type() == QEvent::MouseButtonPress) {
                headerPressed = true;
                resizedSection = -1;
            } else if (event->type() == QEvent::MouseButtonRelease && headerPressed) {
                headerPressed = false;
                const int section = resizedSection;
                resizedSection = -1;
                if (section >= 0) list->NotifyHeaderEndTrack(section);
            }
        }
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    // Keys that KeyOf maps to 0 are dropped. A first press goes through UserKeyDown, which records
    // the key as held. Auto-repeats go straight to UserKey.
    void keyPressEvent(QKeyEvent* e) override {
        if (!list) return;
        if (const UINT key = KeyOf(e)) {
            if (e->isAutoRepeat())
                list->UserKey(key);
            else
                list->UserKeyDown(key);
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!list) return;
        if (const UINT key = KeyOf(e); key && !e->isAutoRepeat()) list->UserKeyUp(key);
    }
    // A release that happens after focus is lost never arrives here, so the held keys are
    // forgotten now.
    void focusOutEvent(QFocusEvent* e) override {
        if (list) list->ForgetHeldKeys();
        QAbstractScrollArea::focusOutEvent(e);
    }
    // Qt key values from 0x20 to 0x7E pass through unchanged. Any other key not listed gives 0.
    static UINT KeyOf(const QKeyEvent* e) {
        UINT key = 0;
        switch (e->key()) {
        case Qt::Key_Insert:
            key = VK_INSERT;
            break;
        case Qt::Key_Delete:
            key = VK_DELETE;
            break;
        case Qt::Key_Up:
            key = 0x26;
            break;
        case Qt::Key_Down:
            key = 0x28;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = VK_RETURN;
            break;
        case Qt::Key_Escape:
            key = VK_ESCAPE;
            break;
        default:
            if (e->key() >= 0x20 && e->key() < 0x7F) key = static_cast<UINT>(e->key());
        }
        return key;
    }

public:
    // list is null until the control attaches and again after it is destroyed, and every event
    // handler checks it first.
    CGridListCtrl* list = nullptr;
    QStandardItemModel model;
    QHeaderView header;
    QPoint pressPoint;
    bool dragStarted = false;
    bool scrolling = false;
    bool headerPressed = false;
    // This is the section resized during the current header press, or -1 if none was.
    int resizedSection = -1;
};

} // namespace platform::ui

using platform::ui::FromQ;
using platform::ui::GridWidget;
using platform::ui::ToQ;

// --- CGridImageList -----------------------------------------------------------

struct CGridImageList::Images {
    // Every image has the list's m_cx by m_cy size.
    std::vector<QImage> images;
};

CGridImageList::CGridImageList() : m_images(std::make_unique<Images>()) {}
CGridImageList::~CGridImageList() = default;

// A non-positive size fails and leaves the list as it was. A valid size drops all existing images.
BOOL CGridImageList::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_images->images.clear();
    return TRUE;
}

// Returns the index of the first image added, or -1 before Create. Each image starts transparent
// and is painted at 96 dpi, and the callback gets the image's absolute index. For example, with 3
// images present and count 2, paint sees indices 3 and 4 and the method returns 3.
int CGridImageList::AddPainted(int count, const std::function<void(CDC& dc, int index)>& paint) {
    if (m_cx <= 0) return -1;
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i) {
        QImage image(m_cx, m_cy, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter's scope ends before the push, so painting is finished before the image
            // is stored.
            QPainter painter(&image);
            CPainterDC dc(&painter, 96, 96);
            if (paint) paint(dc, first + i);
        }
        m_images->images.push_back(std::move(image));
    }
    return first;
}

// Copying onto itself is a no-op. Otherwise the size and all images are taken over.
BOOL CGridImageList::CopyFrom(const CGridImageList& other) {
    if (&other == this) return TRUE;
    m_cx = other.m_cx;
    m_cy = other.m_cy;
    m_images->images = other.m_images->images;
    return TRUE;
}

int CGridImageList::GetImageCount() const {
    return static_cast<int>(m_images->images.size());
}

// Draws the left width pixels of an image; a width of zero or less, or more than m_cx, means the
// full width. An out-of-range index or a null dc gives FALSE.
BOOL CGridImageList::Draw(CDC* dc, int index, CPoint p, int width, BOOL blend50) const {
    if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
    const QImage& source = m_images->images[static_cast<std::size_t>(index)];
    if (width <= 0 || width > m_cx) width = m_cx;
    // The painter works in device coordinates, so the logical point is converted with LPtoDP
    // first.
    if (auto* painterDc = dynamic_cast<CPainterDC*>(dc); painterDc && painterDc->Painter()) {
        QPainter* painter = painterDc->Painter();
        painter->save();
        if (blend50) painter->setOpacity(0.5);
        CPoint dp = p;
        dc->LPtoDP(&dp);
        painter->drawImage(QPoint(dp.x, dp.y), source, QRect(0, 0, width, m_cy));
        painter->restore();
        return TRUE;
    }
    // Other devices (recording) get the picture as an image primitive.
    QImage part = source.copy(0, 0, width, m_cy);
    if (blend50) {
        QImage faded(part.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter fp(&faded);
        fp.setOpacity(0.5);
        fp.drawImage(0, 0, part);
        fp.end();
        part = faded;
    }
    // The part is encoded as PNG and loaded as a Picture. If decoding fails, the method returns
    // FALSE without drawing.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    part.save(&buffer, "PNG");
    platform::ui::Picture picture;
    if (!picture.LoadFromMemory(std::vector<std::uint8_t>(png.begin(), png.end()))) return FALSE;
    return dc->DrawPicture(picture, CRect(p.x, p.y, p.x + width, p.y + m_cy));
}

// --- CGridListCtrl ------------------------------------------------------------

CGridListCtrl::CGridListCtrl() = default;
// Unlinks the widget so that its event handlers, which check list, stop calling into this object.
CGridListCtrl::~CGridListCtrl() {
    if (GridWidget* w = Widget()) w->list = nullptr;
}

GridWidget* CGridListCtrl::Widget() const {
    // The widget is cached once attached; a destroyed one is never handed out.
    return GetSafeHwnd() ? m_pWidget : nullptr;
}

// Caches the attached widget and links it back to this control. A widget of another type leaves
// m_pWidget null.
void CGridListCtrl::OnAttached() {
    m_pWidget = dynamic_cast<GridWidget*>(GetSafeHwnd());
    if (m_pWidget) m_pWidget->list = this;
}

// Fails if the control already exists. A negative size becomes 0. The header is hidden under
// LVS_NOCOLUMNHEADER, and the widget is shown only with WS_VISIBLE.
BOOL CGridListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (GetSafeHwnd()) return FALSE;
    QWidget* pw = parent ? parent->GetSafeHwnd() : nullptr;
    auto* w = new GridWidget(pw);
    w->setGeometry(rect.left, rect.top, std::max(LONG(0), rect.Width()), std::max(LONG(0), rect.Height()));
    m_dwStyle = style;
    AttachOwned(w);
    SetDlgCtrlID(static_cast<int>(id));
    w->header.setVisible(!(style & LVS_NOCOLUMNHEADER));
    w->Relayout();
    if (style & WS_VISIBLE) w->show();
    return TRUE;
}

void CGridListCtrl::ModifyStyle(DWORD remove, DWORD add) {
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (GridWidget* w = Widget()) {
        w->header.setVisible(!(m_dwStyle & LVS_NOCOLUMNHEADER));
        w->Relayout();
    }
    // When single selection is on, the first selected row stays selected and all later ones are
    // cleared; the loop starts after the first selected row. Rows are updated even without a
    // widget.
    if (m_dwStyle & LVS_SINGLESEL)
        for (int r = GetNextSelected(GetNextSelected(-1)); r >= 0; r = GetNextSelected(r))
            m_rows[static_cast<std::size_t>(r)].state &= ~LVIS_SELECTED;
}

void CGridListCtrl::SetExtendedStyle(DWORD style) {
    m_dwExStyle = style;
    Update();
}

// With layout true, the scroll ranges are recomputed as well. Nothing happens while redraw is off,
// because SetRedraw lays out and repaints when it is switched back on.
void CGridListCtrl::Update(bool layout) {
    GridWidget* w = Widget();
    if (!w || m_nRedrawOff) return; // switching redrawing on lays out and repaints
    if (layout) w->Relayout();
    w->viewport()->update();
}

// The position is clamped to 0..count, so -1 inserts first and a large value appends. The format
// is kept under UserRole for GetColumnFormat.
int CGridListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    GridWidget* w = Widget();
    if (!w) return -1;
    const int count = w->model.columnCount();
    column = std::clamp(column, 0, count);
    w->model.insertColumn(column);
    auto* item = new QStandardItem(ToQ(heading));
    item->setData(format, Qt::UserRole);
    item->setTextAlignment(format == LVCFMT_RIGHT    ? Qt::AlignRight | Qt::AlignVCenter
                           : format == LVCFMT_CENTER ? Qt::AlignCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    w->model.setHorizontalHeaderItem(column, item);
    w->header.resizeSection(column, std::max(0, width));
    // Only rows with texts past the position get an empty text inserted; shorter rows already read
    // a missing text as empty. For example, {a,b} with an insert at 1 becomes {a,"",b}, while an
    // insert at 2 leaves it unchanged.
    for (Row& row : m_rows)
        if (static_cast<int>(row.texts.size()) > column)
            row.texts.insert(row.texts.begin() + column, std::string());
    Update(true);
    return column;
}

BOOL CGridListCtrl::DeleteColumn(int column) {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return FALSE;
    w->model.removeColumn(column);
    for (Row& row : m_rows)
        if (static_cast<int>(row.texts.size()) > column) row.texts.erase(row.texts.begin() + column);
    Update(true);
    return TRUE;
}

int CGridListCtrl::GetColumnCount() const {
    GridWidget* w = Widget();
    return w ? w->model.columnCount() : 0;
}

int CGridListCtrl::GetColumnWidth(int column) const {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return 0;
    return w->header.sectionSize(column);
}

BOOL CGridListCtrl::SetColumnWidth(int column, int width) {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return FALSE;
    // LVSCW_AUTOSIZE is replaced by the width measured from the column's texts and heading.
    if (width == LVSCW_AUTOSIZE) width = MeasureColumns(column)[static_cast<std::size_t>(column)];
    w->header.resizeSection(column, std::max(0, width));
    Update(true);
    return TRUE;
}

// Measures each column's widest text in pixels, or only onlyColumn when it is 0 or more; the other
// columns then get only the padding. Widths get 12 pixels of padding, and with a visible header
// they are at least the heading's advance plus 16. For example, a widest text of 80 and a heading
// of 100 give 116.
std::vector<int> CGridListCtrl::MeasureColumns(int onlyColumn) const {
    GridWidget* w = Widget();
    const int columns = GetColumnCount();
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    if (!w) return widths;
    const QFontMetrics fm(w->font());
    // Plain ASCII texts are measured by their characters' advances (kept
    // once per character): columns of thousands of rows size at once.
    int advance[128];
    for (int c = 0; c < 128; ++c)
        advance[c] = c >= 32 ? fm.horizontalAdvance(QChar(c)) : 0;
    int indent = 0;
    for (const Row& row : m_rows) {
        indent = std::max(indent, row.indent);
        const int n = std::min(columns, static_cast<int>(row.texts.size()));
        for (int c = onlyColumn < 0 ? 0 : onlyColumn; c < n; ++c) {
            const std::string& text = row.texts[static_cast<std::size_t>(c)];
            int sum = 0;
            bool ascii = true;
            for (unsigned char ch : text) {
                // A byte of 128 or more makes the whole text be measured by the font instead of
                // the table.
                if (ch >= 128) {
                    ascii = false;
                    break;
                }
                sum += advance[ch];
            }
            int& widest = widths[static_cast<std::size_t>(c)];
            widest = std::max(widest, ascii ? sum : fm.horizontalAdvance(ToQ(text)));
            // With one column asked for, each row's text for that column is measured and the loop
            // moves on to the next row.
            if (onlyColumn >= 0) break;
        }
    }
    // A column is never narrower than its heading.
    for (int c = 0; c < columns; ++c) {
        int& width = widths[static_cast<std::size_t>(c)];
        width += 12;
        if (!w->header.isHidden()) width = std::max(width, fm.horizontalAdvance(ToQ(GetColumnText(c))) + 16);
    }
    // Column 0 also holds the row image at its indent.
    if (!widths.empty() && m_pSmall) widths[0] += (indent + 1) * m_pSmall->GetImageSize().cx;
    return widths;
}

void CGridListCtrl::AutoSizeAllColumns() {
    GridWidget* w = Widget();
    if (!w) return;
    const std::vector<int> widths = MeasureColumns(-1);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        w->header.resizeSection(c, widths[static_cast<std::size_t>(c)]);
    Update(true);
}

int CGridListCtrl::GetColumnFormat(int column) const {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return LVCFMT_LEFT;
    QStandardItem* item = w->model.horizontalHeaderItem(column);
    return item ? item->data(Qt::UserRole).toInt() : LVCFMT_LEFT;
}

std::string CGridListCtrl::GetColumnText(int column) const {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return {};
    QStandardItem* item = w->model.horizontalHeaderItem(column);
    return item ? FromQ(item->text()) : std::string();
}

int CGridListCtrl::GetColumnDisplayPosition(int column) const {
    GridWidget* w = Widget();
    if (!w || column < 0 || column >= w->model.columnCount()) return -1;
    return w->header.visualIndex(column);
}

int CGridListCtrl::GetColumnAtPosition(int position) const {
    GridWidget* w = Widget();
    if (!w || position < 0 || position >= w->model.columnCount()) return -1;
    return w->header.logicalIndex(position);
}

// The row is clamped into 0..count and starts with only its first text. An anchor at or after the
// insertion point moves down by one.
int CGridListCtrl::InsertItem(int row, const std::string& text) {
    if (!GetSafeHwnd()) return -1;
    row = std::clamp(row, 0, GetItemCount());
    Row r;
    r.texts.push_back(text);
    m_rows.insert(m_rows.begin() + row, std::move(r));
    if (m_nAnchor >= row) ++m_nAnchor;
    Update(true);
    return row;
}

BOOL CGridListCtrl::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    m_rows.erase(m_rows.begin() + row);
    // Deleting the anchor row clears the anchor. An anchor below the deleted row moves up by one.
    if (m_nAnchor == row)
        m_nAnchor = -1;
    else if (m_nAnchor > row)
        --m_nAnchor;
    Update(true);
    return TRUE;
}

BOOL CGridListCtrl::DeleteAllItems() {
    m_rows.clear();
    m_nAnchor = -1;
    if (GridWidget* w = Widget()) {
        // The scroll reset is made under the scrolling flag, so OnScrollBar is not called for it.
        w->scrolling = true;
        w->verticalScrollBar()->setValue(0);
        w->scrolling = false;
    }
    Update(true);
    return TRUE;
}

BOOL CGridListCtrl::SetItemText(int row, int column, const std::string& text) {
    if (row < 0 || row >= GetItemCount() || column < 0) return FALSE;
    auto& texts = m_rows[static_cast<std::size_t>(row)].texts;
    // The text list grows with empty texts up to the column. The column may lie beyond the column
    // count. Only a repaint follows, since the row count is unchanged.
    if (static_cast<int>(texts.size()) <= column) texts.resize(static_cast<std::size_t>(column) + 1);
    texts[static_cast<std::size_t>(column)] = text;
    Update();
    return TRUE;
}

std::string CGridListCtrl::GetItemText(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0) return {};
    const auto& texts = m_rows[static_cast<std::size_t>(row)].texts;
    return column < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(column)] : std::string();
}

BOOL CGridListCtrl::SetItemData(int row, DWORD_PTR data) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    m_rows[static_cast<std::size_t>(row)].data = data;
    return TRUE;
}

DWORD_PTR CGridListCtrl::GetItemData(int row) const {
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].data : 0;
}

BOOL CGridListCtrl::SetItemIndent(int row, int indent) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    m_rows[static_cast<std::size_t>(row)].indent = indent;
    Update();
    return TRUE;
}

int CGridListCtrl::GetItemIndent(int row) const {
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].indent : 0;
}

// Only the row's image index is stored. There is no repaint until the next update.
BOOL CGridListCtrl::SetItemImage(int row, int image) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    m_rows[static_cast<std::size_t>(row)].image = image;
    return TRUE;
}

int CGridListCtrl::GetItemImage(int row) const {
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].image : -1;
}

// A row of -1 applies the state to every row. Only bits in mask change. For example, state
// LVIS_SELECTED with mask LVIS_SELECTED|LVIS_FOCUSED selects the rows and takes their focus away.
BOOL CGridListCtrl::SetItemState(int row, UINT state, UINT mask) {
    if (row < -1 || row >= GetItemCount()) return FALSE;
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? GetItemCount() - 1 : row;
    for (int r = first; r <= last; ++r) {
        UINT& s = m_rows[static_cast<std::size_t>(r)].state;
        s = (s & ~mask) | (state & mask);
    }
    // One focused row; in a single-selection list one selected row.
    if (row >= 0 && (mask & state & LVIS_FOCUSED))
        for (int r = 0; r < GetItemCount(); ++r)
            if (r != row) m_rows[static_cast<std::size_t>(r)].state &= ~LVIS_FOCUSED;
    if (row >= 0 && (mask & state & LVIS_SELECTED) && (m_dwStyle & LVS_SINGLESEL))
        for (int r = 0; r < GetItemCount(); ++r)
            if (r != row) m_rows[static_cast<std::size_t>(r)].state &= ~LVIS_SELECTED;
    Update();
    return TRUE;
}

UINT CGridListCtrl::GetItemState(int row, UINT mask) const {
    return row >= 0 && row < GetItemCount() ? m_rows[static_cast<std::size_t>(row)].state & mask : 0;
}

// The state image index is kept from bit 12 upward: 2 means checked and 1 means unchecked.
// GetCheck shifts the bits back and compares with 2.
BOOL CGridListCtrl::SetCheck(int row, BOOL check) {
    return SetItemState(row, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CGridListCtrl::GetCheck(int row) const {
    return (GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

UINT CGridListCtrl::GetSelectedCount() const {
    UINT n = 0;
    for (const Row& r : m_rows)
        if (r.state & LVIS_SELECTED) ++n;
    return n;
}

// After -1 the search starts at row 0. The result is -1 when no later row is selected.
int CGridListCtrl::GetNextSelected(int after) const {
    for (int r = std::max(0, after + 1); r < GetItemCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].state & LVIS_SELECTED) return r;
    return -1;
}

int CGridListCtrl::GetFocusedRow() const {
    for (int r = 0; r < GetItemCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].state & LVIS_FOCUSED) return r;
    return -1;
}

// A row is the font's height plus leading plus 4 pixels. Without a widget it is 16.
int CGridListCtrl::MeasureItem() const {
    GridWidget* w = Widget();
    if (!w) return 16;
    const QFontMetrics fm(w->font());
    return fm.height() + fm.leading() + 4;
}

// The row height is at least the small image's height and never below 1, because callers divide by
// it.
int CGridListCtrl::GetRowHeight() const {
    int h = MeasureItem();
    if (m_pSmall) h = std::max(h, static_cast<int>(m_pSmall->GetImageSize().cy));
    return std::max(1, h);
}

int CGridListCtrl::GetTopIndex() const {
    GridWidget* w = Widget();
    return w ? w->verticalScrollBar()->value() : 0;
}

int CGridListCtrl::GetScrollX() const {
    GridWidget* w = Widget();
    return w ? w->horizontalScrollBar()->value() : 0;
}

int CGridListCtrl::GetCountPerPage() const {
    GridWidget* w = Widget();
    return w ? std::max(1, w->viewport()->height() / GetRowHeight()) : 1;
}

// Rectangles are in viewport coordinates: top comes from the row's offset to the top row and x is
// shifted by the horizontal scroll. LVIR_BOUNDS spans all columns. Any code other than bounds or
// icon gives the label.
BOOL CGridListCtrl::GetItemRect(int row, CRect* rect, int code) const {
    GridWidget* w = Widget();
    if (!w || !rect || row < 0 || row >= GetItemCount()) return FALSE;
    const int h = GetRowHeight();
    const int top = (row - GetTopIndex()) * h;
    const int x0 = -GetScrollX();
    int total = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        total += GetColumnWidth(c);
    const CRect bounds(x0, top, x0 + total, top + h);
    if (code == LVIR_BOUNDS) {
        *rect = bounds;
        return TRUE;
    }
    const int imageW = m_pSmall ? m_pSmall->GetImageSize().cx : 0;
    const int stateW = m_pState ? m_pState->GetImageSize().cx : 0;
    // Column 0 starts where it is shown in the header's order.
    int c0Left = x0;
    for (int p = 0; p < GetColumnDisplayPosition(0); ++p)
        c0Left += GetColumnWidth(GetColumnAtPosition(p));
    const int c0Right = c0Left + GetColumnWidth(0);
    // The icon follows the state image and the indent, and it is clipped to column 0. For example,
    // with column 0 at 0..100, a state width of 16, indent 1 and images 16 wide, the icon is
    // 32..48 and the label 48..100. A column 40 wide gives an icon of 32..40 and an empty label at
    // 40.
    const int iconLeft = c0Left + stateW + GetItemIndent(row) * imageW;
    const int iconRight = std::min(c0Right, iconLeft + imageW);
    if (code == LVIR_ICON) {
        *rect = CRect(std::min(iconLeft, c0Right), top, iconRight, top + h);
        return TRUE;
    }
    *rect = CRect(std::min(iconRight, c0Right), top, c0Right, top + h); // LVIR_LABEL
    return TRUE;
}

BOOL CGridListCtrl::GetSubItemRect(int row, int column, int code, CRect* rect) const {
    if (!rect || row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return FALSE;
    // Column 0 with the icon or label code is answered by GetItemRect. Other cells start after the
    // widths of the columns shown before them.
    if (column == 0 && code != LVIR_BOUNDS) return GetItemRect(row, rect, code);
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    int left = bounds.left;
    for (int p = 0; p < GetColumnDisplayPosition(column); ++p)
        left += GetColumnWidth(GetColumnAtPosition(p));
    *rect = CRect(left, bounds.top, left + GetColumnWidth(column), bounds.bottom);
    return TRUE;
}

// Fills iItem, iSubItem and flags and returns the row hit, or -1 for negative coordinates, a point
// below the last row or a point right of every column.
int CGridListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
    if (!info) return -1;
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = LVHT_NOWHERE;
    if (info->pt.y < 0 || info->pt.x < 0) return -1;
    const int row = GetTopIndex() + info->pt.y / GetRowHeight();
    if (row >= GetItemCount()) return -1;
    for (int column = 0; column < GetColumnCount(); ++column) {
        CRect cell;
        GetSubItemRect(row, column, LVIR_BOUNDS, &cell);
        if (column == 0) {
            CRect c0;
            GetItemRect(row, &c0, LVIR_LABEL);
            cell.right = c0.right;
        }
        if (info->pt.x < cell.left || info->pt.x >= cell.right) continue;
        info->iItem = row;
        info->iSubItem = column;
        info->flags = LVHT_ONITEMLABEL;
        if (column == 0) {
            CRect icon;
            GetItemRect(row, &icon, LVIR_ICON);
            const int stateW = m_pState ? m_pState->GetImageSize().cx : 0;
            // In column 0, the state-image strip just left of the icon counts as the state icon.
            // Any other point left of the icon's right edge counts as the icon, the indent
            // included, and the rest counts as the label. For example, with the icon at 32..48 and
            // a 16-pixel state image, x=20 hits the state icon and x=5 hits the icon.
            if (info->pt.x < icon.left && info->pt.x >= icon.left - stateW)
                info->flags = LVHT_ONITEMSTATEICON;
            else if (info->pt.x < icon.right)
                info->flags = LVHT_ONITEMICON;
        }
        return row;
    }
    return -1;
}

// A row counts as fully shown from top to top+perPage-1. With partialOk, a row below the top that
// starts inside the viewport is accepted too.
BOOL CGridListCtrl::EnsureVisible(int row, BOOL partialOk) {
    GridWidget* w = Widget();
    if (!w || row < 0 || row >= GetItemCount()) return FALSE;
    const int top = GetTopIndex();
    const int perPage = GetCountPerPage();
    const int h = GetRowHeight();
    const bool partlyShown = (row - top) * h < w->viewport()->height() && row >= top;
    if (row >= top && row < top + perPage) return TRUE;
    if (partialOk && partlyShown) return TRUE;
    w->scrolling = true;
    // A row above the view becomes the top row; a row below it becomes the last whole row. For
    // example, with top 10, perPage 8 and row 20, the value becomes 13 and rows 13 to 20 are
    // shown.
    w->verticalScrollBar()->setValue(row < top ? row : row - perPage + 1);
    w->scrolling = false;
    Update();
    return TRUE;
}

BOOL CGridListCtrl::Scroll(CSize size) {
    GridWidget* w = Widget();
    if (!w) return FALSE;
    w->scrolling = true;
    if (size.cx) w->horizontalScrollBar()->setValue(w->horizontalScrollBar()->value() + size.cx);
    if (size.cy) {
        const int h = GetRowHeight();
        // The vertical pixels are rounded away from zero to whole rows. With 20-pixel rows, 30
        // becomes 2 rows, -30 becomes -2 and 40 becomes 2.
        const int rows = size.cy / h + (size.cy % h != 0 ? (size.cy > 0 ? 1 : -1) : 0);
        w->verticalScrollBar()->setValue(w->verticalScrollBar()->value() + rows);
    }
    w->scrolling = false;
    Update();
    return TRUE;
}

// Calls nest: each FALSE needs its own TRUE. A TRUE at zero does nothing more, and the last TRUE
// enables updates again and lays out.
void CGridListCtrl::SetRedraw(BOOL redraw) {
    GridWidget* w = Widget();
    if (!redraw) {
        ++m_nRedrawOff;
        if (w) w->viewport()->setUpdatesEnabled(false);
        return;
    }
    if (m_nRedrawOff > 0) --m_nRedrawOff;
    if (m_nRedrawOff == 0 && w) {
        w->viewport()->setUpdatesEnabled(true);
        w->Relayout();
    }
}

void CGridListCtrl::RedrawItems(int first, int last) {
    GridWidget* w = Widget();
    if (!w || m_nRedrawOff) return;
    CRect a, b;
    // Both rows must exist. The band from the first row's top to the last row's bottom is
    // repainted across the full viewport width.
    if (!GetItemRect(first, &a, LVIR_BOUNDS) || !GetItemRect(last, &b, LVIR_BOUNDS)) return;
    w->viewport()->update(QRect(0, a.top, w->viewport()->width(), b.bottom - a.top));
}

void CGridListCtrl::PaintRows(CDC* dc, const CRect& clip) {
    const int h = GetRowHeight();
    // Drawing starts at the first row under the clip top and stops at the first row that begins at
    // or below the clip bottom.
    const int first = GetTopIndex() + std::max(LONG(0), clip.top) / h;
    for (int row = first; row < GetItemCount(); ++row) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTVIEW;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
        draw.itemID = static_cast<UINT>(row);
        draw.hwndItem = this;
        draw.pDC = dc;
        GetItemRect(row, &draw.rcItem, LVIR_BOUNDS);
        if (draw.rcItem.top >= clip.bottom) break;
        draw.itemData = GetItemData(row);
        const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
        // Selection is shown only while the control has focus or the style has LVS_SHOWSELALWAYS.
        if ((state & LVIS_SELECTED) && (HasFocus() || (m_dwStyle & LVS_SHOWSELALWAYS)))
            draw.itemState |= ODS_SELECTED;
        if (state & LVIS_FOCUSED) draw.itemState |= ODS_FOCUS;
        draw.rcClip = clip;
        ++m_nPaintCount;
        DrawItem(&draw);
        // Grid lines are drawn after DrawItem, so they lie on top of each row: one line along its
        // bottom and one at the right edge of each column in display order.
        if (m_dwExStyle & LVS_EX_GRIDLINES) {
            CPen grid(PS_SOLID, 1, RGB(220, 220, 220));
            CPen* old = dc->SelectObject(&grid);
            dc->MoveTo(draw.rcItem.left, draw.rcItem.bottom - 1);
            dc->LineTo(draw.rcItem.right, draw.rcItem.bottom - 1);
            int x = draw.rcItem.left;
            for (int p = 0; p < GetColumnCount(); ++p) {
                x += GetColumnWidth(GetColumnAtPosition(p));
                dc->MoveTo(x - 1, draw.rcItem.top);
                dc->LineTo(x - 1, draw.rcItem.bottom);
            }
            dc->SelectObject(old);
        }
    }
    // The drag picture lies over the rows.
    if (m_dragPicture && m_bDragShown)
        m_dragPicture->Draw(dc, m_nDragPicture, CPoint(m_dragPoint.x - m_dragHotSpot.x, m_dragPoint.y - m_dragHotSpot.y));
}

// Keeps its own copy of the images, so the caller's list may change afterwards. A previous drag
// picture is taken away, and its area repainted, first.
BOOL CGridListCtrl::DragEnter(const CGridImageList& images, int index, CPoint hotSpot, CPoint point) {
    if (index < 0 || index >= images.GetImageCount()) return FALSE;
    auto copy = std::make_unique<CGridImageList>();
    if (!copy->CopyFrom(images)) return FALSE;
    DragLeave();
    m_dragPicture = std::move(copy);
    m_nDragPicture = index;
    m_dragHotSpot = hotSpot;
    m_dragPoint = point;
    m_bDragShown = true;
    UpdateArea(GetDragPictureRect());
    return TRUE;
}

void CGridListCtrl::DragMove(CPoint point) {
    if (!m_dragPicture) return;
    // Both the old and the new area are repainted, so no trace of the picture is left behind.
    const CRect before = GetDragPictureRect();
    m_dragPoint = point;
    UpdateArea(before);
    UpdateArea(GetDragPictureRect());
}

// m_bDragShown is forced true for a moment because GetDragPictureRect gives an empty rectangle
// while the picture is hidden. This way the same area is repainted whether the picture is being
// shown or hidden.
void CGridListCtrl::DragShowNolock(BOOL show) {
    if (!m_dragPicture || m_bDragShown == static_cast<bool>(show)) return;
    m_bDragShown = true;
    const CRect area = GetDragPictureRect();
    m_bDragShown = show;
    UpdateArea(area);
}

void CGridListCtrl::DragLeave() {
    if (!m_dragPicture) return;
    // The area is taken before the reset, because GetDragPictureRect is empty without a picture.
    const CRect before = GetDragPictureRect();
    m_dragPicture.reset();
    m_bDragShown = false;
    UpdateArea(before);
}

CRect CGridListCtrl::GetDragPictureRect() const {
    if (!m_dragPicture || !m_bDragShown) return CRect();
    const CSize size = m_dragPicture->GetImageSize();
    const LONG left = m_dragPoint.x - m_dragHotSpot.x;
    const LONG top = m_dragPoint.y - m_dragHotSpot.y;
    return CRect(left, top, left + size.cx, top + size.cy);
}

void CGridListCtrl::UpdateArea(const CRect& area) {
    GridWidget* w = Widget();
    if (!w || m_nRedrawOff || area.IsRectEmpty()) return;
    w->viewport()->update(QRect(area.left, area.top, area.Width(), area.Height()));
}

// Held keys come from UserKeyDown and UserKeyUp; ForgetHeldKeys drops them when focus is lost.
bool CGridListCtrl::IsKeyDown(UINT key) const {
    return std::find(m_heldKeys.begin(), m_heldKeys.end(), key) != m_heldKeys.end();
}

void CGridListCtrl::UserKeyDown(UINT key) {
    if (!IsKeyDown(key)) m_heldKeys.push_back(key);
    UserKey(key);
}

void CGridListCtrl::UserKeyUp(UINT key) {
    m_heldKeys.erase(std::remove(m_heldKeys.begin(), m_heldKeys.end(), key), m_heldKeys.end());
}

// HDN_ENDTRACK is sent only if the new width was set.
void CGridListCtrl::UserResizeColumn(int column, int width) {
    if (!SetColumnWidth(column, width)) return;
    NotifyHeaderEndTrack(column);
}

// Unlike Notify, this sends idFrom 0 and wParam 0 straight to the parent, with no reflection. cxy
// is the column's width after the change.
void CGridListCtrl::NotifyHeaderEndTrack(int column) {
    CWnd* parent = GetParent();
    if (!parent) return;
    NMHEADER nm;
    nm.hdr.hwndFrom = this;
    nm.hdr.idFrom = 0;
    nm.hdr.code = HDN_ENDTRACK;
    nm.iItem = column;
    nm.cxy = GetColumnWidth(column);
    parent->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm.hdr));
}

CGridImageList* CGridListCtrl::SetImageList(CGridImageList* list, int kind) {
    // LVSIL_STATE selects the state list and any other kind selects the small list. The list it
    // replaces is returned to the caller.
    CGridImageList*& slot = kind == LVSIL_STATE ? m_pState : m_pSmall;
    CGridImageList* old = slot;
    slot = list;
    Update(true);
    return old;
}

CGridImageList* CGridListCtrl::GetImageList(int kind) const {
    return kind == LVSIL_STATE ? m_pState : m_pSmall;
}

bool CGridListCtrl::HasFocus() const {
    GridWidget* w = Widget();
    return w && w->hasFocus();
}

// Fills in the sender and the control id. A notification that OnNotifyReflect handles returns its
// result without reaching the parent; otherwise the result is the parent's answer to WM_NOTIFY, or
// 0 with no parent.
LRESULT CGridListCtrl::Notify(NMHDR& header) {
    header.hwndFrom = this;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    LRESULT result = 0;
    if (OnNotifyReflect(&header, &result)) return result;
    if (CWnd* parent = GetParent())
        return parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(header.idFrom),
                                   reinterpret_cast<LPARAM>(&header));
    return 0;
}

// Clears selection and focus on every row, then selects and focuses row. A row of -1 leaves
// nothing selected and clears the anchor.
void CGridListCtrl::SelectOnly(int row) {
    for (int r = 0; r < GetItemCount(); ++r)
        m_rows[static_cast<std::size_t>(r)].state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) m_rows[static_cast<std::size_t>(row)].state |= LVIS_SELECTED | LVIS_FOCUSED;
    m_nAnchor = row;
}

void CGridListCtrl::UserMouse(UINT message, UINT flags, CPoint point) {
    // The pending event is saved and restored, so an event dispatched from inside a handler does
    // not replace the outer one that Default acts on.
    const Pending saved = m_pending;
    m_pending = Pending{message, flags, point, 0, false};
    // Focus is taken before the handler runs, so the handler and Default already see the control
    // as focused.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        if (GridWidget* w = Widget()) w->setFocus(Qt::MouseFocusReason);
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(flags, point);
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(flags, point);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(flags, point);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(flags, point);
        break;
    case WM_RBUTTONDOWN:
        OnRButtonDown(flags, point);
        break;
    default:
        break;
    }
    m_pending = saved;
}

void CGridListCtrl::UserKey(UINT key) {
    const Pending saved = m_pending;
    m_pending = Pending{WM_KEYDOWN, 0, {}, key, false};
    OnKeyDown(key);
    m_pending = saved;
}

void CGridListCtrl::UserBeginDrag(int row, CPoint point) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_BEGINDRAG;
    nm.iItem = row;
    nm.ptAction = point;
    Notify(nm.hdr);
}

void CGridListCtrl::UserHeaderClick(int column) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iSubItem = column;
    Notify(nm.hdr);
}

// Runs the built-in behaviour at most once for each pending event; a handler that calls Default
// twice changes nothing more.
void CGridListCtrl::Default() {
    if (m_pending.handled) return;
    m_pending.handled = true;
    if (m_pending.message == WM_KEYDOWN)
        DefaultKey(m_pending.key);
    else
        DefaultMouse(m_pending);
}

void CGridListCtrl::DefaultMouse(const Pending& p) {
    LVHITTESTINFO hit;
    hit.pt = p.point;
    SubItemHitTest(&hit);
    const int row = hit.iItem;
    // Only presses and double clicks select and notify. Moves and left releases do nothing here.
    if (p.message == WM_LBUTTONDOWN || p.message == WM_RBUTTONDOWN || p.message == WM_LBUTTONDBLCLK) {
        const bool multi = !(m_dwStyle & LVS_SINGLESEL);
        if (row < 0) {
            // A click on empty space clears the selection, except on a double click or a
            // control-click in a multi-selection list.
            if (p.message != WM_LBUTTONDBLCLK && !(multi && (p.flags & MK_CONTROL))) SelectOnly(-1);
        } else if (multi && (p.flags & MK_CONTROL) && p.message == WM_LBUTTONDOWN) {
            m_rows[static_cast<std::size_t>(row)].state ^= LVIS_SELECTED;
            SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
            m_nAnchor = row;
        } else if (multi && (p.flags & MK_SHIFT) && m_nAnchor >= 0 && p.message == WM_LBUTTONDOWN) {
            const int a = std::min(m_nAnchor, row), b = std::max(m_nAnchor, row);
            for (int r = 0; r < GetItemCount(); ++r) {
                UINT& s = m_rows[static_cast<std::size_t>(r)].state;
                s = (r >= a && r <= b) ? (s | LVIS_SELECTED) : (s & ~LVIS_SELECTED);
            }
            SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
        } else if (!(p.message == WM_RBUTTONDOWN && (GetItemState(row, LVIS_SELECTED)))) {
            SelectOnly(row);
        }
        Update();
        NMLISTVIEW nm;
        // The notification still goes out when no row was hit, then with iItem -1.
        nm.hdr.code = p.message == WM_LBUTTONDOWN   ? NM_CLICK
                      : p.message == WM_RBUTTONDOWN ? NM_RCLICK
                                                    : NM_DBLCLK;
        nm.iItem = row;
        nm.iSubItem = hit.iSubItem;
        nm.ptAction = p.point;
        Notify(nm.hdr);
    }
}

void CGridListCtrl::DefaultKey(UINT key) {
    NMLVKEYDOWN nm;
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(key);
    // LVN_KEYDOWN is sent before the focus moves, so the receiver sees the row focused before the
    // key.
    Notify(nm.hdr);
    const int focused = GetFocusedRow();
    if (key == 0x26 || key == 0x28) {
        // The focus moves by one row and is clamped to the list. With no focused row, both the Up
        // code 0x26 and the Down code 0x28 lead to row 0.
        const int next = std::clamp(focused + (key == 0x28 ? 1 : -1), 0, GetItemCount() - 1);
        if (next >= 0) {
            SelectOnly(next);
            EnsureVisible(next, FALSE);
            Update();
        }
    }
}

// --- CGridInPlaceEdit ------------------------------------------------------------

namespace {

// Return and Escape reach the edit's owner instead of the line edit; other
// characters are typed and then reported.
class CellEditFilter : public QObject {
public:
    explicit CellEditFilter(CGridInPlaceEdit* edit, QObject* parent) : QObject(parent), m_edit(edit) {}
    // Keys are handed to the line edit directly and the event is then consumed, so OnChar sees the
    // text already changed. Keys without text, such as arrows, reach the line edit without an
    // OnChar call.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_edit->OnChar(key->key() == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN);
            return true;
        }
        auto* line = static_cast<QLineEdit*>(watched);
        line->event(event);
        if (!key->text().isEmpty()) m_edit->OnChar(static_cast<UINT>(key->text().at(0).unicode()));
        return true;
    }

private:
    CGridInPlaceEdit* m_edit;
};

} // namespace

BOOL CGridInPlaceEdit::Create(CGridListCtrl* list, const CRect& rect, UINT id, int alignment,
                           const std::string& text) {
    // The line edit is a child of the viewport, so rect uses the same coordinates as
    // GetSubItemRect. Its size is at least 1 by 1, and it fails without a list widget or when it
    // already exists.
    GridWidget* w = list ? list->Widget() : nullptr;
    if (!w || GetSafeHwnd()) return FALSE;
    auto* line = new QLineEdit(w->viewport());
    line->setFont(w->font());
    line->setGeometry(rect.left, rect.top, std::max(LONG(1), rect.Width()), std::max(LONG(1), rect.Height()));
    line->setAlignment(alignment == LVCFMT_RIGHT    ? Qt::AlignRight | Qt::AlignVCenter
                       : alignment == LVCFMT_CENTER ? Qt::AlignCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    line->setText(ToQ(text));
    line->setCursorPosition(0);
    line->deselect();
    // The filter is a child of the line edit and goes away with it.
    line->installEventFilter(new CellEditFilter(this, line));
    m_bAutoDelete = TRUE;
    AttachOwned(line);
    SetDlgCtrlID(static_cast<int>(id));
    line->show();
    line->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

void CGridInPlaceEdit::OnFocusChanged(BOOL gained) {
    // Losing focus while the edit is closing does not report a kill focus a second time.
    if (!gained && !m_bClosing) OnKillFocus();
}

void CGridInPlaceEdit::Close() {
    // Runs once. The editor is hidden at once and destroyed after the current message, so Close
    // may be called from the editor's own handlers.
    if (m_bClosing) return;
    m_bClosing = true;
    if (QWidget* w = GetSafeHwnd()) {
        w->hide();
        PostMessage(WM_CLOSE); // destroyed once the current message is done
    }
}

int CGridInPlaceEdit::GetTextWidth(const std::string& text) const {
    QWidget* w = GetSafeHwnd();
    return w ? QFontMetrics(w->font()).horizontalAdvance(ToQ(text)) : 0;
}

// Feeds a character the way the filter does: Escape and Return go only to OnChar, while other
// characters are inserted first and then reported.
void CGridInPlaceEdit::UserChar(UINT ch) {
    auto* line = dynamic_cast<QLineEdit*>(GetSafeHwnd());
    if (!line) return;
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        OnChar(ch);
        return;
    }
    line->insert(QString(QChar(static_cast<char16_t>(ch))));
    OnChar(ch);
}

// The position is in viewport coordinates, like the rectangle given to Create.
CPoint CGridInPlaceEdit::GetPositionInList() const {
    QWidget* w = GetSafeHwnd();
    return w ? CPoint(w->x(), w->y()) : CPoint();
}

namespace {
// When set, TrackPopupMenuAt hands the menu and the point to this function and returns its answer
// instead of showing the menu.
std::function<UINT(CMenu&, CPoint)>& PopupTracker() {
    static std::function<UINT(CMenu&, CPoint)> tracker;
    return tracker;
}
} // namespace

void SetPopupMenuTracker(std::function<UINT(CMenu& menu, CPoint client)> tracker) {
    PopupTracker() = std::move(tracker);
}

// client is taken relative to the grid's viewport when the owner is a grid, matching row
// coordinates. The result is the command id of the chosen enabled action, or 0 when nothing usable
// is chosen.
UINT TrackPopupMenuAt(CMenu& menu, CWnd* owner, CPoint client) {
    if (PopupTracker()) return PopupTracker()(menu, client);
    auto* popup = qobject_cast<QMenu*>(menu.Widget());
    QWidget* w = owner ? owner->GetSafeHwnd() : nullptr;
    if (!popup || !w) return 0;
    if (auto* grid = dynamic_cast<GridWidget*>(w)) w = grid->viewport();
    QAction* chosen = popup->exec(w->mapToGlobal(QPoint(client.x, client.y)));
    if (!chosen || !chosen->isEnabled()) return 0;
    return chosen->property(platform::ui::kCommandIdProperty).toUInt();
}

// --- CGridInPlaceCombo -----------------------------------------------------------

namespace {

class CellComboBox : public QComboBox {
public:
    CellComboBox(CGridInPlaceCombo* owner, QWidget* parent) : QComboBox(parent), m_owner(owner) {}
    // Each closing of the popup is reported to the owner as a close-up, unless Close has already
    // unlinked the owner.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (m_owner) m_owner->OnCloseUp();
    }
    CGridInPlaceCombo* m_owner;
};

class CellComboFilter : public QObject {
public:
    explicit CellComboFilter(CGridInPlaceCombo* combo, QObject* parent) : QObject(parent), m_combo(combo) {}
    // Only Escape, Return and Enter are taken from the combo and reported; all other events go on
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_combo->OnChar(key->key() == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN);
            return true;
        }
        return false;
    }

private:
    CGridInPlaceCombo* m_combo;
};

} // namespace

BOOL CGridInPlaceCombo::Create(CGridListCtrl* list, const CRect& rect, UINT id,
                            const std::vector<std::string>& entries) {
    GridWidget* w = list ? list->Widget() : nullptr;
    if (!w || GetSafeHwnd()) return FALSE;
    auto* combo = new CellComboBox(this, w->viewport());
    combo->setFont(w->font());
    combo->setGeometry(rect.left, rect.top, std::max(LONG(1), rect.Width()),
                       std::max(LONG(1), rect.Height()));
    for (const std::string& e : entries)
        combo->addItem(ToQ(e));
    // The combo starts with no entry chosen.
    combo->setCurrentIndex(-1);
    combo->installEventFilter(new CellComboFilter(this, combo));
    m_bAutoDelete = TRUE;
    AttachOwned(combo);
    SetDlgCtrlID(static_cast<int>(id));
    combo->show();
    combo->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

void CGridInPlaceCombo::ShowDropDown(BOOL show) {
    auto* combo = dynamic_cast<QComboBox*>(GetSafeHwnd());
    if (!combo) return;
    if (show)
        combo->showPopup();
    else
        combo->hidePopup();
}

BOOL CGridInPlaceCombo::GetDroppedState() const {
    auto* combo = dynamic_cast<QComboBox*>(GetSafeHwnd());
    // The combo counts as dropped while its popup list is visible.
    return combo && combo->view() && combo->view()->isVisible();
}

// Gives the pixel advance of the widest entry text, with no padding; it is 0 when the combo is
// empty.
int CGridInPlaceCombo::GetHorizontalExtent() const {
    auto* combo = dynamic_cast<QComboBox*>(GetSafeHwnd());
    if (!combo) return 0;
    const QFontMetrics fm(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    return widest;
}

void CGridInPlaceCombo::Close() {
    if (m_bClosing) return;
    m_bClosing = true;
    if (auto* combo = dynamic_cast<CellComboBox*>(GetSafeHwnd())) {
        // The owner is unlinked before hiding, so that closing does not report a close-up through
        // hidePopup.
        combo->m_owner = nullptr;
        combo->hide();
        PostMessage(WM_CLOSE); // destroyed once the current message is done
    }
}

void CGridInPlaceCombo::OnFocusChanged(BOOL gained) {
    // Focus passing to the combo's own popup list does not count as leaving the cell.
    if (!gained && !m_bClosing && !GetDroppedState()) OnKillFocus();
}

// Selecting an entry from code ends like a pick from the list, with OnCloseUp.
void CGridInPlaceCombo::UserPick(int index) {
    SetCurSel(index);
    OnCloseUp();
}

void CGridInPlaceCombo::UserKey(UINT ch) {
    OnChar(ch);
}
