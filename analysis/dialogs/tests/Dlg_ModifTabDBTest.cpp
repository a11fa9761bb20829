// The Database manager on the live tests database: listing, adding,
// renaming and deleting lookup values, the tests that use them, and a second
// writer (the download program) changing the tables meanwhile.
#include "analysis/dialogs/Dlg_ModifTabDB.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <future>
#include <thread>

#include "analysis/dialogs/tests/SettingsDialogsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace trelvo;
using namespace trelvo::modif_tab_db;
using dialogstest::DialogFixture;

class ModifTabDB : public DialogFixture {
protected:
    // Each test fills TAB_VEICOLI with codes 0 to 4, 0 being "None", plus three tests: two use
    // code 3 (Ferrari) and one uses code 2 (Audi).
    void SetUp() override {
        OpenTestsDb();
        // The mixed letter case ("benz", "kart 125") lets later checks show that the list sorts
        // without regard to case.
        for (auto [code, name] : std::vector<std::pair<int, const char*>>{
                 {0, "None"}, {1, "kart 125"}, {2, "Audi"}, {3, "Ferrari"}, {4, "benz"}})
            Exec("INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (?, ?)",
                 {CDBVariant(code), CDBVariant(std::string(name))});
        AddTest(10, "Monza morning", "monza1.zoz", 3);
        AddTest(11, "Monza evening", "monza2.zoz", 3);
        AddTest(12, "Mugello", "mugello.zoz", 2);
    }
    void AddTest(int code, const std::string& name, const std::string& file, int vehicle) {
        // Every test row has driver, championship and track 0 and the path '/data/'; only the
        // vehicle code varies. The related list shows each test as its name and file.
        Exec("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_VEICOLO, "
             "CODICE_PILOTA, "
             "CODICE_CAMPIONATO, CODICE_PISTA) VALUES (?, ?, ?, '/data/', ?, 0, 0, 0)",
             {CDBVariant(code), CDBVariant(name), CDBVariant(file), CDBVariant(vehicle)});
    }
    std::vector<std::string> Names(CDialog& dlg, int id) {
        // Reads a list box's texts in display order; a missing control gives an empty vector.
        std::vector<std::string> out;
        auto* list = dlg.GetDlgItemAs<CListBox>(id);
        for (int i = 0; list && i < list->GetCount(); ++i)
            out.push_back(list->GetText(i));
        return out;
    }
    static CDlg_ModifTabDB& Dlg(CDialog& d) { return dynamic_cast<CDlg_ModifTabDB&>(d); }
    static CEdit& Name(CDialog& d) { return *d.GetDlgItemAs<CEdit>(IDC_EDIT_NAME); }
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static void Tick(CDialog& d) { d.SendMessage(WM_TIMER, modif_tab_db::kTimer, 0); }
    static void Select(CDialog& d, const std::string& name) {
        // Picks the row with exactly that text as a user would, so the dialog's selection handling
        // runs; searching from -1 covers the whole list.
        auto* list = d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES);
        list->UserSelect(list->FindStringExact(-1, name));
    }
    // The Enter key: the default button, with the focus where it is.
    static void Enter(CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    long long VehicleRows(const std::string& name) {
        // Counts rows whose name matches ignoring ASCII letter case, so "lotus" and "LOTUS" count
        // as the same vehicle.
        return Int("SELECT COUNT(*) FROM TAB_VEICOLI WHERE NOME_VEICOLO = ? COLLATE NOCASE",
                   {CDBVariant(name)});
    }
};

TEST_F(ModifTabDB, WithoutATableTheDialogEndsAtOnce) {
    // An unknown table name gives kind -1. RunModal then returns IDCANCEL without showing the
    // dialog, and no row is selected.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_UNKNOWN");
    EXPECT_EQ(dlg.GetTableKind(), -1);
    EXPECT_EQ(dlg.RunModal(&tests), IDCANCEL);
    EXPECT_TRUE(modal.Shown().empty()); // never waited for the user
    EXPECT_EQ(dlg.GetSelectedIndex(), -1);
}

