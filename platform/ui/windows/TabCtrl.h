#pragma once
// CTabCtrl: a strip of tabs. Each tab has a text, an image index and item
// data. The control's window is the tab row at its top and the page below it;
// the row is as wide as the window and as high as its tabs, and tabs that do
// not fit scroll, with arrow buttons at the row's right end. The user's
// selection change goes to the control first and then to its parent as
// WM_NOTIFY (TCN_SELCHANGING before, TCN_SELCHANGE after), a click as NM_CLICK
// once the button is released; a control that takes a notification for itself
// (OnChildNotify giving TRUE) keeps it from the parent. Changes made by the
// program send nothing. With TCS_OWNERDRAWFIXED the control paints every tab
// through DrawItem.
#include <string>

#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Wnd.h"

constexpr DWORD TCS_HOTTRACK = 0x0040;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEM {
    UINT mask = 0;
    std::string pszText;
    int iImage = -1;
    LPARAM lParam = 0;
};

class CTabCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CTabCtrl)
    CTabCtrl();
    ~CTabCtrl() override;
    // A tab strip child of the parent at the rectangle.
    virtual BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_dwStyle; }
    void ModifyStyle(DWORD remove, DWORD add);

    int GetItemCount() const;
    // The new tab's index, -1 on failure (index past the end appends).
    int InsertItem(int index, const std::string& text);
    int InsertItem(int index, const TCITEM& item);
    BOOL SetItem(int index, const TCITEM* item);
    BOOL GetItem(int index, TCITEM* item) const;
    std::string GetItemText(int index) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetCurSel() const;    // -1 without tabs
    int SetCurSel(int index); // the previous selection, -1 for a bad index
    BOOL GetItemRect(int index, CRect* rect) const;
    int HitTest(CPoint point) const; // the tab under a client point, or -1
    // Between a window rectangle of the control and its page: larger FALSE
    // gives the page below the tab row, TRUE the window around a page.
    void AdjustRect(BOOL larger, CRect* rect) const;

    // Owner drawing of one tab (TCS_OWNERDRAWFIXED).
    virtual void DrawItem(DRAWITEMSTRUCT* item) { (void)item; }
    // A notification of this control before its parent sees it; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(int code) {
        (void)code;
        return FALSE;
    }
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;

protected:
    void OnAttached() override;
    // Sends a notification: to the control first, then to the parent.
    void Notify(int code);

private:
    friend class CTabCtrlAccess;
    DWORD m_dwStyle = 0;
    bool m_bQuiet = false; // a change made by the program
    int m_nPressed = -1;
};
