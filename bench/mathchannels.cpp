// Math channels: a typical formula (fourteen operators and functions over three
// channels) computed by the math manager over a two-hour run at 100 and at 1000
// samples per second, against the same formula written as a plain C++ loop on
// the same data in the same run, writing into the same output samples, built
// with the evaluator's flags (this file's, see CMakeLists.txt) for the same
// instruction sets chosen at load time (kLoopClones). The "ratio" counter is
// math / loop, each the fastest of the rounds; "msamples_per_s" is the math
// channel's rate; "first_ratio" the first computation of the formula in the
// process against the loop's first run, both from cold caches.
// BM_MathChannelPower: the resultant of two accelerations,
// sqrt((AccLat^2)+(AccLong^2)), the math channel every generated run carries,
// over continuous samples (every value a different float, so no power is
// ever repeated), against the same formula as a C++ loop with products;
// "bits_differing" counts the samples whose bits differ from the formula with
// the library power (0 expected), "library_loop_ratio" is against that formula
// as a loop with the library power, "loop_bits_differing" those that differ from
// the loop (the library's power rounds a few squares its own way).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/QirMathRun.h"

namespace {

// The evaluator's instruction sets (FENNO_MATH_CLONES in QirMathEvaluator.cpp).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define kLoopClones __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define kLoopClones
#endif

constexpr const char* kFormula =
    "(Speed * KMH2MS * (1 + 0.01 * Temp) - RPM / 1000) * 2.5 + sqrt(abs(Speed - RPM / 100)) / (Temp + 1)";

struct Run {
    trelvo::CQirMathRunData data;
    std::vector<float> plainOut;
};

// Two hours of samples at the given rate: speed, engine speed and a temperature.
Run MakeRun(int samplesPerSecond) {
    const std::size_t n = static_cast<std::size_t>(samplesPerSecond) * 7200;
    const LONG period = 1000 / samplesPerSecond;
    std::vector<float> speed(n), rpm(n), temp(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / samplesPerSecond;
        speed[i] = static_cast<float>(120 + 80 * std::sin(t * 0.1));
        rpm[i] = static_cast<float>(9000 + 4000 * std::sin(t * 0.37));
        temp[i] = static_cast<float>(60 + 10 * std::sin(t * 0.01));
    }
    Run run;
    run.data.AddChannel("Speed", period, std::move(speed));
    run.data.AddChannel("RPM", period, std::move(rpm));
    run.data.AddChannel("Temp", period, std::move(temp));
    run.data.AddChannel("Out", period, std::vector<float>(n, 0.0f), kFormula);
    run.data.laps.push_back({0, 7200u * 1000u});
    run.plainOut.assign(n, 0.0f);
    return run;
}

// The formula as a C++ loop, in single precision like the stack machine.
// Written once and inlined into the build of it below.
[[gnu::always_inline]] inline void FormulaLoop(const float* s, const float* r, const float* t, float* out,
                                               std::size_t n, float kmh2ms) {
    for (std::size_t i = 0; i < n; ++i) {
        const float den = t[i] + 1.0f;
        const float left = (s[i] * kmh2ms * (1.0f + 0.01f * t[i]) - r[i] / 1000.0f) * 2.5f;
        const float right = std::sqrt(std::fabs(s[i] - r[i] / 100.0f));
        out[i] = left + (den == 0.0f ? 0.0f : right / den);
    }
}

kLoopClones void PlainLoopOver(const float* s, const float* r, const float* t, float* out, std::size_t n,
                               float kmh2ms) {
    FormulaLoop(s, r, t, out, n, kmh2ms);
}

// Into the math channel's own samples (the target), as the math manager writes.
void PlainLoop(Run& run, float kmh2ms, int target) {
    PlainLoopOver(run.data.channels[0].samples.data(), run.data.channels[1].samples.data(),
                  run.data.channels[2].samples.data(),
                  run.data.channels[static_cast<std::size_t>(target)].samples.data(), run.plainOut.size(),
                  kmh2ms);
}

// Pushes the run's samples out of the caches (before each half of a first
// round, so that both start cold).
void EvictCaches() {
    static std::vector<unsigned char> scratch(std::size_t{64} << 20);
    for (std::size_t i = 0; i < scratch.size(); i += 64)
        scratch[i] = static_cast<unsigned char>(scratch[i] + 1);
    benchmark::DoNotOptimize(scratch.data());
    benchmark::ClobberMemory();
}

// The first computation of a formula in this process against the first run
// of the loop, both from cold caches, kept for every report of the benchmark.
struct FirstRound {
    double ratio = 0, mathMs = 0;
    bool done = false;
    void Add(double mathSeconds, double loopSeconds) {
        if (done) return;
        done = true;
        ratio = loopSeconds > 0 ? mathSeconds / loopSeconds : 0.0;
        mathMs = mathSeconds * 1e3;
    }
    void Report(benchmark::State& state) const {
        state.counters["first_ratio"] = ratio;
        state.counters["first_math_ms"] = mathMs;
    }
};

// Rounds of the math channel, then the loop, each timed: the fastest of each
// ("ratio", "msamples_per_s" over samples), and with first the process's first
// round, both halves from cold caches.
template <class Math, class Loop>
double TimeRounds(benchmark::State& state, std::size_t samples, Math computeMath, Loop runLoop,
                  FirstRound* first) {
    double mathSeconds = 1e9, loopSeconds = 1e9;
    for (auto _ : state) {
        const bool cold = first && !first->done;
        if (cold) EvictCaches();
        const auto a = std::chrono::steady_clock::now();
        if (!computeMath()) state.SkipWithError("formula did not compute");
        const auto b0 = std::chrono::steady_clock::now();
        if (cold) EvictCaches();
        const auto b = std::chrono::steady_clock::now();
        runLoop();
        benchmark::ClobberMemory();
        const auto c = std::chrono::steady_clock::now();
        const double m = std::chrono::duration<double>(b0 - a).count();
        const double l = std::chrono::duration<double>(c - b).count();
        if (first) first->Add(m, l);
        mathSeconds = std::min(mathSeconds, m);
        loopSeconds = std::min(loopSeconds, l);
        state.SetIterationTime(m);
    }
    if (first) first->Report(state);
    state.counters["ratio"] = loopSeconds > 0 ? mathSeconds / loopSeconds : 0.0;
    state.counters["msamples_per_s"] = static_cast<double>(samples) / mathSeconds / 1e6;
    return mathSeconds;
}

Run& RunAt(int rate) {
    static Run run100 = MakeRun(100);
    static Run run1000 = MakeRun(1000);
    return rate == 100 ? run100 : run1000;
}

void BM_MathChannel(benchmark::State& state) {
    Run& run = RunAt(static_cast<int>(state.range(0)));
    trelvo::CQirGestioneMath math;
    math.BuildDefaultDefinitions(); // the constants (KMH2MS)
    const float kmh2ms = math.GetConstants()[2].Value();
    static FirstRound first[2];
    TimeRounds(
        state, run.plainOut.size(), [&] { return math.ComputeChannel(run.data, 3) == 1; },
        [&] { PlainLoop(run, kmh2ms, 3); }, &first[state.range(0) == 100 ? 0 : 1]);
    state.counters["samples"] = static_cast<double>(run.plainOut.size());
    // Both computations agree, so the loop is a fair baseline.
    PlainLoop(run, kmh2ms, 3);
    run.plainOut = run.data.channels[3].samples;
    math.ComputeChannel(run.data, 3);
    const std::vector<float>& got = run.data.channels[3].samples;
    double worst = 0;
    for (std::size_t i = 0; i < got.size(); i += 997)
        worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - run.plainOut[i]));
    state.counters["max_difference"] = worst;
}

