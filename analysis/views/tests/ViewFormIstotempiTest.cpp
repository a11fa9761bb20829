// The Lap split analysis view on runs made by the test-side run-file builder:
// its table for one run and for the compare tab, the values it computes, its
// commands, printing (PDF turned into PNG pages) and the export read back by
// an independent spreadsheet reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/dialogs/Dlg_ImpostaIstotempi.h"
#include "analysis/dialogs/Dlg_LapSettings.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/FolderListing.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/toolkit/ToolkitFileDialog.h"

void RegisterAnalysisDialogTemplatesEmbedded(); // generated from resources/ui/analysis/dialogs

namespace {

using trelvo::CViewFormIstotempi;
using trelvo::tagSPLIT_ROW;

constexpr COLORREF kBestLap = 0x0000FF;
constexpr COLORREF kBestSplit = 0xFF0000;
constexpr COLORREF kBestDone = 0x00FFFF;

struct LapPlan {
    std::uint32_t ms;
    std::vector<std::uint32_t> marks; // cumulative from the lap start
    bool enabled = true;
};

// A run file with the given runs (ids 1, 2, ...) of laps.
testsupport::RunFilePlan SplitPlan(const std::string& testName, const std::vector<std::vector<LapPlan>>& runs) {
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    plan.testName = testName;
    plan.track = "Lonato";
    plan.driver = "Mario Rossi";
    plan.vehicle = "Kart 125";
    plan.laps.clear();
    plan.runs.clear();
    std::size_t lapCount = 0;
    for (const auto& laps : runs)
        lapCount += laps.size();
    // The laps share the builder's three seconds of samples; their times are their own.
    const std::uint32_t duration = lapCount ? static_cast<std::uint32_t>(3000 / lapCount) : 3000;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        testsupport::RunFileRun run;
        run.id = static_cast<std::int16_t>(r + 1);
        run.name = "Run " + std::to_string(r + 1);
        plan.runs.push_back(run);
        std::int16_t number = 1;
        for (const LapPlan& planned : runs[r]) {
            testsupport::RunFileLap lap;
            lap.duration = duration;
            lap.lapTime = planned.ms;
            lap.sampleCount = duration * 150 / 1000;
            lap.number = number++;
            lap.runId = run.id;
            lap.enabled = planned.enabled ? 1 : 0;
            for (std::size_t k = 0; k < planned.marks.size() && k < 10; ++k)
                lap.splits[k] = planned.marks[k];
            plan.laps.push_back(lap);
        }
    }
    return plan;
}

// Five laps with two marks each (three splits); the best lap is lap 3.
std::vector<LapPlan> FiveLaps() {
    return {{62100, {20500, 41800}}, {61400, {20100, 41000}}, {60950, {20300, 40600}},
            {61800, {19900, 41300}}, {63050, {21000, 42100}}};
}

class SplitViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool templates = false;
        if (!templates) RegisterAnalysisDialogTemplatesEmbedded();
        templates = true;
        platform::ui::SetCommonDialogs(&m_dialogs);
        platform::ui::SetModalRunner(&m_modals);
        m_app = std::make_unique<trelvo::CTrelvoAppCore>();
        ASSERT_TRUE(m_app->OpenDatabases());
        m_doc = std::make_unique<trelvo::CTrelvoDocSlots>(*m_app, &m_views);
        // Every test starts from the settings of a new program folder.
        using S = trelvo::CLapTimeAnalysisSettings;
        S::SetRowsPerPage(S::kDefRowsPerPage);
        S::SetColsPerPage(S::kDefColsPerPage);
        S::SetFontHeight(S::kDefFontHeight);
        S::SetLogic(S::kDefLogic);
        S::SetBestLapColor(S::kDefBestLapColor);
        S::SetBestLapBold(S::kDefBestLapBold);
        S::SetBestSplitColor(S::kDefBestSplitColor);
        S::SetBestSplitBold(S::kDefBestSplitBold);
        S::SetBestDoneColor(S::kDefBestDoneColor);
        S::SetStatisticsColor(S::kDefStatisticsColor);
        S::SetIstoBackgroundColor(S::kDefIstoBackgroundColor);
        S::SetIstoPositiveColor(S::kDefIstoPositiveColor);
        S::SetIstoNegativeColor(S::kDefIstoNegativeColor);
        S::SetIstoStatisticsColor(S::kDefIstoStatisticsColor);
        m_parent = std::make_unique<CWnd>();
        ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1180, 620), 0));
        MakeView<CViewFormIstotempi>();
    }
    template <class View> View* MakeView() {
        auto* view = new View;
        view->m_bAutoDelete = TRUE;
        view->SetServices({m_app.get(), m_doc.get()});
        EXPECT_TRUE(view->Create(m_parent.get(), 1, nullptr));
        view->ShowWindow(SW_SHOW);
        view->MoveWindow(0, 0, 1180, 620);
        m_parent->ShowWindow(SW_SHOW);
        view->OnInitialUpdate();
        m_view = view;
        m_views.view = view;
        return view;
    }
    void TearDown() override {
        m_views.view = nullptr;
        m_parent.reset(); // the view goes with its window, before the document it reads
        platform::ui::ProcessPendingEvents();
        m_doc.reset();
        m_app.reset();
        platform::ui::SetModalRunner(nullptr);
        platform::ui::SetCommonDialogs(nullptr);
    }
    std::string Load(const std::string& name, const testsupport::RunFilePlan& plan) {
        const std::string path = m_folder.BuiltRun("DATA/" + name, plan);
        EXPECT_TRUE(m_doc->LoadRun(path, -1));
        return path;
    }
    // Chooses a run of a slot as the current one (its tab), as a tab click does.
    void Select(int slot, int runIndex) {
        const int runId = m_doc->Slot(slot).GetRunData().runs[static_cast<std::size_t>(runIndex)].runId;
        m_doc->SetCurrentLap(slot, runIndex, runId, 0);
    }
    std::string Cell(int row, int column) const { return m_view->m_list.GetItemText(row, column); }
    int RowOf(const std::string& text, int from = 0) const {
        for (int r = from; r < m_view->m_list.GetItemCount(); ++r)
            if (Cell(r, 0) == text) return r;
        return -1;
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (int r = 0; r < m_view->m_list.GetItemCount(); ++r)
            out.push_back(Cell(r, column));
        return out;
    }
    void Screenshot(const std::string& name) {
        platform::ui::ProcessPendingEvents();
        ASSERT_TRUE(m_view->SavePicture(testsupport::UiOutputFolder() + "/" + name));
    }

    shelltest::ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    platform::ui::ScriptedModalDialogs m_modals;
    std::unique_ptr<trelvo::CTrelvoAppCore> m_app;
    rmtest::ForwardingViews m_views;
    std::unique_ptr<trelvo::CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
    CViewFormIstotempi* m_view = nullptr;
};

