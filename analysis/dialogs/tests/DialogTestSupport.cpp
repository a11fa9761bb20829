/*
 * Helpers for the dialog tests. It registers the UI session with the dialog templates, runs a
 * dialog modally under a script, and sets up a temporary program folder whose tests and language
 * databases are built from the shipped SQL plus extra statements. It also builds language-table
 * rows and fills a run with laps, and finds the focused widget, a control's widget, typing targets
 * and screenshots. ProgramFolder points the program at its folder through an environment variable
 * for as long as it exists, and it opens both databases before any test uses them.
 */
#include "analysis/dialogs/tests/DialogTestSupport.h"

#include <QApplication>
#include <QLayout>
#include <filesystem>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/windows/Controls.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/UiTestSupport.h"
#include "analysis/rundata/tests/RunDataTestAccess.h"

void RegisterAnalysisDialogTemplatesEmbedded();

namespace {

// The window session of this test program, with the dialogs' templates.
[[maybe_unused]] ::testing::Environment* const g_env = testsupport::AddUiSession(
    "fenno_analysis_dialogs_tests", [] { RegisterAnalysisDialogTemplatesEmbedded(); });

std::string Quoted(const std::string& text) {
    // Single quotes are doubled to make an SQL literal: O'Neil becomes 'O''Neil'.
    std::string out = "'";
    for (char c : text) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

} // namespace

namespace dialogtest {

INT_PTR RunScripted(CDialog& dialog, std::function<void(CDialog&)> script) {
    // The script is added before the runner is installed, so the DoModal below runs under it; the
    // runner is removed when the call returns.
    platform::ui::ScriptedModalDialogs modal;
    modal.Add(std::move(script));
    testsupport::ScopedModalRunner runner(modal);
    return dialog.DoModal();
}

ProgramFolder::ProgramFolder(const std::vector<std::string>& languageSql,
                             const std::vector<std::string>& testsSql)
    : env("FENNO_PROGRAM_FOLDER", dir.Path().c_str()) {
    for (const char* folder : {"DATA", "DATABASE", "LANGUAGES"})
        std::filesystem::create_directory(dir.File(folder));
    // EXPECT rather than ASSERT: a failed build or open is reported, but construction goes on.
    EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("DATABASE/ZozTest_DB_fenno.mdb"),
                                                  "DATABASE/ZozTest_DB_fenno.mdb", testsSql));
    EXPECT_TRUE(testsupport::BuildShippedDatabase(dir.File("LANGUAGES/LanguageFenno.mdb"),
                                                  "LANGUAGES/LanguageFenno.mdb", languageSql));
    std::string error;
    EXPECT_EQ(languages.OpenLanguageDatabase(dir.File("LANGUAGES") + "/", error, "LanguageFenno.dsn",
                                             "LanguageFenno.mdb", FALSE),
              1)
        << error;
    EXPECT_EQ(tests.OpenTestDatabase(dir.File("DATABASE"), error), 1) << error;
}

ProgramFolder::~ProgramFolder() {
    // The databases are closed in the reverse order of opening.
    tests.CloseTestDatabase();
    languages.CloseLanguageDatabase();
}

// An unknown table name gives an empty list. Rows come out ordered by code as "code:name": {2:"B",
// 1:"A"} gives "1:A", "2:B".
std::vector<std::string> ProgramFolder::Names(const std::string& table) {
    trelvo::CKXDbLookupTable* set = nullptr;
    if (table == "TAB_CAMPIONATI") set = tests.m_pDbCampionati.get();
    if (table == "TAB_PILOTI") set = tests.m_pDbPiloti.get();
    if (table == "TAB_PISTE") set = tests.m_pDbPiste.get();
    if (table == "TAB_VEICOLI") set = tests.m_pDbVeicoli.get();
    std::map<LONG, std::string> rows;
    if (set) set->LoadCodeNameMap(rows);
    std::vector<std::string> names;
    for (const auto& [code, name] : rows)
        names.push_back(std::to_string(code) + ":" + name);
    return names;
}

std::string LanguageRow(const std::string& section, const std::string& name, long id,
                        const std::string& english, const std::string& german) {
    return "INSERT INTO [" + section +
           "] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, GERMAN_STRING) VALUES (" + std::to_string(id) +
           ", " + Quoted(name) + ", " + Quoted(english) + ", " + Quoted(german) + ");";
}

void FillRun(trelvo::CQirGestioneZOZrunlap& run, const std::vector<LapPlan>& laps,
             const std::vector<SHORT>& runIds, const std::string& testName) {
    trelvo::RunDataTestAccess::Edit(run).laps.clear();
    // The laps are laid end to end: lap times 100 and 120 give starts 0 and 100.
    DWORD start = 0;
    for (const LapPlan& p : laps) {
        trelvo::tagZOZ_LAP lap;
        lap.runId = p.runId;
        lap.number = p.number;
        lap.kind = 1;
        lap.start = start;
        lap.duration = p.lapTime;
        lap.lapTime = p.lapTime;
        lap.enabled = 1;
        for (std::size_t k = 0; k < p.marks.size(); ++k)
            lap.splitMarks[k] = p.marks[k];
        start += p.lapTime;
        trelvo::RunDataTestAccess::Edit(run).laps.push_back(lap);
    }
    // The lap extensions, summaries and counts are sized to match the laps and runs. The run is
    // marked as loaded before BuildSplitTables runs on the finished data.
    trelvo::RunDataTestAccess::Edit(run).lapExts.assign(laps.size(), trelvo::tagZOZ_LAP_EXT());
    trelvo::RunDataTestAccess::Edit(run).header.lapCount = static_cast<SHORT>(laps.size());
    trelvo::RunDataTestAccess::Edit(run).runs.assign(runIds.size(), trelvo::tagZOZ_RUN());
    for (std::size_t i = 0; i < runIds.size(); ++i)
        trelvo::RunDataTestAccess::Edit(run).runs[i].runId = runIds[i];
    run.GetRunSummaries().assign(runIds.size(), trelvo::tagRUN_SUMMARY());
    trelvo::RunDataTestAccess::Edit(run).runHeader.runCount = static_cast<WORD>(runIds.size());
    trelvo::SetZozText(trelvo::RunDataTestAccess::Edit(run).testInfo.testName, testName);
    run.SetLoaded(1);
    run.BuildSplitTables();
}

QWidget* FocusOf(CDialog& dialog) {
    // Gives nullptr when the dialog has no window.
    return dialog.GetSafeHwnd() ? dialog.GetSafeHwnd()->focusWidget() : nullptr;
}

QWidget* Control(CDialog& dialog, int id) {
    CWnd* control = dialog.GetDlgItem(id);
    return control ? control->GetSafeHwnd() : nullptr;
}

void TypeAndLeave(CDialog& dialog, int id, const std::string& text) {
    auto* edit = dialog.GetDlgItemAs<CEdit>(id);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(edit, nullptr) << id;
    edit->TypeText(text);
    edit->LeaveFocus();
}

std::string DialogScreenshot(CWnd& wnd, const std::string& name) {
    // At the template's size, grown where the texts need more, as it is shown.
    if (QWidget* w = wnd.GetSafeHwnd()) {
        if (w->layout()) w->layout()->activate();
        w->resize(w->size().expandedTo(w->minimumSize()));
    }
    return testsupport::Screenshot(wnd, name);
}

} // namespace dialogtest
