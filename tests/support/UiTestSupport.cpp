/*
 * Binds the window tests to one window-layer session. AddUiSession hands GoogleTest an environment
 * whose SetUp starts the session before the first test and whose TearDown ends it after the last,
 * with the caller's hooks run right after the start and right before the end. Screenshot and the
 * corner drag record their failures through GoogleTest themselves; EventsUntil returns its result
 * for the test to assert.
 */
#include "tests/support/UiTestSupport.h"

#include <memory>
#include <utility>

#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/UiOutput.h"

namespace testsupport {

namespace {

class UiSessionEnvironment : public ::testing::Environment {
public:
    UiSessionEnvironment(const std::string& programName, std::function<void()> afterStart,
                         std::function<void()> beforeEnd)
        : m_name(programName), m_afterStart(std::move(afterStart)), m_beforeEnd(std::move(beforeEnd)) {}

    void SetUp() override {
        // The toolkit keeps argc and argv for the life of its application object.
        m_argv[0] = m_name.data();
        // argv[argc] stays null, since the second slot of m_argv is never written.
        m_session = std::make_unique<platform::ui::UiSession>(m_argc, m_argv);
        if (m_afterStart) m_afterStart();
    }
    void TearDown() override {
        if (m_beforeEnd) m_beforeEnd();
        // The session ends only after beforeEnd, so that hook can still use the windows.
        m_session.reset();
    }

private:
    std::string m_name;
    std::function<void()> m_afterStart;
    std::function<void()> m_beforeEnd;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<platform::ui::UiSession> m_session;
};

} // namespace

::testing::Environment* AddUiSession(const std::string& programName, std::function<void()> afterStart,
                                     std::function<void()> beforeEnd) {
    // GoogleTest takes ownership of the environment and deletes it; the returned pointer only
    // serves the caller's file-scope constant.
    return ::testing::AddGlobalTestEnvironment(
        new UiSessionEnvironment(programName, std::move(afterStart), std::move(beforeEnd)));
}

::testing::AssertionResult EventsUntil(const std::string& what, const std::function<bool()>& done,
                                       std::chrono::milliseconds bound) {
    return WaitFor(
        what, done, [] { platform::ui::ProcessPendingEvents(); }, bound);
}

std::string Screenshot(CWnd& wnd, const std::string& name) {
    const std::string path = UiOutputFolder() + "/" + name + ".png";
    if (wnd.SavePicture(path)) return path;
    ADD_FAILURE() << "no picture saved at " << path;
    return std::string();
}

void DragBottomRightCorner(CWnd& wnd, int dx, int dy) {
    // ASSERT_TRUE in a void function returns from this helper only; the calling test goes on
    // unless it checks HasFatalFailure.
    ASSERT_TRUE(platform::ui::SimulateCornerDrag(&wnd, dx, dy)) << "the corner cannot be grabbed";
}

std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    return texts;
}

} // namespace testsupport
