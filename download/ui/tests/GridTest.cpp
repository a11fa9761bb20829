// The download program's grid, the run grid and the column chooser: cell
// kinds, weighted widths, row colours, the two buttons, sorting, the row
// texts, the grid settings file and the chooser's rules.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "download/ui/Dlg_GridColManager.h"
#include "download/ui/GridInfoRun.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "tests/support/UiTestSupport.h"

using namespace scarvon;

namespace {

class GridHost : public CWnd {
public:
    GridHost() {
        OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
            auto* nm = reinterpret_cast<NM_GRIDVIEW*>(l);
            if (grid && nm->code == GVN_SELCHANGED) grid->OnSelChanged(nm->iRow, nm->iColumn);
            if (grid && nm->code == NM_CLICK) grid->OnHeaderClick(nm->iRow, nm->iColumn);
            if (grid && nm->code == NM_RCLICK) grid->OnHeaderRightClick(nm->iRow, nm->iColumn);
            return 0;
        });
    }
    CGridInfoRun* grid = nullptr;
};

class QirGridTest : public dlui::ProgramFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateChild(nullptr, CRect(0, 0, 520, 300), 0));
        ASSERT_TRUE(grid.Create(CRect(0, 0, 503, 280), &host, 1002));
        host.ShowWindow(SW_SHOW);
    }
    GridHost host;
    CQirGridCtrl grid;
};

TEST_F(QirGridTest, ColumnKindsGiveTheCellClassesOfEveryDataRow) {
    tagGRID_COLUMN cols[4];
    cols[0].kind = GRIDCELL_READONLY;
    cols[1].kind = GRIDCELL_CHECK;
    cols[2].kind = GRIDCELL_COMBO;
    cols[3].kind = 99; // unknown: recorded as the default
    cols[1].editable = FALSE;
    grid.SetRowCountTyped(1);
    grid.SetFixedRowCount(1);
    grid.SetColumns(4, cols);
    grid.AppendRow();
    grid.SetRowCountTyped(3);
    EXPECT_EQ(grid.GetColumnKind(3), GRIDCELL_DEFAULT);
    EXPECT_EQ(grid.GetColumnKind(7), GRIDCELL_DEFAULT);
    EXPECT_EQ(grid.GetRowData(9), -1);
    EXPECT_TRUE(grid.IsColumnEditable(9));
    EXPECT_FALSE(grid.IsColumnEditable(1));
    for (int r = 1; r < 3; ++r) {
        EXPECT_NE(dynamic_cast<CQirGridCellNoEdit*>(grid.GetCell(r, 0)), nullptr);
        EXPECT_NE(dynamic_cast<CQirGridCellCheck*>(grid.GetCell(r, 1)), nullptr);
        EXPECT_NE(dynamic_cast<CQirGridCellCombo*>(grid.GetCell(r, 2)), nullptr);
        EXPECT_EQ(grid.GetCell(r, 3)->GetRuntimeClass(), RUNTIME_CLASS(CGridCell));
    }
    // The header row keeps plain cells with the titles.
    EXPECT_EQ(grid.GetCell(0, 1)->GetRuntimeClass(), RUNTIME_CLASS(CGridCell));
    EXPECT_EQ(grid.GetItemText(0, 1), "Title");
    // Read-only and check cells open no editor; the check changes only by the rule.
    grid.SetCellText(1, 0, "fixed");
    EXPECT_FALSE(grid.UserEdit(1, 0, "changed"));
    EXPECT_EQ(grid.GetItemText(1, 0), "fixed");
    EXPECT_FALSE(grid.UserEdit(1, 1, "x"));
    grid.SetCellCheck(1, 1, TRUE);
    EXPECT_TRUE(grid.GetCellCheck(1, 1));
    grid.SetCellCheck(1, 3, TRUE); // not a check column: nothing
    EXPECT_FALSE(grid.GetCellCheck(1, 3));
    // The list cell shows four lines; the text cell takes an edit.
    ASSERT_TRUE(grid.BeginEditCell(2, 2));
    EXPECT_EQ(grid.OpenListEditorLines(), 4);
    EXPECT_TRUE(grid.UserEdit(2, 3, "typed"));
    EXPECT_EQ(grid.GetItemText(2, 3), "typed");
}

