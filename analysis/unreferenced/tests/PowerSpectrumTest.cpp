/*
 * Checks ComputePowerSpectrum against a double-precision reference built from the same definition.
 * Samples are centred and cut into power-of-two blocks of at most 128, and the mean is removed.
 * The block DFTs are summed as complex values, folded into n/2 + 1 power bins, and scaled so the
 * largest bin below Nyquist reads 950. Each record is prefilled with a byte pattern so unwritten
 * fields show. Tests cover block layout, bin values, frequencies, tone and cancellation cases, the
 * unscaled Nyquist bin and degenerate inputs.
 */
#include "analysis/unreferenced/PowerSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using trelvo::ComputePowerSpectrum;
using trelvo::tagPOWER_SPECTRUM;

namespace {

// The spectrum computed in double precision straight from its definition.
struct Reference {
    int n = 0, blocks = 0, skipped = 0;
    double mean = 0;
    std::vector<double> power, frequency;
};

// Block length is the largest power of two not above count, capped at 128. Half the leftover
// samples are skipped at the start: count 300 gives n = 128, two blocks, 256 used, and (300 -
// 256)/2 = 22 skipped.
Reference ReferenceSpectrum(const std::vector<float>& x, int periodMs) {
    Reference r;
    const int count = static_cast<int>(x.size());
    r.n = 0;
    for (int p = 128; p >= 1; p /= 2)
        if (p <= count) {
            r.n = p;
            break;
        }
    // No samples give n = 0 and an all-zero record.
    if (r.n == 0) return r;
    r.blocks = count / r.n;
    const int used = r.n * r.blocks;
    r.skipped = (count - used) / 2;
    // The mean covers only the used samples, not the skipped ones.
    for (int i = 0; i < used; ++i)
        r.mean += x[r.skipped + i];
    r.mean /= used;
    std::vector<std::complex<double>> s(r.n);
    // Blocks are summed as complex values before taking norms, so opposite-phase content cancels.
    for (int b = 0; b < r.blocks; ++b)
        for (int k = 0; k < r.n; ++k)
            for (int j = 0; j < r.n; ++j)
                s[k] += (x[r.skipped + b * r.n + j] - r.mean) * std::polar(1.0, -2 * std::numbers::pi * j * k / r.n);
    for (auto& v : s)
        v /= r.n;
    // s is already divided by n, and f divides by n² again. Bins 1 to n/2-1 add k and n-k because
    // a real input's spectrum is mirrored.
    const double f = 1.0 / (double(r.n) * r.n);
    r.power.assign(r.n / 2 + 1, 0.0);
    r.power[0] = f * std::norm(s[0]);
    for (int k = 1; k < r.n / 2; ++k)
        r.power[k] = f * (std::norm(s[k]) + std::norm(s[r.n - k]));
    r.power[r.n / 2] = f * std::norm(s[r.n / 2]);
    // The peak is searched and applied only below n/2, so the Nyquist bin stays unscaled. An
    // all-zero spectrum is left unscaled.
    double peak = 0;
    for (int k = 0; k < r.n / 2; ++k)
        peak = std::max(peak, r.power[k]);
    if (peak > 0)
        for (int k = 0; k < r.n / 2; ++k)
            r.power[k] *= 950.0 / peak;
    // Frequency is k / (period in seconds · n): 20 ms and n = 128 put bin 1 at 1/(0.02 · 128) =
    // 0.390625 Hz.
    for (int k = 0; k <= r.n / 2; ++k)
        r.frequency.push_back(k / (periodMs / 1000.0 * r.n));
    return r;
}

std::vector<float> Noise(int count, unsigned seed) {
    std::mt19937 rng(seed);
    // Gaussian samples around 10 with spread 3; the seed makes them reproducible.
    std::normal_distribution<float> d(10.0f, 3.0f);
    std::vector<float> v(count);
    for (float& f : v)
        f = d(rng);
    return v;
}

// bin counts whole cycles per n samples, so with n = 128 each block holds the same waveform.
std::vector<float> Tone(int count, int n, double bin, double amplitude, double offset = 0) {
    std::vector<float> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = static_cast<float>(offset + amplitude * std::sin(2 * std::numbers::pi * bin * i / n));
    return v;
}

// A record full of garbage, to show what the routine writes.
tagPOWER_SPECTRUM Dirty() {
    tagPOWER_SPECTRUM ps;
    // The repeated byte makes any field left unwritten differ from the expected zeros.
    std::memset(static_cast<void*>(&ps), 0x5A, sizeof ps);
    return ps;
}

} // namespace

