// The program's child windows in its own workspace: the Window menu tiles
// Run laps beside Lap split analysis, tiles one above another and cascades;
// a child window moved by the user opens there again after it was closed
// (read back from FennoTrelvoChildWindows.ini); dragging a corner stops at
// 300 x 200; a maximised window minimised leaves the next one maximised.
// Pictures of the tiled, cascaded, maximised and minimised workspace in
// English and Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/WndMDIChild.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/ui/frames/MdiWorkspace.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

namespace {

namespace fs = std::filesystem;
using namespace trelvo;
using rmtest::ProgramAppTest;

struct Language {
    int number; // 0: no Language.ini, the program's own English
    const char* name;
};
[[maybe_unused]] void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class ChildWindowsAppTest : public ProgramAppTest, public ::testing::WithParamInterface<Language> {
protected:
    ChildWindowsAppTest() : ProgramAppTest("CHILDWINDOWSTEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        fs::remove(Ini());
        if (GetParam().number != 0) {
            if (!fs::exists(testsupport::ShippedTextsFolder() + "/" + GetParam().name + ".tsv"))
                GTEST_SKIP() << "no " << GetParam().name << ".tsv in the text sources";
            std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << GetParam().number << "\n";
        }
        platform::ui::SetCommonDialogs(&m_dialogs);
    }
    void TearDown() override {
        ProgramAppTest::TearDown();
        platform::ui::SetCommonDialogs(nullptr);
    }
    std::string Ini() const { return m_program + "/" + CWndMDIChild::kSettingsFile; }
    std::string Stored(SHORT kind) const {
        char buffer[64] = {};
        GetPrivateProfileString(CWndMDIChild::kSection, ("DimFrame " + std::to_string(kind)).c_str(), "", buffer,
                                sizeof buffer, Ini().c_str());
        return buffer;
    }
    std::string Picture(const std::string& what) const {
        return testsupport::UiOutputFolder() + "/FennoTrelvo-workspace-" + what + "-" + GetParam().name + ".png";
    }

    // The program with the sample run: its four child windows, the main window 1280 x 720.
    CMainFrame* StartWithTheSample() {
        CMainFrame* frame = StartWith({SampleRun()}).frame;
        if (!frame) return nullptr;
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1280, 720);
        // Under a window manager the main window is framed and shown a moment
        // later (later still on a busy machine): the checks start once it is.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QWindow* window = frame->GetSafeHwnd()->windowHandle();
            const auto framed =
                testsupport::EventsUntil("the window manager's frame of the main window", [&] {
                    return window && window->isExposed() && !window->frameMargins().isNull();
                });
            EXPECT_TRUE(framed);
            if (!framed) return nullptr;
        }
        // The frame's timer opens the run views.
        const auto opened = testsupport::EventsUntil("the four run views",
                                                     [&] { return frame->GetChildFrames().size() == 4; });
        EXPECT_TRUE(opened);
        if (!opened) return nullptr;
        return frame;
    }
    static CWndMDIChild* Child(CMainFrame* frame, SHORT kind) {
        for (CMDIChildWnd* c : frame->GetChildFrames())
            if (auto* child = dynamic_cast<CWndMDIChild*>(c); child && child->m_nViewKind == kind) return child;
        return nullptr;
    }
    static CRect Place(CFrameWnd* child) {
        WINDOWPLACEMENT placement;
        EXPECT_TRUE(child->GetWindowPlacement(&placement));
        return placement.rcNormalPosition;
    }
    // The windows' places cover the room exactly: each inside it, none over another, no gap.
    static void ExpectTiled(const std::vector<CRect>& places, const CRect& room) {
        long area = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const CRect& a = places[i];
            EXPECT_TRUE(a.left >= room.left && a.top >= room.top && a.right <= room.right && a.bottom <= room.bottom)
                << i;
            area += static_cast<long>(a.Width()) * a.Height();
            for (std::size_t j = i + 1; j < places.size(); ++j) {
                const CRect& b = places[j];
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                    << i << " overlaps " << j;
            }
        }
        EXPECT_EQ(area, static_cast<long>(room.Width()) * room.Height());
    }

    // The menu bar in sight: shown, as high as its menus, and nothing of the main window laid
    // over it (the toolbars and the workspace start below it).
    static void ExpectMenuBarInSight(CMainFrame* frame, const char* when) {
        auto* main = qobject_cast<QMainWindow*>(frame->GetSafeHwnd());
        ASSERT_NE(main, nullptr);
        const QWidget* menu = main->menuWidget();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible()) << when;
        EXPECT_GE(menu->height(), menu->sizeHint().height()) << when;
        EXPECT_EQ(menu->geometry().top(), 0) << when;
        for (const QToolBar* bar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible()) EXPECT_GT(bar->geometry().top(), menu->geometry().bottom()) << when;
        EXPECT_GT(main->centralWidget()->geometry().top(), menu->geometry().bottom()) << when;
    }

    platform::ui::ScriptedCommonDialogs m_dialogs;
};

