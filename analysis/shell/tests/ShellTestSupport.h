#pragma once
// Test-side helpers of the shell suites: a temporary program folder with the
// shipped databases built from their SQL, run files made by the generators,
// and scripted stand-ins for the views, tab controls and dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocInterfaces.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/SimulatedDisk.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/ScopedProgramLanguage.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"
#include "tools/rungen/RunGenerator.h"

// The analysis program's dialog templates, registered with the window layer.
void RegisterAnalysisDialogTemplatesEmbedded();

namespace shelltest {

// A fixture whose suite runs inside one toolkit session, made before its first
// test and ended after its last.
template <class Base = ::testing::Test> class SessionSuite : public Base {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "FennoTrelvo";
        static char* argv[] = {name, nullptr};
        s_session = new platform::ui::UiSession(argc, argv);
    }
    static void TearDownTestSuite() {
        delete s_session;
        s_session = nullptr;
    }

private:
    static inline platform::ui::UiSession* s_session = nullptr;
};

// A SessionSuite whose session knows the analysis program's dialog templates.
template <class Base = ::testing::Test> class DialogSessionSuite : public SessionSuite<Base> {
protected:
    static void SetUpTestSuite() {
        SessionSuite<Base>::SetUpTestSuite();
        RegisterAnalysisDialogTemplatesEmbedded();
    }
};

// A program folder of its own with the three shipped databases.
class ProgramFolder {
public:
    ProgramFolder() {
        for (const char* folder : {"DATA", "DATABASE", "LANGUAGES", "MATHCHANNELS"})
            std::filesystem::create_directory(dir.File(folder));
        EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("DATABASE/ZozTest_DB_fenno.mdb"),
                                                      "DATABASE/ZozTest_DB_fenno.mdb"));
        EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("DATABASE/Configs_20800QIR.mdb"),
                                                      "DATABASE/Configs_20800QIR.mdb"));
        EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("LANGUAGES/LanguageFenno.mdb"),
                                                      "LANGUAGES/LanguageFenno.mdb"));
    }
    std::string Path() const { return dir.Path(); }
    std::string File(const std::string& name) const { return dir.File(name); }

    // A generated six-minute run (one run, a few laps) at a path below the folder.
    std::string GeneratedRun(const std::string& name, const std::string& testName = "Generated") const {
        rungen::LongRunPlan plan = rungen::SamplePlan();
        plan.testName = testName;
        const std::string path = dir.File(name);
        EXPECT_TRUE(rungen::GenerateLongRun600(path, plan));
        return path;
    }
    // A run file written from a plan (several runs, chosen record values).
    std::string BuiltRun(const std::string& name, testsupport::RunFilePlan plan) const {
        plan.fileName = std::filesystem::path(name).filename().string();
        return dir.Write(name, testsupport::BuildRunFile(plan));
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
};

// A small run file with two runs (ids 1 and 2) and chosen weather values.
// The language of the program's language texts, for testsupport::ScopedProgramLanguage.
inline testsupport::LanguageSetting LanguageOf(trelvo::CQirGestioneLingue& languages) {
    return {[&languages] { return static_cast<long>(languages.GetLanguage()); },
            [&languages](long language) {
                EXPECT_EQ(languages.SetLanguage(static_cast<DWORD>(language)), 1) << "language " << language;
            }};
}

inline testsupport::RunFilePlan TwoRunPlan(const std::string& testName) {
    testsupport::RunFilePlan plan = testsupport::SmallRun(600);
    plan.testName = testName;
    plan.runs.resize(2);
    plan.runs[0].id = 1;
    plan.runs[0].name = "First";
    plan.runs[0].airTemperature = 21.2345f;
    plan.runs[1].id = 2;
    plan.runs[1].name = "Second";
    plan.runs[1].airTemperature = 18.5f;
    plan.laps.back().runId = 2;
    return plan;
}

