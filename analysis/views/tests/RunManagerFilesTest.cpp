// The Run manager's file commands: import (duplicates found before copying,
// the copy removed when the import does not happen, the user's file never
// changed), export with its failures, and e-mail with its fallback.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "tests/support/FolderListing.h"
#include "tests/support/toolkit/ToolkitFileDialog.h"

namespace rmtest {
namespace {

using namespace trelvo;

class RunManagerFilesTest : public RunManagerTest {
protected:
    std::vector<unsigned char> Bytes(const std::string& path) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
        return bytes;
    }
    static std::function<int(tagTEST_PROPERTIES&)> Ok(const std::string& name) {
        return [name](tagTEST_PROPERTIES& p) {
            p.testName = name;
            p.comments = "Imported";
            p.CODICE_CAMPIONATO = 2;
            p.CODICE_PISTA = 3;
            return IDOK;
        };
    }
    static std::function<int(tagTEST_PROPERTIES&)> Cancel() {
        return [](tagTEST_PROPERTIES&) { return IDCANCEL; };
    }
    tagPROVA_DB TestNamed(const std::string& name) {
        const auto rows = m_app->m_testDatabase.Query(
            "SELECT CODICE_PROVA FROM TAB_PROVE WHERE NOME_PROVA = ?", {CDBVariant(name)});
        tagPROVA_DB t;
        if (rows.empty()) return t;
        t.CODICE_PROVA = static_cast<LONG>(rows[0][0].GetInt64());
        EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&t, -11, nullptr), 1);
        return t;
    }
    std::string Data(const std::string& name = "") { return m_folder.File("DATA/" + name); }
};

