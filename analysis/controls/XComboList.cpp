/*
 * A self-drawn drop-down list that keeps a selection m_nSel and a first visible row m_nTop over a
 * vector of texts. Create stores the texts and resets the selection, the top row and the
 * focus-loss count. Paint draws a framed list, plus a scroll bar when there are more texts than
 * rows. The mouse and key handlers move the selection and the view only through SetCurSel and
 * ScrollTo, which keep m_nTop between 0 and the count minus the visible rows, so painting and hit
 * tests can index m_items directly. Every outcome reaches the owner only as a registered message
 * sent through Tell.
 */
#include "analysis/controls/XComboList.h"

#include <algorithm>
#include <cctype>

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/TreeGrid.h" // VK_RETURN, VK_ESCAPE

namespace trelvo {

// At least one row is counted even for an empty list, plus 2 pixels for the frame: 3 texts with 10
// rows give 3*16+2 = 50, and 0 texts give 18.
int CXComboList::HeightFor(int count, int rows) {
    return std::max(1, std::min(count, rows)) * kItemHeight + 2;
}

BOOL CXComboList::Create(CWnd* parent, const CRect& rect, UINT id, const std::vector<std::string>& items,
                         int rows) {
    m_items = items;
    // A row count below one is raised to one, so the view always shows a text and the paging keys
    // always move by at least one.
    m_nRows = std::max(1, rows);
    m_nSel = -1;
    m_nTop = 0;
    // Restarting the count lets a recreated list ignore its first focus losses again.
    m_nFocusLosses = 0;
    if (!CreateChild(parent, rect, id)) return FALSE;
    SetWantsFocus(TRUE);
    return TRUE;
}

std::string CXComboList::GetText(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)] : std::string();
}

void CXComboList::ScrollTo(int top) {
    // Clamped so the last page is full: 25 texts with 10 rows allow tops 0 to 15, and with fewer
    // texts than rows the top is always 0.
    m_nTop = std::clamp(top, 0, std::max(0, GetCount() - m_nRows));
    Invalidate();
}

void CXComboList::SetCurSel(int index) {
    // Out-of-range indexes become -1, which means no selection, and then nothing scrolls.
    m_nSel = index >= 0 && index < GetCount() ? index : -1;
    if (m_nSel >= 0) {
        // Scrolls as little as needed: a selection above the view becomes the top row, and one
        // below it becomes the bottom row (selecting 14 with 10 rows from top 0 gives top 5).
        if (m_nSel < m_nTop)
            ScrollTo(m_nSel);
        else if (m_nSel >= m_nTop + m_nRows)
            ScrollTo(m_nSel - m_nRows + 1);
    }
    Invalidate();
}

CRect CXComboList::ScrollBarRect() const {
    CRect client;
    GetClientRect(&client);
    // The bar sits inside the one-pixel frame along the right edge and is kScrollWidth wide.
    return CRect(client.right - 1 - kScrollWidth, client.top + 1, client.right - 1, client.bottom - 1);
}

void CXComboList::Tell(const char* message) {
    // Sent synchronously with wParam and lParam both zero; without an owner nothing is sent.
    if (m_pOwner) m_pOwner->SendMessage(RegisterWindowMessageA(message), 0, 0);
}