TEST_P(ChildWindowsAppTest, TiledSideBySideMovedClosedAndReopenedWhereItWas) {
    CMainFrame* frame = StartWithTheSample();
    ASSERT_NE(frame, nullptr);
    CWndMDIChild* laps = Child(frame, kViewKindRunLaps);
    CWndMDIChild* split = Child(frame, kViewKindSplitAnalysis);
    ASSERT_NE(laps, nullptr);
    ASSERT_NE(split, nullptr);
    // No settings file yet: every kind opened at the default place (the Run manager, maximised
    // as it opened, keeps it as its normal place).
    EXPECT_EQ(Place(laps), CRect(50, 50, 500, 450));
    EXPECT_EQ(Place(Child(frame, kViewKindRunManager)), CRect(50, 50, 500, 450));
    CRect client;
    frame->GetMDIClientRect(&client);
    ASSERT_GT(client.Width(), 900);

    // The Run manager opened maximised and the others fill the workspace as well: tiled they come
    // back as windows; the two run views the user wants to compare stay, the others are minimised.
    BOOL maximized = FALSE;
    frame->MDIGetActive(&maximized);
    EXPECT_TRUE(maximized);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    frame->MDIGetActive(&maximized);
    EXPECT_FALSE(maximized);
    // Minimising hands over to another window: the workspace has its size at once, so that
    // nothing still pending changes the room the tiling and the minimised windows share.
    QWidget* viewport = frame->MdiArea()->viewport();
    Child(frame, kViewKindRunManager)->ShowWindow(SW_MINIMIZE);
    Child(frame, kViewKindRunLoaded)->ShowWindow(SW_MINIMIZE);
    const QSize room = viewport->size();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(viewport->size(), room);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    const int iconTopTiled = Child(frame, kViewKindRunManager)->GetSafeHwnd()->geometry().top();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(viewport->size(), room);
    const CRect lapsTile = Place(laps), splitTile = Place(split);
    // Side by side in tab order (Lap split analysis opened before Run laps), as high as the room
    // above the minimised windows, together as wide as the workspace.
    const int iconTop = Child(frame, kViewKindRunManager)->GetSafeHwnd()->geometry().top();
    EXPECT_EQ(iconTop, iconTopTiled);
    EXPECT_GT(iconTop, client.Height() * 3 / 4);
    EXPECT_EQ(splitTile, CRect(0, 0, client.Width() / 2, iconTop));
    EXPECT_EQ(lapsTile, CRect(client.Width() / 2, 0, client.Width(), iconTop));
    // Tiling moved them: their places are stored.
    EXPECT_EQ(Stored(kViewKindRunLaps), platform::Format("%d 0 %d %d", client.Width() / 2,
                                                          client.Width() - client.Width() / 2, iconTop));
    ASSERT_TRUE(frame->SavePicture(Picture("tiled-vertically")));

    // The user moves Run laps: the place is written at once; closed, the window writes it
    // again, and the frame's timer opens Run laps where it was.
    laps->MoveWindow(120, 40, 520, 360);
    EXPECT_EQ(Stored(kViewKindRunLaps), "120 40 520 360");
    laps->SetWindowText("closed"); // the window, not the one opened again
    laps->SendMessage(WM_CLOSE);
    EXPECT_EQ(Stored(kViewKindRunLaps), "120 40 520 360");
    ASSERT_TRUE(testsupport::EventsUntil("the Run laps view opened again", [&] {
        CWndMDIChild* again = Child(frame, kViewKindRunLaps);
        return again && again->GetWindowText() != "closed";
    }));
    laps = Child(frame, kViewKindRunLaps);
    EXPECT_EQ(Place(laps), CRect(120, 40, 640, 400));
    EXPECT_EQ(laps->GetSafeHwnd()->geometry(), QRect(120, 40, 520, 360));
    // The other kinds keep theirs.
    EXPECT_EQ(Place(split), splitTile);
}

