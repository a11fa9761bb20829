// Converting the raw channels of a long run (2 hours, 100 samples per second,
// 30 channels) through the sensor and unit cache, against one plain pass that
// scales the same samples with a multiply-add.
// The conversion kernels run the build chosen at load time for the processor
// (AVX-512, AVX2 or any x86-64). The plain pass is built for each of those
// instruction sets as well, with the kernels' flags, and the conversion is
// compared with the plain pass of the instruction set its kernels run on:
// ratio_to_multiply_add = conversion time / that plain pass's time, each the
// fastest of the rounds (other work on a shared machine only slows rounds down,
// so the fastest is the truest). baseline_isa names the instruction set
// (2 = AVX-512, 1 = AVX2, 0 = x86-64); ratio_to_x86_64_multiply_add compares
// with the plain pass built for any x86-64 processor, for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/rundata/QirFWGestioneDBConf.h"
#include "analysis/rundata/QirSensorConfigCache.h"
#include "platform/db/Database.h"
#include "tests/support/ShippedSql.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 30;
constexpr long kSamples = 2L * 3600L * 100L; // 2 hours at 100 per second
constexpr int kStretches = 12;               // runs per channel for the stretch conversion

struct Channel {
    LONG sensor;
    std::array<float, 5> params;
    std::string unitText;
    std::vector<WORD> raw;
};

// The shipped configuration database, built from its SQL into a private folder.
class ConfigDatabase {
public:
    ConfigDatabase() {
        std::error_code ec;
        m_folder = fs::temp_directory_path() / ("fenno-bench-conv-" + std::to_string(::getpid()));
        fs::create_directories(m_folder, ec);
        const fs::path file = m_folder / trelvo::CQirFWGestioneDBConf::kDatabaseFileName;
        m_ok = testsupport::BuildShippedDatabase(file.string(), "DATABASE/Configs_20800QIR.mdb") &&
               m_conf.OpenConfigDatabase(m_folder.string() + "/", &m_error) == 1;
    }
    ~ConfigDatabase() {
        m_conf.CloseConfigDatabase();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    bool Ok() const { return m_ok; }
    CDatabase* Database() { return m_conf.GetDatabase(); }

private:
    fs::path m_folder;
    trelvo::CQirFWGestioneDBConf m_conf;
    std::string m_error;
    bool m_ok = false;
};

ConfigDatabase& Config() {
    static ConfigDatabase config;
    return config;
}

// Thirty channels of the usual sensors: engine speed, wheel speeds,
// temperatures, pressures, accelerations, lambda, gear, battery.
std::vector<Channel>& Channels() {
    static std::vector<Channel> channels = [] {
        const Channel kinds[] = {
            {0, {}, "rpm\t07010", {}},
            {1, {}, "km/h\t02011", {}},
            {5, {}, "°C\t01000", {}},
            {81, {}, "°C\t01000", {}},
            {52, {}, "bar\t03011", {}},
            {2001, {}, "PSI\t03040", {}},
            {10, {2048, 0, 0, 0, 0}, "g\t04012", {}},
            {11, {2048, 0, 0, 0, 0}, "g\t04012", {}},
            {12, {}, "lambda\t09013", {}},
            {76, {}, "V\t06012", {}},
        };
        std::vector<Channel> out;
        for (int c = 0; c < kChannels; ++c) {
            Channel ch = kinds[c % 10];
            ch.raw.resize(kSamples);
            for (long i = 0; i < kSamples; ++i) {
                const double phase = (i + 977.0 * c) * 0.0007;
                ch.raw[i] = static_cast<WORD>(2048 + 1800 * std::sin(phase) + (i % 7));
                if (i % 50000 == 49999) ch.raw[i] = 0xCFFE; // now and then a marker sample
            }
            out.push_back(std::move(ch));
        }
        return out;
    }();
    return channels;
}

// The plain pass, one build per instruction set the kernels are built for.
#define FENNO_SCALE_BODY                                                                                  \
    {                                                                                                     \
        const float a = 0.0123f, b = -1.5f;                                                               \
        for (long i = 0; i < n; ++i)                                                                      \
            out[i] = static_cast<float>(raw[i]) * a + b;                                                  \
    }

void ScaleSamples(const WORD* raw, float* out, long n) FENNO_SCALE_BODY

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The same clone list as the kernels': the loader picks the same build for both.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void ScaleSamplesChosen(const WORD* raw,
                                                                                            float* out,
                                                                                            long n)
    FENNO_SCALE_BODY

int ChosenIsa() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512cd"))
        return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}
#else
void ScaleSamplesChosen(const WORD* raw, float* out, long n) FENNO_SCALE_BODY
int ChosenIsa() { return 0; }
#endif
#undef FENNO_SCALE_BODY

