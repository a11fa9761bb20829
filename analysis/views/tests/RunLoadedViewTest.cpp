// The Run loaded view: its report columns and rows from the document's
// slots, the dialogs opened by double clicks and commands, the rebuild on the
// document's hints, the printout (pages, column ranges, what each page
// prints, a PDF turned into PNG pages), the print-preview counter, and runs
// with missing data. Screenshots of the view with one and four runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/ViewFormPrincipaleProve.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/drawing/UiTypes.h"
#include "tests/support/UiOutput.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

namespace {

using namespace trelvo;
using Op = CRecordingDC::Op;

std::vector<Op> Texts(const CRecordingDC& dc) {
    std::vector<Op> out;
    for (const Op& op : dc.Ops())
        if (op.kind == "drawtext") out.push_back(op);
    return out;
}

// The weather and general-information dialogs, recording which run and
// which box each was opened for.
class RecordingRunDialogs : public IRunInfoDialogs {
public:
    struct Call {
        std::string dialog;
        int runId;
        int focus;
    };
    int RunWeatherDialog(const tagZOZ_RUN& run, int focus, tagWEATHER_TEXTS& texts) override {
        calls.push_back({"weather", run.runId, focus});
        if (weather) weather(texts);
        return answer;
    }
    int RunGeneralInfoDialog(const tagZOZ_RUN& run, int focus, tagGENERAL_INFO_TEXTS& texts) override {
        calls.push_back({"general", run.runId, focus});
        if (general) general(texts);
        return answer;
    }
    int answer = IDCANCEL;
    std::function<void(tagWEATHER_TEXTS&)> weather;
    std::function<void(tagGENERAL_INFO_TEXTS&)> general;
    std::vector<Call> calls;
};

// A view whose print preparation fails: returns FALSE, or throws.
class CFailingRunPreview : public CViewFormPrincipaleProve {
public:
    BOOL OnPreparePrinting(CPrintInfo*) override {
        if (throws) throw std::runtime_error("no printer");
        return FALSE;
    }
    bool throws = false;
};

class RunLoadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::SetCommonDialogs(&m_dialogs);
        m_app = std::make_unique<CTrelvoAppCore>();
        ASSERT_TRUE(m_app->OpenDatabases());
        m_doc = std::make_unique<CTrelvoDocSlots>(*m_app, &m_views, &m_runDialogs);
        m_parent = std::make_unique<CWnd>();
        ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 900, 420), 0));
        m_parent->ShowWindow(SW_SHOW);
        MakeView(new CViewFormPrincipaleProve);
    }
    void MakeView(CViewFormPrincipaleProve* view) {
        if (m_view) m_view->DestroyWindow();
        m_view = view;
        m_view->m_bAutoDelete = TRUE;
        m_view->SetServices({m_app.get(), m_doc.get()});
        ASSERT_TRUE(m_view->Create(m_parent.get(), 1, nullptr));
        m_view->ShowWindow(SW_SHOW);
        m_view->MoveWindow(0, 0, 900, 420);
        m_views.view = m_view;
        m_view->OnInitialUpdate();
    }
    void TearDown() override {
        m_views.view = nullptr;
        m_doc.reset();
        m_parent.reset(); // the view's window, and the view with it
        platform::ui::ProcessPendingEvents();
        m_app.reset();
        platform::ui::SetCommonDialogs(nullptr);
    }

    // A run file with two runs (ids 1 and 2, "First" and "Second").
    std::string TwoRuns(const std::string& name, const std::string& testName) {
        return m_folder.BuiltRun("DATA/" + name, shelltest::TwoRunPlan(testName));
    }
    // A TAB_PROVE row for a run file, so the dialogs' changes reach the database.
    void AddTest(const std::string& path, const std::string& name) {
        std::filesystem::path p(path);
        tagPROVA_DB test;
        test.NOME_PROVA = name;
        test.NOME_FILE = p.filename().string();
        test.PATH_FILE = p.parent_path().string() + "/";
        ASSERT_EQ(m_app->m_testDatabase.m_pDbProve->AddRecord(test), 1);
    }
    CXSuperGridCtrlReportProve& Grid() { return m_view->m_gridReport; }
    // The row of a label text (the first one), or -1.
    int RowOf(const std::string& label) {
        for (int row = 0; row < Grid().GetItemCount(); ++row)
            if (Grid().GetItemText(row, 0) == label) return row;
        return -1;
    }
    void DoubleClick(int row, int column) {
        CRect r;
        ASSERT_TRUE(Grid().GetSubItemRect(row, column, LVIR_BOUNDS, &r));
        Grid().UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, CPoint(r.left + 30, r.top + 3));
        platform::ui::ProcessPendingEvents();
    }
    void Click(int row, int column) {
        CRect r;
        ASSERT_TRUE(Grid().GetSubItemRect(row, column, LVIR_BOUNDS, &r));
        Grid().UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(r.left + 30, r.top + 3));
        Grid().UserMouse(WM_LBUTTONUP, 0, CPoint(r.left + 30, r.top + 3));
        platform::ui::ProcessPendingEvents();
    }
    std::vector<std::pair<LONG, LONG>> Columns() {
        std::vector<std::pair<LONG, LONG>> out;
        for (const auto& c : Grid().Columns())
            out.push_back({c.slot, c.run});
        return out;
    }
    // Weather values of a loaded run, for pictures and printouts.
    void SetWeather(int slot, int run, float temperature, BYTE sky, const std::string& notes) {
        tagZOZ_RUN& r =
            trelvo::RunDataTestAccess::Edit(m_doc->Slot(slot)).runs.at(static_cast<std::size_t>(run));
        r.tempAir = temperature;
        r.humidity = 40.0f + temperature;
        r.pressure = 1013.25f - temperature;
        r.windSpeed = 2.5f + slot;
        r.windDirection = static_cast<SHORT>(90 * slot + 45);
        r.skyType = sky;
        r.correctedAir = 0.987f;
        r.correctedAltitude = 350.0f + 10 * slot;
        r.ratioAirDensity = 98.412f;
        r.dewPoint = 9.125f;
        r.runType = static_cast<BYTE>(slot + 1);
        r.dateTime = 1268663400 + 5400 * (slot * 2 + run); // March 2010, one run every 90 minutes
        SetZozText(r.weatherNotes, notes);
        SetZozText(r.notes, "Setup " + std::to_string(slot + 1) + ": soft tyres, 12 mm ride height");
    }

    shelltest::ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    RecordingRunDialogs m_runDialogs;
    std::unique_ptr<CTrelvoAppCore> m_app;
    rmtest::ForwardingViews m_views;
    std::unique_ptr<CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
    CViewFormPrincipaleProve* m_view = nullptr;
};

