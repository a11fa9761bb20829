// The language changed while the program runs, as the language dialog does
// it (Language.ini written, the program activated again), and run files of
// the two code pages. Started in German with a German run loaded, switched to
// Japanese: a test the download program (its command line, in Japanese, on
// the simulated logger) records gets its run rows with the Japanese default
// texts on the next activation, in the run file and in TAB_RUN, never as '?';
// the German run read before the change takes a typed "Köln" and is written
// back with its own bytes. Started in Japanese, a German run whose file name
// reads differently in code page 932 is found loaded by the Run manager.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/Text.h"
#include "platform/ui/windows/Seams.h"
#include "suite/runfile/ZozReader.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/UiOutput.h"
#include "tests/support/ChildTestRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace trelvo;

// The bytes of a fixed field up to its terminator.
template <class Field> std::string FieldBytes(const Field& field) {
    const std::string all(reinterpret_cast<const char*>(field.data()), field.size());
    return all.substr(0, all.find('\0'));
}

// Runs a program of the program folder with args; its exit status (-1 when
// it could not be run), its output and errors in out.
int RunProgramOfFolder(const std::string& program, std::vector<std::string> args, const std::string& out) {
    args.insert(args.begin(), program);
    const pid_t pid = testsupport::SpawnWithOutput(args, {}, out);
    if (pid < 0) return -1;
    return testsupport::WaitForChildExit(pid, "the program " + program + " to end");
}

// The German run: texts in Windows-1252 ("Großer Preis", "Lauf München").
const std::string kGermanTest = "Gro\xDF"
                                "er Preis";
const std::string kGermanRun2 = "Lauf M\xFCnchen";
const std::string kTypedGermanName = "K\xC3\xB6ln 2"; // Köln 2, typed after the change

class LanguageChangeAppTest : public rmtest::ProgramAppTest {
protected:
    LanguageChangeAppTest() : ProgramAppTest("LANGUAGECHANGETEST") {}
    void SetUp() override {
        ProgramAppTest::SetUp();
        if (HasFatalFailure()) return;
        fs::remove(m_program + "/DATA/FennoSample.zoz"); // only the runs of the test in DATA
        platform::ui::SetModalRunner(&m_modal);
    }
    void TearDown() override {
        ProgramAppTest::TearDown();
        platform::ui::SetModalRunner(nullptr);
    }
    void SetLanguage(int language) {
        std::ofstream(m_program + "/Language.ini") << "[General]\nLanguage=" << language << "\n";
    }
    // A German run file of two runs at DATA/name (the header names it in Windows-1252).
    std::string GermanRun(const std::string& name, const std::string& headerName) {
        testsupport::RunFilePlan plan = testsupport::SmallRun(600);
        plan.testName = kGermanTest;
        plan.driver = "J\xFCrgen";
        plan.runs.resize(2);
        plan.runs[0].id = 1;
        plan.runs[0].name = "Lauf 1";
        plan.runs[1].id = 2;
        plan.runs[1].name = kGermanRun2;
        plan.laps.back().runId = 2;
        plan.fileName = headerName;
        return WriteRunFile(plan, name);
    }
    platform::ui::ScriptedModalDialogs m_modal;
};

