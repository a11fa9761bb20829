/*
 * Tests the language-text manager against a small language database that each test builds inside a
 * temporary folder, with FENNO_PROGRAM_FOLDER set to that folder. BuildFixture lays out each
 * section as a table with one text column per language, and rows are keyed by control name and id.
 * Each test opens the database with OpenLanguageDatabase and then checks several things: text
 * lookups and their fallback order, language choice and its cache, Language.ini, and the
 * translation of dialogs and menus. FakeDialog and FakeMenu record what they are told. Message
 * boxes are scripted, so any box shows up as a recorded entry instead of a window.
 */
#include "analysis/foundations/QirGestioneLingue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

using trelvo::CQirGestioneLingue;

namespace {

// One row of a section: CONTROL_ID, CONTROL_NAME and the three language texts the tests use.
// CreateSection writes every other language column as an empty string.
struct Row {
    LONG id;
    const char* name;
    const char* english;
    const char* italian;
    const char* german;
};

// Builds a language database the way the shipped one is laid out, from the test's own rows.
void CreateSection(CDatabase& db, const std::string& section, const std::vector<Row>& rows) {
    // The table gets the full thirteen-column layout, with CONTATORE as primary key, so lookups
    // run against the same columns as a real section. CONTATORE is left out of each INSERT.
    db.ExecuteSQL(
        "CREATE TABLE [" + section +
        "] (CONTATORE INTEGER PRIMARY KEY, CONTROL_ID INTEGER, CONTROL_NAME TEXT, ENGLISH_STRING TEXT,"
        " ITALIAN_STRING TEXT, SPANISH_STRING TEXT, GERMAN_STRING TEXT, FRENCH_STRING TEXT,"
        " JAPANESE_STRING TEXT, MILANESE_STRING TEXT, FINNISH_STRING TEXT, DUTCH_STRING TEXT,"
        " PORTOGUESE_STRING TEXT)");
    // Values are bound through placeholders, so names such as "it's" are stored as written. The
    // INSERT lists GERMAN_STRING before SPANISH_STRING so that the five bound values follow the
    // field order of Row, not the table's column order.
    for (const Row& r : rows)
        db.ExecuteSQL(
            "INSERT INTO [" + section +
                "] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, ITALIAN_STRING, GERMAN_STRING, SPANISH_STRING,"
                " FRENCH_STRING, JAPANESE_STRING, MILANESE_STRING, FINNISH_STRING, DUTCH_STRING,"
                " PORTOGUESE_STRING) VALUES (?, ?, ?, ?, ?, '', '', '', '', '', '', '')",
            {r.id, r.name, r.english, r.italian, r.german});
}

// Sections are chosen for the tests below. APPLICATION_WISE serves message lookups and
// DIALOG_ABOUT serves dialog translation. The MENU_* sections serve menus by command id and by
// position. VIEW_TEST_RUN is empty, and BROKEN lacks the language columns.
void BuildFixture(const std::string& path) {
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    CreateSection(db, "APPLICATION_WISE",
                  {
                      {0, "MSG_ERROR", "An internal error occurred:", "Errore interno:", ""},
                      {0, "MSG_END", "will be terminated!", "", "wird beendet!"},
                      {0, "MSG_BLANK", "", "", ""},
                      {0, "it's", "apostrophe", "apostrofo", ""},
                  });
    CreateSection(db, "DIALOG_ABOUT",
                  {
                      {0, "IDD_ABOUTBOX", "About", "Informazioni", ""},
                      {0, "IDOK", "OK", "Conferma", ""},
                      {0, "idok", "lower case", "minuscolo", ""},
                      {0, "IDCANCEL", "Cancel", "", ""},
                      {1001, "IDC_VERSION", "Version", "Versione", ""},
                      {1002, "IDC_BLANK", "", "", ""},
                      {1999, "IDC_NOT_THERE", "Nowhere", "Da nessuna parte", ""},
                      {100, "ZZ_CAPTION", "About this program", "Questo programma", ""},
                  });
    // Rows with a non-zero id name a menu command, and the tests expect the ID_SEPARATOR row with
    // id 0 to rename nothing. The backslash and t are stored as two characters and are expected as
    // a tab after translation.
    CreateSection(db, "MENU_IDENTIFIED",
                  {
                      {57600, "ID_FILE_NEW", "&New\\tCtrl+N", "&Nuovo\\tCtrl+N", ""},
                      {0, "ID_SEPARATOR", "never", "mai", ""},
                      {32771, "ID_TOOLS", "Tools", "", ""},
                  });
    // ID_FILE_PRINT has id 0, yet TranslatePopupMenu is expected to set command 57607 for it.
    // ID_OTHER, also id 0, sets nothing.
    CreateSection(db, "MENU_RCLICK_TEST_DB",
                  {
                      {0, "ID_FILE_PRINT", "Print\\tCtrl+P", "Stampa\\tCtrl+P", ""},
                      {0, "ID_OTHER", "never", "mai", ""},
                      {32780, "ID_DELETE", "Delete", "Elimina", ""},
                  });
    // The tests expect id n below 1000 to rename bar item n-1 plus the offset. An id of the form
    // d*1000+k renames item k-1 of the drop-down under bar item d-1 plus the offset. So 2004 is
    // item 3 of drop-down 1 with offset 0, and of drop-down 2, which FakeMenu lacks, with offset
    // 1. Id 1000 points at item -1 and 9001 at a missing drop-down, so neither renames anything.
    CreateSection(db, "MENU_UNIDENTIFIED",
                  {
                      {1, "M_0001", "File", "File", ""},
                      {3, "M_0003", "View", "Vista", ""},
                      {1000, "M_1000", "never", "mai", ""},
                      {2004, "M_2004", "Fourth", "Quarto", ""},
                      {9001, "M_9001", "no such drop-down", "", ""},
                  });
    // An empty section: every lookup in it must give the caller's default.
    CreateSection(db, "VIEW_TEST_RUN", {});
    // A table without the language columns is not a usable section.
    db.ExecuteSQL(
        "CREATE TABLE [BROKEN] (CONTATORE INTEGER PRIMARY KEY, CONTROL_ID INTEGER, CONTROL_NAME TEXT,"
        " ENGLISH_STRING TEXT)");
    db.ExecuteSQL("INSERT INTO [BROKEN] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES (0, 'MSG_X', 'x')");
}

// Stands in for a dialog with controls 1, 2, 1001 and 1002. SetControlText refuses any other id,
// which lets the tests see that a row for an absent control (1999) adds nothing.
class FakeDialog : public trelvo::ILangDialogTarget {
public:
    FakeDialog() : controls{{1, "ok"}, {2, "cancel"}, {1001, "version"}, {1002, "blank"}} {}
    void SetCaption(const std::string& text) override { caption = text; }
    bool SetControlText(int id, const std::string& text) override {
        auto it = controls.find(id);
        if (it == controls.end()) return false;
        it->second = text;
        return true;
    }
    std::string caption = "caption";
    std::map<int, std::string> controls;
};

// Records menu changes. Any command id is accepted, but there are only four bar items and two
// drop-downs (under bar items 0 and 1), and positions outside them are refused. This lets a test
// see which row reached which item.
class FakeMenu : public trelvo::ILangMenuTarget {
public:
    bool SetTextByCommand(UINT id, const std::string& text) override {
        commands[id] = text;
        return true;
    }
    bool SetBarItemText(int position, const std::string& text) override {
        if (position < 0 || position >= static_cast<int>(bar.size())) return false;
        bar[position] = text;
        return true;
    }
    bool SetDropDownItemText(int barPosition, int position, const std::string& text) override {
        if (barPosition < 0 || barPosition >= static_cast<int>(dropDowns.size())) return false;
        auto& items = dropDowns[barPosition];
        if (position < 0 || position >= static_cast<int>(items.size())) return false;
        items[position] = text;
        return true;
    }
    std::map<UINT, std::string> commands;
    std::vector<std::string> bar{"b0", "b1", "b2", "b3"};
    std::vector<std::vector<std::string>> dropDowns{{"a0", "a1"}, {"c0", "c1", "c2", "c3", "c4"}};
};

class QirGestioneLingueTest : public ::testing::Test {
protected:
    // An empty LanguageFenno.mdb is written first and the tables are then built into it, so the
    // file the tests open sits in LANGUAGES under the program folder.
    void SetUp() override {
        languages = dir.Path() + "/LANGUAGES/";
        std::filesystem::create_directory(languages);
        dir.Write("LANGUAGES/LanguageFenno.mdb", "");
        BuildFixture(languages + "LanguageFenno.mdb");
    }
    // Opens the fixture database, expects no error text, and returns the result of
    // OpenLanguageDatabase (1 when it opened). Passing TRUE for listTables is needed where a test
    // reads GetTableNames.
    int Open(CQirGestioneLingue& lingue, BOOL listTables = FALSE) {
        std::string error;
        const int ok = lingue.OpenLanguageDatabase(languages, error, "LanguageFenno.dsn", "LanguageFenno.mdb",
                                                   listTables);
        EXPECT_EQ(error, "");
        return ok;
    }

