// The last unload as the program runs it: a test of two runs loaded from the
// command line, both runs unloaded from one view's toolbar. The Run manager
// comes back as it was before the runs came (maximised, since the child
// windows are), active, and the tool bars are those of the Run manager only.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/WndMDIChild.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

using namespace trelvo;

struct UnloadFrom {
    SHORT kind;
    const char* name;
};
[[maybe_unused]] void PrintTo(const UnloadFrom& from, std::ostream* out) {
    *out << from.name;
}

class LastUnloadAppTest : public ProgramAppTest, public ::testing::WithParamInterface<UnloadFrom> {
protected:
    LastUnloadAppTest() : ProgramAppTest("LASTUNLOADTEST") {}

    static CWndMDIChild* Child(CMainFrame* frame, SHORT kind) {
        for (CMDIChildWnd* c : frame->GetChildFrames())
            if (auto* child = dynamic_cast<CWndMDIChild*>(c); child && child->m_nViewKind == kind)
                return child;
        return nullptr;
    }
    // The tool bars shown, by title.
    static std::vector<std::string> ShownBars(CMainFrame* frame) {
        std::vector<std::string> shown;
        for (CToolBar* bar : {&frame->m_mainBar, &frame->m_runManagerBar, &frame->m_runLoadedBar,
                              &frame->m_lapChartBar, &frame->m_lapAnalysisBar})
            if (bar->IsWindowVisible()) shown.push_back(bar->GetWindowText());
        return shown;
    }
};

TEST_P(LastUnloadAppTest, LeavesTheRunManagerAsItWasWithItsToolBarsOnly) {
    const auto [frame, doc] = StartWith({WriteTwoRunTest()});
    ASSERT_NE(doc, nullptr);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1280, 720);
    ASSERT_TRUE(testsupport::EventsUntil("the four child windows",
                                         [&] { return frame->GetChildFrames().size() == 4; }));
    CWndMDIChild* manager = Child(frame, kViewKindRunManager);
    ASSERT_NE(manager, nullptr);
    const std::vector<std::string> managerBars = [&] {
        frame->MDIActivate(manager);
        platform::ui::ProcessPendingEvents();
        return ShownBars(frame);
    }();
    ASSERT_EQ(managerBars.size(), 2u);
    BOOL maximized = FALSE;
    ASSERT_EQ(frame->MDIGetActive(&maximized), manager);
    ASSERT_TRUE(maximized);

    CWndMDIChild* from = Child(frame, GetParam().kind);
    ASSERT_NE(from, nullptr);
    frame->MDIActivate(from);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(doc->GetLoadedCount(), 1);
    ASSERT_EQ(frame->GetChildFrames().size(), 4u);
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->GetLoadedCount(), 0);
    ASSERT_EQ(frame->GetChildFrames().size(), 1u);

    EXPECT_EQ(frame->MDIGetActive(&maximized), manager);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(manager->IsZoomed());
    EXPECT_EQ(ShownBars(frame), managerBars);
    // The Run manager's buttons follow on the program's next idle pass: Import, always
    // enabled, and Unload, with nothing loaded disabled.
    EXPECT_TRUE(testsupport::EventsUntil("the Run manager's buttons in step with it", [&] {
        return frame->m_runManagerBar.IsButtonEnabled(5) && !frame->m_runManagerBar.IsButtonEnabled(1);
    }));
    ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-last-unload-from-" +
                                   GetParam().name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Views, LastUnloadAppTest,
                         ::testing::Values(UnloadFrom{kViewKindSplitAnalysis, "SplitAnalysis"},
                                           UnloadFrom{kViewKindRunLaps, "RunLaps"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rmtest
