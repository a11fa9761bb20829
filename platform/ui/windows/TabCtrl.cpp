#include "platform/ui/windows/TabCtrl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTabBar>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

using namespace platform::ui;

// The tab bar calls back into its window for owner drawing.
class CTabCtrlAccess {
public:
    static bool OwnerDraws(const CTabCtrl* c) { return c && (c->m_dwStyle & TCS_OWNERDRAWFIXED); }
};

namespace {

// The height of a tab row: as high as its tabs ask, nothing without tabs.
int RowHeight(const QTabBar* row) {
    return row && row->count() > 0 ? row->sizeHint().height() : 0;
}

// The control's window: the tab row at its top and the page below it, as a
// system tab control covers both. The toolkit's tab bar is only the row: given
// the whole rectangle, a bar higher than wide takes itself for an upright one
// and puts its scroll buttons, and scrolls its tabs, as such.
class FennoTabControl : public QWidget {
public:
    explicit FennoTabControl(QWidget* parent) : QWidget(parent) {}
    QTabBar* Row() const { return findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly); }
    // The row as wide as the control and as high as its tabs (none without tabs).
    void PlaceRow() {
        if (QTabBar* row = Row()) row->setGeometry(0, 0, width(), RowHeight(row));
    }

protected:
    bool event(QEvent* event) override {
        // The row's tabs changed size (texts, font): the row follows.
        if (event->type() == QEvent::LayoutRequest) PlaceRow();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        PlaceRow();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(240, 240, 240));
    }
};

class FennoTabBar : public QTabBar {
public:
    explicit FennoTabBar(QWidget* parent) : QTabBar(parent) {
        setDrawBase(true);
        setExpanding(false);
        setUsesScrollButtons(true);
        // A press beside the tabs stays with the row: the control hears it once, from the row.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    CTabCtrl* Control() const { return dynamic_cast<CTabCtrl*>(CWnd::FromHandle(parentWidget())); }
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        // An owner-drawn tab leaves room at its right end for what the owner draws there.
        if (CTabCtrlAccess::OwnerDraws(Control())) size.rwidth() += 14;
        return size;
    }
    void paintEvent(QPaintEvent* event) override {
        CTabCtrl* wnd = Control();
        if (!CTabCtrlAccess::OwnerDraws(wnd)) {
            QTabBar::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), QColor(240, 240, 240));
        // The row lies at the control's top left: its coordinates are the control's.
        CPainterDC dc(&painter);
        for (int i = 0; i < count(); ++i) {
            QRect r = tabRect(i);
            if (!r.intersects(event->rect())) continue;
            // The frame of the tab as the platform draws it; the inside is the owner's.
            painter.setPen(QColor(160, 160, 160));
            if (i != currentIndex()) r.setTop(r.top() + 2); // the selected tab stands higher
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            DRAWITEMSTRUCT dis;
            dis.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
            dis.itemID = static_cast<UINT>(i);
            dis.itemState = i == currentIndex() ? ODS_SELECTED : 0;
            dis.hwndItem = wnd;
            dis.pDC = &dc;
            dis.rcItem = CRect(r.left() + 1, r.top() + 1, r.right(), r.bottom());
            dis.itemData = static_cast<DWORD_PTR>(tabData(i).value<qulonglong>());
            dc.SaveDC();
            wnd->DrawItem(&dis);
            dc.RestoreDC(-1);
        }
    }
};

FennoTabControl* Control(const CWnd* w) {
    return dynamic_cast<FennoTabControl*>(w->GetSafeHwnd());
}

QTabBar* Bar(const CWnd* w) {
    FennoTabControl* control = Control(w);
    return control ? control->Row() : nullptr;
}

// The row follows a change of its tabs at once.
void PlaceRow(const CWnd* w) {
    if (FennoTabControl* control = Control(w)) control->PlaceRow();
}

} // namespace

CTabCtrl::CTabCtrl() = default;
CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (GetSafeHwnd() || !parent || !parent->GetSafeHwnd()) return FALSE;
    auto* control = new FennoTabControl(parent->GetSafeHwnd());
    new FennoTabBar(control);
    control->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    control->PlaceRow();
    m_dwStyle = style;
    AttachOwned(control);
    SetDlgCtrlID(static_cast<int>(id));
    if (style & WS_VISIBLE) control->show();
    return TRUE;
}