TEST_F(RunManagerFilesTest, ImportCopiesOutsideFilesAndLeavesTheOriginalAlone) {
    const std::string stick = TwoRunFile("stick/a.zoz", "On the stick");
    const auto original = Bytes(stick);
    m_properties.answers.push_back(Ok("Imported A"));
    m_dialogs.AddOpenFiles({stick});
    m_view->OnImport();
    ASSERT_EQ(m_dialogs.Filters().size(), 1u);
    EXPECT_EQ(m_dialogs.Titles().back(), "Open ZOZ file");
    ASSERT_EQ(m_properties.shown.size(), 1u);
    EXPECT_EQ(m_properties.shown[0].testName, "On the stick");
    const tagPROVA_DB t = TestNamed("Imported A");
    ASSERT_NE(t.CODICE_PROVA, -1);
    EXPECT_EQ(platform::NormalizeSeparators(t.PATH_FILE), platform::NormalizeSeparators(Data()));
    EXPECT_EQ(t.NOME_FILE, "a.zoz");
    EXPECT_EQ(t.IS_IMPORTATO, 1);
    EXPECT_EQ(t.CODICE_CAMPIONATO, 2);
    EXPECT_EQ(t.NUMERO_GIRI_PROVA, 3);
    EXPECT_EQ(t.DATAORA_PROVA, t.DATAORA_FILE);
    EXPECT_EQ(Bytes(stick), original) << "the user's file is not touched";
    CQirGestioneZOZrunlap copy;
    LONG error = 0;
    ASSERT_TRUE(copy.LoadRun(Data("a.zoz"), 0, 0, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(copy.GetRunData().testInfo.testName), "Imported A");
    // The runs come with the refill.
    EXPECT_EQ(CountRows("TAB_RUN", t.CODICE_PROVA), 2);
    EXPECT_NE(RowOf("Imported A"), -1);
    std::string folder;
    EXPECT_TRUE(ReadDefaultTrackFolder(folder));
    EXPECT_EQ(folder, m_folder.File("stick"));

    // The same file again: a duplicate, found before any copy or dialog.
    m_dialogs.AddOpenFiles({stick});
    m_view->OnImport();
    EXPECT_EQ(m_properties.shown.size(), 1u);
    EXPECT_EQ(BoxTexts().back(), "This test is already in the database.");
    EXPECT_FALSE(std::filesystem::exists(Data("000001")));
    EXPECT_EQ(CountRows("TAB_PROVE"), 1);

    // Another file of the same name: DATA/000001; a cancel there leaves no copy.
    testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Other");
    plan.runs[0].dateTime = 1300000000; // another recording
    const std::string other = m_folder.BuiltRun("card/a.zoz", plan);
    m_dialogs.AddOpenFiles({other});
    m_properties.answers.push_back(Cancel());
    m_view->OnImport();
    EXPECT_FALSE(std::filesystem::exists(Data("000001"))) << "the cancelled copy, its backup and its folder are gone";
    m_dialogs.AddOpenFiles({other});
    m_properties.answers.push_back(Ok("Imported other"));
    m_view->OnImport();
    EXPECT_TRUE(platform::PathIsFile(Data("000001/a.zoz")));
    EXPECT_EQ(platform::NormalizeSeparators(TestNamed("Imported other").PATH_FILE),
              platform::NormalizeSeparators(Data("000001/")));
}

TEST_F(RunManagerFilesTest, ImportRefusesBadPathsAndDamagedFilesFileByFile) {
    const std::string quoted = TwoRunFile("stick/it's.zoz", "Quoted");
    const std::string damaged =
        m_folder.dir.Write("stick/damaged.zoz", std::string("RD this is no run file"));
    const std::string good = TwoRunFile("stick/good.zoz", "Good");
    const std::string inData = TwoRunFile("DATA/own.zoz", "Own");
    m_dialogs.AddOpenFiles({quoted, damaged, good, inData});
    m_properties.answers.push_back(Ok("Good one"));
    m_properties.answers.push_back(Ok("Own one"));
    m_view->OnImport();
    const auto boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "The path and the name of the selected file can NOT use ' ' ' character.\nImpossible "
                        "to import the file "
                        "you choose. Try again after renaming it on your hard drive.");
    EXPECT_EQ(boxes[2], "Impossible to open the file.");
    EXPECT_FALSE(platform::PathIsFile(Data("damaged.zoz"))) << "the copy of a failed import is removed";
    EXPECT_FALSE(platform::PathIsFile(Data("it's.zoz")));
    EXPECT_EQ(CountRows("TAB_PROVE"), 2);
    // A file already in DATA is imported where it is.
    const tagPROVA_DB own = TestNamed("Own one");
    EXPECT_EQ(own.NOME_FILE, "own.zoz");
    EXPECT_FALSE(std::filesystem::exists(Data("000001")));
    // Cancel in the file dialog: nothing but the refill.
    const int fills = Tests().m_nFillCount;
    m_dialogs.AddOpenFiles({});
    m_view->OnImport();
    EXPECT_EQ(Tests().m_nFillCount, fills + 1);
    EXPECT_EQ(CountRows("TAB_PROVE"), 2);
}

