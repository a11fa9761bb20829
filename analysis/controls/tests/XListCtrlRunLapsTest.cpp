// The run's lap list: its columns and rows from the run-data object, a click
// on a lap's box enabling or disabling the lap at once, the laps-changed flag.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "analysis/controls/XListCtrlRunLaps.h"
#include "platform/ui/frames/WinApp.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

using namespace trelvo;

namespace {

// One lap to put into the run: marks are offsets in milliseconds from the lap's start, so lap 2's
// 22000 and 46000 with a 66000 lap time give splits of 22.000, 24.000 and 20.000.
struct LapPlan {
    SHORT runId;
    SHORT number;
    DWORD lapTime;
    std::vector<DWORD> marks;
};

// Two runs: run 1 with three laps of two marks, run 2 with one lap.
void FillRun(CQirGestioneZOZrunlap& run) {
    const std::vector<LapPlan> laps = {{1, 1, 70000, {20000, 43000}},
                                       {1, 2, 66000, {22000, 46000}},
                                       {1, 3, 68000, {19000, 45000}},
                                       {2, 1, 65000, {30000}}};
    // Each lap starts where the previous one ended, carrying on across runs, so run 2's lap starts
    // at 70000 + 66000 + 68000 = 204000.
    DWORD start = 0;
    for (const LapPlan& p : laps) {
        tagZOZ_LAP lap;
        lap.runId = p.runId;
        lap.number = p.number;
        lap.kind = 1;
        lap.start = start;
        lap.duration = p.lapTime;
        lap.lapTime = p.lapTime;
        lap.enabled = 1;
        for (std::size_t k = 0; k < p.marks.size(); ++k)
            lap.splitMarks[k] = p.marks[k];
        start += p.lapTime;
        // Laps go in run order; a lap's index in this vector is what the list reports as row data,
        // 3 for run 2's only lap.
        trelvo::RunDataTestAccess::Edit(run).laps.push_back(lap);
    }
    // One extension record per lap and a header count equal to the laps vector's size.
    trelvo::RunDataTestAccess::Edit(run).lapExts.assign(laps.size(), tagZOZ_LAP_EXT());
    trelvo::RunDataTestAccess::Edit(run).header.lapCount = static_cast<SHORT>(laps.size());
    trelvo::RunDataTestAccess::Edit(run).runs.assign(2, tagZOZ_RUN());
    trelvo::RunDataTestAccess::Edit(run).runs[0].runId = 1;
    trelvo::RunDataTestAccess::Edit(run).runs[1].runId = 2;
    run.GetRunSummaries().assign(2, tagRUN_SUMMARY());
    trelvo::RunDataTestAccess::Edit(run).runHeader.runCount = 2;
    // Marked as loaded; a run that is not loaded leaves the list's rows as they were.
    run.SetLoaded(1);
    // Built after every lap is in place: run 1's best first split is then 19.0, from lap 3's 19000
    // mark.
    run.BuildSplitTables();
}

constexpr int kListId = 1004;

// A parent holding a table tagged with kListId, which SubclassDlgItem finds by that id; the run is
// filled only after the list is attached.
struct ListFixture {
    CWnd parent;
    CXListCtrlRunLaps list;
    CQirGestioneZOZrunlap run;
    ListFixture() {
        parent.CreateChild(nullptr, CRect(0, 0, 500, 200), 0, FALSE);
        auto* table = new QTableWidget(parent.GetSafeHwnd());
        table->setProperty("controlId", kListId);
        (new QVBoxLayout(parent.GetSafeHwnd()))->addWidget(table);
        EXPECT_TRUE(list.SubclassDlgItem(kListId, &parent));
        parent.ShowWindow(SW_SHOW); // laid out, so that clicks land where the cells are
        platform::ui::ProcessPendingEvents();
        FillRun(run);
    }
};

// Widths 5, 15, 20 and 80 belong to the four fixed columns: column 1 holds the enable box, column
// 2 the lap number, column 3 the lap time, 66000 ms shown as 01.06.000.
TEST(XListCtrlRunLaps, FillsOneRowPerLapOfTheRun) {
    ListFixture f;
    f.list.FillLaps(f.run, 0, FALSE);
    EXPECT_EQ(f.list.GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // Two marks give three splits: two marks and the lap end.
    ASSERT_EQ(f.list.GetColumnCount(), 4 + 3);
    const std::vector<int> widths = {5, 15, 20, 80, 70, 70, 70};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(f.list.GetColumnWidth(c), widths[static_cast<std::size_t>(c)]) << c;
        HDITEM item;
        item.mask = HDI_FORMAT;
        ASSERT_TRUE(f.list.GetHeaderCtrl()->GetItem(c, &item));
        EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_CENTER) << c;
    }
    ASSERT_EQ(f.list.GetItemCount(), 3);
    EXPECT_EQ(f.list.GetItemText(1, 2), "2");
    EXPECT_EQ(f.list.GetItemText(1, 3), "01.06.000");
    EXPECT_EQ(f.list.GetItemText(1, 4), "22.000");
    EXPECT_EQ(f.list.GetItemText(1, 5), "24.000");
    EXPECT_EQ(f.list.GetItemText(1, 6), "20.000");
    EXPECT_EQ(f.list.GetCheckbox(1, 1), 1);
    EXPECT_EQ(f.list.GetCheckbox(1, 2), -1);
    EXPECT_EQ(f.list.GetRowData(2), 2u);

