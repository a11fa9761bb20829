/*
 * Tests the signal conditioning routines. InterpolateSteps is checked against a plain reference
 * rule, both on hand-made series and on random staircases. SmoothChannel's moving average is
 * checked against its definition, including bit-exact equality of several passes at once with
 * passes run one at a time. Its nine-point filter and the methods that leave data unchanged are
 * also covered. SavitzkyGolay is checked on exact parabolas, against the closed-form least-squares
 * weights, and for rejecting unknown codes or kinds. A last test requires CQirMathEvaluator's
 * three-point average to equal SmoothChannel's.
 */
#include "analysis/rundata/SignalConditioning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/QirMathEvaluator.h"

using namespace trelvo;

namespace {

// The step rule written the plain way: for every start, look up to a window
// ahead for the first differing value.
std::vector<float> NaiveSteps(std::vector<float> v, LONG periodMs) {
    // The window is 2000 ms expressed in samples: 100 ms gives 20, 5 ms gives 400 and 1000 ms
    // gives 2.
    const std::size_t w = static_cast<std::size_t>(2000 / periodMs);
    // A series of w samples or fewer is returned unchanged.
    if (v.size() <= w) return v;
    std::size_t i = 0;
    // Starts stop w samples before the end, so with j below w, i + j always stays inside the
    // vector.
    while (i < v.size() - w) {
        if (v[i] == 0.0f) {
            ++i;
            continue;
        }
        std::size_t j = 1;
        // Counts equal neighbours, at most w - 1 of them.
        while (j < w && v[i + j] == v[i])
            ++j;
        // No change within the window, so this start makes no ramp and the scan moves on by one.
        if (j == w) {
            ++i;
            continue;
        }
        // Fills the flat run with a linear ramp. For {5,5,5,8}, i = 0 and j = 3, so v[1] = 5 + 3/3
        // = 6 and v[2] = 7.
        for (std::size_t k = 1; k < j; ++k)
            v[i + k] = v[i] + static_cast<float>(k) * (v[i + j] - v[i]) / static_cast<float>(j);
        // Jumps to the differing value, which may itself start the next ramp.
        i += j;
    }
    return v;
}

// Staircase signals with flat stretches of random lengths, zeros among them.
std::vector<float> Staircase(std::mt19937& rng, std::size_t n) {
    std::vector<float> v;
    // Levels from -2 to 30 make zeros and negative values occur. Runs of 1 to 40 samples fall both
    // shorter and longer than some of the windows.
    std::uniform_int_distribution<int> length(1, 40), level(-2, 30);
    while (v.size() < n) {
        const float value = static_cast<float>(level(rng));
        for (int k = length(rng); k > 0 && v.size() < n; --k)
            v.push_back(value);
    }
    return v;
}

} // namespace

TEST(InterpolateSteps, FlatStretchBeforeAChangeBecomesARamp) {
    std::vector<float> v = {5, 5, 5, 8};
    for (int i = 0; i < 30; ++i)
        v.push_back(8.0f + static_cast<float>(i)); // keeps changing: no further ramps
    InterpolateSteps(v.data(), v.size(), 100);
    EXPECT_FLOAT_EQ(v[1], 6.0f);
    EXPECT_FLOAT_EQ(v[2], 7.0f);
    EXPECT_FLOAT_EQ(v[3], 8.0f);

    // A zero value starts no ramp; a series no longer than the window stays.
    std::vector<float> zeros = {0, 0, 0, 4};
    zeros.resize(34, 9.0f);
    const std::vector<float> before = zeros;
    InterpolateSteps(zeros.data(), zeros.size(), 100);
    EXPECT_EQ(zeros, before);
    // Twenty samples equal the 20-sample window, so the step at index 3 is not ramped.
    std::vector<float> shortOne(20, 1.0f);
    shortOne[3] = 2.0f;
    const std::vector<float> shortBefore = shortOne;
    InterpolateSteps(shortOne.data(), shortOne.size(), 100);
    EXPECT_EQ(shortOne, shortBefore);
}

TEST(InterpolateSteps, MatchesThePlainRuleOnRandomStaircases) {
    std::mt19937 rng(7);
    // These periods give windows from 400 samples down to 2.
    for (LONG period : {5L, 10L, 50L, 100L, 250L, 1000L}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<float> v = Staircase(rng, 300 + static_cast<std::size_t>(round) * 37);
            const std::vector<float> expected = NaiveSteps(v, period);
            InterpolateSteps(v.data(), v.size(), period);
            ASSERT_EQ(v, expected) << "period " << period << " round " << round;
        }
    }
}

