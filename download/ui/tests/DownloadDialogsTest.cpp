// The download windows one by one: the clear-memory question's answers, the
// lookup-table editor's rules, the name and path filters and the title, the
// main dialog's roads (no logger, cancel, the run list, recovery from a saved
// image, a memory card), and the save sequence's failures: nothing half-done
// is called saved and the logger's memory is cleared only after a whole save.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/SaveMarker.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/DialogSupport.h"
#include "download/ui/DlgClearMemoryReq.h"
#include "download/ui/DlgModifTabDB.h"
#include "download/ui/LookupTables.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/File.h"
#include "platform/SimulatedDisk.h"
#include "platform/db/Database.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "suite/runfile/ZozReader.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TypedToLimit.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/UnopenableFile.h"
#include "tests/support/toolkit/ToolkitKeys.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

class DownloadDialogs : public dlui::DownloadUiTest {
protected:
    // The tests database of the program folder, open for the test.
    CQirGestioneDBProveFenno& Db() {
        if (!m_db.IsOpen()) {
            std::string error;
            EXPECT_TRUE(m_db.OpenDb(Program() + "/DATABASE", error)) << error;
        }
        return m_db;
    }
    void TearDown() override {
        if (m_db.IsOpen()) m_db.Close();
        dlui::DownloadUiTest::TearDown();
    }
    LONG AddTest(const std::string& name, LONG vehicle) {
        tagPROVA_DB row;
        row.NOME_PROVA = name;
        row.NOME_FILE = name + ".zoz";
        row.PATH_FILE = Program() + "/DATA/";
        row.CODICE_VEICOLO = vehicle;
        EXPECT_EQ(Db().AddTest(row), 1);
        return row.CODICE_VEICOLO;
    }
    CQirGestioneDBProveFenno m_db;
};

TEST_F(DownloadDialogs, ClearMemoryQuestionAnswersYesOnlyForClear) {
    struct Case {
        const char* how;
        int expected;
    };
    for (const Case c :
         {Case{"clear", IDOK}, Case{"keep", IDCANCEL}, Case{"escape", IDCANCEL}, Case{"close", IDCANCEL}}) {
        SCOPED_TRACE(c.how);
        modals.Add([&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_STATIC_CHOICE),
                      "To clear logger memory you must select a choice:");
            EXPECT_EQ(d.GetDlgItemText(IDOK), "Clear logger memory");
            const std::string how = c.how;
            if (how == "clear") d.GetDlgItemAs<CButton>(IDOK)->Click();
            if (how == "keep") d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
            if (how == "escape") d.OnCancel();
            if (how == "close") d.OnClose();
        });
        CDlg_ClearMemoryReq question;
        EXPECT_EQ(question.DoModal(), c.expected);
    }
    // Language 5: the Japanese interface font on both buttons, not on the text.
    const testsupport::ScopedProgramLanguage japaneseLanguage(dlui::ProgramLanguage(), 5);
    modals.Add([&](CDialog& d) {
        for (int id : {IDOK, IDCANCEL}) {
            ASSERT_NE(d.GetDlgItem(id)->GetFont(), nullptr) << id;
            EXPECT_EQ(d.GetDlgItem(id)->GetFont(), d.GetDlgItem(IDOK)->GetFont());
        }
        EXPECT_EQ(d.GetDlgItem(IDC_STATIC_CHOICE)->GetFont(), nullptr);
    });
    CDlg_ClearMemoryReq japanese;
    japanese.DoModal();
}