TEST(PowerSpectrum, BlocksAndBinsMatchTheDefinition) {
    struct Case {
        int count;
        int n, blocks, skipped;
    };
    // Traced: 1000 gives 7 blocks of 128, 104 leftover, 52 skipped; 127 gives one block of 64,
    // (127 - 64)/2 = 31 skipped; 129 gives one leftover, 0 skipped.
    const Case cases[] = {
        {300, 128, 2, 22}, {100, 64, 1, 18}, {127, 64, 1, 31}, {128, 128, 1, 0},   {129, 128, 1, 0},
        {131, 128, 1, 1},  {5, 4, 1, 0},     {2, 2, 1, 0},     {1000, 128, 7, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<float> x = Noise(c.count, 10u + c.count);
        tagPOWER_SPECTRUM ps = Dirty();
        ComputePowerSpectrum(x.data(), c.count, 20, &ps);
        EXPECT_EQ(ps.blockLength, c.n);
        EXPECT_EQ(ps.blockCount, c.blocks);
        EXPECT_EQ(ps.skipped, c.skipped);
        EXPECT_EQ(ps.firstSample, x.data() + c.skipped);
        EXPECT_FLOAT_EQ(ps.period, 0.02f);
        const Reference r = ReferenceSpectrum(x, 20);
        EXPECT_NEAR(ps.mean, r.mean, 1e-4);
        for (int k = 0; k <= c.n / 2; ++k) {
            // Scaled bins get an absolute 0.05 on a 950 scale; the unscaled Nyquist bin gets a
            // relative bound with a small floor.
            EXPECT_NEAR(ps.power[k], r.power[k], k < c.n / 2 ? 0.05 : 1e-4 * (r.power[k] + 1e-6)) << k;
            EXPECT_FLOAT_EQ(ps.frequency[k], static_cast<float>(r.frequency[k])) << k;
        }
        // Bins beyond n/2 must be zeroed, not left holding the byte pattern.
        for (int k = c.n / 2 + 1; k < tagPOWER_SPECTRUM::kBins; ++k) {
            EXPECT_EQ(ps.power[k], 0.0f);
            EXPECT_EQ(ps.frequency[k], 0.0f);
        }
        // With n = 2 the only normalised bin is the mean-free bin 0.
        if (c.n > 2) {
            EXPECT_FLOAT_EQ(ps.peak, 950.0f);
        }
    }
}

TEST(PowerSpectrum, ToneOnABinReadsFullHeight) {
    for (int bin : {1, 5, 17, 63}) {
        SCOPED_TRACE(bin);
        // The offset of 100 is removed by the mean, leaving only the tone bin.
        const std::vector<float> x = Tone(256, 128, bin, 4.0, 100.0);
        tagPOWER_SPECTRUM ps;
        ComputePowerSpectrum(x.data(), static_cast<std::uint32_t>(x.size()), 10, &ps);
        EXPECT_FLOAT_EQ(ps.power[bin], 950.0f);
        EXPECT_FLOAT_EQ(ps.peak, 950.0f);
        EXPECT_NEAR(ps.mean, 100.0f, 1e-3);
        // One block spans 0.01 s · 128 = 1.28 s, so bin 5 is 3.90625 Hz.
        EXPECT_FLOAT_EQ(ps.frequency[bin], bin / (0.01f * 128));
        for (int k = 0; k < 64; ++k) {
            if (k != bin) {
                EXPECT_LT(ps.power[k], 1e-3f) << k;
            }
        }
        // The complex spectrum of a sine: amplitude/2 at bin and n - bin (two blocks summed).
        EXPECT_NEAR(ps.im[bin], -2 * 4.0 / 2, 1e-3);
        EXPECT_NEAR(ps.im[128 - bin], 2 * 4.0 / 2, 1e-3);
    }
}

TEST(PowerSpectrum, BlockSpectraAreSummedAsComplexValues) {
    // Both blocks carry the same tone at bin 3; bin 9 has opposite signs and cancels.
    std::vector<float> x(256);
    for (int i = 0; i < 256; ++i) {
        const int j = i % 128;
        const double sign = i < 128 ? 1.0 : -1.0;
        x[i] =
            static_cast<float>(std::cos(2 * std::numbers::pi * 3 * j / 128) + sign * 2 * std::cos(2 * std::numbers::pi * 9 * j / 128));
    }
    tagPOWER_SPECTRUM ps;
    ComputePowerSpectrum(x.data(), 256, 5, &ps);
    EXPECT_FLOAT_EQ(ps.power[3], 950.0f);
    // The opposite signs cancel in the complex sum before the norm is taken.
    EXPECT_NEAR(ps.power[9], 0.0f, 1e-3);
}

TEST(PowerSpectrum, NyquistBinKeepsItsUnnormalisedValue) {
    std::vector<float> x(128);
    for (int i = 0; i < 128; ++i)
        x[i] = static_cast<float>((i % 2 ? -3.0 : 3.0) + std::sin(2 * std::numbers::pi * 4 * i / 128));
    tagPOWER_SPECTRUM ps;
    ComputePowerSpectrum(x.data(), 128, 1, &ps);
    // S[64] = 3 (the alternating part, divided by n), power = |S|^2 / n^2.
    EXPECT_NEAR(ps.power[64], 9.0 / (128.0 * 128.0), 1e-8);
    EXPECT_FLOAT_EQ(ps.power[4], 950.0f);
    // 1 ms and n = 128 put bin 64 at 64 / 0.128 = 500 Hz.
    EXPECT_FLOAT_EQ(ps.frequency[64], 64 / (0.001f * 128));
}

TEST(PowerSpectrum, DegenerateInputsGiveCleanRecords) {
    // A single sample equals its mean: nothing to scale.
    const float one = 42.0f;
    tagPOWER_SPECTRUM ps = Dirty();
    ComputePowerSpectrum(&one, 1, 10, &ps);
    // One sample gives a block length of 1 and one block.
    EXPECT_EQ(ps.blockLength, 1);
    EXPECT_EQ(ps.blockCount, 1);
    EXPECT_EQ(ps.power[0], 0.0f);
    EXPECT_EQ(ps.frequency[0], 0.0f);
    EXPECT_EQ(ps.peak, 0.0f);
    EXPECT_EQ(ps.mean, 42.0f);

    // A constant signal: every bin 0, no division by a zero peak.
    const std::vector<float> flat(200, 7.0f);
    ps = Dirty();
    ComputePowerSpectrum(flat.data(), 200, 10, &ps);
    for (float p : ps.power)
        EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(ps.peak, 0.0f);

    // No samples: block length 0, everything 0 (no mean of nothing).
    ps = Dirty();
    ComputePowerSpectrum(flat.data(), 0, 10, &ps);
    EXPECT_EQ(ps.blockLength, 0);
    EXPECT_EQ(ps.blockCount, 0);
    EXPECT_EQ(ps.mean, 0.0f);
    EXPECT_FALSE(std::isnan(ps.power[0]));
    EXPECT_FALSE(std::isnan(ps.frequency[0]));
    ps = Dirty();
    // A null sample pointer is treated like no samples.
    ComputePowerSpectrum(nullptr, 300, 10, &ps);
    EXPECT_EQ(ps.blockLength, 0);

    // A period of 0: the record is left cleared.
    ps = Dirty();
    ComputePowerSpectrum(flat.data(), 200, 0, &ps);
    EXPECT_EQ(ps.blockLength, 0);
    EXPECT_EQ(ps.blockCount, 0);
    EXPECT_EQ(ps.firstSample, nullptr);
    for (int k = 0; k < tagPOWER_SPECTRUM::kBins; ++k) {
        EXPECT_EQ(ps.power[k], 0.0f);
        EXPECT_EQ(ps.frequency[k], 0.0f);
    }
    for (float v : ps.re)
        EXPECT_EQ(v, 0.0f);

    ComputePowerSpectrum(flat.data(), 200, 10, nullptr); // no record: nothing happens
}