// Adds the test row of a run file and a run row for each run id, as the Run
// manager does; the test's code.
inline LONG AddTestRows(trelvo::CTrelvoAppCore& app, const std::string& path, const std::vector<LONG>& runIds,
                        const std::function<void(trelvo::tagRUN_DB&)>& fill = {}) {
    const platform::PathParts parts = platform::SplitPath(path);
    trelvo::tagPROVA_DB test;
    test.NOME_PROVA = "Test";
    test.NOME_FILE = parts.fname + parts.ext;
    test.PATH_FILE = parts.dir;
    EXPECT_EQ(app.m_testDatabase.m_pDbProve->AddRecord(test), 1);
    EXPECT_EQ(app.m_testDatabase.m_pDbProve->FindRecord(&test, -5, nullptr), 1);
    for (LONG id : runIds) {
        trelvo::tagRUN_DB row;
        row.CODICE_PROVA = test.CODICE_PROVA;
        row.NUMERO_RUN = id;
        row.NOME_RUN = "row";
        if (fill) fill(row);
        LONG code = 0;
        EXPECT_EQ(app.m_testDatabase.m_pDbRun->AddRecord(row, code), 1);
    }
    return test.CODICE_PROVA;
}

// Makes the tests database refuse the commit of a transaction that changed
// table (TAB_RUN by default; event "UPDATE" or "INSERT"), through a deferred
// foreign-key check: the change itself goes through, its commit does not.
// The function returned lifts the refusal.
inline std::function<void()> RefuseRunCommits(CDatabase& db, const std::string& event,
                                              const std::string& table = "TAB_RUN") {
    db.ExecuteSQL("PRAGMA foreign_keys = ON");
    db.ExecuteSQL("CREATE TABLE owner_rows (id INTEGER PRIMARY KEY)");
    db.ExecuteSQL("CREATE TABLE owned_rows (owner INTEGER REFERENCES owner_rows(id) "
                  "DEFERRABLE INITIALLY DEFERRED)");
    db.ExecuteSQL("CREATE TRIGGER refuse_commit AFTER " + event + " ON " + table +
                  " BEGIN INSERT INTO owned_rows VALUES (42); END");
    return [&db] {
        db.ExecuteSQL("DROP TRIGGER refuse_commit");
        db.ExecuteSQL("DROP TABLE owned_rows");
        db.ExecuteSQL("DROP TABLE owner_rows");
    };
}

// The refusals a write of a run file and its rows meets after the rows took
// the change: the commit refused (RefuseRunCommits with event and table), a
// full disk in folder, and folder read-only (which, as root, only the
// platform's stand-in makes refuse). Each with what makes it and what lifts it.
struct SWriteRefusal {
    const char* what;
    std::function<void()> make, undo;
};
inline std::vector<SWriteRefusal> WriteRefusals(CDatabase& db, const std::string& folder,
                                                const std::string& event,
                                                const std::string& table = "TAB_RUN") {
    auto lift = std::make_shared<std::function<void()>>();
    return {
        {"commit refused", [&db, event, table, lift] { *lift = RefuseRunCommits(db, event, table); },
         [lift] { (*lift)(); }},
        {"full disk", [folder] { platform::SimulateFullDisk(folder, 0); },
         [] { platform::SimulateFullDisk("", 0); }},
        {"read-only folder", [folder] { platform::SimulateReadOnlyFolder(folder); },
         [] { platform::SimulateReadOnlyFolder(""); }},
    };
}

// The tests database held by another connection (a write transaction left
// open), as another program holds it; each with what makes it and lifts it.
inline SWriteRefusal DatabaseHeld(CDatabase& db,
                                  std::shared_ptr<CDatabase> holder = std::make_shared<CDatabase>()) {
    return {"database held",
            [&db, holder] {
                holder->OpenFile(db.GetDatabasePath());
                ASSERT_TRUE(holder->BeginTrans());
                holder->ExecuteSQL("UPDATE TAB_PROVE SET NOME_PROVA = NOME_PROVA", {});
            },
            [holder] {
                holder->Rollback();
                holder->Close();
            }};
}

