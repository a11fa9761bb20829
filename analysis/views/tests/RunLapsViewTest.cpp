// The Run laps view over real run slots: its tabs with and without "Run
// compare", the lap list and its rows, showing and hiding laps, the compare
// combo boxes, the tab's close cross, the Unload and Enable laps commands,
// degenerate lap times, printing to PDF and the print-preview counter.
// Screenshots of the single-run and the compare layout go to ui-output/.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "analysis/views/QirGestionePrintout.h"
#include "analysis/views/RunManagerInstall.h"
#include "analysis/views/ViewDatiGiri.h"
#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/drawing/UiTypes.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/UiOutput.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

namespace {

using namespace trelvo;
using Op = CRecordingDC::Op;

struct RunLaps {
    std::int16_t id = 1;
    std::vector<std::uint32_t> lapTimes;
};

// A run file whose runs have the given lap times (the samples stay those of
// the small run: the laps share its three seconds).
testsupport::RunFilePlan LapsPlan(const std::string& testName, const std::vector<RunLaps>& runs) {
    // Starts from the small run so the samples and the total time stay those of that plan; only
    // the test name, runs and laps are replaced.
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    plan.testName = testName;
    plan.laps.clear();
    plan.runs.clear();
    // Counts the laps of all runs together, because every lap gets the same share of the run
    // file's total time. The runs must hold at least one lap in all, since this count divides
    // totalTime.
    std::size_t total = 0;
    for (const RunLaps& r : runs) total += r.lapTimes.size();
    // Integer division truncates. With a total time of 3000 and 7 laps, each duration is 428.
    const std::uint32_t duration = static_cast<std::uint32_t>(plan.totalTime / total);
    for (const RunLaps& r : runs) {
        testsupport::RunFileRun run;
        run.id = r.id;
        // Run names follow the ids, so id 4321 gives "Run 4321". The tab texts in the tests below
        // show the test name, not this run name.
        run.name = "Run " + std::to_string(r.id);
        run.dateTime = 1268663400;
        plan.runs.push_back(run);
        // Lap numbers restart at 1 for each run. The laps themselves go into one flat list in run
        // order, each tagged with its run id.
        std::int16_t number = 1;
        for (const std::uint32_t t : r.lapTimes) {
            testsupport::RunFileLap lap;
            lap.duration = duration;
            lap.lapTime = t;
            lap.number = number++;
            lap.runId = r.id;
            // Scales the duration by 150/1000, so a duration of 1000 gives 150 samples and 428
            // gives 64.
            lap.sampleCount = duration * 150 / 1000;
            // Every lap starts shown in the chart. Tests that need hidden laps change this flag on
            // the returned plan before building the file.
            lap.histogramShown = 1;
            // Three splits at a quarter, a half and three quarters of the lap time. For 61000
            // these are 15250, 30500 and 45750.
            lap.splits = {t / 4, t / 2, t * 3 / 4};
            plan.laps.push_back(lap);
        }
    }
    // Rewrites the total so the lap durations add up to it exactly after the truncation above. In
    // the 7-lap example, 428 × 7 = 2996.
    plan.totalTime = duration * static_cast<std::uint32_t>(total);
    return plan;
}

// Gives count lap times near base that differ from each other, with offsets (i × 2711) mod 3900.
// For base 61000 and count 5 this is 61000, 63711, 62522, 61333, 64044, the times the Enable
// dialog test expects in its rows.
std::vector<std::uint32_t> VariedLaps(std::uint32_t base, int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(base + static_cast<std::uint32_t>((i * 2711) % 3900));
    return out;
}

// The view with a preparation that fails, as a preview without a printer would.
class CFailingLapsPreview : public CViewDatiGiri {
public:
    // Refusing preparation is the only change from the real view. The preview test uses it to
    // check that the document's preview counter still returns to zero.
    BOOL OnPreparePrinting(CPrintInfo*) override { return FALSE; }
};

// Builds one Run laps view inside a 1000×560 parent window, over real document slots. The document
// reaches the view only through m_views, so m_views.view must point at a live view whenever the
// slots change.
class RunLapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialogs opened by view commands need their templates registered. This happens before
        // any command can show one.
        RegisterAnalysisUiTemplates(); // the dialogs' templates
        // The scripted dialogs are installed before the app and the view exist, so every common or
        // modal dialog they open goes to the fixture's scripts. TearDown removes them last.
        platform::ui::SetCommonDialogs(&m_dialogs);
        platform::ui::SetModalRunner(&m_modal);
        m_app = std::make_unique<CTrelvoAppCore>();
        ASSERT_TRUE(m_app->OpenDatabases());
        // The slots report loads, unloads and hints to the forwarding views, not to a frame. That
        // is how m_views.closes counts the unloads that close the last file.
        m_doc = std::make_unique<CTrelvoDocSlots>(*m_app, &m_views);
        m_parent = std::make_unique<CWnd>();
        ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1000, 560), 0));
        // The view is allocated with new and handed to MakeView. The fixture never deletes it
        // itself; see MakeView and TearDown.
        MakeView(new CViewDatiGiri);
    }
    void MakeView(CViewDatiGiri* view) {
        m_view = view;
        // m_view is a raw pointer with m_bAutoDelete set. The fixture only ever destroys the
        // parent and clears the pointer, including when the preview test swaps the view.
        m_view->m_bAutoDelete = TRUE;
        // The services must be set before Create, because creation and OnInitialUpdate already use
        // the app and the document.
        m_view->SetServices({m_app.get(), m_doc.get()});
        ASSERT_TRUE(m_view->Create(m_parent.get(), 1, nullptr));
        m_view->ShowWindow(SW_SHOW);
        // The size is set before OnInitialUpdate so the first layout is made at 1000×560. The
        // rectangles checked in the layout tests, such as the list ending at x 226, depend on this
        // width.
        m_view->MoveWindow(0, 0, 1000, 560);
        // Only after this do document updates reach the view. Anything loaded from here on fills
        // its tabs, list and charts.
        m_views.view = m_view;
        m_parent->ShowWindow(SW_SHOW);
        m_view->OnInitialUpdate();
    }
    void TearDown() override {
        // Cleared first so that destroying the slots, which may unload runs, notifies no view that
        // is about to go away.
        m_views.view = nullptr;
        m_doc.reset();
        m_parent.reset();
        // Lets the destruction messages from the parent and its auto-deleting view run out before
        // the app they use is released.
        platform::ui::ProcessPendingEvents();
        m_app.reset();
        // Undoes SetUp's installs in reverse order, after everything that could open a dialog is
        // gone.
        platform::ui::SetModalRunner(nullptr);
        platform::ui::SetCommonDialogs(nullptr);
    }

    // Builds the file under DATA/ in the program folder and loads it into the document. EXPECT
    // rather than ASSERT keeps the path returned, so a failed load is reported and the test goes
    // on to report what the view shows.
    std::string Load(const std::string& name, const std::string& testName, const std::vector<RunLaps>& runs) {
        const std::string path = m_folder.BuiltRun("DATA/" + name, LapsPlan(testName, runs));
        EXPECT_TRUE(m_doc->LoadRun(path, -1)) << path;
        return path;
    }
    CXListCtrlGiriRun& List() { return m_view->m_listLaps; }
    // Reads the texts of all tabs in their order, including the "Run compare" tab when there is
    // one.
    std::vector<std::string> TabTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < m_view->m_tabs.GetItemCount(); ++i) out.push_back(m_view->m_tabs.GetItemText(i));
        return out;
    }
    // The list's rows as "slot/run/lap time" (header rows "slot/run/-name").
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (int r = 0; r < List().GetItemCount(); ++r) {
            // Rows beyond the list's data return null and show as "?", so a mismatch still prints
            // in full.
            const tagGIRI_ROW* row = List().GetRowInfo(r);
            if (!row) {
                out.push_back("?");
                continue;
            }
            out.push_back(std::to_string(row->slot) + "/" + std::to_string(row->runId) + "/" +
                          (row->IsLap() ? std::to_string(row->lap) + " " : "-") +
                          List().GetItemText(r, CXListCtrlGiriRun::kTimeColumn));
        }
        return out;
    }
    // The first line of the view below the tab row.
    int BelowTabRow() {
        CRect tab, strip;
        // The item rectangle is in the tab control's own coordinates, while the strip is converted
        // to the view's. Their sum plus one is the first pixel row below the tabs; the single-run
        // test expects at least 22.
        EXPECT_TRUE(m_view->m_tabs.GetItemRect(0, &tab));
        m_view->m_tabs.GetWindowRect(&strip);
        m_view->ScreenToClient(&strip);
        return strip.top + tab.bottom + 1;
    }
    // Selects a tab as the user does.
    void ClickTab(int index) {
        CRect r;
        // Clicks 8 pixels inside the tab's left edge at its vertical centre. The selection change
        // and any document notifications it posts are processed before returning.
        ASSERT_TRUE(m_view->m_tabs.GetItemRect(index, &r));
        platform::ui::SimulateClick(&m_view->m_tabs, CPoint(r.left + 8, r.CenterPoint().y));
        platform::ui::ProcessPendingEvents();
    }
    BOOL Enabled(UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        // The update query goes through the view's OnCmdMsg alone, so the answer is the view's own
        // and not the main frame's.
        m_view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui.m_bEnabled;
    }
    void Command(UINT id) { m_view->SendMessage(WM_COMMAND, id); }
    // Prints the view to a PDF and turns it into a PNG next to it.
    void PrintToPng(const std::string& stem) {
        const std::string out = testsupport::UiOutputFolder();
        const std::string pdf = out + "/" + stem + ".pdf";
        // Removes any PDF from an earlier run, so the size and header checks below pass only on
        // freshly printed output.
        std::filesystem::remove(pdf);
        m_dialogs.SetPdfOutput(pdf);
        // Printing goes through the scripted common dialogs, which send the output to the PDF path
        // set just above.
        Command(ID_FILE_PRINT);
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        // Without pdftoppm the PDF checks above are all that run, and the PNG is skipped.
        if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) return;
        // -singlefile writes just stem.png for the page, at 60 dots per inch.
        const std::string cmd = "pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + out + "/" + stem + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_TRUE(std::filesystem::exists(out + "/" + stem + ".png"));
    }

    shelltest::ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    // Declared after m_boxes so the handler is installed on a built object and removed before that
    // object is destroyed.
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    platform::ui::ScriptedModalDialogs m_modal;
    std::unique_ptr<CTrelvoAppCore> m_app;
    // Declared before m_doc, which keeps a pointer to it, so it is built first and destroyed last
    // of the two.
    rmtest::ForwardingViews m_views;
    std::unique_ptr<CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
    CViewDatiGiri* m_view = nullptr;
};