TEST_F(DownloadDialogs, LookupEditorAddsRenamesAndProtectsTheDefault) {
    Db().m_dbMain.ExecuteSQL("INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (0, 'None')");
    AddLookupRow(Db(), kLookupVehicles, "Kart 125");
    LookupRow none, kart;
    ASSERT_TRUE(FindLookupRow(Db(), kLookupVehicles, "None", none));
    ASSERT_EQ(none.code, 0);
    ASSERT_TRUE(FindLookupRow(Db(), kLookupVehicles, "Kart 125", kart));

    modals.Add([&](CDialog& d) {
        auto& ed = dynamic_cast<CDlg_ModifTabDB&>(d);
        testsupport::Screenshot(ed, "IDD_MODIFICA_TAB_DB");
        EXPECT_EQ(ed.GetWindowText(), "Vehicle");
        EXPECT_EQ(ed.Values().GetCount(), 2);
        EXPECT_EQ(ed.Values().GetCurSel(), 0);
        auto tick = [&] { ed.SendMessage(WM_TIMER, kModifTabTimer, 0); };
        auto enabled = [&](int id) { return ed.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
        // The default entry can be neither renamed nor deleted.
        tick();
        EXPECT_FALSE(enabled(IDC_DELETE_VALUE));
        EXPECT_FALSE(enabled(IDC_MODIFY_VALUE));
        // A name that differs only in case is no new entry.
        ed.NameField().TypeText("KART 125");
        tick();
        EXPECT_FALSE(enabled(IDC_ADD_VALUE));
        // An apostrophe is refused with a message and dropped; Return adds and stays open.
        ed.NameField().TypeText("Kart 'Rotax'");
        tick();
        EXPECT_TRUE(enabled(IDC_ADD_VALUE));
        ed.OnOK();
        EXPECT_FALSE(ed.IsEnded());
        EXPECT_EQ(ed.NameField().GetWindowText(), "Kart Rotax");
        EXPECT_EQ(ed.Values().GetCount(), 3);
        EXPECT_EQ(ed.Values().GetText(ed.Values().GetCurSel()), "Kart Rotax");
        // Only apostrophes: the message, nothing added.
        ed.NameField().TypeText("''");
        ed.OnAddValue();
        EXPECT_EQ(ed.Values().GetCount(), 3);
        // Rename the selected entry, then leave with it selected.
        ed.Values().UserSelect(1);
        EXPECT_EQ(ed.NameField().GetWindowText(), "Kart 125");
        ed.NameField().TypeText("Kart 125 Senior");
        tick();
        EXPECT_TRUE(enabled(IDC_MODIFY_VALUE));
        ed.OnModifyValue();
        ed.NameField().LeaveFocus();
        ed.OnOK();
        EXPECT_TRUE(ed.IsEnded());
    });
    CDlg_ModifTabDB editor;
    editor.SetTable("TAB_VEICOLI");
    ASSERT_EQ(editor.DoModalFor(6, &Db()), IDOK);
    const std::vector<LookupRow> rows = ReadLookupRows(Db(), kLookupVehicles);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(editor.GetResult(), 1);
    EXPECT_EQ(rows[1].name, "Kart 125 Senior");
    EXPECT_EQ(rows[1].code, kart.code);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Inserted name cannot use ' ' ' character.");

    // A table of another name cancels itself; Cancel gives -1 even after changes.
    CDlg_ModifTabDB unknown;
    unknown.SetTable("TAB_PROVE");
    EXPECT_EQ(unknown.DoModalFor(6, &Db()), IDCANCEL);
    EXPECT_EQ(unknown.GetResult(), -1);
    modals.Add([&](CDialog& d) {
        auto& ed = dynamic_cast<CDlg_ModifTabDB&>(d);
        ed.NameField().TypeText(std::string(120, 'c'));
        EXPECT_EQ(ed.NameField().GetWindowText().size(), 100u); // championships take 100 characters
        ed.OnAddValue();
        ed.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_ModifTabDB championships;
    championships.SetTable("TAB_CAMPIONATI");
    EXPECT_EQ(championships.DoModalFor(6, &Db()), IDCANCEL);
    EXPECT_EQ(championships.GetResult(), -1);
    EXPECT_EQ(ReadLookupRows(Db(), kLookupChampionships).size(), 1u);
}

TEST_F(DownloadDialogs, LookupEditorDeleteSetsTheTestsToTheDefault) {
    Db().m_dbMain.ExecuteSQL("INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (0, 'None')");
    AddLookupRow(Db(), kLookupVehicles, "Kart 60");
    AddLookupRow(Db(), kLookupVehicles, "Kart 125");
    LookupRow used;
    ASSERT_TRUE(FindLookupRow(Db(), kLookupVehicles, "Kart 125", used));
    AddTest("Morning", used.code);
    AddTest("Evening", used.code);

    // Used by two tests: the related-tests question, then the tests-and-maps question.
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    modals.Add([&](CDialog& d) {
        auto& ed = dynamic_cast<CDlg_ModifTabDB&>(d);
        ed.Values().UserSelect(2);
        EXPECT_EQ(ed.Related().GetCount(), 2);
        EXPECT_EQ(ed.Related().GetText(0), "Morning (Morning.zoz)");
        ed.OnDeleteValue();
        EXPECT_EQ(ed.Values().GetCount(), 2);
        // Unused and never selected by hand: only the maps question.
        boxes.Answer(IDNO);
        ed.Values().SetCurSel(1);
        ed.OnDeleteValue();
        EXPECT_EQ(ed.Values().GetCount(), 2); // No keeps it
        ed.OnCancel();
    });
    CDlg_ModifTabDB editor;
    editor.SetTable("TAB_VEICOLI");
    editor.DoModalFor(6, &Db());
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "The field in related tests will be set to 'None', continue?");
    EXPECT_EQ(texts[1], "The field in related tests and maps will be set to 'None', continue?");
    EXPECT_EQ(texts[2], "The field in related maps will be set to 'None', continue?");
    EXPECT_FALSE(FindLookupRow(Db(), kLookupVehicles, "Kart 125", used));
    const std::vector<tagPROVA_DB> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const tagPROVA_DB& row : rows)
        EXPECT_EQ(row.CODICE_VEICOLO, 0) << row.NOME_PROVA;
}

// A read of the tests database that fails in the lookup editor (the tests
// of a name, their table taken away by another program) ends the editor
// before it changes anything: one box with the error icon names the file,
// the table and the cause, never the layer's raw record-set text; the
// database is closed, to be opened and checked again by the next save.
TEST_F(DownloadDialogs, LookupEditorStopsOnAReadThatFails) {
    AddLookupRow(Db(), kLookupVehicles, "Kart 125");
    const std::string database = Program() + "/DATABASE/ZozTest_DB_fenno.mdb";
    modals.Add([&](CDialog& d) {
        auto& ed = dynamic_cast<CDlg_ModifTabDB&>(d);
        ASSERT_EQ(ed.Values().GetCount(), 1);
        {
            CDatabase other;
            other.OpenFile(database);
            other.ExecuteSQL("ALTER TABLE TAB_PROVE RENAME TO TAB_PROVE_ELSEWHERE");
        }
        boxes.Answer(IDYES);
        ed.Values().UserSelect(0);
        EXPECT_TRUE(ed.IsEnded());
        if (!ed.IsEnded()) ed.OnCancel();
    });
    CDlg_ModifTabDB editor;
    editor.SetTable("TAB_VEICOLI");
    EXPECT_EQ(editor.DoModalFor(6, &Db()), IDCANCEL);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(shown[0].text.rfind("The tests database " + database + " could not be read", 0), 0u)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("The table TAB_PROVE cannot be read: no such table"), std::string::npos)
        << shown[0].text;
    EXPECT_EQ(shown[0].text.find("ERROR opening recordset"), std::string::npos) << shown[0].text;
    EXPECT_FALSE(m_db.IsOpen()) << "opened and checked again by the next save";
    {
        CDatabase other;
        other.OpenFile(database);
        other.ExecuteSQL("ALTER TABLE TAB_PROVE_ELSEWHERE RENAME TO TAB_PROVE");
    }
    LookupRow kart;
    EXPECT_TRUE(FindLookupRow(Db(), kLookupVehicles, "Kart 125", kart)) << "nothing deleted";
}

TEST(DownloadTexts, FiltersAndTitle) {
    struct Case {
        const char* typed;
        const char* name;
        const char* path;
    };
    for (const Case c : {Case{"a/b:c.d", "abcd", "a/b:c.d"}, Case{"x\\y;z,w", "xyzw", "x\\yzw"},
                         Case{"*?'\"<>", "", ""}, Case{"../../etc", "etc", "../../etc"}}) {
        EXPECT_EQ(FilterNameChars(c.typed), c.name) << c.typed;
        EXPECT_EQ(FilterPathChars(c.typed), c.path) << c.typed;
    }
    {
        EXPECT_EQ(DownloadTitle("Download"), "Download 2.20.20 build 060330"); // no application
        CScarvonApp app;
        app.m_strCallerVersion = "7.1";
        app.m_bControlMode = 1;
        app.m_bNormalMode = 0;
        app.m_bNewDriver = 0;
        EXPECT_EQ(DownloadTitle("Download"),
                  "Download 7.1 - CONTROL MODE - IMD RECOVER - NEW DRIVER DISABLED");
        EXPECT_EQ(DownloadTitle("Test", "DAT"),
                  "Test 7.1 - CONTROL MODE - DAT RECOVER - NEW DRIVER DISABLED");
        app.m_bFromKx = 1;
        EXPECT_EQ(DownloadTitle("D"), "D 7.1 - CONTROL MODE - IMD RECOVER");
    }
    EXPECT_EQ(CScarvonApp::Running(), nullptr);
}