TEST_F(ModifTabDB, TableNamesSetTheKind) {
    // Table names map to kinds 0 to 4, matched without regard to case ("tab_piste" also gives 4);
    // one dialog is reused, so each SetTable overwrites the kind.
    const std::pair<const char*, int> cases[] = {{"QIR_TIPOPROVE", 0},  {"TAB_VEICOLI", 1}, {"TAB_PILOTI", 2},
                                                 {"TAB_CAMPIONATI", 3}, {"TAB_PISTE", 4},   {"tab_piste", 4}};
    CDlg_ModifTabDB dlg;
    for (auto [name, kind] : cases) {
        dlg.SetTable(name);
        EXPECT_EQ(dlg.GetTableKind(), kind) << name; // a name of another case leaves the kind
    }
}

TEST_F(ModifTabDB, OpensSortedOnTheFirstValueWithItsTestsAndTitle) {
    // The title comes from the English language database. The list opens sorted ignoring case, on
    // its first entry Audi, whose one test Mugello is listed read-only.
    OpenLanguages(dialogstest::kEnglish);
    CDlg_ModifTabDB dlg(nullptr, &languages);
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Vehicle");
        EXPECT_EQ(Names(d, IDC_LIST_VALUES),
                  (std::vector<std::string>{"Audi", "benz", "Ferrari", "kart 125", "None"}));
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), "Audi");
        EXPECT_EQ(Names(d, IDC_LIST_RELATED), (std::vector<std::string>{"Mugello (mugello.zoz)"}));
        EXPECT_FALSE(Enabled(d, IDC_LIST_RELATED));
        // The timer runs at kTimerMs from the start, but the buttons only follow the data after a
        // tick.
        EXPECT_EQ(d.GetTimerElapse(modif_tab_db::kTimer), modif_tab_db::kTimerMs);
        // Buttons start disabled; the timer enables what the data allows.
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_DELETE));
        Tick(d);
        EXPECT_TRUE(Enabled(d, IDC_BUTTON_DELETE));
        EXPECT_TRUE(Enabled(d, IDC_BUTTON_MODIFY));
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_ADD)); // the name is in the list

        // The default value can be selected, but neither renamed nor deleted.
        Select(d, "None");
        // "None" is code 0. OnDelete and OnModify, called directly past the disabled buttons, give
        // one refusal message each.
        Tick(d);
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_DELETE));
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_MODIFY));
        Dlg(d).OnDelete();
        Dlg(d).OnModify();
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"It's impossible to modify the default value.",
                                                        "It's impossible to modify the default value."}));

        // A name differing only in case leaves Add disabled.
        Name(d).TypeText("FERRARI");
        // "FERRARI" matches "Ferrari" ignoring case, and an empty name turns off both Add and
        // Modify. A new name such as "Zeta" turns Add on.
        Tick(d);
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_ADD));
        Name(d).TypeText("");
        Tick(d);
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_ADD));
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_MODIFY));
        Name(d).TypeText("Zeta");
        Tick(d);
        EXPECT_TRUE(Enabled(d, IDC_BUTTON_ADD));
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_MODIFICA_TAB_DB_en").empty());
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDCANCEL);
    EXPECT_EQ(dlg.GetSelectedIndex(), -1);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(ModifTabDB, EnterAfterTypingAddsAndStaysOpenThenClosesOnTheNewValue) {
    // Enter right after typing a new name adds it instead of closing. The edit-changed flag is
    // then cleared, so the second Enter closes with the new row selected.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        Name(d).TypeText("Bmw");
        Enter(d); // no timer tick yet: Add is decided on the text as it is
        EXPECT_FALSE(Dlg(d).IsEnded());
        EXPECT_EQ(Dlg(d).IsEditChanged(), 0);
        // Sorted as Audi, benz, Bmw, the new row lands at index 2 and becomes the selection.
        EXPECT_EQ(Names(d, IDC_LIST_VALUES)[2], "Bmw"); // after "benz": letter case does not sort
        EXPECT_EQ(d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES)->GetCurSel(), 2);
        Enter(d);
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDOK);
    EXPECT_EQ(dlg.GetSelectedIndex(), 2);
    // The new row gets code 5, after the existing codes 0 to 4.
    EXPECT_EQ(Int("SELECT CODICE_VEICOLO FROM TAB_VEICOLI WHERE NOME_VEICOLO = 'Bmw'"), 5);
}