// What the view shows first: the laps the run file marks as shown, over a
// scale up to the run's longest lap; with every lap hidden (as in a file
// fresh from the download) the chart keeps that scale without bars.
TEST_F(RunLapsTest, OpensWithTheLapsTheFileShowsAndKeepsItsScaleWithoutThem) {
    // Four laps of one run. Only the second and fourth (indices 1 and 3) are marked shown, so the
    // chart opens with their 62500 and 63000.
    testsupport::RunFilePlan plan = LapsPlan("Shown", {{1, {61000, 62500, 60500, 63000}}});
    for (std::size_t i = 0; i < plan.laps.size(); ++i)
        plan.laps[i].histogramShown = i == 1 || i == 3 ? 1 : 0;
    ASSERT_TRUE(m_doc->LoadRun(m_folder.BuiltRun("DATA/shown.zoz", plan), -1));
    ASSERT_EQ(m_view->m_histogram1.GetBarCount(), 2);
    EXPECT_EQ(m_view->m_histogram1.GetBar(0).value, 62500.0);
    EXPECT_EQ(m_view->m_histogram1.GetBar(1).value, 63000.0);
    // Draws the chart on a recording device and keeps the texts of the chosen kind of operation,
    // here the scale labels.
    auto drawn = [this](const char* kind) {
        CRecordingDC dc;
        CRect client;
        m_view->m_histogram1.GetClientRect(&client);
        m_view->m_histogram1.Draw(&dc, client);
        std::vector<std::string> out;
        for (const Op& op : dc.Ops())
            if (op.kind == kind) out.push_back(op.text);
        return out;
    };
    const std::vector<std::string> scale = drawn("text");
    // Six labels run from zero up to the longest lap. 63000 prints as 01.03.000.
    ASSERT_EQ(scale.size(), 6u);
    EXPECT_EQ(scale.front(), "00.00.000");
    EXPECT_EQ(scale.back(), "01.03.000");

    Command(ID_LAPS_HIDE_ALL);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 0);
    // Hiding every bar leaves the same six labels, so the scale still comes from the run's laps
    // and not from the shown bars.
    EXPECT_EQ(drawn("text"), scale);
}

