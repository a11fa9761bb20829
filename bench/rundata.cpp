// The whole loading of a generated version-600 run (30 channels of the real
// sensor mix: breakpoint tables, polynomials of the configuration database,
// units the database converts, a thermocouple with its cold junction, GPS and
// a math channel): opening with every validation step, reading, conversion,
// calibration and filters, math channels, distance, best lap, track and the
// lap split tables (CQirGestioneZOZrunlap::LoadRun).
//
// Baseline, measured in the same iteration on the same file: reading the
// file through one reused 1 MiB buffer and summing its bytes, the speed the
// memory allows for touching every byte once.
//
// Counters: ratio_to_read_sum = load time / read-and-sum time (a loading
// that follows the closing of a run, as when the user changes runs);
// first_load_ratio = the same for the first loading in the process, on fresh
// memory (one measurement, so noisier); ns_per_sample
// = load time per sample of all channels (the same at every length and rate
// when every pass is linear in the samples); peak_to_file = the growth of the
// process's peak resident memory during the first loading (heap and mapped
// blocks alike) over the file's size.
//
// BM_FirstOpenInFreshProcess: what the user waits for, the first opening of
// a run in a freshly started program. Every round spawns three programs
// (rundata_first_open_child.cpp) on the same file: one reads the file into a
// freshly allocated buffer of its size (the baseline, paying its own page
// faults), one opens the run with its backup present, one opens it after its
// backup was removed, so the opening writes it. Counters: the median, lowest
// and highest over the rounds of open / read (first_open_ratio*) and of
// open-with-backup / read (first_open_backup_ratio*), and the median
// milliseconds of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "platform/File.h"
#include "platform/LargeBuffer.h"
#include "bench/SpawnTiming.h"
#include "tests/support/ShippedSql.h"
#include "tools/rungen/RunGenerator.h"

namespace fs = std::filesystem;

namespace {

// Resident memory of this process in bytes: now ("VmRSS") or its peak since
// the last reset ("VmHWM"), from /proc/self/status.
std::int64_t StatusBytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    std::int64_t kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atoll(line + n + 1);
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

// Makes the peak resident size start again from the current one.
bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace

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

// A generated run file per length (minutes) and sampling-frequency code, made on first use.
const std::string& LongRun(int minutes, int rateCode) {
    static std::string paths[4][13];
    const int slot = minutes <= 10 ? 0 : minutes <= 120 ? 1 : minutes <= 480 ? 2 : 3;
    std::string& path = paths[slot][rateCode];
    if (path.empty() && !Folder().Folder().empty()) {
        path = Folder().Folder() + "/run" + std::to_string(minutes) + "m" + std::to_string(rateCode) + ".zoz";
        rungen::LongRunPlan plan; // 30 channels
        plan.hours = minutes / 60.0;
        plan.rateCode = rateCode;
        plan.mixedSensors = true;
        if (!rungen::GenerateLongRun600(path, plan)) path = "-";
    }
    return path;
}

// The baseline: the file's bytes summed through one reused 1 MiB buffer.
std::uint64_t ReadAndSum(const std::string& path, std::vector<unsigned char>& buffer) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::uint64_t sum = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        for (std::size_t i = 0; i < n; ++i)
            sum += buffer[i];
        if (n < buffer.size()) break;
    }
    std::fclose(f);
    return sum;
}

