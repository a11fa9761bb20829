/*
 * Turns an existing dialog control into a colour swatch. SubclassDlgItem takes the control over,
 * routes both a double-click and the child button's BN_CLICKED to ChooseColor, then creates the
 * button and places it. ChooseColor runs the common colour dialog; on OK it stores the colour,
 * repaints and sends the registered colour-changed message to the parent. SetColor only stores and
 * repaints. OnPaint fills the whole client area with m_color, and OnSize keeps the button on the
 * right half.
 */
#include "analysis/controls/WndChooseColor.h"

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/ControlCreation.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/MouseMessages.h"
#include "platform/ui/windows/Seams.h"

namespace trelvo {

BOOL CWndChooseColor::SubclassDlgItem(UINT id, COLORREF color, CWnd* parent) {
    m_color = color;
    m_nId = id;
    // The colour and id are stored before the subclass attempt, so they stay set even when it
    // fails.
    if (!CWnd::SubclassDlgItem(id, parent)) return FALSE;
    platform::ui::EnableMouseMessages(*this);
    OnMessageId(platform::ui::WM_LBUTTONDBLCLK, [this](WPARAM, LPARAM) {
        ChooseColor();
        return LRESULT(0);
    });
    OnNotification(BN_CLICKED, static_cast<int>(kButtonId), [this] { ChooseColor(); });
    CRect client;
    GetClientRect(&client);
    CreatePushButton(m_button, "...", this, client, kButtonId);
    PlaceButton();
    RedrawWindow();
    return TRUE;
}

BOOL CWndChooseColor::SetColor(COLORREF color) {
    m_color = color;
    if (GetSafeHwnd()) RedrawWindow();
    return 1;
}

BOOL CWndChooseColor::ChooseColor() {
    COLORREF chosen = m_color;
    if (!platform::ui::CommonDialogs().ChooseColor(this, m_color, TRUE, chosen)) return FALSE;
    m_color = chosen;
    if (GetSafeHwnd()) RedrawWindow();
    if (CWnd* parent = GetParent()) {
        const UINT message = RegisterWindowMessageA(CTrelvoGlobals::kMsgWndChooseColorColorChanged);
        parent->SendMessage(message, static_cast<WPARAM>(m_color), static_cast<LPARAM>(m_nId));
    }
    return TRUE;
}

void CWndChooseColor::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_color);
}

void CWndChooseColor::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    PlaceButton();
}

void CWndChooseColor::PlaceButton() {
    if (!m_button.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // With an odd width the button gets the larger half: a client 41 pixels wide leaves 20 for the
    // swatch and gives the button 21.
    const int half = client.Width() / 2;
    m_button.MoveWindow(client.left + half, client.top, client.Width() - half, client.Height());
}

} // namespace trelvo
