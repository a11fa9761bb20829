// The layout check of the dialogs, for what the run views draw themselves:
// the Lap split analysis, Run laps and Run loaded views and their printouts,
// in English, German and Japanese. Every text they draw is recorded with the
// toolkit's text measures and has to fit the cell or place it is drawn in,
// lie on no other text and stay uncovered by what is drawn after it. The
// views and the printed pages of each language are saved as pictures
// (ui-output/views-<language>-*.png) to be looked at. The checks run once
// with the machine's fonts and once with the Liberation faces hidden
// (analysis/views/CMakeLists.txt), so both usual resolutions of "Arial" count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/ViewFormPrincipaleProve.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/TextFit.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/UiOutput.h"

namespace {

using namespace trelvo;
using platform::ui::DrawnTextProblem;

struct Language {
    int number;
    const char* name;
    BYTE charSet;
};
constexpr Language kLanguages[] = {{1, "english", ANSI_CHARSET}, {3, "german", ANSI_CHARSET},
                                   {5, "japanese", SHIFTJIS_CHARSET}};

// Every view of the fixture hears the document's hints.
class AllViews : public ITrelvoDocViews {
public:
    void UpdateAllViews(LPARAM hint) override {
        for (CView* view : views) view->OnUpdate(nullptr, hint, nullptr);
    }
    bool EnsureRunView(SHORT) override { return false; }
    void CloseRunViews() override {}
    std::vector<CView*> views;
};

// Laps of two runs with three split marks each and long enough texts: a
// lap over an hour, a best lap, and the second run's laps shown in the chart.
testsupport::RunFilePlan FitPlan(const std::string& testName) {
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    plan.testName = testName;
    plan.track = "Autodromo Internazionale";
    plan.driver = "Mario Rossi";
    plan.vehicle = "Kart 125 KZ2";
    plan.laps.clear();
    plan.runs.clear();
    const std::vector<std::vector<std::uint32_t>> times = {{62100, 61400, 60950, 61800, 3663050, 74000},
                                                           {59800, 60400, 71200, 59950}};
    std::size_t count = 0;
    for (const auto& run : times) count += run.size();
    const std::uint32_t duration = static_cast<std::uint32_t>(3000 / count);
    for (std::size_t r = 0; r < times.size(); ++r) {
        testsupport::RunFileRun run;
        run.id = static_cast<std::int16_t>(r + 1);
        run.name = r == 0 ? "Morning" : "Afternoon";
        run.dateTime = 1268663400 + static_cast<std::int64_t>(r) * 7200;
        run.airTemperature = 21.5f;
        plan.runs.push_back(run);
        std::int16_t number = 1;
        for (const std::uint32_t t : times[r]) {
            testsupport::RunFileLap lap;
            lap.duration = duration;
            lap.lapTime = t;
            lap.number = number++;
            lap.runId = run.id;
            lap.sampleCount = duration * 150 / 1000;
            lap.histogramShown = r == 1 || number % 2 == 0 ? 1 : 0;
            lap.splits = {t / 3 + number * 40, t / 2 + number * 90, t * 4 / 5 - number * 70};
            plan.laps.push_back(lap);
        }
    }
    plan.totalTime = duration * static_cast<std::uint32_t>(count);
    return plan;
}

std::string Describe(const std::vector<DrawnTextProblem>& problems) {
    std::ostringstream out;
    for (const DrawnTextProblem& p : problems) {
        out << "\n  '" << p.text << "' " << p.problem;
        if (!p.other.empty()) out << " '" << p.other << "'";
        out << ": needs " << p.needed.cx << "x" << p.needed.cy << ", has " << p.place.Width() << "x"
            << p.place.Height();
    }
    return out.str();
}

// A recording of the screen (96 dpi) or of an A4 page (600 dpi) measuring as the toolkit does.
std::unique_ptr<CRecordingDC> Screen() {
    auto dc = std::make_unique<CRecordingDC>();
    dc->SetToolkitTextMeasures(true);
    return dc;
}
std::unique_ptr<CRecordingDC> Page() {
    auto dc = std::make_unique<CRecordingDC>(600, 600, CSize(4488, 6543));
    dc->SetToolkitTextMeasures(true);
    return dc;
}
const CRect kPageArea(0, 0, 4488, 6543);

// Texts drawn cut short by the drawing code itself (an ellipsis it put in).
std::vector<DrawnTextProblem> Shortened(const CRecordingDC& dc) {
    std::vector<DrawnTextProblem> out;
    for (const CRecordingDC::Op& op : dc.Ops())
        if ((op.kind == "drawtext" || op.kind == "text") && op.text.size() > 3 &&
            op.text.compare(op.text.size() - 3, 3, "...") == 0 && op.text != "Set...")
            out.push_back({op.text, "shortened", {}, {}, op.rect});
    return out;
}

class ViewTextFitTest : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        // The face "Arial" is drawn in here; the run with fonts hidden names
        // them, and they must really be gone.
        const std::string arial = platform::ui::ResolvedFontFamily("Arial");
        RecordProperty("arial", arial);
        if (const char* hidden = std::getenv("FENNO_HIDDEN_FONTS"); hidden && *hidden)
            ASSERT_EQ(arial.find(hidden), std::string::npos) << "Arial is drawn in " << arial;
        static bool templates = false;
        if (!templates) RegisterAnalysisUiTemplates();
        templates = true;
        platform::ui::SetCommonDialogs(&m_dialogs);
        m_app = std::make_unique<CTrelvoAppCore>();
        ASSERT_TRUE(m_app->OpenDatabases());
        m_app->m_languages.SetLanguage(static_cast<DWORD>(GetParam().number));
        // The platform's side of the language too (its decimal separator), as
        // the program sets both.
        m_language.emplace(static_cast<long>(GetParam().number));
        m_app->m_nFontCharset = GetParam().charSet;
        m_doc = std::make_unique<CTrelvoDocSlots>(*m_app, &m_views);
        using S = CLapTimeAnalysisSettings;
        S::SetRowsPerPage(S::kDefRowsPerPage);
        S::SetColsPerPage(S::kDefColsPerPage);
        S::SetFontHeight(S::kDefFontHeight);
        S::SetLogic(S::kDefLogic);
        m_parent = std::make_unique<CWnd>();
        ASSERT_TRUE(m_parent->CreateChild(nullptr, CRect(0, 0, 1180, 640), 0));
        m_parent->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        m_views.views.clear();
        m_parent.reset();
        platform::ui::ProcessPendingEvents();
        m_doc.reset();
        m_app.reset();
        platform::ui::SetCommonDialogs(nullptr);
    }
    template <class View> View* MakeView() {
        auto* view = new View;
        view->m_bAutoDelete = TRUE;
        view->SetServices({m_app.get(), m_doc.get()});
        EXPECT_TRUE(view->Create(m_parent.get(), 1, nullptr));
        view->ShowWindow(SW_SHOW);
        view->MoveWindow(0, 0, 1180, 640);
        view->OnInitialUpdate();
        m_views.views.push_back(view);
        return view;
    }
    void LoadTwoFiles() {
        ASSERT_TRUE(m_doc->LoadRun(m_folder.BuiltRun("DATA/a.zoz", FitPlan("Qualifying session, morning")), -1));
        ASSERT_TRUE(m_doc->LoadRun(m_folder.BuiltRun("DATA/b.zoz", FitPlan("Race")), -1));
    }
    void SelectRun(int slot, int runIndex) {
        const int runId = m_doc->Slot(slot).GetRunData().runs[static_cast<std::size_t>(runIndex)].runId;
        m_doc->SetCurrentLap(slot, runIndex, runId, 0);
    }
    // The "Run compare" tab, clicked as the user does.
    void SelectCompare(CXTabCtrl& tabs) {
        CRect r;
        ASSERT_TRUE(tabs.GetItemRect(0, &r));
        platform::ui::SimulateClick(&tabs, CPoint(r.left + 8, r.CenterPoint().y));
        platform::ui::ProcessPendingEvents();
        ASSERT_EQ(m_doc->m_nCurrentSlot, -1);
    }
    std::string Picture(const std::string& what) const {
        return testsupport::UiOutputFolder() + "/views-" + GetParam().name + "-" + what;
    }
    void Screenshot(CWnd& view, const std::string& what) {
        platform::ui::ProcessPendingEvents();
        EXPECT_TRUE(view.SavePicture(Picture(what + ".png")));
    }
    // Every page of the view's printout, recorded; the problems of each page.
    void CheckPrintout(CView& view, const std::string& what) {
        CPrintInfo info;
        info.m_bPreview = TRUE;
        ASSERT_TRUE(view.OnPreparePrinting(&info));
        ASSERT_GE(info.GetMaxPage(), 1u);
        for (UINT page = 1; page <= info.GetMaxPage(); ++page) {
            info.m_nCurPage = page;
            info.m_rectDraw = CRect(0, 0, 19000, -27700);
            auto dc = Page();
            view.OnPrepareDC(dc.get(), &info);
            view.OnPrint(dc.get(), &info);
            EXPECT_GT(dc->Ops().size(), 10u);
            const auto problems = platform::ui::FindDrawnTextProblems(*dc, kPageArea);
            EXPECT_TRUE(problems.empty()) << what << " page " << page << " in " << GetParam().name
                                          << Describe(problems);
        }
        // The same pages through the printer into a PDF, as PNG pictures.
        const std::string pdf = Picture(what + ".pdf");
        std::filesystem::remove(pdf);
        m_dialogs.SetPdfOutput(pdf);
        view.SendMessage(WM_COMMAND, ID_FILE_PRINT);
        ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
        if (std::system("command -v pdftoppm >/dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("pdftoppm -r 70 -png " + pdf + " " + Picture(what)).c_str()), 0);
        }
    }

    shelltest::ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    platform::ui::ScriptedCommonDialogs m_dialogs;
    std::unique_ptr<CTrelvoAppCore> m_app;
    AllViews m_views;
    std::unique_ptr<CTrelvoDocSlots> m_doc;
    std::unique_ptr<CWnd> m_parent;
    std::optional<testsupport::ScopedProgramLanguage> m_language;
};

