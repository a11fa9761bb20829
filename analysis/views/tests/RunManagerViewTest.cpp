// The Run manager: filling from the tests database (also while another
// connection writes it), the championship filter, run rows created on first
// display, the commands with their enabling rules, the hand-off list and a
// screenshot of a few hundred tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include <signal.h>
#include <unistd.h>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/tests/RunManagerTestSupport.h"
#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/RegisteredMessages.h"
#include "platform/SimulatedDisk.h"
#include "platform/ui/windows/Menu.h"
#include "suite/runfile/ZozReader.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/UiOutput.h"

namespace rmtest {
namespace {

using namespace trelvo;

TEST_F(RunManagerTest, RunRowsAreMadeOnFirstDisplayWithDefaultsWrittenToTheFile) {
    const std::string path = TwoRunFile("DATA/named.zoz", "Named", true);
    const LONG code = AddTest(path, "Named test");
    std::vector<unsigned char> before;
    ASSERT_TRUE(platform::ReadWholeFile(path, before));
    Tests().FillTestsAndRuns();
    ASSERT_EQ(Tests().GetItemCount(), 3);
    EXPECT_EQ(Tests().GetItemText(0, 0), "Named test");
    EXPECT_EQ(Tests().GetItemText(0, 4), platform::SplitPath(path).dir);
    EXPECT_EQ(Tests().GetItemText(0, 5), "named.zoz");
    EXPECT_EQ(Tests().GetItemText(1, 0), "Run 1");
    EXPECT_EQ(Tests().GetItemText(2, 0), "Run 2");
    EXPECT_EQ(Tests().GetItemText(1, 3), "Insert here your run comments.");
    EXPECT_EQ(Tests().GetItemText(2, 1), "") << "a run dated before 2003 shows no date";
    EXPECT_EQ(CountRows("TAB_RUN", code), 2);
    // The defaults went into the file; the next fill reads the rows only.
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, 1, 1, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(run.GetRunData().runs[0].name), "Run 1");
    const int opens = Tests().m_nRunFileOpens;
    Tests().FillTestsAndRuns();
    EXPECT_EQ(Tests().m_nRunFileOpens, opens);
    EXPECT_EQ(CountRows("TAB_RUN", code), 2);
    EXPECT_TRUE(Tests().GetItemState(0, LVIS_SELECTED)) << "the first row is selected";
}

// The defaults go into a file in the code page its texts are read in: a file
// loaded before the language became Japanese keeps Windows-1252 and gets the
// English defaults, which it can hold; a file read now gets the Japanese ones
// in code page 932. Neither gets '?', in the file or in TAB_RUN.
TEST_F(RunManagerTest, DefaultRunTextsFollowTheCodePageOfTheirFile) {
    const std::string loaded = TwoRunFile("DATA/loaded.zoz", "Loaded", true);
    ASSERT_TRUE(m_doc->LoadRun(loaded, -1)); // read under a Western language
    const testsupport::ScopedProgramLanguage japanese(shelltest::LanguageOf(m_app->m_languages), 5);
    const std::string fresh = TwoRunFile("DATA/fresh.zoz", "Fresh", true);
    const struct {
        std::string path;
        std::string runName;  // the file's bytes
        std::string shown;    // the TAB_RUN text
        std::string comments; // the TAB_RUN text
    } cases[] = {
        {loaded, "Run 1", "Run 1", "Insert here your run comments."},
        {fresh, "\x91\x96\x8D\x73 1", "\xE8\xB5\xB0\xE8\xA1\x8C 1",
         "\xE3\x81\x93\xE3\x81\x93\xE3\x81\xAB\xE8\xB5\xB0\xE8\xA1\x8C\xE3\x81\xAE\xE3\x82\xB3\xE3\x83\xA1"
         "\xE3"
         "\x83\xB3\xE3\x83\x88\xE3\x82\x92\xE5\x85\xA5\xE5\x8A\x9B\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3"
         "\x81"
         "\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82"},
    };
    std::vector<LONG> codes;
    for (const auto& c : cases)
        codes.push_back(AddTest(c.path, platform::SplitPath(c.path).fname));
    Tests().FillTestsAndRuns();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        RunData file;
        ASSERT_EQ(ReadZozFile(cases[i].path, file), kZozOk);
        const auto& field = file.runs.at(0).name;
        const std::string name(field.begin(), std::find(field.begin(), field.end(), 0));
        EXPECT_EQ(name, cases[i].runName);
        const auto rows =
            m_app->m_testDatabase.Query("SELECT NOME_RUN, NOTE_RUN, NOTE_WEATHER, USED_char_array_027 FROM "
                                        "TAB_RUN WHERE CODICE_PROVA = ? "
                                        "ORDER BY NUMERO_RUN",
                                        {CDBVariant(static_cast<std::int64_t>(codes[i]))});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0].GetString(), cases[i].shown);
        EXPECT_EQ(rows[0][1].GetString(), cases[i].comments);
        for (const auto& row : rows)
            for (const auto& column : row)
                EXPECT_EQ(column.GetString().find('?'), std::string::npos) << column.GetString();
    }
}

TEST_F(RunManagerTest, DatesFollowTheLanguage) {
    const LONG code = AddTest("/nowhere/x.zoz", "Dated");
    m_app->m_testDatabase.ExecuteSQL(
        "INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN, DATE_TIME) VALUES (1, ?, 1, "
        "'R', ?)",
        {CDBVariant(static_cast<std::int64_t>(code)), CDBVariant(std::int64_t{1268659800})}); // 14:30 in Rome
    struct Case {
        DWORD language;
        const char* text;
    } cases[] = {{1, "Mon 03 15 10 - 02:30 PM"}, {0, "Mon 15 03 10 - 14:30"}, {5, "Mon 03 15 10 - 02:30 PM"}};
    for (const Case& c : cases) {
        m_app->m_languages.GetLanguage() = c.language;
        Tests().FillTestsAndRuns();
        EXPECT_EQ(Tests().GetItemText(1, 1), c.text) << "language " << c.language;
    }
}

