// Start-up of the download program to its first shown window (toolkit,
// templates, application object, settings, language and configuration
// databases, running-copy channel, then the main dialog CScarvonDlg painted
// for the first time), against an empty Qt program showing one empty dialog
// until its first paint (empty_window.cpp). Each is a fresh process (the
// program's start-up is this executable started with --child=download, on a
// copy of the program folder), timed from its spawn to its first paint, in
// turns, offscreen: each reports the time of its first paint and then shuts
// down untimed.
// Reported: ratio_to_empty_window = program time / empty window time, each
// the fastest of the rounds (target at most 2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/SpawnTiming.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/RunListOpener.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "platform/ui/WinApp.h"

void RegisterDownloadUiTemplatesEmbedded();

namespace {

// ---- the children ----

std::int64_t g_spawnedAt = 0;            // the parent's clock at the spawn, in ns
std::function<void()> g_onFirstPaint;    // ends the child's window once it is painted

// Watches every widget's paint events; the first one of a shown window
// writes the time since the spawn (ns) to stdout and ends the window.
class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->isVisible()) {
            m_done = true;
            benchspawn::ReportSinceSpawn(g_spawnedAt);
            QTimer::singleShot(0, [] {
                if (g_onFirstPaint) g_onFirstPaint();
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

// The main dialog as the program runs it, ended at its first paint.
class ProbedMainDialog : public scarvon::CScarvonDlg {
public:
    BOOL OnInitDialog() override {
        const BOOL result = scarvon::CScarvonDlg::OnInitDialog();
        g_onFirstPaint = [this] { EndDialog(IDCANCEL); };
        return result;
    }
};

// The download program's start-up as its main() does it, to its main dialog.
int DownloadChild(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    scarvon::InstallSampleRateLookup();
    scarvon::InitRunBuildingGlobals();
    auto ui = std::make_unique<platform::ui::UiSession>(argc, argv);
    FirstPaintProbe probe;
    qApp->installEventFilter(&probe);
    RegisterDownloadUiTemplatesEmbedded();
    scarvon::CScarvonApp& app = scarvon::theApp;
    app.SetCommandLine(std::string());
    if (!app.StartUp()) return 1;
    scarvon::InitDownloadEngineGlobals();
    app.StartInstanceListener([] { scarvon::BringMainDialogForward(); });
    std::string lastRunFile;
    scarvon::CQirGestioneINI::ReadLastZozFile(lastRunFile, std::string(), FALSE, app.GetAppFolder());
    scarvon::GetLanguageDb(4);
    scarvon::InstallRunListOpener();
    {
        ProbedMainDialog dlg;
        dlg.DoModal();
    }
    scarvon::WaitForDownloadWorker(15000);
    scarvon::CScarvonApp::FreeSharedObjects();
    app.StopInstanceListener();
    app.ExitInstance();
    scarvon::FreeDownloadEngineGlobals();
    qApp->removeEventFilter(&probe);
    ui.reset();
    return 0;
}

// ---- the benchmark ----

std::string g_self;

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
        const double p = benchspawn::RunTimed(g_self, {"--child=download"});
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
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 3 && std::strncmp(argv[1], "--child=", 8) == 0 && std::strncmp(argv[2], "--t0=", 5) == 0) {
        g_spawnedAt = std::atoll(argv[2] + 5);
        static int childArgc = 1;
        static char name[] = "download";
        static char* childArgv[] = {name, nullptr};
        const std::string kind = argv[1] + 8;
        if (kind == "download") return DownloadChild(childArgc, childArgv);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
