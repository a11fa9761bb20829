#include "analysis/shell/TrelvoDocSlots.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "analysis/rundata/SaveBackup.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/SimulatedDisk.h"
#include "platform/db/Database.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/UiTestSupport.h"

namespace {

using namespace trelvo;
using shelltest::FakeCombo;
using shelltest::FakeTabs;
using shelltest::ProgramFolder;
using shelltest::RecordingViews;
using shelltest::ScriptedDialogs;

// The run records of a run file as a fresh reader finds them on disk.
std::vector<tagZOZ_RUN> RunRecordsOnDisk(const std::string& path) {
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    const BYTE units[3] = {0, 0, 0};
    EXPECT_TRUE(run.LoadRun(path, TRUE, FALSE, FALSE, &error, units)) << path << " " << error;
    return run.GetRunData().runs;
}

class DocSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.OpenDatabases());
        m_doc = std::make_unique<CTrelvoDocSlots>(m_app, &m_views, &m_dialogs);
    }
    void TearDown() override { m_doc.reset(); }

    std::vector<std::string> BoxTexts() const { return testsupport::BoxTexts(m_boxes); }
    LONG AddTestRows(const std::string& path, const std::vector<LONG>& runIds,
                     const std::function<void(tagRUN_DB&)>& fill = {}) {
        return shelltest::AddTestRows(m_app, path, runIds, fill);
    }
    tagRUN_DB RunRow(LONG test, LONG runId) { return shelltest::RunRow(m_app, test, runId); }

    ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    CTrelvoAppCore m_app;
    RecordingViews m_views;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<CTrelvoDocSlots> m_doc;
};

// A run loaded through another spelling of its folder (a link to it, a
// ".." in its path) is the same file its test's rows were made for: an edit
// reaches those rows with the file, and a load brings stale ones in line.
TEST_F(DocSlotsTest, RunInformationReachesTheRowsWhateverSpellingTheRunWasLoadedThrough) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_EQ(::symlink(m_folder.File("DATA").c_str(), m_folder.File("LINKED").c_str()), 0);
    ASSERT_TRUE(platform::CreateFolder(m_folder.File("OTHER")));
    float humidity = 50.0f;
    for (const char* spelling : {"LINKED/two.zoz", "OTHER/../DATA/two.zoz"}) {
        SCOPED_TRACE(spelling);
        ASSERT_TRUE(m_doc->LoadRun(m_folder.File(spelling), -1));
        humidity += 1.0f;
        const std::string typed = std::to_string(static_cast<int>(humidity));
        m_dialogs.weather = [typed](tagWEATHER_TEXTS& t) { t.humidity = typed; };
        EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 1);
        EXPECT_FLOAT_EQ(RunRow(test, 1).HUMIDITY, humidity);
        m_doc->UnloadRun(0, -1);
        // A row left behind (a kill before the commit) follows the file at the next load.
        m_app.m_testDatabase.ExecuteSQL("UPDATE TAB_RUN SET HUMIDITY = 1 WHERE CODICE_PROVA = ?",
                                        {CDBVariant(static_cast<std::int64_t>(test))});
        ASSERT_TRUE(m_doc->LoadRun(m_folder.File(spelling), -1));
        EXPECT_FLOAT_EQ(RunRow(test, 1).HUMIDITY, humidity);
        m_doc->UnloadRun(0, -1);
    }
}

TEST_F(DocSlotsTest, GeneratedRunsFillTheFourSlotsAndTheFifthIsRefused) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(
            m_folder.GeneratedRun("DATA/run" + std::to_string(i) + ".zoz", "Test " + std::to_string(i)));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_doc->LoadRun(paths[static_cast<std::size_t>(i)], -1))
            << i << " " << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(m_doc->m_nCurrentSlot, i);
        EXPECT_EQ(m_doc->m_nCurrentRunIndex, 0);
        EXPECT_EQ(m_doc->m_nCurrentRunId, 1);
        EXPECT_EQ(m_doc->Slot(i).GetRunSummaries().at(0).shown, 1);
    }
    EXPECT_EQ(m_doc->m_nLoadedCount, 4);
    EXPECT_EQ(m_doc->GetLoadedCount(), 4);
    EXPECT_EQ(m_doc->FindFreeSlot(), 4);
    EXPECT_EQ(m_doc->GetTotalLapCount(), 4);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>(4, kHintRunsLoaded));
    EXPECT_EQ(std::vector<SHORT>(m_views.ensured.begin(), m_views.ensured.begin() + 3),
              (std::vector<SHORT>{kViewKindSplitAnalysis, kViewKindRunLaps, kViewKindRunLoaded}));
    EXPECT_EQ(m_views.waits, 0);

    EXPECT_FALSE(m_doc->LoadRun(paths[4], -1));
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{
                  "You reached the maximum number of loadable runs. Unload a run to load another one"});
    EXPECT_EQ(m_doc->m_nLoadedCount, 4);

    // An emptied slot is the next one filled.
    m_doc->UnloadRun(1, -1);
    EXPECT_EQ(m_doc->FindFreeSlot(), 1);
    ASSERT_TRUE(m_doc->LoadRun(paths[4], -1));
    EXPECT_EQ(m_doc->m_nCurrentSlot, 1);
    EXPECT_EQ(m_doc->Slot(1).GetTestName(), "Test 4");

    // Loaded runs are named in the settings file as the last track folder.
    std::string folder;
    EXPECT_TRUE(ReadDefaultTrackFolder(folder));
    EXPECT_EQ(folder, m_folder.File("DATA") + "/");
}

TEST_F(DocSlotsTest, OneFileNeverTakesTwoSlots) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    // The same file again, also spelt another way and through a link: refused.
    const std::string other = m_folder.File("DATA/./two.zoz");
    std::filesystem::create_symlink(path, m_folder.File("link.zoz"));
    for (const std::string& again : {path, other, m_folder.File("link.zoz")}) {
        EXPECT_FALSE(m_doc->LoadRun(again, -1)) << again;
        EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    }
    EXPECT_EQ(BoxTexts().at(0), "File " + path + " was already opened.");
    EXPECT_EQ(BoxTexts().at(1), "File " + other + " was already opened.");
    EXPECT_FALSE(m_doc->LoadRun(path, 2)); // run 2 is shown already

    // A hidden run comes back in the same slot.
    m_doc->UnloadRun(0, 2);
    EXPECT_EQ(m_doc->Slot(0).GetRunSummaries().at(1).shown, 0);
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    m_views.hints.clear();
    ASSERT_TRUE(m_doc->LoadRun(path, 2));
    EXPECT_EQ(m_doc->Slot(0).GetRunSummaries().at(1).shown, 1);
    EXPECT_EQ(m_doc->m_nCurrentRunIndex, 1);
    EXPECT_EQ(m_doc->m_nCurrentRunId, 2);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>{kHintRunsLoaded});
    EXPECT_EQ(m_doc->FindFreeSlot(), 1);

    // With the four slots full, a loaded file is still found before the refusal.
    for (int i = 1; i < 4; ++i)
        ASSERT_TRUE(m_doc->LoadRun(m_folder.GeneratedRun("DATA/g" + std::to_string(i) + ".zoz"), -1));
    m_doc->UnloadRun(0, 1);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(m_doc->Slot(0).GetRunSummaries().at(0).shown, 1);
}

// Many files handed at once to a document with no room for them: the full
// document is told in one box, and every file that found no slot is named
// in the one list, with the missing ones.
TEST_F(DocSlotsTest, FilesThatFindNoSlotAreToldInOneBoxAndNamedInTheList) {
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i)
        paths.push_back(
            m_folder.GeneratedRun("DATA/run" + std::to_string(i) + ".zoz", "Test " + std::to_string(i)));
    const std::string missing = m_folder.File("DATA/missing.zoz");
    paths.insert(paths.begin() + 5, missing);
    EXPECT_EQ(m_doc->LoadNamedFiles(paths),
              (std::vector<std::string>{paths[4], missing, paths[6], paths[7]}));
    EXPECT_EQ(m_doc->GetLoadedCount(), 4);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "You reached the maximum number of loadable runs. Unload a run to load another one",
                  "These run files could not be opened:\n" + paths[4] + "\n" + missing + "\n" + paths[6] +
                      "\n" + paths[7]}));
}

TEST_F(DocSlotsTest, HandOffListNamingAFileTwiceFillsOneSlot) {
    const std::string a = m_folder.GeneratedRun("DATA/a.zoz", "A");
    m_folder.GeneratedRun("DATA/b.zoz", "B");
    const std::string data = m_folder.File("DATA/");
    m_folder.dir.Write("FileToOpen.kjs",
                       "[GENERAL]\r\nNFILES=5\r\nPATH_0001=" + data + "\r\nNAME_0001=a.zoz\r\n" +
                           "PATH_0002=" + data + "\r\nNAME_0002=a.zoz\r\n" + "PATH_0003=" + data +
                           "./\r\nNAME_0003=a.zoz\r\n" + "PATH_0004=" + data +
                           "\r\nNAME_0004=missing.zoz\r\n" + "PATH_0005=" + data + "\r\nNAME_0005=b.zoz\r\n");
    EXPECT_EQ(m_doc->LoadOpenList(), 2);
    EXPECT_EQ(m_doc->GetLoadedCount(), 2);
    EXPECT_EQ(m_doc->Slot(0).GetOpenedPath(), a);
    EXPECT_EQ(m_doc->Slot(1).GetTestName(), "B");
    EXPECT_EQ(m_boxes.Boxes().size(), 2u); // the two repeats were refused
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("FileToOpen.kjs")));
}

TEST_F(DocSlotsTest, FindLoadedRunBySlotOrShownRun) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    ASSERT_TRUE(m_doc->LoadRun(path, 1));
    int slot = -7;
    // The run is found by its file: another spelling of its folder, and its
    // name in another case (looked up on disk), name it.
    EXPECT_TRUE(m_doc->FindLoadedRun(m_folder.File("DATA/../DATA/.//"), "TWO.ZOZ", &slot, -1));
    EXPECT_EQ(slot, 0);
    // A copy is another file, though its header names the same one.
    std::filesystem::copy_file(path, m_folder.File("DATA/copy.zoz"));
    EXPECT_FALSE(m_doc->FindLoadedRun(m_folder.File("DATA/"), "copy.zoz", nullptr, -1));
    EXPECT_TRUE(m_doc->FindLoadedRun(m_folder.File("DATA/"), "two.zoz", nullptr, 1));
    EXPECT_FALSE(m_doc->FindLoadedRun(m_folder.File("DATA/"), "two.zoz", nullptr, 2)); // not shown
    EXPECT_FALSE(m_doc->FindLoadedRun(m_folder.File("DATA/"), "other.zoz", &slot, -1));
}