void BM_LoadRunVersusReadSum(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const int rateCode = static_cast<int>(state.range(1));
    trelvo::CQirFWGestioneDBConf* config = Folder().Config();
    if (!config) {
        state.SkipWithError("cannot build the configuration database");
        return;
    }
    const std::string& path = LongRun(minutes, rateCode);
    if (path.empty() || path == "-") {
        state.SkipWithError("cannot generate the run file");
        return;
    }
    const unsigned char units[3] = {0, 0, 0};
    std::vector<unsigned char> buffer(1 << 20);
    double loadSeconds = 0.0, readSeconds = 0.0;
    double samples = 0.0;
    std::int64_t peak = -1;
    double coldSeconds = 0.0, coldReadSeconds = 0.0;
    {
        // The first loading of the file, on fresh memory (no block kept from
        // an earlier run): it makes the file's backup copy, and its peak
        // resident growth is the memory a run needs. The iterations then
        // measure loadings that follow the closing of a run.
        platform::ReleaseKeptLargeBlocks();
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndSum(path, buffer));
        auto t1 = std::chrono::steady_clock::now();
        const bool peakReset = ResetPeakResident();
        const std::int64_t before = StatusBytes("VmRSS");
        trelvo::CQirGestioneZOZrunlap cold;
        cold.AttachConfigDatabase(config);
        LONG error = 0;
        cold.LoadRun(path, TRUE, FALSE, FALSE, &error, units);
        auto t2 = std::chrono::steady_clock::now();
        if (peakReset && before >= 0) peak = StatusBytes("VmHWM") - before;
        coldSeconds = std::chrono::duration<double>(t2 - t1).count();
        coldReadSeconds = std::chrono::duration<double>(t1 - t0).count();
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndSum(path, buffer));
        auto t1 = std::chrono::steady_clock::now();
        auto run = std::make_unique<trelvo::CQirGestioneZOZrunlap>();
        run->AttachConfigDatabase(config);
        LONG error = 0;
        const BOOL ok = run->LoadRun(path, TRUE, FALSE, FALSE, &error, units);
        auto t2 = std::chrono::steady_clock::now();
        if (!ok || run->GetDistanceBuffer().empty() || run->GetTrack().empty()) {
            state.SkipWithError("the run file does not load with its whole pipeline");
            return;
        }
        benchmark::DoNotOptimize(run->GetConvertedBuffer().data());
        samples = 0.0;
        for (const trelvo::tagZOZ_MEASURE& m : run->GetRunData().measures)
            samples += static_cast<double>(m.sampleCount);
        const double load = std::chrono::duration<double>(t2 - t1).count();
        loadSeconds += load;
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(load);
    }
    const double iterations = static_cast<double>(state.iterations());
    const double fileBytes = static_cast<double>(platform::FileSize(path));
    state.counters["ratio_to_read_sum"] = readSeconds > 0 ? loadSeconds / readSeconds : 0.0;
    state.counters["ns_per_sample"] = samples > 0 ? loadSeconds / iterations / samples * 1e9 : 0.0;
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_to_file"] = fileBytes > 0 && peak >= 0 ? static_cast<double>(peak) / fileBytes : 0.0;
    state.counters["first_load_ratio"] = coldReadSeconds > 0 ? coldSeconds / coldReadSeconds : 0.0;
}

// {minutes, rate code}: 10 minutes, 2 hours and 8 hours at 100 samples per
// second (code 5), 2 hours at 1000 per second (code 8).
BENCHMARK(BM_LoadRunVersusReadSum)
    ->Args({10, 5})
    ->Args({120, 5})
    ->Args({480, 5})
    ->Args({120, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void SetSpread(benchmark::State& state, const std::string& name, const std::vector<double>& v) {
    state.counters[name] = Median(v);
    state.counters[name + "_min"] = v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    state.counters[name + "_max"] = v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

void BM_FirstOpenInFreshProcess(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const int rateCode = static_cast<int>(state.range(1));
    if (!Folder().Config()) {
        state.SkipWithError("cannot build the configuration database");
        return;
    }
    const std::string& path = LongRun(minutes, rateCode);
    if (path.empty() || path == "-") {
        state.SkipWithError("cannot generate the run file");
        return;
    }
    const std::string child = FENNO_FIRST_OPEN_PROGRAM;
    const std::string database = Folder().Folder() + "/DATABASE";
    std::vector<double> ratios, backupRatios, reads, opens, backupOpens;
    for (auto _ : state) {
        // The backup exists before the plain opening (the first opening of
        // the file made it), not before the one that writes it.
        const double open = benchspawn::RunTimed(child, {"open", path, database});
        const double read = benchspawn::RunTimed(child, {"read", path});
        const double backupOpen = benchspawn::RunTimed(child, {"open-backup", path, database});
        if (open <= 0 || read <= 0 || backupOpen <= 0) {
            state.SkipWithError("a spawned opening failed");
            return;
        }
        state.SetIterationTime(open);
        reads.push_back(read * 1e3);
        opens.push_back(open * 1e3);
        backupOpens.push_back(backupOpen * 1e3);
        ratios.push_back(open / read);
        backupRatios.push_back(backupOpen / read);
    }
    SetSpread(state, "first_open_ratio", ratios);
    SetSpread(state, "first_open_backup_ratio", backupRatios);
    state.counters["read_ms"] = Median(reads);
    state.counters["open_ms"] = Median(opens);
    state.counters["open_backup_ms"] = Median(backupOpens);
    state.counters["file_MB"] = static_cast<double>(platform::FileSize(path)) / 1e6;
}

BENCHMARK(BM_FirstOpenInFreshProcess)
    ->Args({10, 5})
    ->Args({120, 5})
    ->Args({480, 5})
    ->Args({120, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
