// The program's start-up with a copy of the build's program folder: the main
// frame with its menu and toolbars, the sample run loaded, commands routed,
// the frame timer, the instance channel with a second start of the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/wait.h>
#include <thread>

#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/shell/MainFrameCommands.h"
#include "analysis/shell/StaticPicture.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileChangeLock.h"
#include "platform/MessageBox.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using namespace trelvo;

using testsupport::EventsUntil;

class TrelvoAppTest : public shelltest::SessionSuite<::testing::Test> {
protected:
    void SetUp() override {
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::copy(built, m_program, fs::copy_options::recursive);
        fs::remove(m_program + "/" + GetMainIniName()); // a first start, whatever ran in the build's folder
        ASSERT_TRUE(fs::exists(m_program + "/DATA/FennoSample.zoz"));
    }
    void TearDown() override {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_app.ExitInstance();
    }
    std::string Sample() const { return m_program + "/DATA/FennoSample.zoz"; }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    ScopedEnv m_domain{"USERDOMAIN", "APPTEST"};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    CTrelvoApp m_app;
};

TEST_F(TrelvoAppTest, StartsToTheMainFrameWithTheSampleRunLoaded) {
    const bool hadAddList =
        fs::exists(m_program + "/DATA/FileToAdd.kjs") || fs::exists(m_program + "/FileToAdd.kjs");
    m_app.SetArguments({Sample()});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_EQ(frame->GetWindowText(), GetProgramName() + GetReleaseText());
    // Menu 128: six drop-downs, items found by command id.
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 6);
    EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(7), ID_DOWNLOAD);
    EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(9), static_cast<UINT>(ID_APP_EXIT));
    EXPECT_FALSE(menu->GetMenuString(ID_VIEW_RUN_MANAGER, MF_BYCOMMAND).empty());
    // The main toolbar with its texts; the Run Manager bar follows its view.
    EXPECT_EQ(frame->m_mainBar.GetCount(), 5);
    EXPECT_EQ(frame->m_mainBar.GetItemID(4), ID_DOWNLOAD);
    EXPECT_FALSE(frame->m_mainBar.GetButtonText(4).empty());
    // The document with its Run manager, the sample run in slot 1.
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetLoadedCount(), 1);
    EXPECT_EQ(doc->Slots().GetRunFileName(0), "FennoSample.zoz");
    EXPECT_EQ(frame->GetTabTexts(), std::vector<std::string>{"Run Manager"});
    EXPECT_NE(m_app.Core().m_pRunManagerView, nullptr);
    auto* view = dynamic_cast<CRunManagerListView*>(frame->GetActiveView() ? frame->GetActiveView()
                                                                           : doc->Views().front());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Lines().front(), "1: FennoSample.zoz");
    // The first start took in the add list and wrote nothing over the sample.
    if (hadAddList) {
        EXPECT_FALSE(fs::exists(m_program + "/DATA/FileToAdd.kjs"));
    }
    EXPECT_TRUE(m_app.Core().IsFirstStart());

    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1024, 640);
    platform::ui::ProcessPendingEvents();
    const std::string png = testsupport::UiOutputFolder() + "/FennoTrelvo-main-frame.png";
    ASSERT_TRUE(frame->SavePicture(png));
    std::cout << "screenshot: " << png << "\n";

    // Commands: routed to the view (Unload), disabled when nobody handles them.
    EXPECT_TRUE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommandUI(32839).m_bEnabled); // Zoom In
    EXPECT_TRUE(frame->QueryCommandUI(ID_DOWNLOAD).m_bEnabled);
    EXPECT_EQ(frame->QueryCommandUI(ID_VIEW_RUN_MANAGER).m_nCheck, 1);
    const auto modified = fs::last_write_time(Sample());
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    EXPECT_EQ(doc->GetLoadedCount(), 0);
    EXPECT_EQ(view->Lines().front().rfind("1: ", 0), 0u);
    EXPECT_NE(view->Lines().front(), "1: FennoSample.zoz");
    EXPECT_FALSE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    EXPECT_EQ(fs::last_write_time(Sample()), modified); // an unchanged run is not rewritten
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TrelvoAppTest, RunFilesOfTheCommandLineThatDoNotExistAreNamed) {
    // A missing file named relatively is named with its absolute path, with
    // the other missing one; a damaged one is named in its own error box
    // only; the one that exists still loads, once.
    const std::string cwd = fs::current_path().string();
    const std::string gone = m_dir.File("gone.zoz");
    const std::string damaged = m_dir.Write("damaged.zoz", std::string(300, 'Z'));
    m_app.SetArguments({gone, Sample(), damaged, "not here.zoz", Sample()});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetTrelvoDocument(), nullptr);
    EXPECT_EQ(frame->GetTrelvoDocument()->GetLoadedCount(), 1);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    const std::string own = m_boxes.Boxes()[0].text;
    EXPECT_EQ(own.substr(own.find('\n') + 1), damaged) << own;
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(m_boxes.Boxes()[1].text, "These run files could not be opened:\n" + gone + "\n" +
                                           (fs::path(cwd) / "not here.zoz").string());
}