TEST_F(RunLoadedTest, RegisteredAsTheRunLoadedViewKind) {
    EXPECT_EQ(CTrelvoApp::GetRunViewClass(kViewKindRunLoaded), RUNTIME_CLASS(CViewFormPrincipaleProve));
    ASSERT_TRUE(m_view->m_bGridCreated);
    EXPECT_EQ(Grid().GetDlgCtrlID(), static_cast<int>(IDC_REPORT_GRID));
    EXPECT_TRUE(Grid().GetStyle() & LVS_NOCOLUMNHEADER);
    EXPECT_TRUE(Grid().GetExtendedStyle() & LVS_EX_GRIDLINES);
    // The grid fills the view but a pixel at each side and at the bottom.
    CRect grid;
    Grid().GetWindowRect(&grid);
    m_view->ScreenToClient(&grid);
    EXPECT_EQ(grid, CRect(1, 0, 899, 419));
    EXPECT_EQ(Grid().GetCharset(), 0);
    // Under Japanese the report (and its printout) use the program's character set.
    m_app->m_nFontCharset = 128;
    MakeView(new CViewFormPrincipaleProve);
    EXPECT_EQ(Grid().GetCharset(), 128);
    EXPECT_EQ(Grid().GetGridFont().Log().lfCharSet, 128);
}

