// Refilling the Run manager's tests grid from a tests database of 10 000
// tests with two runs each, against one plain SELECT of the same rows (every
// test with its runs) on the same connection. Reported: ratio_to_select =
// fill time / select time, each the fastest of the rounds, taken in turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/views/XSuperGridCtrlProveRun.h"
#include "platform/MessageBox.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each of these tests gets two runs, so the fill adds 10 000 rows to TAB_PROVE and 20 000 rows to
// TAB_RUN.
constexpr int kTests = 10000;
#ifndef FENNO_BENCH_ITERATIONS
// The number of rounds can be set at build time; five rounds are run when it is not.
#define FENNO_BENCH_ITERATIONS 5
#endif

void FillDatabase(CDatabase& db) {
    // All 30 000 inserts go into one transaction, which is committed once at the end.
    db.BeginTrans();
    for (int i = 1; i <= kTests; ++i) {
        db.ExecuteSQL(
            "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_CAMPIONATO, "
            "CODICE_PISTA) VALUES (?, ?, ?, '/data/tests/', -1, -1)",
            {CDBVariant(std::int64_t{i}), CDBVariant("Test " + std::to_string(i)),
             CDBVariant("run" + std::to_string(i) + ".zoz")});
        // Run codes are the test code times ten plus the run number. For example, test 7 gets runs
        // 71 and 72, so no two runs share a code. Both runs of a test share a DATE_TIME, and each
        // test's DATE_TIME is 60 seconds later than the previous test's.
        for (int r = 1; r <= 2; ++r)
            db.ExecuteSQL("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN, NOTE_RUN, "
                          "CODICE_TIPO_RUN, DATE_TIME) VALUES (?, ?, ?, ?, 'Notes', ?, ?)",
                          {CDBVariant(std::int64_t{i} * 10 + r), CDBVariant(std::int64_t{i}),
                           CDBVariant(std::int64_t{r}), CDBVariant("Run " + std::to_string(r)),
                           CDBVariant(std::int64_t{r}), CDBVariant(std::int64_t{1268663400} + i * 60)});
    }
    db.CommitTrans();
}

void BM_RunManagerFillVersusSelect(benchmark::State& state) {
    // A one-argument command line for the UI session.
    static int argc = 1;
    static char arg0[] = "fenno_bench_runmanager";
    static char* argv[] = {arg0, nullptr};
    platform::ui::UiSession session(argc, argv);
    testsupport::TempDir dir;
    // The program folder points at the temporary folder, so the databases built below are the ones
    // that OpenDatabases finds.
    testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", dir.Path().c_str());
    // These folders must exist before the shipped databases are written into them.
    for (const char* folder : {"DATA", "DATABASE", "LANGUAGES"})
        std::filesystem::create_directory(dir.File(folder));
    testsupport::BuildShippedDatabase(dir.File("DATABASE/ZozTest_DB_fenno.mdb"),
                                      "DATABASE/ZozTest_DB_fenno.mdb");
    testsupport::BuildShippedDatabase(dir.File("DATABASE/Configs_20800QIR.mdb"),
                                      "DATABASE/Configs_20800QIR.mdb");
    testsupport::BuildShippedDatabase(dir.File("LANGUAGES/LanguageFenno.mdb"), "LANGUAGES/LanguageFenno.mdb");
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    auto app = std::make_unique<trelvo::CTrelvoAppCore>();
    if (!app->OpenDatabases()) {
        state.SkipWithError("databases");
        return;
    }
    // The rows are added after the databases are open, into the same connection that the grid and
    // the select read.
    FillDatabase(app->m_testDatabase);
    trelvo::CTrelvoDocSlots doc(*app, nullptr);
    CWnd parent;
    parent.CreateChild(nullptr, CRect(0, 0, 900, 600), 0);
    trelvo::CXSuperGridCtrlProveRun grid;
    grid.Create(0, CRect(0, 0, 900, 600), &parent, 1451);
    grid.SetServices({app.get(), &doc});
    grid.InitColumns();
    grid.FillTestsAndRuns(); // warm: run rows exist, pages cached

    const std::string select = "SELECT p.CODICE_PROVA, p.NOME_PROVA, p.NOME_FILE, p.PATH_FILE, r.NUMERO_RUN, "
                               "r.NOME_RUN, r.NOTE_RUN, "
                               "r.CODICE_TIPO_RUN, r.DATE_TIME FROM TAB_PROVE p LEFT JOIN TAB_RUN r ON "
                               "r.CODICE_PROVA = p.CODICE_PROVA";
    // Both minima start high, so the first round's times replace them.
    double bestFill = 1e9, bestSelect = 1e9;
    std::size_t rows = 0;
    // In each round the select and the fill run in turn on the same connection. Only the fill time
    // is reported to the benchmark as the iteration time.
    for (auto _ : state) {
        auto t0 = Clock::now();
        rows = app->m_testDatabase.Query(select).size();
        bestSelect = std::min(bestSelect, std::chrono::duration<double>(Clock::now() - t0).count());
        t0 = Clock::now();
        grid.FillTestsAndRuns();
        const double fill = std::chrono::duration<double>(Clock::now() - t0).count();
        bestFill = std::min(bestFill, fill);
        state.SetIterationTime(fill);
    }
    // Each ratio compares the best fill time with the best select time, and falls back to 0 when
    // the select took no measurable time.
    state.counters["ratio_to_select"] = bestSelect > 0 ? bestFill / bestSelect : 0.0;
    state.counters["fill_ms"] = bestFill * 1e3;
    state.counters["select_ms"] = bestSelect * 1e3;
    // Comparing grid_rows with select_rows shows whether the grid holds one row for each joined
    // test and run.
    state.counters["grid_rows"] = grid.GetItemCount();
    state.counters["select_rows"] = static_cast<double>(rows);
    grid.DestroyWindow();
}
BENCHMARK(BM_RunManagerFillVersusSelect)
    ->UseManualTime()
    ->Iterations(FENNO_BENCH_ITERATIONS)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