TEST_F(DocSlotsTest, UnloadingWithoutChangesLeavesTheFileAlone) {
    const std::string path = m_folder.GeneratedRun("DATA/plain.zoz");
    const std::string before = testsupport::TempDir::Read(path);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
    m_views.hints.clear();
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(m_doc->GetLoadedCount(), 0);
    EXPECT_EQ(m_doc->m_nLoadedCount, 0);
    EXPECT_EQ(m_views.closes, 1);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>{kHintRunsUnloaded});
    EXPECT_EQ(testsupport::TempDir::Read(path), before);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("DATA/QIR_AnalysisZoz.bak")));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // A slot that is not loaded, or outside the four, is left alone.
    m_doc->UnloadRun(0, -1);
    m_doc->UnloadRun(9, -1);
    EXPECT_EQ(m_views.hints.size(), 1u);
}

TEST_F(DocSlotsTest, RunInformationIsWrittenToItsFileAndItsRowsAtOnce) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    auto reread = [&path](CQirGestioneZOZrunlap& run) {
        LONG error = 0;
        const BYTE units[3] = {0, 0, 0};
        return run.LoadRun(path, TRUE, FALSE, FALSE, &error, units) == TRUE;
    };

    // Only the humidity is typed; the temperature box is left as shown.
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "55"; };
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 1);
    EXPECT_EQ(m_views.hints.back(), kHintWeatherChanged);
    EXPECT_NE(m_dialogs.shownWeather.airTemperature, "21.2345"); // shown rounded
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0) << "written already";
    {
        // The file holds the new value and the untouched exact one, and so does the row.
        CQirGestioneZOZrunlap run;
        ASSERT_TRUE(reread(run));
        EXPECT_EQ(run.GetRunData().header.version, 600);
        EXPECT_FLOAT_EQ(run.GetRunData().runs.at(0).humidity, 55.0f);
        EXPECT_EQ(run.GetRunData().runs.at(0).tempAir, 21.2345f);
        const tagRUN_DB row = RunRow(test, 1);
        EXPECT_FLOAT_EQ(row.HUMIDITY, 55.0f);
        EXPECT_EQ(row.TEMP_AIR, 21.2345f);
        EXPECT_EQ(row.NOME_RUN, "First");
    }
    // The run's name and its comment go together, before any unload.
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) {
        t.runName = "Renamed";
        t.notes = "A comment";
    };
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 1, 2), 1);
    EXPECT_EQ(RunRow(test, 2).NOME_RUN, "Renamed");
    EXPECT_EQ(RunRow(test, 2).NOTE_RUN, "A comment");
    {
        CQirGestioneZOZrunlap run;
        ASSERT_TRUE(reread(run));
        EXPECT_EQ(ZozText(run.GetRunData().runs.at(1).name), "Renamed");
        EXPECT_EQ(ZozText(run.GetRunData().runs.at(1).notes), "A comment");
    }
    const std::string written = testsupport::TempDir::Read(path);
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(m_doc->GetLoadedCount(), 0);
    EXPECT_EQ(testsupport::TempDir::Read(path), written) << "nothing left to write at unload";
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(DocSlotsTest, RunInformationOfAReadOnlyFileChangesNeitherTheFileNorTheRows) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    ASSERT_TRUE(platform::SetReadOnly(path, true));
    const std::string bytes = testsupport::TempDir::Read(path);
    const tagRUN_DB rowBefore = RunRow(test, 1);
    const tagZOZ_RUN recordBefore = m_doc->Slot(0).GetRunData().runs.at(0);
    const std::string told = "The changes to run file '" + path +
                             "' could not be saved.\nError writing file.\n" + std::strerror(EACCES);
    struct Case {
        const char* what;
        LONG pendingBefore; // a change not yet written (a lap edit) stays pending
        std::function<int()> edit;
    } cases[] = {
        {"name and comment", 0,
         [&] {
             m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) {
                 t.runName = "Renamed";
                 t.notes = "A comment";
             };
             return m_doc->EditGeneralInfo(0, 0, 2);
         }},
        {"weather", 1,
         [&] {
             m_dialogs.weather = [](tagWEATHER_TEXTS& t) {
                 t.humidity = "55";
                 t.notes = "Windy";
             };
             return m_doc->EditWeatherConditions(0, 0, 401);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->Slot(0).SetChanged(c.pendingBefore);
        const std::size_t boxes = m_boxes.Boxes().size();
        m_views.hints.clear();
        EXPECT_EQ(c.edit(), 2);
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_boxes.Boxes().back().text, told);
        EXPECT_EQ(m_boxes.Boxes().back().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(m_views.hints.empty());
        EXPECT_EQ(m_doc->Slot(0).GetChanged(), c.pendingBefore);
        // The run shows what the file holds.
        const tagZOZ_RUN& run = m_doc->Slot(0).GetRunData().runs.at(0);
        EXPECT_EQ(ZozText(run.name), ZozText(recordBefore.name));
        EXPECT_EQ(ZozText(run.notes), ZozText(recordBefore.notes));
        EXPECT_EQ(run.humidity, recordBefore.humidity);
        EXPECT_EQ(ZozText(run.weatherNotes), ZozText(recordBefore.weatherNotes));
        EXPECT_EQ(testsupport::TempDir::Read(path), bytes);
        const tagRUN_DB row = RunRow(test, 1);
        EXPECT_EQ(row.NOME_RUN, rowBefore.NOME_RUN);
        EXPECT_EQ(row.NOTE_RUN, rowBefore.NOTE_RUN);
        EXPECT_EQ(row.HUMIDITY, rowBefore.HUMIDITY);
        EXPECT_EQ(row.NOTE_WEATHER, rowBefore.NOTE_WEATHER);
    }
    // Writable again: the same edit reaches both.
    ASSERT_TRUE(platform::SetReadOnly(path, false));
    m_doc->Slot(0).SetChanged(0);
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.runName = "Renamed"; };
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 2), 1);
    EXPECT_EQ(RunRow(test, 1).NOME_RUN, "Renamed");
    EXPECT_NE(testsupport::TempDir::Read(path), bytes);
}

TEST_F(DocSlotsTest, DialogLeftAsShownChangesNothing) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 400), 1);
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 1), 1);
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).tempAir, 21.2345f);

    m_dialogs.answer = IDCANCEL;
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.airTemperature = "30"; };
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 400), 2);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).tempAir, 21.2345f);
    EXPECT_EQ(m_doc->EditWeatherConditions(3, 0, 400), 2); // no run there
}

TEST_F(DocSlotsTest, WheelCircumferenceKeepsItsExactValue) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.wheelCircumferenceInches = "50.1234"; };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 0, 5), 1);
    const float exact = m_doc->Slot(0).GetRunData().runs.at(0).wheelCircumference;
    EXPECT_FLOAT_EQ(exact, 50.1234f * 25.4f);
    EXPECT_EQ(m_views.hints.back(), kHintGeneralInfoChanged);

    // Renaming leaves the wheel as it was, not as the box shows it.
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) {
        t.runName = "Renamed run with a name that is much too long";
    };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 0, 2), 1);
    EXPECT_NE(m_dialogs.shownGeneral.wheelCircumferenceInches, "50.1234");
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).wheelCircumference, exact);
    EXPECT_EQ(ZozText(m_doc->Slot(0).GetRunData().runs.at(0).name),
              "Renamed run with a name that is much to");
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(RunRow(test, 1).WHEEL_CIRC, exact);
    EXPECT_EQ(RunRow(test, 1).NOME_RUN, "Renamed run with a name that is much to");
}

TEST_F(DocSlotsTest, FailedSaveKeepsTheRunLoadedAndTheRowsUntouched) {
    std::filesystem::create_directory(m_folder.File("DATA/gone"));
    const std::string path = m_folder.BuiltRun("DATA/gone/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "77"; };
    ASSERT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 1);
    const float rowHumidity = RunRow(test, 1).HUMIDITY; // written with the file

    // The folder disappears: nothing can be written there. A change made in
    // memory (as the lap list makes them) waits for the unload.
    std::filesystem::remove_all(m_folder.File("DATA/gone"));
    tagZOZ_RUN changed = m_doc->Slot(0).GetRunData().runs.at(0);
    changed.pressure = 1001.0f;
    ASSERT_TRUE(m_doc->SetRunRecord(0, 0, changed));
    tagRUN_DB before = RunRow(test, 1);
    m_views.hints.clear();
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(m_doc->GetLoadedCount(), 1);
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 1);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The message names the file and the system's reason.
    EXPECT_EQ(BoxTexts().at(0), "Error writing file.\n" + path + "\nNo such file or directory");
    EXPECT_TRUE(m_views.hints.empty());
    EXPECT_EQ(RunRow(test, 1).HUMIDITY, rowHumidity);
    EXPECT_EQ(RunRow(test, 1).PRESSURE, before.PRESSURE);
    EXPECT_FALSE(m_doc->SaveRunChanges(0));
    EXPECT_FALSE(m_doc->SaveRunChanges(7));
}

TEST_F(DocSlotsTest, ComparePairsFollowTheSlots) {
    const std::string a = m_folder.BuiltRun("DATA/a.zoz", shelltest::TwoRunPlan("A"));
    const std::string b = m_folder.BuiltRun("DATA/b.zoz", shelltest::TwoRunPlan("B"));
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, -1));
    m_views.hints.clear();
    m_doc->SetCompareLaps(0, 1, 1, 0);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>{kHintCurrentRunChanged});

    // Unloading slot 1 forgets the pair that pointed there; the other stays.
    m_doc->UnloadRun(1, -1);
    EXPECT_EQ(m_doc->m_nCompareSlotA, 0);
    EXPECT_EQ(m_doc->m_nCompareRunA, 1);
    EXPECT_EQ(m_doc->m_nCompareSlotB, -1);
    EXPECT_EQ(m_doc->m_nCompareRunB, -1);
    // Hiding the compared run of slot 0 forgets it too.
    m_doc->UnloadRun(0, 2);
    EXPECT_EQ(m_doc->m_nCompareSlotA, -1);

    // The compare tab with a member missing sends no hint.
    m_views.hints.clear();
    m_doc->SetCurrentLap(-1, -1, -1, 2);
    EXPECT_TRUE(m_views.hints.empty());
    EXPECT_EQ(m_doc->m_nCurrentTab, 2);
    m_doc->SetCurrentLap(0, 0, 1, 0);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>{kHintCurrentRunChanged});

    // A pair whose slot was emptied behind its back is dropped when the compare tab is chosen.
    ASSERT_TRUE(m_doc->LoadRun(b, -1));
    m_doc->m_nCompareSlotA = 0, m_doc->m_nCompareRunA = 0, m_doc->m_nCompareSlotB = 1,
    m_doc->m_nCompareRunB = 0;
    m_doc->Slot(1).FreeRunData();
    m_views.hints.clear();
    m_doc->SetCurrentLap(-1, -1, -1, 2);
    EXPECT_EQ(m_doc->m_nCompareSlotB, -1);
    EXPECT_EQ(m_doc->m_nCompareSlotA, 0);
    EXPECT_EQ(m_views.hints, std::vector<LPARAM>{kHintCurrentRunChanged});
}