// An import whose test row and file texts cannot both be written writes
// neither: with the tests database held, the row refused or its commit
// refused, a full disk or the data folder read-only, a file in DATA keeps
// its very bytes, no row is added, the user is told once; a copy made for
// the import goes again. Once the cause is gone the import writes both.
TEST_F(RunManagerFilesTest, AnImportThatCannotWriteBothFileAndRowWritesNeither) {
    CDatabase& db = m_app->m_testDatabase;
    db.SetBusyTimeout(100);
    std::vector<shelltest::SWriteRefusal> causes =
        shelltest::WriteRefusals(db, Data(), "INSERT", "TAB_PROVE");
    causes.push_back(shelltest::DatabaseHeld(db));
    causes.push_back({"row refused",
                      [&db] {
                          db.ExecuteSQL("CREATE TRIGGER refuse_tests BEFORE INSERT ON TAB_PROVE "
                                        "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
                      },
                      [&db] { db.ExecuteSQL("DROP TRIGGER refuse_tests"); }});
    const std::string own = TwoRunFile("DATA/own.zoz", "Own");
    const std::string stick = TwoRunFile("stick/b.zoz", "On the stick");
    for (const shelltest::SWriteRefusal& cause : causes) {
        SCOPED_TRACE(cause.what);
        const auto bytes = Bytes(own);
        const std::size_t boxes = BoxTexts().size();
        m_properties.answers.push_back(Ok("Imported"));
        m_dialogs.AddOpenFiles({own});
        cause.make();
        m_view->OnImport();
        cause.undo();
        ASSERT_EQ(BoxTexts().size(), boxes + 1) << "told once";
        EXPECT_NE(BoxTexts().back().find("could not be added"), std::string::npos);
        EXPECT_NE(BoxTexts().back().find(own), std::string::npos);
        EXPECT_EQ(Bytes(own), bytes) << "the file's very bytes";
        EXPECT_EQ(CountRows("TAB_PROVE"), 0);
    }
    // A copy from outside DATA, its row's commit refused: the copy goes.
    {
        const std::function<void()> lift = shelltest::RefuseRunCommits(db, "INSERT", "TAB_PROVE");
        m_properties.answers.push_back(Ok("Imported"));
        m_dialogs.AddOpenFiles({stick});
        m_view->OnImport();
        lift();
        EXPECT_FALSE(platform::PathIsFile(Data("b.zoz")));
        EXPECT_EQ(CountRows("TAB_PROVE"), 0);
    }
    // Another file put at the copy's name while the dialog is open, the
    // import then cancelled: it is not the copy the import made, and it stays.
    {
        const std::string copy = Data("b.zoz");
        const std::vector<unsigned char> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
        m_properties.answers.push_back([&](tagTEST_PROPERTIES&) {
            EXPECT_TRUE(platform::MoveFileNoReplace(copy, Data("b.aside")));
            CFile other;
            EXPECT_TRUE(other.Open(copy, CFile::modeCreate | CFile::modeWrite));
            other.Write(theirs.data(), static_cast<UINT>(theirs.size()));
            other.Close();
            return IDCANCEL;
        });
        m_dialogs.AddOpenFiles({stick});
        m_view->OnImport();
        EXPECT_EQ(Bytes(copy), theirs);
        EXPECT_EQ(CountRows("TAB_PROVE"), 0);
        EXPECT_TRUE(platform::DeleteFile(copy));
        EXPECT_TRUE(platform::DeleteFile(Data("b.aside")));
    }
    for (const auto& f : std::filesystem::directory_iterator(Data()))
        EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
    m_properties.answers.push_back(Ok("Imported"));
    m_dialogs.AddOpenFiles({own});
    m_view->OnImport();
    EXPECT_EQ(TestNamed("Imported").NOME_FILE, "own.zoz");
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(own, 0, 0, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(run.GetRunData().testInfo.testName), "Imported");
}

// An import whose row's commit was refused and whose file could not go back
// (kept in memory where there are no hard links, the disk full by then): no
// load adds a test, so the user is told the file holds what was typed and
// the test is not in the database, not that a load takes it. Importing it
// again shows what the file holds and adds the test.
TEST_F(RunManagerFilesTest, AnImportWhoseFileCouldNotGoBackSaysTheTestIsNotInTheDatabase) {
    CDatabase& db = m_app->m_testDatabase;
    const std::string own = TwoRunFile("DATA/own.zoz", "Own");
    const std::uint64_t size = Bytes(own).size();
    platform::SimulateFolderWithoutLinks(Data());
    platform::SimulateFullDisk(Data(), 2 * size);
    const std::function<void()> lift = shelltest::RefuseRunCommits(db, "INSERT", "TAB_PROVE");
    m_properties.answers.push_back(Ok("Typed"));
    m_dialogs.AddOpenFiles({own});
    m_view->OnImport();
    lift();
    platform::SimulateFullDisk("", 0);
    platform::SimulateFolderWithoutLinks("");
    ASSERT_FALSE(BoxTexts().empty());
    const std::string told = BoxTexts().back();
    EXPECT_NE(told.find("could not be added"), std::string::npos) << told;
    EXPECT_NE(told.find("The run file holds what was typed; the test is not in the tests database."),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("loaded again"), std::string::npos) << told;
    EXPECT_EQ(CountRows("TAB_PROVE"), 0);
    m_properties.shown.clear();
    m_properties.answers.push_back([](tagTEST_PROPERTIES&) { return IDOK; });
    m_dialogs.AddOpenFiles({own});
    m_view->OnImport();
    ASSERT_EQ(m_properties.shown.size(), 1u);
    EXPECT_EQ(m_properties.shown[0].testName, "Typed") << "the file holds what was typed";
    EXPECT_EQ(TestNamed("Typed").NOME_FILE, "own.zoz");
}

TEST_F(RunManagerFilesTest, ExportCopiesTheFileAndReportsFailures) {
    platform::ScriptedDrives disk({{"/", DRIVE_FIXED}}); // whatever holds the test's folder
    platform::ScopedDrives useDisk(disk);
    const std::string path = TwoRunFile("DATA/exp.zoz", "Export me");
    AddTest(path, "Export me");
    Tests().FillTestsAndRuns();
    Select({0});
    const std::string target = m_folder.File("out.zoz");
    m_dialogs.AddSaveFile(target);
    m_view->OnExport();
    EXPECT_EQ(Bytes(target), Bytes(path));
    // Over the file itself: refused, the file keeps its bytes.
    const auto before = Bytes(path);
    m_dialogs.AddSaveFile(path);
    m_view->OnExport();
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(BoxTexts().back(), "Impossible to save on this media.");
    // Into a folder that does not exist: a warning that says so, with the
    // file and the system's reason.
    const std::size_t boxes = m_boxes.Boxes().size();
    m_dialogs.AddSaveFile(m_folder.File("no/such/folder/out.zoz"));
    m_view->OnExport();
    ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
    EXPECT_EQ(BoxTexts().back(), "The test file could not be exported.\n" +
                                     m_folder.File("no/such/folder/out.zoz") + "\nNo such file or directory");
    EXPECT_EQ(m_boxes.Boxes().back().type & MB_ICONMASK, MB_ICONWARNING);
    // Cancel: nothing.
    m_dialogs.AddSaveFile("");
    m_view->OnExport();
    EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1);
}

