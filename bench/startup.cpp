// Start-up of the download program, from its start to the end of its start-up
// (it ends there until it has windows), against an empty Qt program that only
// starts its core application object: both started the same way, in turns.
// Reported counters: ratio_to_empty_qt = download time / empty Qt program
// time, each the fastest of the rounds; ratio_to_empty_cpp the same against a
// C++ program that does nothing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Seconds from spawning the program to its exit; negative when it failed.
double RunOnce(const std::string& program, char** envp) {
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp) != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DownloadStartupVersusEmptyQtProgram(benchmark::State& state) {
    std::vector<std::string> env = {"FENNO_PROGRAM_FOLDER=" FENNO_PROGRAM_FOLDER,
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    double download = 1e9, empty = 1e9, bare = 1e9;
    for (auto _ : state) {
        const double e = RunOnce(FENNO_EMPTY_QT_PROGRAM, envp.data());
        const double d = RunOnce(FENNO_DOWNLOAD_PROGRAM, envp.data());
        const double c = RunOnce(FENNO_EMPTY_CPP_PROGRAM, envp.data());
        if (e < 0 || d < 0 || c < 0) {
            state.SkipWithError("a program did not start or did not end cleanly");
            return;
        }
        empty = std::min(empty, e);
        bare = std::min(bare, c);
        download = std::min(download, d);
        state.SetIterationTime(d);
    }
    state.counters["ratio_to_empty_qt"] = empty > 0 ? download / empty : 0.0;
    state.counters["ratio_to_empty_cpp"] = bare > 0 ? download / bare : 0.0;
    state.counters["empty_qt_ms"] = empty * 1e3;
    state.counters["empty_cpp_ms"] = bare * 1e3;
    state.counters["download_ms"] = download * 1e3;
}

} // namespace

BENCHMARK(BM_DownloadStartupVersusEmptyQtProgram)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

BENCHMARK_MAIN();