// The same through the toolkit's own Return key in the name box.
TEST_F(ModifTabDB, ReturnKeyInTheNameBoxReachesTheDefaultButton) {
    // Return goes to the name box as a real key event and travels through the toolkit's
    // default-button handling. The first press adds "Lotus", the second closes.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        const auto pressReturn = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(d.GetDlgItem(IDC_EDIT_NAME)->GetSafeHwnd(), &press);
        };
        d.GetSafeHwnd()->show(); // the toolkit looks for a visible default button
        Name(d).TypeText("Lotus");
        pressReturn();
        EXPECT_FALSE(Dlg(d).IsEnded());
        EXPECT_EQ(VehicleRows("Lotus"), 1);
        pressReturn();
        EXPECT_TRUE(Dlg(d).IsEnded());
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDOK);
    EXPECT_EQ(dlg.GetSelectedIndex(), 4); // Audi, benz, Ferrari, kart 125, Lotus, None
}

TEST_F(ModifTabDB, TypedNameLosingTheFocusIsNotAddedByOk) {
    // After the typed name loses the focus, OK closes on the selected Ferrari instead of adding
    // the typed name.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        Select(d, "Ferrari");
        Name(d).TypeText("Lancia");
        Name(d).LeaveFocus(); // the user clicked OK with the mouse
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDOK);
    EXPECT_EQ(dlg.GetSelectedIndex(), 2); // Ferrari
    EXPECT_EQ(VehicleRows("Lancia"), 0);
}

TEST_F(ModifTabDB, ApostrophesAreAnnouncedAndTakenOutBeforeAddingOrRenaming) {
    // Add is enabled by hand, skipping the tick, so the click reaches the apostrophe check at
    // once. Add and Modify each show the warning, strip every apostrophe and go on with what
    // remains.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        Name(d).TypeText("O'Neil's kart");
        d.GetDlgItemAs<CButton>(IDC_BUTTON_ADD)->EnableWindow(TRUE);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_ADD)->Click();
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), "ONeils kart");
        Select(d, "benz");
        Name(d).TypeText("Mercedes-'Benz'");
        Tick(d);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_MODIFY)->Click();
        EXPECT_EQ(d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES)
                      ->GetText(d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES)->GetCurSel()),
                  "Mercedes-Benz");
    });
    dlg.RunModal(&tests);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Inserted name can NOT use ' ' ' character.",
                                                    "Inserted name can NOT use ' ' ' character."}));
    EXPECT_EQ(VehicleRows("ONeils kart"), 1);
    // The rename keeps benz's code 4; six rows are the five seeded plus "ONeils kart".
    EXPECT_EQ(Int("SELECT CODICE_VEICOLO FROM TAB_VEICOLI WHERE NOME_VEICOLO = 'Mercedes-Benz'"), 4);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_VEICOLI"), 6);
}

TEST_F(ModifTabDB, DeletingAUsedValueAsksThenSetsItsTestsToNone) {
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    // Queued answers, No then Yes, for the two questions about Ferrari, which two tests use.
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    Script([&](CDialog& d) {
        Select(d, "Ferrari");
        EXPECT_EQ(Names(d, IDC_LIST_RELATED).size(), 2u);
        Tick(d);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DELETE)->Click(); // No: nothing changes
        EXPECT_EQ(Names(d, IDC_LIST_VALUES).size(), 5u);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DELETE)->Click(); // Yes
        EXPECT_EQ(Names(d, IDC_LIST_VALUES), (std::vector<std::string>{"Audi", "benz", "kart 125", "None"}));
        // After Yes the list shrinks to four names and the selection is index 0.
        EXPECT_EQ(d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES)->GetCurSel(), 0);
        EXPECT_TRUE(Names(d, IDC_LIST_RELATED).empty());

        Select(d, "kart 125"); // used by no test: deleted without a question
        Tick(d);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DELETE)->Click();
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // Cancel closes the dialog without undoing the deletes already written to the database.
    EXPECT_EQ(dlg.RunModal(&tests), IDCANCEL); // the changes stay
    const std::string ask = "The field in related tests will be set to 'None', continue?";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{ask, ask}));
    // The two Ferrari tests now have vehicle 0, Mugello keeps Audi's 2, and three vehicles remain
    // after two deletions.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_PROVE WHERE CODICE_VEICOLO = 0"), 2);
    EXPECT_EQ(Int("SELECT CODICE_VEICOLO FROM TAB_PROVE WHERE CODICE_PROVA = 12"), 2);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_VEICOLI"), 3);
}

