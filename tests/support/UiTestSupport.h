#pragma once
// The window tests' shared helpers: one offscreen window-layer session for the
// whole test program, screenshots saved where a person looks at them, the
// texts of scripted message boxes, and a scripted modal runner for a scope.
// Part of fenno_test_support_ui (GoogleTest and the window layer).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/WaitFor.h"

class CWnd;

namespace testsupport {

// Registers a test environment that starts the window-layer session before the
// program's first test and ends it after its last. afterStart runs once the
// session is up (dialog templates, the program's globals); beforeEnd runs
// before it ends. Called once per test program, from a file-scope constant:
//   const auto* g_env = testsupport::AddUiSession("fenno_x_tests", [] { ... });
::testing::Environment* AddUiSession(const std::string& programName, std::function<void()> afterStart = {},
                                     std::function<void()> beforeEnd = {});

// Delivers the window events until done() gives true (WaitFor with the
// window layer's pending events delivered between looks); the failure names
// what was awaited.
::testing::AssertionResult EventsUntil(const std::string& what, const std::function<bool()>& done,
                                       std::chrono::milliseconds bound = kWaitBound);

// Saves the window's picture as <name>.png in UiOutputFolder(); gives the
// path, or an empty text (and a test failure) when nothing could be saved.
std::string Screenshot(CWnd& wnd, const std::string& name);

// Drags the window's bottom right corner with the mouse as a user does (the
// pointer moved onto the corner, pressed, moved by dx, dy, released).
void DragBottomRightCorner(CWnd& wnd, int dx, int dy);

// The texts of the message boxes shown so far, in order.
std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes);

// Runs every modal dialog of the scope through the given runner.
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(platform::ui::IModalRunner& runner) { platform::ui::SetModalRunner(&runner); }
    ~ScopedModalRunner() { platform::ui::SetModalRunner(nullptr); }
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;
};

} // namespace testsupport
