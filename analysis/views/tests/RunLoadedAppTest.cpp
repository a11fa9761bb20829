// The Run loaded view as the program runs it: the application started on a
// copy of the build's program folder with the views installed and two runs
// on the command line; the view opens in its own child frame, shows its
// toolbar while active, prints through the main frame's command, goes with
// the last run, and a screenshot of the main window shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "analysis/views/ViewFormPrincipaleProve.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/drawing/UiTypes.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tools/rungen/RunGenerator.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

namespace {

namespace fs = std::filesystem;
using namespace trelvo;
using rmtest::ProgramAppTest;

class RunLoadedAppTest : public ProgramAppTest {
protected:
    RunLoadedAppTest() : ProgramAppTest("RUNLOADEDTEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fs::exists(m_program + "/DATA/FennoSample.zoz"));
        platform::ui::SetCommonDialogs(&m_dialogs);
    }
    void TearDown() override {
        ProgramAppTest::TearDown();
        platform::ui::SetCommonDialogs(nullptr);
    }
    platform::ui::ScriptedCommonDialogs m_dialogs;
};

TEST_F(RunLoadedAppTest, TheProgramShowsTheRunLoadedViewOfItsRuns) {
    const std::string sample = SampleRun();
    rungen::LongRunPlan plan = rungen::SamplePlan();
    plan.testName = "Afternoon session";
    const std::string afternoon = m_program + "/DATA/Afternoon.zoz";
    ASSERT_TRUE(rungen::GenerateLongRun600(afternoon, plan));
    const auto [frame, doc] = StartWith({sample, afternoon}, 2);
    ASSERT_NE(doc, nullptr);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);

    CViewFormPrincipaleProve* view = nullptr;
    for (CView* v : doc->Views())
        if (auto* p = dynamic_cast<CViewFormPrincipaleProve*>(v)) view = p;
    ASSERT_NE(view, nullptr);
    auto* child = dynamic_cast<CWndMDIChild*>(view->GetParentFrame());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nViewKind, kViewKindRunLoaded);
    EXPECT_EQ(child->GetWindowText(), "Run Loaded");
    EXPECT_EQ(frame->GetTabTexts(),
              (std::vector<std::string>{"Run Manager", "Lap Times Analysis", "Run Laps", "Run Loaded"}));
    // One column per run, filled on the document's hint.
    ASSERT_EQ(view->m_gridReport.GetColumnCount(), 3);
    EXPECT_EQ(view->m_gridReport.GetItemCount(), 17);

    // Some conditions, told to the views as the weather dialog would.
    for (int slot = 0; slot < 2; ++slot) {
        tagZOZ_RUN& run = trelvo::RunDataTestAccess::Edit(doc->Slots().Slot(slot)).runs.at(0);
        run.dateTime = 1268663400 + slot * 10800;
        run.tempAir = 21.5f + 3 * slot;
        run.humidity = 48.0f - 6 * slot;
        run.pressure = 1009.5f;
        run.skyType = static_cast<BYTE>(slot);
        run.runType = static_cast<BYTE>(slot + 1);
        SetZozText(run.weatherNotes, slot ? "Track drying" : "Damp in the morning");
    }
    doc->UpdateAllViews(kHintWeatherChanged);
    EXPECT_EQ(view->m_gridReport.GetItemText(9, 2), "24.5");
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-run-loaded.png"));

    // Opened last, it is the active view with its toolbar (the Run manager's
    // bar hides); activating the Run manager and back switches the bars, and
    // the main frame's commands reach the view.
    EXPECT_EQ(frame->MDIGetActive(), child);
    EXPECT_TRUE(frame->m_runLoadedBar.IsWindowVisible());
    EXPECT_FALSE(frame->m_runManagerBar.IsWindowVisible());
    frame->MDIActivate(frame->GetChildFrames().front());
    platform::ui::ProcessPendingEvents();
    EXPECT_FALSE(frame->m_runLoadedBar.IsWindowVisible());
    EXPECT_TRUE(frame->m_runManagerBar.IsWindowVisible());
    frame->MDIActivate(child);
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(frame->m_runLoadedBar.IsWindowVisible());
    EXPECT_FALSE(frame->QueryCommandUI(ID_OPTIONS_RUN_INFORMATION).m_bEnabled); // two runs, no column chosen
    const std::string out = testsupport::UiOutputFolder();

    const std::string pdf = out + "/FennoTrelvo-run-report.pdf";
    fs::remove(pdf);
    m_dialogs.SetPdfOutput(pdf);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_GT(fs::exists(pdf) ? fs::file_size(pdf) : 0, 1000u);

    // The view goes with the last run.
    doc->UnloadRun(1, -1);
    EXPECT_EQ(view->m_gridReport.GetColumnCount(), 2);
    doc->UnloadRun(0, -1);
    ASSERT_TRUE(testsupport::EventsUntil("the run views closed with the run",
                                         [&] { return frame->GetChildFrames().size() == 1; }));
}

} // namespace