    // dir is declared before env and boxHandler, so its path exists when env is built. Members are
    // destroyed in reverse order, so the environment and the box handler are restored before the
    // folder goes.
    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
    // Collects every message box the code under test would show, so a test can assert that none
    // appeared.
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxHandler{boxes};
    std::string languages;
};

} // namespace

// With no database open, lookups return the caller's default and translations return 0, leaving
// their targets as they were. SetLanguage(0) still returns 1.
TEST_F(QirGestioneLingueTest, ClosedDatabaseGivesDefaults) {
    CQirGestioneLingue lingue;
    EXPECT_FALSE(lingue.IsOpen());
    EXPECT_EQ(lingue.LookupText("An internal error occurred:", "APPLICATION_WISE", "MSG_ERROR"),
              "An internal error occurred:");
    EXPECT_EQ(lingue.GetLanguage(), 1u);
    EXPECT_EQ(lingue.SetLanguage(0), 1);
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_ERROR"), "d");
    FakeDialog dialog;
    FakeMenu menu;
    EXPECT_EQ(lingue.TranslateDialog("DIALOG_ABOUT", "IDD_ABOUTBOX", 100, &dialog), 0);
    EXPECT_EQ(lingue.TranslateMenu(&menu, "MENU_IDENTIFIED"), 0);
    EXPECT_EQ(dialog.caption, "caption");
    // LookupTextByName takes no default, so a closed database gives an empty string.
    EXPECT_EQ(lingue.LookupTextByName("APPLICATION_WISE", "MSG_ERROR"), "");

    // After a close, lookups fall back to defaults again.
    ASSERT_EQ(Open(lingue), 1);
    // Opening reads the language again: there is no Language.ini here, so it is English. That is
    // why the Italian chosen above still yields the English text.
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_ERROR"), "An internal error occurred:");
    // CloseLanguageDatabase returns 1. After it, lookups are back to the caller's default, and
    // LookupTextById returns an empty string.
    EXPECT_EQ(lingue.CloseLanguageDatabase(), 1);
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_ERROR"), "d");
    EXPECT_EQ(lingue.LookupTextById("DIALOG_ABOUT", 1001), "");
}

