// Multi-line comments typed line by line, with the Return key, past their
// field in the real dialogs: each box stops where its field is full (a line
// break counting the two bytes it is handed over as) and what it shows is
// written whole into the run file and the tests database. The run and
// weather comments through the running program, the test comment through
// the Run manager's import.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/RunManagerCommon.h"
#include "analysis/views/TestPropertiesDialogImpl.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/Text.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TypedToLimit.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace rmtest {
namespace {

using namespace trelvo;

// Lines longer in UTF-8 than in the code page: a row cut at 255 bytes of
// UTF-8 would lose the end of a full comment.
const std::string kTypedCommentWestern = "Pneus us\xC3\xA9s, piste \xC3\xA0 18\xC2\xB0"; // usés, à, °
const std::string kTypedCommentJapanese =
    "\xE8\xB7\xAF\xE9\x9D\xA2\xE3\x82\xA6\xE3\x82\xA7\xE3\x83\x83\xE3\x83\x88 12"; // 路面ウェット 12

// Types lines into a box until well past its field; what it shows.
std::string TypeLinesPastTheField(CDialog& d, int box, const std::string& line, std::size_t limit,
                                  platform::CodePage codePage) {
    auto* edit = d.GetDlgItemAs<CEdit>(box);
    EXPECT_NE(edit, nullptr);
    if (!edit) return {};
    testsupport::PressKeys(*edit, QKeySequence::SelectAll);
    testsupport::PressKey(*edit, Qt::Key_Delete);
    const std::string typed = testsupport::RepeatText(line + "\n", limit / line.size() + 4);
    testsupport::TypeKeys(*edit, typed);
    const std::string shown = edit->GetWindowText();
    EXPECT_EQ(shown, testsupport::EnteredToLimit(typed, codePage, limit));
    EXPECT_GE(platform::Utf8ToCodePage(shown, codePage).size(), limit - 1) << "filled";
    return shown;
}

class TypedCommentsAppTest : public ProgramAppTest {
protected:
    TypedCommentsAppTest() : ProgramAppTest("TYPEDCOMMENTSTEST") {}

    std::string RunRowText(const char* column) {
        const auto rows = m_app.Core().m_testDatabase.Query(
            std::string("SELECT ") + column +
            " FROM TAB_RUN WHERE CODICE_PROVA = (SELECT CODICE_PROVA FROM TAB_PROVE "
            "WHERE NOME_FILE = 'FennoSample.zoz') ORDER BY NUMERO_RUN LIMIT 1");
        return rows.empty() ? std::string("(no row)") : VarText(rows[0][0]);
    }
    tagZOZ_RUN RunInFile(const std::string& path) {
        CQirGestioneZOZrunlap reread;
        LONG error = 0;
        EXPECT_TRUE(reread.LoadRun(path, TRUE, FALSE, FALSE, &error, m_app.Core().GetUnitSettings()))
            << error;
        return reread.GetRunData().runs.empty() ? tagZOZ_RUN{} : reread.GetRunData().runs.at(0);
    }