TEST(SplitViewFormat, LapTimeLabel) {
    struct Case {
        DWORD ms;
        BOOL timeOnly;
        const char* expected;
    };
    for (const Case& c : {Case{3723456, TRUE, "01.02.03.456"}, Case{83456, TRUE, "01.23.456"},
                          Case{0, TRUE, "00.00.000"}, Case{360000000, TRUE, "100.00.00.000"},
                          Case{83456, FALSE, "lap 3 run 1  01.23.456"}}) {
        std::string out;
        CViewFormIstotempi::FormatLapTimeLabel(out, c.ms, 3, 1, c.timeOnly, "", "");
        EXPECT_EQ(out, c.expected);
    }
    std::string out;
    CViewFormIstotempi::FormatLapTimeLabel(out, 83456, 3, 1, FALSE, "Giro", "Run");
    EXPECT_EQ(out, "Giro 3 Run 1  01.23.456");
}


TEST_F(SplitViewTest, SingleRunTableMarksTheBestsAndComputesEveryBlock) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    const auto& list = m_view->m_list;
    ASSERT_EQ(list.GetColumnCount(), 8); // three splits
    EXPECT_EQ(Cell(0, 0), "Run/Lap");
    EXPECT_EQ(Cell(0, 5), "histo");
    EXPECT_EQ(list.GetCheckbox(0, 5), 0);
    EXPECT_EQ(Cell(2, 0), "Absolute split time");
    EXPECT_TRUE(list.GetCell(2, 0)->bSpanRow);
    // The lap block: labels, times, the best lap in its colour and bold.
    const std::vector<std::string> labels = {" 1 / 1", " 1 / 2", " 1 / 3 (best)", " 1 / 4", " 1 / 5"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Cell(3 + i, 0), labels[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Cell(3 + i, 2), "Set...");
        const tagSPLIT_ROW key = m_view->GetRowKey(3 + i);
        EXPECT_EQ(key.kind, tagSPLIT_ROW::kLap);
        EXPECT_EQ(key.slot, 0);
        EXPECT_EQ(key.run, 0);
        EXPECT_EQ(key.lap, i);
    }
    EXPECT_EQ(Cell(5, 1), "01.00.950");
    EXPECT_EQ(list.GetCellTextColor(5, 1), kBestLap);
    EXPECT_TRUE(list.GetBold(5, 0));
    EXPECT_EQ(list.GetCellTextColor(4, 1), 0u);
    // Bars: the lap times over their widened range, the differences to the previous lap.
    int percent = -1;
    ASSERT_TRUE(list.GetProgress(5, 3, nullptr, nullptr, nullptr, nullptr, &percent));
    EXPECT_EQ(percent, 8); // 60950 in 60740..63260
    EXPECT_EQ(list.GetProgressColor(5, 3), trelvo::CLapTimeAnalysisSettings::kDefIstoPositiveColor);
    EXPECT_EQ(list.GetCell(3, 4)->bValueBar, FALSE);
    EXPECT_EQ(list.GetCellDisplayText(4, 4), "-0.700");
    EXPECT_FLOAT_EQ(list.GetCell(4, 4)->fMaximum, 1.375f); // 1.25 * 1.1, symmetric
    EXPECT_FLOAT_EQ(list.GetCell(4, 4)->fMinimum, -1.375f);
    // Splits: the best per split in its colour, the rolling lap's splits on their background.
    EXPECT_EQ(Cell(6, 5), "19.900 [s]");
    EXPECT_EQ(list.GetCellTextColor(6, 5), kBestSplit);
    EXPECT_EQ(list.GetCellBackground(6, 5), kBestDone);
    EXPECT_EQ(list.GetCellBackground(5, 6), kBestDone);
    EXPECT_EQ(list.GetCellBackground(3, 6), 0xFFFFFFu);
    // Statistics.
    EXPECT_EQ(Cell(8, 0), "minimum value");
    EXPECT_EQ(Cell(8, 1), "01.00.950");
    EXPECT_EQ(Cell(10, 5), "20.360");
    EXPECT_EQ(Cell(11, 5), "0.422");
    EXPECT_EQ(m_view->GetRowKey(8).kind, tagSPLIT_ROW::kOther);
    // Theoretical best: the best splits and their sum.
    const int best = RowOf("best");
    ASSERT_EQ(best, 14);
    EXPECT_EQ(Cell(best, 1), "01.00.500");
    EXPECT_EQ(Cell(best, 7), "20.300 [s]");
    // The best rolling lap runs from lap 3 into lap 4.
    EXPECT_EQ(Cell(16, 0), "Best rolling lap");
    EXPECT_EQ(Cell(17, 0), "1/3");
    EXPECT_EQ(Cell(18, 0), "1/4");
    EXPECT_EQ(Cell(17, 6), "20.300 [s]");
    EXPECT_EQ(Cell(18, 5), "19.900 [s]");
    EXPECT_EQ(Cell(18, 1), "01.00.550");
    EXPECT_EQ(m_view->GetRowKey(18).kind, tagSPLIT_ROW::kRolling);
    // Differences to the best lap.
    EXPECT_EQ(Cell(20, 0), "Split time differences from best lap within run");
    EXPECT_EQ(Cell(21, 1), "00.01.150");
    EXPECT_EQ(Cell(22, 5), "-0.200 [s]");
    EXPECT_EQ(Cell(23, 5), "---");
    EXPECT_EQ(list.GetItemCount(), 26);
    Screenshot("split-analysis-single.png");
}

