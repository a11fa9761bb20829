// The main frame's toolbars and logo, the child frames' places and the run
// tabs' close mark, on the program started from a copy of the build's
// program folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/UiOutput.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/controls/XTabCtrl.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/WndMDIChild.h"
#include "analysis/shell/XTabCtrlLapTabs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "platform/Shell.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using namespace trelvo;

using testsupport::EventsUntil;

// Each test starts from a copy of the built program folder, without the main and child frame
// settings files and with a default logo written, so bars and frames begin from their defaults.
class MainFrameBarsTest : public shelltest::SessionSuite<::testing::Test> {
protected:
    void SetUp() override {
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        fs::copy(built, m_program, fs::copy_options::recursive);
        // With the child frame settings removed, ReadFrameRect sees no stored place for any kind.
        fs::remove(m_program + "/" + GetMainIniName());
        fs::remove(m_program + "/" + CWndMDIChild::kSettingsFile);
        ASSERT_TRUE(WriteDefaultLogo(m_program + "/" + GetDefaultLogoName()));
    }
    void TearDown() override {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_app.ExitInstance();
    }
    // Returns null if InitInstance fails. Otherwise the frame is shown at 1100 x 560, and the
    // pending events lay the bars out before a test measures them.
    CMainFrame* Start() {
        if (!m_app.InitInstance()) return nullptr;
        CMainFrame* frame = m_app.MainFrame();
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1100, 560);
        platform::ui::ProcessPendingEvents();
        return frame;
    }
    // The visible toolbars of the top dock bar, in their order along the row.
    static std::vector<CToolBar*> ShownTopBars(CMainFrame* frame) {
        return frame->GetDockBar(AFX_IDW_DOCKBAR_TOP)->GetControlBars(true);
    }
    std::string ChildIni() const { return m_program + "/" + CWndMDIChild::kSettingsFile; }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    ScopedEnv m_domain{"USERDOMAIN", "BARSTEST"};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    platform::RecordingShell m_shell;
    platform::ScopedShell m_shellScope{m_shell};
    CTrelvoApp m_app;
};