// Two hours of two accelerations: smooth motion plus a small continuous drift,
// so no two samples share a value.
Run MakeAccelerationRun(int samplesPerSecond) {
    const std::size_t n = static_cast<std::size_t>(samplesPerSecond) * 7200;
    const LONG period = 1000 / samplesPerSecond;
    std::vector<float> lat(n), lon(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / samplesPerSecond;
        lat[i] = static_cast<float>(1.8 * std::sin(t * 0.31) + 1e-6 * static_cast<double>(i));
        lon[i] = static_cast<float>(-1.1 * std::cos(t * 0.17) + 0.4 * std::sin(t * 2.3) -
                                    1e-6 * static_cast<double>(i));
    }
    Run run;
    run.data.AddChannel("AccLat", period, std::move(lat));
    run.data.AddChannel("AccLong", period, std::move(lon));
    run.data.AddChannel("Out", period, std::vector<float>(n, 0.0f), "sqrt((AccLat^2)+(AccLong^2))");
    run.data.laps.push_back({0, 7200u * 1000u});
    run.plainOut.assign(n, 0.0f);
    return run;
}

kLoopClones void PlainResultantOver(const float* a, const float* b, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::sqrt(a[i] * a[i] + b[i] * b[i]);
}

// The same loop with the library power, whose bits the math channel keeps.
kLoopClones void LibraryResultantOver(const float* a, const float* b, float* out, std::size_t n, float two) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::sqrt(std::pow(a[i], two) + std::pow(b[i], two));
}