TEST_F(SplitViewTest, CumulativeLogicShowsCumulativeTimesAndTheirBests) {
    trelvo::CLapTimeAnalysisSettings::SetLogic(1);
    m_parent.reset();
    m_parent = std::make_unique<CWnd>();
    ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1180, 620), 0));
    MakeView<CViewFormIstotempi>();
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    EXPECT_EQ(Cell(3, 6), "41.800 [s]");
    EXPECT_EQ(Cell(3, 7), "62.100 [s]");
    const int best = RowOf("best");
    EXPECT_EQ(Cell(best, 6), "40.600 [s]");
    EXPECT_EQ(Cell(best, 1), "01.00.950"); // the best cumulative lap time
    EXPECT_EQ(m_view->m_list.GetCellTextColor(5, 6), kBestSplit);
    EXPECT_EQ(Cell(RowOf(" 1/ 1"), 6), "1.200 [s]"); // cumulative difference
}

TEST_F(SplitViewTest, NoBarDividesByZero) {
    struct Case {
        const char* name;
        std::vector<LapPlan> laps;
    };
    const Case cases[] = {
        {"one lap", {{61000, {20000, 40000}}}},
        {"equal times", {{61000, {20000, 40000}}, {61000, {20000, 40000}}, {61000, {20000, 40000}}}},
        {"no marks", {{61000, {}}, {61000, {}}}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < trelvo::CTrelvoDocSlots::kSlots; ++slot)
            if (m_doc->HasRun(slot)) m_doc->UnloadRun(static_cast<UINT>(slot), -1);
        Load("f" + std::to_string(file++) + ".zoz", SplitPlan(c.name, {c.laps}));
        Select(0, 0);
        const auto& list = m_view->m_list;
        for (std::size_t i = 0; i < c.laps.size(); ++i) {
            int percent = -1;
            ASSERT_TRUE(list.GetProgress(3 + static_cast<int>(i), 3, nullptr, nullptr, nullptr, nullptr, &percent));
            EXPECT_EQ(percent, 100); // no range: full bars
        }
        // No statistics for a single lap or equal times.
        const int minimum = RowOf("minimum value");
        EXPECT_EQ(Cell(minimum, 1), "");
        for (int column = 5; column < list.GetColumnCount(); ++column)
            EXPECT_EQ(Cell(minimum, column), "");
        // Value bars with an empty range paint without a bar.
        if (c.laps.size() > 1) {
            EXPECT_FLOAT_EQ(list.GetCell(4, 4)->fMaximum, 0.0f);
            CRecordingDC dc;
            const_cast<trelvo::CXListCtrl&>(list).PaintCell(dc, 4, 4, CRect(0, 0, 180, 18));
        }
        // A split column whose values are all zero still gets a bar scale.
        if (list.GetColumnCount() > 5) {
            for (int row = 1; row < list.GetItemCount(); ++row)
                m_view->m_list.SetItemText(row, 5, "0.000 [s]");
            m_view->SetHistogramColumn(5, true);
            int percent = -1;
            ASSERT_TRUE(list.GetProgress(3, 5, nullptr, nullptr, nullptr, nullptr, &percent));
            EXPECT_EQ(percent, 50);
        }
    }
}

// Lap-time statistics are whole laps' own times and the nearest millisecond
// of average and deviation; float seconds cut toward zero lost one.
TEST_F(SplitViewTest, LapStatisticsKeepEveryMillisecond) {
    struct Case {
        std::vector<std::uint32_t> laps;
        const char* minimum;
        const char* maximum;
        const char* average;
        const char* deviation;
    };
    const Case cases[] = {
        {{61230, 59870, 60500}, "00.59.870", "01.01.230", "01.00.533", "00.00.681"},
        {{59500, 59600, 59700}, "00.59.500", "00.59.700", "00.59.600", "00.00.100"},
        {{59400, 59800, 59600}, "00.59.400", "00.59.800", "00.59.600", "00.00.200"},
        {{3723004, 3723005}, "01.02.03.004", "01.02.03.005", "01.02.03.005", "00.00.001"},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        for (int slot = 0; slot < trelvo::CTrelvoDocSlots::kSlots; ++slot)
            if (m_doc->HasRun(slot)) m_doc->UnloadRun(static_cast<UINT>(slot), -1);
        auto laps = FiveLaps();
        laps.clear();
        for (std::uint32_t ms : c.laps)
            laps.push_back({ms, {20000, 40000}});
        Load("s" + std::to_string(file++) + ".zoz", SplitPlan("Stats", {laps}));
        Select(0, 0);
        const int row = RowOf("minimum value");
        ASSERT_GT(row, 0);
        EXPECT_EQ(Cell(row, 1), c.minimum);
        EXPECT_EQ(Cell(row + 1, 1), c.maximum);
        EXPECT_EQ(Cell(row + 2, 1), c.average);
        EXPECT_EQ(Cell(row + 3, 1), c.deviation);
    }
}

