// The run tabs of the Lap split analysis and Run laps windows when the Window
// menu tiles the program's four child windows (each window then small, the
// tabs wider than it) with a test of two runs loaded, in languages whose
// "Run compare" tab is of different widths: the tab row stays at the top of
// each view, nothing lies over it, its scroll arrows stay in the row, and a
// click on each tab (scrolled into sight with the arrows where it does not
// fit) switches the run the view shows. Pictures of the tiled workspace. The
// suite runs again with real windows placed by a window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/ui/windows/Input.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

#include <QGuiApplication>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

struct Language {
    int number; // 0: no Language.ini, the program's own English
    const char* name;
};
[[maybe_unused]] void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

// One run view's tab strip and what the view shows of the current run.
struct RunView {
    const char* name;
    CView* view;
    CXTabCtrl* tabs;
};

class TiledRunTabsAppTest : public ProgramAppTest, public ::testing::WithParamInterface<Language> {
protected:
    TiledRunTabsAppTest() : ProgramAppTest("TILEDRUNTABSTEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        if (GetParam().number != 0) {
            if (!fs::exists(testsupport::ShippedTextsFolder() + "/" + GetParam().name + ".tsv"))
                GTEST_SKIP() << "no " << GetParam().name << ".tsv in the text sources";
            std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << GetParam().number << "\n";
        }
    }

    // A rectangle of the tab strip in the view's coordinates.
    static CRect InView(const RunView& v, CRect r) {
        CRect strip;
        v.tabs->GetWindowRect(&strip);
        v.view->ScreenToClient(&strip);
        r.OffsetRect(strip.left, strip.top);
        return r;
    }
    static CRect TabInView(const RunView& v, int tab) {
        CRect r;
        EXPECT_TRUE(v.tabs->GetItemRect(tab, &r)) << tab;
        return InView(v, r);
    }
    // Whether the widget the user meets at a point of the view is the tab strip or a part of it.
    static bool StripOnTopAt(const RunView& v, CPoint p) {
        const QWidget* hit = v.view->GetSafeHwnd()->childAt(p.x, p.y);
        const QWidget* strip = v.tabs->GetSafeHwnd();
        return hit && (hit == strip || strip->isAncestorOf(hit));
    }
    // A part of the tab strip (a scroll arrow) in the view's coordinates.
    static CRect PartInView(const RunView& v, const QWidget* part) {
        const QPoint at = part->mapTo(v.tabs->GetSafeHwnd(), QPoint(0, 0));
        return InView(v, CRect(at.x(), at.y(), at.x() + part->width(), at.y() + part->height()));
    }
    // The strip's scroll arrows in sight.
    static std::vector<QToolButton*> Arrows(const RunView& v) {
        std::vector<QToolButton*> out;
        for (QToolButton* b : v.tabs->GetSafeHwnd()->findChildren<QToolButton*>())
            if (b->isVisible()) out.push_back(b);
        return out;
    }

    // The tab row in sight: as high as its tabs, at the top of the view and inside it (the
    // layout hides the strip's outer line outside the view), nothing of the view over it, and
    // its scroll arrows, where the tabs do not fit, in the row.
    static void ExpectTabRowInSight(const RunView& v, const std::string& when) {
        SCOPED_TRACE(std::string(v.name) + ", " + when);
        ASSERT_GE(v.tabs->GetItemCount(), 3);
        CRect row = TabInView(v, 0);
        for (int i = 1; i < v.tabs->GetItemCount(); ++i) {
            const CRect tab = TabInView(v, i);
            row.SetRect(std::min(row.left, tab.left), std::min(row.top, tab.top),
                        std::max(row.right, tab.right), std::max(row.bottom, tab.bottom));
        }
        CRect client;
        v.view->GetClientRect(&client);
        ASSERT_TRUE(v.tabs->IsWindowVisible());
        ASSERT_GT(row.Height(), 0);
        EXPECT_LE(row.top, client.top + 1);
        const CRect shown(std::max(row.left, client.left), std::max(row.top, client.top),
                          std::min(row.right, client.right), std::min(row.bottom, client.bottom));
        ASSERT_FALSE(shown.IsRectEmpty());
        EXPECT_GE(shown.Height(), row.Height() - 1);
        EXPECT_EQ(shown.left, client.left);
        // Every point of the row inside the view shows the row.
        for (int x = shown.left; x < shown.right; ++x)
            for (int y : {static_cast<int>(shown.top), static_cast<int>(row.CenterPoint().y),
                          static_cast<int>(shown.bottom) - 1})
                if (!StripOnTopAt(v, CPoint(x, y))) {
                    ADD_FAILURE() << "something lies over the tab row at " << x << ", " << y;
                    return;
                }
        // Tabs wider than the strip scroll with arrows at the row's right end, in the row and
        // in the view (but for the line the layout hides).
        CRect strip;
        v.tabs->GetClientRect(&strip);
        const std::vector<QToolButton*> arrows = Arrows(v);
        EXPECT_EQ(!arrows.empty(), row.Width() > strip.Width()) << "arrows: " << arrows.size();
        for (QToolButton* b : arrows) {
            const CRect r = PartInView(v, b);
            EXPECT_TRUE(r.top >= row.top && r.bottom <= row.bottom && r.left >= client.left &&
                        r.right <= client.right + 1)
                << "a scroll arrow at " << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
        }
    }

    // Clicks the tab as a user does: where it lies behind the row's end, the arrows scroll it
    // into sight first; then a click on its middle.
    static void ClickTab(const RunView& v, int tab) {
        SCOPED_TRACE(std::string(v.name) + ", tab " + std::to_string(tab));
        for (int round = 0;; ++round) {
            const CPoint middle = TabInView(v, tab).CenterPoint();
            const QWidget* hit = v.view->GetSafeHwnd()->childAt(middle.x, middle.y);
            if (StripOnTopAt(v, middle) && !qobject_cast<const QToolButton*>(hit)) break;
            ASSERT_LT(round, 20) << "the tab never came into sight";
            CRect client;
            v.view->GetClientRect(&client);
            const Qt::ArrowType towards = middle.x >= client.Width() / 2 ? Qt::RightArrow : Qt::LeftArrow;
            QToolButton* arrow = nullptr;
            for (QToolButton* b : Arrows(v))
                if (b->arrowType() == towards) arrow = b;
            ASSERT_NE(arrow, nullptr) << "no arrow to scroll the tab into sight";
            platform::ui::SimulateClick(v.view, PartInView(v, arrow).CenterPoint());
            platform::ui::ProcessPendingEvents();
        }
        platform::ui::SimulateClick(v.view, TabInView(v, tab).CenterPoint());
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(v.tabs->GetCurSel(), tab);
    }
};