TEST_F(MainFrameBarsTest, ViewBarsShowJustRightOfTheMainBarAndTheLogoKeepsClearOfThem) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // All five bars dock at the top; the main bar first, the Run manager's beside it while its view is
    // active.
    for (CToolBar* bar : {&frame->m_mainBar, &frame->m_runLoadedBar, &frame->m_lapChartBar,
                          &frame->m_lapAnalysisBar, &frame->m_runManagerBar}) {
        // Every bar docks at the top and carries the standard toolbar id.
        EXPECT_EQ(frame->GetBarDockId(bar), AFX_IDW_DOCKBAR_TOP);
        EXPECT_EQ(static_cast<UINT>(bar->GetDlgCtrlID()), AFX_IDW_TOOLBAR);
    }
    // The Run manager bar's button images are 60 x 19.
    EXPECT_EQ(frame->m_runManagerBar.GetImageSize(), CSize(60, 19));
    frame->ShowRunManagerToolBar(TRUE);
    platform::ui::ProcessPendingEvents();
    // Only the main bar and then the Run manager bar are visible.
    EXPECT_EQ(ShownTopBars(frame), (std::vector<CToolBar*>{&frame->m_mainBar, &frame->m_runManagerBar}));

    // A view bar shown goes between the main bar and the others; hidden it leaves the row.
    const struct {
        void (CMainFrame::*show)(BOOL);
        CToolBar CMainFrame::*bar;
    } cases[] = {{&CMainFrame::ShowRunLapsToolBar, &CMainFrame::m_lapChartBar},
                 {&CMainFrame::ShowSplitAnalysisToolBar, &CMainFrame::m_lapAnalysisBar},
                 {&CMainFrame::ShowRunLoadedToolBar, &CMainFrame::m_runLoadedBar}};
    // The member pointers pair each show method with its bar, so one loop checks all three.
    for (const auto& c : cases) {
        CToolBar* bar = &(frame->*c.bar);
        (frame->*c.show)(TRUE);
        platform::ui::ProcessPendingEvents();
        EXPECT_TRUE(bar->IsVisible());
        const auto shown = ShownTopBars(frame);
        // Three bars: the main bar, the one just shown, and the Run manager bar still visible from
        // above.
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], &frame->m_mainBar);
        EXPECT_EQ(shown[1], bar);
        CRect main, beside;
        frame->m_mainBar.GetWindowRect(&main);
        bar->GetWindowRect(&beside);
        // Same row, and the bar starts no further left than one pixel inside the main bar's right
        // edge.
        EXPECT_EQ(beside.top, main.top);
        EXPECT_GE(beside.left, main.right - 1);
        (frame->*c.show)(FALSE);
        platform::ui::ProcessPendingEvents();
        // Hiding a view bar must not hide the main bar.
        EXPECT_FALSE(bar->IsVisible());
        EXPECT_TRUE(frame->m_mainBar.IsVisible());
    }

    // The logo: 90 x 39 at the right end of the top dock bar, visible while no bar reaches it.
    frame->ShowRunLapsToolBar(TRUE);
    // At 1440 wide the row leaves room past the bars for the logo.
    frame->MoveWindow(0, 0, 1440, 560);
    platform::ui::ProcessPendingEvents();
    CBitmapButtonLogo& logo = frame->m_logoButton;
    ASSERT_TRUE(logo.GetSafeHwnd());
    EXPECT_EQ(logo.GetParentDockBar(), frame->GetDockBar(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(static_cast<UINT>(logo.GetDlgCtrlID()), CBitmapButtonLogo::kButtonId);
    auto logoPlace = [&] {
        CRect dock, r;
        logo.GetParentDockBar()->GetClientRect(&dock);
        logo.GetWindowRect(&r);
        // Converted to the dock bar's client coordinates so it compares with the dock bar's client
        // rectangle.
        logo.GetParentDockBar()->ScreenToClient(&r);
        return std::make_pair(dock, r);
    };
    auto [dock, r] = logoPlace();
    EXPECT_EQ(r.Width(), 90);
    EXPECT_EQ(r.Height(), 39);
    // Right-aligned less one edge: with dock.right 1400 and an edge of 2, left is 1400 - 90 - 2 =
    // 1308.
    EXPECT_EQ(r.left, dock.right - 90 - GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(r.top, dock.top);
    EXPECT_TRUE(logo.IsWindowVisible());
    const std::string png = testsupport::UiOutputFolder() + "/FennoTrelvo-toolbars-and-logo.png";
    ASSERT_TRUE(frame->SavePicture(png));

    // Narrow enough for the bars to reach the logo: it hides; wide again: it comes back at the right end.
    frame->MoveWindow(0, 0, 650, 560);
    // At 650 wide the main bar and the Run laps bar reach the logo's place.
    platform::ui::ProcessPendingEvents();
    EXPECT_FALSE(logo.IsWindowVisible());
    frame->MoveWindow(0, 0, 1500, 560);
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(logo.IsWindowVisible());
    std::tie(dock, r) = logoPlace();
    EXPECT_EQ(r.left, dock.right - 90 - GetSystemMetrics(SM_CXEDGE));

    // A press on the logo: one message to the main window (the web link), no button click.
    const auto before = m_shell.Calls().size();
    // A click at 20,20 inside the logo. The web link goes through the shell, so FindExecutable
    // calls made after the count in before are counted.
    platform::ui::SimulateClick(&logo, CPoint(20, 20));
    platform::ui::ProcessPendingEvents();
    int browserStarts = 0;
    for (std::size_t i = before; i < m_shell.Calls().size(); ++i)
        if (m_shell.Calls()[i].function == "FindExecutable") ++browserStarts;
    // Exactly one FindExecutable call from the click.
    EXPECT_EQ(browserStarts, 1);
}

TEST_F(MainFrameBarsTest, SavedBarStateIsVerifiedAgainstTheBarsThatExist) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // A name with nothing stored under it counts as valid.
    EXPECT_TRUE(frame->VerifyBarState("Nothing saved"));
    frame->SaveBarState("Bars");
    EXPECT_TRUE(frame->VerifyBarState("Bars"));
    CDockState state;
    ASSERT_TRUE(state.LoadState("Bars"));
    EXPECT_EQ(state.m_arrBarInfo.size(), 5u);
    // A stored bar that the frame does not have.
    WritePrivateProfileString("Bars-Bar2", "BarID", "59999", m_app.m_pszProfileName.c_str());
    // After the BarID in the Bars-Bar2 section is rewritten to 59999, an id no bar of the frame
    // has, verification fails.
    EXPECT_FALSE(frame->VerifyBarState("Bars"));
}

TEST_F(MainFrameBarsTest, ChildFramesReadTheirPlacePerKindAndStayInsideTheWorkspace) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // A frame object that is never created is enough for reading settings, PreCreateWindow and
    // OnGetMinMaxInfo.
    CWndMDIChild probe;
    // No settings file: (50, 50) 450 x 400 for every kind.
    for (SHORT kind : {kViewKindRunManager, kViewKindRunLoaded, kViewKindRunLaps, kViewKindSplitAnalysis}) {
        // SetUp removed the settings file, so every kind gets the defaults.
        const auto r = probe.ReadFrameRect(kind);
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}), std::vector<int>({50, 50, 450, 400}));
    }
    // Damaged values give the per-kind fallback.
    struct Case {
        const char* value;
        std::vector<int> expected;
    } cases[] = {{"0 0 9 9", {80, 80, 450, 400}},
                 {"120 130 333", {80, 80, 450, 400}},
                 {"120 130 500 300", {120, 130, 500, 300}}};
    // Too small a size or only three numbers give kind 3's fallback of 80, 80 with the default
    // size; four valid numbers are read as x, y, width, height.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WritePrivateProfileString("Frames", "DimFrame 3", c.value, ChildIni().c_str());
        const auto r = probe.ReadFrameRect(kViewKindRunLoaded);
        EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}), c.expected);
    }
    // Placed inside the workspace's client area, the size kept.
    CRect client;
    frame->GetMDIClientRect(&client);
    // x 5000 and y -70 are pulled inside the client area: cs.x becomes client.right - 450, cs.y
    // becomes 0, and the size 450 x 400 is kept.
    WritePrivateProfileString("Frames", "DimFrame 4", "5000 -70 450 400", ChildIni().c_str());
    probe.m_nViewKind = kViewKindRunLaps;
    CREATESTRUCT cs;
    ASSERT_TRUE(probe.PreCreateWindow(cs));
    EXPECT_EQ(cs.x, client.right - 450);
    EXPECT_EQ(cs.y, 0);
    EXPECT_EQ(cs.cx, 450);
    EXPECT_EQ(cs.cy, 400);
    // An MDI child with caption, system menu, sizing border and both size boxes.
    EXPECT_EQ(cs.style, WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    MINMAXINFO info;
    probe.OnGetMinMaxInfo(&info);
    // The minimum tracking size is the frame's 300 x 200.
    EXPECT_EQ(info.ptMinTrackSize, CPoint(300, 200));
}