TEST_F(DocSlotsTest, TabAndComboTextsAreRangeChecked) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Morning"));
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(m_doc->FormatLapTabText(0, 3), "1-3 - Morning");

    FakeTabs tabs;
    tabs.tabs = {
        {"Compare", 0},    {"2-5 - Morning", 1}, {"5-1 - Morning", 1}, {"0-1 - x", 1},
        {"no numbers", 1}, {"-3-1 - x", 1},      {"1-65537 - x", 1},   {"99999999999999999999-1 - x", 1},
        {" 1- 7 - x", 1}};
    struct Case {
        int index;
        int result, slot, runId;
    };
    const Case cases[] = {{-1, -2, -1, 99}, {0, -1, -1, 99}, {1, 1, 1, 5},    {2, -3, -1, -1},
                          {3, -3, -1, -1},  {4, -3, -1, -1}, {5, -3, -1, -1}, {6, -3, -1, -1},
                          {7, -3, -1, -1},  {8, 1, 0, 7},    {9, -3, -1, -1}};
    for (const Case& c : cases) {
        int slot = 42, runId = 99;
        EXPECT_EQ(m_doc->GetLapTab(tabs, c.index, &slot, &runId, 1), c.result) << c.index;
        EXPECT_EQ(slot, c.slot) << c.index;
        EXPECT_EQ(runId, c.runId) << c.index;
    }
    tabs.selected = 1;
    int slot = -1, runId = -1;
    EXPECT_EQ(m_doc->GetSelectedLapTab(tabs, &slot, &runId, 1), 1);

    FakeCombo combo;
    combo.items = {"1-2 - Morning", "1-9 - Morning", "3-1 - Nobody", "7-1 - x", "1-65538 - Morning"};
    int runIndex = -1;
    EXPECT_EQ(m_doc->ParseLapComboItem(combo, 0, &slot, &runId, &runIndex), 1);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(runId, 2);
    EXPECT_EQ(runIndex, 1);
    for (int i : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(m_doc->ParseLapComboItem(combo, i, &slot, &runId, &runIndex), -3) << i;
        EXPECT_EQ(slot, -1);
    }
    EXPECT_EQ(m_doc->ParseLapComboItem(combo, -1, &slot, &runId, &runIndex), -2);
}

TEST_F(DocSlotsTest, SyncLapTabsFollowsTheShownRuns) {
    const std::string a = m_folder.BuiltRun("DATA/a.zoz", shelltest::TwoRunPlan("A"));
    const std::string b = m_folder.BuiltRun("DATA/b.zoz", shelltest::TwoRunPlan("B"));
    ASSERT_TRUE(m_doc->LoadRun(a, -1));
    ASSERT_TRUE(m_doc->LoadRun(b, 2));
    FakeTabs tabs;
    tabs.tabs = {{"Lead", 0}, {"4-1 - stale", 1}};
    m_doc->SyncLapTabs(tabs, 1, kHintRunsLoaded);
    EXPECT_EQ(tabs.Texts(), (std::vector<std::string>{"Lead", "1-1 - A", "1-2 - A", "2-2 - B"}));
    EXPECT_EQ(tabs.tabs[1].second, 1);
    EXPECT_EQ(tabs.selected, 2); // the last tab inserted for a load, counted after the leading tab

    m_doc->UnloadRun(0, 1);
    m_doc->SyncLapTabs(tabs, 1, -1);
    EXPECT_EQ(tabs.Texts(), (std::vector<std::string>{"Lead", "1-2 - A", "2-2 - B"}));
    EXPECT_EQ(tabs.selected, 0);
}

TEST_F(DocSlotsTest, ClosingTheDocumentSavesChangedRuns) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.dewPoint = "12.5"; };
    ASSERT_EQ(m_doc->EditWeatherConditions(0, 1, 410), 1);
    m_doc.reset();
    EXPECT_FLOAT_EQ(RunRow(test, 2).DEW_POINT, 12.5f);
    CQirGestioneZOZrunlap reread;
    LONG error = 0;
    const BYTE units[3] = {0, 0, 0};
    ASSERT_TRUE(reread.LoadRun(path, TRUE, FALSE, FALSE, &error, units));
    EXPECT_FLOAT_EQ(reread.GetRunData().runs.at(1).dewPoint, 12.5f);
}

TEST_F(DocSlotsTest, UnreadableFileIsReportedAndLeavesTheSlotEmpty) {
    const std::string path = m_folder.dir.Write("DATA/bad.zoz", std::string("not a run file"));
    EXPECT_FALSE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_doc->GetLoadedCount(), 0);
    EXPECT_EQ(m_doc->m_nLoadedCount, 0);
    EXPECT_TRUE(m_views.hints.empty());
}

// The two run-information dialogs, each changing a value of run 1 (index 0).
struct SRunInfoEdit {
    const char* what;
    std::function<int(CTrelvoDocSlots&, ScriptedDialogs&)> edit;
    std::function<bool(const tagZOZ_RUN&)> fileHasIt;
    std::function<bool(const tagRUN_DB&)> rowHasIt;
};

std::vector<SRunInfoEdit> RunInfoEdits() {
    return {
        {"weather",
         [](CTrelvoDocSlots& doc, ScriptedDialogs& dialogs) {
             dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "55"; };
             return doc.EditWeatherConditions(0, 0, 401);
         },
         [](const tagZOZ_RUN& r) { return r.humidity == 55.0f; },
         [](const tagRUN_DB& r) { return r.HUMIDITY == 55.0f; }},
        {"general information",
         [](CTrelvoDocSlots& doc, ScriptedDialogs& dialogs) {
             dialogs.general = [](tagGENERAL_INFO_TEXTS& t) {
                 t.runName = "Renamed";
                 t.runType = 2;
             };
             return doc.EditGeneralInfo(0, 0, 2);
         },
         [](const tagZOZ_RUN& r) { return ZozText(r.name) == "Renamed" && r.runType == 2; },
         [](const tagRUN_DB& r) { return r.NOME_RUN == "Renamed" && r.CODICE_TIPO_RUN == 2; }},
    };
}

// A full disk, the run's row gone, a database that refuses the change: the
// user is told why, and the file, the row and the run keep what they held.
// Once the cause is gone the same edit reaches the file and the row.
TEST_F(DocSlotsTest, RunInformationThatCannotReachBothFileAndRowChangesNeither) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const std::string head = "The changes to run file '" + path + "' could not be saved.\n";
    CDatabase& db = m_app.m_testDatabase;
    tagRUN_DB deleted;
    std::function<void()> liftRefusal;
    // The file as the program writes it.
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.dewPoint = "7.5"; };
    ASSERT_EQ(m_doc->EditWeatherConditions(0, 0, 410), 1);
    m_dialogs.weather = nullptr;
    struct Cause {
        const char* what;
        std::function<void()> make, undo;
        std::string told; // after the head
    } causes[] = {
        {"full disk", [&] { platform::SimulateFullDisk(m_folder.File("DATA"), 0); },
         [] { platform::SimulateFullDisk("", 0); },
         "Error writing file.\n" + std::string(std::strerror(ENOSPC))},
        {"row missing",
         [&] {
             deleted = RunRow(test, 1);
             ASSERT_EQ(m_app.m_testDatabase.m_pDbRun->DeleteRecord(deleted), 1);
         },
         [&] {
             LONG code = 0;
             ASSERT_EQ(m_app.m_testDatabase.m_pDbRun->AddRecord(deleted, code), 1);
         },
         "The run has no row in the tests database."},
        {"database refuses",
         [&] {
             db.ExecuteSQL("CREATE TRIGGER refuse_runs BEFORE UPDATE ON TAB_RUN "
                           "BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END");
         },
         [&] { db.ExecuteSQL("DROP TRIGGER refuse_runs"); }, "The tests database could not be written.\n"},
        // The rows take the change and the file too, then the commit is
        // refused (a deferred check): the file is put back.
        {"commit refused", [&] { liftRefusal = shelltest::RefuseRunCommits(db, "UPDATE"); },
         [&] { liftRefusal(); }, "The tests database could not be written.\n"},
    };
    for (const Cause& cause : causes) {
        for (const SRunInfoEdit& e : RunInfoEdits()) {
            SCOPED_TRACE(std::string(cause.what) + ", " + e.what);
            const tagRUN_DB rowBefore = RunRow(test, 1);
            cause.make();
            const std::string bytes = testsupport::TempDir::Read(path);
            const tagZOZ_RUN recordBefore = m_doc->Slot(0).GetRunData().runs.at(0);
            const std::size_t boxes = m_boxes.Boxes().size();
            m_views.hints.clear();
            EXPECT_EQ(e.edit(*m_doc, m_dialogs), 2);
            cause.undo();
            ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
            EXPECT_EQ(m_boxes.Boxes().back().text.substr(0, head.size() + cause.told.size()),
                      head + cause.told);
            EXPECT_TRUE(m_views.hints.empty());
            EXPECT_EQ(m_views.waits, 0);
            EXPECT_EQ(testsupport::TempDir::Read(path), bytes);
            const tagRUN_DB row = RunRow(test, 1);
            EXPECT_FALSE(e.rowHasIt(row));
            EXPECT_EQ(row.NOME_RUN, rowBefore.NOME_RUN);
            EXPECT_EQ(row.HUMIDITY, rowBefore.HUMIDITY);
            const tagZOZ_RUN& record = m_doc->Slot(0).GetRunData().runs.at(0);
            EXPECT_FALSE(e.fileHasIt(record));
            EXPECT_EQ(ZozText(record.name), ZozText(recordBefore.name));
            EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
        }
    }
    // The database's own words follow.
    const std::vector<std::string> told = BoxTexts();
    for (const char* words : {"refused by a trigger", "FOREIGN KEY constraint failed"})
        EXPECT_EQ(std::count_if(told.begin(), told.end(),
                                [words](const std::string& t) { return t.find(words) != std::string::npos; }),
                  2)
            << words;
    for (const SRunInfoEdit& e : RunInfoEdits()) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.edit(*m_doc, m_dialogs), 1);
        EXPECT_TRUE(e.fileHasIt(RunRecordsOnDisk(path).at(0)));
        EXPECT_TRUE(e.rowHasIt(RunRow(test, 1)));
    }
}