// What the view shows: the runs and laps of the split table's lap rows ("run index.lap
// index", each once), or the number of the lap list's rows.
std::string Shown(const RunView& v) {
    std::string out;
    if (auto* split = dynamic_cast<CViewFormIstotempi*>(v.view)) {
        std::set<std::string> laps;
        for (int r = 0; r < split->m_list.GetItemCount(); ++r)
            if (const tagSPLIT_ROW row = split->GetRowKey(r); row.kind == tagSPLIT_ROW::kLap)
                laps.insert(std::to_string(row.run) + "." + std::to_string(row.lap));
        for (const std::string& lap : laps)
            out += (out.empty() ? "" : " ") + lap;
    } else if (auto* laps = dynamic_cast<CViewDatiGiri*>(v.view)) {
        out = std::to_string(laps->m_listLaps.GetItemCount()) + " rows";
    }
    return out;
}

TEST_P(TiledRunTabsAppTest, TiledWindowsKeepTheirRunTabsAndSwitchRunsThroughThem) {
    const std::string path = WriteTwoRunTest(); // laps 1 and 2 in run 1, lap 3 in run 2
    const auto [frame, doc] = StartWith({path});
    ASSERT_NE(doc, nullptr);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1280, 720);
    // Under a window manager the main window is framed and shown a moment later.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWindow* window = frame->GetSafeHwnd()->windowHandle();
        ASSERT_TRUE(testsupport::EventsUntil("the window manager's frame of the main window", [&] {
            return window && window->isExposed() && !window->frameMargins().isNull();
        }));
    }
    // The frame's timer opens the run views.
    ASSERT_TRUE(testsupport::EventsUntil("the four child windows",
                                         [&] { return frame->GetChildFrames().size() == 4; }));
    std::vector<RunView> views;
    for (CView* v : doc->Views()) {
        if (auto* split = dynamic_cast<CViewFormIstotempi*>(v))
            views.push_back({"Lap split analysis", v, &split->m_tabs});
        if (auto* laps = dynamic_cast<CViewDatiGiri*>(v)) views.push_back({"Run laps", v, &laps->m_tabs});
    }
    ASSERT_EQ(views.size(), 2u);

    struct Tiling {
        UINT command;
        const char* name;
    };
    for (const Tiling& tiling :
         {Tiling{ID_WINDOW_TILE_VERT, "side-by-side"}, Tiling{ID_WINDOW_TILE_HORZ, "stacked"}}) {
        SCOPED_TRACE(tiling.name);
        frame->SendMessage(WM_COMMAND, tiling.command);
        platform::ui::ProcessPendingEvents();
        ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() + "/FennoTrelvo-tiled-run-tabs-" +
                                       tiling.name + "-" + GetParam().name + ".png"));
        for (const RunView& v : views) {
            ExpectTabRowInSight(v, "tiled");
            // Run 2, "Run compare", run 1: each click shows that run, or both.
            struct Step {
                int tab;
                int slot, runId;
                std::string split, laps; // what the two views show then
            };
            const Step steps[] = {{2, 0, 2, "1.2", "2 rows"},
                                  {0, -1, -1, "0.0 0.1 1.2", "5 rows"},
                                  {1, 0, 1, "0.0 0.1", "3 rows"}};
            for (const Step& s : steps) {
                ClickTab(v, s.tab);
                EXPECT_EQ(doc->Slots().m_nCurrentSlot, s.slot) << v.name << " tab " << s.tab;
                if (s.slot >= 0)
                    EXPECT_EQ(doc->Slots().m_nCurrentRunId, s.runId) << v.name << " tab " << s.tab;
                EXPECT_EQ(Shown(views[0]),
                          dynamic_cast<CViewFormIstotempi*>(views[0].view) ? s.split : s.laps);
                EXPECT_EQ(Shown(views[1]),
                          dynamic_cast<CViewFormIstotempi*>(views[1].view) ? s.split : s.laps);
                ExpectTabRowInSight(v, "after tab " + std::to_string(s.tab));
                if (s.tab == 0)
                    ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() +
                                                   "/FennoTrelvo-tiled-run-compare-" + tiling.name + "-" +
                                                   GetParam().name + ".png"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TiledRunTabsAppTest,
                         ::testing::Values(Language{0, "english"}, Language{3, "german"},
                                           Language{5, "japanese"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return info.param.name; });

} // namespace
} // namespace rmtest