// The compare tab's theoretical best adds the best splits of all runs: 19.000
// + 20.000 + 20.300 is 59.300, not the 59.299 of a float sum cut toward zero.
TEST_F(SplitViewTest, CompareTheoreticalBestIsTheExactSumOfTheBestSplits) {
    Load("a.zoz", SplitPlan("Morning", {{{59300, {19000, 39000}}, {60300, {19500, 39800}}}}));
    Load("b.zoz", SplitPlan("Afternoon", {{{61000, {19800, 40000}}, {61500, {19900, 40100}}}}));
    m_view->m_tabs.SetCurSel(0);
    m_view->OnTabChanged();
    ASSERT_EQ(m_doc->m_nCurrentSlot, -1);
    const int best = RowOf("best");
    ASSERT_GT(best, 0);
    EXPECT_EQ(Cell(best, 5), "19.000 [s]");
    EXPECT_EQ(Cell(best, 1), "00.59.300");
}

TEST_F(SplitViewTest, AnEmptyRunShowsItsMessageAndAnUnknownRunLeavesTheTable) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps(), {}}));
    Select(0, 0);
    const int rows = m_view->m_list.GetItemCount();
    m_doc->m_nCurrentRunIndex = 7; // outside the file's runs: nothing changes
    m_view->RefreshTable();
    EXPECT_EQ(m_view->m_list.GetItemCount(), rows);
    Select(0, 1);
    ASSERT_EQ(m_view->m_list.GetItemCount(), 1);
    EXPECT_EQ(Cell(0, 0), "The run doesn't have any lap.");
}

TEST_F(SplitViewTest, CompareTableMarksTheBestOfAllRunsInItsFileOnly) {
    // File B's second run ties file A's best first split (19.900): the first file keeps it.
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Load("b.zoz", SplitPlan("Afternoon", {{{60800, {19900, 40000}}, {61900, {20400, 41200}}},
                                          {{61200, {20100, 40500}}, {60700, {20000, 40500}}}}));
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 4);
    EXPECT_EQ(m_view->m_tabs.GetItemText(0), "Run compare");
    EXPECT_EQ(m_view->GetTabOffset(), 1);
    m_view->m_tabs.SetCurSel(0);
    m_view->OnTabChanged();
    EXPECT_EQ(m_view->m_tabs.GetCurSel(), 0);
    EXPECT_EQ(m_doc->m_nCurrentSlot, -1);
    const auto& all = m_view->BestSplitsAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].file, 0);
    EXPECT_EQ(all[0].lap, 3);
    EXPECT_FLOAT_EQ(all[0].time, 19.9f);
    EXPECT_EQ(all[1].file, 1); // 20.100 of file B's first run
    EXPECT_FLOAT_EQ(all[1].time, 20.1f);

    EXPECT_EQ(Cell(2, 0), "Morning");
    EXPECT_EQ(Cell(4, 0), " 1/ 1");
    const int bLap = RowOf(" 1/ 1 (best)", 5);
    ASSERT_GT(bLap, 0);
    EXPECT_EQ(Cell(bLap, 5), "19.900 [s]");
    EXPECT_EQ(m_view->m_list.GetCellTextColor(bLap, 5), 0u); // the tie lies in the other file
    EXPECT_EQ(m_view->m_list.GetCellTextColor(RowOf(" 1/ 4"), 5), kBestSplit);
    const tagSPLIT_ROW key = m_view->GetRowKey(bLap);
    EXPECT_EQ(key.slot, 1);
    EXPECT_EQ(key.run, 0);
    EXPECT_EQ(key.lap, 0);
    const int best = RowOf("best");
    EXPECT_EQ(Cell(best, 5), "19.900 [s]");
    EXPECT_EQ(Cell(best, 6), "20.100 [s]");
    EXPECT_EQ(Cell(best, 1), "01.00.200"); // 19.9 + 20.1 + 20.2
    EXPECT_GT(RowOf("Best rolling lap"), best);
    Screenshot("split-analysis-compare.png");

    // A tab of a run selects it; its table is a single-run table.
    m_view->m_tabs.SetCurSel(3);
    m_view->OnTabChanged();
    EXPECT_EQ(m_doc->m_nCurrentSlot, 1);
    EXPECT_EQ(m_doc->m_nCurrentRunIndex, 1); // the tab of file B's second run
    EXPECT_EQ(Cell(2, 0), "Absolute split time");
    EXPECT_EQ(m_view->m_tabs.GetCurSel(), 3);
    // Back on the compare tab a compare pair is made when there is none.
    m_doc->m_nCompareSlotA = -1;
    m_view->m_tabs.SetCurSel(0);
    m_view->OnTabChanged();
    EXPECT_EQ(m_doc->m_nCurrentSlot, -1);
    EXPECT_EQ(m_doc->m_nCompareSlotA, 0);
    EXPECT_EQ(m_doc->m_nCompareSlotB, 1);
    EXPECT_EQ(Cell(2, 0), "Morning");
}

