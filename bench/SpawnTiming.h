#pragma once
// The start-up benchmarks' timing across processes: the parent spawns a
// program with --t0=<its steady clock in ns>, the program writes the
// nanoseconds from then to its first paint on stdout, and the parent reads them.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace benchspawn {

inline std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// In a spawned program: writes the nanoseconds since the spawn at spawnedAt.
inline void ReportSinceSpawn(std::int64_t spawnedAt) {
    std::printf("%lld\n", static_cast<long long>(NowNs() - spawnedAt));
    std::fflush(stdout);
}

// Seconds from spawning program with args to its first paint, as it reports
// it; negative when it failed or did not end cleanly.
inline double RunTimed(const std::string& program, std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string name = program;
    args.push_back("--t0=" + std::to_string(NowNs()));
    std::vector<char*> argv = {name.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return -1.0;
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    const long long ns = std::atoll(text.c_str());
    return ns > 0 ? static_cast<double>(ns) * 1e-9 : -1.0;
}

} // namespace benchspawn