TEST_F(RunLapsTest, OneRunShowsItsEnabledLapsWithoutACompareTab) {
    // This first build only fixes the path. The second build below writes the same name again with
    // changed flags, and that second file is the one loaded.
    const std::string path = m_folder.BuiltRun(
        "DATA/one.zoz", LapsPlan("Morning session", {{1, {62345, 61200, 3725678, 60950, 61800}}}));
    // Lap 4 is disabled, lap 3 hidden in the chart.
    testsupport::RunFilePlan plan = LapsPlan("Morning session", {{1, {62345, 61200, 3725678, 60950, 61800}}});
    plan.laps[3].enabled = 0;
    plan.laps[2].histogramShown = 0;
    m_folder.BuiltRun("DATA/one.zoz", plan);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));

    // The leading spaces belong to the tab text. "1-1" is the first file and run id 1. With a
    // single run there is no compare tab, so the offset is 0 and the tab can be closed.
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"    1-1 - Morning session"}));
    EXPECT_EQ(m_view->m_nTabOffset, 0);
    EXPECT_TRUE(m_view->m_tabs.IsTabClosable(0));
    // Lap index 3 is disabled and has no row, so the rows go 0, 1, 2, 4. The 3725678 lap, over an
    // hour long, gains an hours field: 01.02.05.678.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0/1/-Morning session", "0/1/0 01.02.345", "0/1/1 01.01.200",
                                                 "0/1/2 01.02.05.678", "0/1/4 01.01.800"}));
    // The header row: white bold name on black; a lap: a push button pressed while shown.
    EXPECT_EQ(List().GetCellTextColor(0, 1), 0xFFFFFFu);
    EXPECT_EQ(List().GetCellBackground(0, 1), 0u);
    EXPECT_TRUE(List().GetBold(0, 1));
    // The header row's data holds all bits set, which tells it apart from lap rows.
    EXPECT_EQ(List().GetRowData(0), static_cast<DWORD>(~0));
    EXPECT_TRUE(List().GetCell(1, 1)->bCheckAsButton);
    EXPECT_EQ(List().GetCheckbox(1, 1), 1);
    EXPECT_EQ(List().GetCheckbox(3, 1), 0);
    // Five laps, less disabled lap 3 and hidden lap 2, leaves three bars.
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 3);
    EXPECT_FALSE(m_view->m_histogram2.IsWindowVisible());
    EXPECT_FALSE(m_view->m_comboA.IsWindowVisible());
    // The list and chart sit side by side under the tab row.
    const int top = BelowTabRow();
    EXPECT_GE(top, 22);
    CRect list, chart;
    List().GetWindowRect(&list);
    m_view->m_histogram1.GetWindowRect(&chart);
    m_view->ScreenToClient(&list);
    m_view->ScreenToClient(&chart);
    // The list is 226 wide and the chart starts 4 pixels to its right, at 230. Both reach 559 at
    // the bottom of the 560-high parent.
    EXPECT_EQ(list, CRect(0, top, 226, 559));
    EXPECT_EQ(chart, CRect(230, top, 998, 559));
    EXPECT_TRUE(Enabled(ID_DATA_UNLOAD));
    EXPECT_TRUE(Enabled(ID_LAPS_ENABLE));
    EXPECT_TRUE(Enabled(ID_LAPS_SHOW_ALL));
    // The histogram settings command stays off for a single run in this view.
    EXPECT_FALSE(Enabled(ID_LAPS_HISTOGRAM_SETTINGS));
    EXPECT_TRUE(m_view->SavePicture(testsupport::UiOutputFolder() + "/run-laps-single.png"));
}

