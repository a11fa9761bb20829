#pragma once
// Left-button mouse messages for windows that handle clicks themselves
// (swatches, labels with links): a press, a release, a double-click and
// moves over the window (moves without a button once enabled) reach its message handlers as
// WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK and WM_MOUSEMOVE with the
// client position in lParam (x in the low word, y in the high word).
#include "platform/ui/windows/Input.h"
#include "platform/ui/drawing/UiTypes.h"

class CWnd;

namespace platform::ui {

using ::WM_LBUTTONDBLCLK;
using ::WM_LBUTTONDOWN;
using ::WM_LBUTTONUP;
using ::WM_MOUSEMOVE;

constexpr LPARAM MakePointParam(int x, int y) {
    return static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Moves without a button held reach the window too; FALSE without a widget.
// Enabling twice changes nothing.
BOOL EnableMouseMessages(CWnd& wnd);

// For tests: the toolkit's own mouse events at a client position, as a user
// would cause them.
void SimulateClick(CWnd& wnd, CPoint at);
void SimulateDoubleClick(CWnd& wnd, CPoint at);

} // namespace platform::ui