// The hidden names a write leaves in a folder (temporaries, a file kept aside).
std::vector<std::string> HiddenFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind('.', 0) == 0)
            out.push_back(entry.path().filename().string());
    return out;
}

// Every caller of the file-and-rows write (save, save before close, run
// information) with the write refused: the commit refused after the file was
// replaced, a full disk, the tests database held by another connection. The
// file keeps its very bytes (a version-550 file too, which a write would have
// made version 600), the row its value, the user is told, and nothing hidden
// is left in the folder. The edited dialog comes back with what was typed.
TEST_F(DocSlotsTest, ARefusedWriteLeavesFileAndRowAsTheyWereInEveryCaller) {
    CDatabase& db = m_app.m_testDatabase;
    db.SetBusyTimeout(100);
    std::unique_ptr<CDatabase> holder;
    std::vector<shelltest::SWriteRefusal> causes =
        shelltest::WriteRefusals(db, m_folder.File("DATA"), "UPDATE");
    causes.push_back({"database held",
                      [&] {
                          holder = std::make_unique<CDatabase>();
                          holder->OpenFile(db.GetDatabasePath());
                          ASSERT_TRUE(holder->BeginTrans());
                          holder->ExecuteSQL("UPDATE TAB_PROVE SET NOME_PROVA = NOME_PROVA", {});
                      },
                      [&] {
                          holder->Rollback();
                          holder.reset();
                      }});
    auto changeInMemory = [&] {
        tagZOZ_RUN changed = m_doc->Slot(0).GetRunData().runs.at(0);
        changed.humidity = 55.0f;
        ASSERT_TRUE(m_doc->SetRunRecord(0, 0, changed));
    };
    struct Caller {
        const char* what;
        std::function<void()> call;
    } callers[] = {
        {"save",
         [&] {
             changeInMemory();
             EXPECT_FALSE(m_doc->SaveRunChanges(0));
             EXPECT_EQ(m_doc->Slot(0).GetChanged(), 1) << "still to be saved";
         }},
        {"save before close",
         [&] {
             changeInMemory();
             m_boxes.Answer(IDNO);
             EXPECT_FALSE(m_doc->SaveChangedRunsBeforeClose());
         }},
        {"run information",
         [&] {
             m_dialogs.shownAgainWeather.clear();
             m_dialogs.weather = [](tagWEATHER_TEXTS& t) {
                 t.humidity = "55";
                 t.notes = "Typed";
             };
             EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 2);
             ASSERT_EQ(m_dialogs.shownAgainWeather.size(), 1u) << "the dialog came back";
             EXPECT_EQ(m_dialogs.shownAgainWeather[0].humidity, "55");
             EXPECT_EQ(m_dialogs.shownAgainWeather[0].notes, "Typed");
         }},
    };
    for (int version : {600, 550}) {
        testsupport::RunFilePlan plan =
            version == 600 ? shelltest::TwoRunPlan("Two") : testsupport::SmallRun(550);
        const std::string path = m_folder.BuiltRun("DATA/v" + std::to_string(version) + ".zoz", plan);
        const LONG test = AddTestRows(path, {1});
        for (const shelltest::SWriteRefusal& cause : causes)
            for (const Caller& caller : callers) {
                SCOPED_TRACE(std::to_string(version) + ", " + cause.what + ", " + caller.what);
                ASSERT_TRUE(m_doc->LoadRun(path, -1));
                const std::string bytes = testsupport::TempDir::Read(path);
                const tagRUN_DB rowBefore = RunRow(test, 1);
                ASSERT_NE(rowBefore.HUMIDITY, 55.0f);
                const std::size_t boxes = m_boxes.Boxes().size();
                cause.make();
                caller.call();
                cause.undo();
                EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1) << "the user was told";
                EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes) << "the file's very bytes";
                EXPECT_EQ(RunRow(test, 1).HUMIDITY, rowBefore.HUMIDITY);
                EXPECT_EQ(HiddenFiles(m_folder.File("DATA")), std::vector<std::string>{});
                EXPECT_FALSE(platform::IsReadOnly(m_folder.File("DATA/QIR_AnalysisZoz.bak")));
                m_doc->Slot(0).SetChanged(0);
                m_doc->UnloadRun(0, -1);
            }
        // Once the causes are gone, the same edit reaches both.
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "55"; };
        EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 1);
        EXPECT_EQ(RunRow(test, 1).HUMIDITY, 55.0f);
        EXPECT_EQ(RunRecordsOnDisk(path).at(0).humidity, 55.0f);
        m_doc->UnloadRun(0, -1);
    }
}

// A refused run-information edit the user then cancels lingers nowhere:
// with the database held, the commit refused, a full disk or the run's folder
// read-only, the run in memory holds the file's values again and counts as
// unchanged, no view is told of a change, unloading says nothing more, and a
// later save that succeeds does not write the cancelled values.
TEST_F(DocSlotsTest, ACancelledEditAfterARefusalLingersNowhere) {
    CDatabase& db = m_app.m_testDatabase;
    db.SetBusyTimeout(100);
    std::vector<shelltest::SWriteRefusal> causes =
        shelltest::WriteRefusals(db, m_folder.File("DATA"), "UPDATE");
    causes.push_back(shelltest::DatabaseHeld(db));
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    for (const shelltest::SWriteRefusal& cause : causes)
        for (const SRunInfoEdit& e : RunInfoEdits()) {
            SCOPED_TRACE(std::string(cause.what) + ", " + e.what);
            ASSERT_TRUE(m_doc->LoadRun(path, -1));
            const std::string bytes = testsupport::TempDir::Read(path);
            const tagZOZ_RUN before = m_doc->Slot(0).GetRunData().runs.at(0);
            const tagRUN_DB rowBefore = RunRow(test, 1);
            ASSERT_FALSE(e.fileHasIt(before));
            const std::size_t boxes = m_boxes.Boxes().size();
            m_views.hints.clear();
            cause.make();
            EXPECT_EQ(e.edit(*m_doc, m_dialogs), 2); // refused, shown again, cancelled
            cause.undo();
            EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1) << "told once";
            const tagZOZ_RUN& now = m_doc->Slot(0).GetRunData().runs.at(0);
            EXPECT_FALSE(e.fileHasIt(now)) << "the run in memory is the file again";
            EXPECT_EQ(now.humidity, before.humidity);
            EXPECT_EQ(ZozText(now.name), ZozText(before.name));
            EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
            EXPECT_TRUE(m_views.hints.empty());
            // Unloading has nothing to write and nothing to tell.
            m_doc->UnloadRun(0, -1);
            EXPECT_EQ(m_doc->GetLoadedCount(), 0);
            EXPECT_EQ(m_boxes.Boxes().size(), boxes + 1);
            EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes) << "the file's very bytes";
            EXPECT_FALSE(e.rowHasIt(RunRow(test, 1)));
            EXPECT_EQ(RunRow(test, 1).HUMIDITY, rowBefore.HUMIDITY);
            // A later save that succeeds writes what the run holds, not the cancelled edit.
            ASSERT_TRUE(m_doc->LoadRun(path, -1));
            EXPECT_TRUE(m_doc->SaveRunChanges(0));
            EXPECT_FALSE(e.fileHasIt(RunRecordsOnDisk(path).at(0)));
            EXPECT_FALSE(e.rowHasIt(RunRow(test, 1)));
            m_doc->UnloadRun(0, -1);
            EXPECT_EQ(HiddenFiles(m_folder.File("DATA")), std::vector<std::string>{});
        }
}

// A file that could not be put back after the commit was refused (kept in
// memory where there are no hard links, and the disk full by then) is not
// said to be as it was: the user is told once that it holds the change, the
// run in memory holds what the file holds and counts as unchanged, unloading
// tells nothing more, and the next load brings the row in line with the file.
TEST_F(DocSlotsTest, AFileThatCouldNotGoBackIsToldAndTheNextLoadFollowsIt) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const float humidityBefore = RunRow(test, 1).HUMIDITY;
    ASSERT_NE(humidityBefore, 55.0f);
    const std::uint64_t size = testsupport::TempDir::Read(path).size();
    platform::SimulateFolderWithoutLinks(m_folder.File("DATA"));
    // Room for the backup copy and the new file, none for the put-back.
    platform::SimulateFullDisk(m_folder.File("DATA"), 2 * size);
    const std::function<void()> lift = shelltest::RefuseRunCommits(m_app.m_testDatabase, "UPDATE");
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "55"; };
    EXPECT_EQ(m_doc->EditWeatherConditions(0, 0, 401), 2);
    lift();
    platform::SimulateFullDisk("", 0);
    platform::SimulateFolderWithoutLinks("");
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes().back().text.find("The run file holds the changes"), std::string::npos)
        << m_boxes.Boxes().back().text;
    EXPECT_EQ(RunRecordsOnDisk(path).at(0).humidity, 55.0f);
    EXPECT_EQ(m_doc->Slot(0).GetRunData().runs.at(0).humidity, 55.0f);
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
    EXPECT_EQ(RunRow(test, 1).HUMIDITY, humidityBefore);
    m_doc->UnloadRun(0, -1);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(RunRow(test, 1).HUMIDITY, 55.0f);

    // Before closing: the changes are in the file, so nothing is lost and
    // nothing is asked; the user is told, and the close goes on.
    tagZOZ_RUN changed = m_doc->Slot(0).GetRunData().runs.at(0);
    changed.humidity = 66.0f;
    ASSERT_TRUE(m_doc->SetRunRecord(0, 0, changed));
    platform::SimulateFolderWithoutLinks(m_folder.File("DATA"));
    platform::SimulateFullDisk(m_folder.File("DATA"), 2 * size);
    const std::function<void()> liftAgain = shelltest::RefuseRunCommits(m_app.m_testDatabase, "UPDATE");
    EXPECT_TRUE(m_doc->SaveChangedRunsBeforeClose());
    liftAgain();
    platform::SimulateFullDisk("", 0);
    platform::SimulateFolderWithoutLinks("");
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes().back().type & 0x0Fu, UINT(MB_OK)) << "told, not asked";
    EXPECT_EQ(RunRecordsOnDisk(path).at(0).humidity, 66.0f);
    EXPECT_EQ(m_doc->Slot(0).GetChanged(), 0);
}

