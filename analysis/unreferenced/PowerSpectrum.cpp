/*
 * Turns a float sample series into a one-sided power spectrum held in the caller's
 * tagPOWER_SPECTRUM record. Setup picks the block length and count, centres the used samples and
 * takes their mean. Each block, less that mean, goes through a radix-2 FFT, and the complex
 * spectra are summed. The sums become bin powers and frequencies, and the bins below n/2 are
 * scaled so the largest equals kHeight. The record is cleared first, and each step reads the
 * fields the previous one wrote.
 */
#include "analysis/unreferenced/PowerSpectrum.h"

#include <cmath>
#include <utility>

namespace trelvo {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHeight = 950.0f;

void ClearRecord(tagPOWER_SPECTRUM& ps) {
    ps = tagPOWER_SPECTRUM{};
}

// Block length, block count, centred start and mean. False when the period is 0.
bool SetupPowerSpectrum(const float* samples, std::uint32_t count, std::int32_t periodMs,
                        tagPOWER_SPECTRUM& ps) {
    // A zero period would make every bin width zero; nothing is written here.
    if (periodMs == 0) return false;
    ps.period = static_cast<float>(periodMs / 1000.0);
    std::int32_t n = tagPOWER_SPECTRUM::kMaxBlock;
    std::uint32_t blocks = 0;
    // With a kMaxBlock of 512 and count = 300, n halves to 256, giving one block; the 44 unused
    // samples give skipped = 22, so the block is centred. count = 0 runs n down to 0: no blocks,
    // mean 0, and the later steps do nothing.
    if (count >= static_cast<std::uint32_t>(n)) {
        blocks = count / static_cast<std::uint32_t>(n);
    } else {
        do {
            n /= 2;
        } while (n > 0 && static_cast<std::uint32_t>(n) > count);
        blocks = n > 0 ? count / static_cast<std::uint32_t>(n) : 0;
    }
    ps.blockLength = n;
    ps.blockCount = static_cast<std::int32_t>(blocks);
    const std::uint32_t used = static_cast<std::uint32_t>(n) * blocks;
    ps.skipped = static_cast<std::int32_t>((count - used) / 2);
    ps.firstSample = samples + ps.skipped;
    float sum = 0;
    for (std::uint32_t i = 0; i < used; ++i)
        sum += ps.firstSample[i];
    // No samples: the mean has no value; 0 keeps the record clean.
    ps.mean = used > 0 ? sum / static_cast<float>(used) : 0.0f;
    return true;
}

float SquaredMagnitude(float re, float im) {
    return re * re + im * im;
}

// Forward transform X[k] = sum (x[j] - mean) e^(-2 pi i jk/n), radix-2 in place.
void BlockFft(const float* samples, float* re, float* im, float mean, std::int32_t n) {
    // Only re is filled and permuted: im must be all zero on entry, as AccumulateBlockSpectra
    // supplies it, so its order does not matter.
    for (std::int32_t i = 0; i < n; ++i)
        re[i] = samples[i] - mean;
    // Bit-reversal counter: for n = 8 it swaps (1,4) and (3,6), each pair once because of the i <
    // j test.
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < n - 1; ++i) {
        if (i < j) std::swap(re[i], re[j]);
        std::int32_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    float tc[tagPOWER_SPECTRUM::kMaxBlock];
    float ts[tagPOWER_SPECTRUM::kMaxBlock];
    const float step = kTwoPi / static_cast<float>(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const float angle = static_cast<float>(i) * step;
        tc[i] = std::cos(angle);
        ts[i] = -std::sin(angle);
    }
    for (std::int32_t half = 1, span = 2; span <= n; half = span, span *= 2) {
        // At span s the twiddle e^(-2 pi i k/s) is table entry k*n/s: n = 8, span 4, k = 1 reads
        // index 2. For k = 0 the twiddle is 1, so the product is skipped.
        const std::int32_t stride = n / span;
        for (std::int32_t k = 0; k < half; ++k) {
            const float wr = tc[k * stride], wi = ts[k * stride];
            for (std::int32_t a = k; a < n; a += span) {
                const std::int32_t b = a + half;
                float tr = re[b], ti = im[b];
                if (k != 0) {
                    tr = re[b] * wr - im[b] * wi;
                    ti = re[b] * wi + im[b] * wr;
                }
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

// Sums the complex spectra of the blocks (no window, no overlap), then divides by n.
void AccumulateBlockSpectra(tagPOWER_SPECTRUM& ps) {
    const std::int32_t n = ps.blockLength;
    for (std::int32_t b = 0; b < ps.blockCount; ++b) {
        float re[tagPOWER_SPECTRUM::kMaxBlock] = {};
        float im[tagPOWER_SPECTRUM::kMaxBlock] = {};
        // ps.re and ps.im add onto the zeros ClearRecord left.
        BlockFft(ps.firstSample + static_cast<std::int64_t>(b) * n, re, im, ps.mean, n);
        for (std::int32_t i = 0; i < n; ++i) {
            ps.re[i] += re[i];
            ps.im[i] += im[i];
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        ps.re[i] /= static_cast<float>(n);
        ps.im[i] /= static_cast<float>(n);
    }
}

// One-sided bin powers and frequencies, then bins 0..n/2-1 scaled to the height.
void ComputeBinPowers(tagPOWER_SPECTRUM& ps) {
    const std::int32_t n = ps.blockLength;
    if (n == 0) return; // no samples: every bin stays 0
    // Bins 0 and n/2 stand alone; each other bin adds its mirror n-k, folding the two-sided
    // spectrum onto one side.
    const float f = 1.0f / static_cast<float>(n * n);
    ps.power[0] = f * SquaredMagnitude(ps.re[0], ps.im[0]);
    for (std::int32_t k = 1; k < n / 2; ++k)
        ps.power[k] =
            f * (SquaredMagnitude(ps.re[k], ps.im[k]) + SquaredMagnitude(ps.re[n - k], ps.im[n - k]));
    ps.power[n / 2] = f * SquaredMagnitude(ps.re[n / 2], ps.im[n / 2]);
    // Bin k lies at k/(period*n): period 0.02 with n = 256 puts bin 1 near 0.195.
    const float width = ps.period * static_cast<float>(n);
    for (std::int32_t k = 0; k <= n / 2; ++k)
        ps.frequency[k] = static_cast<float>(k) / width;

    // Only bins below n/2 are searched and scaled; peak is then taken again from the scaled bins,
    // ending near kHeight or at 0.
    ps.peak = 0;
    for (std::int32_t k = 0; k < n / 2; ++k)
        if (ps.power[k] > ps.peak) ps.peak = ps.power[k];
    if (ps.peak > 0) { // all-zero bins have no scale: they stay 0
        const float scale = kHeight / ps.peak;
        for (std::int32_t k = 0; k < n / 2; ++k)
            ps.power[k] = scale * ps.power[k];
    }
    ps.peak = 0;
    for (std::int32_t k = 0; k < n / 2; ++k)
        if (ps.power[k] > ps.peak) ps.peak = ps.power[k];
}

} // namespace

void ComputePowerSpectrum(const float* samples, std::uint32_t count, std::int32_t periodMs,
                          tagPOWER_SPECTRUM* spectrum) {
    if (!spectrum) return;
    tagPOWER_SPECTRUM& ps = *spectrum;
    ClearRecord(ps);
    if (!samples) count = 0; // no array: nothing to read
    if (!SetupPowerSpectrum(samples, count, periodMs, ps)) {
        ClearRecord(ps);
        return;
    }
    AccumulateBlockSpectra(ps);
    ComputeBinPowers(ps);
}

} // namespace trelvo
