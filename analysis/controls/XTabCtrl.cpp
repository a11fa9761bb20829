/*
 * Paints an owner-drawn tab strip and keeps two per-tab flag arrays, enabled and closable, that
 * InsertItem, DeleteItem and DeleteAllItems keep index-aligned with the tabs. Mouse moves start a
 * self-renewing poll timer, and PollMouse records which tab and which close zone lie under the
 * cursor. DrawItem reads those hover fields to highlight the cross. OnChildNotify uses them to
 * turn a click on a cross into a posted close message, and it undoes any selection of a disabled
 * tab before telling the parent.
 */
#include "analysis/controls/XTabCtrl.h"

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

IMPLEMENT_DYNAMIC(CXTabCtrl, CTabCtrl)

CXTabCtrl::CXTabCtrl(BYTE charSet) : m_charSet(charSet) {}

// Font and flag arrays are released here. The hover fields need no reset because the object goes
// away.
CXTabCtrl::~CXTabCtrl() {
    m_enabled.clear();
    m_closable.clear();
    m_font.DeleteObject();
}

// If the base Create fails, no font is made; DrawItem then skips selecting it.
BOOL CXTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    const BOOL ok = CTabCtrl::Create(style | WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, rect, parent, id);
    if (!ok) return ok;
    // A negative height asks for an 11-pixel character height, made in the charset given to the
    // constructor.
    m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, m_charSet, 0, 0, 0, 0, "MS Shell Dlg 2");
    SetFont(&m_font, TRUE);
    return ok;
}

void CXTabCtrl::OnAttached() {
    CTabCtrl::OnAttached();
    // A strip taken over from a dialog template is owner-drawn too.
    ModifyStyle(0, TCS_OWNERDRAWFIXED);
}

// The prefix makes room for the cross at the tab's right end.
int CXTabCtrl::InsertItem(int index, const std::string& text, BYTE closable) {
    std::string shown = m_closeMode && closable ? kClosePrefix + text : text;
    // If the base insert fails with a negative index, both flag arrays stay untouched.
    const int at = CTabCtrl::InsertItem(index, shown);
    if (at < 0) return at;
    // The position is clamped so a base index past the arrays' end appends instead of inserting
    // out of range. New tabs start enabled.
    const std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(at), m_enabled.size());
    m_enabled.insert(m_enabled.begin() + static_cast<std::ptrdiff_t>(pos), 1);
    m_closable.insert(m_closable.begin() + static_cast<std::ptrdiff_t>(pos), closable);
    return at;
}

BOOL CXTabCtrl::SetItem(int index, const TCITEM* item) {
    if (!item) return FALSE;
    // The prefix is added only when the caller changes the text, so the stored text always carries
    // it exactly once.
    if (m_closeMode && IsTabClosable(index) && (item->mask & TCIF_TEXT)) {
        TCITEM prefixed = *item;
        prefixed.pszText = kClosePrefix + item->pszText;
        return CTabCtrl::SetItem(index, &prefixed);
    }
    return CTabCtrl::SetItem(index, item);
}

// Flags go only for an index the arrays hold; the base delete runs in any case.
BOOL CXTabCtrl::DeleteItem(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_enabled.size()) {
        m_enabled.erase(m_enabled.begin() + index);
        m_closable.erase(m_closable.begin() + index);
    }
    return CTabCtrl::DeleteItem(index);
}

BOOL CXTabCtrl::DeleteAllItems() {
    m_enabled.clear();
    m_closable.clear();
    // Stale hover indices would point at tabs that no longer exist. The previous values are reset
    // too, so the next poll compares against "none".
    m_nHover = m_nPrevHover = m_nCloseHover = m_nPrevCloseHover = -1;
    return CTabCtrl::DeleteAllItems();
}

BOOL CXTabCtrl::IsTabEnabled(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_enabled.size()) return FALSE;
    return m_enabled[static_cast<std::size_t>(index)] ? TRUE : FALSE;
}

BOOL CXTabCtrl::IsTabClosable(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_closable.size()) return FALSE;
    return m_closable[static_cast<std::size_t>(index)] ? TRUE : FALSE;
}

BOOL CXTabCtrl::GetCloseZone(int index, CRect* zone) const {
    CRect r;
    if (!zone || !GetItemRect(index, &r)) return FALSE;
    // The tab rectangle keeps only its rightmost 12 pixels. For example, a tab spanning 100..180
    // gets the zone 168..180.
    r.left = r.right - kCloseZoneWidth;
    *zone = r;
    return TRUE;
}

BOOL CXTabCtrl::OnMouse(UINT message, UINT keys, CPoint point) {
    // SetTimer with the same id restarts the timer, so repeated moves keep a single poll running.
    if (message == WM_MOUSEMOVE) SetTimer(kPollTimer, kPollMs);
    // The poll runs before the base handler so that m_nCloseHover matches the press point when
    // NM_CLICK arrives.
    if (message == WM_LBUTTONDOWN) PollMouse(); // the click acts on where it happens
    return CTabCtrl::OnMouse(message, keys, point);
}