TEST_F(MainFrameBarsTest, TheRunManagerFrameTakesItsTitleIconAndStoredPlaceAndStoresItAgain) {
    ASSERT_TRUE(fs::exists(m_program));
    // Written before Start, so the Run manager frame opened at start reads it. x 20, y 10, width
    // 520, height 330 give the normal rectangle (20, 10, 540, 340).
    WritePrivateProfileString("Frames", "DimFrame -1", "20 10 520 330", ChildIni().c_str());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    auto* child = dynamic_cast<CWndMDIChild*>(frame->GetChildFrames().front());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nViewKind, kViewKindRunManager);
    EXPECT_EQ(child->GetWindowText(), "Run Manager");
    EXPECT_TRUE(child->HasIcon());
    // Its first activation at start has already relabelled the main menu.
    EXPECT_TRUE(child->IsMenuRelabelled());
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(child->GetWindowPlacement(&placement));
    EXPECT_EQ(placement.rcNormalPosition, CRect(20, 10, 540, 340));
    // Closing the Run manager's frame closes the document; its place is stored on the way.
    fs::remove(ChildIni());
    // The settings file was removed just before, so the value read afterwards can only come from
    // the save on closing.
    child->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(GetPrivateProfileString("Frames", "DimFrame -1", "", ChildIni()), "20 10 520 330");
    // The document closes and a new one opens with its Run manager frame; the events run until
    // that has happened.
    ASSERT_TRUE(EventsUntil("a new document with its Run manager", [&] {
        return frame->GetTrelvoDocument() && frame->GetChildFrames().size() == 1;
    }));
}