    platform::ui::ScriptedModalDialogs m_modal;
    testsupport::ScopedModalRunner m_modalRunner{m_modal};
};

TEST_F(TypedCommentsAppTest, RunAndWeatherCommentsTypedToTheirLimitAreSavedWhole) {
    CTrelvoDoc* doc = StartWith({SampleRun()}, 1).doc;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(RunRowText("NOTE_RUN"), "(no row)") << "the Run manager made the sample's run rows";
    const platform::CodePage codePage = doc->Slots().Slot(0).GetRunData().codePage;

    std::string runComment;
    m_modal.Add([&](CDialog& d) {
        runComment =
            TypeLinesPastTheField(d, CDlg_GeneralInfo::IDC_COMMENTS, kTypedCommentWestern, 249, codePage);
        testsupport::Screenshot(d, "IDD_GENERAL_INFO_full_comment");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(doc->Slots().EditGeneralInfo(0, 0, 9), 1);
    std::string weatherComment;
    m_modal.Add([&](CDialog& d) {
        weatherComment = TypeLinesPastTheField(d, CDlg_WeatherCondition::IDC_COMMENTS, kTypedCommentWestern,
                                               149, codePage);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(doc->Slots().EditWeatherConditions(0, 0, 410), 1);
    EXPECT_EQ(m_modal.Shown(), (std::vector<std::string>{"IDD_GENERAL_INFO", "IDD_WEATHER_CONDITIONS"}));
    EXPECT_TRUE(m_boxes.Boxes().empty());

    const tagZOZ_RUN run = RunInFile(SampleRun());
    EXPECT_EQ(ZozText(run.notes, codePage), runComment);
    EXPECT_EQ(ZozText(run.weatherNotes, codePage), weatherComment);
    EXPECT_EQ(RunRowText("NOTE_RUN"), runComment);
    EXPECT_EQ(RunRowText("NOTE_WEATHER"), weatherComment);
}

// Ctrl+V and the context menu's Paste in the run and weather comments of
// the running program from a clipboard owner that answers one request: each
// box reads it once, shows the text, and OK writes it into the run file and
// its row; the program goes on.
TEST_F(TypedCommentsAppTest, CommentsPastedFromAnOwnerThatAnswersOnceAreSaved) {
    CTrelvoDoc* doc = StartWith({SampleRun()}, 1).doc;
    ASSERT_NE(doc, nullptr);
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "context menu" : "paste keys");
        const std::string pasted = menu ? "Dry track\nthen wet" : "Wet track\nthen dry";
        const std::string shown = menu ? "Dry track\r\nthen wet" : "Wet track\r\nthen dry";
        const auto paste = [&](int box) {
            return [&, box](CDialog& d) {
                CEdit& edit = *d.GetDlgItemAs<CEdit>(box);
                testsupport::PressKeys(edit, QKeySequence::SelectAll);
                EXPECT_EQ(menu ? testsupport::MenuPasteFromOwnerAnsweringOnce(edit, pasted)
                               : testsupport::PasteFromOwnerAnsweringOnce(edit, pasted),
                          1);
                EXPECT_EQ(edit.GetWindowText(), shown);
                d.GetDlgItemAs<CButton>(IDOK)->Click();
                EXPECT_TRUE(d.IsEnded());
            };
        };
        m_modal.Add(paste(CDlg_GeneralInfo::IDC_COMMENTS));
        EXPECT_EQ(doc->Slots().EditGeneralInfo(0, 0, 9), 1);
        m_modal.Add(paste(CDlg_WeatherCondition::IDC_COMMENTS));
        EXPECT_EQ(doc->Slots().EditWeatherConditions(0, 0, 410), 1);
        EXPECT_TRUE(m_boxes.Boxes().empty());

        const platform::CodePage codePage = doc->Slots().Slot(0).GetRunData().codePage;
        const tagZOZ_RUN run = RunInFile(SampleRun());
        EXPECT_EQ(ZozText(run.notes, codePage), shown);
        EXPECT_EQ(ZozText(run.weatherNotes, codePage), shown);
        EXPECT_EQ(RunRowText("NOTE_RUN"), shown);
        EXPECT_EQ(RunRowText("NOTE_WEATHER"), shown);
    }
}

class TypedTestCommentTest : public RunManagerTest {};

TEST_F(TypedTestCommentTest, TestCommentTypedToItsLimitIsSavedWhole) {
    trelvo::RegisterAnalysisUiTemplates(); // the program's dialog templates, as at start-up
    trelvo::CTestPropertiesDialog properties(&m_app->m_testDatabase, &m_app->m_languages);
    trelvo::SetTestPropertiesDialog(&properties);
    struct Case {
        platform::CodePage codePage;
        std::string line;
    };
    int imported = 0;
    for (const Case& c : {Case{platform::CodePage::kWestern, kTypedCommentWestern},
                          Case{platform::CodePage::kJapanese, kTypedCommentJapanese}}) {
        SCOPED_TRACE(c.line);
        const testsupport::ScopedFileCodePage codePage(c.codePage);
        const std::string name = "comment" + std::to_string(imported++) + ".zoz";
        const std::string stick = TwoRunFile("stick/" + name, "Typed");
        std::string shown;
        platform::ui::ScriptedModalDialogs modal;
        modal.Add([&](CDialog& d) {
            shown = TypeLinesPastTheField(d, CDlg_Properties::IDC_COMMENTS, c.line, 199, c.codePage);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_TRUE(d.IsEnded());
        });
        testsupport::ScopedModalRunner runner(modal);
        m_dialogs.AddOpenFiles({stick});
        m_view->OnImport();
        EXPECT_EQ(modal.Shown().size(), 1u);
        const auto rows = m_app->m_testDatabase.Query("SELECT COMMENTO FROM TAB_PROVE WHERE NOME_FILE = ?",
                                                      {CDBVariant(name)});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(VarText(rows[0][0]), shown);
        CQirGestioneZOZrunlap copy;
        LONG error = 0;
        ASSERT_TRUE(copy.LoadRun(m_folder.File("DATA/" + name), 0, 0, 0, &error, m_app->GetUnitSettings()));
        EXPECT_EQ(ZozText(copy.GetRunData().testInfo.comment, copy.GetRunData().codePage), shown);
    }
    trelvo::SetTestPropertiesDialog(&m_properties);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

} // namespace
} // namespace rmtest