TEST_F(TrelvoAppTest, TheTimerBringsBackTheRunManagerButNotWhileClosing) {
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* first = frame->GetTrelvoDocument();
    ASSERT_NE(first, nullptr);
    // Closing the Run manager (the document's only view) closes the document;
    // within a timer period a new one with its Run manager is there.
    frame->GetChildFrames().front()->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(EventsUntil("a new document with its Run manager", [&] {
        return frame->GetTrelvoDocument() != nullptr && frame->GetChildFrames().size() == 1;
    }));
    EXPECT_EQ(frame->GetTabTexts(), std::vector<std::string>{"Run Manager"});
    // The Run manager command with a document only brings it forward.
    frame->SendMessage(WM_COMMAND, ID_VIEW_RUN_MANAGER);
    EXPECT_EQ(frame->GetChildFrames().size(), 1u);
    // While closing, the timer makes no document.
    frame->m_bClosing = true;
    m_app.CloseAllDocuments(FALSE);
    EXPECT_EQ(frame->GetTrelvoDocument(), nullptr);
    frame->OnTimer(kFrameTimer);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(frame->GetTrelvoDocument(), nullptr);
    EXPECT_TRUE(frame->GetChildFrames().empty());
    frame->m_bClosing = false;
}

TEST_F(TrelvoAppTest, ASecondStartHandsItsRunFileToTheFirstAndEnds) {
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetLoadedCount(), 0);
    // A run file opened from its folder (the second start's working folder), named relatively.
    testsupport::TempDir elsewhere;
    fs::copy_file(Sample(), elsewhere.File("Handed over.zoz"));
    auto start = [&](const std::string& arguments) {
        std::atomic<int> exitCode{-1};
        // Ended by timeout(1) past the wait's bound, so that the join below ends too.
        const std::string command =
            "cd '" + elsewhere.Path() +
            "' && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen timeout -k 10 150 '" + m_program +
            "/FennoTrelvo' " + arguments + " >/dev/null 2>&1";
        std::thread second([&] { exitCode = std::system(command.c_str()); });
        const auto ended = EventsUntil("the second copy's end", [&] { return exitCode.load() != -1; });
        second.join();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(exitCode.load()));
        return WEXITSTATUS(exitCode.load());
    };
    EXPECT_EQ(start("'Handed over.zoz'"), 0);
    ASSERT_TRUE(
        EventsUntil("the main window brought forward", [&] { return frame->m_nBroughtForward == 1; }));
    // Brought forward, the running copy took the file the message carried; no list was written.
    EXPECT_TRUE(EventsUntil("the handed-over run loaded", [&] { return doc->GetLoadedCount() == 1; }));
    EXPECT_EQ(doc->Slots().GetRunFileName(0), "Handed over.zoz");
    EXPECT_FALSE(fs::exists(m_program + "/FileToOpen.kjs"));
    // A second start without a file only brings the first forward.
    EXPECT_EQ(start(""), 0);
    EXPECT_TRUE(
        EventsUntil("the main window brought forward again", [&] { return frame->m_nBroughtForward == 2; }));
    EXPECT_EQ(doc->GetLoadedCount(), 1);
    EXPECT_FALSE(fs::exists(m_program + "/FileToOpen.kjs"));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TrelvoAppTest, StaticPictureShowsThePictureFittedOnWhiteAndStaysWhiteWithout) {
    testsupport::TempDir dir;
    // A square picture, 20 x 20 red.
    CImageDC square(20, 20);
    square.FillSolidRect(CRect(0, 0, 20, 20), RGB(255, 0, 0));
    const std::string path = dir.File("square.png");
    ASSERT_TRUE(square.SavePng(path));
    CStaticPicture picture(path);
    CImageDC wide(200, 100);
    wide.FillSolidRect(CRect(0, 0, 200, 100), RGB(0, 0, 0));
    picture.Paint(wide, CRect(0, 0, 200, 100));
    EXPECT_EQ(wide.GetPixel(10, 50), RGB(255, 255, 255));  // white margin left
    EXPECT_EQ(wide.GetPixel(190, 50), RGB(255, 255, 255)); // and right
    EXPECT_EQ(wide.GetPixel(100, 50), RGB(255, 0, 0));     // the picture centred
    for (const std::string& none :
         {std::string(), dir.File("missing.jpg"), dir.Write("bad.jpg", "no picture")}) {
        picture.SetPicturePath(none);
        picture.Paint(wide, CRect(0, 0, 200, 100));
        EXPECT_EQ(wide.GetPixel(100, 50), RGB(255, 255, 255)) << none;
    }
}