// A path typed into the path field of either test information dialog loses
// the characters a path cannot hold, and the name field follows its file
// title; OK waits for the download.
TEST_F(DownloadDialogs, ATypedPathIsFilteredAndNamesTheTest) {
    CScarvonApp app;
    for (int model : {320, 311}) {
        SCOPED_TRACE(model);
        platform::SimulatedUsbBus::DetachAll();
        Attach(model);
        boxes.Answer(IDYES); // leave without saving
        RunMainDialogOnLogger([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            EXPECT_EQ(dynamic_cast<CDlg_PargaraNew_KVT*>(&d) != nullptr, model == 311);
            auto* path = dlg.GetDlgItemAs<CEdit>(IDC_EDIT_PATH);
            // Before the download has finished the name follows, OK stays off.
            path->TypeText(Program() + "/runs/Heat;1.zoz");
            EXPECT_EQ(path->GetWindowText(), Program() + "/runs/Heat1.zoz");
            EXPECT_EQ(dlg.TestName(), "Heat1");
            EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_NAME), "Heat1");
            EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            dlui::ServeDownload(dlg);
            ASSERT_FALSE(dlg.IsEnded());
            path->TypeText(Program() + "/runs/He*a,t?2\"<>'.zoz");
            EXPECT_EQ(path->GetWindowText(), Program() + "/runs/Heat2.zoz");
            EXPECT_EQ(dlg.TargetPath(), Program() + "/runs/Heat2.zoz");
            EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_NAME), "Heat2");
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
            dlg.OnCancel();
            EXPECT_TRUE(dlg.IsEnded());
        });
        WaitForDownloadWorker(testsupport::kWaitBoundMs);
    }
    EXPECT_TRUE(Rows().empty());
}

// A run-list logger, a memory card and the cancel while waiting; the
// running copy's question is answered with the message's own id.
TEST_F(DownloadDialogs, MainDialogRoads) {
    struct Opener : IRunListOpener {
        std::vector<std::pair<std::string, DWORD>> calls;
        INT_PTR OpenRunList(CScarvonDlg*, const std::string& source,
                            const tagZOZ_LOGGERINFO* record) override {
            calls.emplace_back(source, record ? record->ModelCode() : 0);
            return IDOK;
        }
    } opener;
    CScarvonApp app;

    // No logger: the tick comes again in 500 ms; Cancel ends it on the next tick.
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        EXPECT_EQ(main.SendMessage(g_uMsgOtherInstance, 0, 0), static_cast<LRESULT>(g_uMsgOtherInstance));
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_EQ(main.GetTimerElapse(kDetectTimer), kDetectPollMs);
        EXPECT_FALSE(main.IsEnded());
        main.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        EXPECT_FALSE(main.IsEnded());
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_TRUE(main.IsEnded());
    });
    {
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        EXPECT_EQ(main.DoModal(), IDCANCEL);
        EXPECT_EQ(main.LastDialogKind(), -1);
    }

    // A run-list logger (kind 4): without the run list, the no-window message; with it, the list.
    Attach(101);
    for (IRunListOpener* installed :
         {static_cast<IRunListOpener*>(nullptr), static_cast<IRunListOpener*>(&opener)}) {
        SetRunListOpener(installed);
        modals.Add([](CDialog& d) {
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
            d.SendMessage(WM_TIMER, kDetectTimer, 0);
        });
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
        EXPECT_EQ(main.LastDialogKind(), 4);
    }
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], std::make_pair(std::string(), DWORD{101}));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "DOWNLOAD WINDOW NOT DETECTED");

    // A card with the marker is preferred to the logger on the cable.
    temp.Write("card/pippo.mmc", "");
    modals.Add([](CDialog& d) { d.SendMessage(WM_TIMER, kDetectTimer, 0); });
    {
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("empty"), temp.File("card")});
        main.DoModal();
        EXPECT_FALSE(main.IsUsbMode());
        EXPECT_EQ(main.LastDialogKind(), -1);
    }
    ASSERT_EQ(opener.calls.size(), 2u);
    EXPECT_EQ(opener.calls[1].first, temp.File("card") + "/");
    SetRunListOpener(nullptr);
}

// The drive roots a card is looked for in: mounted devices, as folders.
TEST(DriveRoots, AreMountedFolders) {
    for (const std::string& root : ListDriveRoots()) {
        ASSERT_FALSE(root.empty());
        EXPECT_EQ(root.back(), '/') << root;
        EXPECT_TRUE(fs::is_directory(root)) << root;
    }
}

// Recovery mode: no logger is looked for; "Load IMD File" copies the chosen
// image into the program folder and the test information dialog saves it
// without a download and without clearing any memory.
TEST_F(DownloadDialogs, RecoveryModeSavesALoadedImage) {
    // An image of an earlier download, made as the worker makes it.
    Attach(320);
    modals.Add([&](CDialog& d) {
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
    });
    modals.Add([&](CDialog& d) {
        dlui::ServeDownload(dynamic_cast<CDlg_PargaraNew&>(d));
        d.OnCancel(); // leave without saving: Yes to the question
    });
    boxes.Answer(IDYES);
    {
        CScarvonApp normal;
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
    }
    const std::string saved = temp.File("kept.imd");
    ASSERT_TRUE(fs::exists(Program() + "/" + kImageFileName));
    fs::rename(Program() + "/" + kImageFileName, saved);
    platform::SimulatedUsbBus::DetachAll();
    const int erasesBefore = logger->EraseCount();

    CScarvonApp app;
    app.m_bNormalMode = 0;
    app.m_bDoNotErase = 1;
    common.AddOpenFiles({saved});
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        testsupport::Screenshot(main, "IDD_SCARVON_DIALOG_RECOVER");
        EXPECT_FALSE(main.HasTimer(kDetectTimer));
        EXPECT_NE(main.GetWindowText().find(" - IMD RECOVER"), std::string::npos);
        main.GetDlgItemAs<CButton>(IDC_LOAD_IMD)->Click();
        EXPECT_TRUE(main.IsEnded());
        EXPECT_EQ(main.LoggerInfo().ModelCode(), 320u);
    });
    modals.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        EXPECT_EQ(dlg.ProgressText(), "IMD file loaded");
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(dlg.Process().IsRunning());
        EXPECT_NE(dlg.GetWindowText().find(" - IMD RECOVER"), std::string::npos);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Recovered");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.GetEndResult(), IDOK);
    });
    CScarvonDlg main;
    main.DoModal();
    EXPECT_TRUE(fs::exists(Program() + "/DATA/Recovered.zoz"));
    EXPECT_TRUE(fs::exists(Program() + "/DATA/Recovered.imd"));
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(logger->EraseCount(), erasesBefore);
}