// A run-information edit whose file could not go back leaves the run in
// memory holding what the file holds; when the user then cancels the dialog
// that came back, the views are told the run changed, so that none shows the
// values the file no longer holds.
TEST_F(DocSlotsTest, ViewsFollowARunWhoseFileCouldNotGoBackAfterTheDialogIsCancelled) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const std::uint64_t size = testsupport::TempDir::Read(path).size();
    m_dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "55"; };
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.runName = "Ahead"; };
    const struct {
        const char* what;
        std::function<int()> edit;
        LPARAM hint;
    } edits[] = {
        {"weather", [&] { return m_doc->EditWeatherConditions(0, 0, 401); }, kHintWeatherChanged},
        {"general information", [&] { return m_doc->EditGeneralInfo(0, 0, 0); }, kHintGeneralInfoChanged},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        const tagZOZ_RUN before = m_doc->Slot(0).GetRunData().runs.at(0);
        platform::SimulateFolderWithoutLinks(m_folder.File("DATA"));
        platform::SimulateFullDisk(m_folder.File("DATA"), 2 * size);
        const std::function<void()> lift = shelltest::RefuseRunCommits(m_app.m_testDatabase, "UPDATE");
        m_views.hints.clear();
        EXPECT_EQ(e.edit(), 2) << "cancelled when shown again";
        lift();
        platform::SimulateFullDisk("", 0);
        platform::SimulateFolderWithoutLinks("");
        ASSERT_EQ(m_dialogs.shownAgainWeather.size() + m_dialogs.shownAgainGeneral.size(),
                  e.hint == kHintWeatherChanged ? 1u : 2u);
        const tagZOZ_RUN now = m_doc->Slot(0).GetRunData().runs.at(0);
        ASSERT_TRUE(now.humidity != before.humidity || now.name != before.name)
            << "the file could not go back";
        EXPECT_EQ(m_views.hints, std::vector<LPARAM>{e.hint});
    }
}

// What a killed save left hidden beside a run file (its temporary, and a
// second name of the run file itself) goes when the run is next loaded; the
// file stays as it is.
TEST_F(DocSlotsTest, LoadingARunRemovesWhatAKilledSaveLeftBesideIt) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const std::string bytes = testsupport::TempDir::Read(path);
    const std::string pid = std::to_string(::getpid());
    m_folder.dir.Write("DATA/.two.zoz.tmp-" + pid + "-3-6576a1b2", "partial");
    ASSERT_EQ(
        ::link(path.c_str(), m_folder.File("DATA/.two.zoz.tmp-" + pid + "-1073741830-6576a1b2").c_str()), 0);
    ASSERT_EQ(HiddenFiles(m_folder.File("DATA")).size(), 2u);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(HiddenFiles(m_folder.File("DATA")), std::vector<std::string>{});
    EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes);
}

// A refused write, then OK again once the cause is gone: the dialog came
// back with what was typed, and that is what the file and the row take.
TEST_F(DocSlotsTest, OkAgainOnceTheCauseIsGoneWritesWhatWasTyped) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    platform::SimulateFullDisk(m_folder.File("DATA"), 0);
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) {
        t.runName = "Typed name";
        t.notes = "Typed comment";
    };
    m_dialogs.again = [] {
        platform::SimulateFullDisk("", 0); // the user made room
        return IDOK;
    };
    EXPECT_EQ(m_doc->EditGeneralInfo(0, 0, 3), 1);
    ASSERT_EQ(m_dialogs.shownAgainGeneral.size(), 1u);
    EXPECT_EQ(m_dialogs.shownAgainGeneral[0].runName, "Typed name");
    EXPECT_EQ(m_dialogs.shownAgainGeneral[0].notes, "Typed comment");
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(RunRow(test, 1).NOME_RUN, "Typed name");
    EXPECT_EQ(RunRow(test, 1).NOTE_RUN, "Typed comment");
    EXPECT_EQ(ZozText(RunRecordsOnDisk(path).at(0).notes), "Typed comment");
}

// A Western run open while the program is Japanese: a name of twenty '°'
// fits its field (twenty bytes of Windows-1252) and is stored whole, in the
// file in the run's code page and in the row.
TEST_F(DocSlotsTest, AWesternRunsNameUnderJapaneseCountsTheRunsCodePage) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const testsupport::ScopedFileCodePage japanese(platform::CodePage::kJapanese);
    std::string degrees;
    for (int i = 0; i < 20; ++i)
        degrees += "\xC2\xB0";
    m_dialogs.general = [&degrees](tagGENERAL_INFO_TEXTS& t) { t.runName = degrees; };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 0, 3), 1);
    EXPECT_EQ(m_dialogs.shownGeneral.codePage, platform::CodePage::kWestern);
    const auto field = RunRecordsOnDisk(path).at(0).name;
    EXPECT_EQ(std::string(field.begin(), std::find(field.begin(), field.end(), 0)), std::string(20, '\xB0'));
    EXPECT_EQ(RunRow(test, 1).NOME_RUN, degrees);
}