void CXComboList::Paint(CDC& dc, const CRect& client) {
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    dc.FillSolidRect(client, window);
    CPen frame(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&frame);
    dc.MoveTo(client.left, client.top);
    dc.LineTo(client.right - 1, client.top);
    dc.LineTo(client.right - 1, client.bottom - 1);
    dc.LineTo(client.left, client.bottom - 1);
    dc.LineTo(client.left, client.top);
    dc.SelectObject(oldPen);
    // Rows end where the scroll bar begins when there is one, otherwise at the frame's right line.
    const int right = HasScrollBar() ? client.right - 1 - kScrollWidth : client.right - 1;
    // The saved state lets the transparent mode and the per-row text colours be undone in one
    // step.
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < m_nRows && m_nTop + i < GetCount(); ++i) {
        const int index = m_nTop + i;
        // Each row is kItemHeight tall and starts one pixel below the frame's top line.
        CRect row(client.left + 1, client.top + 1 + i * kItemHeight, right, client.top + 1 + (i + 1) * kItemHeight);
        const bool selected = index == m_nSel;
        if (selected) dc.FillSolidRect(row, GetSysColor(COLOR_HIGHLIGHT));
        dc.SetTextColor(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        CRect t = row;
        t.left += 3;
        dc.DrawText(m_items[static_cast<std::size_t>(index)], &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    dc.RestoreDC(saved);
    if (!HasScrollBar()) return;
    // The scroll bar: a track, an arrow box at each end and the thumb.
    CRect bar(right, client.top + 1, client.right - 1, client.bottom - 1);
    dc.FillSolidRect(bar, GetSysColor(COLOR_BTNFACE));
    const CRect up(bar.left, bar.top, bar.right, bar.top + kScrollWidth);
    const CRect down(bar.left, bar.bottom - kScrollWidth, bar.right, bar.bottom);
    const int track = down.top - up.bottom;
    // Here GetCount() exceeds m_nRows, so the divisor is positive. The thumb is proportional to
    // the visible share but never under 6 pixels: a track of 128 with 10 of 40 texts gives 32.
    const int thumbHeight = std::max(6, track * m_nRows / GetCount());
    const int range = GetCount() - m_nRows;
    // The thumb travels over the track less its own height in proportion to m_nTop out of the
    // scroll range. With 40 texts, 10 rows, a 32-pixel thumb and top 15, it starts (128-32)*15/30
    // = 48 pixels below the up box.
    const int thumbTop = up.bottom + (track - thumbHeight) * m_nTop / std::max(1, range);
    const CRect thumb(bar.left, thumbTop, bar.right, thumbTop + thumbHeight);
    CPen arrow(PS_SOLID, 1, text);
    oldPen = dc.SelectObject(&arrow);
    for (int dir : {-1, 1}) {
        const CRect& box = dir < 0 ? up : down;
        dc.FillSolidRect(box, GetSysColor(COLOR_BTNFACE));
        const CPoint c = box.CenterPoint();
        // Narrow at the end the arrow points to.
        for (int k = 0; k < 4; ++k) {
            // Line k is 2k+1 pixels wide. For the up box (dir -1) it lies at c.y+k-1, so the
            // widest line is lowest and the point is at the top; for the down box the order flips.
            dc.MoveTo(c.x - k, c.y - dir * (k - 1));
            dc.LineTo(c.x + k + 1, c.y - dir * (k - 1));
        }
    }
    dc.SelectObject(oldPen);
    dc.FillSolidRect(thumb, GetSysColor(COLOR_BTNSHADOW));
}

void CXComboList::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    Paint(dc, client);
}

BOOL CXComboList::OnMouse(UINT message, UINT keys, CPoint point) {
    (void)keys;
    // Only presses and releases matter; every other mouse message is reported as handled.
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) return TRUE;
    if (HasScrollBar() && ScrollBarRect().PtInRect(point)) {
        if (message == WM_LBUTTONDOWN) {
            const CRect bar = ScrollBarRect();
            // The same thumb geometry as Paint, rebuilt from the bar rectangle, so presses match
            // what is drawn.
            const int track = bar.Height() - 2 * kScrollWidth;
            const int thumbHeight = std::max(6, track * m_nRows / GetCount());
            const int thumbTop = bar.top + kScrollWidth +
                                 (track - thumbHeight) * m_nTop / std::max(1, GetCount() - m_nRows);
            // The arrow boxes scroll by one text and the track above or below the thumb by a page.
            // A press on the thumb itself does nothing, and releases anywhere on the bar are
            // swallowed.
            if (point.y < bar.top + kScrollWidth)
                ScrollTo(m_nTop - 1);
            else if (point.y >= bar.bottom - kScrollWidth)
                ScrollTo(m_nTop + 1);
            else if (point.y < thumbTop)
                ScrollTo(m_nTop - m_nRows);
            else if (point.y >= thumbTop + thumbHeight)
                ScrollTo(m_nTop + m_nRows);
        }
        return TRUE;
    }
    // The row under the point, counted from the frame's inner top: y 40 with top 5 gives 5 + 39/16
    // = 7.
    const int index = m_nTop + (point.y - 1) / kItemHeight;
    // Points on the frame, below the last text or past the visible rows are ignored.
    if (point.y < 1 || index >= GetCount() || index >= m_nTop + m_nRows) return TRUE;
    if (message == WM_LBUTTONDOWN) SetCurSel(index);
    // Both the press and the release on a text notify the owner, but only the press selects.
    Tell(CTrelvoGlobals::kMsgXComboListLButtonUp);
    return TRUE;
}

BOOL CXComboList::OnWindowKey(UINT key) {
    if (key == VK_RETURN) {
        Tell(CTrelvoGlobals::kMsgXComboListVkReturn);
        return TRUE;
    }
    if (key == VK_ESCAPE) {
        Tell(CTrelvoGlobals::kMsgXComboListVkEscape);
        return TRUE;
    }
    // With no texts every navigation key is left unhandled, while Enter and Escape above still
    // report.
    if (GetCount() == 0) return FALSE;
    int next = m_nSel;
    switch (key) {
    case VK_UP:
        // With no selection (-1), Up goes to index 0, and Down does too because -1+1 is 0.
        next = std::max(0, m_nSel - 1);
        break;
    case VK_DOWN:
        next = std::min(GetCount() - 1, m_nSel + 1);
        break;
    case VK_PRIOR:
        next = std::max(0, m_nSel - m_nRows);
        break;
    case VK_NEXT:
        // max(0, m_nSel) makes Page Down from no selection land on index m_nRows, clamped to the
        // last text.
        next = std::min(GetCount() - 1, std::max(0, m_nSel) + m_nRows);
        break;
    case VK_HOME:
        next = 0;
        break;
    case VK_END:
        next = GetCount() - 1;
        break;
    default: {
        // Only letters and digits search. The key code is compared with the upper-cased first
        // character, so a letter key matches texts in either case.
        if (!std::isalnum(static_cast<unsigned char>(key))) return FALSE;
        // The next text after the selection that starts with the character, round the end.
        const int count = GetCount();
        next = -1;
        for (int k = 1; k <= count && next < 0; ++k) {
            // The search starts after the selection and wraps: with 5 texts and selection 3, k =
            // 1..5 visits 4, 0, 1, 2, 3, and with no selection it starts at 0.
            const int i = (std::max(m_nSel, -1) + k + count) % count;
            const std::string& t = m_items[static_cast<std::size_t>(i)];
            if (!t.empty() && std::toupper(static_cast<unsigned char>(t[0])) == static_cast<int>(key)) next = i;
        }
        // No match still counts as handled, and nothing changes.
        if (next < 0) return TRUE;
        break;
    }
    }
    // The owner hears of a key only when it really changed the selection.
    if (next != m_nSel) {
        SetCurSel(next);
        Tell(CTrelvoGlobals::kMsgXComboListKeyDown);
    }
    return TRUE;
}

// Gains are ignored and the count is never reset here, so every loss after the second reports
// Escape again.
void CXComboList::OnFocusChanged(BOOL gained) {
    // Opening the list moves the focus about twice; later losses close it.
    if (!gained && ++m_nFocusLosses >= 3) Tell(CTrelvoGlobals::kMsgXComboListVkEscape);
}

} // namespace trelvo
