/*
 * Builds a program folder of its own for each test: DATA, DATABASE, LANGUAGES and HELP subfolders,
 * a tests database built from its shipped SQL, and a language database that holds only the German
 * texts above. It also routes modal dialogs and common dialogs to the scripted doubles. A test
 * calls OpenLanguages and OpenTestsDb after construction. OpenTestsDb also opens the plain
 * connection that Int, Query and Exec use to seed rows and check what the dialogs wrote. Script
 * queues work for the next modal dialog, and the destructor unhooks the doubles before closing the
 * databases.
 */
#include "analysis/dialogs/tests/SettingsDialogsFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiTestSupport.h"

namespace {

// German texts, longer than the English ones, for the dialogs of these tests.
const char* const kGermanTexts = R"SQL(
INSERT INTO [DIALOG_MODIFY_DB_TABLE] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_MODIFICA_TAB_DB', 'Database manager', 'Verwaltung der Datenbankwerte'),
    (1427, 'IDC_BUTTON_ADD', '<< Add value to database', '<< Wert zur Datenbank hinzufügen'),
    (1251, 'IDC_BUTTON_MODIFY', '<< Modify database value', '<< Ausgewählten Datenbankwert ändern'),
    (1252, 'IDC_BUTTON_DELETE', '>> Delete database value', '>> Ausgewählten Datenbankwert löschen'),
    (1440, 'IDC_STATIC_RELATED', 'Related tests:', 'Tests, die diesen Wert verwenden:'),
    (0, 'IDOK', '&OK', '&OK'),
    (0, 'IDCANCEL', '&Cancel', '&Abbrechen'),
    (0, 'IDS_10166_VEICOLO', 'Vehicle', 'Fahrzeug'),
    (0, 'IDS_10167_PILOTA', 'Driver', 'Fahrer'),
    (0, 'IDS_10229_SETALLNONE', 'The field in related tests will be set to ''None'', continue?',
        'Das Feld wird in allen zugehörigen Tests auf ''Keiner'' gesetzt. Fortfahren?');
INSERT INTO [DIALOG_PREFERENCES] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_PREFERENCES', 'Preferences', 'Persönliche Einstellungen des Rennteams'),
    (1612, 'IDC_STATIC_TEAM', 'Team', 'Angaben zum Rennteam'),
    (1747, 'IDC_STATIC_NAME', 'Name', 'Name des Rennteams'),
    (1748, 'IDC_STATIC_INFO', 'Information', 'Weitere Informationen'),
    (1749, 'IDC_STATIC_LOGO', 'Logo', 'Logo des Rennteams'),
    (1662, 'IDC_BUTTON_NO_PICTURE', 'No Picture', 'Kein Bild verwenden'),
    (1613, 'IDC_BUTTON_CHOOSE', 'Choose Picture', 'Bild aus einer Datei auswählen...'),
    (0, 'IDCANCEL', 'Cancel', 'Abbrechen');
INSERT INTO [DIALOG_SET_VIEW_LAPTIMES] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_DIALOG_IMPOSTA_LAPTIMES', 'Settings', 'Einstellungen der Rundenzeitanalyse'),
    (1667, 'IDC_STATIC_PRINTOUTS', 'Printouts', 'Ausdrucke'),
    (1669, 'IDC_STATIC_ROWS', 'Number of rows', 'Anzahl der Zeilen pro Seite'),
    (1670, 'IDC_STATIC_COLS', 'Number of columns', 'Anzahl der Spalten pro Seite'),
    (1676, 'IDC_STATIC_FONT', 'Font height', 'Schrifthöhe der Ausdrucke'),
    (1668, 'IDC_STATIC_LOGIC', 'Logic', 'Berechnungslogik'),
    (1673, 'IDC_RADIO_DIFF', 'Differences', 'Differenzen zur Vorrunde'),
    (1674, 'IDC_RADIO_ACCUM', 'Accumulative', 'Kumulierte Zeiten'),
    (1698, 'IDC_STATIC_FORMAT', 'Format', 'Formatierung'),
    (1699, 'IDC_STATIC_BESTLAP', 'Best lap', 'Schnellste Runde'),
    (1704, 'IDC_CHECK_BESTLAP', 'bold', 'fett gedruckt'),
    (1700, 'IDC_STATIC_BESTSPLIT', 'Best split', 'Schnellster Abschnitt'),
    (1706, 'IDC_CHECK_BESTSPLIT', 'bold', 'fett gedruckt'),
    (1701, 'IDC_STATIC_THEORETICAL', 'Theoretical best lap', 'Theoretisch schnellste Runde'),
    (1702, 'IDC_STATIC_STATISTICS', 'Statystics', 'Statistische Werte'),
    (1709, 'IDC_STATIC_HISTO_BACK', 'Histo background', 'Histogramm: Hintergrund'),
    (1710, 'IDC_STATIC_HISTO_FORE', 'Histo foreground', 'Histogramm: Vordergrund'),
    (1711, 'IDC_STATIC_HISTO_BEST', 'Histo foreground best', 'Histogramm: Vordergrund der Bestzeit'),
    (1712, 'IDC_STATIC_HISTO_STAT', 'Histo statystics', 'Histogramm: Statistische Werte'),
    (1250, 'IDC_BUTTON_DEFAULT', 'Default', 'Standardwerte wiederherstellen'),
    (0, 'IDCANCEL', 'Cancel', 'Abbrechen');
INSERT INTO [DIALOG_LANGUAGE_SELECTION] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_SELLINGUA', 'Language selection', 'Auswahl der Sprache des Programms'),
    (1766, 'IDC_RADIO_ENGLISH', 'English', 'Englisch'),
    (1767, 'IDC_RADIO_ITALIAN', 'Italian', 'Italienisch'),
    (1768, 'IDC_RADIO_GERMAN', 'German', 'Deutsch'),
    (1769, 'IDC_RADIO_FRENCH', 'French', 'Französisch'),
    (1690, 'IDC_RADIO_JAPANESE', 'Japanese', 'Japanisch'),
    (1770, 'IDC_RADIO_SPANISH', 'Spanish', 'Spanisch'),
    (1771, 'IDC_RADIO_PORTUGUESE', 'Portoguese', 'Portugiesisch (Brasilien und Portugal)'),
    (1772, 'IDC_RADIO_FINNISH', 'Finnish', 'Finnisch'),
    (1773, 'IDC_RADIO_DUTCH', 'Dutch', 'Niederländisch'),
    (0, 'IDCANCEL', 'Cancel', 'Abbrechen'),
    (0, 'MSG_RESTART', 'Please restart the application to see new language settings.',
        'Bitte starten Sie das Programm neu, um die neue Sprache zu sehen.');
INSERT INTO [DIALOG_FIND_MANUALS] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_DIALOG_FIND_MANUALS', 'Find manuals...', 'Handbücher suchen und installieren...'),
    (1747, 'IDC_GROUP_WEB', '1) Find manuals on the web', '1) Handbücher im Internet suchen'),
    (1666, 'IDC_BUTTON_WEB', 'Qir manuals webpage', 'Webseite der Qir-Handbücher öffnen'),
    (1749, 'IDC_GROUP_INSTALL', '2) Install a downloaded manual', '2) Ein heruntergeladenes Handbuch installieren'),
    (1667, 'IDC_BUTTON_INSTALL', 'Install downloaded manual file(s)', 'Heruntergeladene Handbuchdatei(en) installieren'),
    (1751, 'IDC_GROUP_READER', '[ 3) Get Acrobat Reader ]', '[ 3) Acrobat Reader beschaffen ]'),
    (1669, 'IDC_BUTTON_CD', 'Install from Qir CD-ROM', 'Von der Qir-CD-ROM installieren'),
    (1668, 'IDC_BUTTON_ADOBE', 'Download from Adobe website', 'Von der Adobe-Webseite herunterladen'),
    (0, 'IDC_STATIC_1_1', 'Click the ''Qir manuals webpage'' button down here to download',
        'Klicken Sie unten auf ''Webseite der Qir-Handbücher öffnen'', um'),
    (0, 'IDC_STATIC_1_2', 'the latest version available of Trelvo manual and Qir products information sheets',
        'die neueste Fassung des Trelvo-Handbuchs und der Produktblätter von Qir herunterzuladen'),
    (0, 'MSG_NOCDROM', 'Qir CD-ROM is not in your CD-ROM drive.', 'Die Qir-CD-ROM liegt nicht im CD-ROM-Laufwerk.');
INSERT INTO [DIALOG_ABOUT] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'IDD_ABOUTBOX', 'About Trelvo', 'Über das Programm'),
    (0, 'MSG_DEVELOPED_BY', 'Developed by:', 'Entwickelt von:'),
    (0, 'MSG_CREW', 'and all the Qir software developing crew.',
        'und der gesamten Mannschaft der Qir-Softwareentwicklung.');