TEST_F(RunManagerTest, GridFontsTakeTheProgramsCharacterSet) {
    EXPECT_EQ(Tests().GetFont()->Log().lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(Champs().GetFont()->Log().lfCharSet, ANSI_CHARSET);
    // Under Japanese the program's character set is SHIFTJIS_CHARSET; a view made then gives it to both
    // grids.
    m_app->m_nFontCharset = SHIFTJIS_CHARSET;
    auto* view = new trelvo::CViewFormPrincipale;
    view->m_bAutoDelete = TRUE;
    view->SetServices({m_app.get(), m_doc.get()});
    ASSERT_TRUE(view->Create(m_parent.get(), 2, nullptr));
    EXPECT_EQ(view->m_gridProveRun.GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(view->m_gridCampCirc.GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
    view->DestroyWindow();
    m_app->m_nFontCharset = ANSI_CHARSET;
}

TEST_F(RunManagerTest, ColumnResizeByTheUserRepaintsTheView) {
    platform::ui::ProcessPendingEvents();
    // The championships grid is repainted only when the whole view is.
    const int before = Champs().m_nPaintCount;
    Tests().UserResizeColumn(1, Tests().GetColumnWidth(1) + 30);
    platform::ui::ProcessPendingEvents();
    EXPECT_GT(Champs().m_nPaintCount, before);
    // The same notification from a control other than a header (id 0) is not the view's concern.
    NMHEADER nm;
    nm.hdr.code = HDN_ENDTRACK;
    nm.hdr.idFrom = 7;
    const int after = Champs().m_nPaintCount;
    EXPECT_EQ(m_view->SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&nm.hdr)), 0);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(Champs().m_nPaintCount, after);
}

TEST_F(RunManagerTest, ChampionshipsGridFiltersTheTests) {
    const LONG cup = AddLookup("TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO", "Cup");
    const LONG none = AddLookup("TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO", "None");
    const LONG lonato = AddLookup("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA", "Lonato");
    const LONG adria = AddLookup("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA", "Adria");
    AddTest("/t/a.zoz", "On Lonato", cup, lonato);
    AddTest("/t/b.zoz", "On Adria", cup, adria);
    AddTest("/t/c.zoz", "Elsewhere", none, lonato);
    Champs().Refresh();
    ASSERT_EQ(Champs().GetItemCount(), 2) << "Show all and Cup; None never appears";
    EXPECT_EQ(Champs().GetItemText(0, 0), "Show all");
    EXPECT_EQ(Champs().GetItemText(1, 0), "Cup");
    Champs().ExpandItem(Champs().GetTreeItem(1), 1);
    ASSERT_EQ(Champs().GetItemCount(), 4);
    auto click = [&](int row) {
        CRect r;
        Champs().GetItemRect(row, &r, LVIR_LABEL);
        Champs().UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(r.left + 3, r.top + 3));
    };
    click(3); // Adria
    std::string champ, track;
    ReadSelectedChampionship(champ);
    ReadSelectedTrack(track);
    EXPECT_EQ(champ, "Cup");
    EXPECT_EQ(track, "Adria");
    ASSERT_EQ(RowOf("On Adria"), 0);
    EXPECT_EQ(RowOf("On Lonato"), -1);
    // A restart opens the championship and selects the track.
    Champs().Refresh();
    EXPECT_EQ(Champs().GetItemCount(), 4);
    EXPECT_TRUE(Champs().GetItemState(3, LVIS_SELECTED));
    // A championship row: Show all is selected and every test shows.
    click(1);
    EXPECT_TRUE(Champs().GetItemState(0, LVIS_SELECTED));
    EXPECT_NE(RowOf("On Lonato"), -1);
    EXPECT_NE(RowOf("Elsewhere"), -1);
}

TEST_F(RunManagerTest, ActivationRefillsWithTestsWrittenByAnotherConnection) {
    AddManyTests(3);
    Tests().FillTestsAndRuns();
    EXPECT_EQ(RowOf("Test 3"), 0) << "the last row first";
    // The download program writes the same database through its own connection.
    CQirGestioneDBProveTrelvo other;
    std::string error;
    ASSERT_EQ(other.OpenTestDatabase(m_folder.File("DATABASE"), error), 1) << error;
    tagPROVA_DB test;
    test.NOME_PROVA = "Downloaded meanwhile";
    test.NOME_FILE = "new.zoz";
    test.PATH_FILE = "/data/";
    ASSERT_EQ(other.m_pDbProve->AddRecord(test), 1);
    ASSERT_EQ(other.m_pDbProve->FindRecord(&test, -5, nullptr), 1);
    tagRUN_DB run;
    run.CODICE_PROVA = test.CODICE_PROVA;
    run.NUMERO_RUN = 1;
    run.NOME_RUN = "Downloaded run";
    LONG newCode = 0;
    ASSERT_EQ(other.m_pDbRun->AddRecord(run, newCode), 1);
    m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
    EXPECT_EQ(RowOf("Downloaded meanwhile"), 0);
    EXPECT_EQ(RowOf("Downloaded run"), 1);
    // Our own connection writes next without clashing codes.
    const LONG mine = AddTest("/data/mine.zoz", "Mine");
    EXPECT_GT(mine, test.CODICE_PROVA);
    other.CloseTestDatabase();
}

TEST_F(RunManagerTest, HandOffListOpensTheFilesThereAndReportsTheMissingOnes) {
    const std::string a = TwoRunFile("DATA/a.zoz", "A");
    CQirFileListKjs& lists = m_app->m_kjsFiles;
    ASSERT_TRUE(lists.AppendOpenListEntry(platform::SplitPath(a).dir, "a.zoz"));
    ASSERT_TRUE(lists.AppendOpenListEntry(m_folder.File("DATA/"), "missing.zoz"));
    m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    EXPECT_FALSE(platform::PathIsFile(lists.GetOpenListPath())) << "deleted after its entries were handled";
    const auto boxes = BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("missing.zoz"), std::string::npos);
    EXPECT_EQ(boxes.back().find("a.zoz"), std::string::npos);
    // Without a list nothing happens.
    m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes.size());
}

TEST_F(RunManagerTest, CommandsFollowTheSelectionAndLoadUnloadWork) {
    const std::string path = TwoRunFile("DATA/two.zoz", "Two");
    AddTest(path, "Two runs");
    Tests().FillTestsAndRuns();
    ASSERT_EQ(Tests().GetItemCount(), 3);
    struct Expect {
        UINT id;
        bool enabled;
    };
    auto check = [&](const char* what, std::initializer_list<Expect> list) {
        for (const Expect& e : list)
            EXPECT_EQ(m_view->IsCommandEnabled(e.id) != 0, e.enabled) << what << ": command " << e.id;
    };
    Select({0});
    check("test row", {{ID_DATA_LOAD, true},
                       {ID_DATA_UNLOAD, false},
                       {ID_TEST_PROPERTIES, true},
                       {ID_TEST_EXPORT, true},
                       {ID_TEST_REMOVE, true},
                       {ID_TEST_SEND_MAIL, true},
                       {ID_TEST_IMPORT, true}});
    Select({1, 2});
    check("two rows", {{ID_DATA_LOAD, false}, {ID_TEST_PROPERTIES, false}, {ID_TEST_EXPORT, false}});
    Select({2});
    check("run row", {{ID_DATA_LOAD, true}, {ID_TEST_PROPERTIES, false}});
    m_view->OnLoad(); // run 2 only
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    ASSERT_EQ(Tests().GetRowImage(Tests().GetTreeItem(0)), kImageTestLoaded);
    EXPECT_EQ(Tests().GetRowImage(Tests().GetTreeItem(1)), kImageRun);
    EXPECT_EQ(Tests().GetRowImage(Tests().GetTreeItem(2)), kImageRunShown);
    // A hidden run of a loaded file: Load shows it, Unload is off, and Remove
    // and Export stay off because the file is loaded.
    Select({1});
    check("hidden run",
          {{ID_DATA_LOAD, true}, {ID_DATA_UNLOAD, false}, {ID_TEST_REMOVE, false}, {ID_TEST_EXPORT, false}});
    m_view->OnLoad();
    EXPECT_EQ(Tests().GetRowImage(Tests().GetTreeItem(1)), kImageRunShown);
    Select({0});
    check("loaded test", {{ID_DATA_LOAD, false}, {ID_DATA_UNLOAD, true}});
    // The keyboard: Delete on a loaded test unloads it.
    Tests().UserKey(VK_DELETE);
    EXPECT_EQ(m_doc->GetLoadedCount(), 0);
    // Double click on a run row loads that run.
    CRect r;
    Tests().GetSubItemRect(2, 1, LVIR_BOUNDS, &r);
    Tests().UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, CPoint(r.left + 3, r.top + 3));
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    EXPECT_EQ(Tests().GetItemCount(), 3) << "a double click never collapses a test";
}