TEST_F(TrelvoAppTest, FrameCommandsOpenTheDialogsAndPreferencesWaitForNoRunLoaded) {
    platform::ui::ScriptedModalDialogs modal;
    platform::ui::SetModalRunner(&modal);
    m_app.SetArguments({Sample()});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->QueryCommandUI(ID_PREFERENCES).m_bEnabled); // a run is loaded
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    EXPECT_TRUE(frame->QueryCommandUI(ID_PREFERENCES).m_bEnabled);
    for (UINT id : {ID_PREFERENCES, ID_LANGUAGE, static_cast<UINT>(ID_APP_ABOUT)})
        frame->SendMessage(WM_COMMAND, id);
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"IDD_PREFERENCES", "IDD_SELLINGUA", "IDD_ABOUTBOX"}));
}

// The split view settings are written back at the program's exit; when
// LapTimeAnalysis.ini cannot be written the user is told once, naming it.
TEST_F(TrelvoAppTest, SplitSettingsNotWrittenAtExitAreTold) {
    const std::string ini = m_program + "/LapTimeAnalysis.ini";
    fs::create_directory(ini); // a folder in the file's place: no write can replace it
    ASSERT_TRUE(m_app.InitInstance());
    ASSERT_EQ(CLapTimeAnalysisSettings::FilePath(), ini);
    CLapTimeAnalysisSettings::SetRowsPerPage(44);
    m_app.m_pMainWnd->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    m_app.ExitInstance();
    EXPECT_EQ(testsupport::BoxTexts(m_boxes),
              std::vector<std::string>{"The settings could not be saved in file '" + ini + "'."});
    EXPECT_TRUE(fs::is_directory(ini));
}

