/*
 * Keeps the logo button at the right end of its parent dock bar, hides it while the dock bar's
 * toolbars reach over it, paints it from a picture file and turns a left press into a registered
 * message to the main window. PlaceInDockBar works from the dock bar's client rectangle and its
 * toolbars' screen rectangles. OnPaint loads the picture anew on each paint. OnMouse consumes the
 * press, the release and the double click itself.
 */
#include "analysis/controls/BitmapButtonLogo.h"

#include <algorithm>

#include "analysis/foundations/QirPicture.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/frames/ToolBar.h"
#include "platform/ui/frames/WinApp.h"

namespace trelvo {

IMPLEMENT_DYNAMIC(CBitmapButtonLogo, CBitmapButton)

namespace {

// Edges that only touch do not count: a.right equal to b.left gives false.
bool Overlap(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

CDockBar* CBitmapButtonLogo::GetDockBar() const {
    return dynamic_cast<CDockBar*>(GetParent());
}

void CBitmapButtonLogo::PlaceInDockBar() {
    CDockBar* dock = GetDockBar();
    if (!GetSafeHwnd() || !dock) return;
    CRect client, button;
    dock->GetClientRect(&client);
    GetWindowRect(&button);
    dock->ScreenToClient(&button);
    // Example: a client right edge of 800, a button 90 wide and an edge metric of 2 give x = 708;
    // the window moves only when that differs from where it already is.
    const int x = client.right - button.Width() - GetSystemMetrics(SM_CXEDGE);
    const int y = client.top;
    if (x != button.left || y != button.top) MoveWindow(x, y, button.Width(), button.Height(), TRUE);

    // The union of the dock bar's shown toolbars against the button, both on the screen.
    CRect united;
    bool any = false;
    // united becomes the bounding rectangle of all these toolbars, so a gap between two toolbars
    // also counts as covering the button.
    for (CToolBar* bar : dock->GetControlBars(true)) {
        CRect r;
        bar->GetWindowRect(&r);
        if (!any) {
            united = r;
            any = true;
        } else {
            united = CRect(std::min(united.left, r.left), std::min(united.top, r.top),
                           std::max(united.right, r.right), std::max(united.bottom, r.bottom));
        }
    }
    // Read again in screen coordinates after the possible move, so it compares with the toolbars'
    // screen rectangles.
    GetWindowRect(&button);
    if (any && Overlap(united, button)) {
        if (IsWindowVisible()) ShowWindow(SW_HIDE);
    } else if (!IsWindowVisible()) {
        ShowWindow(SW_SHOW);
    }
    dock->UpdateMask();
}

void CBitmapButtonLogo::OnPaint() {
    CPaintDC dc(this);
    CQirPicture picture;
    if (m_strPicturePath.empty() || !picture.LoadFromFile(m_strPicturePath)) return; // stays blank
    CRect client;
    GetClientRect(&client);
    picture.DrawFitted(dc, client.left, client.top, client.right, client.bottom);
}

BOOL CBitmapButtonLogo::OnMouse(UINT message, UINT keys, CPoint point) {
    if (message == WM_LBUTTONDOWN) {
        // The main window hears of it; the button itself never shows pressed.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(RegisterWindowMessageA(CTrelvoGlobals::kMsgOnLogoClick), 0, 0);
        return TRUE;
    }
    if (message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK)
        return TRUE; // the second press of a double click is no press
    return CBitmapButton::OnMouse(message, keys, point);
}

} // namespace trelvo
