// The complex transform of the analysis program's transform package on n
// complex values, against two baselines measured in the same run on the same
// data: the package's own direct O(n^2) transform ("ratio_direct" = fast /
// direct, small n only) and, when the build found it, FFTW ("ratio_fftw" = ours /
// FFTW, the same direction, into a buffer filled each round like ours), for the
// complex transform and for the real transform of n samples.
// Every round copies the input into the work buffer for each contender; the
// benchmark's time is that of one whole round (both contenders), the counters
// give each one's share per round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/unreferenced/FourierTransforms.h"

#ifdef FENNO_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> Signal(int complexCount) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(2 * static_cast<std::size_t>(complexCount));
    for (double& x : v)
        x = d(rng);
    return v;
}

// Table pair sized for 2n doubles, built once as a caller keeps it.
struct Tables {
    explicit Tables(int doubles)
        : ip(2 + static_cast<int>(std::ceil(std::sqrt(doubles / 2.0))), 0), w(doubles / 4 + 1, 0.0) {}
    std::vector<int> ip;
    std::vector<double> w;
};

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_ComplexDftVersusDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Signal(n);
    Tables tables(2 * n);
    std::vector<double> a(input.size());
    std::vector<double> re(n), im(n);
    trelvo::ComplexDft(2 * n, -1, a.data(), tables.ip.data(), tables.w.data()); // builds the tables
    double fast = 0, direct = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        a = input;
        trelvo::ComplexDft(2 * n, -1, a.data(), tables.ip.data(), tables.w.data());
        benchmark::DoNotOptimize(a.data());
        const auto t1 = Clock::now();
        for (int j = 0; j < n; ++j) {
            re[j] = input[2 * j];
            im[j] = input[2 * j + 1];
        }
        trelvo::DirectDft(1, n, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        const auto t2 = Clock::now();
        fast += Seconds(t0, t1);
        direct += Seconds(t1, t2);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["fast_us"] = 1e6 * fast / rounds;
    state.counters["direct_us"] = 1e6 * direct / rounds;
    state.counters["ratio_direct"] = direct > 0 ? fast / direct : 0.0;
    // Both compute e^(-2 pi i jk/n): they agree.
    double worst = 0;
    for (int k = 0; k < n; ++k)
        worst = std::fmax(worst, std::fmax(std::fabs(a[2 * k] - re[k]), std::fabs(a[2 * k + 1] - im[k])));
    state.counters["max_difference"] = worst;
}

#ifdef FENNO_HAVE_FFTW
void BM_ComplexDftVersusFftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Signal(n);
    Tables tables(2 * n);
    std::vector<double> a(input.size());
    trelvo::ComplexDft(2 * n, -1, a.data(), tables.ip.data(), tables.w.data());
    fftw_complex* buffer = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan plan = fftw_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_MEASURE);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        a = input;
        trelvo::ComplexDft(2 * n, -1, a.data(), tables.ip.data(), tables.w.data());
        benchmark::DoNotOptimize(a.data());
        const auto t1 = Clock::now();
        for (int j = 0; j < n; ++j) {
            buffer[j][0] = input[2 * j];
            buffer[j][1] = input[2 * j + 1];
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(buffer);
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_us"] = 1e6 * ours / rounds;
    state.counters["fftw_us"] = 1e6 * theirs / rounds;
    state.counters["ratio_fftw"] = theirs > 0 ? ours / theirs : 0.0;
    double worst = 0;
    for (int k = 0; k < n; ++k)
        worst = std::fmax(
            worst, std::fmax(std::fabs(a[2 * k] - buffer[k][0]), std::fabs(a[2 * k + 1] - buffer[k][1])));
    state.counters["max_difference"] = worst;
    fftw_destroy_plan(plan);
    fftw_free(buffer);
}
// The real transform of n samples against FFTW's real-to-complex transform.
void BM_RealDftVersusFftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> full = Signal(n);
    const std::vector<double> input(full.begin(), full.begin() + n);
    Tables tables(n);
    tables.w.resize(n / 2 + 1);
    std::vector<double> a(input.size());
    trelvo::RealDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        a = input;
        trelvo::RealDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        benchmark::DoNotOptimize(a.data());
        const auto t1 = Clock::now();
        std::copy(input.begin(), input.end(), in);
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_us"] = 1e6 * ours / rounds;
    state.counters["fftw_us"] = 1e6 * theirs / rounds;
    state.counters["ratio_fftw"] = theirs > 0 ? ours / theirs : 0.0;
    // Ours has the + exponent: the same cosine sums, sine sums of opposite sign.
    double worst = std::fmax(std::fabs(a[0] - out[0][0]), std::fabs(a[1] - out[n / 2][0]));
    for (int k = 1; k < n / 2; ++k)
        worst =
            std::fmax(worst, std::fmax(std::fabs(a[2 * k] - out[k][0]), std::fabs(a[2 * k + 1] + out[k][1])));
    state.counters["max_difference"] = worst;
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_RealDftVersusFftw)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComplexDftVersusFftw)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK(BM_ComplexDftVersusDirect)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