// The split view settings are written at exit in one rewrite of
// LapTimeAnalysis.ini: refused there, the file stays byte for byte as it
// was, never some settings new and others old, and the user is told once,
// naming it.
class SplitSettingsRefusedAtExitTest : public TrelvoAppTest {
protected:
    // Starts the program with the file as a session left it, changes two
    // settings (one as long as before, one longer) and ends the program.
    void StartChangeAndEnd(const std::function<void()>& beforeExit) {
        m_dir.Write("program/LapTimeAnalysis.ini", m_before);
        ASSERT_TRUE(m_app.InitInstance());
        CLapTimeAnalysisSettings::SetRowsPerPage(44);
        CLapTimeAnalysisSettings::SetBestLapColor(0x123456);
        beforeExit();
        m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_app.ExitInstance();
    }
    // Told once naming the file, and after it why, where the write was
    // refused for its lock.
    void ExpectToldAndUnchanged(const std::string& why = "") {
        EXPECT_EQ(testsupport::BoxTexts(m_boxes),
                  std::vector<std::string>{"The settings could not be saved in file '" + m_ini + "'." + why});
        EXPECT_EQ(testsupport::TempDir::Read(m_ini), m_before);
    }
    const std::string m_ini = m_program + "/LapTimeAnalysis.ini";
    const std::string m_before = "[Printouts]\r\nrows_per_page=30\r\ncols_per_page=10\r\nfont_height=32\r\n"
                                 "[Logic]\r\nlogic=0\r\n[Format]\r\nbestlap_color=255\r\nbestlap_bold=1\r\n"
                                 "bestsplit_color=16711680\r\nbestsplit_bold=1\r\nbestdone_color=65535\r\n"
                                 "statistics_color=20480\r\nisto_backgnd_color=13619151\r\n"
                                 "isto_foregnd_pos_color=200\r\nisto_foregnd_neg_color=51200\r\n"
                                 "isto_statist_color=13619151\r\n";
};

TEST_F(SplitSettingsRefusedAtExitTest, OnADiskWithRoomForTheFileOnlyAsItWas) {
    // The program folder's disk has room for the file at its old size: a
    // rewrite with the first setting only would fit, the whole does not.
    StartChangeAndEnd([&] { platform::SimulateFullDisk(m_program, m_before.size()); });
    platform::SimulateFullDisk("", 0);
    ExpectToldAndUnchanged();
}

TEST_F(SplitSettingsRefusedAtExitTest, WhileAnotherProgramKeepsTheFileLocked) {
    const pid_t holder = testsupport::ChildHoldingLockFile(platform::FileChangeLock::LockPathFor(m_ini));
    ASSERT_GT(holder, 0) << "another program holding the settings file's lock";
    platform::ManualClock clock; // the exit's wait for the lock runs at once
    std::optional<platform::ScopedClock> waitsAtOnce;
    StartChangeAndEnd([&] { waitsAtOnce.emplace(clock); });
    waitsAtOnce.reset();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ExpectToldAndUnchanged("\nthe lock file " + platform::FileChangeLock::LockPathFor(m_ini) +
                           " is held by another process");
}

} // namespace

namespace {
// A stand-in run view: counts its hints.
class CTestRunView : public CView {
public:
    DECLARE_DYNCREATE(CTestRunView)
    void OnUpdate(CView*, LPARAM hint, CObject*) override { m_hints.push_back(hint); }
    std::vector<LPARAM> m_hints;
};
IMPLEMENT_DYNCREATE(CTestRunView, CView)
} // namespace

TEST_F(TrelvoAppTest, LoadingARunOpensTheRegisteredRunViewsAndUnloadingTheLastClosesThem) {
    CTrelvoApp::SetRunViewClass(kViewKindRunLaps, RUNTIME_CLASS(CTestRunView));
    struct Reset {
        ~Reset() { CTrelvoApp::SetRunViewClass(kViewKindRunLaps, nullptr); }
    } reset;
    EXPECT_EQ(CTrelvoApp::GetRunViewClass(kViewKindRunLoaded), nullptr);
    EXPECT_EQ(CTrelvoApp::GetRunViewClass(9), nullptr);
    m_app.SetArguments({Sample()});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetLoadedCount(), 1);
    // One frame of kind 4 beside the Run manager; kinds without a class make none.
    ASSERT_EQ(frame->GetChildFrames().size(), 2u);
    CTestRunView* runView = nullptr;
    for (CView* view : doc->Views())
        if (auto* v = dynamic_cast<CTestRunView*>(view)) runView = v;
    ASSERT_NE(runView, nullptr);
    auto* child = dynamic_cast<CWndMDIChild*>(runView->GetParentFrame());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nViewKind, kViewKindRunLaps);
    EXPECT_FALSE(doc->EnsureRunView(kViewKindRunLaps)); // already shown
    EXPECT_FALSE(doc->EnsureRunView(kViewKindRunLoaded));
    EXPECT_EQ(frame->GetChildFrames().size(), 2u);
    // The timer keeps it; unloading the last run closes it, the Run manager stays.
    frame->OnTimer(kFrameTimer);
    EXPECT_EQ(frame->GetChildFrames().size(), 2u);
    doc->UnloadRun(0, -1);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->GetLoadedCount(), 0);
    ASSERT_TRUE(EventsUntil("the run views closed", [&] { return frame->GetChildFrames().size() == 1; }));
    EXPECT_EQ(frame->GetTrelvoDocument(), doc);
}