// The save sequence's failures: a taken name declined, an image copy that
// cannot be written, a test the database does not record, an erase that
// fails. Each is told; none clears the memory or calls the test saved.
TEST_F(DownloadDialogs, FailedSavesAreToldAndClearNothing) {
    CScarvonApp app;
    Attach(320);

    // A taken name, No to the new one: the dialog stays open without an error box.
    fs::create_directories(Program() + "/DATA");
    temp.Write("program/DATA/Taken.zoz", "x");
    boxes.Answer(IDNO);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Taken");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::NameRefused);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find("Taken_001"), std::string::npos);

        // The copy cannot be written (a folder holds its name): told in one box, its cause.
        fs::create_directories(Program() + "/DATA/Blocked.imd");
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Blocked");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::CopyFailed);
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_NE(BoxTexts()[1].find("could not be copied"), std::string::npos);

        // The tests database refuses the row: told, not saved.
        Db().m_dbMain.ExecuteSQL("CREATE TRIGGER refuse_tests BEFORE INSERT ON TAB_PROVE BEGIN SELECT "
                                 "RAISE(ABORT, 'refused'); END");
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Unlisted");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::RowNotWritten);
        EXPECT_EQ(dlg.MemoryCleared(), 0);
        ASSERT_EQ(BoxTexts().size(), 3u);
        EXPECT_NE(BoxTexts()[2].find("did not accept the test Unlisted"), std::string::npos) << BoxTexts()[2];
        dlg.OnCancel(); // Yes: leave without saving
    });
    Db().m_dbMain.ExecuteSQL("DROP TRIGGER refuse_tests");
    EXPECT_EQ(logger->EraseCount(), 0);
    EXPECT_TRUE(Rows().empty());

    // A whole save whose erase fails: the test is saved, the failure told, the memory flag unset.
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("EraseFails");
        logger->Faults().failCommand = 0; // every command from now on
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
        EXPECT_EQ(dlg.MemoryCleared(), 0);
        EXPECT_TRUE(dlg.IsEnded());
    });
    EXPECT_EQ(logger->EraseCount(), 0);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_NE(BoxTexts().back().find("The logger memory was not cleared"), std::string::npos)
        << BoxTexts().back();
}

// A test name or comment the run file's code page cannot hold is refused at
// OK with its characters named; nothing is written and the dialog stays.
TEST_F(DownloadDialogs, TextsTheRunFileCannotHoldAreRefused) {
    CScarvonApp app; // a Western language
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("\xC5\x81\xC3\xB3\x64\xC5\xBA"); // Łódź
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(BoxTexts().size(), 1u); // no "Error creating zoz file" after it
        EXPECT_NE(BoxTexts()[0].find("cannot hold \xC5\x81 \xC5\xBA."), std::string::npos) << BoxTexts()[0];

        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Lodz");
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_COMMENTS)->TypeText("Dry \xF0\x9F\x98\x80");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_NE(BoxTexts()[1].find("cannot hold \xF0\x9F\x98\x80."), std::string::npos) << BoxTexts()[1];
        boxes.Answer(IDYES);
        dlg.OnCancel(); // Yes: leave without saving
    });
    EXPECT_FALSE(fs::exists(Program() + "/DATA/Lodz.zoz"));
    EXPECT_FALSE(fs::exists(Program() + "/DATA/Lodz.imd"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(logger->EraseCount(), 0);
}

// Every box of the download program whose text goes into a run file or the
// tests database: the test name and comments and a lookup-table name are
// refused where they are typed when the file code page does not keep them as
// typed (one message naming the characters), and typing stops where the field
// is full, counted in bytes of the code page.
TEST_F(DownloadDialogs, TypedTextsAreCheckedWhereTheyAreTyped) {
    struct Refusal {
        platform::CodePage codePage;
        std::string typed;
        std::string named;
    };
    const Refusal refusals[] = {
        {platform::CodePage::kWestern, "Regen in \xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81 \xC5\xBA"}, // Łódź
        {platform::CodePage::kJapanese, "N\xC3\xBCrburgring", "\xC3\xBC"},                            // ü
        {platform::CodePage::kJapanese,
         "\xC2\xA5"
         "100 \xE3\x80\x9C",
         "\xC2\xA5 \xE3\x80\x9C"}, // ¥ 〜
    };
    const std::string kanji = "\xE5\xB1\xB1", umlaut = "\xC3\xBC";
    struct Box {
        int id;
        std::size_t limit;
    };
    CScarvonApp app;
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        for (const Box box : {Box{IDC_EDIT_NAME, 39}, Box{IDC_EDIT_COMMENTS, 199}}) {
            for (const Refusal& r : refusals) {
                SCOPED_TRACE(r.typed);
                const testsupport::ScopedFileCodePage codePage(r.codePage);
                const std::size_t before = BoxTexts().size();
                dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(box.id == IDC_EDIT_NAME ? r.typed : "Lodz");
                dlg.GetDlgItemAs<CEdit>(IDC_EDIT_COMMENTS)->TypeText(box.id == IDC_EDIT_NAME ? "" : r.typed);
                dlg.GetDlgItemAs<CButton>(IDOK)->Click();
                EXPECT_FALSE(dlg.IsEnded());
                ASSERT_EQ(BoxTexts().size(), before + 1);
                EXPECT_NE(BoxTexts().back().find("cannot hold " + r.named + "."), std::string::npos)
                    << BoxTexts().back();
            }
            for (const auto& [codePage, letter, perLetter] :
                 {std::tuple{platform::CodePage::kJapanese, kanji, std::size_t{2}},
                  std::tuple{platform::CodePage::kWestern, umlaut, std::size_t{1}}}) {
                const testsupport::ScopedFileCodePage scoped(codePage);
                auto* edit = dlg.GetDlgItemAs<CEdit>(box.id);
                edit->TypeText(testsupport::RepeatText(letter, box.limit / perLetter + 3));
                EXPECT_EQ(edit->GetWindowText(), testsupport::RepeatText(letter, box.limit / perLetter))
                    << box.id;
            }
        }
        boxes.Answer(IDYES);
        dlg.OnCancel(); // Yes: leave without saving
    });
    EXPECT_TRUE(Rows().empty());

    // The lookup-table editor: nothing refused is added or renamed.
    Db().m_dbMain.ExecuteSQL("INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (0, 'None')");
    AddLookupRow(Db(), kLookupTracks, "Monza");
    modals.Add([&](CDialog& d) {
        auto& ed = dynamic_cast<CDlg_ModifTabDB&>(d);
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.typed);
            const testsupport::ScopedFileCodePage codePage(r.codePage);
            const std::size_t before = BoxTexts().size();
            ed.NameField().TypeText(r.typed);
            ed.OnAddValue();
            ed.Values().UserSelect(1); // Monza
            ed.NameField().TypeText(r.typed);
            ed.OnModifyValue();
            ASSERT_EQ(BoxTexts().size(), before + 2);
            EXPECT_NE(BoxTexts().back().find("cannot hold " + r.named + "."), std::string::npos)
                << BoxTexts().back();
        }
        const testsupport::ScopedFileCodePage japanese(platform::CodePage::kJapanese);
        ed.NameField().TypeText(testsupport::RepeatText(kanji, 25));
        EXPECT_EQ(ed.NameField().GetWindowText(), testsupport::RepeatText(kanji, 19));
        ed.OnAddValue();
        ed.OnCancel();
    });
    CDlg_ModifTabDB editor;
    editor.SetTable("TAB_PISTE");
    editor.DoModalFor(6, &Db());
    std::vector<std::string> names;
    for (const LookupRow& row : ReadLookupRows(Db(), kLookupTracks))
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"None", "Monza", testsupport::RepeatText(kanji, 19)}));
}