TEST(SmoothChannel, MovingAverageAgainstItsDefinition) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    struct Case {
        int window;
        int used; // after clamping
    } cases[] = {{3, 3}, {4, 4}, {5, 5}, {8, 8}, {10, 10}, {1, 3}, {17, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::vector<float> v(40);
        for (float& x : v)
            x = value(rng);
        v[12] = 0.0f;
        const std::vector<float> input = v;
        SmoothChannel(v.data(), v.size(), kSmoothMovingAverage, &c.window);
        // An odd window is centred: 5 takes 2 samples before and 2 after. An even one leans ahead:
        // 4 takes 1 before and 2 after.
        const int before = c.used % 2 ? c.used / 2 : c.used / 2 - 1;
        const int after = c.used / 2;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            // Samples without a full window at either end stay, and so does any sample equal to
            // zero.
            if (i < before || i + after >= static_cast<int>(v.size()) || input[i] == 0.0f) {
                EXPECT_EQ(v[i], input[i]) << i;
                continue;
            }
            double sum = 0.0;
            for (int k = i - before; k <= i + after; ++k)
                sum += input[k]; // the zero at 12 counts in its neighbours' sums
            EXPECT_NEAR(v[i], sum / c.used, 1e-4) << i;
        }
    }
}

// Several passes at once give, bit for bit, the passes one after the other
// of the plain rule (each reading the whole previous result), zeros of
// either sign kept as they are.
TEST(SmoothChannel, PassesAtOnceEqualPassesOneByOne) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    // Every window, on lengths from the shortest filtered one to several of
    // the filter's blocks of 2048 values, with zeros at and around a block's edge.
    const std::size_t lengths[] = {10, 11, 2051, 2053, 3000, 4101};
    for (int window = 3; window <= 10; ++window) {
        for (std::size_t length : lengths) {
            SCOPED_TRACE(std::to_string(window) + " " + std::to_string(length));
            std::vector<float> v(length);
            for (float& x : v)
                x = value(rng);
            for (std::size_t zero : {std::size_t{5}, std::size_t{100}, std::size_t{2000}, std::size_t{2047}})
                if (zero < length) v[zero] = 0.0f;
            const std::size_t negativeZero = length > 101 ? 101 : 6;
            v[negativeZero] = -0.0f;
            std::vector<float> expected = v;
            // Same split of the window as above.
            const int before = window % 2 ? window / 2 : window / 2 - 1;
            const int after = window / 2;
            for (int pass = 0; pass < 4; ++pass) {
                // Each pass reads a copy of the previous result, so values changed earlier in a
                // pass do not feed later sums. The float sum is kept in the same order for a
                // bitwise comparison.
                const std::vector<float> in = expected;
                for (int i = before; i + after < static_cast<int>(in.size()); ++i) {
                    // -0.0f == 0.0f holds, so negative zeros are skipped as well and keep their
                    // sign.
                    if (in[i] == 0.0f) continue;
                    float sum = 0.0f;
                    for (int k = i - before; k <= i + after; ++k)
                        sum += in[k];
                    expected[i] = sum / static_cast<float>(window);
                }
            }
            // The last argument asks for four passes.
            SmoothChannel(v.data(), v.size(), kSmoothMovingAverage, &window, 4);
            // memcmp compares bits, so any rounding difference or a flipped zero sign fails.
            EXPECT_EQ(0, std::memcmp(v.data(), expected.data(), v.size() * sizeof(float)));
            EXPECT_TRUE(std::signbit(v[negativeZero])) << "a negative zero stays";
        }
    }
}

TEST(SmoothChannel, ShortSeriesAndOtherMethodsStay) {
    std::vector<float> nine = {1, 9, 2, 8, 3, 7, 4, 6, 5};
    const std::vector<float> nineBefore = nine;
    // With no window given, methods 0 and 1 leave nine samples unchanged, and method 2 leaves ten
    // unchanged.
    for (int method : {0, 1}) {
        SmoothChannel(nine.data(), nine.size(), method, nullptr);
        EXPECT_EQ(nine, nineBefore);
    }
    std::vector<float> ten = {1, 9, 2, 8, 3, 7, 4, 6, 5, 0};
    const std::vector<float> tenBefore = ten;
    SmoothChannel(ten.data(), ten.size(), 2, nullptr);
    EXPECT_EQ(ten, tenBefore);
}

TEST(SmoothChannel, MethodZeroIsTheNinePointFilter) {
    std::vector<float> v(30);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>((i * 7919) % 23);
    const std::vector<float> in = v;
    SmoothChannel(v.data(), v.size(), kSmoothSavitzkyGolay, nullptr);
    // The weights add up to 231, the divisor used in the check below. Four samples at each end
    // keep their input.
    const int row[9] = {-21, 14, 39, 54, 59, 54, 39, 14, -21};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i < 4 || i + 4 >= v.size()) {
            EXPECT_EQ(v[i], in[i]) << i;
            continue;
        }
        double sum = 0.0;
        for (std::size_t j = 0; j < 9; ++j)
            sum += row[j] * in[i - 4 + j];
        EXPECT_NEAR(v[i], sum / 231.0, 1e-4) << i;
    }
}

