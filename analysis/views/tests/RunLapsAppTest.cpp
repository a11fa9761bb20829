// The Run laps view as the program runs it: opened in its own frame when the
// sample run is loaded, its commands routed through the main frame while it
// is active, and Unload closing its frame with the last run.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

class RunLapsAppTest : public ProgramAppTest {
protected:
    RunLapsAppTest() : ProgramAppTest("RUNLAPSAPPTEST") {}
};

TEST_F(RunLapsAppTest, LoadingOpensTheViewAndItsUnloadClosesIt) {
    m_app.SetArguments({m_program + "/DATA/FennoSample.zoz"});
    ASSERT_TRUE(m_trelvo.Start());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    CViewDatiGiri* view = nullptr;
    for (CView* v : doc->Views())
        if (auto* laps = dynamic_cast<CViewDatiGiri*>(v)) view = laps;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_tabs.GetItemCount(), 1);
    const int laps = view->m_listLaps.GetItemCount() - 1;
    EXPECT_GT(laps, 0);
    // The sample's laps are not shown yet: their buttons are up, the chart is empty.
    EXPECT_EQ(view->m_listLaps.GetCheckbox(1, CXListCtrlGiriRun::kTimeColumn), 0);
    EXPECT_EQ(view->m_histogram1.GetBarCount(), 0);

    frame->MDIActivate(view->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(frame->m_lapChartBar.IsWindowVisible());
    EXPECT_TRUE(frame->QueryCommandUI(ID_LAPS_HIDE_ALL).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommandUI(ID_LAPS_HISTOGRAM_SETTINGS).m_bEnabled);
    frame->SendMessage(WM_COMMAND, ID_LAPS_SHOW_ALL);
    EXPECT_EQ(view->m_histogram1.GetBarCount(), laps);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-run-laps.png"));
    frame->SendMessage(WM_COMMAND, ID_LAPS_HIDE_ALL);
    EXPECT_EQ(view->m_histogram1.GetBarCount(), 0);

    // Unload from the view's toolbar: the last run goes and the view's frame with it.
    ASSERT_TRUE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->GetLoadedCount(), 0);
    for (CView* v : doc->Views()) EXPECT_EQ(dynamic_cast<CViewDatiGiri*>(v), nullptr);
    EXPECT_EQ(frame->GetChildFrames().size(), 1u);
}

} // namespace
} // namespace rmtest
