// The Run manager's test information dialog is the program's own dialog over
// the tests database: the run file's texts go in, the chosen names and codes come out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/TestPropertiesDialogImpl.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"

namespace rmtest {
namespace {

using trelvo::CDlg_Properties;

class TestPropertiesDialogTest : public RunManagerTest {};

TEST_F(TestPropertiesDialogTest, TheRunFilesTextsGoInAndTheChosenCodesComeOut) {
    trelvo::RegisterAnalysisUiTemplates(); // the program's dialog templates, as at start-up
    const LONG zed = AddLookup("TAB_PILOTI", "CODICE_PILOTA", "NOME_PILOTA", "Zed");
    trelvo::CTestPropertiesDialog dialog(&m_app->m_testDatabase, &m_app->m_languages);
    trelvo::tagTEST_PROPERTIES properties;
    properties.driver = "Zed";
    properties.testName = "Morning";
    properties.comments = "Dry";

    platform::ui::ScriptedModalDialogs modal;
    modal.Add([](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CDlg_Properties::IDC_TEST_NAME), "Morning");
        auto* driver = d.GetDlgItemAs<CComboBox>(CDlg_Properties::IDC_COMBO_DRIVER);
        ASSERT_NE(driver, nullptr);
        std::string chosen;
        driver->GetLBText(driver->GetCurSel(), chosen);
        EXPECT_EQ(chosen, "Zed");
        d.GetDlgItemAs<CEdit>(CDlg_Properties::IDC_TEST_NAME)->TypeText("Afternoon");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    platform::ui::SetModalRunner(&modal);
    const int result = dialog.DoModal(nullptr, properties);
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(properties.testName, "Afternoon");
    EXPECT_EQ(properties.comments, "Dry");
    EXPECT_EQ(properties.driver, "Zed");
    EXPECT_EQ(properties.CODICE_PILOTA, zed);

    // Cancel leaves the texts as they were.
    trelvo::tagTEST_PROPERTIES untouched = properties;
    platform::ui::ScriptedModalDialogs cancel;
    cancel.Add([](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); });
    platform::ui::SetModalRunner(&cancel);
    EXPECT_EQ(dialog.DoModal(nullptr, untouched), IDCANCEL);
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(untouched.testName, "Afternoon");
}

// Texts the user does not touch go back to the file as they came, whatever
// their length: a championship that fills its field in Shift-JIS but not in
// UTF-8, and a test name filling its whole field without a terminator (a
// file the suite did not write). Through the real dialog's OK, for a file
// that is not loaded and for a loaded one, in both code pages.
TEST_F(TestPropertiesDialogTest, UntouchedTextsKeepTheirBytesThroughOk) {
    trelvo::RegisterAnalysisUiTemplates();
    struct Case {
        platform::CodePage codePage;
        std::string testName;     // 40 bytes, no terminator
        std::string championship; // bytes of the code page
    };
    const Case cases[] = {
        {platform::CodePage::kWestern,
         "Gro\xDF"
         "er Preis von \xD6sterreich, Lauf 123456",
         "M\xFCnchner Kart-Meisterschaft"},
        // 20 kanji (40 bytes) and 14 kanji (28 bytes, 42 in UTF-8).
        {platform::CodePage::kJapanese,
         "\x91\xE6\x88\xEA\x89\xF1\x97\xE9\x8E\xAD\x83\x54\x81\x5B\x83\x4C\x83\x62\x83\x67\x91\xCF\x8B\x76"
         "\x91\x96"
         "\x8D\x73\x89\xEF\x8C\xDF\x91\x4F\x82\xCC\x95\x94\x97\x5C",
         "\x91\x53\x93\xFA\x96\x7B\x83\x4A\x81\x5B\x83\x67\x91\x49\x8E\xE8\x8C\xA0\x93\x8C\x93\xFA\x96\x7B"
         "\x92\x6E"
         "\x8B\xE6"},
    };
    // Offsets in a version-600 file: the PP block (test information, then
    // its extension) after the 1056-byte RD block and its 32-byte header.
    constexpr std::size_t kBlock = 1056, kBody = kBlock + 32, kTestName = kBody + 120,
                          kChampionship = kBody + 360;
    trelvo::CTestPropertiesDialog real(&m_app->m_testDatabase, &m_app->m_languages);
    trelvo::SetTestPropertiesDialog(&real);
    struct PutBack {
        trelvo::ITestPropertiesDialog* dialog;
        ~PutBack() { trelvo::SetTestPropertiesDialog(dialog); }
    } putBack{&m_properties};
    testsupport::ScopedFileCodePage codePage;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePage));
        ASSERT_EQ(c.testName.size(), 40u);
        codePage.Set(c.codePage);
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("x");
        plan.championship = c.championship;
        const std::string name = c.codePage == platform::CodePage::kJapanese ? "ja.zoz" : "de.zoz";
        plan.fileName = name;
        std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(plan);
        std::copy(c.testName.begin(), c.testName.end(), bytes.begin() + kTestName);
        std::uint32_t sum = 0; // the block's byte sum, sealed again
        for (std::size_t i = kBody; i < kBlock * 2; ++i)
            sum += bytes[i];
        for (int i = 0; i < 4; ++i)
            bytes[kBlock + 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        const std::string path = m_folder.dir.Write("DATA/" + name, bytes);
        const LONG code = AddTest(path, "x");
        Tests().FillTestsAndRuns();
        const std::string utf8Name = platform::CodePageToUtf8(c.testName, c.codePage);

        for (bool loaded : {false, true}) {
            SCOPED_TRACE(loaded ? "loaded" : "not loaded");
            Select({RowOf("x") >= 0 ? RowOf("x") : RowOf(utf8Name)});
            if (loaded) m_view->OnLoad();
            platform::ui::ScriptedModalDialogs modal;
            modal.Add([&](CDialog& d) {
                // Shown whole: what OK stores.
                EXPECT_EQ(d.GetDlgItemText(CDlg_Properties::IDC_TEST_NAME), utf8Name);
                if (!loaded) {
                    EXPECT_TRUE(d.SavePicture(testsupport::UiOutputFolder() +
                                              "/FennoTrelvo-properties-untouched-" + name + ".png"));
                }
                d.GetDlgItemAs<CButton>(IDOK)->Click();
            });
            platform::ui::SetModalRunner(&modal);
            m_view->OnProperties();
            platform::ui::SetModalRunner(nullptr);
            if (loaded) {
                ASSERT_TRUE(m_doc->FindLoadedRun(m_folder.File("DATA/"), name, nullptr, -1));
            }

            std::vector<unsigned char> read;
            ASSERT_TRUE(platform::ReadWholeFile(path, read));
            const std::string file(read.begin(), read.end());
            EXPECT_EQ(file.substr(kTestName, 40), c.testName);
            EXPECT_EQ(file.substr(kChampionship, c.championship.size() + 1),
                      c.championship + std::string(1, '\0'));
            trelvo::tagPROVA_DB row;
            row.CODICE_PROVA = code;
            ASSERT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&row, -11, nullptr), 1);
            EXPECT_EQ(row.NOME_PROVA, utf8Name);
            std::map<LONG, std::string> championships;
            m_app->m_testDatabase.m_pDbCampionati->LoadCodeNameMap(championships);
            EXPECT_EQ(championships[row.CODICE_CAMPIONATO],
                      platform::CodePageToUtf8(c.championship, c.codePage));
        }
        Tests().FillTestsAndRuns();
    }
}