TEST_P(ViewTextFitTest, LapSplitAnalysisShowsAndPrintsEveryTextWhole) {
    auto* view = MakeView<CViewFormIstotempi>();
    LoadTwoFiles();
    SelectRun(0, 0);
    ASSERT_GT(view->m_list.GetItemCount(), 20);
    auto check = [&](const char* what) {
        auto dc = Screen();
        view->m_list.DrawCellsInto(dc.get());
        const auto problems = platform::ui::FindDrawnTextProblems(*dc, CRect());
        EXPECT_TRUE(problems.empty()) << what << " in " << GetParam().name << Describe(problems);
    };
    check("single run");
    Screenshot(*view, "split-single");
    CheckPrintout(*view, "split-printout");
    {
        // The buttons ("Set...", the headings' histogram switches) are the screen's only.
        std::string histo = view->m_list.GetItemText(0, 5);
        ASSERT_FALSE(histo.empty());
        // A heading that holds the switch's word (Japanese) may print it as a line of its own.
        for (int column = 0; column < 5; ++column)
            if (view->m_list.GetItemText(0, column).find(histo) != std::string::npos) histo.clear();
        CPrintInfo info;
        info.m_rectDraw = CRect(0, 0, 19000, -27700);
        auto dc = Page();
        view->OnPrepareDC(dc.get(), &info);
        view->OnPrint(dc.get(), &info);
        for (const CRecordingDC::Op& op : dc->Ops())
            EXPECT_TRUE(op.text != "Set..." && (histo.empty() || op.text != histo)) << op.text << " printed";
    }

    // A split column as bars: the heading button toggled as a click does.
    view->m_list.SetCheckbox(0, 5, 1, TRUE, TRUE);
    view->SetHistogramColumn(5, true);
    view->m_list.FitColumnsToTexts();
    check("histogram column");
    Screenshot(*view, "split-histogram");

    SelectCompare(view->m_tabs);
    check("compare");
    Screenshot(*view, "split-compare");
}