TEST_F(RunLapsTest, OnlyTheTimeCellOfALapRowTakesTheButtonColours) {
    Load("c.zoz", "Colours", {{1, {61000, 62000}}});
    // One header row and two lap rows.
    ASSERT_EQ(List().GetItemCount(), 3);
    // The first fill of a painted cell is its background.
    auto paintedBackground = [this](int row, int column) {
        CRecordingDC dc;
        // Paints one cell into a 200×20 rectangle on a recording device.
        List().PaintCell(dc, row, column, CRect(0, 0, 200, 20));
        for (const Op& op : dc.Ops())
            if (op.kind == "fill") return op.fillColor;
        // A fallback for a cell that paints no fill.
        return static_cast<COLORREF>(0x123456);
    };
    struct Case {
        int row, column;
        COLORREF text, background;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
    // Row 0 is the header in both columns. In rows 1 and 2 only column 1, the time cell, takes
    // black text on the button face; column 0 keeps the window colours.
    for (const Case& c : {Case{0, 0, 0xFFFFFF, 0}, Case{0, 1, 0xFFFFFF, 0}, Case{1, 0, windowText, window},
                          Case{1, 1, 0, face}, Case{2, 0, windowText, window}, Case{2, 1, 0, face}}) {
        EXPECT_EQ(List().GetCellTextColor(c.row, c.column), c.text) << c.row << "/" << c.column;
        EXPECT_EQ(List().GetCellBackground(c.row, c.column), c.background) << c.row << "/" << c.column;
        // A lap's button is raised or pressed over its own background.
        if (!(c.row > 0 && c.column == 1))
            EXPECT_EQ(paintedBackground(c.row, c.column), c.background) << c.row << "/" << c.column;
    }
}

TEST_F(RunLapsTest, TwoRunsGetARunCompareTabAndTheComboBoxesChooseThePair) {
    // One file with two runs, nine and seven laps.
    Load("two.zoz", "Afternoon", {{1, VariedLaps(61000, 9)}, {2, VariedLaps(60500, 7)}});
    EXPECT_EQ(TabTexts(),
              (std::vector<std::string>{"Run compare", "    1-1 - Afternoon", "    1-2 - Afternoon"}));
    // The compare tab at index 0 moves each run's tab up by one, so tab 2 is run index 1. It also
    // has no close cross.
    EXPECT_EQ(m_view->m_nTabOffset, 1);
    EXPECT_FALSE(m_view->m_tabs.IsTabClosable(0));
    // The tab shown is the document's current run.
    EXPECT_EQ(m_view->m_tabs.GetCurSel(), 1);
    EXPECT_EQ(m_doc->m_nCurrentSlot, 0);
    EXPECT_EQ(m_view->m_comboA.GetCount(), 2);
    EXPECT_EQ(m_view->m_comboA.GetCurSel(), 0);
    EXPECT_EQ(m_view->m_comboB.GetCurSel(), 1);
    EXPECT_EQ(m_doc->m_nCompareSlotA, -1); // filling the combo boxes chooses nothing

    // Tab 2 minus the offset of 1 is run index 1, which has id 2. The chart then shows its seven
    // laps.
    ClickTab(2);
    EXPECT_EQ(m_doc->m_nCurrentSlot, 0);
    EXPECT_EQ(m_doc->m_nCurrentRunId, 2);
    EXPECT_EQ(m_doc->m_nCurrentRunIndex, 1);
    EXPECT_EQ(m_doc->m_nCurrentTab, 1);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 7);

    // The compare tab clears the current slot and takes its pair from the combo boxes: run 0
    // against run 1, both in slot 0.
    ClickTab(0);
    EXPECT_EQ(m_doc->m_nCurrentSlot, -1);
    EXPECT_EQ(m_doc->m_nCompareSlotA, 0);
    EXPECT_EQ(m_doc->m_nCompareRunA, 0);
    EXPECT_EQ(m_doc->m_nCompareSlotB, 0);
    EXPECT_EQ(m_doc->m_nCompareRunB, 1);
    EXPECT_EQ(m_view->m_tabs.GetCurSel(), 0);
    EXPECT_TRUE(m_view->m_comboA.IsWindowVisible());
    EXPECT_TRUE(m_view->m_histogram2.IsWindowVisible());
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 9);
    EXPECT_EQ(m_view->m_histogram2.GetBarCount(), 7);
    // One header and the laps of each run: 1 + 9 + 1 + 7 = 18 rows.
    EXPECT_EQ(List().GetItemCount(), 1 + 9 + 1 + 7);
    // Unload and Enable laps need one current run, which the compare tab does not have.
    EXPECT_FALSE(Enabled(ID_DATA_UNLOAD));
    EXPECT_FALSE(Enabled(ID_LAPS_ENABLE));
    // Under the tab row the two combo boxes, then the list; the charts share the height.
    const int row = BelowTabRow();
    CRect list, top, bottom, comboB;
    List().GetWindowRect(&list);
    m_view->m_histogram1.GetWindowRect(&top);
    m_view->m_histogram2.GetWindowRect(&bottom);
    m_view->m_comboB.GetWindowRect(&comboB);
    m_view->ScreenToClient(&list);
    m_view->ScreenToClient(&top);
    m_view->ScreenToClient(&bottom);
    m_view->ScreenToClient(&comboB);
    EXPECT_EQ(comboB.top, row + 25);
    EXPECT_EQ(list.top, row + 50);
    // The two charts split the height below the tabs around this middle, with a 6-pixel gap. For
    // row 22 the middle is 290, giving the top chart 22 to 287 and the bottom one 293 to 559.
    const int middle = (560 + row - 1) / 2;
    EXPECT_EQ(top, CRect(230, row, 998, middle - 3));
    EXPECT_EQ(bottom, CRect(230, middle + 3, 998, 559));

    // Combo A choosing B's run goes back; another pair follows the combo boxes.
    m_view->m_comboA.UserSelect(1);
    EXPECT_EQ(m_view->m_comboA.GetCurSel(), 0);
    EXPECT_EQ(m_doc->m_nCompareRunA, 0);
    m_view->m_comboB.UserSelect(0);
    EXPECT_EQ(m_view->m_comboB.GetCurSel(), 1);
    EXPECT_TRUE(m_view->SavePicture(testsupport::UiOutputFolder() + "/run-laps-compare.png"));
}