// A file the tests database does not list has no rows to keep in line: its
// run information goes to the file alone.
TEST_F(DocSlotsTest, RunInformationOfAFileWithoutATestRowGoesToTheFile) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    for (const SRunInfoEdit& e : RunInfoEdits()) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.edit(*m_doc, m_dialogs), 1);
        EXPECT_TRUE(e.fileHasIt(RunRecordsOnDisk(path).at(0)));
    }
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// Rows that differ from their file (the program was killed after the file
// took a change and before the rows did) are brought in line when the file
// is loaded: the file decides, an empty text of the file included; rows that
// agree are not written.
TEST_F(DocSlotsTest, LoadingARunBringsItsRowsInLineWithItsFile) {
    testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Two");
    plan.runs[1].name.clear();
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", plan);
    const LONG test = AddTestRows(path, {1, 2});
    CQirGestioneDBProveTrelvo& db = m_app.m_testDatabase;
    tagRUN_DB stale = RunRow(test, 1);
    stale.TEMP_AIR = 3.0f;
    stale.CODICE_TIPO_RUN = 4;
    ASSERT_EQ(db.m_pDbRun->UpdateRecord(stale, TRUE), 1);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const tagRUN_DB first = RunRow(test, 1);
    EXPECT_EQ(first.TEMP_AIR, 21.2345f);
    EXPECT_EQ(first.CODICE_TIPO_RUN, 0);
    EXPECT_EQ(first.NOME_RUN, "First");
    EXPECT_EQ(RunRow(test, 2).NOME_RUN, "") << "the file's name is empty: so is the row's";
    EXPECT_EQ(RunRow(test, 2).TEMP_AIR, 18.5f);
    m_doc->UnloadRun(0, -1);

    // Rows that agree are not written again.
    auto changes = [&db] { return db.Query("SELECT total_changes()").at(0).at(0).GetInt64(); };
    const auto written = changes();
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(changes(), written);
    m_doc->UnloadRun(0, -1);
    // A database that refuses leaves the load alone; the next one tries again.
    stale = RunRow(test, 1);
    stale.HUMIDITY = 99.0f;
    ASSERT_EQ(db.m_pDbRun->UpdateRecord(stale, TRUE), 1);
    db.ExecuteSQL("CREATE TRIGGER refuse_runs BEFORE UPDATE ON TAB_RUN "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(RunRow(test, 1).HUMIDITY, 99.0f);
    m_doc->UnloadRun(0, -1);
    db.ExecuteSQL("DROP TRIGGER refuse_runs");
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(RunRow(test, 1).HUMIDITY, RunRecordsOnDisk(path).at(0).humidity);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// Rows none of whose texts agree with the file (all stale) tell no code
// page: the load reads each text of the file in the code page its bytes are
// text of, the run's first. A German run loaded under Japanese is not read
// as Shift-JIS, nor a Japanese one holding bytes Windows-1252 leaves
// undefined as Windows-1252.
TEST_F(DocSlotsTest, StaleRowsTakeTheFilesTextsInTheCodePageTheyAreTextOf) {
    struct Case {
        const char* what;
        platform::CodePage written, loaded;
        std::string name; // UTF-8
    } cases[] = {
        {"German under Japanese", platform::CodePage::kWestern, platform::CodePage::kJapanese,
         "M\xC3\xBCller \xC3\xA9t\xC3\xA9"},
        {"Japanese under English", platform::CodePage::kJapanese, platform::CodePage::kWestern,
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x83\xBB\xE4\xBA\xAC\xE9\x83\xBD"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Two");
        plan.runs[0].name = platform::Utf8ToCodePage(c.name, c.written);
        ASSERT_EQ(platform::CodePageToUtf8(plan.runs[0].name, c.written), c.name);
        const std::string path = m_folder.BuiltRun("DATA/stale" + std::to_string(n++) + ".zoz", plan);
        const LONG test = AddTestRows(path, {1, 2}, [](tagRUN_DB& row) { row.NOME_RUN = "Stale"; });
        const testsupport::ScopedFileCodePage language(c.loaded);
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        EXPECT_EQ(RunRow(test, 1).NOME_RUN, c.name);
        EXPECT_EQ(RunRow(test, 2).NOME_RUN, "Second");
        m_doc->UnloadRun(0, -1);
    }
}

// The load's re-sync through the real load, case by case: rows that agree
// with their file in either code page the suite writes stay as they are (a
// Japanese run loaded under English, a German one under Japanese); an
// emptied comment reaches its row; rows numbered outside the run ids, and a
// damaged cell, neither stop nor spoil the others; two folders alike in their
// first 255 characters are two folders.
TEST_F(DocSlotsTest, TheLoadRewritesOnlyRowsTheFileDoesNotHold) {
    CQirGestioneDBProveTrelvo& db = m_app.m_testDatabase;
    const auto changes = [&db] { return db.Query("SELECT total_changes()").at(0).at(0).GetInt64(); };
    // A cell as the database holds it, whatever its type.
    const auto cell = [&db](LONG test, int runId, const char* column) {
        return db
            .Query(std::string("SELECT ") + column +
                       " FROM TAB_RUN WHERE CODICE_PROVA = ? AND NUMERO_RUN = ?",
                   {CDBVariant(test), CDBVariant(runId)})
            .at(0)
            .at(0);
    };
    struct Case {
        const char* what;
        platform::CodePage written; // the code page of the file's texts
        platform::CodePage loaded;  // the program's when loading
        std::string name, second;   // UTF-8
    } cases[] = {
        {"Japanese under English", platform::CodePage::kJapanese, platform::CodePage::kWestern,
         "Run 1\xE6\xBC\xA2\xE5\xAD\x97", "\xE5\xB1\xB1\xE7\x94\xB0 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"German under Japanese", platform::CodePage::kWestern, platform::CodePage::kJapanese,
         "M\xC3\xBCller \xC3\xA9t\xC3\xA9", "Zweiter Lauf \xC3\xBC"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Two");
        plan.runs[0].name = platform::Utf8ToCodePage(c.name, c.written);
        plan.runs[1].name = platform::Utf8ToCodePage(c.second, c.written);
        ASSERT_EQ(platform::CodePageToUtf8(plan.runs[0].name, c.written), c.name);
        ASSERT_NE(platform::CodePageToUtf8(plan.runs[0].name, c.loaded), c.name);
        const std::string path = m_folder.BuiltRun("DATA/lang" + std::to_string(n++) + ".zoz", plan);
        const LONG test = AddTestRows(path, {1, 2}, [&](tagRUN_DB& row) {
            row.NOME_RUN = row.NUMERO_RUN == 1 ? c.name : c.second;
            row.TEMP_AIR = row.NUMERO_RUN == 1 ? 21.2345f : 18.5f;
        });
        {
            // The rows as a load under the run's own language leaves them.
            const testsupport::ScopedFileCodePage own(c.written);
            ASSERT_TRUE(m_doc->LoadRun(path, -1));
            m_doc->UnloadRun(0, -1);
        }
        const auto before = changes();
        const testsupport::ScopedFileCodePage language(c.loaded);
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        EXPECT_EQ(changes(), before) << "nothing rewritten";
        EXPECT_EQ(RunRow(test, 1).NOME_RUN, c.name);
        EXPECT_EQ(RunRow(test, 2).NOME_RUN, c.second);
        // A row that differs from the file in both code pages takes the
        // file's text as the code page of its test's rows reads it (the rows
        // that agree tell which), and only where that gives the file's bytes again.
        m_doc->UnloadRun(0, -1);
        tagRUN_DB apart = RunRow(test, 1);
        apart.NOME_RUN = "Stale";
        apart.NOTE_RUN = c.name;
        ASSERT_EQ(db.m_pDbRun->UpdateRecord(apart, TRUE), 1);
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        EXPECT_EQ(RunRow(test, 1).NOME_RUN, c.name);
        EXPECT_EQ(RunRow(test, 1).NOTE_RUN, "") << "the file holds no comment";
        m_doc->UnloadRun(0, -1);
    }

    // An emptied comment, as a kill between the file's rename and the rows'
    // commit leaves it: the file without the comment, the row with it.
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2, 65537}, [](tagRUN_DB& row) { row.TEMP_AIR = 3.0f; });
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.notes = "A comment"; };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 0, 9), 1);
    m_dialogs.general = [](tagGENERAL_INFO_TEXTS& t) { t.notes.clear(); };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 0, 9), 1);
    EXPECT_EQ(RunRow(test, 1).NOTE_RUN, "");
    m_doc->UnloadRun(0, -1);
    db.ExecuteSQL("UPDATE TAB_RUN SET NOTE_RUN = 'A comment' WHERE CODICE_PROVA = ? AND NUMERO_RUN = 1",
                  {CDBVariant(test)});
    // Damage: text in a number column of run 2, a value past float range in
    // run 1, text in a column the file does not hold; and a row numbered past
    // 16 bits, which is no run of the file.
    db.ExecuteSQL(
        "UPDATE TAB_RUN SET HUMIDITY = 'wet', BALLAST = 'heavy' WHERE CODICE_PROVA = ? AND NUMERO_RUN = 2",
        {CDBVariant(test)});
    db.ExecuteSQL("UPDATE TAB_RUN SET DEW_POINT = 1e300 WHERE CODICE_PROVA = ? AND NUMERO_RUN = 1",
                  {CDBVariant(test)});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const std::vector<tagZOZ_RUN> onDisk = RunRecordsOnDisk(path);
    EXPECT_EQ(cell(test, 1, "NOTE_RUN").GetString(), "");
    EXPECT_EQ(cell(test, 1, "DEW_POINT").GetDouble(), onDisk.at(0).dewPoint);
    EXPECT_EQ(cell(test, 1, "TEMP_AIR").GetDouble(), 21.2345f);
    EXPECT_EQ(cell(test, 2, "HUMIDITY").GetType(), CDBVariant::DBVT_DOUBLE);
    EXPECT_EQ(cell(test, 2, "HUMIDITY").GetDouble(), onDisk.at(1).humidity);
    EXPECT_EQ(cell(test, 2, "TEMP_AIR").GetDouble(), 18.5f);
    EXPECT_EQ(cell(test, 2, "BALLAST").GetString(), "heavy") << "not the file's: left as it is";
    EXPECT_EQ(cell(test, 65537, "TEMP_AIR").GetDouble(), 3.0f) << "no run of the file: left alone";
    EXPECT_EQ(cell(test, 65537, "NOME_RUN").GetString(), "row");
    m_doc->UnloadRun(0, -1);

    // Two folders alike in their first 255 characters: the row of X/A.zoz
    // (its folder cut to 255 characters) names neither, and loading Y/A.zoz
    // leaves it alone.
    const std::string common = "DATA/" + std::string(250, 'f');
    const std::string x = m_folder.BuiltRun(common + "/X/A.zoz", shelltest::TwoRunPlan("A"));
    const std::string y = m_folder.BuiltRun(common + "/Y/A.zoz", shelltest::TwoRunPlan("A"));
    ASSERT_EQ(x.substr(0, 255), y.substr(0, 255));
    const LONG xTest = AddTestRows(x, {1, 2}, [](tagRUN_DB& row) { row.TEMP_AIR = 3.0f; });
    const auto before = changes();
    ASSERT_TRUE(m_doc->LoadRun(y, -1));
    EXPECT_EQ(changes(), before);
    EXPECT_EQ(RunRow(xTest, 1).TEMP_AIR, 3.0f);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// A full comment of accented letters (one byte each in the run file, two in