// A comment typed line by line, with the Return key, past its field: the box
// stops where the field is full, a line break counting the two bytes it is
// handed over as, and OK writes it whole into the run file and the test's
// row, in both code pages. Undo after a paste the box cut takes back just
// the paste.
TEST_F(DownloadDialogs, CommentTypedToItsLimitIsSavedWhole) {
    struct Case {
        platform::CodePage codePage;
        std::string line;
    };
    const Case cases[] = {
        {platform::CodePage::kWestern, "Pneus us\xC3\xA9s, piste \xC3\xA0 18\xC2\xB0"}, // usés, à, °
        {platform::CodePage::kJapanese,
         "\xE8\xB7\xAF\xE9\x9D\xA2\xE3\x82\xA6\xE3\x82\xA7\xE3\x83\x83\xE3\x83\x88 "
         "12"}, // 路面ウェット 12
    };
    CScarvonApp app;
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A full memory for each test (saving clears it).
        platform::SimulatedUsbBus::DetachAll();
        Attach(320);
        const testsupport::ScopedFileCodePage codePage(c.codePage);
        const std::string typed = testsupport::RepeatText(c.line + "\n", 16);
        const std::string name = "Comment" + std::to_string(saved);
        std::string shown;
        RunMainDialogOnLogger([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            dlui::ServeDownload(dlg);
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name);
            auto* comments = dlg.GetDlgItemAs<CEdit>(IDC_EDIT_COMMENTS);
            testsupport::TypeKeys(*comments, typed);
            shown = comments->GetWindowText();
            EXPECT_EQ(shown, testsupport::EnteredToLimit(typed, c.codePage, 199));
            EXPECT_GE(platform::Utf8ToCodePage(shown, c.codePage).size(), 198u);
            testsupport::Screenshot(dlg, "IDD_PARGARA_NEW_full_comment_" + std::to_string(saved));
            // Pasted over it all instead: the start that fits; undo takes just the paste back.
            testsupport::PressKeys(*comments, QKeySequence::SelectAll);
            testsupport::PressKey(*comments, Qt::Key_Delete);
            testsupport::PasteText(*comments, typed);
            const std::string pasted =
                testsupport::EnteredToLimit(typed, c.codePage, 199, testsupport::EnteredBy::kPaste);
            EXPECT_EQ(comments->GetWindowText(), pasted);
            testsupport::PressKeys(*comments, QKeySequence::Undo);
            EXPECT_EQ(comments->GetWindowText(), "");
            testsupport::PressKeys(*comments, QKeySequence::Redo);
            EXPECT_EQ(comments->GetWindowText(), pasted);
            testsupport::PressKeys(*comments, QKeySequence::Undo);
            testsupport::PressKeys(*comments, QKeySequence::Undo);
            EXPECT_EQ(comments->GetWindowText(), shown) << "undo brings the typed text back";
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
        });
        ++saved;
        trelvo::RunData run;
        ASSERT_EQ(trelvo::ReadZozFile(Program() + "/DATA/" + name + ".zoz", run), 0);
        EXPECT_EQ(trelvo::ZozText(run.testInfo.comment, run.codePage), shown);
        const std::vector<tagPROVA_DB> rows = Rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(saved));
        EXPECT_EQ(rows.back().COMMENTO, shown);
    }
}

// Whether the control id of a dialog is shown once the dialog is (whether or
// not the dialog is on screen yet).
bool ShownWith(const CDialog& dlg, int id) {
    const CWnd* control = dlg.GetDlgItem(id);
    return control && control->GetSafeHwnd()->isVisibleTo(dlg.GetSafeHwnd());
}

// The test information dialog's lookup boxes, each with its label and its button.
constexpr int kLookupControls[] = {IDC_STATIC_TRACK,        IDC_COMBO_TRACK,        IDC_MODIFY_TRACK,
                                   IDC_STATIC_VEHICLE,      IDC_COMBO_VEHICLE,      IDC_MODIFY_VEHICLE,
                                   IDC_STATIC_DRIVER,       IDC_COMBO_DRIVER,       IDC_MODIFY_DRIVER,
                                   IDC_STATIC_CHAMPIONSHIP, IDC_COMBO_CHAMPIONSHIP, IDC_MODIFY_CHAMPIONSHIP};

// A tests database that cannot be opened, for each cause: the download runs,
// but OK saves nothing: one box names the database and its cause, the dialog
// stays open, nothing is written into DATA and the logger's memory is kept
// (not erased, though its clearing is ticked).
class UnopenableTestsDb
    : public DownloadDialogs,
      public testing::WithParamInterface<std::tuple<testsupport::Unopenable, const char*>> {};

TEST_P(UnopenableTestsDb, SavesNothingAndKeepsTheMemory) {
    const auto [how, cause] = GetParam();
    const std::string database = Program() + "/DATABASE/ZozTest_DB_fenno.mdb";
    testsupport::UnopenableFile unopenable(database, how);
    if (!unopenable.Made()) GTEST_SKIP() << "cannot be made here: " << testsupport::UnopenableName(how);
    CScarvonApp app;
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        EXPECT_FALSE(dlg.TestsDb().IsOpen());
        // Nothing to choose from: each lookup box hidden with its label and button.
        for (int id : kLookupControls)
            EXPECT_FALSE(ShownWith(dlg, id)) << id;
        for (int id : {IDC_STATIC_NAME, IDC_EDIT_NAME, IDC_STATIC_COMMENTS, IDC_EDIT_COMMENTS})
            EXPECT_TRUE(ShownWith(dlg, id)) << id;
        testsupport::Screenshot(dlg, "IDD_PARGARA_NEW_without_tests_database");
        dlui::ServeDownload(dlg);
        ASSERT_TRUE(dlg.Process().m_bDataReady);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("NoDatabase");
        dlg.GetDlgItemAs<CButton>(IDC_CHECK_CLEAR)->SetCheck(1);
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::NoTestsDatabase);
        EXPECT_EQ(dlg.MemoryCleared(), 0);
        ASSERT_EQ(BoxTexts().size(), 1u);
        boxes.Answer(IDYES); // leaving without saving
        dlg.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        EXPECT_TRUE(dlg.IsEnded());
    });
    EXPECT_EQ(logger->EraseCount(), 0);
    EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{});
    EXPECT_EQ(FilesWith(Program() + "/DATA", ".imd"), std::vector<std::string>{});
    const std::string told = BoxTexts().at(0);
    EXPECT_NE(told.find("The tests database " + database + " cannot be opened"), std::string::npos) << told;
    EXPECT_NE(told.find("the logger's memory is kept"), std::string::npos) << told;
    EXPECT_NE(told.find(cause), std::string::npos) << told;
}