TEST_F(RunLoadedTest, RowBuildersSearchesCellImageAndTheSortQuestion) {
    ASSERT_TRUE(m_doc->LoadRun(TwoRuns("a.zoz", "Test A"), -1));
    SetWeather(0, 0, 21.2f, 0, "Dry");
    SetWeather(0, 1, 18.5f, 1, "Wet");
    tagZOZ_RUN& first = trelvo::RunDataTestAccess::Edit(m_doc->Slot(0)).runs[0];
    first.driveGear = 11;
    first.drivenGear = 87;
    first.wheelCircumference = 1651.0f;
    m_views.UpdateAllViews(kHintGeneralInfoChanged);
    ASSERT_EQ(Grid().GetItemCount(), 17);

    // Searches: the first root, the first child of a parent, the first item in row order.
    CXSuperGridCtrl::CTreeItem* general = Grid().FindRootByText("General information");
    CXSuperGridCtrl::CTreeItem* conditions = Grid().FindRootByText("Conditions");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(conditions, nullptr);
    EXPECT_EQ(Grid().FindRootByText("Humidity"), nullptr);
    EXPECT_EQ(Grid().FindChildByText(conditions, "Humidity")->m_lpNodeInfo->m_nKind, 404);
    EXPECT_EQ(Grid().FindChildByText(general, "Humidity"), nullptr);
    EXPECT_EQ(Grid().FindChildByText(nullptr, "Event"), nullptr);
    EXPECT_EQ(Grid().FindItemByText("Comments")->m_lpNodeInfo->m_nKind, kReportKindComments);
    EXPECT_EQ(Grid().FindItemByText("Conditions"), conditions);
    EXPECT_EQ(Grid().FindItemByText("nothing"), nullptr);

    // The builders add their rows below a shown section at once, a value per run column.
    ASSERT_NE(Grid().BuildTimeRow(general), nullptr);
    ASSERT_EQ(Grid().BuildGearRows(general).size(), 2u);
    ASSERT_NE(Grid().BuildWheelCircumferenceRow(general), nullptr);
    EXPECT_EQ(Grid().BuildTimeRow(nullptr), nullptr);
    EXPECT_TRUE(Grid().BuildGearRows(nullptr).empty());
    EXPECT_EQ(Grid().GetItemCount(), 21);
    struct Row {
        int row;
        const char* label;
        int kind;
        std::string run1, run2;
    };
    // The time alone is what follows the date in the "Date / Time" row.
    auto timeOf = [this](int column) {
        const std::string dateTime = Grid().GetItemText(1, column);
        const std::size_t cut = dateTime.find("  -  ");
        return cut == std::string::npos ? std::string("?") : dateTime.substr(cut + 5);
    };
    const std::string time = timeOf(1);
    EXPECT_NE(time, timeOf(2)); // the runs are 90 minutes apart
    for (const Row& r : {Row{5, "Time", kReportKindTime, time, timeOf(2)},
                         Row{6, "Drive gear teeth", kReportKindDriveGear, "11", "0"},
                         Row{7, "Driven gear teeth", kReportKindDrivenGear, "87", "0"},
                         Row{8, "Wheel circumference", kReportKindWheelCircumference, "1651", "0"},
                         Row{9, "Conditions", kReportKindSection, "", ""}}) {
        EXPECT_EQ(Grid().GetItemText(r.row, 0), r.label);
        EXPECT_EQ(Grid().GetTreeItem(r.row)->m_lpNodeInfo->m_nKind, r.kind) << r.label;
        EXPECT_EQ(Grid().GetItemText(r.row, 1), r.run1) << r.label;
        EXPECT_EQ(Grid().GetItemText(r.row, 2), r.run2) << r.label;
    }
    EXPECT_FALSE(time.empty());
    // Their values open the general-information dialog on their own box.
    DoubleClick(6, 2);
    ASSERT_EQ(m_runDialogs.calls.size(), 1u);
    EXPECT_EQ(m_runDialogs.calls[0].dialog, "general");
    EXPECT_EQ(m_runDialogs.calls[0].runId, 2);
    EXPECT_EQ(m_runDialogs.calls[0].focus, kReportKindDriveGear);
    // Below a collapsed section the row waits for the expansion.
    Grid().CollapseItem(conditions);
    const int rows = Grid().GetItemCount();
    CXSuperGridCtrl::CTreeItem* hidden = Grid().BuildTimeRow(conditions);
    EXPECT_EQ(Grid().GetItemCount(), rows);
    EXPECT_EQ(Grid().GetRowOfItem(hidden), -1);
    EXPECT_EQ(Grid().FindChildByText(conditions, "Time"), hidden);
    Grid().ExpandItem(conditions, Grid().GetRowOfItem(conditions));

    // A value cell's picture; the label column has none.
    CXSuperGridCtrl::CTreeItem* humidity = Grid().FindItemByText("Humidity");
    EXPECT_TRUE(Grid().SetCellImage(humidity, 1, 2));
    EXPECT_EQ(humidity->m_lpNodeInfo->GetCellImage(0), 2);
    EXPECT_FALSE(Grid().SetCellImage(humidity, 0, 1));
    EXPECT_FALSE(Grid().SetCellImage(nullptr, 1, 1));
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(m_parent->SavePicture(testsupport::UiOutputFolder() + "/run-loaded-built-rows.png"));
    // A value cell made a combo-box cell (list column 1 is sub-item 0): a
    // click opens its list, a double click opens no dialog.
    humidity->m_lpNodeInfo->SetControlType(0, CXSuperGridCtrl::CItemInfo::combobox);
    humidity->m_lpNodeInfo->SetComboEntries(0, {"40", "60"});
    const int humidityRow = Grid().GetRowOfItem(humidity);
    Click(humidityRow, 2);
    EXPECT_EQ(Grid().GetDlgItem(IDC_GRID_COMBO), nullptr) << "column 2 is a plain cell";
    Click(humidityRow, 1);
    EXPECT_NE(Grid().GetDlgItem(IDC_GRID_COMBO), nullptr);
    const std::size_t calls = m_runDialogs.calls.size();
    DoubleClick(humidityRow, 1);
    EXPECT_EQ(m_runDialogs.calls.size(), calls);
    DoubleClick(humidityRow, 2);
    EXPECT_EQ(m_runDialogs.calls.size(), calls + 1);

    // The sort question: No leaves the rows, Yes sorts sections and rows by text.
    m_boxes.Answer(IDNO);
    EXPECT_FALSE(Grid().PromptSortRows());
    EXPECT_EQ(Grid().GetItemText(0, 0), "General information");
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, "Do you want to sort the rows?");
    EXPECT_EQ(m_boxes.Boxes().back().type & MB_YESNO, MB_YESNO);
    m_boxes.Answer(IDYES);
    EXPECT_TRUE(Grid().PromptSortRows());
    EXPECT_EQ(Grid().GetItemText(0, 0), "Conditions");
    EXPECT_EQ(Grid().GetItemText(1, 0), "Air density ratio [%]");
    EXPECT_EQ(Grid().GetItemText(2, 0), "Barometer");
}