TEST_F(RunManagerTest, RemoveAndExportRefuseATestWhoseFileIsLoadedWithItsRunsHidden) {
    const std::string path = TwoRunFile("DATA/busy.zoz", "Busy");
    const LONG code = AddTest(path, "Busy");
    Tests().FillTestsAndRuns();
    Select({1});
    m_view->OnLoad(); // run 1 shown, run 2 hidden
    Select({2});      // the hidden run: the file is loaded
    m_boxes.Answer(IDOK);
    m_view->OnRemove();
    EXPECT_EQ(CountRows("TAB_PROVE"), 1);
    EXPECT_EQ(CountRows("TAB_RUN", code), 2);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_NE(BoxTexts().back().find("unload it first"), std::string::npos);
    const std::string target = m_folder.File("exported.zoz");
    m_dialogs.AddSaveFile(target);
    m_view->OnExport();
    EXPECT_FALSE(platform::PathIsFile(target));
    // Unloaded, the test goes with its runs; the file stays on disk.
    m_doc->UnloadRun(0, -1);
    Select({0});
    m_boxes.Answer(IDCANCEL);
    m_view->OnRemove();
    EXPECT_EQ(CountRows("TAB_PROVE"), 1) << "cancelled";
    m_boxes.Answer(IDOK);
    m_view->OnRemove();
    EXPECT_EQ(CountRows("TAB_PROVE"), 0);
    EXPECT_EQ(CountRows("TAB_RUN"), 0);
    EXPECT_TRUE(platform::PathIsFile(path));
    EXPECT_EQ(Tests().GetItemCount(), 0);
}

// A loaded run's default texts reach it through the document: its next save
// writes them again instead of the empty texts it was loaded with.
TEST_F(RunManagerTest, DefaultTextsOfALoadedRunReachTheLoadedRun) {
    const std::string path = TwoRunFile("DATA/loaded.zoz", "Loaded", true);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const LONG code = AddTest(path, "Loaded");
    Tests().FillTestsAndRuns();
    ASSERT_EQ(CountRows("TAB_RUN", code), 2);
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(0).name), "Run 1");
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(1).notes), "Insert here your run comments.");
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0) << "the file holds them already";
    // A change elsewhere in the run is saved at the unload, with the defaults.
    tagZOZ_RUN record = m_doc->Slot(0).GetRunData().runs.at(0);
    record.pressure = 990.0f;
    ASSERT_TRUE(m_doc->SetRunRecord(0, 0, record));
    m_doc->UnloadRun(0, -1);
    ASSERT_EQ(m_doc->GetLoadedCount(), 0);
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, 1, 1, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(run.GetRunData().runs[0].pressure, 990.0f);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const tagZOZ_RUN& r = run.GetRunData().runs.at(static_cast<std::size_t>(i));
        EXPECT_EQ(ZozText(r.name), "Run " + std::to_string(i + 1));
        EXPECT_EQ(ZozText(r.notes), "Insert here your run comments.");
        EXPECT_EQ(ZozText(r.weatherNotes), "Insert here your weather information comments.");
        EXPECT_EQ(ZozText(r.text953), "Insert here your logger readings comments.");
    }
    const auto rows = m_app->m_testDatabase.Query(
        "SELECT NOME_RUN, NOTE_RUN, PRESSURE FROM TAB_RUN WHERE CODICE_PROVA = ? ORDER BY NUMERO_RUN",
        {CDBVariant(static_cast<std::int64_t>(code))});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].GetString(), "Run 1");
    EXPECT_EQ(rows[1][1].GetString(), "Insert here your run comments.");
    EXPECT_FLOAT_EQ(static_cast<float>(rows[0][2].GetDouble()), 990.0f);
}

// A loaded run with unsaved edits: the defaults go to its file alone (its
// edits stay unsaved), and the loaded run takes them too.
TEST_F(RunManagerTest, DefaultTextsOfARunWithUnsavedEditsWriteOnlyTheDefaults) {
    const std::string path = TwoRunFile("DATA/loaded.zoz", "Loaded", true);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    tagZOZ_RUN record = m_doc->Slot(0).GetRunData().runs.at(0);
    record.pressure = 990.0f;
    ASSERT_TRUE(m_doc->SetRunRecord(0, 0, record));
    const LONG code = AddTest(path, "Loaded");
    Tests().FillTestsAndRuns();
    ASSERT_EQ(CountRows("TAB_RUN", code), 2);
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, 1, 1, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(run.GetRunData().runs.at(0).name), "Run 1");
    EXPECT_NE(run.GetRunData().runs.at(0).pressure, 990.0f) << "the unsaved edit stays unsaved";
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 1);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).pressure, 990.0f);
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(1).name), "Run 2");
    EXPECT_TRUE(BoxTexts().empty());
}