TEST_P(ViewTextFitTest, RunLapsShowsAndPrintsEveryTextWhole) {
    auto* view = MakeView<CViewDatiGiri>();
    LoadTwoFiles();
    SelectRun(0, 0);
    auto check = [&](const char* what) {
        auto dc = Screen();
        view->m_listLaps.DrawCellsInto(dc.get());
        for (CWndHisto* chart : {static_cast<CWndHisto*>(&view->m_histogram1), static_cast<CWndHisto*>(&view->m_histogram2)}) {
            if (!chart->IsWindowVisible()) continue;
            CRect client;
            chart->GetClientRect(&client);
            auto chartDc = Screen();
            chart->Draw(chartDc.get(), client);
            const auto problems = platform::ui::FindDrawnTextProblems(*chartDc, client);
            EXPECT_TRUE(problems.empty()) << what << " chart in " << GetParam().name << Describe(problems);
        }
        const auto problems = platform::ui::FindDrawnTextProblems(*dc, CRect());
        EXPECT_TRUE(problems.empty()) << what << " in " << GetParam().name << Describe(problems);
    };
    check("single run");
    Screenshot(*view, "laps-single");
    CheckPrintout(*view, "laps-printout");
    SelectCompare(view->m_tabs);
    ASSERT_GE(m_doc->m_nCompareRunB, 0);
    ASSERT_TRUE(view->m_histogram2.IsWindowVisible());
    check("compare");
    Screenshot(*view, "laps-compare");
    CheckPrintout(*view, "laps-printout-compare");
    // In a low tiled window the charts keep only the scale labels that fit.
    view->MoveWindow(0, 0, 590, 190);
    platform::ui::ProcessPendingEvents();
    check("low compare");
    Screenshot(*view, "laps-low");
}

TEST_P(ViewTextFitTest, RunLoadedShowsAndPrintsEveryTextWhole) {
    auto* view = MakeView<CViewFormPrincipaleProve>();
    LoadTwoFiles();
    CRect client;
    view->m_gridReport.GetClientRect(&client);
    auto dc = Screen();
    view->m_gridReport.PaintRows(dc.get(), client);
    auto problems = platform::ui::FindDrawnTextProblems(*dc, CRect());
    const auto shortened = Shortened(*dc);
    problems.insert(problems.end(), shortened.begin(), shortened.end());
    EXPECT_TRUE(problems.empty()) << "report in " << GetParam().name << Describe(problems);
    Screenshot(*view, "loaded");
    CheckPrintout(*view, "loaded-printout");
}

INSTANTIATE_TEST_SUITE_P(Languages, ViewTextFitTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