TEST_P(ChildWindowsAppTest, TileOneAboveAnotherCascadeMaximiseAndTheSmallestSize) {
    CMainFrame* frame = StartWithTheSample();
    ASSERT_NE(frame, nullptr);
    std::vector<CFrameWnd*> children;
    for (CMDIChildWnd* c : frame->GetChildFrames()) children.push_back(c);
    ASSERT_EQ(children.size(), 4u);
    auto places = [&] {
        std::vector<CRect> out;
        for (CFrameWnd* c : children) out.push_back(Place(c));
        return out;
    };

    // Four windows one above another would be lower than 200: two columns of two. (The
    // windows were maximised: the workspace is measured once they are not.)
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    CRect client;
    frame->GetMDIClientRect(&client);
    const CRect room(0, 0, client.Width(), client.Height());
    ASSERT_LT(client.Height(), 4 * CWndMDIChild::kMinHeight);
    ExpectTiled(places(), room);
    for (const CRect& r : places()) {
        EXPECT_GE(r.Height(), CWndMDIChild::kMinHeight);
        EXPECT_EQ(r.Width(), client.Width() / 2 + (r.left > 0 ? client.Width() % 2 : 0));
    }
    // Side by side: four fit the width.
    ASSERT_GE(client.Width(), 4 * CWndMDIChild::kMinWidth);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    ExpectTiled(places(), room);
    for (const CRect& r : places()) EXPECT_EQ(r.Height(), client.Height());
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(Picture("tiled")));

    // Cascade: one step apart, the active window in front at the bottom right.
    CMDIChildWnd* active = frame->MDIGetActive();
    ASSERT_NE(active, nullptr);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(frame->MDIGetActive(), active);
    EXPECT_EQ(Place(active).BottomRight(), CPoint(client.Width(), client.Height()));
    std::vector<CRect> cascade = places();
    std::sort(cascade.begin(), cascade.end(), [](const CRect& a, const CRect& b) { return a.left < b.left; });
    const int step = cascade[1].left;
    EXPECT_GT(step, 10);
    for (std::size_t i = 0; i < cascade.size(); ++i) {
        EXPECT_EQ(cascade[i].TopLeft(), CPoint(static_cast<int>(i) * step, static_cast<int>(i) * step));
        EXPECT_EQ(cascade[i].Width(), cascade[0].Width());
    }
    ASSERT_TRUE(frame->SavePicture(Picture("cascaded")));

    // Maximised, the active window fills the workspace under the tabs and keeps its place for later.
    const CRect normal = Place(active);
    active->ShowWindow(SW_SHOWMAXIMIZED);
    platform::ui::ProcessPendingEvents();
    BOOL maximized = FALSE;
    EXPECT_EQ(frame->MDIGetActive(&maximized), active);
    EXPECT_TRUE(maximized);
    CRect workspace;
    frame->GetMDIClientRect(&workspace); // the window's buttons went to the menu bar
    EXPECT_EQ(active->GetSafeHwnd()->geometry(), QRect(0, 0, workspace.Width(), workspace.Height()));
    EXPECT_EQ(Place(active), normal);
    EXPECT_EQ(frame->GetTabTexts().size(), 4u);
    // The menu bar keeps its six menus where they were (relabelled by position).
    EXPECT_EQ(frame->GetMenu()->GetMenuItemCount(), 6);
    ASSERT_TRUE(frame->SavePicture(Picture("maximised")));
    active->ShowWindow(SW_RESTORE);
    EXPECT_EQ(Place(active), normal);

    // Dragging Run laps' corner far up and left stops at 300 x 200; that size is what it leaves.
    CWndMDIChild* laps = Child(frame, kViewKindRunLaps);
    ASSERT_NE(laps, nullptr);
    const CRect before = Place(laps);
    testsupport::DragBottomRightCorner(*laps, -2000, -2000);
    EXPECT_EQ(Place(laps), CRect(before.left, before.top, before.left + 300, before.top + 200));
    testsupport::DragBottomRightCorner(*laps, 40, 25);
    EXPECT_EQ(Place(laps), CRect(before.left, before.top, before.left + 340, before.top + 225));
    laps->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(Stored(kViewKindRunLaps), platform::Format("%d %d 340 225", before.left, before.top));
}