TEST_F(RunLapsTest, CompareAcrossFilesAndAnUnsetPairLeavesTheListEmpty) {
    Load("a.zoz", "Day one", {{1, VariedLaps(61000, 6)}});
    EXPECT_EQ(m_view->m_nTabOffset, 0);
    // The second file goes into slot 1. Its run id 3 makes the tab "2-3", and it becomes the tab
    // shown at index 2.
    Load("b.zoz", "Day two", {{3, VariedLaps(59000, 8)}});
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Run compare", "    1-1 - Day one", "    2-3 - Day two"}));
    EXPECT_EQ(m_view->m_tabs.GetCurSel(), 2);
    // A compare selection with a pair unset shows no laps and keeps the charts.
    m_doc->SetCompareLaps(0, 0, 1, 0);
    m_doc->SetCurrentLap(-1, -1, -1, -1);
    EXPECT_EQ(List().GetItemCount(), 1 + 6 + 1 + 8);
    // Unsets one side of the pair directly, without going through SetCompareLaps. The hint
    // broadcast afterwards makes the view refill from that half-set state.
    m_doc->m_nCompareRunB = -1;
    m_views.UpdateAllViews(kHintCurrentRunChanged);
    EXPECT_EQ(List().GetItemCount(), 0);
    // The second chart keeps its bars from the last complete pair while the list is empty.
    EXPECT_EQ(m_view->m_histogram2.GetBarCount(), 8);
    m_doc->SetCompareLaps(0, 0, 1, 0);
    EXPECT_EQ(Rows().front(), "0/1/-Day one");
    // Slot 1's header sits at index 7, after slot 0's header and its six laps.
    EXPECT_EQ(Rows()[7], "1/3/-Day two");
    EXPECT_EQ(m_view->m_histogram2.GetBarCount(), 8);
}