// A run of one lap has splits but no rolling-best lap: neither table shows
// rolling-best rows for it; a run that has one still gets them.
TEST_F(SplitViewTest, ARunOfOneLapShowsNoRollingBestLap) {
    Load("a.zoz", SplitPlan("Morning", {{{60800, {19900, 40000}}}}));
    Select(0, 0);
    ASSERT_EQ(m_doc->Slot(0).GetRunRollingFlag(0), 1);
    EXPECT_GT(RowOf("best"), 0);
    EXPECT_EQ(RowOf("Best rolling lap"), -1);
    EXPECT_EQ(RowOf("1/65535"), -1);
    Screenshot("split-analysis-one-lap.png");

    Load("b.zoz", SplitPlan("Afternoon", {{{61200, {20100, 40500}}}, FiveLaps()}));
    m_view->m_tabs.SetCurSel(0);
    m_view->OnTabChanged();
    ASSERT_EQ(m_doc->m_nCurrentSlot, -1);
    const int title = RowOf("Best rolling lap");
    ASSERT_GT(title, 0);
    // Only file B's second run (id 2) has rolling-best rows.
    std::vector<std::string> rolling;
    for (int r = title + 1; r < m_view->m_list.GetItemCount(); ++r)
        if (!Cell(r, 0).empty()) rolling.push_back(Cell(r, 0));
    EXPECT_EQ(rolling, (std::vector<std::string>{"2/3", "2/4"}));
}

TEST_F(SplitViewTest, HistoButtonsSwitchAColumnToBarsAndBack) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    auto& list = m_view->m_list;
    list.ClickCell(0, 5);
    ASSERT_EQ(list.GetCheckbox(0, 5), 1);
    EXPECT_EQ(list.GetColumnWidth(5), trelvo::kHistoColumnWidth);
    int percent = -1;
    std::string format;
    ASSERT_TRUE(list.GetProgress(6, 5, nullptr, &format, nullptr, nullptr, &percent));
    EXPECT_EQ(format, "19.900");
    EXPECT_EQ(list.GetProgressColor(6, 5), trelvo::CLapTimeAnalysisSettings::kDefIstoPositiveColor);
    EXPECT_TRUE(list.GetProgress(11, 5));                       // statistics take part
    EXPECT_TRUE(list.GetProgress(14, 5));                       // so does the theoretical best
    EXPECT_FALSE(list.GetProgress(22, 5));                      // a negative difference keeps its text
    EXPECT_FALSE(list.GetProgress(23, 5));                      // "---" too
    Screenshot("split-analysis-histogram.png");

    list.ClickCell(0, 5);
    EXPECT_EQ(list.GetCheckbox(0, 5), 0);
    EXPECT_EQ(list.GetColumnWidth(5), trelvo::kSplitColumnWidth);
    EXPECT_FALSE(list.GetProgress(6, 5));
    EXPECT_EQ(Cell(6, 5), "19.900 [s]");
    EXPECT_EQ(list.GetCellTextColor(6, 5), kBestSplit);
    EXPECT_EQ(list.GetCellBackground(6, 5), kBestDone); // part of the rolling lap
    EXPECT_EQ(list.GetCellBackground(18, 5), kBestDone); // the rolling row
    EXPECT_EQ(list.GetCellBackground(10, 5), 0xFFFFFFu);
    EXPECT_EQ(Cell(10, 5), "20.360 [s]");

    // A refresh shows numbers again.
    list.ClickCell(0, 6);
    ASSERT_TRUE(list.GetProgress(5, 6));
    m_view->RefreshTable();
    EXPECT_FALSE(list.GetProgress(5, 6));
    EXPECT_EQ(list.GetCheckbox(0, 6), 0);
}

