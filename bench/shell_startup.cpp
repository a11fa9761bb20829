// Start-up of the analysis program to the first paint of its main frame's
// Run manager (toolkit, application object, three databases, frame with menu
// and toolbars, document and view), against an empty Qt program showing an
// empty main window until its first paint (empty_window.cpp). Each is a fresh
// process (the program's start-up is this executable started with
// --child=program), timed from its spawn to its first paint (each reports it,
// then shuts down untimed), in turns, offscreen.
// Reported: ratio_to_empty_window = program time / empty window time, each
// the fastest of the rounds (target at most 2); warm_* the same measured
// inside one running process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "bench/SpawnTiming.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

namespace {

bool g_painted = false;
std::int64_t g_spawnedAt = 0; // in a child: the parent's clock at the spawn, in ns
using trelvo::CRunManagerListView;

class CPaintSignalView : public CRunManagerListView {
public:
    DECLARE_DYNCREATE(CPaintSignalView)
    void OnDraw(CDC* dc) override {
        CRunManagerListView::OnDraw(dc);
        g_painted = true;
    }
};
IMPLEMENT_DYNCREATE(CPaintSignalView, CRunManagerListView)

class PaintSignalWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { g_painted = true; }
};

using Clock = std::chrono::steady_clock;

// In a child the time from its spawn to the first paint goes to stdout.
bool WaitForPaint() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!g_painted) {
        if (Clock::now() > end) return false;
        QApplication::processEvents();
    }
    if (g_spawnedAt > 0) {
        benchspawn::ReportSinceSpawn(g_spawnedAt);
        g_spawnedAt = 0;
    }
    return true;
}

double EmptyWindow() {
    g_painted = false;
    const auto t0 = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    window->setCentralWidget(new PaintSignalWidget);
    window->showMaximized();
    if (!WaitForPaint()) return -1.0;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    window.reset();
    QApplication::processEvents();
    return seconds;
}

double Program() {
    g_painted = false;
    const auto t0 = Clock::now();
    double seconds = -1.0;
    {
        trelvo::CTrelvoApp app;
        trelvo::CTrelvoApp::s_pRunManagerViewClass = RUNTIME_CLASS(CPaintSignalView);
        if (app.InitInstance() && WaitForPaint())
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        app.ExitInstance();
    }
    return seconds;
}

std::string g_self;

int Child(const std::string& kind) {
    static int argc = 1;
    static char name[] = "FennoTrelvo";
    static char* argv[] = {name, nullptr};
    if (kind != "program") return 2;
    platform::ui::UiSession session(argc, argv);
    return Program() < 0 ? 1 : 0;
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
        const double p = benchspawn::RunTimed(g_self, {"--child=program"});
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
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 3 && std::strncmp(argv[1], "--child=", 8) == 0 && std::strncmp(argv[2], "--t0=", 5) == 0) {
        g_spawnedAt = std::atoll(argv[2] + 5);
        return Child(argv[1] + 8);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
