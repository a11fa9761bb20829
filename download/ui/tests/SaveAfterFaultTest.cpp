// The download program after a fault, through its windows: a logger whose
// identification fails is named in the main dialog as on the command line;
// a save the tests database refuses leaves nothing, and the retry saves one
// run file, one image copy and one row under the name typed; a full disk
// keeps the downloaded data in DATA under a name no later download takes;
// a retry after a time-out never waits without bound for the stalled worker.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "download/foundations/GestioneLingue.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/DownloadWorker.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/SimulatedDisk.h"
#include "platform/Text.h"
#include "platform/db/Database.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/WaitFor.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveAfterFault : public dlui::DownloadUiTest {
protected:
    std::string Data() const { return Program() + "/DATA/"; }
    static std::string CopyExtension(int model) { return model == 311 ? ".dat" : ".imd"; }
    std::string DownloadedFile(int model) const {
        return Program() + "/" + (model == 311 ? kPageFileName : kImageFileName);
    }
};

// A logger whose device opens but whose identification record cannot be
// read: the main dialog names it with the command line's sentence, in the
// program's language, with the error icon, opens no download dialog, and
// the program ends.
TEST_F(SaveAfterFault, AnIdentificationFailureIsNamedAsOnTheCommandLine) {
    CScarvonApp app;
    struct Case {
        int model;
        int shortRead, failRead, emptyRead, slowCommand;
    };
    const Case cases[] = {
        {320, 5, -1, -1, -1}, {320, -1, 3, -1, -1}, {320, -1, -1, 3, -1},
        {320, -1, -1, -1, 0}, {311, 1, -1, -1, -1},
    };
    const auto attach = [&](const Case& c) {
        platform::SimulatedUsbBus::DetachAll();
        auto attached = Attach(c.model);
        attached->Faults().shortRead = c.shortRead;
        attached->Faults().failRead = c.failRead;
        attached->Faults().emptyRead = c.emptyRead;
        attached->Faults().slowCommand = c.slowCommand;
    };
    std::string english;
    for (LONG language : {1L, 5L}) {
        const testsupport::ScopedProgramLanguage scoped(dlui::ProgramLanguage(), language);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", model " << c.model << ", short "
                                            << c.shortRead << ", fail " << c.failRead << ", empty "
                                            << c.emptyRead << ", slow " << c.slowCommand);
            attach(c);
            const std::size_t before = boxes.Boxes().size();
            modals.Add([](CDialog& d) {
                d.SendMessage(WM_TIMER, kDetectTimer, 0); // finds the logger, cannot identify it
                d.SendMessage(WM_TIMER, kDetectTimer, 0); // the program ends
            });
            CScarvonDlg main;
            DoMainDialog(main);
            EXPECT_TRUE(main.IsEnded());
            EXPECT_EQ(main.LastDialogKind(), 0);
            const auto shown = boxes.Boxes();
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_NE(shown.back().type & MB_ICONERROR, 0u);

            // The command line's download over the same fault says the same.
            attach(c);
            DownloadAndSaveRequest request;
            request.loggerWaitMs = 0;
            const DownloadAndSaveOutcome outcome = DownloadAndSave(request);
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(shown.back().text, outcome.error);
            if (language == 1) {
                EXPECT_EQ(shown.back().text, "The logger did not answer with its identification: reading its "
                                             "identification record failed.");
                english = shown.back().text;
            } else {
                EXPECT_EQ(shown.back().text, IdentificationFailedText());
                EXPECT_NE(shown.back().text, english);
                EXPECT_EQ(shown.back().text.find("DOWNLOAD WINDOW"), std::string::npos);
            }
        }
    }
    EXPECT_TRUE(FilesWith(Data(), "").empty());
}

// The tests database held by another connection at OK: refused at once (the
// connection's busy time-out set to none), told in one box shown without the
// wait cursor; the test is not recorded, and what the save wrote is taken
// back. Held again at the next OK with the product's time-out: the save
// waits for it under the wait cursor and, once it is free, saves one run
// file, one image copy and one row, named as typed.
class LockedTestsDb : public SaveAfterFault, public testing::WithParamInterface<int> {};