namespace {

// A stand-in run view that prints one page and notes the page it was given.
class CPrintingRunView : public CView {
public:
    DECLARE_DYNCREATE(CPrintingRunView)
    CPrintingRunView() {
        OnCommandId(ID_FILE_PRINT, [this] { OnFilePrint(); });
        OnCommandId(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    }
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        info->SetMaxPage(1);
        return DoPreparePrinting(info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        m_pages.push_back(info->m_rectDraw);
        dc->TextOut(info->m_rectDraw.left + 100, info->m_rectDraw.top + 100, "Lap 1");
    }
    std::vector<CRect> m_pages;
};
IMPLEMENT_DYNCREATE(CPrintingRunView, CView)

// The printer dialogs: the print setup answers with a landscape PDF printer;
// the Print dialog keeps what it is offered. Each notes what it was offered.
class PrinterDialogs : public platform::ui::ScriptedCommonDialogs {
public:
    BOOL ChoosePrinter(CWnd*, QPrinter& printer) override {
        offered.push_back({printer.outputFileName().toStdString(),
                           printer.pageLayout().orientation() == QPageLayout::Landscape});
        return TRUE;
    }
    BOOL SetupPrinter(CWnd*, QPrinter& printer) override {
        setups.push_back({printer.outputFileName().toStdString(),
                          printer.pageLayout().orientation() == QPageLayout::Landscape});
        if (nextChoice.empty()) return answer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(nextChoice));
        printer.setPageOrientation(QPageLayout::Landscape);
        nextChoice.clear();
        return TRUE;
    }
    void ShowPrintPreview(QPrintPreviewDialog& preview) override {
        previewLandscape.push_back(preview.printer()->pageLayout().orientation() == QPageLayout::Landscape);
        ScriptedCommonDialogs::ShowPrintPreview(preview);
    }
    struct Offer {
        std::string file;
        bool landscape;
    };
    std::vector<Offer> offered;
    std::vector<Offer> setups;
    std::vector<bool> previewLandscape;
    std::string nextChoice;
    BOOL answer = TRUE;
};

} // namespace