void CXTabCtrl::PollMouse() {
    CPoint p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    int hover = -1, closeHover = -1;
    const int hit = HitTest(p);
    if (hit >= 0) {
        CRect r, zone;
        GetItemRect(hit, &r);
        GetCloseZone(hit, &zone);
        if (r.PtInRect(p)) hover = hit;
        if (zone.PtInRect(p)) closeHover = hit;
    }
    m_nHover = hover;
    m_nCloseHover = closeHover;
    // Previous values change only together with a repaint, so each change triggers one repaint.
    if (m_nHover != m_nPrevHover || m_nCloseHover != m_nPrevCloseHover) {
        // Tab rectangles of the new and the old hover tab are painted again.
        Invalidate(TRUE);
        m_nPrevHover = m_nHover;
        m_nPrevCloseHover = m_nCloseHover;
    }
}

void CXTabCtrl::OnTimer(UINT_PTR id) {
    if (id != kPollTimer) {
        CTabCtrl::OnTimer(id);
        return;
    }
    // The timer is killed and re-armed, so once started the poll keeps running every 10 ms.
    KillTimer(kPollTimer);
    PollMouse();
    SetTimer(kPollTimer, kPollMs);
}

BOOL CXTabCtrl::OnChildNotify(int code) {
    if (code == TCN_SELCHANGING) {
        // The selection before the change is kept so a disabled tab can be refused afterwards.
        m_nPrevSel = GetCurSel();
        return FALSE;
    }
    if (code == TCN_SELCHANGE) {
        // The parent is told the selection that holds after any revert.
        if (!IsTabEnabled(GetCurSel())) SetCurSel(m_nPrevSel);
        if (CWnd* parent = GetParent())
            parent->SendMessage(RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCambiatoTab),
                                static_cast<WPARAM>(GetCurSel()), 0);
        return FALSE;
    }
    if (code == NM_CLICK) {
        // The message is posted rather than sent, so the parent handles the close after this
        // notification returns. NM_CLICK is reported handled either way.
        if (m_closeMode && m_nCloseHover != -1 && IsTabClosable(m_nCloseHover))
            if (CWnd* parent = GetParent())
                parent->PostMessage(RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCloseTab),
                                    static_cast<WPARAM>(m_nCloseHover), 0);
        return TRUE;
    }
    return FALSE;
}

void CXTabCtrl::DrawCloseCross(CDC& dc, int x, int y, bool hot) {
    // Points are offsets from (x, y), up to 10 pixels right and 7 down. The outline is a closed
    // polyline and the inner line runs inside it.
    static const int outline[][2] = {{1, 1}, {3, 1},  {5, 3},  {6, 3}, {8, 1}, {10, 1}, {10, 2},
                                     {8, 4}, {10, 6}, {10, 7}, {8, 7}, {6, 5}, {5, 5},  {3, 7},
                                     {1, 7}, {1, 6},  {3, 4},  {1, 2}, {1, 1}};
    static const int inner[][2] = {{2, 2}, {3, 2}, {5, 4}, {6, 4}, {8, 2}, {9, 2}, {7, 4}, {9, 6},
                                   {8, 6}, {6, 4}, {5, 4}, {3, 6}, {2, 6}, {4, 4}, {2, 2}};
    std::vector<CPoint> points;
    for (const auto& p : outline)
        points.emplace_back(x + p[0], y + p[1]);
    CPen outlinePen(PS_SOLID, 1, hot ? RGB(0, 0, 0) : RGB(0x80, 0x80, 0x80));
    CPen* old = dc.SelectObject(&outlinePen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    points.clear();
    for (const auto& p : inner)
        points.emplace_back(x + p[0], y + p[1]);
    CPen innerPen(PS_SOLID, 1, hot ? RGB(0xFF, 0, 0) : RGB(0xC0, 0xC0, 0xC0));
    dc.SelectObject(&innerPen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    // The old pen is restored before the local pens are destroyed at scope end.
    dc.SelectObject(old);
}

void CXTabCtrl::DrawItem(DRAWITEMSTRUCT* item) {
    if (!item || !item->pDC || static_cast<int>(item->itemID) < 0) return;
    CDC& dc = *item->pDC;
    const int index = static_cast<int>(item->itemID);
    CRect rect = item->rcItem;
    // The background skips the top edge; the same amount is added back before the text so it
    // centres on the full item.
    rect.top += GetSystemMetrics(SM_CYEDGE);
    const bool selected = index == GetCurSel();
    const bool enabled = IsTabEnabled(index) != FALSE;
    const bool closable = IsTabClosable(index) != FALSE;
    const COLORREF selectedColor = GetSysColor(COLOR_BTNTEXT);
    const COLORREF normalColor = GetSysColor(COLOR_BTNTEXT);
    const COLORREF disabledColor = GetSysColor(COLOR_GRAYTEXT);
    std::string text = GetItemText(index);
    if (text.size() > 63) text.resize(63);

    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(rect, GetSysColor(COLOR_BTNFACE));
    // The cross is drawn only when the mode equals 1 exactly, while InsertItem prefixes text for
    // any nonzero mode.
    if (m_closeMode == 1 && closable) DrawCloseCross(dc, rect.right - 13, rect.top, index == m_nCloseHover);

    COLORREF color;
    if (!enabled)
        color = disabledColor;
    else if (selected)
        color = closable && index == m_nCloseHover ? RGB(0xFF, 0, 0) : selectedColor;
    else
        color = normalColor; // no hover colour is set, so a hovered tab keeps the normal one
    dc.SetTextColor(color);
    if (m_font.IsCreated()) dc.SelectObject(&m_font);
    rect.top -= GetSystemMetrics(SM_CYEDGE);
    dc.DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // RestoreDC puts back the font, text colour and background mode changed above.
    dc.RestoreDC(saved);
}

} // namespace trelvo