TEST_F(RunLapsTest, TheListNotificationForwarderAndTheAnsweringModeSwitch) {
    Load("f.zoz", "Forward", {{1, VariedLaps(61000, 5)}});
    ASSERT_EQ(m_view->m_histogram1.GetBarCount(), 5);
    CQirGestioneZOZrunlap& run = m_doc->Slot(0);
    // Changes the run data without any notice, so only a refill triggered by the forwarder can
    // show it in the chart.
    trelvo::RunDataTestAccess::Edit(run).lapExts[1].histogramShown = 0; // changed behind the view's back
    struct Case {
        WPARAM code;
        BOOL known;
        int bars;
    };
    // Codes 27 and 0 are refused and leave the five bars. Code 28, the value the list itself posts
    // in the slot test below, is accepted and refills the chart to four.
    for (const Case& c : {Case{27, FALSE, 5}, Case{0, FALSE, 5}, Case{28, TRUE, 4}}) {
        EXPECT_EQ(m_view->ForwardListNotification(c.code), c.known) << c.code;
        EXPECT_EQ(m_view->m_histogram1.GetBarCount(), c.bars) << c.code;
    }
    // The answering switch refills the list and the chart like the plain one.
    trelvo::RunDataTestAccess::Edit(run).laps[2].enabled = 0;
    // The disabled lap still has its row, 1 + 5, until the view refills.
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_EQ(m_view->SwitchModeEx(), 1);
    // After the switch, lap 2 is disabled and has no row, and lap 1, hidden earlier, drops out of
    // the chart: 3 bars.
    EXPECT_EQ(List().GetItemCount(), 5);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 3);
}

TEST_F(RunLapsTest, ClickingALapHidesItAndTheCommandsShowOrHideThemAll) {
    // A four-digit run id, with six laps giving a header plus six rows.
    Load("laps.zoz", "Laps", {{4321, VariedLaps(61000, 6)}});
    ASSERT_EQ(List().GetItemCount(), 7);
    CQirGestioneZOZrunlap& run = m_doc->Slot(0);
    EXPECT_EQ(run.GetChanged(), 0);

    // Row 3 is lap index 2. The click hides its bar, stores the flag in the run data and marks the
    // run as changed.
    List().ClickCell(3, 1);
    EXPECT_EQ(List().GetCheckbox(3, 1), 0);
    EXPECT_EQ(run.GetRunData().lapExts[2].histogramShown, 0u);
    EXPECT_EQ(run.GetChanged(), 1);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 5);
    List().ClickCell(0, 1); // the header row does nothing
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 5);

    Command(ID_LAPS_HIDE_ALL);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 0);
    for (int r = 1; r < 7; ++r) EXPECT_EQ(List().GetCheckbox(r, 1), 0) << r;
    Command(ID_LAPS_SHOW_ALL);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 6);
    // Show all sets every lap's flag back to 1 in the run data, not only the boxes in the list.
    for (const auto& ext : run.GetRunData().lapExts) EXPECT_EQ(ext.histogramShown, 1u);

    // The flags are written back when the run is unloaded.
    List().ClickCell(1, 1);
    const std::string path = run.GetOpenedPath();
    // Unloading the only file closes it, counted once by the forwarding views, and writes the
    // changed flags to the file on the way.
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(m_views.closes, 1);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    // Reloading the same path shows that lap 0's hidden flag was kept by the file.
    EXPECT_EQ(m_doc->Slot(0).GetRunData().lapExts[0].histogramShown, 0u);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 5);
}

// A parent that keeps the lap list's notifications.
class CLapNotices : public CWnd {
public:
    CLapNotices() {
        // A hidden 300×400 child window that the test list can post its notifications to.
        CreateChild(nullptr, CRect(0, 0, 300, 400), 0, FALSE);
        OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlGiriRunLapShownChanged),
                    [this](WPARAM w, LPARAM l) {
                        // The lParam points to four 32-bit values. Each notice is stored as wParam
                        // followed by those four, in the order the list sends them.
                        const auto* v = reinterpret_cast<const std::int32_t*>(l);
                        received.push_back({static_cast<std::int32_t>(w), v[0], v[1], v[2], v[3]});
                        return LRESULT(0);
                    });
    }
    std::vector<std::array<std::int32_t, 5>> received;
};

TEST_F(RunLapsTest, LapRowsKeepSlotRunAndLapWhateverTheirSize) {
    // Run ids of four digits and a fourth slot: a number packing them would
    // have named another slot.
    Load("s1.zoz", "S1", {{1, {61000}}});
    Load("s2.zoz", "S2", {{1, {61000}}});
    Load("s3.zoz", "S3", {{1, {61000}}});
    Load("s4.zoz", "S4", {{1, {61000, 62000}}, {4321, VariedLaps(60000, 4)}});
    CLapNotices parent;
    CXListCtrlGiriRun list;
    // A separate list under the recording parent, so the notices it posts can be checked directly
    // instead of only through the view.
    ASSERT_TRUE(list.Create(0, CRect(0, 0, 226, 400), &parent, IDC_RUN_LAPS_LIST));
    list.SetDocument(m_doc.get());
    // Fills only run 4321 of slot 3: a header and its four laps, five rows in all.
    list.FillRun(3, 4321);
    ASSERT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetRowInfo(2)->slot, 3);
    EXPECT_EQ(list.GetRowInfo(2)->runId, 4321);
    // Lap numbers count across the whole file. Run 1's two laps take 0 and 1, so row 2 of run 4321
    // is lap 3.
    EXPECT_EQ(list.GetRowInfo(2)->lap, 3);
    // Row 5 is one past the end and gives no row info.
    EXPECT_EQ(list.GetRowInfo(5), nullptr);

    list.ClickCell(2, 1);
    using Notice = std::array<std::int32_t, 5>;
    // One notice whose values give slot 3, lap 3 and shown 0. Only slot 3's run data changes; slot
    // 0 stays unchanged.
    EXPECT_EQ(parent.received, (std::vector<Notice>{{28, 3, -1, 3, 0}}));
    EXPECT_EQ(m_doc->Slot(3).GetRunData().lapExts[3].histogramShown, 0u);
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
    list.ShowAllLaps(1);
    // Showing all laps posts -1 in the three position fields and 1 as the shown value.
    EXPECT_EQ(parent.received.back(), (Notice{28, -1, -1, -1, 1}));
    EXPECT_EQ(m_doc->Slot(3).GetRunData().lapExts[3].histogramShown, 1u);
}

