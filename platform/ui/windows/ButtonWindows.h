#pragma once
// Push buttons made by code (child buttons of a control, such as a grid's
// corner button) and the state an owner-drawn button paints from.
#include <string_view>

#include "platform/ui/windows/Controls.h"

namespace platform::ui {

// Creates a push button with this text, rectangle and id as a child of
// parent, wrapped by button (which owns it). FALSE when button already has a
// window or there is no parent window.
BOOL CreatePushButton(CButton& button, std::string_view text, const CRect& rect, CWnd* parent, UINT id);
// TRUE while the button is held down.
BOOL IsButtonDown(const CWnd& button);
// TRUE when the window has the keyboard focus.
BOOL HasFocus(const CWnd& wnd);

} // namespace platform::ui
