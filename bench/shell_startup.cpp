// Start-up of the analysis program to the first paint of its main frame's
// Run manager (toolkit, application object, three databases, frame with menu
// and toolbars, document and view), against an empty Qt program showing an
// empty main window until its first paint (empty_window.cpp). Each is a fresh
// process (the program's start-up is shell_startup_child.cpp, linked as the
// program is), timed from its spawn to its first paint (each reports it, then
// shuts down untimed), in turns, offscreen.
// Reported: ratio_to_empty_window = program time / empty window time, each
// the fastest of the rounds (target at most 2); warm_* the same measured
// inside one running process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/ShellStartupProgram.h"

namespace {

using shellstartup::Program;
using Clock = std::chrono::steady_clock;

class PaintSignalWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { shellstartup::g_painted = true; }
};

double EmptyWindow() {
    shellstartup::g_painted = false;
    const auto t0 = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new PaintSignalWidget);
    window->showMaximized();
    if (!shellstartup::WaitForPaint()) return -1.0;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    window.reset();
    QApplication::processEvents();
    return seconds;
}

void BM_AnalysisStartupVersusEmptyMainWindow(benchmark::State& state) {
    namespace fs = std::filesystem;
    // A program folder of its own (a copy of the build's) and a private runtime folder.
    const fs::path work = fs::temp_directory_path() / ("fenno-bench-shell-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "runtime");
    fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy(FENNO_PROGRAM_FOLDER, work / "program", fs::copy_options::recursive);
    ::setenv("FENNO_PROGRAM_FOLDER", (work / "program").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    static int argc = 1;
    static char name[] = "FennoTrelvo";
    static char* argv[] = {name, nullptr};
    double program = 1e9, empty = 1e9;
    for (auto _ : state) {
        const double e = benchspawn::RunTimed(FENNO_EMPTY_WINDOW_PROGRAM, {});
        const double p = benchspawn::RunTimed(FENNO_SHELL_STARTUP_PROGRAM, {});
        if (e < 0 || p < 0) {
            state.SkipWithError("a window was not painted");
            break;
        }
        empty = std::min(empty, e);
        program = std::min(program, p);
        state.SetIterationTime(p);
    }
    state.counters["ratio_to_empty_window"] = empty > 0 ? program / empty : 0.0;
    state.counters["empty_window_ms"] = empty * 1e3;
    state.counters["program_ms"] = program * 1e3;
    {
        // Inside one running process (toolkit already up).
        auto session = std::make_unique<platform::ui::UiSession>(argc, argv);
        double warmProgram = 1e9, warmEmpty = 1e9;
        for (int i = 0; i < 5; ++i) {
            warmEmpty = std::min(warmEmpty, EmptyWindow());
            warmProgram = std::min(warmProgram, Program());
        }
        state.counters["warm_empty_window_ms"] = warmEmpty * 1e3;
        state.counters["warm_program_ms"] = warmProgram * 1e3;
    }
    fs::remove_all(work);
}

} // namespace

BENCHMARK(BM_AnalysisStartupVersusEmptyMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