// Defaults that cannot reach both the file and the rows reach neither: the
// file keeps its very bytes (a version-550 file too, which the write made
// version 600 before the commit was refused), no row is added, the user is
// told once, and the next fills try again.
TEST_F(RunManagerTest, RefusedDefaultsLeaveTheFileByteForByteAndAddNoRows) {
    CDatabase& db = m_app->m_testDatabase;
    int n = 0;
    for (const shelltest::SWriteRefusal& cause :
         shelltest::WriteRefusals(db, m_folder.File("DATA"), "INSERT"))
        for (int version : {600, 550}) {
            SCOPED_TRACE(std::string(cause.what) + ", " + std::to_string(version));
            const std::string relative = "DATA/f" + std::to_string(n++) + ".zoz";
            const std::string path =
                version == 600
                    ? TwoRunFile(relative, "Defaults", true)
                    : m_folder.dir.Write(relative, testsupport::BuildRunFile(testsupport::SmallRun(550)));
            const LONG code = AddTest(path, "Defaults");
            std::vector<unsigned char> before, after;
            ASSERT_TRUE(platform::ReadWholeFile(path, before));
            const std::size_t boxes = BoxTexts().size();
            cause.make();
            Tests().FillTestsAndRuns();
            platform::ui::ProcessPendingEvents();
            Tests().FillTestsAndRuns();
            platform::ui::ProcessPendingEvents();
            cause.undo();
            ASSERT_TRUE(platform::ReadWholeFile(path, after));
            EXPECT_TRUE(after == before) << "the file's very bytes";
            EXPECT_EQ(CountRows("TAB_RUN", code), 0);
            ASSERT_EQ(BoxTexts().size(), boxes + 1) << "told once";
            EXPECT_NE(BoxTexts().back().find("could not be added"), std::string::npos);
            EXPECT_NE(BoxTexts().back().find(path), std::string::npos);
            if (std::string(cause.what) == "read-only folder") // the system's reason is named
                EXPECT_NE(BoxTexts().back().find(std::strerror(EACCES)), std::string::npos);
            // The cause gone, the next fill writes both.
            Tests().FillTestsAndRuns();
            EXPECT_GT(CountRows("TAB_RUN", code), 0);
            CQirGestioneZOZrunlap run;
            LONG error = 0;
            ASSERT_TRUE(run.LoadRun(path, 1, 1, 0, &error, m_app->GetUnitSettings()));
            EXPECT_EQ(ZozText(run.GetRunData().runs.at(0).name), "Run 1");
            db.ExecuteSQL("DELETE FROM TAB_PROVE");
            db.ExecuteSQL("DELETE FROM TAB_RUN");
        }
}

// The Run manager made active five times while another program holds the
// tests database and a test has no run rows yet: no activation waits for the
// lock (each would wait the connection's busy time-out, 15 s, when it did),
// nothing is told, and the rows come once the database is free.
TEST_F(RunManagerTest, ActivationsWithTheDatabaseHeldDoNotWait) {
    CDatabase& db = m_app->m_testDatabase;
    ASSERT_EQ(db.GetBusyTimeout(), CDatabase::kBusyTimeoutMs);
    const std::string path = TwoRunFile("DATA/held.zoz", "Held", true);
    const LONG code = AddTest(path, "Held");
    std::vector<unsigned char> before, after;
    ASSERT_TRUE(platform::ReadWholeFile(path, before));
    CDatabase holder;
    holder.OpenFile(db.GetDatabasePath());
    ASSERT_TRUE(holder.BeginTrans());
    holder.ExecuteSQL("UPDATE TAB_PROVE SET NOME_PROVA = NOME_PROVA", {});
    const long waits = db.GetLockWaits();
    for (int i = 0; i < 5; ++i) {
        m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
        platform::ui::ProcessPendingEvents();
    }
    EXPECT_EQ(db.GetLockWaits(), waits) << "not one wait for the lock";
    EXPECT_EQ(db.GetBusyTimeout(), CDatabase::kBusyTimeoutMs) << "the connection's own wait is back";
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(CountRows("TAB_RUN", code), 0);
    ASSERT_TRUE(platform::ReadWholeFile(path, after));
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(Tests().HasTimer(CXSuperGridCtrlProveRun::kRetryTimer)) << "tried again later";
    // While the database stays held, the timer leaves the grid (and what the
    // user selected there) alone.
    const int fills = Tests().m_nFillCount;
    Tests().OnTimer(CXSuperGridCtrlProveRun::kRetryTimer);
    EXPECT_EQ(Tests().m_nFillCount, fills);
    EXPECT_TRUE(Tests().HasTimer(CXSuperGridCtrlProveRun::kRetryTimer));
    holder.Rollback();
    holder.Close();
    Tests().OnTimer(CXSuperGridCtrlProveRun::kRetryTimer);
    EXPECT_EQ(CountRows("TAB_RUN", code), 2);
    EXPECT_EQ(RowOf("Run 1"), 1);
    EXPECT_FALSE(Tests().HasTimer(CXSuperGridCtrlProveRun::kRetryTimer));
}

TEST_F(RunManagerTest, MissingRunRowsAreAddedAllOrNone) {
    const std::string path = TwoRunFile("DATA/pair.zoz", "Pair");
    const LONG code = AddTest(path, "Pair");
    // The next run code after this row is the largest a code can be: the
    // second run of the file cannot get a code.
    m_app->m_testDatabase.ExecuteSQL("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN) "
                                     "VALUES (2147483646, 999, 1, 'x')");
    Tests().FillTestsAndRuns();
    platform::ui::ProcessPendingEvents(); // the fill's boxes come when the program is idle
    EXPECT_EQ(CountRows("TAB_RUN", code), 0) << "no half set of runs";
    EXPECT_EQ(Tests().GetItemCount(), 1) << "the test is listed without runs";
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts().back().find("could not be added"), std::string::npos);
    // The next fill (the program made active again) tries again without a word.
    m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(CountRows("TAB_RUN", code), 0);
    EXPECT_EQ(BoxTexts().size(), 1u);
    // Once codes are free again the next fill adds both.
    m_app->m_testDatabase.ExecuteSQL("DELETE FROM TAB_RUN WHERE CODICE_PROVA = 999");
    Tests().FillTestsAndRuns();
    EXPECT_EQ(CountRows("TAB_RUN", code), 2);
    EXPECT_EQ(Tests().GetItemCount(), 3);
}

// Answering a box makes the program active again, which refills the grid (as
// the main frame's activation does); the refill must not show the box again.
class ActivatingBoxes : public platform::IMessageBoxHandler {
public:
    explicit ActivatingBoxes(std::function<void()> activate) : m_activate(std::move(activate)) {}
    int Show(const platform::MessageBoxRequest& box) override {
        texts.push_back(box.text);
        // The bound only keeps a broken fill from going on for ever.
        if (texts.size() < 20) m_activate();
        return IDOK;
    }
    std::vector<std::string> texts;

private:
    std::function<void()> m_activate;
};