TEST(RunLoadedInitialisers, ThreeValuesAndTenColoursFromBlueToCyan) {
    const auto v = CViewFormPrincipaleProve::InitThreeValues(-4, 0, 70000);
    EXPECT_EQ(v.first, -4);
    EXPECT_EQ(v.second, 0);
    EXPECT_EQ(v.third, 70000);
    const std::array<COLORREF, 10> colors = CViewFormPrincipaleProve::InitBlueToCyanColors();
    EXPECT_EQ(colors.front(), RGB(0, 0, 255));
    EXPECT_EQ(colors.back(), RGB(0, 255, 255));
    for (std::size_t i = 1; i < colors.size(); ++i) {
        EXPECT_EQ(GetRValue(colors[i]), 0) << i;
        EXPECT_EQ(GetBValue(colors[i]), 255) << i;
        // Even steps of 28 or 29 in green.
        const int step = GetGValue(colors[i]) - GetGValue(colors[i - 1]);
        EXPECT_TRUE(step == 28 || step == 29) << i << ": " << step;
    }
}

TEST_F(RunLoadedTest, ColumnsFollowTheSlotsAndTheShownRunsInRecordOrder) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    const std::string b = TwoRuns("b.zoz", "Test B");
    const std::string c = TwoRuns("c.zoz", "Test C");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, -1));
    ASSERT_TRUE(m_doc->LoadRun(c, 2)); // only its second run
    EXPECT_EQ(Columns(),
              (std::vector<std::pair<LONG, LONG>>{{-1, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}}));
    m_doc->UnloadRun(1, -1);
    const std::vector<std::pair<LONG, LONG>> expected = {{-1, -1}, {0, 0}, {0, 1}, {2, 1}};
    EXPECT_EQ(Columns(), expected);
    EXPECT_EQ(Grid().GetColumnCount(), 4);

    // 17 rows: the two sections, 4 and 11 rows, in the given order.
    const std::vector<std::string> labels = {"General information",
                                             "Date / Time",
                                             "Event",
                                             "Run name",
                                             "Comments",
                                             "Conditions",
                                             "Wind direction",
                                             "Wind speed",
                                             "Weather",
                                             "Temperature",
                                             "Humidity",
                                             "Barometer",
                                             "Corrected air factor",
                                             "Density altitude",
                                             "Air density ratio [%]",
                                             "Dew point [degrees]",
                                             "Comments"};
    const std::vector<int> kinds = {-1,  1,   2,   3,   9,   -1,  400, 401, 402,
                                    403, 404, 405, 406, 407, 408, 409, 410};
    ASSERT_EQ(Grid().GetItemCount(), 17);
    for (int row = 0; row < 17; ++row) {
        EXPECT_EQ(Grid().GetItemText(row, 0), labels[static_cast<std::size_t>(row)]) << row;
        const auto* item = Grid().GetTreeItem(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_lpNodeInfo->m_nKind, kinds[static_cast<std::size_t>(row)]) << row;
        EXPECT_EQ(Grid().GetRowImage(const_cast<CXSuperGridCtrl::CTreeItem*>(item)), 0);
    }
    // The values of each column's run, formatted as stored.
    EXPECT_EQ(Grid().GetItemText(3, 1), "First");
    EXPECT_EQ(Grid().GetItemText(3, 2), "Second");
    EXPECT_EQ(Grid().GetItemText(3, 3), "Second");
    EXPECT_EQ(Grid().GetItemText(9, 1), "21.2");
    EXPECT_EQ(Grid().GetItemText(9, 2), "18.5");
    EXPECT_EQ(Grid().GetItemText(2, 1), "Generic testing");
    EXPECT_EQ(Grid().GetItemText(8, 1), "Sunny");
    EXPECT_EQ(Grid().GetItemText(6, 1), "0");
    EXPECT_EQ(Grid().GetItemText(10, 1), "0.00");
    EXPECT_EQ(Grid().GetItemText(12, 1), "0.000");
    EXPECT_NE(Grid().GetItemText(1, 1).find("  -  "), std::string::npos);
    EXPECT_EQ(Grid().GetItemText(0, 1), ""); // section rows carry no values

    // Each column is as wide as its content.
    for (int column = 0; column < Grid().GetColumnCount(); ++column)
        EXPECT_GT(Grid().GetColumnWidth(column), 20);

    // The last run unloaded: the label column alone, the sections still there.
    m_doc->UnloadRun(2, -1);
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(Columns(), (std::vector<std::pair<LONG, LONG>>{{-1, -1}}));
    EXPECT_EQ(Grid().GetItemCount(), 17);
    EXPECT_EQ(Grid().GetItemText(3, 1), "");
}

