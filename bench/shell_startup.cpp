// Start-up of the analysis program to the first paint of its main frame's
// Run manager (toolkit, application object, three databases, frame with menu
// and toolbars, document and view), against an empty Qt main window shown
// until its first paint. Each is a fresh process (this executable started
// with --child=program or --child=empty, ending at the first paint), timed
// from its start to its end, in turns, offscreen. Reported:
// ratio_to_empty_window = program time / empty window time, each the fastest
// of the rounds; warm_* the same measured inside one running process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QPaintEvent>
#include <spawn.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

#include "analysis/shell/TrelvoApp.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

namespace {

bool g_painted = false;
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

bool WaitForPaint() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!g_painted) {
        if (Clock::now() > end) return false;
        QApplication::processEvents();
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

// Seconds from spawning this executable as a child to its clean end; negative on failure.
double RunChild(const char* kind) {
    std::string self = g_self, arg = std::string("--child=") + kind;
    char* argv[] = {self.data(), arg.data(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int Child(const std::string& kind) {
    static int argc = 1;
    static char name[] = "FennoTrelvo";
    static char* argv[] = {name, nullptr};
    platform::ui::UiSession session(argc, argv);
    const double seconds = kind == "program" ? Program() : EmptyWindow();
    return seconds < 0 ? 1 : 0;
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
        const double e = RunChild("empty");
        const double p = RunChild("program");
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
    if (argc == 2 && std::strncmp(argv[1], "--child=", 8) == 0) return Child(argv[1] + 8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