void CTabCtrl::OnAttached() {
    QTabBar* bar = Bar(this);
    if (!bar) return;
    bar->setMouseTracking(true); // moves without a pressed button reach the control too
    new MouseForwarder(this, bar); // the row's mouse is the control's
    std::weak_ptr<WndAlive> alive = AliveToken();
    QObject::connect(bar, &QTabBar::currentChanged, Hook(), [alive](int) {
        if (auto a = alive.lock(); a && a->wnd)
            if (auto* c = dynamic_cast<CTabCtrl*>(a->wnd); c && !c->m_bQuiet) c->Notify(TCN_SELCHANGE);
    });
}

void CTabCtrl::ModifyStyle(DWORD remove, DWORD add) {
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (GetSafeHwnd()) GetSafeHwnd()->update(); // the row with it
}

void CTabCtrl::Notify(int code) {
    if (OnChildNotify(code)) return;
    if (CWnd* parent = GetParent()) {
        NMHDR hdr;
        hdr.hwndFrom = this;
        hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        hdr.code = code;
        parent->SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
}

BOOL CTabCtrl::OnMouse(UINT message, UINT keys, CPoint point) {
    (void)keys;
    if (message == WM_LBUTTONDOWN) {
        // The selection is about to change: the control and its parent hear it first.
        const int hit = HitTest(point);
        m_nPressed = hit;
        if (hit >= 0 && hit != GetCurSel()) Notify(TCN_SELCHANGING);
    } else if (message == WM_LBUTTONUP) {
        if (m_nPressed >= 0) {
            m_nPressed = -1;
            Notify(NM_CLICK);
        }
    }
    return FALSE;
}

int CTabCtrl::GetItemCount() const {
    QTabBar* bar = Bar(this);
    return bar ? bar->count() : 0;
}

int CTabCtrl::InsertItem(int index, const std::string& text) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = text;
    return InsertItem(index, item);
}

int CTabCtrl::InsertItem(int index, const TCITEM& item) {
    QTabBar* bar = Bar(this);
    if (!bar || index < 0) return -1;
    m_bQuiet = true;
    const int at = bar->insertTab(index, (item.mask & TCIF_TEXT) ? ToQ(item.pszText) : QString());
    if (item.mask & TCIF_PARAM)
        bar->setTabData(at, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(item.lParam)));
    m_bQuiet = false;
    PlaceRow(this);
    return at;
}

BOOL CTabCtrl::SetItem(int index, const TCITEM* item) {
    QTabBar* bar = Bar(this);
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if (item->mask & TCIF_TEXT) {
        bar->setTabText(index, ToQ(item->pszText));
        PlaceRow(this);
    }
    if (item->mask & TCIF_PARAM)
        bar->setTabData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(item->lParam)));
    return TRUE;
}

BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
    QTabBar* bar = Bar(this);
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if (item->mask & TCIF_TEXT) item->pszText = FromQ(bar->tabText(index));
    if (item->mask & TCIF_PARAM) item->lParam = static_cast<LPARAM>(bar->tabData(index).value<qulonglong>());
    return TRUE;
}

std::string CTabCtrl::GetItemText(int index) const {
    TCITEM item;
    item.mask = TCIF_TEXT;
    return GetItem(index, &item) ? item.pszText : std::string();
}

BOOL CTabCtrl::DeleteItem(int index) {
    QTabBar* bar = Bar(this);
    if (!bar || index < 0 || index >= bar->count()) return FALSE;
    m_bQuiet = true;
    bar->removeTab(index);
    m_bQuiet = false;
    PlaceRow(this);
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    QTabBar* bar = Bar(this);
    if (!bar) return FALSE;
    m_bQuiet = true;
    while (bar->count() > 0)
        bar->removeTab(bar->count() - 1);
    m_bQuiet = false;
    PlaceRow(this);
    return TRUE;
}

int CTabCtrl::GetCurSel() const {
    QTabBar* bar = Bar(this);
    return bar ? bar->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index) {
    QTabBar* bar = Bar(this);
    if (!bar || index < 0 || index >= bar->count()) return -1;
    const int previous = bar->currentIndex();
    m_bQuiet = true;
    bar->setCurrentIndex(index);
    m_bQuiet = false;
    return previous;
}

BOOL CTabCtrl::GetItemRect(int index, CRect* rect) const {
    QTabBar* bar = Bar(this);
    if (!bar || !rect || index < 0 || index >= bar->count()) return FALSE;
    QRect r = bar->tabRect(index);
    *rect = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

int CTabCtrl::HitTest(CPoint point) const {
    QTabBar* bar = Bar(this);
    return bar ? bar->tabAt(QPoint(point.x, point.y)) : -1;
}

void CTabCtrl::AdjustRect(BOOL larger, CRect* rect) const {
    if (!rect) return;
    const int row = RowHeight(Bar(this));
    rect->top += larger ? -row : row;
}