TEST_F(RunLoadedTest, RebuildsOnItsHintsOnly) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_EQ(Grid().GetItemText(3, 1), "First");
    SetZozText(trelvo::RunDataTestAccess::Edit(m_doc->Slot(0)).runs[0].name, "Renamed");
    for (LPARAM hint : {LPARAM(0), LPARAM(50), LPARAM(70), LPARAM(30)}) {
        m_view->OnUpdate(nullptr, hint, nullptr);
        EXPECT_EQ(Grid().GetItemText(3, 1), "First") << hint;
    }
    for (LPARAM hint : {53, 54, 66, 67, 68, 69}) {
        SetZozText(trelvo::RunDataTestAccess::Edit(m_doc->Slot(0)).runs[0].name,
                   "Renamed " + std::to_string(hint));
        m_view->OnUpdate(nullptr, hint, nullptr);
        EXPECT_EQ(Grid().GetItemText(3, 1), "Renamed " + std::to_string(hint)) << hint;
    }
}

TEST_F(RunLoadedTest, DoubleClickOpensTheDialogOfTheValuesRunAndRow) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    AddTest(a, "Test A");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    const int humidity = RowOf("Humidity");
    ASSERT_EQ(humidity, 10);

    struct Case {
        int row;
        int column;
        std::vector<std::string> dialogs; // "weather 2 404": dialog, run id, box
    };
    const std::vector<Case> cases = {
        {humidity, 2, {"weather 2 404"}},
        {RowOf("Run name"), 1, {"general 1 3"}},
        {RowOf("Date / Time"), 2, {"general 2 1"}},
        {16, 1, {"weather 1 410"}}, // the weather comments
        {4, 2, {"general 2 9"}},    // the run comments
        {humidity, 0, {}},          // the label
    };
    for (const Case& c : cases) {
        m_runDialogs.calls.clear();
        DoubleClick(c.row, c.column);
        std::vector<std::string> seen;
        for (const auto& call : m_runDialogs.calls)
            seen.push_back(call.dialog + " " + std::to_string(call.runId) + " " + std::to_string(call.focus));
        EXPECT_EQ(seen, c.dialogs) << c.row << "," << c.column;
    }

    // A section row only opens or closes.
    m_runDialogs.calls.clear();
    DoubleClick(5, 1);
    EXPECT_TRUE(m_runDialogs.calls.empty());
    EXPECT_EQ(Grid().GetItemCount(), 6);
    DoubleClick(5, 1);
    EXPECT_EQ(Grid().GetItemCount(), 17);

    // The confirmed weather dialog: the report shows the new values.
    m_runDialogs.answer = IDOK;
    m_runDialogs.weather = [](tagWEATHER_TEXTS& t) {
        t.humidity = "55";
        t.notes = "Showers";
    };
    DoubleClick(humidity, 1);
    EXPECT_EQ(m_views.hints.back(), kHintWeatherChanged);
    EXPECT_EQ(Grid().GetItemText(humidity, 1), "55.00");
    EXPECT_EQ(Grid().GetItemText(16, 1), "Showers");
    EXPECT_EQ(Grid().GetItemText(humidity, 2), "0.00");
    // And the general information: the new run name.
    m_runDialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.runName = "Warm-up laps"; };
    DoubleClick(3, 2);
    EXPECT_EQ(m_views.hints.back(), kHintGeneralInfoChanged);
    EXPECT_EQ(Grid().GetItemText(3, 2), "Warm-up laps");
}

