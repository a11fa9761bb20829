#include "analysis/rundata/SignalConditioning.h"

#include <algorithm>
#include <vector>

namespace trelvo {

namespace {

// Quadratic Savitzky-Golay convolution integers of one side and the centre
// (index 0 is the outermost point); the other side mirrors them (negated for
// the first derivative). Rows: half-width code c = 1..5 (5 to 13 points).
struct SavGolRow {
    int half; // points on each side of the centre
    int coefficients[7];
    int normaliser;
};

constexpr SavGolRow kSmoothRows[5] = {
    {2, {-3, 12, 17}, 35},
    {3, {-2, 3, 6, 7}, 21},
    {4, {-21, 14, 39, 54, 59}, 231},
    {5, {-36, 9, 44, 69, 84, 89}, 429},
    {6, {-11, 0, 9, 16, 21, 24, 25}, 143},
};
constexpr int kFirstDerivativeNormalisers[5] = {10, 28, 60, 110, 182};
constexpr SavGolRow kSecondDerivativeRows[5] = {
    {2, {2, -1, -2}, 7},
    {3, {5, 0, -3, -4}, 42},
    {4, {28, 7, -8, -17, -20}, 462},
    {5, {15, 6, -1, -6, -9, -10}, 429},
    {6, {22, 11, 2, -5, -10, -13, -14}, 1001},
};

// The full window of a row, outermost left point first.
std::vector<float> FullWindow(int c, int kind, float& normaliser) {
    const int half = c + 1;
    std::vector<float> window(static_cast<std::size_t>(2 * half + 1), 0.0f);
    if (kind == kSavGolFirstDerivative) {
        for (int j = 0; j <= 2 * half; ++j)
            window[static_cast<std::size_t>(j)] = static_cast<float>(j - half);
        normaliser = static_cast<float>(kFirstDerivativeNormalisers[c - 1]);
        return window;
    }
    const SavGolRow& row = kind == kSavGolSmooth ? kSmoothRows[c - 1] : kSecondDerivativeRows[c - 1];
    for (int j = 0; j <= half; ++j) {
        window[static_cast<std::size_t>(j)] = static_cast<float>(row.coefficients[j]);
        window[static_cast<std::size_t>(2 * half - j)] = static_cast<float>(row.coefficients[j]);
    }
    normaliser = static_cast<float>(row.normaliser);
    return window;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FENNO_SMOOTHING_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FENNO_SMOOTHING_CLONES
#endif

// One moving-average pass in place: value i (from Before on, while After
// values follow it) becomes the sum, left to right from 0, of the Before
// values before it, itself and the After values behind it, all as they were
// before the pass, divided by divisor; a value of zero stays. The values a
// block reads are copied into a short line first (with the Before values
// ahead of it as they were before the pass), so the sums of a block are
// independent of each other and run on vectors.
template <std::size_t Before, std::size_t After>
FENNO_SMOOTHING_CLONES void MovingAveragePass(float* values, std::size_t count, float divisor) {
    constexpr std::size_t kBlock = 2048;
    if (count < Before + After + 1) return;
    float line[kBlock + Before + After];
    float ahead[Before > 0 ? Before : 1];
    for (std::size_t k = 0; k < Before; ++k)
        ahead[k] = values[k];
    for (std::size_t start = Before; start + After < count; start += kBlock) {
        const std::size_t n = std::min(kBlock, count - After - start);
        for (std::size_t k = 0; k < Before; ++k)
            line[k] = ahead[k];
        std::copy(values + start, values + start + n + After, line + Before);
        for (std::size_t k = 0; k < Before; ++k)
            ahead[k] = line[n + k];
        float* out = values + start;
        for (std::size_t i = 0; i < n; ++i) {
            const float* w = line + i;
            float sum = 0.0f;
            for (std::size_t k = 0; k <= Before + After; ++k)
                sum += w[k];
            const float mean = sum / divisor;
            const float original = w[Before];
            out[i] = original != 0.0f ? mean : original;
        }
    }
}

} // namespace

void InterpolateSteps(float* values, std::size_t count, LONG periodMs) {
    if (!values || periodMs <= 0) return;
    const std::size_t w = static_cast<std::size_t>(2000 / periodMs);
    if (count <= w) return;
    const std::size_t limit = count - w;
    // runEnd is the first index after the current flat stretch whose value
    // differs; it is found once per stretch, so the pass stays linear however
    // long the window. A ramp only rewrites samples the walk then skips.
    std::size_t runEnd = 0;
    std::size_t i = 0;
    while (i < limit) {
        const float v = values[i];
        if (v == 0.0f) {
            ++i;
            continue;
        }
        if (runEnd <= i) {
            runEnd = i + 1;
            while (runEnd < count && values[runEnd] == v)
                ++runEnd;
        }
        const std::size_t j = runEnd - i;
        if (j >= w) { // no change within the window
            ++i;
            continue;
        }
        if (j > 1) {
            const float step = values[i + j] - v;
            for (std::size_t k = 1; k < j; ++k)
                values[i + k] = v + static_cast<float>(k) * step / static_cast<float>(j);
        }
        i += j;
    }
}

void SmoothChannel(float* values, std::size_t count, int method, const int* window) {
    SmoothChannel(values, count, method, window, 1);
}

void SmoothChannel(float* values, std::size_t count, int method, const int* window, int passes) {
    if (!values || count < 10 || passes < 1) return;
    if (method == kSmoothSavitzkyGolay) {
        std::vector<float> scratch(values, values + count);
        for (int pass = 0; pass < passes; ++pass) {
            SavitzkyGolay(values, count, 3, kSavGolSmooth, scratch.data());
            std::copy(scratch.begin(), scratch.end(), values);
        }
        return;
    }
    if (method != kSmoothMovingAverage) return;
    const int c = std::clamp(window ? *window : 5, 3, 10);
    const float divisor = static_cast<float>(c);
    // The window: c / 2 values after each value and the rest before it.
    for (int pass = 0; pass < passes; ++pass) {
        switch (c) {
        case 3: MovingAveragePass<1, 1>(values, count, divisor); break;
        case 4: MovingAveragePass<1, 2>(values, count, divisor); break;
        case 5: MovingAveragePass<2, 2>(values, count, divisor); break;
        case 6: MovingAveragePass<2, 3>(values, count, divisor); break;
        case 7: MovingAveragePass<3, 3>(values, count, divisor); break;
        case 8: MovingAveragePass<3, 4>(values, count, divisor); break;
        case 9: MovingAveragePass<4, 4>(values, count, divisor); break;
        default: MovingAveragePass<4, 5>(values, count, divisor); break;
        }
    }
}

void SavitzkyGolay(const float* in, std::size_t count, int c, int kind, float* out) {
    if (!in || !out || c < 1 || c > 5 || kind < kSavGolSmooth || kind > kSavGolSecondDerivative) return;
    const std::size_t h = static_cast<std::size_t>(c + 1);
    float normaliser = 1.0f;
    const std::vector<float> window = FullWindow(c, kind, normaliser);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < h || i + h >= count) {
            out[i] = in[i];
            continue;
        }
        float sum = 0.0f;
        const float* first = in + (i - h);
        for (std::size_t j = 0; j < window.size(); ++j)
            sum += window[j] * first[j];
        out[i] = sum / normaliser;
    }
}

} // namespace trelvo
