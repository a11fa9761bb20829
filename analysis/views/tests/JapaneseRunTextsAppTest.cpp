// Japanese run texts as the program handles them: started in Japanese on a
// copy of the build's program folder, a run name and comment typed in Run
// information are shown as typed right after OK, saved into the run file in
// code page 932 on unload, copied into TAB_RUN unchanged, and shown again by
// Run loaded and the Run manager when the file is loaded once more. The other
// run, never touched, keeps its bytes. Screenshots of both views.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "analysis/views/ViewFormPrincipaleProve.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/Text.h"
#include "platform/ui/windows/Seams.h"
#include "suite/runfile/ZozReader.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/UiOutput.h"

namespace {

namespace fs = std::filesystem;
using namespace trelvo;

const std::string kTypedName = "\xE4\xBA\x88\xE9\x81\xB8 A";                              // 予選 A
const std::string kTypedComment = "\xE7\xB7\xB4\xE7\xBF\x92\xE8\xB5\xB0\xE8\xA1\x8C ABC"; // 練習走行 ABC
const std::string kNameBytes = "\x97\x5C\x91\x49 A";                                      // in code page 932
const std::string kCommentBytes = "\x97\xFB\x8F\x4B\x91\x96\x8D\x73 ABC";
const std::string kSecondBytes = "\x91\xE6\x93\xF1 2\x81"; // 第二 2 and a byte that is no character
const std::string kSecondShown = "\xE7\xAC\xAC\xE4\xBA\x8C 2\xEF\x9E\x81"; // as read

// The text of a fixed field up to its terminator.
template <class Field> std::string Bytes(const Field& field) {
    const std::string all(reinterpret_cast<const char*>(field.data()), field.size());
    return all.substr(0, all.find('\0'));
}

// Whether any cell of the list shows the text.
template <class Grid> bool Shows(Grid& grid, const std::string& text) {
    for (int row = 0; row < grid.GetItemCount(); ++row)
        for (int column = 0; column < grid.GetColumnCount(); ++column)
            if (grid.GetItemText(row, column) == text) return true;
    return false;
}

class JapaneseRunTextsAppTest : public rmtest::ProgramAppTest {
protected:
    JapaneseRunTextsAppTest() : ProgramAppTest("JAPANESETEXTSTEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=5\n";
        platform::ui::SetModalRunner(&m_modal);
    }
    void TearDown() override {
        ProgramAppTest::TearDown();
        platform::ui::SetModalRunner(nullptr);
    }
    platform::ui::ScriptedModalDialogs m_modal;
};

TEST_F(JapaneseRunTextsAppTest, TypedNameAndCommentSurviveSaveUnloadAndLoad) {
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    plan.testName = "Session";
    plan.runs.resize(2);
    plan.runs[0].id = 1;
    plan.runs[0].name = "First";
    plan.runs[1].id = 2;
    plan.runs[1].name = kSecondBytes;
    plan.laps.back().runId = 2;
    plan.fileName = "Session.zoz";
    const std::string path = WriteRunFile(plan, plan.fileName);
    const auto [frame, doc] = StartWith({path}, 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(platform::FileCodePage(), platform::CodePage::kJapanese);
    EXPECT_EQ(ZozText(doc->Slots().Slot(0).GetRunData().runs.at(1).name), kSecondShown);
    // The test as a download records it: its row and one row per run.
    CDatabase& db = m_app.Core().m_testDatabase;
    db.ExecuteSQL("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_CAMPIONATO, "
                  "CODICE_PISTA) VALUES (900, 'Session', 'Session.zoz', ?, -1, -1)",
                  {CDBVariant(m_program + "/DATA/")});
    for (const auto& [number, name] : {std::pair{1, std::string("First")}, std::pair{2, kSecondShown}})
        db.ExecuteSQL(
            "INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN) VALUES (?, 900, ?, ?)",
            {CDBVariant(std::int64_t{900 + number}), CDBVariant(std::int64_t{number}), CDBVariant(name)});
    doc->UpdateAllViews(kHintDatabaseChanged);

    // Typed in Run information: shown as typed right after OK.
    using G = CDlg_GeneralInfo;
    m_modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->TypeText(kTypedName);
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->LeaveFocus();
        d.GetDlgItemAs<CEdit>(G::IDC_COMMENTS)->TypeText(kTypedComment);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(doc->Slots().EditGeneralInfo(0, 0, 3), 1);
    const tagZOZ_RUN& run = doc->Slots().Slot(0).GetRunData().runs.at(0);
    EXPECT_EQ(ZozText(run.name), kTypedName);
    EXPECT_EQ(ZozText(run.notes), kTypedComment);

    // Unloaded with its changes saved: the file holds the texts in code page 932.
    m_boxes.Answer(IDYES);
    doc->UnloadRun(0, -1);
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(doc->GetLoadedCount(), 0);
    RunData saved;
    ASSERT_EQ(ReadZozFile(path, saved), kZozOk);
    ASSERT_EQ(saved.runs.size(), 2u);
    EXPECT_EQ(Bytes(saved.runs[0].name), kNameBytes);
    EXPECT_EQ(Bytes(saved.runs[0].notes), kCommentBytes);
    EXPECT_EQ(Bytes(saved.runs[1].name), kSecondBytes);
    EXPECT_EQ(Bytes(saved.header.fileName), "Session.zoz");

    // TAB_RUN holds them as typed, the untouched run as read.
    const auto rows =
        db.Query("SELECT NOME_RUN, NOTE_RUN FROM TAB_RUN WHERE CODICE_PROVA = 900 ORDER BY NUMERO_RUN");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].GetString(), kTypedName);
    EXPECT_EQ(rows[0][1].GetString(), kTypedComment);
    EXPECT_EQ(rows[1][0].GetString(), kSecondShown);

    // Loaded again: Run loaded and the Run manager show them.
    ASSERT_TRUE(doc->LoadRun(path, -1));
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);
    platform::ui::ProcessPendingEvents();
    CViewFormPrincipaleProve* loaded = nullptr;
    CViewFormPrincipale* manager = nullptr;
    for (CView* v : doc->Views()) {
        if (auto* p = dynamic_cast<CViewFormPrincipaleProve*>(v)) loaded = p;
        if (auto* p = dynamic_cast<CViewFormPrincipale*>(v)) manager = p;
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Shows(loaded->m_gridReport, kTypedName));
    EXPECT_TRUE(Shows(loaded->m_gridReport, kTypedComment));
    frame->MDIActivate(dynamic_cast<CWndMDIChild*>(loaded->GetParentFrame()));
    platform::ui::ProcessPendingEvents();
    const std::string out = testsupport::UiOutputFolder();
    ASSERT_TRUE(frame->SavePicture(out + "/FennoTrelvo-run-loaded-japanese-texts.png"));

    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(Shows(manager->m_gridProveRun, kTypedName));
    frame->MDIActivate(dynamic_cast<CWndMDIChild*>(manager->GetParentFrame()));
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(out + "/FennoTrelvo-run-manager-japanese-texts.png"));
}

} // namespace
