// The Run manager as the program runs it: the application started on a copy
// of the build's program folder with this view installed, the sample run of
// the command line loaded, commands routed through the main frame, the
// Run manager closed with its document, and a screenshot of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

class RunManagerAppTest : public ProgramAppTest {
protected:
    RunManagerAppTest() : ProgramAppTest("RUNMANAGERTEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fs::exists(m_program + "/DATA/FennoSample.zoz"));
    }
};

TEST_F(RunManagerAppTest, TheProgramShowsThisRunManagerAndRoutesItsCommands) {
    const auto [frame, doc] = StartWith({SampleRun()});
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->Views().empty());
    auto* view = dynamic_cast<CViewFormPrincipale*>(doc->Views().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_app.Core().m_pRunManagerView, view);
    EXPECT_EQ(doc->GetLoadedCount(), 1);
    // Loading the run opened the run views beside the Run manager; the Run
    // manager is brought forward for its commands.
    EXPECT_EQ(frame->GetTabTexts(),
              (std::vector<std::string>{"Run Manager", "Lap Times Analysis", "Run Laps", "Run Loaded"}));
    frame->MDIActivate(view->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    // The tests grid shows the tests database; a test whose file is the loaded
    // sample carries the loaded picture.
    CXSuperGridCtrlProveRun& tests = view->m_gridProveRun;
    for (int row = 0; row < tests.GetItemCount(); ++row)
        if (tests.GetItemText(row, 5) == "FennoSample.zoz")
            EXPECT_EQ(tests.GetRowImage(tests.GetTreeItem(row)), kImageTestLoaded);
    // Commands through the frame: Import always, Unload on a loaded test only.
    EXPECT_TRUE(frame->QueryCommandUI(ID_TEST_IMPORT).m_bEnabled);
    tests.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_FALSE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommandUI(ID_TEST_REMOVE).m_bEnabled);

    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);
    platform::ui::ProcessPendingEvents();
    const std::string png = testsupport::UiOutputFolder() + "/FennoTrelvo-run-manager.png";
    ASSERT_TRUE(frame->SavePicture(png));
    // The Lap split analysis of the generated sample run, in the program.
    for (CView* other : doc->Views())
        if (dynamic_cast<CViewFormIstotempi*>(other)) frame->MDIActivate(other->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-split-analysis.png"));

    // The document closes with its Run manager.
    frame->GetChildFrames().front()->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    // Within a timer period the frame brings a new document with a new Run manager.
    ASSERT_TRUE(testsupport::EventsUntil("a new document with its Run manager", [&] {
        return frame->GetTrelvoDocument() && frame->GetChildFrames().size() == 1;
    }));
    CTrelvoDoc* next = frame->GetTrelvoDocument();
    ASSERT_NE(next, nullptr);
    ASSERT_FALSE(next->Views().empty());
    EXPECT_NE(dynamic_cast<CViewFormPrincipale*>(next->Views().front()), nullptr);
    EXPECT_EQ(m_app.Core().m_pRunManagerView, next->Views().front());
    EXPECT_EQ(frame->GetChildFrames().size(), 1u);
}

// The laid-out program folder's sample, imported at the first start and
// shown by the Run manager: its run rows take its own texts, and the shipped
// file is never rewritten (no default texts to add). DATA then holds the
// sample and the copy every opening of a run file keeps ("FennoSample.bak",
// the very bytes laid out), nothing else.
TEST_F(RunManagerAppTest, TheLaidOutSampleIsShownWithoutARewrite) {
    const std::string laidOut = testsupport::TempDir::Read(std::string(std::getenv("FENNO_BUILD_PROGRAM_DIR")) +
                                                           "/DATA/FennoSample.zoz");
    ASSERT_TRUE(testsupport::TempDir::Read(SampleRun()) == laidOut);
    const auto [frame, doc] = StartWith({SampleRun()}, 1);
    ASSERT_NE(doc, nullptr);
    CDatabase db;
    ASSERT_TRUE(db.OpenFile(m_program + "/DATABASE/ZozTest_DB_fenno.mdb"));
    std::vector<std::vector<CDBVariant>> rows;
    ASSERT_TRUE(testsupport::EventsUntil("the sample's run rows", [&] {
        rows = db.Query("SELECT NOME_RUN, NOTE_RUN, NOTE_WEATHER FROM TAB_RUN", {});
        return !rows.empty();
    }));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].GetString(), "Run 1");
    EXPECT_EQ(rows[0][1].GetString(), "Six minutes of a simulated kart session.");
    EXPECT_EQ(rows[0][2].GetString(), "Dry track, mild afternoon.");
    EXPECT_TRUE(testsupport::TempDir::Read(SampleRun()) == laidOut) << "the shipped sample was rewritten";
    std::vector<std::string> data;
    for (const auto& entry : fs::directory_iterator(m_program + "/DATA"))
        data.push_back(entry.path().filename().string());
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<std::string>{"FennoSample.bak", "FennoSample.zoz"}));
    EXPECT_TRUE(testsupport::TempDir::Read(m_program + "/DATA/FennoSample.bak") == laidOut);
}

// A second start with a run file that does not exist hands it to the running
// copy, which names it to the user.
TEST_F(RunManagerAppTest, AMissingRunFileHandedToTheRunningCopyIsNamed) {
    const auto [frame, doc] = StartWith({});
    ASSERT_NE(doc, nullptr);
    testsupport::TempDir elsewhere;
    std::atomic<int> exitCode{-1};
    // Ended by timeout(1) past the wait's bound, so that the join below ends too.
    const std::string command =
        "cd '" + elsewhere.Path() +
        "' && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen timeout -k 10 150 '" + m_program +
        "/FennoTrelvo' 'moved away.zoz' >/dev/null 2>&1";
    std::thread second([&] { exitCode = std::system(command.c_str()); });
    const auto ended =
        testsupport::EventsUntil("the second copy's end", [&] { return exitCode.load() != -1; });
    second.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(WEXITSTATUS(exitCode.load()), 0) << "the running copy took the file over";
    EXPECT_EQ(frame->m_nBroughtForward, 1);
    ASSERT_TRUE(testsupport::EventsUntil("the box naming the missing file",
                                         [&] { return !m_boxes.Boxes().empty(); }));
    EXPECT_EQ(m_boxes.Boxes().back().text, "These run files could not be opened:\n" +
                                               fs::canonical(elsewhere.Path()).string() + "/moved away.zoz");
    EXPECT_EQ(frame->GetTrelvoDocument()->GetLoadedCount(), 0);
    EXPECT_FALSE(fs::exists(m_program + "/FileToOpen.kjs"));
}

} // namespace
} // namespace rmtest
