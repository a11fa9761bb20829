/*
 * Exercises the language managers: one cached manager per database number, loaded on the first
 * GetLanguageManager call from a file in the program's LANGUAGES folder and dropped by
 * FreeLanguageManagers. Each test points the program folder at a temporary directory and builds
 * its language tables with SQL. It then checks lookups by control name and by id, the fallback to
 * English and then to the caller's default, and dialog relabelling. It also checks the one-time
 * report of unreadable files through scripted message boxes and that changes on disk appear only
 * after a reload.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "TestDatabases.h"
#include "download/foundations/GestioneLingue.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;
using testsupport::TempDir;

// CONTATORE orders rows, and CONTROL_NAME and CONTROL_ID are the two lookup keys. Then come one
// text column per language, chosen by the manager's language index: the cases below show 0 for
// Italian, 1 for English and 9 for Portuguese.
const char kTable[] = "CREATE TABLE T (CONTATORE INTEGER PRIMARY KEY, CONTROL_ID INTEGER NOT NULL DEFAULT 0,"
                      " CONTROL_NAME TEXT NOT NULL DEFAULT '', ENGLISH_STRING TEXT NOT NULL DEFAULT '',"
                      " ITALIAN_STRING TEXT NOT NULL DEFAULT '', SPANISH_STRING TEXT NOT NULL DEFAULT '',"
                      " GERMAN_STRING TEXT NOT NULL DEFAULT '', FRENCH_STRING TEXT NOT NULL DEFAULT '',"
                      " JAPANESE_STRING TEXT NOT NULL DEFAULT '', MILANESE_STRING TEXT NOT NULL DEFAULT '',"
                      " FINNISH_STRING TEXT NOT NULL DEFAULT '', DUTCH_STRING TEXT NOT NULL DEFAULT '',"
                      " PORTOGUESE_STRING TEXT NOT NULL DEFAULT '');";

// A dialog that records what it is told; it has the controls it is given.
class FakeDialog : public ITranslatableDialog {
public:
    // Every control starts with empty text. Ids not given here make SetControlText return false,
    // as a dialog without that control would.
    explicit FakeDialog(std::initializer_list<int> controls) {
        for (int id : controls)
            texts[id] = "";
    }
    void SetCaption(const std::string& text) override { caption = text; }
    bool SetControlText(int id, const std::string& text) override {
        auto it = texts.find(id);
        if (it == texts.end()) return false;
        it->second = text;
        return true;
    }
    std::string caption = "untouched";
    std::map<int, std::string> texts;
};

class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        platform::CreateFolder(m_program.File("LANGUAGES"));
        // Freed here as well as in TearDown, so that no manager loaded from another test's folder
        // is reused.
        FreeLanguageManagers();
    }
    void TearDown() override { FreeLanguageManagers(); }
    void Build(const std::string& file, const std::string& sql) {
        ASSERT_TRUE(dltest::BuildDatabase(m_program.File("LANGUAGES/" + file), {sql}));
    }
    TempDir m_program;
    // Declared after m_program so the temporary folder exists when the variable is set, and it is
    // set before SetUp runs.
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.Path().c_str()};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
};

TEST_F(Languages, TextsByNameAndId) {
    Build("LanguageDownloaderFenno.mdb", std::string(kTable) +
                                             "INSERT INTO T (CONTATORE, CONTROL_ID, CONTROL_NAME, "
                                             "ENGLISH_STRING, ITALIAN_STRING, SPANISH_STRING,"
                                             " PORTOGUESE_STRING) VALUES"
                                             " (5, 0, 'KEY', 'second', 'secondo', '', ''),"
                                             " (2, 0, 'KEY', 'first', 'primo', '', 'primeiro'),"
                                             " (7, 77, 'BYID', 'by id', 'per id', '', ''),"
                                             " (8, 0, 'NOTEXT', '', '', '', '');");
    CGestioneLingue* manager = GetLanguageManager(4);
    ASSERT_NE(manager, nullptr);
    // A second call returns the cached manager, and a fresh manager starts with index 1, English.
    EXPECT_EQ(GetLanguageManager(4), manager);
    EXPECT_EQ(manager->m_nLanguageIndex, 1);
    struct Case {
        LONG language;
        const char* key;
        const char* expected;
    } cases[] = {
        {1, "KEY", "first"},                                                      // the lower CONTATORE wins
        {0, "KEY", "primo"},       {9, "KEY", "primeiro"}, {2, "KEY", "first"},   // not translated: English
        {12, "KEY", "first"},      {-1, "KEY", "first"},   {1, "key", "default"}, // names compare exactly
        {1, "NOTEXT", "default"},                                                 // a row without any text
        {1, "MISSING", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.language));
        // The index is set directly; 2 has an empty Spanish text, and 12 and -1 are out of range,
        // so all three fall back to English.
        manager->m_nLanguageIndex = c.language;
        EXPECT_EQ(manager->GetText("default", "T", c.key), c.expected);
    }
    manager->m_nLanguageIndex = 0;
    // Index 0 reads Italian through CONTROL_ID 77; id 78 has no row, so the caller's default comes
    // back.
    EXPECT_EQ(manager->GetTextById("x", "T", 77), "per id");
    EXPECT_EQ(manager->GetTextById("x", "T", 78), "x");
    EXPECT_EQ(manager->GetText("default", "t", "KEY"), "default") << "table names compare exactly";
    EXPECT_EQ(manager->GetText("default", "NO_TABLE", "KEY"), "default");
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // Loading leaves a VIDAR.dsn file in the LANGUAGES folder.
    EXPECT_TRUE(platform::PathIsFile(m_program.File("LANGUAGES/VIDAR.dsn")));
}

TEST_F(Languages, DialogsAreRelabelled) {
    Build("LanguageDownloaderFenno.mdb",
          std::string(kTable) +
              "INSERT INTO T (CONTATORE, CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES"
              " (1, 0, 'IDOK', 'Save'), (2, 0, 'IDCANCEL', 'Leave'), (3, 0, 'IDD_X', 'By key'),"
              " (4, 1016, 'IDC_FOLDER', 'Folder'), (5, 9999, 'IDC_NONE', 'Nowhere'), (6, 223, 'IDD_X', 'By "
              "id');");
    CGestioneLingue* manager = GetLanguageManager(4);
    FakeDialog dialog({2, 1016});
    // Rows match the dialog by name IDD_X or id 223, and the call returns 1 when any row applies.
    EXPECT_EQ(manager->TranslateDialog("T", "IDD_X", 223, dialog), 1);
    EXPECT_EQ(dialog.caption, "By id") << "later rows win";
    EXPECT_EQ(dialog.texts[2], "Leave");
    // IDC_FOLDER reaches its control through CONTROL_ID 1016; IDC_NONE's id 9999 is not on the
    // dialog, so its text is dropped without error.
    EXPECT_EQ(dialog.texts[1016], "Folder");
    EXPECT_EQ(dialog.texts.count(1), 0u) << "no OK button: skipped";
    FakeDialog other({1});
    // A table with no rows for the dialog returns 0 and leaves the caption as it was.
    EXPECT_EQ(manager->TranslateDialog("NOPE", "IDD_X", 223, other), 0);
    EXPECT_EQ(other.caption, "untouched");
}

// A missing file is no error: the defaults are the texts, and nothing is shown.
// A file that is there but cannot be read is reported once per load.
TEST_F(Languages, MissingFileGivesDefaultsUnreadableFileIsReported) {
    CGestioneLingue* manager = GetLanguageManager(4);
    EXPECT_EQ(manager->GetText("Download in progress", "CONF_APP_MESSAGES", "IDS_MSGAPP_380_IN_PROGRESS"),
              "Download in progress");
    EXPECT_EQ(manager->GetTextById("UNKNOWN", "NOMI_LOGGER", 320), "UNKNOWN");
    FakeDialog dialog({1});
    EXPECT_EQ(manager->TranslateDialog("T", "K", 1, dialog), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // The file exists but is not a database, so this load shows exactly one box naming the file.
    m_program.Write("LANGUAGES/LanguageDownloaderFenno.mdb", std::string(4096, 'x'));
    FreeLanguageManagers();
    manager = GetLanguageManager(4);
    EXPECT_EQ(manager->GetText("default", "T", "K"), "default");
    auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("LanguageDownloaderFenno.mdb"), std::string::npos);
    // Threads asking at once: one load, one report.
    FreeLanguageManagers();
    // After the managers are freed, two threads load at once. Two boxes in total, one from before
    // and one now, show a single load and a single report.
    std::thread t1([] { GetLanguageManager(4)->GetText("d", "T", "K"); });
    std::thread t2([] { GetLanguageManager(4)->GetText("d", "T", "K"); });
    t1.join();
    t2.join();
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

TEST_F(Languages, TableWithoutAllColumnsStaysEmpty) {
    Build("LanguageDownloaderFenno.mdb",
          std::string(kTable) +
              "INSERT INTO T (CONTROL_NAME, ENGLISH_STRING) VALUES ('K', 'text');"
              "CREATE TABLE SHORT (CONTATORE INTEGER PRIMARY KEY, CONTROL_NAME TEXT, ENGLISH_STRING TEXT);"
              "INSERT INTO SHORT (CONTROL_NAME, ENGLISH_STRING) VALUES ('K', 'short');");
    CGestioneLingue* manager = GetLanguageManager(4);
    EXPECT_EQ(manager->GetText("d", "SHORT", "K"), "d");
    EXPECT_EQ(manager->GetText("d", "T", "K"), "text");
    auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 checks that the message starts with this text.
    EXPECT_EQ(boxes[0].text.rfind("ERROR opening recordset CRecLingue in QIR Database", 0), 0u);
}

TEST_F(Languages, NumbersFilesAndReloading) {
    Build("Lingue.mdb",
          std::string(kTable) + "INSERT INTO T (CONTROL_NAME, ENGLISH_STRING) VALUES ('K', 'lingue');");
    // The database number chooses the file name: 7 gives Lingue.mdb and 2 gives
    // LanguageAnalysis.mdb.
    EXPECT_STREQ(LanguageDbFileName(7), "Lingue.mdb");
    EXPECT_STREQ(LanguageDbFileName(2), "LanguageAnalysis.mdb");
    CGestioneLingue* seven = GetLanguageManager(7);
    EXPECT_EQ(seven->m_nDbNumber, 7);
    EXPECT_EQ(seven->GetText("d", "T", "K"), "lingue");
    seven->m_nLanguageIndex = 0;
    // Changed on disk: seen only after the managers are freed.
    {
        CDatabase conn;
        conn.OpenEx("DBQ=" + m_program.File("LANGUAGES/Lingue.mdb"));
        // Changed through a separate connection while the manager for 7 is still loaded.
        conn.ExecuteSQL("UPDATE T SET ENGLISH_STRING = 'again'");
    }
    // The loaded manager keeps the texts it read at load time.
    EXPECT_EQ(seven->GetText("d", "T", "K"), "lingue");
    FreeLanguageManagers();
    CGestioneLingue* fresh = GetLanguageManager(7);
    // The new manager starts at index 1 again, whatever index the freed one had.
    EXPECT_EQ(fresh->m_nLanguageIndex, 1);
    EXPECT_EQ(fresh->GetText("d", "T", "K"), "again");
}

TEST_F(Languages, ShippedDownloadTexts) {
    ASSERT_TRUE(dltest::BuildShippedDatabase(m_program.File("LANGUAGES/LanguageDownloaderFenno.mdb"),
                                             "LANGUAGES/LanguageDownloaderFenno.mdb"));
    ASSERT_TRUE(dltest::BuildShippedDatabase(m_program.File("LANGUAGES/LanguageAnalysis.mdb"),
                                             "LANGUAGES/LanguageAnalysis.mdb"));
    CGestioneLingue* own = GetLanguageManager(4);
    // Logger code 320 has a name row in the shipped table; code 1 has none, so the default is
    // returned.
    EXPECT_EQ(own->GetTextById("UNKNOWN", "NOMI_LOGGER", 320), "Recorder 320");
    EXPECT_EQ(own->GetTextById("UNKNOWN", "NOMI_LOGGER", 1), "UNKNOWN");
    own->m_nLanguageIndex = 0;
    EXPECT_EQ(own->GetTextById("", "ITEM_NAME_ZOZ", 1), "Circuito");
    EXPECT_EQ(own->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_427_TODAY"), "Oggi");
    EXPECT_EQ(own->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_398_NOMODIFDEFVAL"),
              "Impossibile modificare il valore predefinito.");
    own->m_nLanguageIndex = 1;
    EXPECT_EQ(own->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_427_TODAY"), "Today");
    // Number 2 is a separate manager reading LanguageAnalysis.mdb, with its own tables.
    EXPECT_EQ(GetLanguageManager(2)->GetText("", "APP_MESSAGES", "IDS_10190_PISTA"), "Track");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
