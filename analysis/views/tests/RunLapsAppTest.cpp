// The Run laps view as the program runs it: opened in its own frame when the
// sample run is loaded, its commands routed through the main frame while it
// is active, and Unload closing its frame with the last run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "tests/support/RunFileBuilder.h"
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
    const auto [frame, doc] = StartWith({SampleRun()});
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
    for (CView* v : doc->Views())
        EXPECT_EQ(dynamic_cast<CViewDatiGiri*>(v), nullptr);
    EXPECT_EQ(frame->GetChildFrames().size(), 1u);
}

// A test of two runs loaded as the program loads it: the run tab each run
// view selects names the run its list or table shows.
TEST_F(RunLapsAppTest, TheSelectedRunTabsNameTheRunShown) {
    const std::string path = WriteTwoRunTest(); // laps 1 and 2 in run 1, lap 3 in run 2
    const auto [frame, doc] = StartWith({path});
    ASSERT_NE(doc, nullptr);
    CViewDatiGiri* laps = nullptr;
    CViewFormIstotempi* split = nullptr;
    for (CView* v : doc->Views()) {
        if (auto* l = dynamic_cast<CViewDatiGiri*>(v)) laps = l;
        if (auto* s = dynamic_cast<CViewFormIstotempi*>(v)) split = s;
    }
    ASSERT_NE(laps, nullptr);
    ASSERT_NE(split, nullptr);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->Slots().m_nCurrentSlot, 0);
    EXPECT_EQ(doc->Slots().m_nCurrentRunId, 1);
    auto selected = [](CXTabCtrl& tabs) {
        const int tab = tabs.GetCurSel();
        return tab < 0 ? std::string() : tabs.GetItemText(tab);
    };
    ASSERT_EQ(laps->m_tabs.GetItemCount(), 3);
    ASSERT_EQ(split->m_tabs.GetItemCount(), 3);
    EXPECT_NE(selected(laps->m_tabs).find("1-1 - Two runs"), std::string::npos) << selected(laps->m_tabs);
    EXPECT_NE(selected(split->m_tabs).find("1-1 - Two runs"), std::string::npos) << selected(split->m_tabs);
    // Run 1's two laps in the lap list (after its header row) and in the table.
    EXPECT_EQ(laps->m_listLaps.GetItemCount(), 1 + 2);
    bool runOneLap = false, runTwoLap = false;
    for (int r = 0; r < split->m_list.GetItemCount(); ++r) {
        const std::string label = split->m_list.GetItemText(r, 0);
        runOneLap = runOneLap || label.rfind(" 1 / 2", 0) == 0;
        runTwoLap = runTwoLap || label.rfind(" 2 / 1", 0) == 0;
    }
    EXPECT_TRUE(runOneLap);
    EXPECT_FALSE(runTwoLap);

    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);
    frame->MDIActivate(split->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(
        frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-split-analysis-two-runs.png"));
    frame->MDIActivate(laps->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-run-laps-two-runs.png"));
}

} // namespace
} // namespace rmtest
