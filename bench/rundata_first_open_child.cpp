// The program the run-opening benchmark spawns, once per measurement, so each
// measures a first use in a freshly started process. Linked like the analysis
// program's run data, without the benchmark library. Its modes:
//   read <file>                   reads the file into a freshly allocated buffer of its size
//   open <file> <database folder> opens the run as the program does (backup present)
//   open-backup <file> <folder>   the same after removing the run's backup, so it is written
// The program's start-up work (the configuration database opened) comes first;
// then it writes the nanoseconds the operation took on stdout (the opening up
// to the run being ready, not its closing). Arguments after these are ignored.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ReadIntoFreshBuffer(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<std::size_t>(size)]);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(size)) {
        const ssize_t n = ::read(fd, buffer.get() + done, static_cast<std::size_t>(size) - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    unsigned sum = 0; // one byte per page read back, so the buffer is not optimised away
    for (std::size_t i = 0; i < done; i += 4096)
        sum += buffer[i];
    return done == static_cast<std::size_t>(size) && sum != 0xFFFFFFFFu;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string path = argv[2];
    if (mode == "read") {
        const std::int64_t t0 = NowNs();
        if (!ReadIntoFreshBuffer(path.c_str())) return 1;
        std::printf("%lld\n", static_cast<long long>(NowNs() - t0));
        return 0;
    }
    if ((mode != "open" && mode != "open-backup") || argc < 4) return 2;
    trelvo::CQirFWGestioneDBConf config;
    std::string error;
    if (config.OpenConfigDatabase(std::string(argv[3]) + "/", &error) != 1) return 1;
    if (mode == "open-backup") ::unlink((path.substr(0, path.size() - 3) + "bak").c_str());
    const unsigned char units[3] = {0, 0, 0};
    trelvo::CQirGestioneZOZrunlap run;
    run.AttachConfigDatabase(&config);
    LONG code = 0;
    const std::int64_t t0 = NowNs();
    BOOL ok = run.LoadRun(path, TRUE, FALSE, FALSE, &code, units);
    const std::int64_t t1 = NowNs();
    ok = ok && !run.GetDistanceBuffer().empty() && !run.GetTrack().empty();
    config.CloseConfigDatabase();
    if (!ok) return 1;
    std::printf("%lld\n", static_cast<long long>(t1 - t0));
    return 0;
}