INSERT INTO [APPLICATION_WISE] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES
    (0, 'MSG_INSERT_NAME', 'To insert your name here use menu File->preferences.',
        'Ihren Namen tragen Sie im Menü Datei->Einstellungen ein.');
)SQL";

} // namespace

namespace dialogstest {

// env is declared after dir in the header, so dir already exists when its Path() is read here;
// putting env first would read a folder that is not yet built.
DialogFixture::DialogFixture() : env("FENNO_PROGRAM_FOLDER", dir.Path().c_str()) {
    // create_directory returns false without error when the folder is already there.
    for (const char* folder : {"DATA", "DATABASE", "LANGUAGES", "HELP"})
        std::filesystem::create_directory(dir.File(folder));
    // EXPECT rather than ASSERT records a failed build and lets construction finish; the later
    // Open calls then fail with their own error text.
    EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("DATABASE/ZozTest_DB_fenno.mdb"),
                                                  "DATABASE/ZozTest_DB_fenno.mdb"));
    // The fixture's own (long) German texts only, not the shipped ones.
    EXPECT_TRUE(testsupport::BuildShippedSchema(dir.File("LANGUAGES/LanguageFenno.mdb"),
                                                "LANGUAGES/LanguageFenno.mdb", {kGermanTexts}));
    // The globals point at the members modal and common, so every dialog a test shows goes through
    // these doubles until the destructor resets them.
    platform::ui::SetModalRunner(&modal);
    platform::ui::SetCommonDialogs(&common);
}