TEST_F(RunLoadedTest, RunCommandsFollowTheCurrentColumn) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    const std::string b = TwoRuns("b.zoz", "Test B");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, 1));
    ASSERT_EQ(Grid().GetColumnCount(), 4);
    auto enabled = [&](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        m_view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui.m_bEnabled;
    };
    // Several run columns and the label column current: disabled, and nothing opens.
    EXPECT_FALSE(enabled(ID_OPTIONS_RUN_INFORMATION));
    EXPECT_FALSE(enabled(ID_OPTIONS_WEATHER_CONDITIONS));
    // A value cell clicked: the commands apply to that cell's run.
    Click(9, 3);
    EXPECT_EQ(Grid().m_nCurrentColumn, 3);
    EXPECT_TRUE(enabled(ID_OPTIONS_RUN_INFORMATION));
    EXPECT_TRUE(enabled(ID_OPTIONS_WEATHER_CONDITIONS));
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_WEATHER_CONDITIONS);
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
    ASSERT_EQ(m_runDialogs.calls.size(), 2u);
    EXPECT_EQ(m_runDialogs.calls[0].dialog, "weather");
    EXPECT_EQ(m_runDialogs.calls[0].runId, 1);
    EXPECT_EQ(m_runDialogs.calls[0].focus, -1);
    EXPECT_EQ(m_runDialogs.calls[1].dialog, "general");
    // No click opens an editor in the report.
    EXPECT_EQ(Grid().GetDlgItem(IDC_GRID_EDIT_CELL), nullptr);
    EXPECT_EQ(Grid().GetDlgItem(IDC_GRID_EDIT_LABEL), nullptr);

    // One run column: enabled with the label column current, for that run.
    m_doc->UnloadRun(0, -1);
    Click(9, 0);
    EXPECT_EQ(Grid().m_nCurrentColumn, 0);
    ASSERT_EQ(Grid().GetColumnCount(), 2);
    EXPECT_TRUE(enabled(ID_OPTIONS_RUN_INFORMATION));
    m_runDialogs.calls.clear();
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
    ASSERT_EQ(m_runDialogs.calls.size(), 1u);
    EXPECT_EQ(m_runDialogs.calls[0].runId, 1);

    // No run at all: the command does nothing.
    m_doc->UnloadRun(1, -1);
    m_runDialogs.calls.clear();
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_RUN_INFORMATION);
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_WEATHER_CONDITIONS);
    EXPECT_TRUE(m_runDialogs.calls.empty());
}

TEST_F(RunLoadedTest, PrintedPagesSplitRowsAndRunColumns) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    const std::string b = TwoRuns("b.zoz", "Test B");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, 2));
    SetZozText(trelvo::RunDataTestAccess::Edit(m_doc->Slot(1)).runs[1].name, "Third");
    m_view->OnUpdate(nullptr, kHintGeneralInfoChanged, nullptr);

    int columns = 0;
    EXPECT_EQ(Grid().CountReportRows(&columns), 17);
    EXPECT_EQ(columns, 3);
    // 17 rows and 2 empty lines fit one page; three runs need two column pages.
    EXPECT_EQ(Grid().CountPrintPages(), 2);

    const CRect body(380, -2191, 18620, -23084);
    LONG left = 0, right = 0;
    Grid().GetPrintColumnRange(body, 0, &left, &right);
    EXPECT_EQ(left, 410);
    EXPECT_EQ(right, 4046);
    Grid().GetPrintColumnRange(body, 1, &left, &right);
    EXPECT_EQ(left, 4046);
    EXPECT_EQ(right, 11318);
    Grid().GetPrintColumnRange(body, 2, &left, &right);
    EXPECT_EQ(left, 11318);
    EXPECT_EQ(right, 18590);

    for (int page = 1; page <= 2; ++page) {
        CRecordingDC dc(600, 600, CSize(4488, 6543));
        dc.SetMapMode(MM_HIMETRIC);
        Grid().PrintReportPage(&dc, body, page);
        const auto texts = Texts(dc);
        // 2 section lines, 15 label lines, and the values of this page's runs.
        std::vector<std::string> runNames;
        int labels = 0;
        for (const Op& t : texts) {
            EXPECT_EQ(t.fontFace, "Arial");
            if (t.text == "First" || t.text == "Second" || t.text == "Third") runNames.push_back(t.text);
            if (t.text == "Humidity") ++labels;
        }
        EXPECT_EQ(labels, 1) << page;
        if (page == 1) {
            EXPECT_EQ(runNames, (std::vector<std::string>{"First", "Second"}));
            EXPECT_EQ(texts.size(), 2u + 15u + 2u * 15u); // sections, labels, two values each
        } else {
            EXPECT_EQ(runNames, (std::vector<std::string>{"Third"}));
        }
        // Lines go down the page one text line apart, starting a line below the top.
        ASSERT_GE(texts.size(), 2u);
        CPoint top(0, body.top);
        dc.LPtoDP(&top);
        EXPECT_GT(texts[0].rect.top, top.y);
        EXPECT_GT(texts[1].rect.top, texts[0].rect.top);
    }
}