// Every decimal number of the table follows the program's language, on the
// screen, on the printed page and in the export: "19,900 [s]" under German,
// "19.900 [s]" under English; the lap times keep their points. The histogram
// columns read the numbers back in either form.
TEST_F(SplitViewTest, NumbersShowTheLanguagesDecimalSeparator) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    auto& list = m_view->m_list;
    struct Case {
        long language;
        const char* name;
        char separator;
    };
    for (const Case& c : {Case{3, "German", ','}, Case{1, "English", '.'}}) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedProgramLanguage language(c.language);
        m_view->RefreshTable();
        const std::string sep(1, c.separator), other(1, c.separator == ',' ? '.' : ',');
        // Column 5 holds split seconds, their statistics and differences; column 4 the value bars.
        const std::regex number("-?[0-9]+[" + sep + "][0-9]{3}( \\[s\\])?");
        int numbers = 0;
        for (int row = 1; row < list.GetItemCount(); ++row) {
            const std::string text = Cell(row, 5);
            if (text.find_first_of("0123456789") == std::string::npos) continue;
            EXPECT_TRUE(std::regex_match(text, number)) << "row " << row << ": " << text;
            ++numbers;
        }
        EXPECT_GE(numbers, 15);
        EXPECT_EQ(Cell(6, 5), "19" + sep + "900 [s]");
        EXPECT_EQ(Cell(11, 5), "0" + sep + "422");
        EXPECT_EQ(Cell(22, 5), "-0" + sep + "200 [s]");
        EXPECT_EQ(list.GetCellDisplayText(4, 4), "-0" + sep + "700");
        EXPECT_EQ(Cell(5, 1), "01.00.950"); // a lap time, not a decimal number

        // The histogram column takes the shown numbers as they are and gives them back.
        list.ClickCell(0, 5);
        std::string format;
        ASSERT_TRUE(list.GetProgress(6, 5, nullptr, &format, nullptr, nullptr, nullptr));
        EXPECT_EQ(format, "19" + sep + "900");
        Screenshot(std::string("split-analysis-numbers-") + c.name + "-screen.png");
        list.ClickCell(0, 5);
        EXPECT_EQ(Cell(6, 5), "19" + sep + "900 [s]");
        EXPECT_EQ(Cell(10, 5), "20" + sep + "360 [s]");

        // The printed first page, as the printer gets it.
        CRecordingDC dc(600, 600, CSize(4488, 6543));
        CPrintInfo info;
        info.m_bPreview = TRUE;
        ASSERT_TRUE(m_view->OnPreparePrinting(&info));
        m_view->OnPrepareDC(&dc, &info);
        info.m_rectDraw = CRect(0, 0, 19000, -27700);
        info.m_nCurPage = 1;
        m_view->OnPrint(&dc, &info);
        std::string printed;
        for (const CRecordingDC::Op& op : dc.Ops())
            if (op.kind == "text" || op.kind == "drawtext") printed += op.text + "|";
        for (const std::string& shown : {"19" + sep + "900", "-0" + sep + "700", "0" + sep + "422"})
            EXPECT_NE(printed.find(shown), std::string::npos) << shown << " in " << printed;
        for (const std::string& wrong : {"19" + other + "900", "-0" + other + "700", "0" + other + "422"})
            EXPECT_EQ(printed.find(wrong), std::string::npos) << wrong << " in " << printed;

        // The printout through the printer into a PDF, its first page as text and as a picture.
        const std::string pdf = testsupport::UiOutputFolder() + "/split-analysis-numbers-" + c.name + ".pdf";
        std::filesystem::remove(pdf);
        m_dialogs.SetPdfOutput(pdf);
        m_view->OnPrintCommand();
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
            continue; // the recorded page above stands for the paper
        const std::string pageText = m_folder.File(std::string("page-") + c.name + ".txt");
        ASSERT_EQ(std::system(("pdftotext -f 1 -l 1 " + pdf + " " + pageText).c_str()), 0);
        const std::string paper = testsupport::TempDir::Read(pageText);
        EXPECT_NE(paper.find("19" + sep + "900"), std::string::npos) << paper;
        EXPECT_EQ(paper.find("19" + other + "900"), std::string::npos) << paper;
        ASSERT_EQ(std::system(("pdftoppm -f 1 -l 1 -r 60 -png " + pdf + " " + testsupport::UiOutputFolder() +
                               "/split-analysis-numbers-" + c.name)
                                  .c_str()),
                  0);

        // The export holds the texts the table shows.
        const std::string txt = m_folder.File(std::string("DATA/split-") + c.name + ".txt");
        m_dialogs.AddSaveFile(txt);
        m_view->OnExportExcel();
        const std::string exported = testsupport::TempDir::Read(txt);
        EXPECT_NE(exported.find("19" + sep + "900 [s]"), std::string::npos) << exported;
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SplitViewTest, SetButtonOpensTheLapSettingsAfterItsTimer) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    auto& list = m_view->m_list;
    list.ClickCell(5, 5); // a time cell changes nothing
    EXPECT_FALSE(m_view->HasTimer(trelvo::kLapSettingsTimer));
    list.ClickCell(6, 2);
    EXPECT_TRUE(m_view->HasTimer(trelvo::kLapSettingsTimer));
    EXPECT_EQ(m_view->GetPendingFile(), 0);
    EXPECT_EQ(m_view->GetPendingLap(), 3);
    EXPECT_EQ(list.GetCheckbox(6, 2), 0); // the button is up again
    m_modals.Add([](CDialog& d) {
        auto& dlg = dynamic_cast<trelvo::CDlg_LapSettings&>(d);
        EXPECT_EQ(dlg.m_nLap, 3);
        d.EndDialog(IDCANCEL);
    });
    m_view->OnTimer(trelvo::kLapSettingsTimer);
    EXPECT_FALSE(m_view->HasTimer(trelvo::kLapSettingsTimer));
    EXPECT_EQ(m_modals.Shown().size(), 1u);
    // The request stays; a lap that is gone opens nothing.
    EXPECT_EQ(m_view->GetPendingLap(), 3);
    m_doc->UnloadRun(0, -1);
    m_view->OnTimer(trelvo::kLapSettingsTimer);
    EXPECT_EQ(m_modals.Shown().size(), 1u);
}

TEST_F(SplitViewTest, SettingsDialogChangesTheCopiesTheStoreAndTheTable) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    m_modals.Add([](CDialog& d) {
        d.SetDlgItemText(trelvo::imposta_istotempi::IDC_EDIT_ROWS, "40");
        d.GetDlgItemAs<CButton>(trelvo::imposta_istotempi::IDC_RADIO_DIFFERENCES)->SetCheck(BST_UNCHECKED);
        d.GetDlgItemAs<CButton>(trelvo::imposta_istotempi::IDC_RADIO_ACCUMULATIVE)->SetCheck(BST_CHECKED);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    m_view->OnSplitSettings();
    EXPECT_EQ(m_view->m_nRowsPerPage, 40);
    EXPECT_EQ(m_view->m_nLogic, 1);
    EXPECT_EQ(trelvo::CLapTimeAnalysisSettings::GetRowsPerPage(), 40);
    EXPECT_EQ(trelvo::CLapTimeAnalysisSettings::GetLogic(), 1);
    EXPECT_EQ(Cell(3, 7), "62.100 [s]"); // cumulative now
    // Cancel keeps everything.
    m_modals.Add([](CDialog& d) { d.EndDialog(IDCANCEL); });
    m_view->OnSplitSettings();
    EXPECT_EQ(m_view->m_nLogic, 1);
}

TEST_F(SplitViewTest, EnableLapsAppliesAtOnceAndUnloadFollowsTheCurrentRun) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps(), FiveLaps()}));
    m_view->m_tabs.SetCurSel(0); // "Run compare"
    m_view->OnTabChanged();
    EXPECT_FALSE(m_view->IsSingleRunCommandEnabled());
    m_view->OnEnableLaps(); // nothing for the compare table
    EXPECT_TRUE(m_modals.Shown().empty());
    Select(0, 0);
    EXPECT_TRUE(m_view->IsSingleRunCommandEnabled());
    m_modals.Add([this](CDialog& d) {
        auto& dlg = dynamic_cast<trelvo::CDlg_EnableDisableLaps&>(d);
        dlg.m_listLaps.ClickCell(0, trelvo::CXListCtrlRunLaps::kCheckColumn);
        d.SendMessage(WM_TIMER, trelvo::CDlg_EnableDisableLaps::kApplyTimer);
        d.GetDlgItemAs<CButton>(trelvo::CDlg_EnableDisableLaps::IDC_APPLY)->Click();
        EXPECT_EQ(Cell(3, 0), " 1 / 2"); // refreshed while the dialog is open
        d.EndDialog(IDCANCEL);
    });
    m_view->OnEnableLaps();
    EXPECT_EQ(m_doc->Slot(0).GetRunData().laps[0].enabled, 0);
    EXPECT_EQ(RowOf(" 1 / 1"), -1);

    // Unload hides the current run; the file stays for its other run.
    m_view->OnUnload();
    EXPECT_TRUE(m_doc->HasRun(0));
    EXPECT_FALSE(m_doc->Slot(0).GetRunSummaries()[0].shown);
    EXPECT_EQ(m_view->m_tabs.GetItemCount(), 1);
}

