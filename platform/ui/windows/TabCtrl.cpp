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

class FennoTabBar : public QTabBar {
public:
    explicit FennoTabBar(QWidget* parent) : QTabBar(parent) {
        setDrawBase(true);
        setExpanding(false);
        setUsesScrollButtons(true);
    }

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        // An owner-drawn tab leaves room at its right end for what the owner draws there.
        if (CTabCtrlAccess::OwnerDraws(dynamic_cast<const CTabCtrl*>(CWnd::FromHandle(this))))
            size.rwidth() += 14;
        return size;
    }
    void paintEvent(QPaintEvent* event) override {
        auto* wnd = dynamic_cast<CTabCtrl*>(CWnd::FromHandle(this));
        if (!CTabCtrlAccess::OwnerDraws(wnd)) {
            QTabBar::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), QColor(240, 240, 240));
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

QTabBar* Bar(const CWnd* w) {
    return qobject_cast<QTabBar*>(w->GetSafeHwnd());
}

} // namespace

CTabCtrl::CTabCtrl() = default;
CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    if (GetSafeHwnd() || !parent || !parent->GetSafeHwnd()) return FALSE;
    auto* bar = new FennoTabBar(parent->GetSafeHwnd());
    bar->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_dwStyle = style;
    AttachOwned(bar);
    SetDlgCtrlID(static_cast<int>(id));
    if (style & WS_VISIBLE) bar->show();
    return TRUE;
}

void CTabCtrl::OnAttached() {
    QTabBar* bar = Bar(this);
    if (!bar) return;
    bar->setMouseTracking(true); // moves without a pressed button reach the control too
    std::weak_ptr<WndAlive> alive = AliveToken();
    QObject::connect(bar, &QTabBar::currentChanged, Hook(), [alive](int) {
        if (auto a = alive.lock(); a && a->wnd)
            if (auto* c = dynamic_cast<CTabCtrl*>(a->wnd); c && !c->m_bQuiet) c->Notify(TCN_SELCHANGE);
    });
}

void CTabCtrl::ModifyStyle(DWORD remove, DWORD add) {
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (GetSafeHwnd()) GetSafeHwnd()->update();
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
    return at;
}

BOOL CTabCtrl::SetItem(int index, const TCITEM* item) {
    QTabBar* bar = Bar(this);
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if (item->mask & TCIF_TEXT) bar->setTabText(index, ToQ(item->pszText));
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
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    QTabBar* bar = Bar(this);
    if (!bar) return FALSE;
    m_bQuiet = true;
    while (bar->count() > 0)
        bar->removeTab(bar->count() - 1);
    m_bQuiet = false;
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