TEST_F(QirGridTest, WeightsFillTheWidthAndNeverDivideByZero) {
    grid.SetColumnCount(3);
    grid.SetColumnWeight(0, 100);
    grid.SetColumnWeight(1, 0);
    grid.SetColumnWeight(2, 400);
    ASSERT_EQ(grid.GetGridClientWidth(), 503);
    grid.FitColumnsToWidth(FALSE);
    EXPECT_EQ(grid.GetColumnWidth(0), 100);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetColumnWidth(2), 403);
    EXPECT_EQ(grid.GetWeightTotal(), 500);
    // Changing a weight moves the total by the difference.
    grid.SetColumnWeight(2, 300);
    EXPECT_EQ(grid.GetWeightTotal(), 400);
    // All weights 0: nothing changes.
    grid.SetColumnWeight(0, 0);
    grid.SetColumnWeight(2, 0);
    grid.SetColumnWidth(1, 77);
    grid.FitColumnsToWidth(FALSE);
    EXPECT_EQ(grid.GetColumnWidth(1), 77);
    // Only the kept fixed column carries weight: nothing left to share, no division.
    grid.SetFixedColumnCount(1);
    grid.SetColumnWeight(0, 50);
    grid.FitColumnsToWidth(TRUE);
    EXPECT_EQ(grid.GetColumnWidth(0), 50);
}

TEST_F(QirGridTest, RowColoursFollowSelectionAndTick) {
    tagGRID_COLUMN cols[2];
    for (auto& c : cols)
        c.colours = kRunGridColours;
    grid.SetRowCountTyped(1);
    grid.SetFixedRowCount(1);
    grid.SetColumns(2, cols);
    grid.AppendRow();
    grid.AppendRow();
    struct Case {
        int index;
        COLORREF colour;
    };
    for (Case c : {Case{0, RGB(207, 207, 255)}, Case{1, RGB(255, 255, 255)}, Case{2, RGB(255, 255, 0)},
                   Case{3, RGB(255, 200, 90)}, Case{7, RGB(207, 207, 255)}}) {
        grid.SetRowColour(1, c.index);
        EXPECT_EQ(grid.GetItemBkColour(1, 0), c.colour);
        EXPECT_EQ(grid.GetItemBkColour(1, 1), c.colour);
    }
    grid.ShowRowSelected(2, TRUE);
    int r, c;
    grid.GetSelectedCell(r, c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(grid.GetItemBkColour(2, 0), RGB(255, 200, 90));
    grid.ShowRowUnselected(0, TRUE); // the header row keeps its colour
    EXPECT_EQ(grid.GetItemBkColour(0, 0), CLR_DEFAULT);
}

TEST_F(QirGridTest, TheCornerButtonFollowsTheSizeAndTheRemoveButtonHidesAColumn) {
    grid.SetColumnCount(3);
    grid.SetRowCountTyped(2);
    grid.SetFixedRowCount(1);
    for (int i = 0; i < 3; ++i)
        grid.SetColumnWeight(i, 100);
    grid.PlaceColumnButton();
    EXPECT_EQ(grid.ColumnButton(), nullptr); // the flag is off
    grid.EnableColumnButton(TRUE);
    grid.RefreshGrid();
    ASSERT_NE(grid.ColumnButton(), nullptr);
    CRect b;
    grid.ColumnButton()->GetClientRect(&b);
    grid.MoveWindow(0, 0, 400, 200);
    platform::ui::ProcessPendingEvents();
    CRect wr, gr;
    grid.ColumnButton()->GetWindowRect(&wr);
    grid.GetWindowRect(&gr);
    EXPECT_EQ(wr.right - gr.left, 400);
    EXPECT_EQ(wr.top, gr.top);
    EXPECT_EQ(b.Width(), 18);

    EXPECT_EQ(grid.ShowRemoveColumnButton(0, 1, "Remove column"), 1);
    ASSERT_NE(grid.RemoveButton(), nullptr);
    EXPECT_TRUE(grid.RemoveButton()->IsWindowVisible());
    grid.RemoveButton()->Click();
    EXPECT_EQ(grid.GetColumnWeight(1), 0);
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetColumnWidth(0) + grid.GetColumnWidth(2), grid.GetGridClientWidth());
    EXPECT_FALSE(grid.RemoveButton()->IsWindowVisible());
    EXPECT_EQ(grid.GetPendingColumn(), -1);
}