TEST_F(MainFrameBarsTest, TheCloseMarkUnloadsTheRunOfItsOwnTab) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CTrelvoDoc* doc = frame->GetTrelvoDocument();
    ASSERT_NE(doc, nullptr);
    const std::string second = m_program + "/DATA/SecondCopy.zoz";
    // A second file copied from the sample, so the two loaded runs come from different names.
    fs::copy_file(m_program + "/DATA/FennoSample.zoz", second);
    ASSERT_TRUE(doc->LoadRun(m_program + "/DATA/FennoSample.zoz", -1));
    ASSERT_TRUE(doc->LoadRun(second, -1));
    ASSERT_EQ(doc->GetLoadedCount(), 2);

    // A run view's strip: the document's closable tabs, its close message unloading by the tab's index.
    struct CViewWnd : CWnd {
        using CWnd::OnMessageId;
    } view;
    ASSERT_TRUE(view.CreateChild(nullptr, CRect(0, 0, 700, 80), 0, TRUE));
    CXTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(0, CRect(0, 0, 700, 28), &view, 1400));
    CXTabCtrlLapTabs lapTabs(tabs);
    // SyncLapTabs fills the strip with the document's tabs for the runs-loaded hint.
    doc->Slots().SyncLapTabs(lapTabs, 0, kHintRunsLoaded);
    const int count = tabs.GetItemCount();
    ASSERT_GE(count, 2);
    int lastSlot = -1, lastRun = -1;
    // The last tab belongs to slot 1, the second file; lastRun keeps its run number for the check
    // after unloading.
    ASSERT_EQ(doc->Slots().GetLapTab(lapTabs, count - 1, &lastSlot, &lastRun, 0), 1);
    EXPECT_EQ(lastSlot, 1);
    int unloaded = 0;
    // The strip sends the registered close message to its parent with the tab index in wParam. The
    // handler unloads that tab's run and adds the result to unloaded.
    view.OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCloseTab), [&](WPARAM w, LPARAM) {
        unloaded += doc->UnloadRunOfTab(lapTabs, static_cast<int>(w), 0);
        return LRESULT(0);
    });
    // With the first tab selected, the clicked close mark is on another tab, so the unload has to
    // follow the clicked tab, not the selection.
    tabs.SetCurSel(0);
    CRect zone;
    ASSERT_TRUE(tabs.GetCloseZone(count - 1, &zone));
    // The move comes before the click, putting the pointer over the close zone as a user's pointer
    // would be.
    platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, zone.CenterPoint());
    platform::ui::SimulateClick(&tabs, zone.CenterPoint());
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(unloaded, 1);
    // The run of the clicked tab is gone; the first file's runs are all still shown.
    int slot = -1;
    // No run of SecondCopy.zoz with lastRun's number is loaded any more.
    EXPECT_FALSE(doc->Slots().FindLoadedRun(m_program + "/DATA/", "SecondCopy.zoz", nullptr, lastRun));
    EXPECT_TRUE(doc->Slots().FindLoadedRun(m_program + "/DATA/", "FennoSample.zoz", &slot, -1));
    EXPECT_EQ(slot, 0);
    // After a resync with the runs-unloaded hint the strip has one tab fewer.
    doc->Slots().SyncLapTabs(lapTabs, 0, kHintRunsUnloaded);
    EXPECT_EQ(tabs.GetItemCount(), count - 1);
    ASSERT_TRUE(view.SavePicture(testsupport::UiOutputFolder() + "/XTabCtrl-run-tabs.png"));
}

} // namespace
