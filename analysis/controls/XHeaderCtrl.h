#pragma once
// CXHeaderCtrl: the extended list's column header, painted by itself: button
// face, each item's text in blue, centred and cut with an ellipsis, a sunken
// divider between items and a 3-D frame.
#include "platform/ui/ListCtrl.h"

namespace trelvo {

class CXHeaderCtrl : public CHeaderCtrl {
public:
    DECLARE_DYNCREATE(CXHeaderCtrl)
    CXHeaderCtrl();
    // Paints one item in its rectangle (already narrowed by the spacing).
    virtual void DrawItem(CDC* dc, const CRect& rect, const HDITEM& item, int index);
    BOOL OnDrawSection(CDC* dc, const CRect& rect, int index) override;
    void ReadSystemColors();

    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bVertical = FALSE;
    int m_nSpace = 6;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    BOOL m_bWiden = FALSE;
    COLORREF m_cr3DHighLight = 0, m_cr3DShadow = 0, m_cr3DFace = 0, m_crBtnText = 0;
};

} // namespace trelvo