// UTF-8) reaches its row whole; the next load finds file and row agreeing, and
// brings back a row that differs from its file only past its first 255 bytes.
TEST_F(DocSlotsTest, AFullAccentedCommentIsWholeInItsRowAndAgreesAtTheNextLoad) {
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    const std::string accented = testsupport::RepeatText("\xC3\xA9", 240);
    m_dialogs.general = [&accented](tagGENERAL_INFO_TEXTS& t) { t.notes = accented; };
    ASSERT_EQ(m_doc->EditGeneralInfo(0, 1, 2), 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(RunRow(test, 2).NOTE_RUN, accented);
    m_doc->UnloadRun(0, -1);

    CQirGestioneDBProveTrelvo& db = m_app.m_testDatabase;
    const auto changes = [&db] { return db.Query("SELECT total_changes()").at(0).at(0).GetInt64(); };
    const auto written = changes();
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(changes(), written) << "the row agrees with its file";
    EXPECT_EQ(RunRow(test, 2).NOTE_RUN, accented);
    m_doc->UnloadRun(0, -1);

    tagRUN_DB apart = RunRow(test, 2);
    apart.NOTE_RUN = testsupport::RepeatText("\xC3\xA9", 239) + "x";
    ASSERT_EQ(db.m_pDbRun->UpdateRecord(apart, TRUE), 1);
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(RunRow(test, 2).NOTE_RUN, accented);
}

// The test's TAB_PROVE row as the database holds it: name, comment, and the
// vehicle's code and name (empty without a vehicle row of that code).
struct STestRowSeen {
    CDBVariant name, comment;
    std::int64_t vehicle = -1;
    std::string vehicleName;
};
STestRowSeen TestRowOf(CDatabase& db, LONG test) {
    const auto rows = db.Query("SELECT NOME_PROVA, COMMENTO, CODICE_VEICOLO, (SELECT NOME_VEICOLO FROM "
                               "TAB_VEICOLI WHERE CODICE_VEICOLO = TAB_PROVE.CODICE_VEICOLO) FROM TAB_PROVE "
                               "WHERE CODICE_PROVA = ?",
                               {CDBVariant(static_cast<std::int64_t>(test))});
    STestRowSeen seen;
    if (rows.size() != 1) {
        ADD_FAILURE() << "test " << test << " has " << rows.size() << " rows";
        return seen;
    }
    seen.name = rows[0][0];
    seen.comment = rows[0][1];
    seen.vehicle = rows[0][2].GetType() == CDBVariant::DBVT_LONG ? rows[0][2].GetInt64() : -1;
    seen.vehicleName = rows[0][3].GetType() == CDBVariant::DBVT_STRING ? rows[0][3].GetString() : "";
    return seen;
}

// The test's row left behind by a kill (the file took the Run manager's test
// properties, the row did not) follows the file at the next load, case by
// case: a text that agrees with the file in either code page the suite
// writes, or that the file holds cut to its field, stays as it is; a
// differing or damaged one takes the file's; a file without a test name
// leaves the row's (a test always has one); the vehicle's code follows the
// file's vehicle where a vehicle row has that name, and stays where none has
// (renamed or removed since).
TEST_F(DocSlotsTest, TheLoadBringsTheTestsRowInLineWithItsFile) {
    CQirGestioneDBProveTrelvo& db = m_app.m_testDatabase;
    db.ExecuteSQL(
        "INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (11, 'Kart 1'), (12, 'Kart 2'), "
        "(13, 'Kart 2')");
    // Every write of a test's row, counted.
    db.ExecuteSQL("CREATE TABLE prove_writes (test INTEGER)");
    db.ExecuteSQL("CREATE TRIGGER count_prove_writes AFTER UPDATE ON TAB_PROVE "
                  "BEGIN INSERT INTO prove_writes VALUES (NEW.CODICE_PROVA); END");
    const auto writes = [&db](LONG test) {
        return db.Query("SELECT COUNT(*) FROM prove_writes WHERE test = ?", {CDBVariant(test)})
            .at(0)
            .at(0)
            .GetInt64();
    };
    const std::string longName = testsupport::RepeatText("x", 60);
    const std::string japanese = "\xE5\xB1\xB1\xE7\x94\xB0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"; // UTF-8
    const std::string german = "M\xC3\xBCller \xC3\xA9t\xC3\xA9";
    using CP = platform::CodePage;
    struct Case {
        const char* what;
        CP written, loaded;
        std::string fileName, fileComment, fileVehicle; // UTF-8, in the file in `written`
        std::string rowName, rowComment, rowNameSql;    // rowNameSql: damage written by SQL
        std::int64_t rowVehicle;                        // -1: none
        std::string wantName, wantComment;
        std::int64_t wantVehicle;
        bool rewritten;
    } cases[] = {
        {"name and comment stale", CP::kWestern, CP::kWestern, "New", "New comment", "Kart 1", "Old",
         "Old comment", "", 11, "New", "New comment", 11, true},
        {"comment emptied", CP::kWestern, CP::kWestern, "Same", "", "Kart 1", "Same", "A comment", "", 11,
         "Same", "", 11, true},
        {"another vehicle chosen", CP::kWestern, CP::kWestern, "Same", "C", "Kart 2", "Same", "C", "", 11,
         "Same", "C", 12, true},
        {"a vehicle no row names any more", CP::kWestern, CP::kWestern, "Same", "C", "Kart 9", "Same", "C",
         "", 11, "Same", "C", 11, false},
        {"a name the file holds cut to its field", CP::kWestern, CP::kWestern, longName, "C", "Kart 1",
         longName, "C", "", 11, longName, "C", 11, false},
        {"Japanese under English, agreeing", CP::kJapanese, CP::kWestern, japanese, japanese, "Kart 1",
         japanese, japanese, "", 11, japanese, japanese, 11, false},
        {"German under Japanese, stale", CP::kWestern, CP::kJapanese, german, "C", "Kart 1", "Old", "C", "",
         11, german, "C", 11, true},
        {"a file without a test name", CP::kWestern, CP::kWestern, "", "C", "Kart 1", "Kept", "C", "", 11,
         "Kept", "C", 11, false},
        {"a damaged name cell", CP::kWestern, CP::kWestern, "Named", "C", "Kart 1", "Named", "C", "5", 11,
         "Named", "C", 11, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RunFilePlan plan = shelltest::TwoRunPlan("Two");
        plan.testName = platform::Utf8ToCodePage(c.fileName, c.written, 39);
        plan.comment = platform::Utf8ToCodePage(c.fileComment, c.written);
        plan.vehicle = c.fileVehicle;
        const std::string path = m_folder.BuiltRun("DATA/test" + std::to_string(n++) + ".zoz", plan);
        const LONG test = AddTestRows(path, {1, 2});
        db.ExecuteSQL(
            "UPDATE TAB_PROVE SET NOME_PROVA = ?, COMMENTO = ?, CODICE_VEICOLO = ? WHERE CODICE_PROVA = ?",
            {CDBVariant(c.rowName), CDBVariant(c.rowComment), CDBVariant(c.rowVehicle), CDBVariant(test)});
        if (!c.rowNameSql.empty())
            db.ExecuteSQL("UPDATE TAB_PROVE SET NOME_PROVA = " + c.rowNameSql + " WHERE CODICE_PROVA = ?",
                          {CDBVariant(test)});
        const auto before = writes(test);
        const testsupport::ScopedFileCodePage language(c.loaded);
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        const STestRowSeen row = TestRowOf(db, test);
        EXPECT_EQ(row.name.GetString(), c.wantName);
        EXPECT_EQ(row.comment.GetString(), c.wantComment);
        EXPECT_EQ(row.vehicle, c.wantVehicle);
        EXPECT_EQ(writes(test) - before, c.rewritten ? 1 : 0);
        m_doc->UnloadRun(0, -1);
        // In line now: the next load writes nothing.
        const auto after = writes(test);
        ASSERT_TRUE(m_doc->LoadRun(path, -1));
        EXPECT_EQ(writes(test), after);
        m_doc->UnloadRun(0, -1);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// A test's row the database refuses stays as it is and the run rows are
// written; nothing is told, and the next load brings the row in line.
TEST_F(DocSlotsTest, ATestRowTheDatabaseRefusesIsBroughtInLineByALaterLoad) {
    CQirGestioneDBProveTrelvo& db = m_app.m_testDatabase;
    const std::string path = m_folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = AddTestRows(path, {1, 2});
    db.ExecuteSQL("CREATE TRIGGER refuse_prove BEFORE UPDATE ON TAB_PROVE "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, TRUE, FALSE, FALSE, &error, m_app.GetUnitSettings()));
    EXPECT_EQ(SyncRowsWithFile(db, run), 2) << "the two run rows, not the test's";
    EXPECT_EQ(TestRowOf(db, test).name.GetString(), "Test");
    EXPECT_EQ(RunRow(test, 1).NOME_RUN, "First");
    db.ExecuteSQL("DROP TRIGGER refuse_prove");
    ASSERT_TRUE(m_doc->LoadRun(path, -1));
    EXPECT_EQ(TestRowOf(db, test).name.GetString(), "Two");
    EXPECT_EQ(TestRowOf(db, test).comment.GetString(), "Comment");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// ---------------------------------------------------------------------------
// Other processes: a program holding the tests database, and the program
// killed while it writes. The child programs are this test program, started
// again on one of the disabled tests below.

// What the views see and when the boxes come: the wait cursor is shown while
// the program waits for the database and gone when the box says why.
class CursorAndBoxes : public platform::IMessageBoxHandler {
public:
    explicit CursorAndBoxes(const RecordingViews& views) : m_views(views) {}
    int Show(const platform::MessageBoxRequest& box) override {
        texts.push_back(box.text);
        cursorAtBox.push_back(m_views.waits);
        return IDOK;
    }
    std::vector<std::string> texts;
    std::vector<int> cursorAtBox;

private:
    const RecordingViews& m_views;
};

// Another program holds the tests database (its own process, with the write
// lock taken): the edit waits under the wait cursor, then says why, and the
// file, the row and the run stay as they were. Once the other program lets
// go, the same edit reaches both.
TEST(RunFileAndRowsProcesses, TestsDatabaseHeldByAnotherProgram) {
    ProgramFolder folder;
    RecordingViews views;
    CursorAndBoxes boxes(views);
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    CTrelvoAppCore app;
    ASSERT_TRUE(app.OpenDatabases());
    ScriptedDialogs dialogs;
    CTrelvoDocSlots doc(app, &views, &dialogs);
    const std::string path = folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = shelltest::AddTestRows(app, path, {1, 2});
    ASSERT_TRUE(doc.LoadRun(path, -1));
    // The program waits a quarter minute for its turn; the test does not need to.
    app.m_testDatabase.SetBusyTimeout(300);

    testsupport::CChildTestRun holder(
        "RunFileAndRowsProcesses.HoldTheTestsDatabase",
        {"FENNO_HELD_DATABASE=" + folder.File("DATABASE/ZozTest_DB_fenno.mdb")});
    ASSERT_EQ(holder.Next(), 'h') << "the other program took the database";
    const std::string told = "The changes to run file '" + path +
                             "' could not be saved.\nThe tests database is in use by another program. Try "
                             "again once it is free.";
    for (const SRunInfoEdit& e : RunInfoEdits()) {
        SCOPED_TRACE(e.what);
        const std::string bytes = testsupport::TempDir::Read(path);
        const int begun = views.begun;
        const std::size_t box = boxes.texts.size();
        EXPECT_EQ(e.edit(doc, dialogs), 2);
        ASSERT_EQ(boxes.texts.size(), box + 1);
        EXPECT_EQ(boxes.texts.back(), told);
        EXPECT_GT(views.begun, begun) << "the wait cursor was shown";
        EXPECT_EQ(boxes.cursorAtBox.back(), 0) << "and is gone when the box comes";
        EXPECT_EQ(testsupport::TempDir::Read(path), bytes);
        EXPECT_FALSE(e.rowHasIt(shelltest::RunRow(app, test, 1)));
        EXPECT_FALSE(e.fileHasIt(doc.Slot(0).GetRunData().runs.at(0)));
    }
    holder.Release();
    EXPECT_EQ(holder.Wait(), 0);
    for (const SRunInfoEdit& e : RunInfoEdits()) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.edit(doc, dialogs), 1);
        EXPECT_TRUE(e.fileHasIt(RunRecordsOnDisk(path).at(0)));
        EXPECT_TRUE(e.rowHasIt(shelltest::RunRow(app, test, 1)));
    }
    EXPECT_EQ(boxes.texts.size(), 2u);
}

// The load's re-sync while another program holds the tests database: the run
// opens, nothing is told, and nothing is counted as rewritten that was not
// (the test's row and its run rows keep what they held, the file its bytes).
// Once the other program lets go, the next load brings them in line.
TEST(RunFileAndRowsProcesses, TheLoadsResyncWithTheTestsDatabaseHeldIsCompletedByALaterLoad) {
    ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    CTrelvoAppCore app;
    ASSERT_TRUE(app.OpenDatabases());
    RecordingViews views;
    CTrelvoDocSlots doc(app, &views, nullptr);
    const std::string path = folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = shelltest::AddTestRows(app, path, {1, 2});
    const std::string bytes = testsupport::TempDir::Read(path);
    app.m_testDatabase.SetBusyTimeout(300);
    const auto name = [&app, test] {
        return app.m_testDatabase
            .Query("SELECT NOME_PROVA FROM TAB_PROVE WHERE CODICE_PROVA = ?", {CDBVariant(test)})
            .at(0)
            .at(0)
            .GetString();
    };

    testsupport::CChildTestRun holder(
        "RunFileAndRowsProcesses.HoldTheTestsDatabase",
        {"FENNO_HELD_DATABASE=" + folder.File("DATABASE/ZozTest_DB_fenno.mdb")});
    ASSERT_EQ(holder.Next(), 'h') << "the other program took the database";
    CQirGestioneZOZrunlap run;
    LONG error = 0;
    ASSERT_TRUE(run.LoadRun(path, TRUE, FALSE, FALSE, &error, app.GetUnitSettings()));
    EXPECT_EQ(SyncRowsWithFile(app.m_testDatabase, run), -1) << "not written, and not told as written";
    ASSERT_TRUE(doc.LoadRun(path, -1));
    EXPECT_EQ(name(), "Test");
    EXPECT_EQ(shelltest::RunRow(app, test, 1).NOME_RUN, "row");
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(testsupport::BoxTexts(boxes));
    doc.UnloadRun(0, -1);
    EXPECT_TRUE(testsupport::TempDir::Read(path) == bytes);
    holder.Release();
    EXPECT_EQ(holder.Wait(), 0);

    ASSERT_TRUE(doc.LoadRun(path, -1));
    EXPECT_EQ(name(), "Two");
    EXPECT_EQ(shelltest::RunRow(app, test, 1).NOME_RUN, "First");
    EXPECT_EQ(shelltest::RunRow(app, test, 2).NOME_RUN, "Second");
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(testsupport::BoxTexts(boxes));
}

// A save killed once its backup copy is made, or once the run file is
// replaced (before the copy goes and the rows commit): the next load finds
// the run whole with its rows in line, and the copy "QIR_AnalysisZoz.bak"
// it left goes with its note; nothing hidden stays beside the file. A file
// of that name the user put there is kept by the loads that follow.
TEST(RunFileAndRowsProcesses, AKilledSavesBackupCopyGoesAtTheNextLoad) {
    for (ESaveBackupStep step : {ESaveBackupStep::kMade, ESaveBackupStep::kFileReplaced}) {
        SCOPED_TRACE(step == ESaveBackupStep::kMade ? "copy made" : "file replaced");
        ProgramFolder folder;
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler boxGuard(boxes);
        CTrelvoAppCore app;
        ASSERT_TRUE(app.OpenDatabases());
        RecordingViews views;
        CTrelvoDocSlots doc(app, &views, nullptr);
        const std::string path = folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
        const LONG test = shelltest::AddTestRows(app, path, {1, 2});
        const float humidity = RunRecordsOnDisk(path).at(0).humidity;
        {
            testsupport::CChildTestRun writer(
                "RunFileAndRowsProcesses.EditKilledAtABackupStep",
                {"FENNO_EDITED_RUN=" + path,
                 "FENNO_KILL_BACKUP_STEP=" + std::to_string(static_cast<int>(step))});
            EXPECT_EQ(writer.Next(), 'k') << "the writer reached the step";
            EXPECT_EQ(writer.Wait(), -1) << "killed, not ended";
        }
        const std::string backup = folder.File("DATA/QIR_AnalysisZoz.bak");
        ASSERT_TRUE(std::filesystem::exists(backup)) << "the kill left the copy";
        EXPECT_EQ(RunRecordsOnDisk(path).at(0).humidity, step == ESaveBackupStep::kMade ? humidity : 77.0f);

        ASSERT_TRUE(doc.LoadRun(path, -1));
        EXPECT_FALSE(std::filesystem::exists(backup));
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("DATA")))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        EXPECT_EQ(shelltest::RunRow(app, test, 1).HUMIDITY, RunRecordsOnDisk(path).at(0).humidity);
        doc.UnloadRun(0, -1);

        folder.dir.Write("DATA/QIR_AnalysisZoz.bak", std::string("the user's own"));
        ASSERT_TRUE(doc.LoadRun(path, -1));
        doc.UnloadRun(0, -1);
        EXPECT_EQ(testsupport::TempDir::Read(backup), "the user's own");
        EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(testsupport::BoxTexts(boxes));
    }
}