TEST_F(RunLoadedTest, RunsWithMissingDataPrintAndShowWithoutReadingPastThem) {
    // A run whose laps and texts are gone (a file without laps is refused
    // on loading, so they go in memory), a summary list shorter than the run
    // records, stale column entries, and no compare pair.
    const std::string path = TwoRuns("a.zoz", "Test A");
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(Grid().GetColumnCount(), 3);
    CQirGestioneZOZrunlap& file = m_doc->Slot(0);
    trelvo::RunDataTestAccess::Edit(file).laps.clear();
    trelvo::RunDataTestAccess::Edit(file).lapExts.clear();
    SetZozText(trelvo::RunDataTestAccess::Edit(file).testInfo.testName, "");
    SetZozText(trelvo::RunDataTestAccess::Edit(file).runs[0].name, "");
    trelvo::RunDataTestAccess::Edit(file).runs[1].dateTime = -1;
    trelvo::RunDataTestAccess::Edit(file).runs[0].humidity = std::numeric_limits<float>::quiet_NaN();
    trelvo::RunDataTestAccess::Edit(file).runs[0].runType = 200;
    trelvo::RunDataTestAccess::Edit(file).runs[0].skyType = 77;
    file.GetRunSummaries().resize(1);
    m_view->OnUpdate(nullptr, kHintRunsLoaded, nullptr);
    EXPECT_EQ(Columns(), (std::vector<std::pair<LONG, LONG>>{{-1, -1}, {0, 0}}));
    EXPECT_EQ(Grid().GetItemText(8, 1), ""); // an unknown sky has no text
    EXPECT_EQ(Grid().GetItemText(2, 1), "Generic testing");
    // A page whose compared run index lies past the file's runs.
    m_doc->m_nCurrentSlot = 0;
    m_doc->m_nCompareSlotA = 0;
    m_doc->m_nCompareRunA = 5;
    {
        CPrintInfo info;
        info.m_rectDraw = CRect(0, 0, 19000, -27700);
        CRecordingDC page(600, 600, CSize(4488, 6543));
        m_view->OnPrepareDC(&page, &info);
        m_view->OnPrint(&page, &info);
        EXPECT_GT(Texts(page).size(), 17u);
    }

    // The file goes from under the report without a hint: the columns name a
    // slot that is empty now; values, commands and double clicks find nothing.
    m_views.view = nullptr;
    m_doc->UnloadRun(0, -1);
    m_views.view = m_view;
    Grid().FillReport();
    EXPECT_EQ(Grid().GetItemText(3, 1), "");
    DoubleClick(10, 1);
    m_view->SendMessage(WM_COMMAND, ID_OPTIONS_WEATHER_CONDITIONS);
    EXPECT_TRUE(m_runDialogs.calls.empty());

    // No run column: one page of labels, printed without a division by zero.
    m_view->OnUpdate(nullptr, kHintRunsUnloaded, nullptr);
    int columns = -1;
    EXPECT_EQ(Grid().CountReportRows(&columns), 17);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(Grid().CountPrintPages(), 1);
    CRecordingDC dc(600, 600, CSize(4488, 6543));
    dc.SetMapMode(MM_HIMETRIC);
    Grid().PrintReportPage(&dc, CRect(380, -2191, 18620, -23084), 1);
    EXPECT_EQ(Texts(dc).size(), 17u);
    Grid().PrintReportPage(&dc, CRect(380, -2191, 18620, -23084), 0); // a page number below 1

    // The whole page with compare indices pointing nowhere.
    m_doc->m_nCurrentSlot = -1;
    m_doc->m_nCompareSlotA = 3;
    m_doc->m_nCompareRunA = 99;
    m_doc->m_nCompareSlotB = -7;
    CPrintInfo info;
    info.m_rectDraw = CRect(0, 0, 19000, -27700);
    CRecordingDC page(600, 600, CSize(4488, 6543));
    m_view->OnPrepareDC(&page, &info);
    m_view->OnPrint(&page, &info);
    bool title = false;
    for (const Op& t : Texts(page))
        title = title || t.text == "FennoTrelvo - Run Report";
    EXPECT_TRUE(title);
}