// The download program writes the same tables while the dialog is open.
TEST_F(ModifTabDB, ChecksDecideOnTheTableAsItIsNowNotOnTheListShown) {
    // The other program's writes are made through Exec while the script runs, between what the
    // dialog showed and what the user does next.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        // Another program adds "Lotus" and records a test with "kart 125".
        Exec("INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (7, 'Lotus')");
        AddTest(13, "Kart day", "kart.zoz", 1);

        // Add is enabled because the shown list lacks Lotus. The click finds the row in the table,
        // reports it and selects it instead of adding it again.
        Name(d).TypeText("LOTUS"); // the list shown has no Lotus yet
        Tick(d);
        ASSERT_TRUE(Enabled(d, IDC_BUTTON_ADD));
        d.GetDlgItemAs<CButton>(IDC_BUTTON_ADD)->Click();
        EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), "Lotus"); // the existing value is selected

        Select(d, "kart 125");
        // The test that used kart 125 is swapped for another after the related list was filled.
        // The list still shows "Kart day", yet the delete question still comes, since the table
        // holds "Kart night"; No keeps everything.
        Exec("DELETE FROM TAB_PROVE WHERE CODICE_PROVA = 13");
        AddTest(14, "Kart night", "kart2.zoz", 1); // after the list of its tests was shown
        EXPECT_TRUE(Names(d, IDC_LIST_RELATED) == std::vector<std::string>{"Kart day (kart.zoz)"});
        boxes.Answer(IDNO);
        Tick(d);
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DELETE)->Click();
    });
    dlg.RunModal(&tests);
    EXPECT_EQ(VehicleRows("lotus"), 1); // not added twice
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"This value is already in the database.",
                                        "The field in related tests will be set to 'None', continue?"}));
    EXPECT_EQ(VehicleRows("kart 125"), 1); // the user said No
    // "Kart night" still has vehicle 1 because the delete was refused.
    EXPECT_EQ(Int("SELECT CODICE_VEICOLO FROM TAB_PROVE WHERE CODICE_PROVA = 14"), 1);
}