// The program killed at random moments while it writes run information:
// whatever the moment, the next load of the run finds file and rows alike.
// Half the rounds kill the writer at a random time; the others kill it from
// within the moment it sees its run file replaced, which mostly falls between
// the file and the rows' commit.
TEST(RunFileAndRowsProcesses, KilledWhileWritingTheNextLoadBringsFileAndRowsInLine) {
    ProgramFolder folder;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard(boxes);
    CTrelvoAppCore app;
    ASSERT_TRUE(app.OpenDatabases());
    RecordingViews views;
    CTrelvoDocSlots doc(app, &views, nullptr);
    const std::string path = folder.BuiltRun("DATA/two.zoz", shelltest::TwoRunPlan("Two"));
    const LONG test = shelltest::AddTestRows(app, path, {1, 2});
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> edits(1, 4), pause(0, 4000);
    int apartBeforeLoad = 0, emptiedBeforeLoad = 0;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const bool atReplacement = round % 2 == 1;
        const int n = edits(random);
        {
            testsupport::CChildTestRun writer(
                "RunFileAndRowsProcesses.EditUntilKilled",
                {"FENNO_EDITED_RUN=" + path, "FENNO_EDIT_ROUND=" + std::to_string(round),
                 "FENNO_KILL_AT_REPLACEMENT=" + std::to_string(atReplacement ? n : 0)});
            if (atReplacement) {
                while (writer.Next() == 'e') {
                }
                EXPECT_EQ(writer.Wait(), -1) << "killed, not ended";
            } else {
                for (int i = n; i > 0; --i)
                    ASSERT_EQ(writer.Next(), 'e') << "the writer edits";
                // A random moment within the next edits.
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                writer.Kill();
            }
        }
        const tagZOZ_RUN onDisk = RunRecordsOnDisk(path).at(0);
        const tagRUN_DB rowBefore = shelltest::RunRow(app, test, 1);
        if (rowBefore.HUMIDITY != onDisk.humidity) ++apartBeforeLoad;
        if (ZozText(onDisk.weatherNotes).empty() && !rowBefore.NOTE_WEATHER.empty()) ++emptiedBeforeLoad;
        ASSERT_TRUE(doc.LoadRun(path, -1));
        const tagRUN_DB row = shelltest::RunRow(app, test, 1);
        EXPECT_EQ(row.HUMIDITY, onDisk.humidity);
        EXPECT_EQ(row.NOTE_WEATHER, ZozText(onDisk.weatherNotes));
        doc.UnloadRun(0, -1);
    }
    // How many kills left the file ahead of its rows (shown in the test's report).
    ::testing::Test::RecordProperty("apart_before_load", apartBeforeLoad);
    std::printf("%d of %d kills left the file ahead of its rows (%d with an emptied comment)\n",
                apartBeforeLoad, kRounds, emptiedBeforeLoad);
    // The kills reached the moment the load has to mend: else this test
    // would pass whatever the load did.
    EXPECT_GT(apartBeforeLoad, 0);
    EXPECT_GT(emptiedBeforeLoad, 0) << "a kill left an emptied comment in the file only";
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(testsupport::BoxTexts(boxes));
    // What the killed writes left hidden in the folder goes with the next write there.
    ScriptedDialogs dialogs;
    CTrelvoDocSlots editor(app, &views, &dialogs);
    ASSERT_TRUE(editor.LoadRun(path, -1));
    dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "1"; };
    ASSERT_EQ(editor.EditWeatherConditions(0, 0, 401), 1);
    EXPECT_EQ(HiddenFiles(folder.File("DATA")), std::vector<std::string>{});
}

// The other program of TestsDatabaseHeldByAnotherProgram: takes the tests
// database's write lock, says so, and holds it until told.
FENNO_CHILD_BODY(RunFileAndRowsProcesses, HoldTheTestsDatabase) {
    const char* held = std::getenv("FENNO_HELD_DATABASE");
    ASSERT_NE(held, nullptr);
    CDatabase db;
    db.OpenFile(held);
    ASSERT_TRUE(db.BeginTrans());
    db.ExecuteSQL("UPDATE TAB_PROVE SET NOME_PROVA = NOME_PROVA", {});
    const char c = 'h';
    ASSERT_EQ(::write(3, &c, 1), 1);
    char ignored;
    while (::read(4, &ignored, 1) != 0) {
    }
    db.Rollback();
}

// The start of a child program that edits a run: its databases opened and
// the run loaded in a document, boxes answered by script.
struct LoadedInChild {
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxGuard{boxes};
    CTrelvoAppCore app;
    RecordingViews views;
    ScriptedDialogs dialogs;
    std::optional<CTrelvoDocSlots> doc;

    bool Load(const char* path) {
        if (!app.OpenDatabases()) return false;
        doc.emplace(app, &views, &dialogs);
        return doc->LoadRun(path, -1);
    }
};

// The program of AKilledSavesBackupCopyGoesAtTheNextLoad: loads the run,
// edits its weather (a humidity of 77) and is killed from within the step of
// the save's backup named.
FENNO_CHILD_BODY(RunFileAndRowsProcesses, EditKilledAtABackupStep) {
    const char* path = std::getenv("FENNO_EDITED_RUN");
    const char* step = std::getenv("FENNO_KILL_BACKUP_STEP");
    ASSERT_TRUE(path && step);
    LoadedInChild child;
    ASSERT_TRUE(child.Load(path));
    CTrelvoDocSlots& doc = *child.doc;
    ScriptedDialogs& dialogs = child.dialogs;
    const int killAt = std::atoi(step);
    SetSaveBackupObserver([killAt](ESaveBackupStep reached) {
        if (static_cast<int>(reached) != killAt) return;
        const char c = 'k';
        if (::write(3, &c, 1) == 1) ::kill(::getpid(), SIGKILL);
    });
    dialogs.weather = [](tagWEATHER_TEXTS& t) { t.humidity = "77"; };
    doc.EditWeatherConditions(0, 0, 401);
    SetSaveBackupObserver(nullptr);
    ADD_FAILURE() << "the save ended without reaching the step";
}

// The program of KilledWhileWritingTheNextLoadBringsFileAndRowsInLine: edits
// the weather of the run over and over (each edit a new humidity, and a note
// or none),
// telling each edit done, until it is killed.
FENNO_CHILD_BODY(RunFileAndRowsProcesses, EditUntilKilled) {
    const char* path = std::getenv("FENNO_EDITED_RUN");
    const char* round = std::getenv("FENNO_EDIT_ROUND");
    ASSERT_TRUE(path && round);
    LoadedInChild child;
    ASSERT_TRUE(child.Load(path));
    CTrelvoDocSlots& doc = *child.doc;
    ScriptedDialogs& dialogs = child.dialogs;
    // Killed from within: on the n-th replacement of the run file (a new
    // file renamed over it), as soon as it is seen.
    const char* killAt = std::getenv("FENNO_KILL_AT_REPLACEMENT");
    const int replacements = killAt ? std::atoi(killAt) : 0;
    if (replacements > 0) {
        struct stat st {};
        ASSERT_EQ(::stat(path, &st), 0);
        std::thread([file = std::string(path), inode = st.st_ino, replacements]() mutable {
            for (int seen = 0;;) {
                struct stat now {};
                if (::stat(file.c_str(), &now) != 0 || now.st_ino == inode) continue;
                inode = now.st_ino;
                if (++seen == replacements) ::kill(::getpid(), SIGKILL);
            }
        }).detach();
    }
    for (int i = 1; i < 100000; ++i) {
        const std::string value = std::to_string((std::atoi(round) * 100 + i) % 4000);
        dialogs.weather = [&](tagWEATHER_TEXTS& t) {
            t.humidity = value;
            // Every other edit empties the comment.
            t.notes = i % 2 == 0 ? std::string() : "Edit " + value;
        };
        ASSERT_EQ(doc.EditWeatherConditions(0, 0, 401), 1)
            << ::testing::PrintToString(testsupport::BoxTexts(child.boxes));
        const char c = 'e';
        ASSERT_EQ(::write(3, &c, 1), 1);
    }
}

} // namespace
