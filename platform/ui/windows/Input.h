#pragma once
// Mouse messages, control notifications (WM_NOTIFY), the system colours and
// metrics the self-drawn controls use, the cursor position, and a helper that
// acts with the mouse as a user would (tests and scripted windows).
#include "platform/ui/drawing/UiTypes.h"

class CWnd;

// Window styles of child controls.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;

// Key flags of the mouse messages.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}
// Signed coordinates of a mouse message.
constexpr int GET_X_LPARAM(LPARAM l) {
    return static_cast<short>(static_cast<WORD>(static_cast<std::uintptr_t>(l) & 0xFFFF));
}
constexpr int GET_Y_LPARAM(LPARAM l) {
    return static_cast<short>(static_cast<WORD>((static_cast<std::uintptr_t>(l) >> 16) & 0xFFFF));
}

// WM_NOTIFY: wParam the control id, lParam the address of the header.
struct NMHDR {
    CWnd* hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int NM_CUSTOMDRAW = -12;
constexpr int LVN_ENDLABELEDIT = -106;
constexpr int LVN_COLUMNCLICK = -108;
constexpr int LVN_BEGINDRAG = -109;
constexpr int LVN_KEYDOWN = -155;
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;

// Owner-drawn items.
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
class CDC;
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    CWnd* hwndItem = nullptr;
    CDC* pDC = nullptr;
    CRect rcItem;
    DWORD_PTR itemData = 0;
    CRect rcClip; // the area being painted, in client coordinates (lists)
};

// System colours: one fixed classic palette, so drawings do not depend on the desktop.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
COLORREF GetSysColor(int index);

// System metrics: the 3-D edge width and height.
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
int GetSystemMetrics(int index);

// The cursor position in screen coordinates.
BOOL GetCursorPos(CPoint* point);

namespace platform::ui {
// Acts with the left mouse button or moves the mouse over the window as a
// user would (message WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK or
// WM_MOUSEMOVE; point in the window's client coordinates); the cursor is
// moved there first. A click is a down followed by an up.
void SimulateMouse(CWnd* wnd, UINT message, CPoint point, UINT keys = 0);
void SimulateClick(CWnd* wnd, CPoint point);
// Drags the window's bottom-right corner by (dx, dy) with the left button, as
// a user sizing it would. A window just moved or sized offers its grab areas a
// moment later, so the pointer first rests on the corner until the window shows
// the sizing cursor there; false when it never does (nothing is dragged then).
bool SimulateCornerDrag(CWnd* wnd, int dx, int dy);
// Drags a child frame by its title bar by (dx, dy) with the left button, as a
// user moving it would (the press also activates it); false when the window
// has no title bar to grab.
bool SimulateTitleBarDrag(CWnd* wnd, int dx, int dy);
} // namespace platform::ui