DialogFixture::~DialogFixture() {
    // The seams are cleared first because the members they point at are destroyed right after this
    // body; a dialog shown from then on would reach a dead object.
    platform::ui::SetModalRunner(nullptr);
    platform::ui::SetCommonDialogs(nullptr);
    // raw is only open if the test called OpenTestsDb, so it is closed only when IsOpen says so.
    if (raw.IsOpen()) raw.Close();
    tests.CloseTestDatabase();
    languages.CloseLanguageDatabase();
}

void DialogFixture::OpenLanguages(DWORD language) {
    std::string error;
    // The folder is passed with a trailing slash, unlike the one OpenTestsDb gives. A return other
    // than 1 fails with the error text. The ASSERT leaves only this helper, so the caller carries
    // on unless it checks for fatal failures.
    ASSERT_EQ(languages.OpenLanguageDatabase(dir.File("LANGUAGES/"), error, "LanguageFenno.dsn",
                                             "LanguageFenno.mdb", FALSE),
              1)
        << error;
    // The language is set only after a successful open, since the failed ASSERT returns before
    // this line.
    languages.SetLanguage(language);
}

void DialogFixture::OpenTestsDb() {
    std::string error;
    // The same ASSERT rule holds here: a failure skips the raw connection below.
    ASSERT_EQ(tests.OpenTestDatabase(dir.File("DATABASE"), error), 1) << error;
    // The second connection opens the same file by a DBQ string, so rows seeded through it are
    // seen by the dialogs' database and the other way round.
    raw.OpenEx("DBQ=" + dir.File("DATABASE/ZozTest_DB_fenno.mdb"));
}

// Takes the first column of the first row as a 64-bit value, but only when its type is DBVT_LONG.
// An empty result, a missing column or a value of any other type counts as no integer.
long long DialogFixture::Int(const std::string& sql, const std::vector<CDBVariant>& params) {
    auto rows = raw.Query(sql, params);
    if (rows.empty() || rows[0].empty() || rows[0][0].GetType() != CDBVariant::DBVT_LONG) {
        // The failure is recorded without stopping the test, and -999999 is returned so the
        // caller's own comparisons still run and fail.
        ADD_FAILURE() << "no integer from " << sql;
        return -999999;
    }
    return rows[0][0].GetInt64();
}

std::vector<std::vector<CDBVariant>> DialogFixture::Query(const std::string& sql,
                                                          const std::vector<CDBVariant>& params) {
    // The rows and columns come back exactly as raw gives them, with no type check, unlike Int.
    return raw.Query(sql, params);
}

int DialogFixture::Exec(const std::string& sql, const std::vector<CDBVariant>& params) {
    // The return value is passed through from ExecuteSQL unchanged.
    return raw.ExecuteSQL(sql, params);
}

void DialogFixture::Script(std::function<void(CDialog&)> script) {
    // The script goes to the modal runner installed in the constructor, so it is used only by a
    // dialog shown after this call while the fixture lives.
    modal.Add(std::move(script));
}

std::vector<std::string> DialogFixture::BoxTexts() const {
    // The texts come from the boxes that boxGuard made the message-box handler, in the order the
    // double recorded them.
    return testsupport::BoxTexts(boxes);
}

} // namespace dialogstest