template <class Scale> double PlainPass(std::vector<float>& out, Scale scale) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const Channel& ch : Channels()) {
        scale(ch.raw.data(), out.data(), kSamples);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class Convert> void RunAgainstPlain(benchmark::State& state, Convert convert) {
    if (!Config().Ok()) {
        state.SkipWithError("cannot build the configuration database");
        return;
    }
    trelvo::CQirSensorConfigCache cache(Config().Database());
    std::vector<float> out(kSamples);
    Channels(); // generate the input before anything is timed
    double convertSeconds = 1e9, plainSeconds = 1e9, wideSeconds = 1e9;
    for (auto _ : state) {
        cache.DropConversionTables(); // every round pays for the tables it builds
        plainSeconds = std::min(plainSeconds, PlainPass(out, ScaleSamples));
        wideSeconds = std::min(wideSeconds, PlainPass(out, ScaleSamplesChosen));
        const auto t0 = std::chrono::steady_clock::now();
        for (const Channel& ch : Channels()) {
            convert(cache, ch, out);
            benchmark::DoNotOptimize(out.data());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        convertSeconds = std::min(convertSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_multiply_add"] = wideSeconds > 0 ? convertSeconds / wideSeconds : 0.0;
    state.counters["ratio_to_x86_64_multiply_add"] = plainSeconds > 0 ? convertSeconds / plainSeconds : 0.0;
    state.counters["baseline_isa"] = ChosenIsa();
    state.counters["samples_M"] = kChannels * static_cast<double>(kSamples) / 1e6;
}

void BM_ConvertChannelsVersusMultiplyAdd(benchmark::State& state) {
    const BYTE units[3] = {0, 0, 0};
    RunAgainstPlain(state,
                    [&](trelvo::CQirSensorConfigCache& cache, const Channel& ch, std::vector<float>& out) {
                        cache.ConvertChannel(ch.sensor, ch.params.data(), ch.unitText, units, ch.raw.data(),
                                             kSamples, out.data());
                    });
}

void BM_ConvertStretchesVersusMultiplyAdd(benchmark::State& state) {
    const BYTE units[3] = {0, 1, 0};
    RunAgainstPlain(
        state, [&](trelvo::CQirSensorConfigCache& cache, const Channel& ch, std::vector<float>& out) {
            const long stretch = kSamples / kStretches;
            for (int s = 0; s < kStretches; ++s) {
                cache.ConvertChannelStretch(ch.sensor, ch.params.data(), ch.unitText, units,
                                            ch.raw.data() + s * stretch, stretch, out.data() + s * stretch);
            }
        });
}

// One channel of each kernel code alone (no sensor row: the kernel with gain
// and offset), tables built anew in every round, against the plain pass over
// the same samples.
void BM_KernelVersusMultiplyAdd(benchmark::State& state) {
    const auto code = static_cast<LONG>(state.range(0));
    const Channel& ch = Channels()[1];
    std::array<float, 5> params = {2048, 1, 4096, 3, 2};
    if (code == 90 || code == 99 || code == 104) { // ten gear values
        const std::uint32_t g[5] = {0x01F40064, 0x05140384, 0x083406A4, 0x0B5409C4, 0x0E740CE4};
        for (int k = 0; k < 5; ++k)
            std::memcpy(&params[k], &g[k], sizeof(float));
    }
    trelvo::CQirSensorConfigCache cache(nullptr);
    const BYTE units[3] = {1, 1, 1};
    std::vector<float> plain(kSamples);
    double convertSeconds = 1e9, plainSeconds = 1e9, wideSeconds = 1e9;
    for (auto _ : state) {
        cache.DropConversionTables();
        auto tw = std::chrono::steady_clock::now();
        ScaleSamplesChosen(ch.raw.data(), plain.data(), kSamples);
        benchmark::DoNotOptimize(plain.data());
        auto t0 = std::chrono::steady_clock::now();
        ScaleSamples(ch.raw.data(), plain.data(), kSamples);
        benchmark::DoNotOptimize(plain.data());
        auto t1 = std::chrono::steady_clock::now();
        wideSeconds = std::min(wideSeconds, std::chrono::duration<double>(t0 - tw).count());
        cache.ConvertChannel(code, params.data(), std::string(), units, ch.raw.data(), kSamples,
                             plain.data());
        benchmark::DoNotOptimize(plain.data());
        auto t2 = std::chrono::steady_clock::now();
        plainSeconds = std::min(plainSeconds, std::chrono::duration<double>(t1 - t0).count());
        const double seconds = std::chrono::duration<double>(t2 - t1).count();
        convertSeconds = std::min(convertSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_multiply_add"] = wideSeconds > 0 ? convertSeconds / wideSeconds : 0.0;
    state.counters["ratio_to_x86_64_multiply_add"] = plainSeconds > 0 ? convertSeconds / plainSeconds : 0.0;
    state.counters["baseline_isa"] = ChosenIsa();
}

BENCHMARK(BM_KernelVersusMultiplyAdd)
    ->ArgName("code")
    ->Args({-1})
    ->Args({0})
    ->Args({1})
    ->Args({5})
    ->Args({7})
    ->Args({8})
    ->Args({10})
    ->Args({11})
    ->Args({12})
    ->Args({17})
    ->Args({18})
    ->Args({19})
    ->Args({30})
    ->Args({38})
    ->Args({42})
    ->Args({45})
    ->Args({46})
    ->Args({52})
    ->Args({53})
    ->Args({55})
    ->Args({58})
    ->Args({59})
    ->Args({60})
    ->Args({61})
    ->Args({67})
    ->Args({68})
    ->Args({75})
    ->Args({76})
    ->Args({77})
    ->Args({81})
    ->Args({82})
    ->Args({83})
    ->Args({84})
    ->Args({85})
    ->Args({86})
    ->Args({87})
    ->Args({88})
    ->Args({89})
    ->Args({90})
    ->Args({91})
    ->Args({92})
    ->Args({93})
    ->Args({94})
    ->Args({97})
    ->Args({99})
    ->Args({104})
    ->Args({999})
    ->Args({2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

BENCHMARK(BM_ConvertChannelsVersusMultiplyAdd)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_ConvertStretchesVersusMultiplyAdd)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

} // namespace

BENCHMARK_MAIN();