// In the export's own save dialog a name holding a double quote, which the
// dialog would read as a list of names and save under the first, is refused
// there with a word naming it, and nothing is written; a name without one is
// written as typed.
TEST_F(RunManagerFilesTest, ExportRefusesANameHoldingADoubleQuote) {
    platform::ScriptedDrives disk({{"/", DRIVE_FIXED}});
    platform::ScopedDrives useDisk(disk);
    const std::string path = TwoRunFile("DATA/exp.zoz", "Export me");
    AddTest(path, "Export me");
    Tests().FillTestsAndRuns();
    Select({0});
    const std::string data = m_folder.File("DATA");
    const testsupport::FolderListing before = testsupport::ListFolder(data);
    const std::size_t boxes = m_boxes.Boxes().size();
    const std::string quoted = data + "/\"q.zoz\" \"r.zoz\"", plain = data + "/Heat 2; wet.zoz";
    platform::ui::SetCommonDialogs(nullptr); // the toolkit's own dialog
    EXPECT_EQ(testsupport::TypeNamesIntoSaveDialog([&] { m_view->OnExport(); }, {quoted, plain}),
              (std::vector<bool>{true, false}));
    platform::ui::SetCommonDialogs(&m_dialogs);
    ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
    EXPECT_EQ(BoxTexts().back(),
              "The file name " + quoted +
                  " holds a double quote (\"), which the file dialog reads as a list of names. "
                  "Type the name without it.");
    EXPECT_EQ(testsupport::FolderChanges(before, testsupport::ListFolder(data)), " new: Heat 2; wet.zoz");
    EXPECT_EQ(Bytes(plain), Bytes(path));
}

