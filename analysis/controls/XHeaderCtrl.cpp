#include "analysis/controls/XHeaderCtrl.h"

#include "platform/ui/Dc.h"

namespace trelvo {

IMPLEMENT_DYNCREATE(CXHeaderCtrl, CHeaderCtrl)

CXHeaderCtrl::CXHeaderCtrl() {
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

void CXHeaderCtrl::DrawItem(CDC* dc, const CRect& rect, const HDITEM& item, int index) {
    (void)index;
    if (!dc || rect.IsRectEmpty() || !(item.fmt & HDF_STRING)) return;
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0xFF0000); // blue
    CRect r = rect;
    dc->DrawText(item.pszText, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc->RestoreDC(saved);
}

BOOL CXHeaderCtrl::OnDrawSection(CDC* dc, const CRect& rect, int index) {
    if (!dc) return FALSE;
    dc->FillSolidRect(rect, m_cr3DFace);
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    if (GetItem(index, &item)) {
        item.pszText.resize(std::min<std::size_t>(item.pszText.size(), 80));
        CRect inner = rect;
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
