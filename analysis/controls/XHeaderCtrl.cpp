/*
 * Paints each header section itself. OnDrawSection fills the section with the button face, reads
 * the item's text and format, and passes the section narrowed by m_nSpace on both sides to
 * DrawItem; it then draws the frame and the divider. DrawItem puts an optional check box at the
 * left, from the per-item map that SetItemCheckImage keeps, and then the text, either level or
 * turned by DrawVerticalText when m_bVertical is set. The cached system colours are read at
 * construction and again on every WM_SYSCOLORCHANGE.
 */
#include "analysis/controls/XHeaderCtrl.h"

#include <algorithm>

#include "platform/ui/drawing/Dc.h"

namespace trelvo {

IMPLEMENT_DYNCREATE(CXHeaderCtrl, CHeaderCtrl)

CXHeaderCtrl::CXHeaderCtrl() {
    // The colours are needed before the first paint, so they are read here and not only on a
    // change.
    ReadSystemColors();
    OnMessageId(WM_SYSCOLORCHANGE, [this](WPARAM, LPARAM) {
        ReadSystemColors();
        return LRESULT(0);
    });
}

void CXHeaderCtrl::ReadSystemColors() {
    m_cr3DHighLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_cr3DShadow = GetSysColor(COLOR_BTNSHADOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
}

void CXHeaderCtrl::SetItemCheckImage(int index, int image) {
    // Only 1 and 2 are stored. Any other value removes the entry, which GetItemCheckImage then
    // reports as 0, meaning no box.
    if (image == 1 || image == 2)
        m_checkImages[index] = image;
    else
        m_checkImages.erase(index);
    Invalidate();
}

int CXHeaderCtrl::GetItemCheckImage(int index) const {
    auto it = m_checkImages.find(index);
    return it == m_checkImages.end() ? 0 : it->second;
}

void CXHeaderCtrl::DrawVerticalText(CDC* dc, const CRect& rect, const std::string& text) {
    CFont normal, small;
    // An escapement and orientation of 900 tenths of a degree give the quarter turn.
    normal.CreateFont(12, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* old = dc->SelectObject(&normal);
    CSize extent = dc->GetTextExtent(text); // along the text, across it
    // Turned text runs along the item's height, so the extent's cx is compared with that height.
    if (extent.cx > rect.Height()) {
        small.CreateFont(8, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        dc->SelectObject(&small);
        extent = dc->GetTextExtent(text);
    }
    // Reading upwards, centred both ways (a text longer than the item starts at its bottom).
    const LONG x = rect.CenterPoint().x - extent.cy / 2;
    // Text turned this way runs upwards from its start point, so y is the bottom less half the
    // slack: a height of 100 and a text of 60 give bottom - 20, and a text longer than the height
    // gets no offset.
    const LONG y = rect.bottom - std::max<LONG>(0, (rect.Height() - extent.cx) / 2);
    dc->TextOut(x, y, text);
    dc->SelectObject(old);
}

void CXHeaderCtrl::DrawItem(CDC* dc, const CRect& rect, const HDITEM& item, int index) {
    // Nothing is drawn for a missing context or an empty rectangle.
    if (!dc || rect.IsRectEmpty()) return;
    // SaveDC and RestoreDC undo the background mode and text colour set below.
    const int saved = dc->SaveDC();
    CRect r = rect;
    if (const int check = GetItemCheckImage(index)) {
        // The column's check box at the left, centred in height.
        CRect box(r.left, r.top + (r.Height() - kCheckBoxSize) / 2, r.left + kCheckBoxSize, 0);
        // The box is kCheckBoxSize square; its bottom follows from the centred top.
        box.bottom = box.top + kCheckBoxSize;
        dc->FillSolidRect(box, RGB(255, 255, 255));
        CPen shadow(PS_SOLID, 1, m_cr3DShadow);
        CPen* oldPen = dc->SelectObject(&shadow);
        // Shadow on the top and left with highlight on the right and bottom makes the box look
        // sunken.
        dc->MoveTo(box.left, box.bottom - 1);
        dc->LineTo(box.left, box.top);
        dc->LineTo(box.right - 1, box.top);
        CPen light(PS_SOLID, 1, m_cr3DHighLight);
        dc->SelectObject(&light);
        dc->LineTo(box.right - 1, box.bottom - 1);
        dc->LineTo(box.left, box.bottom - 1);
        if (check == 2) {
            CPen mark(PS_SOLID, 1, RGB(0, 0, 0));
            dc->SelectObject(&mark);
            // Three stacked strokes, each a short descent followed by a longer rise, form a tick
            // three pixels thick.
            for (int k = 0; k < 3; ++k) {
                dc->MoveTo(box.left + 3, box.top + 5 + k);
                dc->LineTo(box.left + 5, box.top + 7 + k);
                dc->LineTo(box.left + 10, box.top + 2 + k);
            }
        }
        dc->SelectObject(oldPen);
        // The text starts m_nSpace after the box. In a section too narrow for both, r becomes
        // empty and the text is skipped.
        r.left = box.right + m_nSpace;
    }
    if ((item.fmt & HDF_STRING) && !r.IsRectEmpty()) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(0xFF0000); // blue
        if (m_bVertical)
            DrawVerticalText(dc, r, item.pszText);
        else
            dc->DrawText(item.pszText, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc->RestoreDC(saved);
}

BOOL CXHeaderCtrl::OnDrawSection(CDC* dc, const CRect& rect, int index) {
    if (!dc) return FALSE;
    dc->FillSolidRect(rect, m_cr3DFace);
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    if (GetItem(index, &item)) {
        // Texts are cut to 80 characters before drawing.
        item.pszText.resize(std::min<std::size_t>(item.pszText.size(), 80));
        CRect inner = rect;
        // DrawItem receives the section less m_nSpace on the left and on the right.
        inner.DeflateRect(m_nSpace, 0);
        DrawItem(dc, inner, item, index);
    }
    // The frame: light above, shadow below; a divider after every item but the last.
    CPen light(PS_SOLID, 1, m_cr3DHighLight), shadow(PS_SOLID, 1, m_cr3DShadow);
    CPen* old = dc->SelectObject(&light);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.top);
    dc->SelectObject(&shadow);
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.right, rect.bottom - 1);
    // The last item gets no divider. For the others, a shadow line two pixels before the right
    // edge and a highlight line at it form the groove.
    if (index < GetItemCount() - 1) {
        dc->MoveTo(rect.right - 2, rect.top + 2);
        dc->LineTo(rect.right - 2, rect.bottom - 2);
        dc->SelectObject(&light);
        dc->MoveTo(rect.right - 1, rect.top + 2);
        dc->LineTo(rect.right - 1, rect.bottom - 2);
    }
    dc->SelectObject(old);
    return TRUE;
}

} // namespace trelvo