TEST_F(LanguageChangeAppTest, ADownloadAfterALanguageChangeGetsItsTextsWithoutQuestionMarks) {
    SetLanguage(3); // German
    const std::string german = GermanRun("Koeln.zoz", "Koeln.zoz");
    const auto [frame, doc] = StartWith({german}, 1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(platform::FileCodePage(), platform::CodePage::kWestern);

    // Options -> Language -> Japanese -> OK, and the program is activated again.
    SetLanguage(5);
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(m_app.Core().m_languages.GetLanguage(), 5u);
    EXPECT_EQ(platform::FileCodePage(), platform::CodePage::kJapanese);

    // A test is downloaded by the download program in Japanese.
    {
        testsupport::ScopedEnv logger("FENNO_SIMULATED_LOGGER", "model=320");
        const std::string out = m_dir.File("download.txt");
        ASSERT_EQ(RunProgramOfFolder(m_program + "/download", {"-LINGUA5", "-download-to"}, out), 0)
            << testsupport::TempDir::Read(out);
    }
    std::string downloaded;
    for (const auto& entry : fs::directory_iterator(m_program + "/DATA"))
        if (entry.path().extension() == ".zoz" && entry.path().filename() != "Koeln.zoz")
            downloaded = entry.path().string();
    ASSERT_FALSE(downloaded.empty());

    // The next activation: the Run manager makes the new test's run rows.
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    platform::ui::ProcessPendingEvents();

    // The Japanese defaults, in code page 932 in the file and as they read in TAB_RUN.
    const std::string comments = "\xE3\x81\x93\xE3\x81\x93\xE3\x81\xAB\xE8\xB5\xB0\xE8\xA1\x8C\xE3\x81\xAE"
                                 "\xE3\x82\xB3\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88\xE3\x82\x92\xE5\x85\xA5"
                                 "\xE5\x8A\x9B\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95"
                                 "\xE3\x81\x84\xE3\x80\x82"; // ここに走行のコメントを入力してください。
    RunData file;
    ASSERT_EQ(ReadZozFile(downloaded, file), kZozOk);
    ASSERT_FALSE(file.runs.empty());
    CDatabase& db = m_app.Core().m_testDatabase;
    const auto rows = db.Query(
        "SELECT R.NUMERO_RUN, R.NOME_RUN, R.NOTE_RUN, R.NOTE_WEATHER, R.USED_char_array_027 FROM TAB_RUN R "
        "JOIN TAB_PROVE P ON P.CODICE_PROVA = R.CODICE_PROVA WHERE P.NOME_FILE = ? ORDER BY R.NUMERO_RUN",
        {CDBVariant(fs::path(downloaded).filename().string())});
    ASSERT_EQ(rows.size(), file.runs.size());
    for (std::size_t i = 0; i < file.runs.size(); ++i) {
        const tagZOZ_RUN& run = file.runs[i];
        SCOPED_TRACE(run.runId);
        const std::string number = std::to_string(run.runId);
        EXPECT_EQ(FieldBytes(run.name), "\x91\x96\x8D\x73 " + number); // 走行 n
        EXPECT_EQ(platform::CodePageToUtf8(FieldBytes(run.notes), platform::CodePage::kJapanese), comments);
        for (const std::string& field : {FieldBytes(run.name), FieldBytes(run.notes),
                                         FieldBytes(run.weatherNotes), FieldBytes(run.text953)})
            EXPECT_EQ(field.find('?'), std::string::npos) << field;
        EXPECT_EQ(rows[i][0].GetInt64(), run.runId);
        EXPECT_EQ(rows[i][1].GetString(), "\xE8\xB5\xB0\xE8\xA1\x8C " + number);
        EXPECT_EQ(rows[i][2].GetString(), comments);
        for (int column = 1; column <= 4; ++column) {
            EXPECT_FALSE(rows[i][column].GetString().empty());
            EXPECT_EQ(rows[i][column].GetString().find('?'), std::string::npos)
                << rows[i][column].GetString();
        }
    }

    // The German run read before the change takes a German name and goes
    // back to its file in its own code page; its other texts keep their bytes.
    m_modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CEdit>(CDlg_GeneralInfo::IDC_RUN_NAME)->TypeText(kTypedGermanName);
        d.GetDlgItemAs<CEdit>(CDlg_GeneralInfo::IDC_RUN_NAME)->LeaveFocus();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(doc->Slots().EditGeneralInfo(0, 0, 3), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    m_boxes.Answer(IDYES);
    doc->UnloadRun(0, -1);
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(doc->GetLoadedCount(), 0);
    RunData saved;
    ASSERT_EQ(ReadZozFile(german, saved), kZozOk);
    ASSERT_EQ(saved.runs.size(), 2u);
    EXPECT_EQ(FieldBytes(saved.runs[0].name), "K\xF6ln 2");
    EXPECT_EQ(FieldBytes(saved.runs[1].name), kGermanRun2);
    EXPECT_EQ(FieldBytes(saved.testInfo.testName), kGermanTest);
    EXPECT_EQ(FieldBytes(saved.testInfo.driver), "J\xFCrgen");
}

TEST_F(LanguageChangeAppTest, AGermanRunOpenedInJapaneseIsFoundLoaded) {
    SetLanguage(5);
    // Müller.zoz on disk; its header holds the name in Windows-1252, which
    // reads as other characters in code page 932.
    const std::string name = "M\xC3\xBCller.zoz";
    GermanRun(name, "M\xFCller.zoz");
    const auto [frame, doc] = StartWith({});
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(platform::FileCodePage(), platform::CodePage::kJapanese);
    CDatabase& db = m_app.Core().m_testDatabase;
    // The test's row names it as the file does, read in the file's own code
    // page: the load, under Japanese, leaves it so.
    const std::string testName = "Gro\xC3\x9F"
                                 "er Preis";
    db.ExecuteSQL("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_CAMPIONATO, "
                  "CODICE_PISTA) VALUES (900, ?, ?, ?, -1, -1)",
                  {CDBVariant(testName), CDBVariant(name), CDBVariant(m_program + "/DATA/")});
    doc->UpdateAllViews(kHintDatabaseChanged);
    platform::ui::ProcessPendingEvents();
    auto* manager = dynamic_cast<CViewFormPrincipale*>(doc->Views().front());
    ASSERT_NE(manager, nullptr);
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1100, 640);
    frame->MDIActivate(manager->GetParentFrame());
    platform::ui::ProcessPendingEvents();

    CXSuperGridCtrlProveRun& tests = manager->m_gridProveRun;
    auto testRow = [&] {
        for (int row = 0; row < tests.GetItemCount(); ++row)
            if (tests.GetItemText(row, 0) == testName) return row;
        return -1;
    };
    auto doubleClick = [&] {
        const int row = testRow();
        CRect r;
        tests.GetSubItemRect(row, 2, LVIR_BOUNDS, &r);
        tests.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(r.left + 4, r.top + 2));
        tests.UserMouse(WM_LBUTTONUP, 0, CPoint(r.left + 4, r.top + 2));
        tests.UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, CPoint(r.left + 4, r.top + 2));
        tests.UserMouse(WM_LBUTTONUP, 0, CPoint(r.left + 4, r.top + 2));
        platform::ui::ProcessPendingEvents();
    };
    ASSERT_GE(testRow(), 0);
    doubleClick();
    ASSERT_EQ(doc->GetLoadedCount(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;

    // Marked loaded: its picture, Load off and Unload on; a second
    // double-click loads nothing and says nothing.
    frame->MDIActivate(manager->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    ASSERT_GE(testRow(), 0);
    EXPECT_EQ(tests.GetRowImage(tests.GetTreeItem(testRow())), kImageTestLoaded);
    tests.SetItemState(-1, 0, LVIS_SELECTED);
    tests.SetItemState(testRow(), LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_FALSE(frame->QueryCommandUI(ID_DATA_LOAD).m_bEnabled);
    EXPECT_TRUE(frame->QueryCommandUI(ID_DATA_UNLOAD).m_bEnabled);
    frame->MDIActivate(manager->GetParentFrame());
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(frame->SavePicture(testsupport::UiOutputFolder() +
                                   "/FennoTrelvo-run-manager-german-run-japanese.png"));
    doubleClick();
    EXPECT_EQ(doc->GetLoadedCount(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    // Unload through the Run manager finds it too.
    frame->SendMessage(WM_COMMAND, ID_DATA_UNLOAD);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(doc->GetLoadedCount(), 0);
}

} // namespace