// The selected tab names the run the table shows: after loading a file of two
// runs, after loading a second file and after unloading the current run.
TEST_F(SplitViewTest, TheSelectedTabNamesTheRunTheTableShows) {
    auto selected = [this] {
        const int tab = m_view->m_tabs.GetCurSel();
        return tab < 0 ? std::string() : m_view->m_tabs.GetItemText(tab);
    };
    auto names = [](const std::string& tab, const std::string& run) {
        return tab.find(run) != std::string::npos;
    };
    Load("a.zoz", SplitPlan("Morning", {FiveLaps(), FiveLaps()}));
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 3);
    EXPECT_EQ(m_doc->m_nCurrentRunId, 1);
    EXPECT_TRUE(names(selected(), "1-1 - Morning")) << selected();
    EXPECT_EQ(m_doc->m_nCurrentTab, 0);
    EXPECT_NE(RowOf(" 1 / 1"), -1);
    EXPECT_EQ(RowOf(" 2 / 1"), -1);
    Screenshot("split-analysis-tabs-two-runs.png");

    // A second file: its first run is current and its tab is the selected one.
    Load("b.zoz", SplitPlan("Evening", {FiveLaps(), {{58000, {19000, 39000}}, {59000, {19500, 39500}}}}));
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 5);
    EXPECT_EQ(m_doc->m_nCurrentSlot, 1);
    EXPECT_TRUE(names(selected(), "2-1 - Evening")) << selected();
    EXPECT_EQ(m_doc->m_nCurrentTab, 2);
    EXPECT_NE(RowOf(" 1 / 5"), -1);

    // Unloading it hides it; the file's other run becomes current, and its tab is selected.
    m_view->OnUnload();
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 4);
    EXPECT_EQ(m_doc->m_nCurrentSlot, 1);
    EXPECT_EQ(m_doc->m_nCurrentRunId, 2);
    EXPECT_TRUE(names(selected(), "2-2 - Evening")) << selected();
    EXPECT_NE(RowOf(" 2 / 2"), -1);
    EXPECT_EQ(RowOf(" 2 / 4"), -1); // the other file's second run is not shown

    // A selection change later selects the same tab again.
    m_doc->SetCurrentLap(m_doc->m_nCurrentSlot, m_doc->m_nCurrentRunIndex, m_doc->m_nCurrentRunId,
                         m_doc->m_nCurrentTab);
    EXPECT_TRUE(names(selected(), "2-2 - Evening")) << selected();
    Screenshot("split-analysis-tabs-two-files.png");
}

TEST_F(SplitViewTest, TheCloseCrossUnloadsTheRunOfItsTab) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps(), FiveLaps()}));
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 3);
    Select(0, 0);
    // The cross of the second run's tab (tab 2 after "Run compare").
    m_view->SendMessage(RegisterWindowMessageA(trelvo::CTrelvoGlobals::kMsgXTabCtrlCloseTab), 2, 0);
    EXPECT_TRUE(m_doc->HasRun(0));
    EXPECT_TRUE(m_doc->Slot(0).GetRunSummaries()[0].shown);
    EXPECT_FALSE(m_doc->Slot(0).GetRunSummaries()[1].shown);
    EXPECT_EQ(m_view->m_tabs.GetItemCount(), 1);
    EXPECT_EQ(m_view->GetTabOffset(), 0);
}

TEST_F(SplitViewTest, ClosingTheViewFreesThePerLapStatisticsOfEveryRun) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    ASSERT_TRUE(m_doc->Slot(0).BuildLapStatistics(0));
    ASSERT_FALSE(m_doc->Slot(0).GetLapStatistics().empty());
    ASSERT_FALSE(m_doc->Slot(0).GetLapDistances().empty());
    m_views.view = nullptr;
    m_parent.reset(); // the view goes with its window
    EXPECT_TRUE(m_doc->Slot(0).GetLapStatistics().empty());
    EXPECT_TRUE(m_doc->Slot(0).GetLapDistances().empty());
    EXPECT_TRUE(m_doc->HasRun(0)) << "the run itself stays loaded";
}

// A view whose page preparation fails, as a printer driver may.
class CFailingPreview : public CViewFormIstotempi {
public:
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        if (mode == 1) throw std::runtime_error("no printer");
        if (mode == 2) return FALSE;
        return CViewFormIstotempi::OnPreparePrinting(info);
    }
    int mode = 0;
};

TEST_F(SplitViewTest, PreviewCounterIsRestoredWhenThePreviewCannotStart) {
    m_parent.reset();
    m_parent = std::make_unique<CWnd>();
    ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1180, 620), 0));
    auto* view = MakeView<CFailingPreview>();
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    for (int mode : {1, 2, 0}) {
        view->mode = mode;
        view->OnPrintPreviewCommand();
        EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0) << mode;
    }
    EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u); // the failure was told, with the operation
    EXPECT_NE(m_boxes.Boxes()[0].text.find("OnFilePrintPreview"), std::string::npos);
}