INSTANTIATE_TEST_SUITE_P(
    EachCause, UnopenableTestsDb,
    testing::Values(std::make_tuple(testsupport::Unopenable::Missing, "No such file or directory"),
                    std::make_tuple(testsupport::Unopenable::FolderInItsPlace, "it is not a file"),
                    std::make_tuple(testsupport::Unopenable::Damaged, "file is not a database"),
                    std::make_tuple(testsupport::Unopenable::ChmodRefused, "Operation not permitted"),
                    std::make_tuple(testsupport::Unopenable::WriteRefused,
                                    "The file cannot be written: Operation not permitted")));

// A tests database file that lacks tables of the tests database: OK refuses
// the save, naming the database and what it lacks, writes nothing into the
// file and keeps the logger's memory; once the file is whole again, the next
// OK of the same dialog saves the download (no new one), its choices
// recorded with their rows.
TEST_F(DownloadDialogs, ATestsDatabaseLackingTablesIsAskedAgainAtEachOk) {
    const std::string database = Program() + "/DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database);
    {
        CDatabase db;
        ASSERT_TRUE(db.OpenFile(database));
        db.ExecuteSQL("DROP TABLE TAB_VEICOLI;");
    }
    const std::string lacking = testsupport::TempDir::Read(database);
    CQirGestioneINI().WriteLastTrackChampionship("Lonato", "Winter", Program() + "/");
    CScarvonApp app;
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        EXPECT_FALSE(dlg.TestsDb().IsOpen());
        dlui::ServeDownload(dlg);
        ASSERT_TRUE(dlg.Process().m_bDataReady);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Later");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(dlg.IsEnded());
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::NoTestsDatabase);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_NE(BoxTexts()[0].find("The tests database " + database + " cannot be opened"),
                  std::string::npos)
            << BoxTexts()[0];
        EXPECT_NE(BoxTexts()[0].find("lacks these tables and columns of the tests database: TAB_VEICOLI."),
                  std::string::npos)
            << BoxTexts()[0];
        EXPECT_EQ(testsupport::TempDir::Read(database), lacking);
        EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{});
        // Made whole while the dialog is open: the same OK saves.
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved) << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(dlg.IsEnded());
    });
    EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{"Later.zoz"});
    tagPROVA_DB row;
    ASSERT_EQ(Db().ReadTest(&row, read_mode::kFirst, -1), 1);
    EXPECT_EQ(row.NOME_PROVA, "Later");
    tagPISTA_DB track;
    ASSERT_EQ(Db().ReadTrack(&track, read_mode::kByName, -1, "Lonato"), 1) << "the track got its row";
    EXPECT_EQ(row.CODICE_PISTA, track.CODICE_PISTA);
    tagCAMPIONATO_DB championship;
    ASSERT_EQ(Db().ReadChampionship(&championship, read_mode::kByName, -1, "Winter"), 1);
    EXPECT_EQ(row.CODICE_CAMPIONATO, championship.CODICE_CAMPIONATO);
}

// A tests database whose tables are all there but one of whose pages is
// lost: OK refuses the save in one box with the error icon, naming the
// database and the damage (never the layer's raw record-set text), writes
// nothing into the file, and keeps the logger's memory; the database put
// back whole, the next OK of the same dialog saves the download.
TEST_F(DownloadDialogs, ATestsDatabaseWithAPageLostIsToldOnceAndAskedAgainAtOk) {
    const std::string database = Program() + "/DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database);
    CScarvonApp app;
    for (const char* table :
         {"TAB_CAMPIONATI", "TAB_PILOTI", "TAB_PISTE", "TAB_VEICOLI", "TAB_RUN", "TAB_PROVE"}) {
        SCOPED_TRACE(table);
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        std::string why;
        ASSERT_TRUE(testsupport::ZeroTableRootPage(database, table, &why)) << why;
        const std::string damaged = testsupport::TempDir::Read(database);
        const std::string name = std::string("After_") + table;
        Attach(320);
        const std::size_t before = boxes.Boxes().size();
        RunMainDialogOnLogger([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            EXPECT_FALSE(dlg.TestsDb().IsOpen());
            dlui::ServeDownload(dlg);
            ASSERT_TRUE(dlg.Process().m_bDataReady);
            dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(name);
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(dlg.IsEnded());
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::NoTestsDatabase);
            const auto shown = boxes.Boxes();
            ASSERT_EQ(shown.size(), before + 1) << ::testing::PrintToString(BoxTexts());
            const auto& box = shown.back();
            EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
            EXPECT_NE(box.text.find("The tests database " + database + " cannot be opened"),
                      std::string::npos)
                << box.text;
            EXPECT_NE(box.text.find("The file is damaged: "), std::string::npos) << box.text;
            EXPECT_EQ(box.text.find("ERROR opening recordset"), std::string::npos) << box.text;
            EXPECT_EQ(testsupport::TempDir::Read(database), damaged) << "the file was written";
            EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{});
            EXPECT_EQ(dlg.MemoryCleared(), 0);
            EXPECT_EQ(logger->EraseCount(), 0) << "the logger's memory is kept";
            // Put back whole while the dialog is open: the same OK saves.
            { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved) << ::testing::PrintToString(BoxTexts());
            EXPECT_TRUE(dlg.IsEnded());
        });
        EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{name + ".zoz"});
        fs::remove_all(Program() + "/DATA");
    }
}

// A name its run file's name cannot carry as it stands, typed or taken from
// Browse, is refused at OK with a message that names the box and what the
// name holds; the name stays as typed and nothing is saved until it is
// changed.
TEST_F(DownloadDialogs, TestNamesAreKeptAsTypedOrRefusedNamingTheBox) {
    CScarvonApp app;
    Attach(320);
    fs::create_directories(temp.File("runs"));
    common.AddSaveFile(temp.File("runs/a..b.zoz"));
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        const std::string box = dlg.GetDlgItemText(IDC_STATIC_NAME);
        const struct {
            const char* typed; // null: the name Browse gave
            const char* told;
        } cases[] = {
            {"Heat ", "it ends with a blank."},
            {"Heat\t1", "it holds a control character"},
            {"   ", "it holds only blanks."},
            {nullptr, "it holds \"..\"."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.told);
            if (c.typed)
                dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText(c.typed);
            else
                dlg.GetDlgItemAs<CButton>(IDC_BROWSE)->Click();
            const std::string name = c.typed ? c.typed : "a..b";
            const std::size_t before = BoxTexts().size();
            dlg.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(dlg.IsEnded());
            ASSERT_EQ(BoxTexts().size(), before + 1);
            const std::string told = BoxTexts().back();
            EXPECT_EQ(told.rfind(box + "\n", 0), 0u) << told;
            EXPECT_NE(
                told.find("The test name \"" + name + "\" cannot be its run file's name as it stands: "),
                std::string::npos)
                << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_EQ(dlg.GetDlgItemText(IDC_EDIT_NAME), name);
            EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{});
            EXPECT_EQ(FilesWith(temp.File("runs"), ".zoz"), std::vector<std::string>{});
        }
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Heat 1");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved) << ::testing::PrintToString(BoxTexts());
    });
    EXPECT_TRUE(fs::exists(temp.File("runs/Heat 1.zoz")));
}