TEST_F(RunManagerFilesTest, ExportRefusesMediaThatDoNotKeepTheFile) {
    const std::string path = TwoRunFile("DATA/exp.zoz", "Export me");
    AddTest(path, "Export me");
    Tests().FillTestsAndRuns();
    Select({0});
    // One mounted drive of each kind below the test's folder; the folder
    // itself lies on none of them.
    const std::string base = std::filesystem::weakly_canonical(m_folder.File("drives")).string();
    struct Case {
        UINT type;
        bool copied;
    };
    const Case cases[] = {{DRIVE_UNKNOWN, false}, {DRIVE_NO_ROOT_DIR, true}, {DRIVE_REMOVABLE, true},
                          {DRIVE_FIXED, true},    {DRIVE_REMOTE, true},      {DRIVE_CDROM, false},
                          {DRIVE_RAMDISK, false}};
    std::vector<platform::DriveInfo> drives;
    for (const Case& c : cases) {
        const std::string root = base + "/d" + std::to_string(c.type) + "/";
        ASSERT_TRUE(std::filesystem::create_directories(root));
        // A type with no root of its own is a path no drive holds.
        if (c.type != DRIVE_NO_ROOT_DIR) drives.push_back({root, c.type});
    }
    platform::ScriptedDrives scripted(drives);
    platform::ScopedDrives use(scripted);
    for (const Case& c : cases) {
        const std::string target = base + "/d" + std::to_string(c.type) + "/out.zoz";
        const std::size_t boxes = m_boxes.Boxes().size();
        m_dialogs.AddSaveFile(target);
        m_view->OnExport();
        EXPECT_EQ(platform::PathIsFile(target), c.copied) << "drive type " << c.type;
        if (c.copied) {
            EXPECT_EQ(Bytes(target), Bytes(path));
            EXPECT_EQ(m_boxes.Boxes().size(), boxes) << "drive type " << c.type;
        } else {
            ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1) << "drive type " << c.type;
            EXPECT_EQ(BoxTexts().back(), "Impossible to save on this media.");
        }
    }
}

TEST_F(RunManagerFilesTest, MailAttachesTheFileAndFallsBackToAMailAddressLink) {
    const std::string path = TwoRunFile("DATA/mail.zoz", "Mail me");
    AddTest(path, "Mail me");
    Tests().FillTestsAndRuns();
    Select({0});
    m_view->OnSendByEmail();
    auto calls = m_shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "SendMail");
    EXPECT_EQ(calls[0].attachments, std::vector<std::string>{path});
    EXPECT_EQ(calls[0].args.at(0), "File '" + path + "' is being sent.");
    EXPECT_EQ(calls[0].to, (std::vector<std::string>{CViewFormPrincipale::ProductSupportAddress(),
                                                     CViewFormPrincipale::SoftwareSupportAddress()}));

    // The mail program refuses: a mail address link opens instead.
    m_shell.QueueAnswer(SE_ERR_NOASSOC);
    Select({1});
    m_view->OnSendByEmail();
    calls = m_shell.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].function, "ShellExecute");
    EXPECT_EQ(calls[2].args.at(1).rfind("mailto:", 0), 0u);
    EXPECT_NE(calls[2].args.at(1).find("Please%20attach%20files"), std::string::npos);

    // A missing file: no attachment and the not-found subject (the shipped
    // texts, without the apostrophes of a run row's defaults).
    std::filesystem::remove(path);
    Select({1});
    m_view->OnSendByEmail();
    calls = m_shell.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[3].attachments.empty());
    EXPECT_EQ(calls[3].args.at(0), "Unable to find file '" + path + "' on you hard disk.");
}

} // namespace
} // namespace rmtest