// A test name of blanks only names no test. OK waits for a name as it does
// for an empty one, and OK pressed before the wait saw the blanks refuses
// them with a word naming the box; the dialog stays open, and after Cancel
// the run file keeps its very bytes and the test's row and grid their name.
// A name with letters among its blanks is taken as typed.
TEST_F(TestPropertiesDialogTest, ANameOfBlanksOnlyIsRefusedAndNothingIsWritten) {
    trelvo::RegisterAnalysisUiTemplates();
    trelvo::CTestPropertiesDialog real(&m_app->m_testDatabase, &m_app->m_languages);
    trelvo::SetTestPropertiesDialog(&real);
    struct PutBack {
        trelvo::ITestPropertiesDialog* dialog;
        ~PutBack() { trelvo::SetTestPropertiesDialog(dialog); }
    } putBack{&m_properties};
    const std::string path = TwoRunFile("DATA/blanks.zoz", "Before");
    const LONG code = AddTest(path, "Before");
    Tests().FillTestsAndRuns();
    const auto rowName = [&] {
        trelvo::tagPROVA_DB row;
        row.CODICE_PROVA = code;
        EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&row, -11, nullptr), 1);
        return row.NOME_PROVA;
    };
    const std::string bytes = testsupport::TempDir::Read(path);
    const std::string refusal = "Name (necessary): the name is only blanks. Type a name.";
    for (const std::string blanks : {" ", "    ", "\t \t", " \xE3\x80\x80 "}) { // an ideographic space too
        SCOPED_TRACE("[" + blanks + "]");
        const std::size_t boxes = BoxTexts().size();
        platform::ui::ScriptedModalDialogs modal;
        modal.Add([&](CDialog& d) {
            auto* name = d.GetDlgItemAs<CEdit>(CDlg_Properties::IDC_TEST_NAME);
            name->TypeText(blanks);
            d.SendMessage(WM_TIMER, CDlg_Properties::kOkTimer);
            EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled()) << "OK waits as for an empty name";
            // Blanks typed in the last instant, before the timer saw them.
            name->TypeText("x");
            d.SendMessage(WM_TIMER, CDlg_Properties::kOkTimer);
            ASSERT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
            name->TypeText(blanks);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded());
            ASSERT_EQ(BoxTexts().size(), boxes + 1);
            EXPECT_EQ(BoxTexts().back(), refusal);
            EXPECT_EQ(d.GetDlgItemText(CDlg_Properties::IDC_TEST_NAME), blanks) << "shown as typed";
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); // "All changes will be lost": Yes
            EXPECT_TRUE(d.IsEnded());
        });
        platform::ui::SetModalRunner(&modal);
        Select({RowOf("Before")});
        m_view->OnProperties();
        platform::ui::SetModalRunner(nullptr);
        EXPECT_EQ(modal.Shown().size(), 1u);
        EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes) << "the file's very bytes";
        EXPECT_EQ(rowName(), "Before");
        EXPECT_GE(RowOf("Before"), 0);
    }
    platform::ui::ScriptedModalDialogs modal;
    modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(CDlg_Properties::IDC_TEST_NAME)->TypeText("  Heat 2 ");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    platform::ui::SetModalRunner(&modal);
    Select({RowOf("Before")});
    m_view->OnProperties();
    platform::ui::SetModalRunner(nullptr);
    EXPECT_EQ(rowName(), "  Heat 2 ");
    trelvo::CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(run.GetRunData().testInfo.testName), "  Heat 2 ");
}

} // namespace
} // namespace rmtest