TEST_F(ModifTabDB, ChangesWaitForAnotherWriterAndThenGoThrough) {
    // A second connection on another thread holds an open transaction for 300 ms. The promise
    // makes the script wait until that transaction has begun, so the dialog's add meets it.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_PILOTI");
    Script([&](CDialog& d) {
        // The other program holds the write lock for a moment while adding a driver.
        std::promise<void> locked;
        std::thread writer([&] {
            CDatabase other;
            // Opens the database file by its path in the program folder, on a connection of its
            // own.
            other.OpenEx("DBQ=" + dir.File("DATABASE/ZozTest_DB_fenno.mdb"));
            other.BeginTrans();
            // The writer's row is "None" with code 0, so the list ends as None and Senna.
            other.ExecuteSQL("INSERT INTO TAB_PILOTI (CODICE_PILOTA, NOME_PILOTA) VALUES (0, 'None')", {});
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.CommitTrans();
            other.Close();
        });
        ASSERT_EQ(locked.get_future().wait_for(testsupport::kWaitBound), std::future_status::ready)
            << "the other program's write lock";
        Name(d).TypeText("Senna");
        // Enter adds Senna while the writer may still hold its transaction; join waits for the
        // writer before the list is checked. Senna ends with code 1, after None's 0.
        Enter(d);
        writer.join();
        EXPECT_EQ(Names(d, IDC_LIST_VALUES), (std::vector<std::string>{"None", "Senna"}));
        Enter(d);
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDOK);
    EXPECT_EQ(dlg.GetSelectedIndex(), 1);
    EXPECT_EQ(Int("SELECT CODICE_PILOTA FROM TAB_PILOTI WHERE NOME_PILOTA = 'Senna'"), 1);
}

// Rows written by another program may hold what this dialog would never write.
TEST_F(ModifTabDB, OddRowsOfTheTableAreListedAndCanBeDeleted) {
    // Rows with NULL, empty, 300-character, apostrophe-bearing and non-ASCII names go straight
    // into the table, and the list must show all six of them.
    Exec("INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (0, 'None'), (5, NULL), (6, ''), (7, ?), "
         "(8, ?), "
         "(9, 'Ö-ring')",
         {CDBVariant(std::string(300, 'x')), CDBVariant(std::string("Val d'Isère"))});
    AddTest(20, "Empty", "empty.zoz", 0);
    Exec("UPDATE TAB_PROVE SET CODICE_PISTA = 5 WHERE CODICE_PROVA = 20");
    CDlg_ModifTabDB dlg;
    dlg.SetTable("TAB_PISTE");
    boxes.Answer(IDYES);
    Script([&](CDialog& d) {
        const std::vector<std::string> names = Names(d, IDC_LIST_VALUES);
        ASSERT_EQ(names.size(), 6u);
        EXPECT_EQ(names[0], ""); // the NULL and the empty name first
        EXPECT_EQ(names[1], "");
        EXPECT_EQ(names[2], "None");
        EXPECT_EQ(names[3], "Val d'Isère");
        EXPECT_EQ(names[4], std::string(300, 'x')); // another program's longer text is read whole
        EXPECT_EQ(names[5], "Ö-ring");              // bytes above ASCII sort last
        // The first nameless value is the one a test uses: deleting it asks and clears the test.
        auto* list = d.GetDlgItemAs<CListBox>(IDC_LIST_VALUES);
        // The two nameless rows cannot be told apart by text, so the NULL-name track with item
        // data 5, the one the test uses, is picked by its code.
        for (int i = 0; i < 2; ++i)
            if (list->GetItemData(i) == 5) list->UserSelect(i);
        EXPECT_EQ(Names(d, IDC_LIST_RELATED), std::vector<std::string>{"Empty (empty.zoz)"});
        // Delete is on for the used nameless value, while Modify is off because the name box is
        // empty. Yes is already queued for the question.
        Tick(d);
        EXPECT_TRUE(Enabled(d, IDC_BUTTON_DELETE));
        EXPECT_FALSE(Enabled(d, IDC_BUTTON_MODIFY)); // no name to give
        d.GetDlgItemAs<CButton>(IDC_BUTTON_DELETE)->Click();
        EXPECT_EQ(Names(d, IDC_LIST_VALUES).size(), 5u);
    });
    dlg.RunModal(&tests);
    // The test's track goes back to 0 and row 5 is gone.
    EXPECT_EQ(Int("SELECT CODICE_PISTA FROM TAB_PROVE WHERE CODICE_PROVA = 20"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_PISTE WHERE CODICE_PISTA = 5"), 0);
}

TEST_F(ModifTabDB, KindZeroListsNothingAndItsButtonsDoNothing) {
    // Kind 0 shows no values. OnAdd and OnDelete called directly leave the list empty, and Enter
    // closes with IDOK and no selection.
    CDlg_ModifTabDB dlg;
    dlg.SetTable("QIR_TIPOPROVE");
    Script([&](CDialog& d) {
        EXPECT_TRUE(Names(d, IDC_LIST_VALUES).empty());
        Name(d).TypeText("Something");
        Dlg(d).OnAdd();
        Dlg(d).OnDelete();
        EXPECT_TRUE(Names(d, IDC_LIST_VALUES).empty());
        Enter(d);
    });
    EXPECT_EQ(dlg.RunModal(&tests), IDOK);
    EXPECT_EQ(dlg.GetSelectedIndex(), -1);
}

TEST_F(ModifTabDB, GermanTextsFitTheDialog) {
    // The German title, delete button and Cancel are checked, Cancel keeping its & mnemonic
    // marker; the screenshot is for checking the fit by eye.
    OpenLanguages(dialogstest::kGerman);
    CDlg_ModifTabDB dlg(nullptr, &languages);
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Fahrzeug");
        EXPECT_EQ(d.GetDlgItemText(IDC_BUTTON_DELETE), ">> Ausgewählten Datenbankwert löschen");
        EXPECT_EQ(d.GetDlgItemText(IDCANCEL), "&Abbrechen");
        EXPECT_FALSE(testsupport::Screenshot(d, "IDD_MODIFICA_TAB_DB_de").empty());
    });
    dlg.RunModal(&tests);
}

TEST_F(ModifTabDB, JapaneseGetsItsFontOnTheNameBox) {
    // Japanese sets a Shift-JIS font on the name box alone; the value list keeps no font of its
    // own.
    OpenLanguages(dialogstest::kJapanese);
    CDlg_ModifTabDB dlg(nullptr, &languages);
    dlg.SetTable("TAB_VEICOLI");
    Script([&](CDialog& d) {
        CFont* font = d.GetDlgItem(IDC_EDIT_NAME)->GetFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Log().lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(d.GetDlgItem(IDC_LIST_VALUES)->GetFont(), nullptr);
    });
    dlg.RunModal(&tests);
}

} // namespace