TEST_F(RunLapsTest, TheCloseCrossUnloadsTheRunOfItsTab) {
    Load("close.zoz", "Close", {{1, VariedLaps(61000, 4)}, {2, VariedLaps(60000, 3)}});
    ASSERT_EQ(m_view->m_tabs.GetItemCount(), 3);
    CRect zone;
    ASSERT_TRUE(m_view->m_tabs.GetCloseZone(2, &zone));
    // The close zone takes effect only after the pointer has hovered over it and the polling timer
    // has run. That is why the mouse move and the timer come before the click.
    platform::ui::SimulateMouse(&m_view->m_tabs, WM_MOUSEMOVE, zone.CenterPoint());
    m_view->m_tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    platform::ui::SimulateClick(&m_view->m_tabs, zone.CenterPoint());
    platform::ui::ProcessPendingEvents();
    // Closing run 2's tab unloads that run. With one run left the compare tab goes too, so the
    // offset drops to 0 and run 1 becomes current.
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"    1-1 - Close"}));
    EXPECT_EQ(m_view->m_nTabOffset, 0);
    EXPECT_EQ(m_doc->m_nCurrentRunId, 1);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 4);

    // Unload: the current run, and with it the last file.
    Command(ID_DATA_UNLOAD);
    EXPECT_EQ(m_doc->GetLoadedCount(), 0);
    EXPECT_EQ(m_views.closes, 1);
    EXPECT_EQ(m_view->m_tabs.GetItemCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(RunLapsTest, LapsDisabledInTheEnableDialogLeaveListAndChart) {
    Load("enable.zoz", "Enable", {{1, VariedLaps(61000, 5)}});
    int applied = -1;
    m_modal.Add([&](CDialog& dialog) {
        auto& dlg = dynamic_cast<CDlg_EnableDisableLaps&>(dialog);
        // Dialog row 1 is lap 1. Apply takes effect at once, so the view's list already drops that
        // lap while the dialog is still open.
        dlg.m_listLaps.ClickCell(1, CXListCtrlRunLaps::kCheckColumn);
        // Apply redraws the view while the dialog stays open.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlg_EnableDisableLaps::IDC_APPLY, BN_CLICKED));
        applied = List().GetItemCount();
        // Lap 2 is also unchecked before OK, which leaves laps 0, 3 and 4: times 61000, 61333 and
        // 64044 from VariedLaps.
        dlg.m_listLaps.ClickCell(2, CXListCtrlRunLaps::kCheckColumn);
        dialog.EndDialog(IDOK);
    });
    Command(ID_LAPS_ENABLE);
    EXPECT_EQ(applied, 1 + 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0/1/-Enable", "0/1/0 01.01.000", "0/1/3 01.01.333",
                                                 "0/1/4 01.04.044"}));
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 3);

    // Cancel keeps what the boxes changed: the view shows it as well.
    m_modal.Add([&](CDialog& dialog) {
        // Cancel does not undo the checkbox: unchecking lap 0 still removes it from the list and
        // the chart, leaving two laps.
        dynamic_cast<CDlg_EnableDisableLaps&>(dialog).m_listLaps.ClickCell(0, CXListCtrlRunLaps::kCheckColumn);
        dialog.EndDialog(IDCANCEL);
    });
    Command(ID_LAPS_ENABLE);
    EXPECT_EQ(List().GetItemCount(), 1 + 2);
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 2);

    // Without a current run the command opens nothing.
    m_doc->SetCurrentLap(-1, -1, -1, -1);
    Command(ID_LAPS_ENABLE);
    // Only the two earlier dialogs were shown; without a current run the third command opened
    // none.
    EXPECT_EQ(m_modal.Shown().size(), 2u);
}

