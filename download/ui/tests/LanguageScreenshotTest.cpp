// The download program's main dialog in German and in Japanese (when its
// text file is there), with the language database the build filled from the
// text sources: translated, nothing cut off, pictures saved to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "download/foundations/GestioneLingue.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/ui/DialogLook.h"
#include "download/ui/DlgPargaraNew.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ui/windows/TextFit.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiTestSupport.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

struct Language {
    LONG number;
    const char* name;
};

// The test names show the language.
[[maybe_unused]] void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class DownloadLanguages : public dlui::DownloadUiTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        // SetUp checks for the text source before the base SetUp runs, so a missing file skips the
        // test without starting the UI fixture; TearDown relies on this and calls the base
        // TearDown only when the test was not skipped.
        if (!fs::exists(testsupport::ShippedTextsFolder() + "/" + GetParam().name + ".tsv"))
            GTEST_SKIP() << "no " << GetParam().name << ".tsv in the text sources yet";
        dlui::DownloadUiTest::SetUp();
        // The program language is switched only after the base SetUp, using the parameter's
        // number, for example 3 for german; it is held in an optional so TearDown can end it at a
        // chosen point.
        m_language.emplace(dlui::ProgramLanguage(), GetParam().number);
    }
    void TearDown() override {
        // The language scope ends first, so whatever it undoes is done before the base fixture is
        // torn down.
        m_language.reset();
        if (!IsSkipped()) dlui::DownloadUiTest::TearDown();
    }
    // Texts are looked up in the download language database on each call, so every lookup uses the
    // language that SetUp chose.
    static CGestioneLingue* Texts() { return GetLanguageManager(kDownloadLanguageDb); }
    std::optional<testsupport::ScopedProgramLanguage> m_language;
};

TEST_P(DownloadLanguages, MainDialogSpeaksTheLanguage) {
    CScarvonApp app;
    // With an empty default an empty result means the key is missing; the next check fails if the
    // database gives back the English text, which shows the text was not translated.
    const std::string looking = Texts()->GetText("", "IDD_SCARVON_DIALOG", "IDC_STATIC_LOOKING");
    ASSERT_FALSE(looking.empty());
    EXPECT_NE(looking, "Looking for a logger connected...");
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        main.ShowWindow(SW_SHOW);
        // Pending events are handled before anything is read or measured, so the texts, sizes and
        // screenshot are those of the shown window.
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(main.GetDlgItemText(IDC_STATIC_LOOKING), looking);
        EXPECT_EQ(main.GetDlgItemText(IDCANCEL), Texts()->GetText("", "IDD_SCARVON_DIALOG", "IDCANCEL"));
        // rfind(text, 0) == 0 is a starts-with test: the title must begin with the translated
        // caption but may have more after it.
        EXPECT_EQ(
            main.GetWindowText().rfind(Texts()->GetText("", "IDD_SCARVON_DIALOG", "IDD_SCARVON_DIALOG"), 0),
            0u);
        // Each control reports the size its text needs and the size it has; the failure message
        // prints both, for example "needs 120x16, has 100x16".
        for (const auto& fit : platform::ui::MeasureControlTexts(main))
            EXPECT_TRUE(fit.Fits()) << fit.name << " '" << fit.text << "' needs " << fit.needed.cx << "x"
                                    << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
        testsupport::Screenshot(main, std::string("download-main-") + GetParam().name);
        main.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        // A detect timer tick follows the Cancel click, and the dialog is expected to have ended
        // after that tick, so IsEnded is checked only afterwards.
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_TRUE(main.IsEnded());
    });
    CScarvonDlg main;
    // DoMainDialog returns IDCANCEL because the dialog callback above clicked Cancel.
    EXPECT_EQ(DoMainDialog(main), IDCANCEL);
}

