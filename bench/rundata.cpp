// Opening and validating a long run file (2 hours, 100 samples per second, 30
// channels, version 600) against reading the same file and summing its bytes.
// Reported counter: ratio_to_read_sum = open time / read-and-sum time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/File.h"
#include "tools/rungen/RunGenerator.h"

namespace {

// The generated file lives in a private temporary folder for the whole run.
class LongRunFile {
public:
    LongRunFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenno-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return;
        m_folder = buffer.data();
        m_path = m_folder + "/longrun.zoz";
        rungen::LongRunSpec spec; // 2 hours, 30 channels, 100 per second
        if (!rungen::GenerateLongRun600(m_path, spec)) m_path.clear();
    }
    ~LongRunFile() {
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

LongRunFile& File() {
    static LongRunFile file;
    return file;
}

std::uint64_t ReadAndSum(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return 0;
    std::uint64_t sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    return sum;
}

void BM_OpenRunFileVersusReadSum(benchmark::State& state) {
    const std::string& path = File().Path();
    if (path.empty()) {
        state.SkipWithError("cannot generate the run file");
        return;
    }
    const unsigned char units[3] = {0, 0, 0};
    double openSeconds = 0.0, readSeconds = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndSum(path));
        auto t1 = std::chrono::steady_clock::now();
        trelvo::CQirGestioneTestZOZ run;
        LONG error = 0;
        const BOOL ok = run.OpenRunFile(path, TRUE, FALSE, FALSE, &error, units);
        auto t2 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the run file does not open");
            return;
        }
        benchmark::DoNotOptimize(run.m_rawSamples.data());
        const double open = std::chrono::duration<double>(t2 - t1).count();
        openSeconds += open;
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(open);
    }
    state.counters["ratio_to_read_sum"] = readSeconds > 0 ? openSeconds / readSeconds : 0.0;
    state.counters["file_MB"] = static_cast<double>(platform::FileSize(path)) / 1e6;
}

BENCHMARK(BM_OpenRunFileVersusReadSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