TEST_F(RunManagerTest, UnreadableRunFilesAreNamedOnceWithTheirTestAndNotOnActivation) {
    const std::string missing = m_folder.File("DATA/moved away.zoz");
    const std::string damaged = m_folder.File("DATA/damaged.zoz");
    // Files as a user has them: last written a while ago.
    auto writeOld = [](const std::string& path, const std::vector<unsigned char>& bytes) {
        ASSERT_TRUE(platform::AtomicRewrite(path, bytes));
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(1));
    };
    writeOld(damaged, std::vector<unsigned char>(300, 0x5A));
    const LONG movedAway = AddTest(missing, "Moved away");
    // The older-database import brings tests over without a file name.
    m_app->m_testDatabase.ExecuteSQL(
        "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE) "
        "VALUES ((SELECT COALESCE(MAX(CODICE_PROVA), 0) + 1 FROM TAB_PROVE), 'No file name', '', ?)",
        {CDBVariant(m_folder.File("DATA/"))});
    AddTest(damaged, "Damaged");
    ActivatingBoxes boxes([&] { m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr); });
    {
        platform::ScopedMessageBoxHandler scope(boxes);
        const int fills = Tests().m_nFillCount;
        Tests().FillTestsAndRuns();
        EXPECT_TRUE(boxes.texts.empty()) << "no box while the grid is being filled";
        platform::ui::ProcessPendingEvents();
        // One box per file (the newest test first), naming the test, the
        // reason and the file; each answer's refill ran afterwards and showed
        // nothing new.
        ASSERT_EQ(boxes.texts.size(), 3u);
        const std::string notThere = "Unable to open file (file path or name do not exist).";
        const struct {
            const char* test;
            std::string path;
            std::string reason; // empty: the run-data error text
        } expected[] = {
            {"Damaged", damaged, ""},
            {"No file name", m_folder.File("DATA/"), notThere},
            {"Moved away", missing, notThere},
        };
        for (std::size_t i = 0; i < boxes.texts.size(); ++i) {
            const std::string& text = boxes.texts[i];
            SCOPED_TRACE(text);
            const std::string head = std::string("The runs of the test '") + expected[i].test +
                                     "' could not be read from its file.\n";
            ASSERT_EQ(text.rfind(head, 0), 0u);
            const std::size_t pathAt = text.rfind('\n');
            const std::string reason = text.substr(head.size(), pathAt - head.size());
            if (expected[i].reason.empty())
                EXPECT_FALSE(reason.empty());
            else
                EXPECT_EQ(reason, expected[i].reason);
            EXPECT_EQ(text.substr(pathAt + 1), expected[i].path);
        }
        EXPECT_EQ(Tests().m_nFillCount, fills + 2)
            << "the refills asked for by the answers ran as one, after the fill";
        EXPECT_EQ(Tests().GetItemCount(), 3) << "every test is listed, without runs";
        // Activation after activation: nothing is shown or opened again.
        const int opens = Tests().m_nRunFileOpens;
        for (int i = 0; i < 3; ++i) {
            m_view->OnUpdate(nullptr, kHintDatabaseChanged, nullptr);
            platform::ui::ProcessPendingEvents();
        }
        EXPECT_EQ(boxes.texts.size(), 3u);
        EXPECT_EQ(Tests().m_nRunFileOpens, opens);
        EXPECT_EQ(Tests().GetItemCount(), 3);
    }
    platform::SetMessageBoxHandler(&m_boxes);
    // A file that changes is tried again: still damaged, it is named again
    // (once); one that appears and reads gets its runs without a word.
    writeOld(damaged, std::vector<unsigned char>(400, 0xA5));
    TwoRunFile("DATA/moved away.zoz", "Back again");
    Tests().FillTestsAndRuns();
    platform::ui::ProcessPendingEvents();
    Tests().FillTestsAndRuns();
    platform::ui::ProcessPendingEvents();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("'Damaged'"), std::string::npos);
    EXPECT_EQ(CountRows("TAB_RUN", movedAway), 2) << "the runs of the file that came back";
    // Damaged again after it once read: the runs are in the database, the file is not opened.
    writeOld(missing, std::vector<unsigned char>(300, 0x5A));
    const int opens = Tests().m_nRunFileOpens;
    Tests().FillTestsAndRuns();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(Tests().m_nRunFileOpens, opens);
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(RunManagerTest, PropertiesUpdateTheRowAndTheFileAndKeepHiddenFields) {
    const std::string path = TwoRunFile("DATA/props.zoz", "Before");
    const LONG code = AddTest(path, "Before");
    const LONG cup = AddLookup("TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO", "Cup");
    Tests().FillTestsAndRuns();
    auto answer = [cup](const std::string& name) {
        return [cup, name](tagTEST_PROPERTIES& p) {
            p.testName = name;
            p.comments = "New comments";
            p.championship = "Cup";
            p.CODICE_CAMPIONATO = cup;
            p.CODICE_PISTA = 3;
            p.CODICE_PILOTA = 4;
            p.CODICE_VEICOLO = 5;
            return IDOK;
        };
    };
    auto row = [&] {
        tagPROVA_DB t;
        t.CODICE_PROVA = code;
        EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&t, -11, nullptr), 1);
        return t;
    };
    auto fileTestName = [&] {
        CQirGestioneZOZrunlap run;
        LONG error = 0;
        EXPECT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
        return ZozText(run.GetRunData().testInfo.testName);
    };
    // A file that is not loaded.
    m_properties.answers.push_back(answer("After"));
    Select({0});
    m_view->OnProperties();
    ASSERT_EQ(m_properties.shown.size(), 1u);
    EXPECT_EQ(m_properties.shown[0].testName, "Before");
    EXPECT_EQ(m_properties.shown[0].presetChampionship, -1);
    tagPROVA_DB t = row();
    EXPECT_EQ(t.NOME_PROVA, "After");
    EXPECT_EQ(t.COMMENTO, "New comments");
    EXPECT_EQ(t.CODICE_CAMPIONATO, cup);
    EXPECT_EQ(t.CODICE_TIPOPROVA, 7) << "not shown, not cleared";
    EXPECT_EQ(t.NOME_MAPPA, "map-7") << "not shown, not cleared";
    EXPECT_EQ(fileTestName(), "After");
    EXPECT_EQ(Tests().GetItemText(0, 0), "After");
    // A loaded file: its slot, its file and its row.
    Select({0});
    m_view->OnLoad();
    m_properties.answers.push_back(answer("Loaded after"));
    Select({0});
    m_view->OnProperties();
    ASSERT_EQ(m_properties.shown.size(), 2u);
    EXPECT_EQ(m_properties.shown[1].presetChampionship, cup);
    EXPECT_EQ(row().NOME_PROVA, "Loaded after");
    EXPECT_EQ(row().NOME_MAPPA, "map-7");
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().testInfo.testName), "Loaded after");
    EXPECT_EQ(fileTestName(), "Loaded after");
    // Cancel changes nothing; a missing file offers removal.
    Select({0});
    m_view->OnProperties();
    EXPECT_EQ(row().NOME_PROVA, "Loaded after");
    m_doc->UnloadRun(0, -1);
    std::filesystem::remove(path);
    Select({0});
    m_boxes.Answer(IDNO);
    m_view->OnProperties();
    EXPECT_EQ(CountRows("TAB_PROVE"), 1);
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDOK);
    m_view->OnProperties();
    EXPECT_EQ(CountRows("TAB_PROVE"), 0);
}