TEST_P(LockedTestsDb, TheRetrySavesOnePairUnderTheNameTyped) {
    const int model = GetParam();
    CScarvonApp app;
    Attach(model);
    CDatabase holder;
    ASSERT_TRUE(holder.OpenFile(Program() + "/DATABASE/ZozTest_DB_fenno.mdb"));
    ASSERT_TRUE(holder.BeginTrans()); // the write lock, as another program takes it
    // Whether the wait cursor shows as each box comes, the boxes kept by the fixture's.
    struct CursorAtBoxes : platform::IMessageBoxHandler {
        explicit CursorAtBoxes(platform::ScriptedMessageBoxes& boxes) : boxes(boxes) {}
        int Show(const platform::MessageBoxRequest& box) override {
            cursor.push_back(platform::ui::WaitCursorShown());
            return boxes.Show(box);
        }
        platform::ScriptedMessageBoxes& boxes;
        std::vector<bool> cursor;
    } cursorAtBoxes(boxes);
    platform::SetMessageBoxHandler(&cursorAtBoxes);
    RunMainDialog([&](CDlg_PargaraNew& dlg) {
        dlui::ServeDownload(dlg);
        ASSERT_TRUE(dlg.Process().m_bDataReady);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("lockedG");
        CDatabase& connection = dlg.TestsDb().m_dbMain;
        connection.SetBusyTimeout(0);
        const std::size_t before = BoxTexts().size();
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(platform::ui::WaitCursorShown());
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::RowNotWritten);
        EXPECT_EQ(dlg.MemoryCleared(), 0);
        // One box, with the cause and where the downloaded data is kept, not
        // under the wait cursor; nothing else left in DATA.
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(cursorAtBoxes.cursor, std::vector<bool>{false}) << "the box under the wait cursor";
        EXPECT_NE(texts.back().find("did not accept the test lockedG"), std::string::npos) << texts.back();
        const std::string kept = "lockedG_kept" + CopyExtension(model);
        EXPECT_NE(texts.back().find("The downloaded data is kept in " + Data() + kept + "."), std::string::npos)
            << texts.back();
        EXPECT_EQ(FilesWith(Data(), ""), std::vector<std::string>{kept});

        // While the next save waits for the database the wait cursor shows;
        // it is looked at from another thread, as the window's thread waits,
        // which then lets the database go.
        connection.SetBusyTimeout(CDatabase::kBusyTimeoutMs);
        const long waits = connection.GetLockWaits();
        bool cursorWhileWaiting = false;
        std::thread watcher([&] {
            const ::testing::AssertionResult waited =
                testsupport::WaitFor("the save to wait for the held tests database",
                                     [&] { return connection.GetLockWaits() > waits; });
            EXPECT_TRUE(waited) << waited.message();
            cursorWhileWaiting = platform::ui::WaitCursorShown() && BoxTexts().size() == before + 1;
            EXPECT_TRUE(holder.Rollback());
        });
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        watcher.join();
        holder.Close();
        EXPECT_TRUE(cursorWhileWaiting) << "the wait cursor while the save waited for the tests database";
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
        EXPECT_EQ(dlg.TestName(), "lockedG");
        EXPECT_TRUE(dlg.IsEnded());
    });
    platform::SetMessageBoxHandler(&boxes);
    EXPECT_EQ(FilesWith(Data(), ""), (std::vector<std::string>{"lockedG" + CopyExtension(model), "lockedG.zoz",
                                                               "lockedG_kept" + CopyExtension(model)}));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].NOME_PROVA, "lockedG");
    EXPECT_EQ(rows[0].NOME_FILE, "lockedG.zoz");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, LockedTestsDb, testing::Values(320, 311));