// --- The run grid.

class RunGridTest : public dlui::ProgramFolderTest {
protected:
    void SetUp() override {
        CGridInfoRun::ForgetLastSort();
        ASSERT_TRUE(host.CreateChild(nullptr, CRect(0, 0, 1000, 320), 0));
        host.grid = &grid;
    }
    void TearDown() override {
        for (auto& r : owned)
            delete r;
    }
    CInfoRun* AddRun(const char* driver, int y, int m, int d, int laps) {
        auto* run = new CInfoRun;
        run->m_driver = driver;
        run->m_track = "Alpha";
        EXPECT_TRUE(run->SetDate(y, m, d));
        EXPECT_TRUE(run->SetTime(10, 20, 30));
        run->m_laps = laps;
        runs.Add(run->m_id, run);
        owned.push_back(run);
        return run;
    }
    void Open() {
        ASSERT_TRUE(grid.Create(CRect(0, 0, 980, 300), &host, 1002));
        host.ShowWindow(SW_SHOW);
        grid.SetRecordMap(&runs);
        grid.EnableColumnButton(TRUE);
        grid.SetupColumns();
        grid.SetSortColumn(kRunGridDateColumn);
    }
    std::vector<std::string> Column(int c) {
        std::vector<std::string> out;
        for (int r = 1; r < grid.GetRowCount(); ++r)
            out.push_back(grid.GetItemText(r, c));
        return out;
    }
    GridHost host;
    CGridInfoRun grid;
    XMapInfoRun runs;
    std::vector<CInfoRun*> owned;
};

using Texts = std::vector<std::string>;

TEST_F(RunGridTest, SortingByDateStartsNewestFirstAndOtherColumnsAscendingAndStable) {
    AddRun("Carla", 2021, 5, 3, 7);
    AddRun("Anna", 2023, 1, 1, 7);
    AddRun("Bea", 2022, 12, 31, 2);
    Open();
    EXPECT_EQ(Column(3), (Texts{"Anna", "Bea", "Carla"}));
    grid.OnHeaderClick(0, kRunGridDateColumn); // again: oldest first
    EXPECT_EQ(Column(3), (Texts{"Carla", "Bea", "Anna"}));
    grid.OnHeaderClick(0, kRunGridDateColumn);
    EXPECT_EQ(Column(3), (Texts{"Anna", "Bea", "Carla"}));
    grid.OnHeaderClick(0, 5); // laps ascending; the two 7-lap runs keep the map order
    EXPECT_EQ(Column(3), (Texts{"Bea", "Carla", "Anna"}));
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
    grid.OnHeaderClick(0, 99); // out of range: the date column
    EXPECT_EQ(grid.GetSortColumn(), kRunGridDateColumn);
    grid.OnHeaderClick(2, 3); // not the header row: nothing
    EXPECT_EQ(grid.GetSortColumn(), kRunGridDateColumn);
}