TEST_F(RunLoadedTest, PreviewCounterIsGivenBackWhateverHappens) {
    const std::string a = TwoRuns("a.zoz", "Test A");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    // A preview that runs: counted while it is shown, given back at its end.
    m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
    EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0);

    // Previews that never start: the preparation refuses, or throws.
    for (const bool throws : {false, true}) {
        auto* failing = new CFailingRunPreview;
        failing->throws = throws;
        MakeView(failing);
        const std::size_t boxes = m_boxes.Boxes().size();
        failing->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
        EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0) << throws;
        EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
        if (throws) {
            ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
            EXPECT_NE(m_boxes.Boxes().back().text.find("OnFilePrintPreview"), std::string::npos);
        } else {
            EXPECT_EQ(m_boxes.Boxes().size(), boxes);
        }
    }
}

// The counter while the preview is shown.
class CCountingView : public CViewFormPrincipaleProve {
public:
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        seen.push_back(doc->m_nPrintPreviewCount);
        CViewFormPrincipaleProve::OnPrint(dc, info);
    }
    CTrelvoDocSlots* doc = nullptr;
    std::vector<LONG> seen;
};

TEST_F(RunLoadedTest, PreviewIsCountedWhileShown) {
    auto* view = new CCountingView;
    view->doc = m_doc.get();
    MakeView(view);
    const std::string a = TwoRuns("a.zoz", "Test A");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    ASSERT_FALSE(view->seen.empty());
    for (LONG count : view->seen)
        EXPECT_EQ(count, 1);
    EXPECT_EQ(m_doc->m_nPrintPreviewCount, 0);
}

// Four runs with their conditions, printed to PDF and turned into PNG pages;
// screenshots of the view with one run and with four.
TEST_F(RunLoadedTest, ScreenshotsAndPrintedReport) {
    const std::string out = testsupport::UiOutputFolder();
    ASSERT_TRUE(WriteDefaultLogo(m_folder.File("Logo_03.bmp")));
    const std::string one = m_folder.GeneratedRun("DATA/generated.zoz", "Practice Saturday");
    ASSERT_TRUE(m_doc->LoadRun(one, -1));
    SetWeather(0, 0, 22.5f, 0, "Dry, light breeze");
    m_view->OnUpdate(nullptr, kHintWeatherChanged, nullptr);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(m_parent->SavePicture(out + "/run-loaded-one-run.png"));

    const std::string a = TwoRuns("a.zoz", "Qualifying");
    const std::string b = m_folder.GeneratedRun("DATA/race.zoz", "Race");
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, -1));
    SetWeather(1, 0, 24.0f, 1, "Clouds coming in");
    SetWeather(1, 1, 23.1f, 2, "Overcast");
    SetWeather(2, 0, 19.75f, 3, "Rain on the back straight");
    m_view->OnUpdate(nullptr, kHintWeatherChanged, nullptr);
    ASSERT_EQ(Grid().GetColumnCount(), 5);
    m_parent->MoveWindow(0, 0, 1300, 420);
    m_view->MoveWindow(0, 0, 1300, 420);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(m_parent->SavePicture(out + "/run-loaded-four-runs.png"));

    const std::string pdf = out + "/run-report.pdf";
    for (const char* old : {"/run-report.pdf", "/run-report-1.png", "/run-report-2.png", "/run-report-3.png"})
        std::filesystem::remove(out + old);
    m_dialogs.SetPdfOutput(pdf);
    m_view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::string cmd = "pdftoppm -png -r 60 '" + pdf + "' '" + out + "/run-report'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Four runs, two per page: two pages.
    EXPECT_TRUE(std::filesystem::exists(out + "/run-report-1.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "/run-report-2.png"));
    EXPECT_FALSE(std::filesystem::exists(out + "/run-report-3.png"));
}

} // namespace
