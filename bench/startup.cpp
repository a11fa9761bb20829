// Start-up of the download program to its first shown window (toolkit,
// templates, application object, settings, language and configuration
// databases, running-copy channel, then the main dialog CScarvonDlg painted
// for the first time), against an empty Qt program showing one empty dialog
// until its first paint (empty_window.cpp). Each is a fresh process (the
// program's start-up is startup_child.cpp, linked as the program is, on a
// copy of the program folder), timed from its spawn to its first paint, in
// turns, offscreen: each reports the time of its first paint and then shuts
// down untimed.
// Reported: ratio_to_empty_window = program time / empty window time, each
// the fastest of the rounds (target at most 2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/SpawnTiming.h"

namespace {

void BM_DownloadStartupVersusEmptyWindow(benchmark::State& state) {
    namespace fs = std::filesystem;
    // A program folder of its own (a copy of the build's), a private runtime
    // folder (the running-copy channel) and home.
    const fs::path work = fs::temp_directory_path() / ("fenno-bench-startup-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "runtime");
    fs::create_directories(work / "home");
    fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy(FENNO_PROGRAM_FOLDER, work / "program", fs::copy_options::recursive);
    ::setenv("FENNO_PROGRAM_FOLDER", (work / "program").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    ::setenv("HOME", (work / "home").c_str(), 1);
    double program = 1e9, empty = 1e9;
    for (auto _ : state) {
        const double e = benchspawn::RunTimed(FENNO_EMPTY_WINDOW_PROGRAM, {"--dialog"});
        const double p = benchspawn::RunTimed(FENNO_DOWNLOAD_STARTUP_PROGRAM, {});
        if (e < 0 || p < 0) {
            state.SkipWithError("a window was not painted or its program did not end cleanly");
            break;
        }
        empty = std::min(empty, e);
        program = std::min(program, p);
        state.SetIterationTime(p);
    }
    state.counters["ratio_to_empty_window"] = empty > 0 ? program / empty : 0.0;
    state.counters["empty_window_ms"] = empty * 1e3;
    state.counters["download_ms"] = program * 1e3;
    fs::remove_all(work);
}

} // namespace

BENCHMARK(BM_DownloadStartupVersusEmptyWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