TEST_F(RunGridTest, RowsShowTheRecordInTheColumnsFormats) {
    platform::ManualClock clock(1000, 1700000000);
    platform::ScopedClock scoped(clock);
    // "Now" is 14 November 2023 (local, Europe/Rome).
    CInfoRun* today = AddRun("T", 2023, 11, 14, 1);
    CInfoRun* yesterday = AddRun("Y", 2023, 11, 13, 1);
    CInfoRun* older = AddRun("O", 2023, 3, 5, 1);
    older->m_bestLapTime = 12345;
    older->m_loggerId = -2;
    older->m_maxRpm = 14000;
    older->m_loggerModel = 9999;
    Open();
    EXPECT_EQ(Column(4), (Texts{"Today", "Yesterday", " March  05,  2023"}));
    EXPECT_EQ(grid.GetItemText(3, 11), " 00: 02: 03. 450");
    EXPECT_EQ(grid.GetItemText(3, 7), " 10: 20: 30");
    EXPECT_EQ(grid.GetItemText(3, 9), "4294967294");
    EXPECT_EQ(grid.GetItemText(3, 12), "14000");
    EXPECT_EQ(grid.GetItemText(3, 8), "UNKNOWN");
    // Across a year boundary, yesterday is still yesterday.
    clock.SetNowSeconds(1704099600); // 1 January 2024, 10:00 local
    std::int64_t lastDay = 0;
    ASSERT_TRUE(LocalTimeOf(2023, 12, 31, 0, 0, 0, lastDay));
    EXPECT_EQ(RunDateText(lastDay, clock.NowSeconds()), "Yesterday");
    EXPECT_EQ(RunDateText(lastDay + 86400, clock.NowSeconds()), "Today");
    (void)today;
    (void)yesterday;
}

TEST_F(RunGridTest, TwoClicksTickARowAndTheColoursFollow) {
    CInfoRun* a = AddRun("A", 2023, 1, 2, 1);
    AddRun("B", 2023, 1, 1, 1);
    a->m_selected = 0;
    Open();
    ASSERT_EQ(grid.RunOfRow(1), a);
    grid.UserClick(1, 1); // selects the row only
    EXPECT_EQ(a->m_selected, 0);
    EXPECT_EQ(grid.GetItemBkColour(1, 3), RGB(255, 200, 90));
    grid.UserClick(1, 1); // the second click in "Sel." ticks it
    EXPECT_EQ(a->m_selected, 1);
    EXPECT_TRUE(grid.GetCellCheck(1, 1));
    EXPECT_EQ(grid.GetItemBkColour(1, 3), RGB(255, 255, 0));
    grid.UserClick(2, 3); // another row: the first goes back to its normal colour
    EXPECT_EQ(grid.GetItemBkColour(1, 3), RGB(207, 207, 255));
    EXPECT_EQ(grid.GetItemBkColour(2, 3), RGB(255, 200, 90)); // selected, not ticked
    grid.UserClick(1, 1);
    grid.UserClick(1, 1);
    EXPECT_EQ(a->m_selected, 0);
    EXPECT_EQ(grid.GetItemBkColour(1, 3), RGB(255, 200, 90));
    testsupport::Screenshot(host, "run-grid");
}