// Test properties that cannot reach both the run file and the test's row
// reach neither, for a loaded run and for one that is not: with the tests
// database held, the row's update or its commit refused, a full disk or the
// run's folder read-only, the user is told once, the dialog comes back with
// what was typed, the file keeps its very bytes and the row its values; after
// Cancel the loaded run, the grid and the file still show the old test, and
// unloading writes and tells nothing. Once the cause is gone, OK reaches both.
TEST_F(RunManagerTest, RefusedTestPropertiesReachNeitherFileNorRow) {
    CDatabase& db = m_app->m_testDatabase;
    db.SetBusyTimeout(100);
    std::vector<shelltest::SWriteRefusal> causes =
        shelltest::WriteRefusals(db, m_folder.File("DATA"), "UPDATE", "TAB_PROVE");
    causes.push_back(shelltest::DatabaseHeld(db));
    causes.push_back({"row update refused",
                      [&db] {
                          db.ExecuteSQL("CREATE TRIGGER refuse_tests BEFORE UPDATE ON TAB_PROVE "
                                        "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
                      },
                      [&db] { db.ExecuteSQL("DROP TRIGGER refuse_tests"); }});
    const std::string path = TwoRunFile("DATA/props.zoz", "Before");
    const LONG code = AddTest(path, "Before");
    Tests().FillTestsAndRuns();
    auto row = [&] {
        tagPROVA_DB t;
        t.CODICE_PROVA = code;
        EXPECT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&t, -11, nullptr), 1);
        return t;
    };
    auto typed = [](const std::string& name) {
        return [name](tagTEST_PROPERTIES& p) {
            p.testName = name;
            p.comments = "Typed comments";
            return IDOK;
        };
    };
    for (bool loaded : {false, true})
        for (const shelltest::SWriteRefusal& cause : causes) {
            SCOPED_TRACE(std::string(loaded ? "loaded, " : "not loaded, ") + cause.what);
            if (loaded) {
                Select({0});
                m_view->OnLoad();
                ASSERT_EQ(m_doc->GetLoadedCount(), 1);
            }
            const std::string bytes = testsupport::TempDir::Read(path);
            const tagPROVA_DB before = row();
            const std::size_t boxes = BoxTexts().size();
            m_properties.shown.clear();
            m_properties.answers.push_back(typed("Typed"));
            // Shown again with what was typed: the user cancels.
            m_properties.answers.push_back([](tagTEST_PROPERTIES&) { return IDCANCEL; });
            cause.make();
            Select({0});
            m_view->OnProperties();
            cause.undo();
            ASSERT_EQ(BoxTexts().size(), boxes + 1) << "told once";
            EXPECT_NE(BoxTexts().back().find(path), std::string::npos);
            ASSERT_EQ(m_properties.shown.size(), 2u) << "the dialog came back";
            EXPECT_EQ(m_properties.shown[1].testName, "Typed");
            EXPECT_EQ(m_properties.shown[1].comments, "Typed comments");
            EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes) << "the file's very bytes";
            EXPECT_EQ(row().NOME_PROVA, before.NOME_PROVA);
            EXPECT_EQ(row().COMMENTO, before.COMMENTO);
            EXPECT_EQ(Tests().GetItemText(0, 0), before.NOME_PROVA);
            if (loaded) {
                EXPECT_EQ(m_doc->Slot(0).GetTestName(), "Before") << "the run in memory is the file again";
                EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
                m_doc->UnloadRun(0, -1);
                EXPECT_EQ(m_doc->GetLoadedCount(), 0);
                EXPECT_EQ(BoxTexts().size(), boxes + 1) << "nothing more at unload";
                EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes);
            }
        }
    EXPECT_EQ(Tests().GetItemText(0, 0), "Before");
    // The causes gone, OK reaches the file and the row, loaded or not.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "not loaded");
        const std::string name = loaded ? "After, loaded" : "After";
        if (loaded) {
            Select({0});
            m_view->OnLoad();
        }
        m_properties.answers.push_back(typed(name));
        Select({0});
        m_view->OnProperties();
        EXPECT_EQ(row().NOME_PROVA, name);
        CQirGestioneZOZrunlap run;
        LONG error = 0;
        ASSERT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
        EXPECT_EQ(ZozText(run.GetRunData().testInfo.testName), name);
    }
    for (const auto& f : std::filesystem::directory_iterator(m_folder.File("DATA")))
        EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
}

// The Properties of a run loaded through another spelling of its folder (a
// link to it) reach the test's row the user chose as well as the file: the
// row is the one selected, not one looked up by the text of the loaded path.
TEST_F(RunManagerTest, PropertiesOfARunLoadedThroughALinkedFolderReachItsTestRow) {
    const std::string path = TwoRunFile("DATA/linked.zoz", "Before");
    const LONG code = AddTest(path, "Before");
    ASSERT_EQ(::symlink(m_folder.File("DATA").c_str(), m_folder.File("LINKED").c_str()), 0);
    ASSERT_TRUE(m_doc->LoadRun(m_folder.File("LINKED/linked.zoz"), -1));
    Tests().FillTestsAndRuns();
    m_properties.answers.push_back([](tagTEST_PROPERTIES& p) {
        p.testName = "After";
        p.comments = "Typed comments";
        return IDOK;
    });
    Select({0});
    m_view->OnProperties();
    ASSERT_EQ(m_properties.shown.size(), 1u);
    EXPECT_EQ(m_doc->Slot(0).GetTestName(), "After");
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
    EXPECT_EQ(ZozText(run.GetRunData().testInfo.testName), "After");
    tagPROVA_DB row;
    row.CODICE_PROVA = code;
    ASSERT_EQ(m_app->m_testDatabase.m_pDbProve->FindRecord(&row, -11, nullptr), 1);
    EXPECT_EQ(row.NOME_PROVA, "After") << "the file took the name, the test's row must too";
    EXPECT_EQ(row.COMMENTO, "Typed comments");
}

