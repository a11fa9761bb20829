#pragma once
// Left-button mouse messages for windows that handle clicks themselves
// (swatches, labels with links): once enabled, a press, a release, a
// double-click and moves over the window reach its message handlers as
// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK and WM_MOUSEMOVE with the
// client position in lParam (x in the low word, y in the high word).
#include "platform/ui/UiTypes.h"

class CWnd;

namespace platform::ui {

inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;

constexpr LPARAM MakePointParam(int x, int y) {
    return static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Starts sending the mouse messages to the window; FALSE without a widget.
// Enabling twice changes nothing.
BOOL EnableMouseMessages(CWnd& wnd);

// For tests: the toolkit's own mouse events at a client position, as a user
// would cause them.
void SimulateClick(CWnd& wnd, CPoint at);
void SimulateDoubleClick(CWnd& wnd, CPoint at);

} // namespace platform::ui
