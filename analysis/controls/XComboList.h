#pragma once
// CXComboList: the drop-down list of a combo cell of the extended list. A list
// of texts drawn by itself, with its own scroll bar when it holds more texts
// than it shows. It reports to its owner (the list control) through
// registered messages, wParam and lParam 0: "WM_XCOMBOLIST_VK_RETURN" on
// Enter, "WM_XCOMBOLIST_VK_ESCAPE" on Escape and from its third loss of focus
// on, "WM_XCOMBOLIST_KEYDOWN" after a key moved its selection, and
// "WM_XCOMBOLIST_LBUTTONUP" on a mouse press on a text and on its release.
#include <string>
#include <vector>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Wnd.h"

namespace trelvo {

class CXComboList : public CWnd {
public:
    static constexpr int kItemHeight = 16;
    static constexpr int kScrollWidth = 16;

    explicit CXComboList(CWnd* owner) : m_pOwner(owner) {}

    // The list as a child of parent over rect, showing rows texts at most.
    BOOL Create(CWnd* parent, const CRect& rect, UINT id, const std::vector<std::string>& items, int rows);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nSel; }
    // Selects a text (-1 none) and scrolls it into view.
    void SetCurSel(int index);
    std::string GetText(int index) const;
    int GetTopIndex() const { return m_nTop; }
    int GetVisibleRows() const { return m_nRows; }
    bool HasScrollBar() const { return GetCount() > m_nRows; }
    // The height a list of count texts showing rows of them needs.
    static int HeightFor(int count, int rows);

    // Draws the list into a client rectangle (screen and tests).
    void Paint(CDC& dc, const CRect& client);
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;
    BOOL OnWindowKey(UINT key) override;
    void OnFocusChanged(BOOL gained) override;

private:
    void Tell(const char* message);
    void ScrollTo(int top);
    CRect ScrollBarRect() const;

    CWnd* m_pOwner;
    std::vector<std::string> m_items;
    int m_nSel = -1;
    int m_nTop = 0;
    int m_nRows = 10;
    int m_nFocusLosses = 0;
};

} // namespace trelvo