// A full disk where the run file goes, at the image copy and at the run file,
// in both families: the message names the data kept in DATA, the test's own
// name holds nothing, and a later download leaves the kept data as it was.
TEST_F(SaveAfterFault, AFullDiskKeepsTheDataUnderANameNoDownloadTakes) {
    CScarvonApp app;
    struct Case {
        int model;
        bool copyFits; // the disk fills while the run file is written
    };
    int index = 0;
    for (const Case c : {Case{320, false}, Case{320, true}, Case{311, false}, Case{311, true}}) {
        SCOPED_TRACE(testing::Message() << c.model << (c.copyFits ? " run file" : " copy"));
        const std::string name = "full" + std::to_string(index);
        const std::string kept = Data() + name + "_kept" + CopyExtension(c.model);
        std::string keptBytes;
        platform::SimulatedUsbBus::DetachAll();
        Attach(c.model);
        RunMainDialog([&](CDlg_PargaraNew& dlg) {
            dlui::ServeDownload(dlg);
            ASSERT_TRUE(dlg.Process().m_bDataReady);
            fs::create_directories(Data());
            const std::string downloaded = ReadFileBytes(DownloadedFile(c.model));
            ASSERT_FALSE(downloaded.empty());
            platform::SimulateFullDisk(Data(), c.copyFits ? downloaded.size() + 64 : 0);
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name);
            const std::size_t before = BoxTexts().size();
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            platform::SimulateFullDisk(std::string(), 0);
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::DiskFull);
            EXPECT_FALSE(dlg.IsEnded());
            const std::vector<std::string> texts = BoxTexts();
            ASSERT_EQ(texts.size(), before + 1) << "one box for the fault";
            EXPECT_NE(texts[before].find("No space left on the device"), std::string::npos) << texts[before];
            EXPECT_NE(texts[before].find("The downloaded data is kept in " + kept + "."), std::string::npos)
                << texts[before];
            keptBytes = ReadFileBytes(kept);
            EXPECT_EQ(keptBytes, downloaded);
            for (const char* extension : {".zoz", ".imd", ".dat"})
                EXPECT_FALSE(fs::exists(Data() + name + extension)) << extension;
            boxes.Answer(IDYES);
            dlg.OnCancel();
        });
        // A second download, saved under the kept file's name even: it is taken.
        platform::SimulatedUsbBus::DetachAll();
        Attach(c.model);
        boxes.Answer(IDYES); // the numbered name offered for the taken one
        RunMainDialog([&](CDlg_PargaraNew& dlg) {
            dlui::ServeDownload(dlg);
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name + "_kept");
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
            EXPECT_EQ(dlg.TestName(), name + "_kept_001");
        });
        EXPECT_EQ(ReadFileBytes(kept), keptBytes);
        ++index;
    }
}

// A retry after a time-out on a stalled transfer: the worker that never
// answers is not waited for without bound. The run list that timed out
// closes; in the next one "Download sel." refuses to start within the bound
// and says why, and the window answers while the stalled worker still hangs.
TEST_F(SaveAfterFault, ARetryAfterATimeOutDoesNotWaitForTheStalledWorker) {
    CScarvonApp app;
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    DownloadWorkerProc stalled = [&](CThreadDwldMsg& status) {
        ++started;
        status.SetWorkerStarted(status.GetUiStarted());
        // A transfer that hangs and answers neither the time-out nor the cancel.
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    modals.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_InfoRun&>(d);
        dlui::DriveInfoRunDownload(dlg);
        EXPECT_TRUE(dlg.IsEnded());
    });
    {
        CDlg_InfoRun first("", nullptr, stalled);
        first.SetLoggerRuns(
            {dlui::RunTableEntry("Anna", "Alpha", 1)}); // one run: its download starts at once
        EXPECT_EQ(first.DoModal(), IDCANCEL);
    }
    ASSERT_EQ(started.load(), 1);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back().rfind("TIME  OUT  ERROR", 0), 0u) << BoxTexts().back();
    ASSERT_FALSE(WaitForDownloadWorker(0)) << "the stalled worker hangs on";

    bool answered = false;
    std::size_t before = 0;
    modals.Add([&](CDialog& d) {
        // The window paints and answers its messages while the worker hangs.
        EXPECT_FALSE(testsupport::Screenshot(d, "download-retry-after-time-out").empty());
        answered = d.IsWindow() != FALSE;
        before = BoxTexts().size();
        d.GetDlgItemAs<CButton>(IDC_IR_SELECT_ALL)->Click();
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        // Refused within the bound: no second worker, the reason told.
        EXPECT_EQ(started.load(), 1);
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.back(), "Failure on starting download operation.\n" + EarlierDownloadRunningText());
        if (!d.IsEnded()) d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    {
        CDlg_InfoRun retry("", nullptr, stalled);
        retry.SetLoggerRuns(
            {dlui::RunTableEntry("Anna", "Alpha", 1),
             dlui::RunTableEntry("Anna", "Alpha", 2)}); // two runs: "Download sel." starts them
        EXPECT_EQ(retry.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(started.load(), 1);
    release = true;
    EXPECT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the stalled worker's end";
}

} // namespace
