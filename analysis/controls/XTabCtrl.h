#pragma once
// CXTabCtrl: the run views' tab strip. It paints its tabs itself, keeps an
// enabled and a closable flag per tab, draws a small close cross at the right
// end of every closable tab, follows the mouse with a 10 ms poll and posts
// "WM_XTABCTRL_CLOSETAB-..." (wParam the tab) to its parent when the cross of
// a closable tab is clicked. Every selection change is followed by
// "WM_XTABCTRL_CAMBIATOTAB-..." (wParam the new current tab), sent.
//
// The flag arrays stay index-aligned with the tabs because every insertion
// and deletion goes through InsertItem, DeleteItem and DeleteAllItems.
#include <string>
#include <vector>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/TabCtrl.h"

namespace trelvo {

class CXTabCtrl : public CTabCtrl {
public:
    DECLARE_DYNAMIC(CXTabCtrl)
    static constexpr UINT kPollTimer = 3;
    static constexpr UINT kPollMs = 10;
    static constexpr int kCloseZoneWidth = 12;
    static constexpr const char* kClosePrefix = "    ";

    explicit CXTabCtrl(BYTE charSet = 0);
    ~CXTabCtrl() override;

    // Always a visible, owner-drawn child; the tab font "MS Shell Dlg 2", 11 pixels.
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) override;
    // With close mode set and closable nonzero the text gets four blanks in front.
    int InsertItem(int index, const std::string& text, BYTE closable);
    // A closable tab's text gets the four blanks again (give it without them).
    BOOL SetItem(int index, const TCITEM* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL IsTabEnabled(int index) const;
    BOOL IsTabClosable(int index) const;

    // The tabs under the mouse at the last poll (-1 none).
    int GetHoverTab() const { return m_nHover; }
    int GetCloseHoverTab() const { return m_nCloseHover; }
    // The close zone of a tab: its rectangle from 12 pixels before its right edge.
    BOOL GetCloseZone(int index, CRect* zone) const;

    void DrawItem(DRAWITEMSTRUCT* item) override;
    BOOL OnChildNotify(int code) override;
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

    // The close cross at (x, y), hot or not.
    static void DrawCloseCross(CDC& dc, int x, int y, bool hot);

    BYTE m_closeMode = 1;

protected:
    void OnAttached() override;

private:
    // Reads the cursor and updates the hover fields, repainting what changed.
    void PollMouse();
    CFont m_font;
    BYTE m_charSet;
    std::vector<DWORD> m_enabled;
    std::vector<BYTE> m_closable;
    int m_nPrevSel = 0;
    int m_nHover = -1;
    int m_nPrevHover = -1;
    int m_nCloseHover = -1;
    int m_nPrevCloseHover = -1;
};

} // namespace trelvo