// The opening proposal, Browse (a refused character dropped, the settings
// remembering the file) and Add / Modify from the dialog: the new entry is
// selected and reaches the saved test's row.
TEST_F(DownloadDialogs, BrowseAndAddModifyFeedTheSavedTest) {
    CScarvonApp app;
    Attach(320);
    fs::create_directories(temp.File("runs"));
    common.AddSaveFile(temp.File("runs/Heat;1.zoz"));
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        // No settings yet: a name from the time, in the program folder's DATA.
        EXPECT_EQ(dlg.TestName().rfind("test_", 0), 0u) << dlg.TestName();
        EXPECT_EQ(dlg.TargetPath(), Program() + "/DATA/" + dlg.TestName() + ".zoz");
        EXPECT_EQ(dlg.GetDlgItemAs<CButton>(IDC_CHECK_CLEAR)->GetCheck(), 1);
        // With the tests database each lookup box is there, with its label and button.
        for (int id : kLookupControls)
            EXPECT_TRUE(ShownWith(dlg, id)) << id;
        dlui::ServeDownload(dlg);
        dlg.GetDlgItemAs<CButton>(IDC_BROWSE)->Click();
        EXPECT_EQ(dlg.TargetPath(), temp.File("runs/Heat1.zoz"));
        EXPECT_EQ(dlg.TestName(), "Heat1");
        modals.Add([](CDialog& e) {
            auto& ed = dynamic_cast<CDlg_ModifTabDB&>(e);
            ed.NameField().TypeText("Kart X");
            ed.SendMessage(WM_TIMER, kModifTabTimer, 0);
            ed.OnOK(); // adds and stays open
            EXPECT_FALSE(ed.IsEnded());
            ed.NameField().LeaveFocus();
            ed.OnOK();
        });
        dlg.GetDlgItemAs<CButton>(IDC_MODIFY_VEHICLE)->Click();
        auto* vehicles = dlg.GetDlgItemAs<CComboBox>(IDC_COMBO_VEHICLE);
        ASSERT_GE(vehicles->GetCurSel(), 0);
        EXPECT_EQ(vehicles->GetLBText(vehicles->GetCurSel()), "Kart X");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved);
    });
    EXPECT_TRUE(fs::exists(temp.File("runs/Heat1.zoz")));
    EXPECT_TRUE(fs::exists(temp.File("runs/Heat1.imd")));
    EXPECT_EQ(logger->EraseCount(), 1); // ticked: cleared without asking
    std::string last;
    CQirGestioneINI::ReadLastZozFile(last, std::string(), FALSE, Program() + "/");
    EXPECT_EQ(last, temp.File("runs/Heat1.zoz"));
    const std::vector<tagPROVA_DB> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    LookupRow kart;
    ASSERT_TRUE(FindLookupRow(Db(), kLookupVehicles, "Kart X", kart));
    EXPECT_EQ(rows[0].CODICE_VEICOLO, kart.code);
    EXPECT_EQ(rows[0].PATH_FILE, temp.File("runs") + "/");
    EXPECT_EQ(common.Filters().back(), "File ZOZ (.zoz )|*.zoz||");
}

// An empty logger memory ends the dialog with its message and no question;
// OK before the end asks the leave question and stops the worker (bounded).
TEST_F(DownloadDialogs, EmptyMemoryAndLeavingEarly) {
    CScarvonApp app;
    Attach(320);
    CloseLoggerDevice();
    ASSERT_NE(CheckUsbDriver(), nullptr);
    ASSERT_TRUE(EraseLoggerMemory());
    CloseLoggerDevice();
    RunMainDialogOnLogger([&](CDialog& d) {
        dlui::ServeDownload(dynamic_cast<CDlg_PargaraNew&>(d));
        EXPECT_TRUE(d.IsEnded());
        EXPECT_EQ(d.GetEndResult(), IDCANCEL);
    });
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Logger memory is empty.");

    platform::SimulatedUsbBus::DetachAll();
    Attach(320);
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        // Before the first tick the download has not finished: OK asks first.
        dlg.OnOK();
        EXPECT_FALSE(dlg.IsEnded()); // No
        dlg.OnOK();
        EXPECT_TRUE(dlg.IsEnded()); // Yes: the worker is told to stop
        EXPECT_EQ(dlg.GetEndResult(), IDOK);
    });
    WaitForDownloadWorker(testsupport::kWaitBoundMs);
    EXPECT_EQ(BoxTexts().size(), 3u);
    // The leave question of the shipped texts, filled with its two line breaks.
    EXPECT_EQ(BoxTexts()[1], "You have NOT SAVED data!\n\nDo you really want to exit now?\n");
    EXPECT_TRUE(FilesWith(Program() + "/DATA", ".zoz").empty());
    EXPECT_TRUE(Rows().empty());
}

// A download that fails is named as the command line names it: a connected
// logger whose read fails or comes back short is never "not connected".
TEST_F(DownloadDialogs, EachLoggerFaultIsNamedAsOnTheCommandLine) {
    CScarvonApp app;
    struct Case {
        int model;
        int shortRead, failCommand, unplugAfter;
        const char* text;
    };
    const Case cases[] = {
        // The page-file dialog (model 311) and the memory-image one (320, 301).
        {311, 5, -1, -1,
         "Error on download operation.\nThe logger did not answer with its identification when the download "
         "started."},
        {311, 40, -1, -1, "Error on download operation.\nThe logger's memory could not be read."},
        {320, 40, -1, -1, "Error on download operation.\nA read from the logger failed or came back short."},
        {301, -1, 31, -1,
         "Error on download operation.\nThe logger did not accept the command that starts the download."},
        {320, -1, -1, 40, "The logger was disconnected during the download."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        platform::SimulatedUsbBus::DetachAll();
        const std::size_t before = BoxTexts().size();
        auto attached = Attach(c.model);
        attached->Faults().shortRead = c.shortRead;
        attached->Faults().failCommand = c.failCommand;
        attached->Faults().unplugAfterCommands = c.unplugAfter;
        RunMainDialogOnLogger([&](CDialog& d) {
            dlui::ServeDownload(dynamic_cast<CDlg_PargaraNew&>(d));
            EXPECT_TRUE(d.IsEnded());
            EXPECT_EQ(d.GetEndResult(), IDCANCEL);
        });
        // The dialog's own box ends the download (the worker may have told of a step before it).
        const std::vector<std::string> texts = BoxTexts();
        ASSERT_GT(texts.size(), before);
        EXPECT_EQ(texts.back(), c.text);
        for (std::size_t i = before; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].find("not connected"), std::string::npos) << texts[i];
        EXPECT_TRUE(FilesWith(Program() + "/DATA", ".zoz").empty());
    }
    EXPECT_TRUE(Rows().empty());
}