// Every text of the window whole and no two controls on each other.
void ExpectLaidOut(CWnd& window) {
    for (const auto& fit : platform::ui::MeasureControlTexts(window))
        EXPECT_TRUE(fit.Fits()) << fit.name << " '" << fit.text << "' needs " << fit.needed.cx << "x"
                                << fit.needed.cy << ", has " << fit.has.cx << "x" << fit.has.cy;
    // An empty second name means the control overlaps the window's edge rather than another
    // control.
    for (const auto& overlap : platform::ui::FindOverlappingControls(window))
        ADD_FAILURE() << overlap.first << " overlaps "
                      << (overlap.second.empty() ? "the edge" : overlap.second);
}

// The run list and the test information dialog in English, German and
// Japanese: texts whole, nothing overlapping, pictures to be looked at.
class DownloadWindowLanguages : public DownloadLanguages {};

TEST_P(DownloadWindowLanguages, RunListAndTestInformation) {
    CScarvonApp app;
    modals.Add([&](CDialog& d) {
        d.ShowWindow(SW_SHOW);
        platform::ui::ProcessPendingEvents();
        ExpectLaidOut(d);
        // Every column title whole; nothing downloads before runs are chosen, and it says so.
        CGridInfoRun& grid = dynamic_cast<CDlg_InfoRun&>(d).Grid();
        // Columns of width 0 are skipped; each other column must be at least as wide as the text
        // in row 0.
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            if (grid.GetColumnWidth(c) > 0)
                EXPECT_GE(grid.GetColumnWidth(c), grid.GetItemTextWidth(0, c)) << grid.GetItemText(0, c);
        EXPECT_EQ(d.GetDlgItemText(IDC_IR_STATUS),
                  Texts()->GetText("Nothing is being downloaded.", "CONF_APP_MESSAGES",
                                   "IDS_MSGAPP_NOTHING_DOWNLOADING"));
        testsupport::Screenshot(d, std::string("run-list-") + GetParam().name);
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    {
        // Three runs give the grid rows to measure; the block destroys the list before the logger
        // is attached below.
        CDlg_InfoRun list("");
        list.SetLoggerRuns({dlui::RunTableEntry("Anna", "Lonato", 1, 101, 3),
                            dlui::RunTableEntry("Bea", "Lonato", 2, 101, 4),
                            dlui::RunTableEntry("Carla", "Lonato", 3, 101, 5)});
        list.DoModal();
    }
    Attach(320);
    boxes.Answer(IDYES); // leave without saving
    modals.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        dlg.ShowWindow(SW_SHOW);
        platform::ui::ProcessPendingEvents();
        ExpectLaidOut(dlg);
        testsupport::Screenshot(dlg, std::string("test-information-") + GetParam().name);
        // The save box names the file type in the language.
        common.AddSaveFile(dlg.TargetPath());
        dlg.GetDlgItemAs<CButton>(IDC_BROWSE)->Click();
        ASSERT_FALSE(common.Filters().empty());
        const std::string type = Texts()->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_ZOZ_FILE_TYPE");
        ASSERT_FALSE(type.empty());
        // The newest filter must be the translated type followed by "|*.zoz||".
        EXPECT_EQ(common.Filters().back(), type + "|*.zoz||");
        // Only languages other than number 1, which is english in the instantiation below, must
        // differ from the English type text.
        if (GetParam().number != 1) EXPECT_NE(type, "File ZOZ (.zoz )");
        dlg.OnCancel();
    });
    CDlg_PargaraNew dlg;
    dlg.DoModal();
    // The download worker is waited for so that no work from this test is still running after it
    // ends.
    WaitForDownloadWorker(testsupport::kWaitBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Languages, DownloadWindowLanguages,
                         ::testing::Values(Language{1, "english"}, Language{3, "german"},
                                           Language{5, "japanese"}),
                         [](const auto& info) { return std::string(info.param.name); });

// English is left out here because MainDialogSpeaksTheLanguage fails when the text equals the
// English one.
INSTANTIATE_TEST_SUITE_P(Languages, DownloadLanguages,
                         ::testing::Values(Language{3, "german"}, Language{5, "japanese"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
