/*
 * Gives the test process one toolkit session through a googletest global environment: it is made
 * before the first test, the test templates are registered once it exists, and it is destroyed
 * after the last test. The uitest helpers write PNG screenshots into the shared test output
 * folder.
 */
#include "tests/support/UiOutput.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/frames/WinApp.h"

void RegisterUiTestTemplates();

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static so that argc and argv, which end in a null entry, stay valid for as long as the
        // session lives.
        static int argc = 1;
        static char arg0[] = "fenno_platform_ui_tests";
        static char* argv[] = {arg0, nullptr};
        m_session = std::make_unique<platform::ui::UiSession>(argc, argv);
        RegisterUiTestTemplates();
    }
    void TearDown() override { m_session.reset(); }

private:
    std::unique_ptr<platform::ui::UiSession> m_session;
};

// Registering at static initialisation hands the environment to googletest, which owns and deletes
// it.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace

namespace uitest {

std::string OutputFolder() {
    return testsupport::UiOutputFolder();
}

std::string Screenshot(CWnd& wnd, const std::string& name) {
    // For the name "grid" the path is the output folder followed by "/grid.png".
    std::string path = OutputFolder() + "/" + name + ".png";
    wnd.SavePicture(path);
    return path;
}

} // namespace uitest
