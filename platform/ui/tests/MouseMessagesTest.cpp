/*
 * Tests that a child window with mouse messages enabled receives each left-button message of a
 * simulated double click once, in order, with the click point packed into the LPARAM. CMouseWnd
 * records the id and LPARAM of every left-button message it gets in got, and its handlers answer
 * 0. Enabling a second time must change nothing, and a default-constructed CWnd is refused.
 */
#include "platform/ui/windows/MouseMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/windows/Wnd.h"

namespace {

using namespace platform::ui;

// A window that notes the mouse messages it receives.
class CMouseWnd : public CWnd {
public:
    CMouseWnd() {
        CreateChild(nullptr, CRect(0, 0, 40, 20), 7, FALSE);
        for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK})
            OnMessageId(m, [this, m](WPARAM, LPARAM l) {
                got.push_back({m, l});
                return LRESULT(0);
            });
    }
    std::vector<std::pair<UINT, LPARAM>> got;
};

TEST(MouseMessages, ReachTheWindowOnceEach) {
    CMouseWnd wnd;
    ASSERT_TRUE(EnableMouseMessages(wnd));
    ASSERT_TRUE(EnableMouseMessages(wnd)); // a second time changes nothing
    SimulateDoubleClick(wnd, CPoint(30, 12));
    const LPARAM at = MakePointParam(30, 12);
    // A double click is expected as down, up, double click, up, each exactly once, so a repeated
    // entry in got fails the comparison.
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_LBUTTONDOWN, at}, {WM_LBUTTONUP, at}, {WM_LBUTTONDBLCLK, at}, {WM_LBUTTONUP, at}};
    EXPECT_EQ(wnd.got, expected);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(at)), 30);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(at)), 12);

    CWnd none;
    EXPECT_FALSE(EnableMouseMessages(none));
}

} // namespace
