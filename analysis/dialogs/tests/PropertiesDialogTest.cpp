// The test information dialog: the four lookup boxes filled from the tests
// database, names of the run offered and added only on OK, the test name's
// forbidden characters, the OK timer, the Database manager, Cancel's question.
#include <QLineEdit>

#include "analysis/dialogs/Dlg_ModifTabDB.h"
#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/dialogs/tests/DialogTestSupport.h"
#include "tests/support/UiTestSupport.h"

using namespace trelvo;
using namespace dialogtest;

namespace {

using P = CDlg_Properties;

// Each lookup table gets a code-0 default row plus named rows whose codes skip values, so a test
// can tell a row's code from its place in a sorted box; the driver codes run 0 to 3, so the next
// driver written gets code 4.
const std::vector<std::string> kLookupRows = {
    "INSERT INTO TAB_PILOTI (CODICE_PILOTA, NOME_PILOTA) VALUES (0, 'Default driver'), (1, 'zoe'), (2, "
    "'Anna'), "
    "(3, 'Ben');",
    "INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (0, 'Default track'), (4, 'Track A');",
    "INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (0, 'Default vehicle'), (7, 'Kart 1');",
    "INSERT INTO TAB_CAMPIONATI (CODICE_CAMPIONATO, NOME_CAMPIONATO) VALUES (0, 'Default cup'), (5, 'Cup');",
};

// Vehicle and track name rows of kLookupRows, so the dialog finds their codes; only the driver
// changes per test, and the championship reaches the dialog through its constructor, apart from
// this record.
tagZOZ_TESTINFO TestInfo(const std::string& driver) {
    tagZOZ_TESTINFO info;
    SetZozText(info.vehicle, "Kart 1");
    SetZozText(info.track, "Track A");
    SetZozText(info.driver, driver);
    SetZozText(info.testName, "Morning test");
    SetZozText(info.comment, "Dry");
    return info;
}

// Reads the entries by index from 0 to GetCount() - 1, so the result keeps the order the box
// shows, which is how the tests check sorting.
std::vector<std::string> Items(CDialog& d, int id) {
    std::vector<std::string> items;
    auto* combo = d.GetDlgItemAs<CComboBox>(id);
    for (int i = 0; i < combo->GetCount(); ++i)
        items.push_back(combo->GetLBText(i));
    return items;
}

std::string Selected(CDialog& d, int id) {
    auto* combo = d.GetDlgItemAs<CComboBox>(id);
    return combo->GetCurSel() == CB_ERR ? "<none>" : combo->GetLBText(combo->GetCurSel());
}

TEST(PropertiesDialog, BoxesShowTheTablesSortedWithTheRunsNamesSelected) {
    ProgramFolder folder({}, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Ben");
    const std::string championship = "Cup";
    P dlg(info, championship, nullptr, &folder.tests, &folder.languages);
    const INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        // The drivers are listed by name, not by code: "zoe" has code 1 yet comes last, and the
        // code-0 default row sits among the others rather than first.
        EXPECT_EQ(Items(d, P::IDC_COMBO_DRIVER),
                  (std::vector<std::string>{"Anna", "Ben", "Default driver", "zoe"}));
        EXPECT_EQ(Selected(d, P::IDC_COMBO_DRIVER), "Ben");
        EXPECT_EQ(Selected(d, P::IDC_COMBO_TRACK), "Track A");
        EXPECT_EQ(Selected(d, P::IDC_COMBO_VEHICLE), "Kart 1");
        EXPECT_EQ(Selected(d, P::IDC_COMBO_CHAMPIONSHIP), "Cup");
        EXPECT_EQ(d.GetDlgItemText(P::IDC_TEST_NAME), "Morning test");
        EXPECT_EQ(d.GetDlgItemText(P::IDC_COMMENTS), "Dry");
        // Index 3 of the sorted list is "zoe"; the expectations after OK show the dialog turns
        // that choice back into its table code 1, not the index.
        d.GetDlgItemAs<CComboBox>(P::IDC_COMBO_DRIVER)->UserSelect(3);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_strNomePilota, "zoe");
    EXPECT_EQ(dlg.m_CODICE_PILOTA, 1);
    // The other three boxes were left as opened, so their codes are those kLookupRows gives the
    // names in TestInfo: track 4, vehicle 7, championship 5.
    EXPECT_EQ(dlg.m_CODICE_PISTA, 4);
    EXPECT_EQ(dlg.m_CODICE_VEICOLO, 7);
    EXPECT_EQ(dlg.m_CODICE_CAMPIONATO, 5);
    EXPECT_EQ(dlg.m_strNomeCampionato, "Cup");
    EXPECT_EQ(dlg.m_strTestName, "Morning test");
    EXPECT_EQ(dlg.m_strComments, "Dry");
}

TEST(PropertiesDialog, ANewNameIsOfferedAndAddedOnlyWhenOkTakesIt) {
    ProgramFolder folder({}, kLookupRows);
    // Snapshot of the driver rows, compared after Cancel to show the offered name did not reach
    // the table.
    const std::vector<std::string> drivers = folder.Names("TAB_PILOTI");
    // A driver name with an apostrophe and no row in TAB_PILOTI; the box offers it among the
    // table's names, but the table gets it only when OK is pressed with it selected.
    tagZOZ_TESTINFO info = TestInfo("O'Neil");
    const std::string championship = "\xC3\x8Cjunk"; // no championship
    {
        P dlg(info, championship, nullptr, &folder.tests);
        const INT_PTR result = RunScripted(dlg, [](CDialog& d) {
            // Shown without its apostrophe, selected, among the table's names.
            EXPECT_EQ(Items(d, P::IDC_COMBO_DRIVER),
                      (std::vector<std::string>{"Anna", "Ben", "Default driver", "ONeil", "zoe"}));
            EXPECT_EQ(Selected(d, P::IDC_COMBO_DRIVER), "ONeil");
            // An empty championship name selects the first entry.
            EXPECT_EQ(Selected(d, P::IDC_COMBO_CHAMPIONSHIP), "Cup");
            d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(folder.Names("TAB_PILOTI"), drivers); // opening and cancelling added nothing
        // Entries come back as "code:name"; the championship table still holds just its two seeded
        // rows.
        EXPECT_EQ(folder.Names("TAB_CAMPIONATI"), (std::vector<std::string>{"0:Default cup", "5:Cup"}));
    }
    // A second dialog over the same folder; this time OK takes the offered driver, so its row is
    // written now.
    P dlg(info, championship, nullptr, &folder.tests);
    EXPECT_EQ(RunScripted(dlg, [](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); }), IDOK);
    EXPECT_EQ(dlg.m_strNomePilota, "ONeil");
    EXPECT_EQ(dlg.m_CODICE_PILOTA, 4); // largest code + 1
    EXPECT_EQ(dlg.m_strNomeCampionato, "Cup");
    EXPECT_EQ(dlg.m_CODICE_CAMPIONATO, 5);
    // The new row comes last, with the code 4 that follows the seeded codes 0 to 3.
    EXPECT_EQ(folder.Names("TAB_PILOTI").back(), "4:ONeil");
    // Still two rows: the championship that matched nothing is not added, and the box falls back
    // to "Cup" as in the cancelled run.
    EXPECT_EQ(folder.Names("TAB_CAMPIONATI").size(), 2u);

    // A new name the user passes over is never added.
    tagZOZ_TESTINFO fresh = TestInfo("Newcomer");
    // "Newcomer" has no row, so it is offered and selected; TAB_PILOTI now holds five rows after
    // "ONeil" was written.
    P passed(fresh, "Cup", nullptr, &folder.tests);
    RunScripted(passed, [](CDialog& d) {
        EXPECT_EQ(Selected(d, P::IDC_COMBO_DRIVER), "Newcomer");
        // Index 0 of the sorted list is "Anna", code 2 in kLookupRows.
        d.GetDlgItemAs<CComboBox>(P::IDC_COMBO_DRIVER)->UserSelect(0);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(passed.m_strNomePilota, "Anna");
    EXPECT_EQ(passed.m_CODICE_PILOTA, 2);
    // Five rows, the four seeded plus "ONeil": the passed-over "Newcomer" was offered but not
    // written.
    EXPECT_EQ(folder.Names("TAB_PILOTI").size(), 5u);
}

TEST(PropertiesDialog, TheTestNameLosesForbiddenCharactersAndOkNeedsAName) {
    ProgramFolder folder({}, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Ben");
    const std::string championship = "Cup";
    P dlg(info, championship, nullptr, &folder.tests);
    const INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        // The dialog starts the OK timer when it opens, with the interval kOkTimerMs.
        EXPECT_TRUE(d.HasTimer(P::kOkTimer));
        EXPECT_EQ(d.GetTimerElapse(P::kOkTimer), P::kOkTimerMs);
        auto* name = d.GetDlgItemAs<CEdit>(P::IDC_TEST_NAME);
        // The '/', ':' and '.' are dropped as they are typed while the space stays, leaving "Heat1
        // finalrun".
        name->TypeText("Heat/1: final.run");
        EXPECT_EQ(d.GetDlgItemText(P::IDC_TEST_NAME), "Heat1 finalrun");
        // The caret stands where the last character went.
        EXPECT_EQ(qobject_cast<QLineEdit*>(Control(d, P::IDC_TEST_NAME))->cursorPosition(), 11);
        // A backslash, '*', '?', apostrophe, double quote, '<' and '>' are dropped as well; the
        // raw string keeps the backslash literal.
        name->TypeText(R"(a\b*c?d'e"f<g>h)");
        EXPECT_EQ(d.GetDlgItemText(P::IDC_TEST_NAME), "abcdefgh");
        // TypeText replaces the whole text; the 45 characters are cut to 39.
        name->TypeText(std::string(45, 'n'));
        EXPECT_EQ(d.GetDlgItemText(P::IDC_TEST_NAME).size(), 39u);

        name->TypeText("");
        // Sending WM_TIMER with the timer id runs the dialog's OK check at once instead of waiting
        // kOkTimerMs: an empty name disables OK, a single character enables it again.
        d.SendMessage(WM_TIMER, P::kOkTimer);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        name->TypeText("x");
        d.SendMessage(WM_TIMER, P::kOkTimer);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        // Emptied in the last instant, before the timer saw it.
        name->TypeText("");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    // OK pressed with an empty name, before a timer tick could disable the button, stores the
    // fallback name "Test_ZOZ" rather than an empty one.
    EXPECT_EQ(dlg.m_strTestName, "Test_ZOZ");
    // RemoveForbiddenCharacters is static and reports the caret through its int reference: in
    // "a:b/c" the last removed '/' stands at index 2 of "abc", and with nothing removed the caret
    // is -1.
    int caret = 0;
    EXPECT_EQ(P::RemoveForbiddenCharacters("a:b/c", caret), "abc");
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(P::RemoveForbiddenCharacters("plain", caret), "plain");
    EXPECT_EQ(caret, -1);
}

TEST(PropertiesDialog, CancelAsksOnlyAfterTypingInTheBoxes) {
    ProgramFolder folder({}, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Ben");
    const std::string championship = "Cup";
    {
        // ScriptedMessageBoxes records each message box and answers from its queue while the
        // handler lives, so no box waits for a user.
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler handler(boxes);
        P dlg(info, championship, nullptr, &folder.tests);
        EXPECT_EQ(RunScripted(dlg,
                              [](CDialog& d) {
                                  // Choosing another track is not typing, so the Cancel that
                                  // follows closes without asking.
                                  d.GetDlgItemAs<CComboBox>(P::IDC_COMBO_TRACK)->UserSelect(0);
                                  d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                              }),
                  IDCANCEL);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    // Answers are used in order: No to the first Cancel keeps the dialog open, Yes to the second
    // closes it.
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    P dlg(info, championship, nullptr, &folder.tests);
    bool openAfterNo = false;
    EXPECT_EQ(RunScripted(dlg,
                          [&](CDialog& d) {
                              // Typing in the comments box is what makes Cancel ask.
                              d.GetDlgItemAs<CEdit>(P::IDC_COMMENTS)->TypeText("Wet");
                              d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                              openAfterNo = !d.IsEnded();
                              d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                          }),
              IDCANCEL);
    EXPECT_TRUE(openAfterNo);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "All changes will be lost. Do you confirm the operation?");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_ICONWARNING | MB_YESNO);
}

TEST(PropertiesDialog, TheDatabaseManagerRefillsTheBoxAndSelectsItsChoice) {
    ProgramFolder folder({}, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Newcomer");
    const std::string championship = "Cup";
    P dlg(info, championship, nullptr, &folder.tests);
    std::vector<std::string> tablesRun;
    // m_runDatabaseManager stands in for the Database manager: it gets the box's table name, a
    // parent window and a selected index to set, and its IDOK or IDCANCEL return decides whether
    // the box is refilled and reselected.
    dlg.m_runDatabaseManager = [&](const std::string& table, CWnd*, int& selected) {
        tablesRun.push_back(table);
        if (table == "TAB_VEICOLI") return static_cast<int>(IDCANCEL);
        // The manager added a driver; its sorted list shows "Carla" at index 2.
        folder.tests.m_pDbPiloti->AddRecord(tagPILOTA_DB{-1, "Carla"});
        // Index 2 counts in the refilled, sorted list, which still holds the offered "Newcomer":
        // Anna, Ben, Carla.
        selected = 2;
        return static_cast<int>(IDOK);
    };
    RunScripted(dlg, [](CDialog& d) {
        // Selecting index 0 first shows that a Cancel from the manager leaves "Default vehicle"
        // rather than going back to the run's "Kart 1".
        d.GetDlgItemAs<CComboBox>(P::IDC_COMBO_VEHICLE)->UserSelect(0);
        d.GetDlgItemAs<CButton>(P::IDC_BUTTON_VEHICLE)->Click();
        EXPECT_EQ(Selected(d, P::IDC_COMBO_VEHICLE), "Default vehicle"); // Cancel changed nothing
        d.GetDlgItemAs<CButton>(P::IDC_BUTTON_DRIVER)->Click();
        // The run's name still waits for OK, and stays on offer.
        EXPECT_EQ(Items(d, P::IDC_COMBO_DRIVER),
                  (std::vector<std::string>{"Anna", "Ben", "Carla", "Default driver", "Newcomer", "zoe"}));
        EXPECT_EQ(Selected(d, P::IDC_COMBO_DRIVER), "Carla");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // The hook ran once per button, in click order, each time with that box's table name.
    EXPECT_EQ(tablesRun, (std::vector<std::string>{"TAB_VEICOLI", "TAB_PILOTI"}));
    EXPECT_EQ(dlg.m_strNomePilota, "Carla");
    // The row added through the hook got code 4, after the seeded 0 to 3, and OK returns it for
    // "Carla".
    EXPECT_EQ(dlg.m_CODICE_PILOTA, 4);
    EXPECT_EQ(folder.Names("TAB_PILOTI").size(), 5u); // "Newcomer" was not taken
}

TEST(PropertiesDialog, AddOpensTheDatabaseManagerOnTheBoxsTable) {
    ProgramFolder folder({}, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Ben");
    P dlg(info, "Cup", nullptr, &folder.tests);
    // ScriptedModalDialogs hands each modal dialog the next script in the order added: the first
    // drives this dialog, the second the Database manager its driver button opens.
    platform::ui::ScriptedModalDialogs modal;
    modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CButton>(P::IDC_BUTTON_DRIVER)->Click();
        EXPECT_EQ(Selected(d, P::IDC_COMBO_DRIVER), "Carla"); // the manager's choice
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    modal.Add([](CDialog& d) { // the Database manager, on the drivers
        // The manager is reached through the modif_tab_db ids; ASSERT_NE ends the script if the
        // name box is not an edit control.
        auto* name = dynamic_cast<CEdit*>(d.GetDlgItem(modif_tab_db::IDC_EDIT_NAME));
        ASSERT_NE(name, nullptr);
        name->TypeText("Carla");
        // The Add and OK clicks arrive as WM_COMMAND with BN_CLICKED sent straight to the manager.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(modif_tab_db::IDC_BUTTON_ADD, BN_CLICKED), 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    testsupport::ScopedModalRunner runner(modal);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(modal.Shown().size(), 2u);
    EXPECT_EQ(dlg.m_strNomePilota, "Carla");
    // Four seeded drivers plus "Carla", written by the manager.
    EXPECT_EQ(folder.Names("TAB_PILOTI").size(), 5u);
}

TEST(PropertiesDialog, EmptyTablesLeaveTheDefaultsAndScreenshots) {
    // Rows pairing each control id of DIALOG_TEST_PROPERTIES with its English and German texts.
    const std::vector<std::string> german = {
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDD_PARGARA_NEW", 102, "Test information setting",
                    "Einstellungen der Testinformationen"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_NAME", 1111,
                    "Name (necessary):", "Bezeichnung (erforderlich):"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_TRACK", 1113, "Track:", "Rennstrecke:"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_VEHICLE", 1112, "Vehicle:", "Fahrzeug:"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_DRIVER", 1114, "Driver:", "Fahrer:"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_CHAMPIONSHIP", 1116,
                    "Championship:", "Meisterschaft:"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_STATIC_COMMENTS", 1115,
                    "Test comments:", "Bemerkungen zum Test:"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_BUTTON_VEHICLE", 1250, "Add / Modify",
                    "Hinzufügen / Ändern"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_BUTTON_TRACK", 1251, "Add / Modify",
                    "Hinzufügen / Ändern"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_BUTTON_DRIVER", 1252, "Add / Modify",
                    "Hinzufügen / Ändern"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDC_BUTTON_CHAMPIONSHIP", 1253, "Add / Modify",
                    "Hinzufügen / Ändern"),
        LanguageRow("DIALOG_TEST_PROPERTIES", "IDCANCEL", 0, "&Cancel", "&Abbrechen"),
    };
    {
        // A folder with the language rows but no lookup rows, so every box opens empty.
        ProgramFolder empty(german);
        tagZOZ_TESTINFO info = TestInfo("");
        SetZozText(info.track, "");
        SetZozText(info.vehicle, "");
        P dlg(info, "", nullptr, &empty.tests, &empty.languages);
        // OK still closes with empty boxes: the driver code stays -1, the name empty, and nothing
        // is written to TAB_PILOTI.
        EXPECT_EQ(RunScripted(dlg, [](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); }), IDOK);
        EXPECT_EQ(dlg.m_CODICE_PILOTA, -1);
        EXPECT_EQ(dlg.m_strNomePilota, "");
        EXPECT_TRUE(empty.Names("TAB_PILOTI").empty());
    }
    ProgramFolder folder(german, kLookupRows);
    tagZOZ_TESTINFO info = TestInfo("Ben");
    const std::string championship = "Cup";
    // Language 1 gives the English column, kGerman the German one; each language gets its own
    // screenshot.
    for (DWORD language : {DWORD(1), kGerman}) {
        folder.languages.SetLanguage(language);
        P dlg(info, championship, nullptr, &folder.tests, &folder.languages);
        RunScripted(dlg, [&](CDialog& d) {
            // 1111 is the id of the name label in the rows above.
            if (language == kGerman) EXPECT_EQ(d.GetDlgItemText(1111), "Bezeichnung (erforderlich):");
            DialogScreenshot(d,
                             language == kGerman ? "analysis-test-information-de" : "analysis-test-information-en");
        });
    }
    // Under kJapanese the name and comments boxes take the dialog's own m_font.
    folder.languages.SetLanguage(kJapanese);
    P dlg(info, championship, nullptr, &folder.tests, &folder.languages);
    RunScripted(dlg, [&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItem(P::IDC_TEST_NAME)->GetFont(), &dlg.m_font);
        EXPECT_EQ(d.GetDlgItem(P::IDC_COMMENTS)->GetFont(), &dlg.m_font);
    });
}

} // namespace