TEST_F(RunGridTest, ColumnSettingsAreReadAndWrittenAndTheLastColumnStays) {
    const std::string ini = Folder() + "GIRF.ini";
    WritePrivateProfileString("GIRColInfo", "COL_008", "300", ini);
    WritePrivateProfileString("GIRColInfo", "COL_000", "0", ini);
    WritePrivateProfileString("GIRColInfo", "COL_003", "", ini); // empty: initial visibility
    AddRun("A", 2023, 1, 1, 1);
    Open();
    EXPECT_GT(grid.GetColumnWidth(8), 0);
    EXPECT_EQ(grid.GetColumnWidth(0), 0);
    EXPECT_GT(grid.GetColumnWidth(3), 0);
    EXPECT_EQ(grid.GetColumnWidth(9), 0);
    // The remove button hides "Driver"; the file keeps 0 for it.
    grid.OnHeaderRightClick(0, 3);
    ASSERT_NE(grid.RemoveButton(), nullptr);
    grid.RemoveButton()->Click();
    EXPECT_EQ(grid.GetColumnWidth(3), 0);
    grid.SaveColumnSettings();
    EXPECT_EQ(GetPrivateProfileInt("GIRColInfo", "COL_003", -1, ini), 0u);
    EXPECT_GT(GetPrivateProfileInt("GIRColInfo", "COL_008", -1, ini), 0u);
    // With one visible column left, the remove button is not offered.
    for (int c = 0; c < kRunGridColumns; ++c)
        if (c != 6) grid.SetColumnWeight(c, 0);
    grid.ShowRemoveColumnButton(0, 0, "x"); // make it exist, then hide
    grid.RemoveButton()->ShowWindow(SW_HIDE);
    grid.OnHeaderRightClick(0, 6);
    EXPECT_FALSE(grid.RemoveButton()->IsWindowVisible());
    // Right-clicks below the header do nothing either.
    grid.SetColumnWeight(3, 300);
    grid.OnHeaderRightClick(1, 6);
    EXPECT_FALSE(grid.RemoveButton()->IsWindowVisible());
}

// A column the user drags wider keeps the width, and its share when the grid
// is fitted to a new width; the width is what the settings keep. A removed
// column cannot be dragged open.
TEST_F(RunGridTest, AColumnDraggedByTheUserKeepsItsWidthAndIsStored) {
    AddRun("A", 2023, 1, 1, 1);
    Open();
    EXPECT_TRUE(grid.GetColumnResize());
    const int driver = grid.GetColumnWidth(3), track = grid.GetColumnWidth(6);
    ASSERT_GT(driver, 0);
    ASSERT_EQ(driver, track); // equal weights
    EXPECT_TRUE(grid.UserResizeColumn(3, 2 * driver));
    EXPECT_EQ(grid.GetColumnWidth(3), 2 * driver);
    EXPECT_NEAR(grid.GetColumnWeight(3), 600, 3); // twice the track's 300, in the weights' scale
    grid.FitColumnsToWidth(FALSE);
    EXPECT_NEAR(grid.GetColumnWidth(3), 2 * grid.GetColumnWidth(6), 3);
    grid.SaveColumnSettings();
    EXPECT_EQ(GetPrivateProfileInt("GIRColInfo", "COL_003", -1, Folder() + "GIRF.ini"),
              static_cast<UINT>(grid.GetColumnWidth(3)));
    EXPECT_EQ(grid.GetColumnWidth(9), 0);
    EXPECT_FALSE(grid.UserResizeColumn(9, 150));
    EXPECT_EQ(grid.GetColumnWidth(9), 0);
}

// Damaged grid settings: keys and values tampered, repeated, cut, oversized.
TEST_F(RunGridTest, DamagedGridSettingsGiveAValidVisibility) {
    const std::string ini = Folder() + "GIRF.ini";
    const std::string cases[] = {
        "[GIRColInfo]\nCOL_000=abc\nCOL_001=-5\nCOL_002=99999999999999999999\n",
        "[GIRColInfo]\nCOL_3=300\nCOL_0003=300\nCOL_016=0\nCOL_016=200\n",
        "[GIRColInfo\nCOL_000=0\n",
        "\x01\x02[GIRColInfo]\r\nCOL_004=0\r\nCOL_005=0\r\n" + std::string(5000, 'x') + "\n",
        "[GIRColInfo]\n" + std::string(300, 'C') + "=1\nCOL_=\n=0\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        program.Write("GIRF.ini", text);
        CGridInfoRun g;
        ASSERT_TRUE(g.Create(CRect(0, 0, 600, 200), &host, 1002));
        g.SetupColumns();
        int visible = 0;
        for (int c = 0; c < kRunGridColumns; ++c) {
            EXPECT_GE(g.GetColumnWidth(c), 0);
            if (g.GetColumnWidth(c) > 0) ++visible;
        }
        EXPECT_GT(visible, 0);
        // The columns fill the grid, each at least as wide as its title
        // (titles wider than the grid together make it scroll).
        int sum = 0;
        for (int c = 0; c < kRunGridColumns; ++c) {
            sum += g.GetColumnWidth(c);
            if (g.GetColumnWidth(c) > 0) EXPECT_GE(g.GetColumnWidth(c), g.GetItemTextWidth(0, c)) << c;
        }
        EXPECT_GE(sum, g.GetGridClientWidth());
        g.SaveColumnSettings();
        // Save -> reopen gives the same visibility.
        CGridInfoRun again;
        ASSERT_TRUE(again.Create(CRect(0, 0, 600, 200), &host, 1002));
        again.SetupColumns();
        for (int c = 0; c < kRunGridColumns; ++c)
            EXPECT_EQ(again.GetColumnWidth(c) > 0, g.GetColumnWidth(c) > 0) << c;
    }
}