// Data that cannot be written because the program folder's disk is full is
// told as a full disk; a configuration database without its tables is told
// once, in one box with its error icon, however the download ends.
TEST_F(DownloadDialogs, AFullDiskAndAnEmptyConfigurationAreEachToldOnce) {
    CScarvonApp app;
    const std::string config = Program() + "/DATABASE/Configs_20800QIR.mdb";
    const struct {
        int model;
        bool emptyConfig;
        std::string told;
    } cases[] = {
        {320, false, "No space left on the device: the folder " + Program() + "/ is full."},
        {311, false, "No space left on the device: the folder " + Program() + "/ is full."},
        {311, true, "The configuration database " + config + " is missing or damaged"},
    };
    const std::string whole = testsupport::TempDir::Read(config);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        CScarvonApp::FreeSharedObjects(); // the configuration read again
        platform::SimulatedUsbBus::DetachAll();
        {
            std::ofstream out(config, std::ios::binary | std::ios::trunc);
            if (!c.emptyConfig) out << whole;
        }
        if (!c.emptyConfig) platform::SimulateFullDisk(Program(), 0);
        const std::size_t before = boxes.Boxes().size();
        Attach(c.model);
        RunMainDialogOnLogger([&](CDialog& d) {
            dlui::ServeDownload(dynamic_cast<CDlg_PargaraNew&>(d));
            EXPECT_TRUE(d.IsEnded());
        });
        platform::SimulateFullDisk(std::string(), 0);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1) << ::testing::PrintToString(BoxTexts());
        EXPECT_NE(shown.back().text.find(c.told), std::string::npos) << shown.back().text;
        EXPECT_EQ(shown.back().type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    }
    CScarvonApp::FreeSharedObjects();
}

// A configuration database one of whose pages is lost (a table the page
// loggers' download reads): the test information dialog of model 311 tells
// it once, with the error icon, naming the database and the damage (never
// the layer's raw record-set text), before the logger's configuration is
// read; nothing is saved and the logger's memory is kept. Put back whole,
// the next download saves.
TEST_F(DownloadDialogs, AConfigurationWithAPageLostIsToldOnceAndNothingSaved) {
    CScarvonApp app;
    const std::string config = Program() + "/DATABASE/Configs_20800QIR.mdb";
    const std::string whole = testsupport::TempDir::Read(config);
    for (const char* table :
         {"FW_SENSORI", "FW_CONVERSIONI_UNITABASE", "FW_UNITABASE", "SET_SENSORI", "SET_UNITAMISURA_VISUALIZ",
          "ABBINAM_CENTRALINE_CANALI", "DEFAULT_CONF_CANALI_LOGGER"}) {
        SCOPED_TRACE(table);
        CScarvonApp::FreeSharedObjects(); // the configuration read again
        platform::SimulatedUsbBus::DetachAll();
        { std::ofstream(config, std::ios::binary | std::ios::trunc) << whole; }
        std::string why;
        ASSERT_TRUE(testsupport::ZeroTableRootPage(config, table, &why)) << why;
        const std::string damaged = testsupport::TempDir::Read(config);
        const std::size_t before = boxes.Boxes().size();
        Attach(311);
        RunMainDialogOnLogger([&](CDialog& d) {
            auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
            dlui::ServeDownload(dlg);
            EXPECT_FALSE(dlg.Process().m_bDataReady);
            EXPECT_TRUE(d.IsEnded());
        });
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(shown.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(
            shown.back().text.rfind("The configuration database " + config + " is missing or damaged", 0), 0u)
            << shown.back().text;
        EXPECT_NE(shown.back().text.find("The file is damaged: "), std::string::npos) << shown.back().text;
        EXPECT_EQ(shown.back().text.find("ERROR opening recordset"), std::string::npos) << shown.back().text;
        EXPECT_TRUE(testsupport::TempDir::Read(config) == damaged) << "the file was written";
        EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{});
        EXPECT_EQ(logger->EraseCount(), 0);
    }
    CScarvonApp::FreeSharedObjects();
    platform::SimulatedUsbBus::DetachAll();
    { std::ofstream(config, std::ios::binary | std::ios::trunc) << whole; }
    Attach(311);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        ASSERT_TRUE(dlg.Process().m_bDataReady);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Whole");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved) << ::testing::PrintToString(BoxTexts());
    });
    EXPECT_EQ(FilesWith(Program() + "/DATA", ".zoz"), std::vector<std::string>{"Whole.zoz"});
    CScarvonApp::FreeSharedObjects();
}

// A killed save's marker waits in DATA beside a tests database of 0 bytes:
// the program's start says nothing of it (its recovery cannot ask the
// database), and the save's OK tells it once, naming the file, with the
// error icon. Put back whole, the next OK finishes the marker and saves.
TEST_F(DownloadDialogs, AnEmptyTestsDatabaseBesideAKilledSavesMarkerIsToldOnceAtOk) {
    const std::string data = Program() + "/DATA/";
    const std::string database = Program() + "/DATABASE/ZozTest_DB_fenno.mdb";
    const std::string whole = testsupport::TempDir::Read(database);
    fs::create_directories(data);
    std::ofstream(data + "k.imd", std::ios::binary) << "copy";
    std::ofstream(data + "k.saving", std::ios::binary) << SaveMarkerHead("k.zoz", "k.imd", data, database);
    std::ofstream(database, std::ios::binary | std::ios::trunc);

    CScarvonApp app;
    app.m_bSingleInstance = 0;
    ASSERT_TRUE(app.StartUp());
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(fs::exists(data + "k.saving"));
    Attach(320);
    RunMainDialogOnLogger([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_PargaraNew&>(d);
        dlui::ServeDownload(dlg);
        ASSERT_TRUE(dlg.Process().m_bDataReady);
        dlg.GetDlgItemAs<CEdit>(IDC_EDIT_NAME)->TypeText("Later");
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::NoTestsDatabase);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(shown[0].text.rfind("The tests database " + database + " cannot be opened", 0), 0u)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find("it is not a tests database"), std::string::npos) << shown[0].text;
        EXPECT_TRUE(fs::exists(data + "k.saving"));
        { std::ofstream(database, std::ios::binary | std::ios::trunc) << whole; }
        dlg.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_EQ(dlg.LastSaveResult(), SaveTestResult::Saved) << ::testing::PrintToString(BoxTexts());
    });
    EXPECT_FALSE(fs::exists(data + "k.saving"));
    EXPECT_EQ(FilesWith(data, ".zoz"), std::vector<std::string>{"Later.zoz"});
}

} // namespace
