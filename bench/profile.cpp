// Profile reading: every key of a profile file read through
// GetPrivateProfileString, in the order the callers read them, for three
// shapes of file (many math-channel definitions, a hand-off list of many
// entries in one section, many small sections) at 0.25, 1 and 4 MB. Each
// iteration starts from a file whose stamp changed, so the parse is measured
// too. The baseline, on the same 1 MB file in the same iteration, reads the
// file and splits it into lines.
//
// Counters: "ratio_1MB_over_025MB" and "ratio_4MB_over_1MB" (4 times the file:
// linear reading gives about 4), "ratio_1MB_over_split" (every key of the
// 1 MB file against reading and splitting its lines), and the share of the
// one stat per read that lets every read see a file changed at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Profile.h"

namespace {

enum Shape { kDefinitions = 0, kEntries = 1, kSections = 2 };

struct ProfileFile {
    std::string path;
    std::vector<std::pair<std::string, std::string>> keys; // section, key in reading order
};

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/fenno-bench-profile-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Builds a file of about bytes bytes in the shape given.
ProfileFile Make(Shape shape, std::size_t bytes) {
    ProfileFile f;
    f.path = Folder() + "/shape" + std::to_string(shape) + "_" + std::to_string(bytes) + ".ini";
    std::string text;
    text.reserve(bytes + 512);
    if (shape == kDefinitions) {
        static const char* const kKeys[] = {"Name",      "Unit",   "Cat. Sensor", "Zero",   "Span",
                                            "Frequency", "Filter", "Formula",     "Insert", "Correct",
                                            "SpdRef",    "Qir",    "Enabled"};
        for (int i = 0; text.size() < bytes; ++i) {
            const std::string section = "Math Channel " + std::to_string(i);
            text += "[" + section + "]\r\nName=Channel " + std::to_string(i) +
                    "\r\nUnit=km/h\r\nCat. Sensor=0\r\nZero=0.0\r\nSpan=100.0\r\nFrequency=5\r\nFilter=0\r\n"
                    "Formula=(Speed*" +
                    std::to_string(i) +
                    "+RPM/100)*0.5\r\nInsert=0\r\nCorrect=0\r\nSpdRef=0\r\nQir=1\r\nEnabled=1\r\n";
            for (const char* k : kKeys)
                f.keys.emplace_back(section, k);
        }
    } else if (shape == kEntries) {
        text += "[Files]\r\n";
        f.keys.emplace_back("Files", "Count");
        int n = 0;
        std::string entries;
        for (; text.size() + entries.size() < bytes; ++n) {
            entries += "Path" + std::to_string(n) + "=/home/user/data/2009/Track A/\r\nName" +
                       std::to_string(n) + "=run_" + std::to_string(n) + ".zoz\r\n";
            f.keys.emplace_back("Files", "Path" + std::to_string(n));
            f.keys.emplace_back("Files", "Name" + std::to_string(n));
        }
        text += "Count=" + std::to_string(n) + "\r\n" + entries;
    } else {
        for (int i = 0; text.size() < bytes; ++i) {
            const std::string section = "Section " + std::to_string(i);
            text += "[" + section + "]\r\nValue=" + std::to_string(i) + "\r\nText=setting\r\n";
            f.keys.emplace_back(section, "Value");
            f.keys.emplace_back(section, "Text");
        }
    }
    std::ofstream(f.path, std::ios::binary) << text;
    return f;
}

// Gives the file a new stamp an hour in the past: the next read parses it again.
void Restamp(const std::string& path, int iteration) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600 - iteration % 1000;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

double ReadEveryKey(const ProfileFile& f) {
    char buffer[256];
    std::size_t total = 0;
    const auto a = std::chrono::steady_clock::now();
    for (const auto& [section, key] : f.keys)
        total +=
            GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer, sizeof buffer, f.path.c_str());
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(b - a).count();
}

// One stat of the file per key: what noticing a change costs every read.
double StatPerKey(const ProfileFile& f) {
    struct stat st {};
    std::size_t sizes = 0;
    const auto a = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < f.keys.size(); ++i)
        if (::stat(f.path.c_str(), &st) == 0) sizes += static_cast<std::size_t>(st.st_size);
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sizes);
    return std::chrono::duration<double>(b - a).count();
}

// The baseline: the whole file read, then split into lines.
double ReadAndSplit(const ProfileFile& f) {
    const auto a = std::chrono::steady_clock::now();
    std::vector<unsigned char> bytes;
    platform::ReadWholeFile(f.path, bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(lines.data());
    return std::chrono::duration<double>(b - a).count();
}

void BM_ProfileEveryKey(benchmark::State& state) {
    const Shape shape = static_cast<Shape>(state.range(0));
    const ProfileFile small = Make(shape, 256 * 1024);
    const ProfileFile medium = Make(shape, 1024 * 1024);
    const ProfileFile large = Make(shape, 4096 * 1024);
    double tSmall = 0, tMedium = 0, tLarge = 0, tSplit = 0, tStat = 0;
    int iteration = 0;
    for (auto _ : state) {
        ++iteration;
        for (const ProfileFile* f : {&small, &medium, &large})
            Restamp(f->path, iteration);
        tSmall += ReadEveryKey(small);
        const double m = ReadEveryKey(medium);
        tMedium += m;
        tLarge += ReadEveryKey(large);
        tSplit += ReadAndSplit(medium);
        tStat += StatPerKey(medium);
        state.SetIterationTime(m);
    }
    state.counters["keys_1MB"] = static_cast<double>(medium.keys.size());
    state.counters["ratio_1MB_over_025MB"] = tSmall > 0 ? tMedium / tSmall : 0.0;
    state.counters["ratio_4MB_over_1MB"] = tMedium > 0 ? tLarge / tMedium : 0.0;
    state.counters["ratio_1MB_over_split"] = tSplit > 0 ? tMedium / tSplit : 0.0;
    // The same without the one stat per read (measured apart on the same file).
    state.counters["ratio_1MB_less_stats_over_split"] = tSplit > 0 ? (tMedium - tStat) / tSplit : 0.0;
    state.counters["stat_share_1MB"] = tMedium > 0 ? tStat / tMedium : 0.0;
    // Every key was found: the read gives the file's values, not defaults.
    char buffer[256];
    const auto& [section, key] = large.keys.back();
    if (GetPrivateProfileString(section.c_str(), key.c_str(), "", buffer, sizeof buffer,
                                large.path.c_str()) == 0)
        state.SkipWithError("last key not found");
}

} // namespace

// 0: many definitions, 1: many entries in one section, 2: many sections.
BENCHMARK(BM_ProfileEveryKey)
    ->ArgName("shape")
    ->Arg(kDefinitions)
    ->Arg(kEntries)
    ->Arg(kSections)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