// Test properties whose file could not be put back after the row's commit
// was refused (kept in memory where there are no hard links, the disk full by
// then): the file holds the new test and the row the old one. The user is
// told so, and that the next load brings the row along; the user cancels the
// dialog brought back, and the next load through the Run manager does.
TEST_F(RunManagerTest, TestPropertiesWhoseFileCouldNotGoBackAreToldAndTheNextLoadBringsTheRow) {
    CQirGestioneDBProveTrelvo& db = m_app->m_testDatabase;
    const std::string path = TwoRunFile("DATA/ahead.zoz", "Before");
    const LONG code = AddTest(path, "Before");
    Tests().FillTestsAndRuns();
    auto testRow = [&] {
        tagPROVA_DB t;
        t.CODICE_PROVA = code;
        EXPECT_EQ(db.m_pDbProve->FindRecord(&t, -11, nullptr), 1);
        return t;
    };
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "not loaded");
        const std::string name = loaded ? "Typed, loaded" : "Typed";
        if (loaded) {
            Select({0});
            m_view->OnLoad();
            ASSERT_EQ(m_doc->GetLoadedCount(), 1);
        }
        const std::string before = testRow().NOME_PROVA;
        const std::size_t boxes = BoxTexts().size();
        const std::uint64_t size = testsupport::TempDir::Read(path).size();
        platform::SimulateFolderWithoutLinks(m_folder.File("DATA"));
        platform::SimulateFullDisk(m_folder.File("DATA"), 2 * size);
        const std::function<void()> lift = shelltest::RefuseRunCommits(db, "UPDATE", "TAB_PROVE");
        m_properties.shown.clear();
        m_properties.answers.push_back([name](tagTEST_PROPERTIES& p) {
            p.testName = name;
            p.comments = name + " comments";
            return IDOK;
        });
        m_properties.answers.push_back([&](tagTEST_PROPERTIES&) {
            // The causes gone, the user lets the dialog go.
            lift();
            platform::SimulateFullDisk("", 0);
            platform::SimulateFolderWithoutLinks("");
            return IDCANCEL;
        });
        Select({0});
        m_view->OnProperties();
        ASSERT_EQ(BoxTexts().size(), boxes + 1) << "told once";
        const std::string told = BoxTexts().back();
        EXPECT_NE(told.find("The run file holds the changes; the tests database takes them when the file is "
                            "loaded again."),
                  std::string::npos)
            << told;
        ASSERT_EQ(m_properties.shown.size(), 2u) << "the dialog came back";
        EXPECT_EQ(m_properties.shown[1].testName, name);
        EXPECT_EQ(testRow().NOME_PROVA, before) << "the row's commit was refused";
        CQirGestioneZOZrunlap run;
        LONG error = 0;
        ASSERT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
        EXPECT_EQ(ZozText(run.GetRunData().testInfo.testName), name) << "the file could not go back";
        // The next load, through the Run manager.
        if (loaded) {
            Select({0});
            m_view->OnUnload();
            ASSERT_EQ(m_doc->GetLoadedCount(), 0);
        }
        Select({0});
        m_view->OnLoad();
        ASSERT_EQ(m_doc->GetLoadedCount(), 1);
        EXPECT_EQ(testRow().NOME_PROVA, name);
        EXPECT_EQ(testRow().COMMENTO, name + " comments");
        EXPECT_EQ(Tests().GetItemText(0, 0), name) << "the grid shows the row brought in line";
        m_doc->UnloadRun(0, -1);
        EXPECT_EQ(BoxTexts().size(), boxes + 1) << "nothing more told";
    }
}

// The values a killed test properties write leaves, step by step, and what
// the next load through the Run manager makes of them.
struct SKillStep {
    ERunRowsStep step;
    const char* what;
    bool fileNew, rowNew; // what the file and the row hold once killed there
};

// Test properties killed at each step of their write (the program stopped
// from within the step, in a process of its own, on a file loaded or not):
// the file and the test's row are each either as they were or as typed, and
// after the next load through the Run manager they agree: the name, the
// comment and the vehicle (its code names the file's vehicle). Nothing is
// told, and nothing the write left hidden beside the file stays.
TEST_F(RunManagerTest, TestPropertiesKilledAtEachStepAgreeWithTheirFileAfterTheNextLoad) {
    CQirGestioneDBProveTrelvo& db = m_app->m_testDatabase;
    const LONG kart1 = AddLookup("TAB_VEICOLI", "CODICE_VEICOLO", "NOME_VEICOLO", "Kart 1");
    const LONG kart2 = AddLookup("TAB_VEICOLI", "CODICE_VEICOLO", "NOME_VEICOLO", "Kart 2");
    const SKillStep steps[] = {
        {ERunRowsStep::kTransactionBegun, "transaction begun", false, false},
        {ERunRowsStep::kRowsWritten, "row written", false, false},
        {ERunRowsStep::kFileKept, "file kept aside", false, false},
        {ERunRowsStep::kFileReplaced, "file replaced", true, false},
        {ERunRowsStep::kCommitted, "committed", true, true},
    };
    std::printf("%-18s %-10s %-14s %-14s %s\n", "killed at", "loaded", "file before", "row before",
                "after the load");
    int n = 0;
    for (bool loaded : {false, true})
        for (const SKillStep& k : steps) {
            SCOPED_TRACE(std::string(k.what) + (loaded ? ", loaded" : ", not loaded"));
            db.ExecuteSQL("DELETE FROM TAB_RUN");
            db.ExecuteSQL("DELETE FROM TAB_PROVE");
            const std::string path = TwoRunFile("DATA/killed" + std::to_string(n++) + ".zoz", "Before");
            const LONG code = AddTest(path, "Before");
            db.ExecuteSQL(
                "UPDATE TAB_PROVE SET COMMENTO = 'Comment', CODICE_VEICOLO = ? WHERE CODICE_PROVA = ?",
                {CDBVariant(static_cast<std::int64_t>(kart1)), CDBVariant(static_cast<std::int64_t>(code))});
            Tests().FillTestsAndRuns(); // the run rows, as the Run manager makes them
            {
                testsupport::CChildTestRun writer(
                    "RunManagerKills.WriteTestPropertiesUntilKilled",
                    {"FENNO_KILLED_PROGRAM_FOLDER=" + m_folder.Path(),
                     "FENNO_KILL_STEP=" + std::to_string(static_cast<int>(k.step)),
                     "FENNO_KILL_LOADED=" + std::string(loaded ? "1" : "0"),
                     "FENNO_KILL_VEHICLE=" + std::to_string(kart2)});
                EXPECT_EQ(writer.Next(), 'k') << "the writer reached the step";
                EXPECT_EQ(writer.Wait(), -1) << "killed, not ended";
            }
            auto fileTexts = [&] {
                CQirGestioneZOZrunlap run;
                LONG error = 0;
                EXPECT_TRUE(run.LoadRun(path, 0, 0, 0, &error, m_app->GetUnitSettings()));
                const tagZOZ_TESTINFO& info = run.GetRunData().testInfo;
                return std::vector<std::string>{ZozText(info.testName), ZozText(info.comment),
                                                ZozText(info.vehicle)};
            };
            auto rowTexts = [&] {
                const auto rows =
                    db.Query("SELECT NOME_PROVA, COMMENTO, (SELECT NOME_VEICOLO FROM TAB_VEICOLI "
                             "WHERE CODICE_VEICOLO = TAB_PROVE.CODICE_VEICOLO) FROM TAB_PROVE "
                             "WHERE CODICE_PROVA = ?",
                             {CDBVariant(static_cast<std::int64_t>(code))});
                EXPECT_EQ(rows.size(), 1u);
                std::vector<std::string> texts;
                for (const auto& cell : rows.at(0))
                    texts.push_back(cell.GetType() == CDBVariant::DBVT_STRING ? cell.GetString() : "?");
                return texts;
            };
            const std::vector<std::string> typed = {"Killed", "Killed comments", "Kart 2"};
            const std::vector<std::string> was = {"Before", "Comment", "Kart 1"};
            const std::vector<std::string> fileBefore = fileTexts(), rowBefore = rowTexts();
            EXPECT_EQ(fileBefore, k.fileNew ? typed : was);
            EXPECT_EQ(rowBefore, k.rowNew ? typed : was);
            // The next load, as the user starts it in the Run manager.
            const std::size_t boxes = BoxTexts().size();
            Tests().FillTestsAndRuns();
            Select({0});
            m_view->OnLoad();
            ASSERT_EQ(m_doc->GetLoadedCount(), 1);
            EXPECT_EQ(rowTexts(), fileTexts()) << "file and row agree";
            EXPECT_EQ(fileTexts(), fileBefore) << "the file decides";
            EXPECT_EQ(BoxTexts().size(), boxes) << ::testing::PrintToString(BoxTexts());
            m_doc->UnloadRun(0, -1);
            for (const auto& f : std::filesystem::directory_iterator(m_folder.File("DATA")))
                EXPECT_NE(f.path().filename().string().front(), '.') << f.path();
            std::printf("%-18s %-10s %-14s %-14s %s\n", k.what, loaded ? "yes" : "no", fileBefore[0].c_str(),
                        rowBefore[0].c_str(), rowTexts() == fileTexts() ? "agree" : "APART");
        }
}