TEST_F(RunLapsTest, OneLapEqualTimesAndZeroTimesDrawInsideTheChart) {
    Load("flat.zoz", "Flat", {{1, {61000}}, {2, {60000, 60000, 60000}}});
    CQirGestioneZOZrunlap& run = m_doc->Slot(0);
    auto barsInside = [&](int runId) {
        // Makes the given run of slot 0 current and draws the chart into a 700×400 rectangle. It
        // counts the fills and checks that each lies inside that rectangle.
        m_doc->SetCurrentLap(0, runId - 1, runId, runId);
        CRecordingDC dc;
        const CRect rect(0, 0, 700, 400);
        m_view->m_histogram1.Draw(&dc, rect);
        int fills = 0;
        for (const Op& op : dc.Ops()) {
            if (op.kind != "fill") continue;
            ++fills;
            EXPECT_TRUE(op.rect.left >= rect.left && op.rect.right <= rect.right && op.rect.top >= rect.top &&
                        op.rect.bottom <= rect.bottom)
                << runId << ": " << op.rect.left << "," << op.rect.top << "," << op.rect.right << ","
                << op.rect.bottom;
        }
        return fills;
    };
    // A single lap, and then three equal times, could each leave the scale without any span; the
    // checks show the bars still draw inside the chart.
    EXPECT_GT(barsInside(1), 1); // one lap
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 1);
    EXPECT_GT(barsInside(2), 3); // equal times
    // Sets every lap of the slot to zero, with no split marks, behind the view's back. The next
    // SetCurrentLap refill picks this up.
    for (auto& lap : trelvo::RunDataTestAccess::Edit(run).laps) {
        lap.lapTime = 0;
        lap.splitMarks = {};
    }
    EXPECT_GT(barsInside(2), 0); // all zero
    EXPECT_EQ(m_view->m_histogram1.GetBarCount(), 3);
    EXPECT_TRUE(m_view->SavePicture(testsupport::UiOutputFolder() + "/run-laps-zero-times.png"));
}

TEST_F(RunLapsTest, PrintsOnePageWithOneOrTwoCharts) {
    Load("print.zoz", "Print test", {{1, VariedLaps(61000, 12)}, {2, VariedLaps(60200, 10)}});
    // The logo and the team name and info are written into the program folder so the printed page
    // header has content to draw.
    ASSERT_TRUE(WriteDefaultLogo(m_folder.File("Logo_03.bmp")));
    WriteTeamName("Scuderia Example");
    WriteTeamInfo("Test day - circuit practice");
    // The page on the recording device: title, frames and the chart's bars in the body.
    for (const bool compare : {false, true}) {
        if (compare) ClickTab(0);
        // A recording device with a fixed page size, so the page layout and its conversion to
        // device units do not depend on any real printer.
        CRecordingDC dc(600, 600, CSize(4488, 6543));
        CPrintInfo info;
        m_view->OnPrepareDC(&dc, &info);
        EXPECT_EQ(dc.GetMapMode(), MM_HIMETRIC);
        // In MM_HIMETRIC y grows upwards, so the page runs from 0 down to -27700.
        info.m_rectDraw = CRect(0, 0, 19000, -27700);
        m_view->OnPrint(&dc, &info);
        bool title = false;
        for (const Op& op : dc.Ops()) title = title || op.text == "FennoTrelvo - Run Laps";
        EXPECT_TRUE(title);
        CRect header, body, footer;
        CQirGestionePrintout::ComputePageLayout(info.m_rectDraw, &header, &body, &footer);
        // The body's vertical middle in logical units, converted to device units to compare with
        // the recorded fill rectangles.
        CPoint middle(0, body.top + (body.bottom - body.top) / 2);
        dc.LPtoDP(&middle);
        // The bottom segment of every bar: all in the lower half for one
        // chart; the first run's above the middle and the second's below for two.
        int upper = 0, lower = 0;
        for (const Op& op : dc.Ops())
            if (op.kind == "fill" && op.fillColor == 0xFFFA00u) {
                if (op.rect.bottom <= middle.y + 1) ++upper;
                if (op.rect.top >= middle.y - 1) ++lower;
            }
        // One chart puts all 12 bars below the middle. The compare page puts the first run's 12
        // above it and the second run's 10 below.
        EXPECT_EQ(upper, compare ? 12 : 0);
        EXPECT_EQ(lower, compare ? 10 : 12);
        PrintToPng(compare ? "run-laps-print-compare" : "run-laps-print-single");
    }
}

TEST_F(RunLapsTest, PreviewCounterGoesBackAlsoWhenThePreviewCannotStart) {
    Load("preview.zoz", "Preview", {{1, VariedLaps(61000, 4)}});
    // A normal preview opens once and the counter is back to 0 after it.
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
    EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0);

    // Unhooks and destroys the current view with its parent, then lets the destruction finish,
    // before building the failing one in a new parent.
    m_views.view = nullptr;
    m_parent.reset();
    platform::ui::ProcessPendingEvents();
    m_parent = std::make_unique<CWnd>();
    ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1000, 560), 0));
    MakeView(new CFailingLapsPreview);
    Command(ID_FILE_PRINT_PREVIEW);
    // Failed preparation shows no second preview, and the counter is still 0.
    EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
    EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0);
}

} // namespace
