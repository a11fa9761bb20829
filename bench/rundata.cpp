// The whole opening of a long run file (2 hours, 30 channels, version 600) at
// 100 and at 1000 samples per second: validation, reading, conversion of every
// channel through the configuration database (built from the shipped SQL),
// calibration and filters, steps of the speed channel, math-channel files,
// distance, best lap and track. Baseline: reading the same file and summing
// its bytes.
// Reported counters: ratio_to_read_sum = open time / read-and-sum time, and
// ns_per_sample = open time per sample of all channels (about the same at both
// rates when every pass is linear in the samples).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirGestioneTestZOZ.h"
#include "platform/File.h"
#include "platform/db/Database.h"
#include "tests/support/ShippedSql.h"
#include "tools/rungen/RunGenerator.h"

namespace fs = std::filesystem;

namespace {

// A private folder for the whole run: the program folder (the opening writes
// the math-channel files there), the configuration database and the run files.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "fenno-bench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return;
        m_folder = buffer.data();
        ::setenv("FENNO_PROGRAM_FOLDER", m_folder.c_str(), 1);
        BuildConfigDatabase();
    }
    ~BenchFolder() {
        m_conf.CloseConfigDatabase();
        std::error_code ec;
        if (!m_folder.empty()) fs::remove_all(m_folder, ec);
    }
    const std::string& Folder() const { return m_folder; }
    trelvo::CQirFWGestioneDBConf* Config() { return m_configOk ? &m_conf : nullptr; }

private:
    void BuildConfigDatabase() {
        const fs::path database = fs::path(m_folder) / "DATABASE";
        const fs::path file = database / trelvo::CQirFWGestioneDBConf::kDatabaseFileName;
        std::string error;
        m_configOk = testsupport::BuildShippedDatabase(file.string(), "DATABASE/Configs_20800QIR.mdb") &&
                     m_conf.OpenConfigDatabase(database.string() + "/", &error) == 1;
    }

    std::string m_folder;
    trelvo::CQirFWGestioneDBConf m_conf;
    bool m_configOk = false;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// A generated run file per sampling-frequency code, made on first use.
const std::string& LongRun(int rateCode) {
    static std::string paths[13];
    std::string& path = paths[rateCode];
    if (path.empty() && !Folder().Folder().empty()) {
        path = Folder().Folder() + "/longrun" + std::to_string(rateCode) + ".zoz";
        rungen::LongRunPlan plan; // 2 hours, 30 channels
        plan.rateCode = rateCode;
        if (!rungen::GenerateLongRun600(path, plan)) path = "-";
    }
    return path;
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
    const int rateCode = static_cast<int>(state.range(0));
    trelvo::CQirFWGestioneDBConf* config = Folder().Config();
    if (!config) {
        state.SkipWithError("cannot build the configuration database");
        return;
    }
    const std::string& path = LongRun(rateCode);
    if (path.empty() || path == "-") {
        state.SkipWithError("cannot generate the run file");
        return;
    }
    const unsigned char units[3] = {0, 0, 0};
    double openSeconds = 0.0, readSeconds = 0.0;
    double samples = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndSum(path));
        auto t1 = std::chrono::steady_clock::now();
        auto run = std::make_unique<trelvo::CQirGestioneTestZOZ>();
        run->AttachConfigDatabase(config);
        LONG error = 0;
        const BOOL ok = run->OpenRunFile(path, TRUE, FALSE, FALSE, &error, units);
        auto t2 = std::chrono::steady_clock::now();
        if (!ok || run->m_distance.empty()) {
            state.SkipWithError("the run file does not open with its whole pipeline");
            return;
        }
        benchmark::DoNotOptimize(run->m_converted.data());
        samples = 0.0;
        for (const trelvo::tagZOZ_MEASURE& m : run->m_measures)
            samples += static_cast<double>(m.sampleCount);
        const double open = std::chrono::duration<double>(t2 - t1).count();
        openSeconds += open;
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(open);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ratio_to_read_sum"] = readSeconds > 0 ? openSeconds / readSeconds : 0.0;
    state.counters["ns_per_sample"] = samples > 0 ? openSeconds / iterations / samples * 1e9 : 0.0;
    state.counters["file_MB"] = static_cast<double>(platform::FileSize(path)) / 1e6;
}

// Codes 5 (100 per second) and 8 (1000 per second).
BENCHMARK(BM_OpenRunFileVersusReadSum)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenRunFileVersusReadSum)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