TEST_F(TrelvoAppTest, ThePrinterChosenInPrintSetupIsTheOnePrintAndPreviewUse) {
    CTrelvoApp::SetRunViewClass(kViewKindRunLaps, RUNTIME_CLASS(CPrintingRunView));
    struct Reset {
        ~Reset() { CTrelvoApp::SetRunViewClass(kViewKindRunLaps, nullptr); }
    } reset;
    PrinterDialogs printers;
    platform::ui::SetCommonDialogs(&printers);
    struct Restore {
        ~Restore() { platform::ui::SetCommonDialogs(nullptr); }
    } restore;
    m_app.SetArguments({Sample()});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CPrintingRunView* view = nullptr;
    for (CView* v : frame->GetTrelvoDocument()->Views())
        if (auto* printing = dynamic_cast<CPrintingRunView*>(v)) view = printing;
    ASSERT_NE(view, nullptr);
    frame->MDIActivate(view->GetParentFrame());
    platform::ui::ProcessPendingEvents();

    // File -> Printer setup is the application's, enabled whatever view is
    // active; it is the print setup, not the Print dialog, and prints nothing.
    ASSERT_TRUE(frame->QueryCommandUI(ID_FILE_PRINT_SETUP).m_bEnabled);
    const std::string pdf = m_dir.File("setup.pdf");
    printers.nextChoice = pdf;
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    ASSERT_EQ(printers.setups.size(), 1u);
    EXPECT_FALSE(printers.setups[0].landscape); // nothing chosen before
    EXPECT_TRUE(printers.offered.empty());
    EXPECT_TRUE(view->m_pages.empty());
    EXPECT_FALSE(fs::exists(pdf));

    // Print offers the chosen printer and prints on it, in its orientation.
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    ASSERT_EQ(printers.offered.size(), 1u);
    EXPECT_EQ(printers.offered[0].file, pdf);
    EXPECT_TRUE(printers.offered[0].landscape);
    ASSERT_EQ(view->m_pages.size(), 1u);
    EXPECT_GT(view->m_pages[0].Width(), view->m_pages[0].Height());
    EXPECT_TRUE(fs::exists(pdf));

    // The preview lays the pages out for it as well.
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(printers.previewLandscape, std::vector<bool>{true});
    ASSERT_GE(view->m_pages.size(), 2u);
    EXPECT_GT(view->m_pages.back().Width(), view->m_pages.back().Height());

    // Setup cancelled keeps the earlier choice.
    printers.answer = FALSE;
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    ASSERT_EQ(printers.setups.size(), 2u);
    EXPECT_EQ(printers.setups[1].file, pdf);
    EXPECT_TRUE(printers.setups[1].landscape);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(printers.previewLandscape, (std::vector<bool>{true, true}));
}

TEST_F(TrelvoAppTest, QuittingWithAChangedRunThatCannotBeWrittenLetsTheUserStay) {
    // The run file is copied so that the sample stays as built.
    const std::string run = m_program + "/DATA/Changed.zoz";
    fs::copy_file(Sample(), run);
    m_app.SetArguments({run});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetLoadedCount(), 1);
    doc->Slots().SetRunChanged(0);
    // The file cannot be written, not even by root: a folder stands in its place.
    fs::remove(run);
    fs::create_directories(run + "/in-the-way");

    // No: the program stays, the run loaded and still changed.
    m_boxes.Answer(IDNO);
    frame->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const auto box = m_boxes.Boxes()[0];
    EXPECT_NE(box.text.find("'" + run + "'"), std::string::npos) << box.text; // the file is named
    EXPECT_NE(box.text.find("Error writing file."), std::string::npos) << box.text;
    EXPECT_EQ(box.type & 0x0F, static_cast<UINT>(MB_YESNO));
    ASSERT_EQ(m_app.MainFrame(), frame);
    EXPECT_EQ(frame->GetTrelvoDocument(), doc);
    EXPECT_EQ(doc->GetLoadedCount(), 1);
    EXPECT_TRUE(doc->Slots().Slot(0).GetChanged());
    // The Run manager's frame, which closes the document, asks the same.
    m_boxes.Answer(IDNO);
    frame->GetChildFrames().front()->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(frame->GetTrelvoDocument(), doc);

    // Once the file can be written the close saves it without a question.
    fs::remove_all(run);
    fs::copy_file(Sample(), run);
    const auto before = fs::last_write_time(run);
    frame->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_app.MainFrame(), nullptr);
    EXPECT_TRUE(fs::is_regular_file(run));
    EXPECT_NE(fs::last_write_time(run), before); // written on the way out
}

TEST_F(TrelvoAppTest, QuittingAnywayLeavesTheUnwritableRunAsItWas) {
    const std::string run = m_program + "/DATA/Changed.zoz";
    fs::copy_file(Sample(), run);
    m_app.SetArguments({run});
    ASSERT_TRUE(m_app.InitInstance());
    CMainFrame* frame = m_app.MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->GetTrelvoDocument()->Slots().SetRunChanged(0);
    fs::remove(run);
    fs::create_directories(run + "/in-the-way");
    m_boxes.Answer(IDYES);
    frame->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u); // asked once, no second error
    EXPECT_EQ(m_app.MainFrame(), nullptr);
    EXPECT_TRUE(fs::is_directory(run + "/in-the-way"));
}
