#pragma once
// CXHeaderCtrl: the extended list's column header, painted by itself: button
// face, each item's text in blue, centred and cut with an ellipsis, a sunken
// divider between items and a 3-D frame.
#include <map>
#include <string>

#include "platform/ui/windows/ListCtrl.h"

namespace trelvo {

class CXHeaderCtrl : public CHeaderCtrl {
public:
    DECLARE_DYNCREATE(CXHeaderCtrl)
    CXHeaderCtrl();
    // Paints one item in its rectangle (already narrowed by the spacing).
    virtual void DrawItem(CDC* dc, const CRect& rect, const HDITEM& item, int index);
    BOOL OnDrawSection(CDC* dc, const CRect& rect, int index) override;
    void ReadSystemColors();
    // The check box of an item: 0 none, 1 unchecked, 2 checked.
    void SetItemCheckImage(int index, int image);
    int GetItemCheckImage(int index) const;
    // Text turned by 90 degrees, reading upwards, in "Arial" 12 units high
    // (8 when it does not fit the item's height).
    void DrawVerticalText(CDC* dc, const CRect& rect, const std::string& text);
    static constexpr int kCheckBoxSize = 13;

    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bVertical = FALSE;
    int m_nSpace = 6;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    BOOL m_bWiden = FALSE;
    COLORREF m_cr3DHighLight = 0, m_cr3DShadow = 0, m_cr3DFace = 0, m_crBtnText = 0;

private:
    std::map<int, int> m_checkImages;
};

} // namespace trelvo