// The TAB_RUN row of a test's run.
inline trelvo::tagRUN_DB RunRow(trelvo::CTrelvoAppCore& app, LONG test, LONG runId) {
    trelvo::tagRUN_DB row;
    row.CODICE_PROVA = test;
    row.NUMERO_RUN = runId;
    EXPECT_EQ(app.m_testDatabase.m_pDbRun->FindRecord(&row, -7, nullptr), 1);
    return row;
}

// Counts calls made on another thread and lets the test wait for them.
class CallCounter {
public:
    void operator()() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // Waits at most two seconds for count calls; the count seen.
    int WaitFor(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_count >= count; });
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

class RecordingViews : public trelvo::ITrelvoDocViews {
public:
    void UpdateAllViews(LPARAM hint) override { hints.push_back(hint); }
    bool EnsureRunView(SHORT kind) override {
        ensured.push_back(kind);
        const bool created = !open[kind];
        open[kind] = true;
        return created;
    }
    void CloseRunViews() override {
        ++closes;
        open.clear();
    }
    void BeginWaitCursor() override {
        ++waits;
        ++begun;
    }
    void EndWaitCursor() override { --waits; }

    std::vector<LPARAM> hints;
    std::vector<SHORT> ensured;
    std::map<SHORT, bool> open;
    int closes = 0;
    int waits = 0; // shown now (nested)
    int begun = 0; // times shown
};

class FakeTabs : public trelvo::ILapTabControl {
public:
    int GetItemCount() const override { return static_cast<int>(tabs.size()); }
    std::string GetItemText(int i) const override { return tabs.at(static_cast<std::size_t>(i)).first; }
    void SetItemText(int i, const std::string& text) override {
        tabs.at(static_cast<std::size_t>(i)).first = text;
    }
    void InsertItem(int i, const std::string& text, BYTE flag) override {
        tabs.insert(tabs.begin() + i, {text, flag});
    }
    void DeleteItem(int i) override { tabs.erase(tabs.begin() + i); }
    int GetCurSel() const override { return selected; }
    void SetCurSel(int i) override { selected = i; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& t : tabs)
            out.push_back(t.first);
        return out;
    }

    std::vector<std::pair<std::string, BYTE>> tabs;
    int selected = -1;
};

class FakeCombo : public trelvo::ILapComboBox {
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetItemText(int i) const override { return items.at(static_cast<std::size_t>(i)); }
    std::vector<std::string> items;
};

class ScriptedDialogs : public trelvo::IRunInfoDialogs {
public:
    int RunWeatherDialog(const trelvo::tagZOZ_RUN&, int, trelvo::tagWEATHER_TEXTS& texts) override {
        if (texts.shownAgain) {
            shownAgainWeather.push_back(texts);
            return again ? again() : IDCANCEL;
        }
        shownWeather = texts;
        if (weather) weather(texts);
        return answer;
    }
    int RunGeneralInfoDialog(const trelvo::tagZOZ_RUN&, int, trelvo::tagGENERAL_INFO_TEXTS& texts) override {
        if (texts.shownAgain) {
            shownAgainGeneral.push_back(texts);
            return again ? again() : IDCANCEL;
        }
        shownGeneral = texts;
        if (general) general(texts);
        return answer;
    }
    int answer = IDOK;
    // A dialog shown again after a refused write (with what was typed): the
    // answer again gives (the user presses OK once more), else a cancel.
    std::function<int()> again;
    std::vector<trelvo::tagWEATHER_TEXTS> shownAgainWeather;
    std::vector<trelvo::tagGENERAL_INFO_TEXTS> shownAgainGeneral;
    std::function<void(trelvo::tagWEATHER_TEXTS&)> weather;
    std::function<void(trelvo::tagGENERAL_INFO_TEXTS&)> general;
    trelvo::tagWEATHER_TEXTS shownWeather;
    trelvo::tagGENERAL_INFO_TEXTS shownGeneral;
};

} // namespace shelltest