TEST(SavitzkyGolay, ExactOnQuadraticsForEveryWidthAndKind) {
    // A quadratic fit reproduces a parabola: smoothing gives it back, the
    // first derivative is b + 2ai, the second 2a (per sample).
    const double a = 0.25, b = -3.0, c0 = 7.0;
    std::vector<float> in(40);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(a * i * i + b * i + c0);
    for (int c = 1; c <= 5; ++c) {
        // The code c sets a half-width of c + 1: c = 1 spans 5 points and c = 5 spans 13. The
        // first and last h samples copy the input.
        const std::size_t h = static_cast<std::size_t>(c + 1);
        for (int kind = 0; kind <= 2; ++kind) {
            SCOPED_TRACE(testing::Message() << "c " << c << " kind " << kind);
            std::vector<float> out(in.size(), -999.0f);
            SavitzkyGolay(in.data(), in.size(), c, kind, out.data());
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (i < h || i + h >= in.size()) {
                    EXPECT_EQ(out[i], in[i]) << "ends copy the input, " << i;
                    continue;
                }
                // Kind 0 is the smoothed value, kind 1 the first derivative and kind 2 the second.
                const double expected = kind == 0   ? a * i * i + b * i + c0
                                        : kind == 1 ? b + 2 * a * i
                                                    : 2 * a;
                // The tolerance grows with the size of the expected value, with a floor of 2e-3.
                EXPECT_NEAR(out[i], expected, 2e-3 * std::max(1.0, std::fabs(expected))) << i;
            }
        }
    }
}

TEST(SavitzkyGolay, SmoothingMatchesTheLeastSquaresWeights) {
    // The closed form of the quadratic least-squares smoothing weights over
    // 2m + 1 points, against noisy data.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-10.0f, 10.0f);
    std::vector<float> in(60);
    for (float& x : in)
        x = noise(rng);
    for (int c = 1; c <= 5; ++c) {
        const int m = c + 1;
        std::vector<float> out(in.size());
        SavitzkyGolay(in.data(), in.size(), c, kSavGolSmooth, out.data());
        // For c = 1, m = 2: the denominator is 3 * 5 * 7 = 105 and the weights are (51 - 15k²) /
        // 105. That gives -3, 12, 17, 12, -3 over 35.
        const double denominator = (2.0 * m - 1) * (2.0 * m + 1) * (2.0 * m + 3);
        for (int i = m; i + m < static_cast<int>(in.size()); ++i) {
            double sum = 0.0;
            for (int k = -m; k <= m; ++k)
                sum += (3.0 * (3.0 * m * m + 3.0 * m - 1) - 15.0 * k * k) / denominator * in[i + k];
            EXPECT_NEAR(out[i], sum, 1e-3) << "c " << c << " i " << i;
        }
    }
}

TEST(SavitzkyGolay, UnknownCodeOrKindLeavesTheOutput) {
    const std::vector<float> in(20, 3.0f);
    // Codes outside 1 to 5, or kinds outside 0 to 2, write nothing to the output.
    for (auto [c, kind] : {std::pair{0, 0}, std::pair{6, 0}, std::pair{3, 3}, std::pair{3, -1}}) {
        std::vector<float> out(20, -1.0f);
        SavitzkyGolay(in.data(), in.size(), c, kind, out.data());
        EXPECT_EQ(out, std::vector<float>(20, -1.0f)) << c << " " << kind;
    }
    // Shorter than the window: every output copies its input.
    const std::vector<float> few = {1, 2, 3, 4, 5, 6};
    std::vector<float> out(few.size());
    // Code 3 spans 9 points, more than the 6 samples given.
    SavitzkyGolay(few.data(), few.size(), 3, kSavGolSmooth, out.data());
    EXPECT_EQ(out, few);
}

TEST(SmoothChannel, MathEvaluatorUsesTheSameAverage) {
    std::vector<float> v = {4, 8, 0, 6, 2, 9, 1, 7, 3, 5, 10, 2};
    std::vector<float> viaChannel = v;
    const int window = 3;
    SmoothChannel(viaChannel.data(), viaChannel.size(), kSmoothMovingAverage, &window);
    // Both paths use a window of 3. For example, v[1] = (4 + 8 + 0) / 3 = 4.
    CQirMathEvaluator::SmoothMovingAverage3(v);
    EXPECT_EQ(v, viaChannel);
    EXPECT_FLOAT_EQ(v[1], 4.0f); // (4 + 8 + 0) / 3
    EXPECT_EQ(v[2], 0.0f);       // a zero stays
}