    // Cumulative cells and the second run (lap index 3 as item data).
    f.list.FillLaps(f.run, 0, TRUE);
    // Cumulative cells show the second mark itself, 46000, instead of the 24000 between the marks.
    EXPECT_EQ(f.list.GetItemText(1, 5), "46.000");
    // Run index 1 picks run 2: its one mark gives 4 + 2 columns and its lap's index 3 as row data;
    // filling never sets m_nLapsChanged.
    f.list.FillLaps(f.run, 1, FALSE);
    ASSERT_EQ(f.list.GetItemCount(), 1);
    EXPECT_EQ(f.list.GetColumnCount(), 4 + 2);
    EXPECT_EQ(f.list.GetRowData(0), 3u);
    EXPECT_EQ(f.list.m_nLapsChanged, 0);
}

// A click in the box column toggles the lap in the run itself, marks the run changed and rebuilds
// the split tables, so the best first split moves from 19.0 to 20.0 and back.
TEST(XListCtrlRunLaps, ClickOnALapsBoxEnablesOrDisablesItAtOnce) {
    ListFixture f;
    f.list.FillLaps(f.run, 0, FALSE);
    EXPECT_FLOAT_EQ(f.run.GetBestSplit(0, 0), 19.0f);

    f.list.ClickCell(2, 3); // not the box: nothing changes
    EXPECT_EQ(f.list.m_nLapsChanged, 0);
    EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 1);

    f.list.ClickCell(2, CXListCtrlRunLaps::kCheckColumn);
    EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 0);
    EXPECT_EQ(f.list.GetCheckbox(2, 1), 0);
    EXPECT_EQ(f.list.m_nLapsChanged, 1);
    EXPECT_FLOAT_EQ(f.run.GetBestSplit(0, 0), 20.0f); // the tables were rebuilt without lap 3
    EXPECT_EQ(f.run.GetChanged(), 1);

    // Cleared by hand so the second click is seen to set the flag again.
    f.list.m_nLapsChanged = 0;
    f.list.ClickCell(2, CXListCtrlRunLaps::kCheckColumn);
    EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 1);
    EXPECT_FLOAT_EQ(f.run.GetBestSplit(0, 0), 19.0f);
    EXPECT_EQ(f.list.m_nLapsChanged, 1);
}

// With laps 0, 1 and 3 disabled, lap index 2 is the only enabled lap; a click on its box leaves it
// enabled and the box ticked.
TEST(XListCtrlRunLaps, TheLastEnabledLapStaysTickedWhenTheRunKeepsIt) {
    ListFixture f;
    trelvo::RunDataTestAccess::Edit(f.run).laps[0].enabled = 0;
    trelvo::RunDataTestAccess::Edit(f.run).laps[1].enabled = 0;
    trelvo::RunDataTestAccess::Edit(f.run).laps[3].enabled = 0;
    f.list.FillLaps(f.run, 0, FALSE);
    f.list.ClickCell(2, CXListCtrlRunLaps::kCheckColumn);
    EXPECT_EQ(f.run.GetRunData().laps[2].enabled, 1);
    EXPECT_EQ(f.list.GetCheckbox(2, 1), 1);
}

// The second FillLaps, from a run never marked loaded, keeps the three rows, and a click still
// toggles lap 0 of the run that filled them.
TEST(XListCtrlRunLaps, AnUnloadedRunSetsOnlyTheStyles) {
    ListFixture f;
    f.list.FillLaps(f.run, 0, FALSE);
    CQirGestioneZOZrunlap empty;
    f.list.FillLaps(empty, 0, FALSE);
    EXPECT_EQ(f.list.GetItemCount(), 3); // the previous rows stay
    f.list.ClickCell(0, CXListCtrlRunLaps::kCheckColumn);
    EXPECT_EQ(f.run.GetRunData().laps[0].enabled, 0); // still the run it was filled from
}

} // namespace