// An empty folder, DSN or file name is refused at once and leaves error untouched. Only a real
// attempt on a missing file writes a message, which starts with file, folder and return code -1
// and carries state 08001.
TEST_F(QirGestioneLingueTest, OpeningFailures) {
    CQirGestioneLingue lingue;
    std::string error = "untouched";
    EXPECT_EQ(lingue.OpenLanguageDatabase("", error, "a.dsn", "a.mdb", FALSE), 0);
    EXPECT_EQ(lingue.OpenLanguageDatabase(languages, error, "", "a.mdb", FALSE), 0);
    EXPECT_EQ(lingue.OpenLanguageDatabase(languages, error, "a.dsn", "", FALSE), 0);
    EXPECT_EQ(error, "untouched");

    EXPECT_EQ(lingue.OpenLanguageDatabase(languages, error, "Missing.dsn", "Missing.mdb", FALSE), 0);
    EXPECT_FALSE(lingue.IsOpen());
    EXPECT_EQ(error.rfind("ERROR opening Qir Language Database 'Missing.mdb'\nin folder '" + languages +
                              "'.\n\nReturn code: -1\n",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find("State:08001"), std::string::npos) << error;
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_ERROR"), "d");
}

// Each case lists the expected text in English and then in Italian. "default" marks the cases
// where the caller's default must come back.
TEST_F(QirGestioneLingueTest, LookupsInTwoLanguagesWithFallback) {
    CQirGestioneLingue lingue;
    ASSERT_EQ(Open(lingue), 1);
    EXPECT_EQ(lingue.GetLanguage(), 1u); // no Language.ini: English

    struct Case {
        const char* section;
        const char* key;
        const char* english;
        const char* italian;
    } cases[] = {
        {"APPLICATION_WISE", "MSG_ERROR", "An internal error occurred:", "Errore interno:"},
        // Not translated: the English text of the row.
        {"APPLICATION_WISE", "MSG_END", "will be terminated!", "will be terminated!"},
        // No text at all: the code's default.
        {"APPLICATION_WISE", "MSG_BLANK", "default", "default"},
        {"APPLICATION_WISE", "NO_SUCH_KEY", "default", "default"},
        {"NO_SUCH_SECTION", "MSG_ERROR", "default", "default"},
        {"VIEW_TEST_RUN", "MSG_PLEASE", "default", "default"}, // empty table
        {"BROKEN", "MSG_X", "default", "default"},             // columns missing
        {"APPLICATION_WISE", "", "default", "default"},
        {"", "MSG_ERROR", "default", "default"},
        {"APPLICATION_WISE]; DROP TABLE [DIALOG_ABOUT", "MSG_ERROR", "default", "default"},
        {"APPLICATION_WISE", "msg_error", "default", "default"}, // keys compare exactly
    };
    // First pass in English, the language chosen on opening.
    for (const auto& c : cases)
        EXPECT_EQ(lingue.LookupText("default", c.section, c.key), c.english) << c.key;
    // Switching to Italian empties the cache, so the second pass reads each section again.
    EXPECT_EQ(lingue.SetLanguage(0), 1);
    EXPECT_TRUE(lingue.GetCache().empty());
    for (const auto& c : cases)
        EXPECT_EQ(lingue.LookupText("default", c.section, c.key), c.italian) << c.key;
    // GetManualLanguageCode follows the language number: 0 gives "ita", and 3 gives "ger" below.
    EXPECT_EQ(lingue.GetManualLanguageCode(), "ita");

    // The same number keeps the cache; another language reads the section again.
    const std::size_t cached = lingue.GetCache().size();
    EXPECT_GT(cached, 0u);
    EXPECT_EQ(lingue.SetLanguage(0), 1);
    EXPECT_EQ(lingue.GetCache().size(), cached);
    // Language 3 reads GERMAN_STRING. MSG_END has a German text there, so it no longer falls back
    // to English.
    EXPECT_EQ(lingue.SetLanguage(3), 1);
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_END"), "wird beendet!");
    EXPECT_EQ(lingue.GetManualLanguageCode(), "ger");

    // Out of range: English, and 0.
    EXPECT_EQ(lingue.SetLanguage(12), 0);
    EXPECT_EQ(lingue.GetLanguage(), 1u);
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_END"), "will be terminated!");

    // The tables were not touched by the odd section name above.
    EXPECT_EQ(lingue.LookupTextById("DIALOG_ABOUT", 1001), "Version");
}

// ReadLanguageIni reads Language from section General of Language.ini in the program folder, and
// both names match regardless of case. The values 0, 7 and 9 return 1. Anything else returns 0 and
// sets the language to 1, never leaving the caller's 99: that covers 10, -3, text, empty, another
// section, or no file.
TEST_F(QirGestioneLingueTest, LanguageIni) {
    CQirGestioneLingue lingue;
    struct {
        const char* content; // nullptr: no file
        int result;
        DWORD language;
    } cases[] = {
        {"[General]\nLanguage=7\n", 1, 7},
        {"[General]\nLanguage=0\n", 1, 0},
        {"[general]\nlanguage=9\n", 1, 9},
        {"[General]\nLanguage=10\n", 0, 1},
        {"[General]\nLanguage=abc\n", 0, 1},
        {"[General]\nLanguage=\n", 0, 1},
        {"[General]\nLanguage=-3\n", 0, 1},
        {"[Other]\nLanguage=4\n", 0, 1},
        {nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        // The file is removed before each case, so the case without content really has no file.
        std::filesystem::remove(dir.File("Language.ini"));
        if (c.content) dir.Write("Language.ini", c.content);
        DWORD language = 99;
        EXPECT_EQ(lingue.ReadLanguageIni(language), c.result) << (c.content ? c.content : "none");
        EXPECT_EQ(language, c.language) << (c.content ? c.content : "none");
    }
    EXPECT_EQ(lingue.GetLanguageIniPath(), dir.File("Language.ini"));
    // WriteLanguageIni writes to the path GetLanguageIniPath gives, and ReadLanguageIni reads the
    // value back.
    EXPECT_TRUE(lingue.WriteLanguageIni(4));
    DWORD language = 0;
    EXPECT_EQ(lingue.ReadLanguageIni(language), 1);
    EXPECT_EQ(language, 4u);

    // Opening starts in the language of the file.
    dir.Write("Language.ini", "[General]\nLanguage=0\n");
    ASSERT_EQ(Open(lingue), 1);
    EXPECT_EQ(lingue.GetLanguage(), 0u);
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_ERROR"), "Errore interno:");
}

TEST_F(QirGestioneLingueTest, TranslateDialog) {
    CQirGestioneLingue lingue;
    ASSERT_EQ(Open(lingue), 1);
    // Italian, so translated texts differ from the English defaults the controls would otherwise
    // get.
    lingue.SetLanguage(0);
    FakeDialog dialog;
    EXPECT_EQ(lingue.TranslateDialog("DIALOG_ABOUT", "IDD_ABOUTBOX", 100, &dialog), 1);
    // IDD_ABOUTBOX and the row with the dialog's id both set the caption; the later name wins.
    EXPECT_EQ(dialog.caption, "Questo programma");
    EXPECT_EQ(dialog.controls[1], "Conferma"); // "IDOK"; "idok" does nothing
    EXPECT_EQ(dialog.controls[2], "Cancel");   // not translated: English
    EXPECT_EQ(dialog.controls[1001], "Versione");
    EXPECT_EQ(dialog.controls[1002], "blank"); // no text at all: left as it was
    // Row 1999 names no control: SetControlText refuses it, so the map gains no key.
    EXPECT_EQ(dialog.controls.count(1999), 0u);

    // An unknown section or a null dialog makes TranslateDialog return 0.
    EXPECT_EQ(lingue.TranslateDialog("NO_SUCH_SECTION", "IDD_ABOUTBOX", 100, &dialog), 0);
    EXPECT_EQ(lingue.TranslateDialog("DIALOG_ABOUT", "IDD_ABOUTBOX", 100, nullptr), 0);
}

TEST_F(QirGestioneLingueTest, TranslateMenus) {
    CQirGestioneLingue lingue;
    ASSERT_EQ(Open(lingue), 1);
    FakeMenu menu;
    // English, because no Language.ini exists and opening chose language 1.
    EXPECT_EQ(lingue.TranslateMenu(&menu, "MENU_IDENTIFIED"), 1);
    EXPECT_EQ(menu.commands[57600], "&New\tCtrl+N"); // "\t" written out becomes a tab
    EXPECT_EQ(menu.commands[32771], "Tools");
    EXPECT_EQ(menu.commands.count(0), 0u); // id 0 names no command

    FakeMenu popup;
    lingue.SetLanguage(0);
    // Only two commands are set: ID_OTHER with id 0 is skipped, while ID_FILE_PRINT, also id 0, is
    // expected under command 57607.
    EXPECT_EQ(lingue.TranslatePopupMenu(&popup, "MENU_RCLICK_TEST_DB"), 1);
    EXPECT_EQ(popup.commands.size(), 2u);
    EXPECT_EQ(popup.commands[57607], "Stampa\tCtrl+P");
    EXPECT_EQ(popup.commands[32780], "Elimina");

    // By position, with the maximised child's menu in front (offset 1).
    FakeMenu bar;
    EXPECT_EQ(lingue.TranslateMenuByPosition(&bar, 1, "MENU_UNIDENTIFIED"), 1);
    // With offset 1, ids 1 and 3 land on bar items 1 and 3. Id 2004 points at the drop-down under
    // bar item 2, which FakeMenu lacks, so drop-down 1 keeps its texts.
    EXPECT_EQ(bar.bar, (std::vector<std::string>{"b0", "File", "b2", "Vista"}));
    EXPECT_EQ(bar.dropDowns[1], (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
    FakeMenu plain;
    EXPECT_EQ(lingue.TranslateMenuByPosition(&plain, 0, "MENU_UNIDENTIFIED"), 1);
    EXPECT_EQ(plain.bar, (std::vector<std::string>{"File", "b1", "Vista", "b3"}));
    // Without an offset, 2004 lands in drop-down 1 as item 3 (2004 = 2*1000 + 4, so bar item 1 and
    // item 3).
    EXPECT_EQ(plain.dropDowns[1], (std::vector<std::string>{"c0", "c1", "c2", "Quarto", "c4"}));
    EXPECT_EQ(plain.dropDowns[0], (std::vector<std::string>{"a0", "a1"})); // 1000 renames nothing
}

TEST_F(QirGestioneLingueTest, RowOperationsBindTheirValues) {
    CQirGestioneLingue lingue;
    ASSERT_EQ(Open(lingue, TRUE), 1);
    const auto& tables = lingue.GetTableNames();
    EXPECT_NE(std::find(tables.begin(), tables.end(), "DIALOG_ABOUT"), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "BROKEN"), tables.end());

    EXPECT_EQ(lingue.LookupTextByName("APPLICATION_WISE", "it's"), "apostrophe");
    // Section and name are bound as values, so a quoted condition inside the name matches no row
    // and gives an empty string.
    EXPECT_EQ(lingue.LookupTextByName("APPLICATION_WISE", "x' OR '1'='1"), "");
    EXPECT_EQ(lingue.LookupTextById("DIALOG_ABOUT", 1001), "Version");
    // With a name given, both name and id must match: IDC_VERSION with 1002 finds nothing. An
    // empty name matches by id alone.
    EXPECT_EQ(lingue.LookupTextByNameAndId("DIALOG_ABOUT", "IDC_VERSION", 1001), "Version");
    EXPECT_EQ(lingue.LookupTextByNameAndId("DIALOG_ABOUT", "IDC_VERSION", 1002), "");
    EXPECT_EQ(lingue.LookupTextByNameAndId("DIALOG_ABOUT", "", 1001), "Version");

    std::array<std::string, CQirGestioneLingue::kLanguageCount> texts;
    // The array follows the table's column order, with English at index 0, Italian at 1 and German
    // at 3. This differs from language numbers, where 0 is Italian and 1 English. A missing key
    // returns 0.
    ASSERT_EQ(lingue.ReadAllLanguageTexts("APPLICATION_WISE", "MSG_END", 0, texts), 1);
    EXPECT_EQ(texts[0], "will be terminated!"); // English first
    EXPECT_EQ(texts[1], "");                    // Italian column as stored
    EXPECT_EQ(texts[3], "wird beendet!");
    EXPECT_EQ(lingue.ReadAllLanguageTexts("APPLICATION_WISE", "NOPE", 0, texts), 0);

    // Writing a text: the next lookup sees it.
    lingue.SetLanguage(0);
    // MSG_END has no Italian text, so the English text of the row comes back before the write.
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_END"), "will be terminated!");
    // A key the section lacks gives the default, again and again, and the
    // section's own texts still read and follow a write.
    EXPECT_EQ(lingue.LookupText("fallback", "APPLICATION_WISE", "NOPE"), "fallback");
    EXPECT_EQ(lingue.LookupText("fallback", "APPLICATION_WISE", "NOPE"), "fallback");
    // The write reaches what LookupText reads next, cache included. Repeated lookups of the
    // missing key NOPE around it keep giving the caller's default.
    EXPECT_EQ(lingue.WriteLanguageText("APPLICATION_WISE", "MSG_END", 0, 0, "sar\xC3\xA0 chiuso!"), 1);
    EXPECT_EQ(lingue.LookupText("fallback", "APPLICATION_WISE", "NOPE"), "fallback");
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_END"), "sar\xC3\xA0 chiuso!");
    // A 10 in place of the language 0 is refused, and so is a key the section lacks. Both return
    // 0.
    EXPECT_EQ(lingue.WriteLanguageText("APPLICATION_WISE", "MSG_END", 0, 10, "x"), 0);
    EXPECT_EQ(lingue.WriteLanguageText("APPLICATION_WISE", "NOPE", 0, 0, "x"), 0);
    // None of the refusals above shows a message box.
    EXPECT_TRUE(boxes.Boxes().empty());

    // Walking a section in name order.
    std::string text, name;
    LONG id = -1;
    int rows = 0;
    std::vector<std::string> names;
    // Step 0 starts the walk and step 1 advances it. WalkSection returns false after the last row
    // and reports the row count through the pointer.
    for (int step = 0; lingue.WalkSection("MENU_UNIDENTIFIED", step, text, name, id, &rows); step = 1)
        names.push_back(name);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(names, (std::vector<std::string>{"M_0001", "M_0003", "M_1000", "M_2004", "M_9001"}));

    std::unordered_map<std::string, std::string> withIds{{"stale", "x"}};
    // The map is cleared first (the stale entry is gone), and each text is keyed as its name,
    // "-@-", then its id.
    EXPECT_EQ(lingue.LoadSectionWithIds("MENU_UNIDENTIFIED", withIds), 1);
    EXPECT_EQ(withIds.size(), 5u);
    EXPECT_EQ(withIds["M_2004-@-2004"], "Quarto");
}

// The shipped database: every section has the full layout and the foundations' texts are there.
TEST_F(QirGestioneLingueTest, ShippedDatabaseFromSql) {
    const std::string path = dir.File("LANGUAGES/Shipped.mdb");
    // Builds the database from the shipped SQL. Every table must then have exactly the layout
    // CreateSection uses, so a section with different columns fails here.
    ASSERT_TRUE(testsupport::BuildShippedDatabase(path, "LANGUAGES/LanguageFenno.mdb"));
    {
        CDatabase db;
        db.OpenEx("DBQ=" + path);
        for (const auto& table : db.GetTableCatalog()) {
            // Only entries of type TABLE are checked, and other catalog entries are skipped.
            if (table.type != "TABLE") continue;
            const auto columns = db.GetTableColumns(table.name);
            EXPECT_EQ(columns,
                      (std::vector<std::string>{"CONTATORE", "CONTROL_ID", "CONTROL_NAME", "ENGLISH_STRING",
                                                "ITALIAN_STRING", "SPANISH_STRING", "GERMAN_STRING",
                                                "FRENCH_STRING", "JAPANESE_STRING", "MILANESE_STRING",
                                                "FINNISH_STRING", "DUTCH_STRING", "PORTOGUESE_STRING"}))
                << table.name;
        }
    }
    CQirGestioneLingue lingue;
    std::string error;
    // Opened by its own file name from the same LANGUAGES folder the fixture uses.
    ASSERT_EQ(lingue.OpenLanguageDatabase(languages, error, "Shipped.dsn", "Shipped.mdb", FALSE), 1) << error;
    lingue.SetLanguage(7); // Finnish texts are shipped
    EXPECT_EQ(lingue.LookupText("d", "UTILITY_RUN_INFORMATION", "MSG_PARTLY_CLOUDY"), "Puolipilvinen");
    lingue.SetLanguage(1);
    EXPECT_EQ(lingue.LookupText("d", "UTILITY_RUN_INFORMATION", "MSG_PARTLY_CLOUDY"), "Partly Cloudy");
    EXPECT_EQ(lingue.LookupText("d", "VIEW_TEST_RUN", "MSG_INTO"), "into this e-mail");
    EXPECT_EQ(lingue.LookupText("d", "APPLICATION_WISE", "MSG_END"), "will be terminated!");
    EXPECT_EQ(lingue.LookupText("d", "MSG_TABLE", "MSGAPP_READONLY"),
              "File has 'Read Only' attribute checked. Remove such attribute to be able to open it.");
    EXPECT_EQ(lingue.LookupText("d", "MSG_TABLE", "MSG_ENDTABLE"), "Generic error in ZUV3 files management.");
}

// A write-protected program folder: the language database opens and answers,
// in either journal mode, and nothing appears beside it.
TEST_F(QirGestioneLingueTest, WriteProtectedFolderOpensWithoutWritingThere) {
    namespace fs = std::filesystem;
    // All write bits are removed from both the folder and the database file. Opening therefore
    // cannot create a journal or any other file beside the database.
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(languages))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Before the second pass, a plain writable connection opens the file, as its comment says, so
    // the read-only open must also cope with that journal mode.
    for (bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        if (wal) { // left in WAL mode by an earlier writable connection
            CDatabase db;
            db.OpenEx("DBQ=" + languages + "LanguageFenno.mdb");
        }
        // The listing taken before protection is the reference: opening, reading and closing must
        // add no file beside the database.
        const std::vector<std::string> before = listing();
        fs::permissions(languages, write, fs::perm_options::remove);
        fs::permissions(languages + "LanguageFenno.mdb", write, fs::perm_options::remove);
        {
            CQirGestioneLingue lingue;
            ASSERT_EQ(Open(lingue, TRUE), 1);
            EXPECT_EQ(lingue.LookupTextById("DIALOG_ABOUT", 1001), "Version");
            EXPECT_EQ(listing(), before);
        }
        EXPECT_EQ(listing(), before);
        // Write bits are restored so the next pass can open the file writable and the temporary
        // folder can be removed.
        fs::permissions(languages, write, fs::perm_options::add);
        fs::permissions(languages + "LanguageFenno.mdb", write, fs::perm_options::add);
    }
}