// Into the math channel's own samples, as the math manager writes.
void PlainResultant(Run& run) {
    PlainResultantOver(run.data.channels[0].samples.data(), run.data.channels[1].samples.data(),
                       run.data.channels[2].samples.data(), run.plainOut.size());
}

void BM_MathChannelPower(benchmark::State& state) {
    static Run run100 = MakeAccelerationRun(100);
    static Run run1000 = MakeAccelerationRun(1000);
    Run& run = state.range(0) == 100 ? run100 : run1000;
    trelvo::CQirGestioneMath math;
    math.BuildDefaultDefinitions();
    static FirstRound first[2];
    const double mathSeconds = TimeRounds(
        state, run.plainOut.size(), [&] { return math.ComputeChannel(run.data, 2) == 1; },
        [&] { PlainResultant(run); }, &first[state.range(0) == 100 ? 0 : 1]);
    // The math channel keeps the library power's bits, which the loop's
    // products miss for a few squares near a rounding halfway point.
    PlainResultant(run);
    run.plainOut = run.data.channels[2].samples;
    math.ComputeChannel(run.data, 2);
    const std::vector<float>& got = run.data.channels[2].samples;
    const float* lat = run.data.channels[0].samples.data();
    const float* lon = run.data.channels[1].samples.data();
    volatile float twoHeld = 2.0f; // read at run time: the library power, not a product
    const float two = twoHeld;
    std::vector<float> library(got.size());
    double librarySeconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto a = std::chrono::steady_clock::now();
        LibraryResultantOver(lat, lon, library.data(), library.size(), two);
        benchmark::DoNotOptimize(library.data());
        benchmark::ClobberMemory();
        librarySeconds = std::min(
            librarySeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    double differing = 0, loopDiffering = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const float want = std::sqrt(std::pow(lat[i], two) + std::pow(lon[i], two));
        differing += std::memcmp(&got[i], &want, sizeof(float)) != 0 ? 1 : 0;
        loopDiffering += std::memcmp(&got[i], &run.plainOut[i], sizeof(float)) != 0 ? 1 : 0;
    }
    state.counters["samples"] = static_cast<double>(run.plainOut.size());
    state.counters["bits_differing"] = differing;
    state.counters["loop_bits_differing"] = loopDiffering;
    state.counters["library_loop_ratio"] = librarySeconds > 0 ? mathSeconds / librarySeconds : 0.0;
}

} // namespace

BENCHMARK(BM_MathChannelPower)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MathChannel)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