TEST_F(SplitViewTest, PrintsPagesAcrossColumnsFirstIntoAPdf) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    m_view->m_nRowsPerPage = 20;
    m_view->m_nColsPerPage = 5;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    ASSERT_TRUE(m_view->OnPreparePrinting(&info));
    EXPECT_EQ(info.GetMaxPage(), 4u); // 26 rows, 8 columns
    CRecordingDC dc;
    m_view->OnPrepareDC(&dc, &info);
    EXPECT_EQ(dc.GetMapMode(), MM_HIMETRIC);

    const std::string pdf = testsupport::UiOutputFolder() + "/split-analysis-printout.pdf";
    std::filesystem::remove(pdf);
    m_dialogs.SetPdfOutput(pdf);
    m_view->OnPrintCommand();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string prefix = testsupport::UiOutputFolder() + "/split-analysis-printout";
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_EQ(std::system(("pdftoppm -r 60 -png " + pdf + " " + prefix).c_str()), 0);
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::UiOutputFolder()))
        if (entry.path().filename().string().rfind("split-analysis-printout-", 0) == 0) ++pages;
    EXPECT_EQ(pages, 4);
}

std::string RunXlrd(const std::string& path, const std::string& folder) {
    std::string python;
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (python.empty() && std::system((std::string(py) + " -c \"import xlrd\" >/dev/null 2>&1").c_str()) == 0)
            python = py;
    if (python.empty()) return "no xlrd";
    const std::string script = folder + "/read.py";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs("import xlrd,sys\n"
               "s=xlrd.open_workbook(sys.argv[1],encoding_override='cp1252').sheet_by_index(0)\n"
               "for r in range(s.nrows):\n"
               " for c in range(s.ncols):\n"
               "  if s.cell_type(r,c)!=xlrd.XL_CELL_EMPTY: print(r,c,s.cell_value(r,c))\n",
               f);
    std::fclose(f);
    std::FILE* p = popen((python + " " + script + " " + path + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    return out;
}

TEST_F(SplitViewTest, ExportWritesTheHeaderCellsAndTheTable) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    const std::string xls = m_folder.File("DATA/split.xls");
    m_dialogs.AddSaveFile(xls);
    m_view->OnExportExcel();
    ASSERT_EQ(m_dialogs.Titles().back(), "Export test");
    const std::string out = RunXlrd(xls, m_folder.Path());
    if (out == "no xlrd") GTEST_SKIP() << "python3 with xlrd is not installed";
    // Five header texts in column A, then the table from row 6 (index 5).
    EXPECT_EQ(out.substr(0, out.find("5 0 Run/Lap")),
              "0 0 Morning\n1 0 03-07-09 14:05:00\n2 0 Lonato\n3 0 Mario Rossi\n4 0 Kart 125\n");
    for (const char* line : {"5 0 Run/Lap\n", "5 5 histo\n", "7 0 Absolute split time\n", "8 0  1 / 1\n",
                             "8 1 01.02.100\n", "9 4 -0.700\n", "11 5 19.900 [s]\n", "28 5 ---\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(out.find("\n7 1 "), std::string::npos); // a title row fills column A only

    // Under a ".txt" name the same cells as tab-separated text.
    const std::string txt = m_folder.File("DATA/split.txt");
    m_dialogs.AddSaveFile(txt);
    m_view->OnExportExcel();
    const std::string text = testsupport::TempDir::Read(txt);
    EXPECT_EQ(text.rfind("Morning\n03-07-09 14:05:00\nLonato\nMario Rossi\nKart 125\nRun/Lap\tLap Time\t\t", 0), 0u);

    // A file that cannot be written is told, with the system's reason.
    m_dialogs.AddSaveFile(m_folder.File("missing/split.xls"));
    m_view->OnExportExcel();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The table could not be written to the file:\n" +
                                           m_folder.File("missing/split.xls") + "\nNo such file or directory");
    // Cancel writes nothing and tells nothing.
    m_dialogs.AddSaveFile("");
    m_view->OnExportExcel();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

// In the export's own save dialog a name is written as typed or refused
// with a word: one holding a double quote, which the dialog would read as a
// list of names and save under the first ("q.xls"), is refused there naming
// it, and nothing is written; a name with blanks and a semicolon is written
// as typed.
TEST_F(SplitViewTest, AnExportNameHoldingADoubleQuoteIsRefusedAndNothingIsWritten) {
    Load("a.zoz", SplitPlan("Morning", {FiveLaps()}));
    Select(0, 0);
    platform::ui::SetCommonDialogs(nullptr); // the toolkit's own dialog
    const std::string data = m_folder.File("DATA");
    const testsupport::FolderListing before = testsupport::ListFolder(data);
    const std::string quoted = "\"q.xls\" \"r.xls\"";
    EXPECT_EQ(testsupport::TypeNamesIntoSaveDialog([&] { m_view->OnExportExcel(); }, {quoted}),
              std::vector<bool>{true});
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "The file name " + quoted +
                  " holds a double quote (\"), which the file dialog reads as a list of "
                  "names. Type the name without it.");
    EXPECT_EQ(testsupport::FolderChanges(before, testsupport::ListFolder(data)), "");

    EXPECT_EQ(testsupport::TypeNamesIntoSaveDialog([&] { m_view->OnExportExcel(); }, {quoted, "q r;1.xls"}),
              (std::vector<bool>{true, false}));
    platform::ui::SetCommonDialogs(&m_dialogs);
    EXPECT_EQ(testsupport::FolderChanges(before, testsupport::ListFolder(data)), " new: q r;1.xls");
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

} // namespace