// --- The column chooser.

TEST_F(RunGridTest, TheChooserShowsTheColumnsInOrderAndGuardsTheLastTick) {
    AddRun("A", 2023, 1, 1, 1);
    Open();
    bool shot = false;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_GridColManager&>(d);
        CGridColManager& g = dlg.Grid();
        EXPECT_EQ(g.GetRowCount(), 1 + kRunGridColumns);
        EXPECT_EQ(g.GetItemText(1, 3), "N");
        EXPECT_EQ(g.GetItemText(17, 3), "Zoz file name");
        EXPECT_EQ(g.GetColumnWidth(0), 0);
        EXPECT_EQ(g.GetColumnWidth(2), 0);
        EXPECT_NEAR(g.GetColumnWidth(3), 4 * g.GetColumnWidth(1), 4);
        // A header click re-sorts, still in column order.
        g.UserClick(0, 3);
        EXPECT_EQ(g.GetItemText(1, 2), "0");
        EXPECT_EQ(g.GetItemText(17, 2), "16");
        CWnd* ok = d.GetDlgItem(IDOK);
        EXPECT_TRUE(ok->IsWindowEnabled());
        d.GetDlgItemAs<CButton>(IDC_GCM_DESELECT_ALL)->Click();
        EXPECT_FALSE(ok->IsWindowEnabled());
        d.GetDlgItemAs<CButton>(IDC_GCM_SELECT_ALL)->Click();
        EXPECT_TRUE(ok->IsWindowEnabled());
        // Untick everything by hand but "Track"; the last tick keeps OK enabled only while it is there.
        for (int r = 1; r <= kRunGridColumns; ++r) {
            if (r == 7) continue;
            g.UserClick(r, 1);
            g.UserClick(r, 1);
        }
        EXPECT_TRUE(ok->IsWindowEnabled());
        g.UserClick(7, 1);
        g.UserClick(7, 1);
        EXPECT_FALSE(ok->IsWindowEnabled());
        g.UserClick(9, 1); // Logger Type
        g.UserClick(9, 1);
        EXPECT_TRUE(ok->IsWindowEnabled());
        g.UserClick(7, 1);
        g.UserClick(7, 1);
        shot = !testsupport::Screenshot(d, "column-chooser").empty();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    grid.ColumnButton()->Click();
    EXPECT_TRUE(shot);
    for (int c = 0; c < kRunGridColumns; ++c)
        EXPECT_EQ(grid.GetColumnWidth(c) > 0, c == 6 || c == 8) << c;

    // Cancel after ticking leaves the grid as it was.
    dialogs.Add([](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_GCM_SELECT_ALL)->Click();
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    grid.ColumnButton()->Click();
    for (int c = 0; c < kRunGridColumns; ++c)
        EXPECT_EQ(grid.GetColumnWidth(c) > 0, c == 6 || c == 8) << c;
}

} // namespace