TEST_P(ChildWindowsAppTest, TiledOneAboveAnotherTheInactiveWindowDraggedByItsTitleLeavesTheMenuBar) {
    CMainFrame* frame = StartWithTheSample();
    ASSERT_NE(frame, nullptr);
    // The program is the one the user works in: a press in a child window gives it the focus.
    frame->GetSafeHwnd()->activateWindow();
    ASSERT_TRUE(testsupport::EventsUntil("the main window active",
                                         [&] { return frame->GetSafeHwnd()->isActiveWindow(); }));
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    platform::ui::ProcessPendingEvents();
    ExpectMenuBarInSight(frame, "tiled");
    CWndMDIChild* loaded = Child(frame, kViewKindRunLoaded);
    ASSERT_NE(loaded, nullptr);
    frame->MDIActivate(Child(frame, kViewKindSplitAnalysis));
    platform::ui::ProcessPendingEvents();
    ASSERT_NE(frame->MDIGetActive(), loaded);
    CRect client;
    frame->GetMDIClientRect(&client);

    // Dragged by its title bar, the inactive window becomes the active one and moves; the menu
    // bar stays in sight at once and after everything pending, and the workspace keeps its size.
    const CRect before = Place(loaded);
    ASSERT_TRUE(platform::ui::SimulateTitleBarDrag(loaded, 40, 30));
    EXPECT_NE(Place(loaded).TopLeft(), before.TopLeft());
    ExpectMenuBarInSight(frame, "dragged");
    CRect after;
    frame->GetMDIClientRect(&after);
    EXPECT_EQ(after, client);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(frame->MDIGetActive(), loaded);
    ExpectMenuBarInSight(frame, "dragged, then everything pending");
    frame->GetMDIClientRect(&after);
    EXPECT_EQ(after, client);
    ASSERT_TRUE(frame->SavePicture(Picture("tiled-dragged")));
}

TEST_P(ChildWindowsAppTest, AMaximisedWindowMinimisedLeavesTheNextOneMaximised) {
    CMainFrame* frame = StartWithTheSample();
    ASSERT_NE(frame, nullptr);
    // The Run manager opened maximised; each window the user goes to fills the workspace too.
    const std::vector<CMDIChildWnd*> children = frame->GetChildFrames();
    for (CMDIChildWnd* c : children) frame->MDIActivate(c);
    platform::ui::ProcessPendingEvents();
    CMDIChildWnd* run = Child(frame, kViewKindRunManager);
    ASSERT_NE(run, nullptr);
    frame->MDIActivate(run);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(run->IsZoomed());

    // Minimised twice: each time the window goes and the next one fills the workspace, its tab chosen.
    for (int i = 0; i < 2; ++i) {
        CMDIChildWnd* gone = frame->MDIGetActive();
        ASSERT_NE(gone, nullptr);
        gone->ShowWindow(SW_MINIMIZE);
        platform::ui::ProcessPendingEvents();
        EXPECT_TRUE(gone->IsIconic()) << i;
        EXPECT_FALSE(gone->IsZoomed()) << i;
        BOOL maximized = FALSE;
        CMDIChildWnd* next = frame->MDIGetActive(&maximized);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, gone) << i;
        EXPECT_TRUE(maximized) << i;
        CRect client;
        frame->GetMDIClientRect(&client);
        EXPECT_EQ(next->GetSafeHwnd()->geometry(), QRect(0, 0, client.Width(), client.Height())) << i;
        EXPECT_EQ(frame->GetTabTexts().size(), 4u);
        const QTabBar* tabs = platform::ui::WorkspaceTabs(frame->MdiArea());
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabData(tabs->currentIndex()).value<QObject*>(), next->GetSafeHwnd()) << i;
    }
    ASSERT_TRUE(frame->SavePicture(Picture("minimised")));
}

INSTANTIATE_TEST_SUITE_P(Languages, ChildWindowsAppTest,
                         ::testing::Values(Language{0, "english"}, Language{5, "japanese"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return info.param.name; });

} // namespace