// The program of TestPropertiesKilledAtEachStepAgreeWithTheirFileAfterTheNextLoad:
// the Run manager over the test's program folder writes test properties
// (a new name, comment and vehicle) and is killed from within the step named.
class PropertiesWriter : public RunManagerTest {
public:
    void TestBody() override {}
    void Run() {
        const char* folder = std::getenv("FENNO_KILLED_PROGRAM_FOLDER");
        const char* step = std::getenv("FENNO_KILL_STEP");
        const char* loaded = std::getenv("FENNO_KILL_LOADED");
        const char* vehicle = std::getenv("FENNO_KILL_VEHICLE");
        ASSERT_TRUE(folder && step && loaded && vehicle);
        const testsupport::ScopedEnv programFolder("FENNO_PROGRAM_FOLDER", folder);
        SetUp();
        if (std::string(loaded) == "1") {
            Select({0});
            m_view->OnLoad();
            ASSERT_EQ(m_doc->GetLoadedCount(), 1);
        }
        const LONG vehicleCode = std::atol(vehicle);
        m_properties.answers.push_back([vehicleCode](tagTEST_PROPERTIES& p) {
            p.testName = "Killed";
            p.comments = "Killed comments";
            p.vehicle = "Kart 2";
            p.CODICE_VEICOLO = vehicleCode;
            return IDOK;
        });
        const int killAt = std::atoi(step);
        SetRunRowsStepObserver([killAt](ERunRowsStep reached) {
            if (static_cast<int>(reached) != killAt) return;
            const char c = 'k';
            if (::write(3, &c, 1) == 1) ::kill(::getpid(), SIGKILL);
        });
        Select({0});
        m_view->OnProperties();
        SetRunRowsStepObserver(nullptr);
        ADD_FAILURE() << "the write ended without reaching the step";
        TearDown();
    }
};

FENNO_CHILD_BODY(RunManagerKills, WriteTestPropertiesUntilKilled) {
    PropertiesWriter writer;
    writer.Run();
}

TEST_F(RunManagerTest, RightClickMenuShowsTheStatesAndRunsTheChoice) {
    const std::string path = TwoRunFile("DATA/menu.zoz", "Menu");
    AddTest(path, "Menu");
    Tests().FillTestsAndRuns();
    Select({0});
    std::vector<std::pair<UINT, bool>> states;
    SetPopupMenuTracker([&](CMenu& menu, CPoint) {
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = menu.GetMenuItemID(i);
            states.push_back({id, (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0});
        }
        return ID_DATA_LOAD;
    });
    CRect r;
    Tests().GetSubItemRect(0, 1, LVIR_BOUNDS, &r);
    Tests().UserMouse(WM_RBUTTONDOWN, MK_RBUTTON, CPoint(r.left + 2, r.top + 2));
    SetPopupMenuTracker(nullptr);
    const std::vector<std::pair<UINT, bool>> expected = {{ID_DATA_LOAD, true},       {ID_DATA_UNLOAD, false},
                                                         {ID_TEST_PROPERTIES, true}, {ID_TEST_IMPORT, true},
                                                         {ID_TEST_EXPORT, true},     {ID_TEST_REMOVE, true}};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
}

TEST_F(RunManagerTest, LayoutKeepsTheChampionshipsGridNarrow) {
    for (int width : {600, 1100}) {
        m_view->MoveWindow(0, 0, width, 400);
        CRect champs, tests;
        Champs().GetWindowRect(&champs);
        Tests().GetWindowRect(&tests);
        EXPECT_EQ(champs.Width(), 200);
        EXPECT_EQ(tests.Width(), width - 207);
        EXPECT_EQ(tests.left - champs.left, 205);
    }
}

TEST_F(RunManagerTest, ScreenshotWithAFewHundredTests) {
    const LONG cup = AddLookup("TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO", "Winter Cup");
    const LONG track = AddLookup("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA", "Lonato");
    AddLookup("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA", "Adria");
    AddManyTests(300);
    m_app->m_testDatabase.ExecuteSQL(
        "UPDATE TAB_PROVE SET CODICE_CAMPIONATO = ?, CODICE_PISTA = ? WHERE CODICE_PROVA < 1100",
        {CDBVariant(static_cast<std::int64_t>(cup)), CDBVariant(static_cast<std::int64_t>(track))});
    Champs().Refresh();
    Champs().ExpandItem(Champs().GetTreeItem(1), 1);
    Tests().FillTestsAndRuns();
    EXPECT_EQ(Tests().GetItemCount(), 900);
    Select({4});
    platform::ui::ProcessPendingEvents();
    const std::string png = testsupport::UiOutputFolder() + "/run-manager.png";
    ASSERT_TRUE(m_parent->SavePicture(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

} // namespace
} // namespace rmtest
