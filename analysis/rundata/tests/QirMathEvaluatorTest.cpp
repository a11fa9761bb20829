#include "analysis/rundata/QirMathEvaluator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/tests/QirMathTestSupport.h"
#include "platform/Text.h"

using namespace trelvo;
using mathtest::Compute;
using mathtest::MakeRun;
using mathtest::Out;

namespace {

constexpr double kPi = 3.14159265358979323846;

void ExpectValues(const std::vector<float>& got, const std::vector<double>& want, const std::string& what,
                  double tolerance = 1e-5) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i])))
            << what << " sample " << i;
}

std::vector<BYTE> Program(std::initializer_list<int> bytes) {
    std::vector<BYTE> p;
    for (int b : bytes)
        p.push_back(static_cast<BYTE>(b));
    return p;
}

void Append(std::vector<BYTE>& p, std::initializer_list<int> bytes) {
    for (int b : bytes)
        p.push_back(static_cast<BYTE>(b));
}

} // namespace

// Each formula's value against the same arithmetic written out in C++.
TEST(QirMathEvaluator, PrecedenceAndFunctionsMatchIndependentArithmetic) {
    const double a = 2, b = 3, c = 4;
    struct Case {
        const char* formula;
        double expected;
    };
    const Case cases[] = {
        {"a+b*c", a + b * c},
        {"a-b-c", (a - b) - c},
        {"a-b+c", (a - b) + c},
        {"-a^2", -(a * a)},
        {"-2^2", -4},
        {"a^b^c", std::pow(std::pow(a, b), c)},
        {"2^3^2", 64},
        {"a/b*c", (a / b) * c},
        {"a*b^c", a * std::pow(b, c)},
        {"a-b*c+a", a - b * c + a},
        {"-a+b", -a + b},
        {"a - -b", a + b},
        {"-(a+b)*c", -((a + b) * c)},
        {"a*(b-c)/a", a * (b - c) / a},
        {"max(a,min(b,c))*2", std::max(a, std::min(b, c)) * 2},
        {"sqrt(a*a+b*b^1)", std::sqrt(a * a + b * b)},
        {"abs(-a)", a},
        {"IF(GT(a,b),a,b)+IF(LE(a,b),10,20)", b + 10},
        {"IF(0, 1, 2)", 2},
        {"IF(0.5, 1, 2)", 1},
        {"10/0", 0},
        {"a/(b-b)+1", 1},
        {"atan2(0, 1)", kPi / 2},
        {"atan2(1, 0)", 0},
        {"atan2(-1, -1)", std::atan2(-1.0, -1.0)},
        {"log(100)+ln(exp(1))", 3},
        {"sin(a)*cos(b)+tan(0.5)", std::sin(a) * std::cos(b) + std::tan(0.5)},
        {"asin(0.5)+acos(0.5)+atan(c)", std::asin(0.5) + std::acos(0.5) + std::atan(c)},
        {"min(a,b)+med(a,b)+max(a,b)", std::min(a, b) + (a + b) / 2 + std::max(a, b)},
        {"high_pass(a,1)+low_pass(a,1)+band_pass(b,1,4)*10+band_pass(b,3,4)*100", a + 0 + b * 10},
        {"EQ(a,2)+NE(a,2)*10+GE(a,2)*100+LT(a,2)*1000", 1 + 100},
        {"bit_and(6,3)+bit_or(6,3)*10+bit_xor(6,3)*100", (6 & 3) + (6 | 3) * 10 + (6 ^ 3) * 100},
        {"K*a+N", 1.5 * a + 5},
        {"N/2", 2.5}, // an integer constant loads as a float
    };
    CQirGestioneMath math;
    math.GetConstants() = {mathtest::RealConstant("K", 1.5f), mathtest::IntegerConstant("N", 5)};
    for (const Case& k : cases) {
        CQirMathRunData run = MakeRun({"a", "b", "c"}, {{2}, {3}, {4}}, 10, 1);
        ASSERT_EQ(Compute(math, run, k.formula), 1) << k.formula;
        EXPECT_NEAR(Out(run)[0], k.expected, 1e-5 * std::max(1.0, std::fabs(k.expected))) << k.formula;
    }
}

TEST(QirMathEvaluator, StatefulFunctionsAndLapChanges) {
    // Ten samples 10 ms apart; the second lap starts at 50 ms.
    const std::vector<float> a = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55};
    struct Case {
        const char* formula;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"deriv(a)", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
        // Each occurrence keeps its own history.
        {"deriv(a)+deriv(a*2)", {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000}},
        {"integ(1)", {0, .01, .02, .03, .04, .05, .06, .07, .08, .09}},
        {"lap_integ(1)", {0, .01, .02, .03, .04, 0, .01, .02, .03, .04}},
        {"time()", {0, .01, .02, .03, .04, 0, .01, .02, .03, .04}},
        // integ pushes the sum of the samples before the current one.
        {"time()*100+integ(a)", {0, 1.01, 2.04, 3.10, 4.20, 0.35, 1.56, 2.84, 4.20, 5.65}},
    };
    CQirGestioneMath math;
    for (const Case& k : cases) {
        CQirMathRunData run = MakeRun({"a"}, {a}, 10, 10);
        run.laps = {{0, 50}, {50, 50}};
        ASSERT_EQ(Compute(math, run, k.formula), 1) << k.formula;
        ExpectValues(Out(run), k.expected, k.formula, 1e-4);
    }
}

TEST(QirMathEvaluator, FirstLapAfterTimeZeroWritesFromItsStart) {
    std::vector<float> a(20);
    for (int i = 0; i < 20; ++i)
        a[i] = static_cast<float>(i);
    CQirGestioneMath math;
    CQirMathRunData run = MakeRun({"a"}, {a}, 10, 20);
    run.laps = {{100, 50}, {150, 50}};
    ASSERT_EQ(Compute(math, run, "a*1000 + time()*100"), 1);
    std::vector<double> want(20, -999.0); // before the first lap: untouched
    for (int i = 0; i < 10; ++i)
        want[10 + i] = (10 + i) * 1000.0 + (i < 5 ? i : i - 5);
    ExpectValues(Out(run), want, "lap start 100 ms", 1e-4);
}

TEST(QirMathEvaluator, ResamplingIsBounded) {
    struct Case {
        const char* what;
        std::vector<float> in;
        LONG inPeriod;
        LONG outPeriod;
        std::size_t outCount;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"same rate, input shorter", {1, 2}, 10, 10, 4, {1, 2, 2, 2}},
        {"upsampling 10 Hz to 50 Hz", {0, 10, 20}, 100, 20, 12, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20}},
        {"upsampling, target shorter", {0, 10, 20}, 100, 20, 3, {0, 2, 4}},
        {"downsampling by two", {1, 3, 5, 7, 9, 11}, 10, 20, 3, {2, 6, 6}},
        {"downsampling past the input", {1, 3}, 10, 20, 4, {2, 2, 2, 2}},
        {"downsampling to one sample", {4, 8}, 10, 20, 1, {4}},
        {"no input", {}, 10, 10, 2, {0, 0}},
        {"input without a period", {5}, 0, 10, 2, {0, 0}},
    };
    for (const Case& k : cases) {
        // A guard value after the target's end shows any write past it.
        std::vector<float> out(k.outCount + 1, -7.0f);
        CQirMathEvaluator::Resample(k.in.empty() ? nullptr : k.in.data(), k.in.size(), k.inPeriod, out.data(),
                                    k.outCount, k.outPeriod);
        EXPECT_EQ(out.back(), -7.0f) << k.what;
        out.pop_back();
        ExpectValues(out, k.expected, k.what);
    }

    // Through a computation: a 10 Hz input for a 100 Hz target is interpolated.
    CQirGestioneMath math;
    CQirMathRunData run;
    run.AddChannel("slow", 100, {0, 10, 20});
    run.AddChannel("out", 10, std::vector<float>(25, 0.0f));
    ASSERT_EQ(Compute(math, run, "slow"), 1);
    std::vector<double> want(25, 20.0);
    for (int i = 0; i < 20; ++i)
        want[i] = i;
    ExpectValues(Out(run), want, "10 Hz into 100 Hz");
}

TEST(QirMathEvaluator, SmoothingKeepsZerosAndShortBuffers) {
    std::vector<float> v = {1, 2, 3, 0, 5, 6, 7, 8, 9, 10};
    CQirMathEvaluator::SmoothMovingAverage3(v);
    ExpectValues(v, {1, 2, 5.0 / 3, 0, 11.0 / 3, 6, 7, 8, 9, 10}, "ten values");
    std::vector<float> shortOne = {1, 9, 1, 9, 1, 9, 1, 9, 1};
    CQirMathEvaluator::SmoothMovingAverage3(shortOne);
    ExpectValues(shortOne, {1, 9, 1, 9, 1, 9, 1, 9, 1}, "nine values");
}

TEST(QirMathEvaluator, PassCountFollowsTheFirstOfGearAndSlip) {
    struct Case {
        const char* formula;
        int passes;
        bool vehicle;
    };
    const Case cases[] = {
        {"a+b", 1, false},
        {"bike_angle(a,b)", 1, true},
        {"slip(a,b)", 2, true},
        {"slip(a,b)+gear(a,b,1,3)", 2, true},
        {"gear(a,b,1,3)+slip(a,b)", 3, true},
    };
    CQirMathCompiler c;
    for (const Case& k : cases) {
        c.BuildSymbolTable(std::vector<std::string>{"a", "b"}, {});
        c.SetFormula(k.formula);
        LONG e = 0, p = 0, l = 0;
        ASSERT_TRUE(c.Tokenize({}, &e, &p, &l) && c.Compile(&e, &p)) << k.formula;
        EXPECT_EQ(CQirMathEvaluator::FindPassCount(c.GetProgram()), k.passes) << k.formula;
        EXPECT_EQ(CQirMathEvaluator::UsesVehicleFunctions(c.GetProgram()), k.vehicle) << k.formula;
    }
}

TEST(QirMathEvaluator, SlipDividesByTheRunMean) {
    // Eight samples: too few to be smoothed.
    const std::vector<float> rpm(8, 6000.0f);
    const std::vector<float> speed = {100, 100, 100, 100, 50, 50, 50, 0.05f};
    double mean = 0;
    for (int i = 0; i < 8; ++i)
        mean += (speed[i] > 0.1f ? rpm[i] / speed[i] : 0.0) / 8;
    std::vector<double> want;
    for (int i = 0; i < 8; ++i)
        want.push_back(speed[i] > 0.1f ? rpm[i] / speed[i] / mean : 0.0);
    CQirGestioneMath math;
    CQirMathRunData run = MakeRun({"rpm", "speed"}, {rpm, speed}, 10, 8);
    ASSERT_EQ(Compute(math, run, "slip(rpm, speed)"), 1);
    ExpectValues(Out(run), want, "slip");
}

TEST(QirMathEvaluator, GearFindsTheRatioPeaks) {
    // Ratios 1/512, 1.5/512 and 2/512 (exact in binary): the top one falls on
    // the histogram's upper end.
    const std::vector<float> rpm(8, 4096.0f);
    const std::vector<float> speed = {8, 12, 16, 8, 12, 16, 8, 12};
    const double lo = 1.0 / 512, range = 1.0 / 512;
    CQirGestioneMath math;
    CQirMathRunData run = MakeRun({"rpm", "speed"}, {rpm, speed}, 10, 8);
    ASSERT_EQ(Compute(math, run, "gear(rpm, speed, 1, 3)"), 1);
    ExpectValues(Out(run), {1, 2, 3, 1, 2, 3, 1, 2}, "gear");
    // Peaks at bins 0 (no peak: the lowest bin is always cleared), 25 and 49.
    const auto& ratios = math.GetEvaluator().GetGearRatios(0);
    EXPECT_NEAR(ratios[0], lo + range * 0.5 / 50, 1e-9);
    EXPECT_NEAR(ratios[1], lo + range * 25.5 / 50, 1e-9);
    EXPECT_NEAR(ratios[2], lo + range * 49.5 / 50, 1e-9);

    // No valid sample: no range and no bin; every ratio (0) reaches every
    // threshold (0), which gives the highest gear.
    CQirMathRunData idle = MakeRun({"rpm", "speed"}, {std::vector<float>(8, 900.0f), speed}, 10, 8);
    ASSERT_EQ(Compute(math, idle, "gear(rpm, speed, 2, 5)"), 1);
    ExpectValues(Out(idle), std::vector<double>(8, 5.0), "idle");

    // A gear span above nine is limited to the ten ratios there are: eight
    // empty picks (bin 0) sort before the two peaks.
    CQirMathRunData wide = MakeRun({"rpm", "speed"}, {rpm, speed}, 10, 8);
    ASSERT_EQ(Compute(math, wide, "gear(rpm, speed, 1, 40)"), 1);
    ExpectValues(Out(wide), {1, 9, 10, 1, 9, 10, 1, 9}, "wide");
}

TEST(QirMathEvaluator, TwoWheelerFunctions) {
    const double speed = 72, gyro = 30; // km/h, degrees per second
    const double v = speed / 3.6, w = gyro * 6.28 / 360;
    const double theta = std::atan(v * w / 9.806) * 360 / 6.28;
    const double angle = 2.339e-7 * std::pow(theta, 5) - 5.105e-5 * std::pow(theta, 4) +
                         0.003449 * std::pow(theta, 3) - 0.06548 * theta * theta + 0.6076 * theta;
    const double vMiles = speed * 1.609344 / 3.6;
    struct Case {
        const char* formula;
        BYTE units;
        double expected;
    };
    const Case cases[] = {
        {"bike_acclat(s, g)", 0, v * w / 9.806},
        {"bike_cornrad(s, g)", 0, v / w},
        {"bike_cornrad(s, g)", 1, vMiles / w / 0.3048},
        {"bike_cornrad(s, 0)", 0, 0.0}, // no yaw rate: no corner, never a division by zero
        {"bike_angle(s, g)", 0, angle},
        {"bike_angle(s, -g)", 0, -angle},
        {"bike_angle(s*20, g*20)", 0, 70.0},
        {"bike_angle(s*20, -g*20)", 0, -70.0},
    };
    for (const Case& k : cases) {
        BYTE units = k.units;
        CQirGestioneMath math(&units);
        CQirMathRunData run =
            MakeRun({"s", "g"}, {{static_cast<float>(speed)}, {static_cast<float>(gyro)}}, 10, 1);
        ASSERT_EQ(Compute(math, run, k.formula), 1) << k.formula;
        EXPECT_TRUE(std::isfinite(Out(run)[0])) << k.formula;
        EXPECT_NEAR(Out(run)[0], k.expected, 1e-5 * std::max(1.0, std::fabs(k.expected))) << k.formula;
    }
}

TEST(QirMathEvaluator, VehicleFunctionsSmoothTheirInputs) {
    std::vector<float> speed(12, 36.0f);
    speed[5] = 72.0f;
    const float gyro = static_cast<float>(360 / 6.28); // one radian per second
    CQirGestioneMath math;
    CQirMathRunData run = MakeRun({"s", "g"}, {speed, std::vector<float>(12, gyro)}, 10, 12);
    ASSERT_EQ(Compute(math, run, "bike_acclat(s, g)"), 1);
    std::vector<double> want(12, 36 / 3.6 / 9.806);
    for (int i = 4; i <= 6; ++i)
        want[i] = 48 / 3.6 / 9.806;
    ExpectValues(Out(run), want, "smoothed speed", 1e-4);
}

// Hand-made programs the compiler never produces: a failing instruction ends
// the sample, which keeps its previous value.
TEST(QirMathEvaluator, FailingProgramsKeepThePreviousValues) {
    std::vector<BYTE> overflow;
    for (int i = 0; i < 129; ++i)
        Append(overflow, {4, 0, 1, 0, 0, 0});
    std::vector<BYTE> slots;
    for (int i = 0; i < 51; ++i)
        Append(slots, {7, 1, 0, 0, 25, 1});
    for (int i = 0; i < 50; ++i)
        Append(slots, {9});
    struct Case {
        const char* what;
        std::vector<BYTE> program;
    };
    const Case cases[] = {
        {"stack overflow", overflow},
        {"51 derivatives in one sample", slots},
        {"pop from an empty stack", Program({9})},
        {"constant index outside the list", Program({5, 1, 7, 0})},
        {"cut instruction", Program({4, 0, 1})},
        {"opcode 52 ends the program first", Program({52, 4, 0, 1, 0, 0, 0})},
    };
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 1.0f)};
    for (bool bySample : {false, true}) {
        for (const Case& k : cases) {
            CQirMathEvaluator evaluator;
            evaluator.SetSampleBySample(bySample);
            CQirMathRunData run = MakeRun({"a"}, {{1, 2, 3}}, 10, 3);
            EXPECT_EQ(evaluator.Evaluate(run, 1, k.program, constants), 1) << k.what;
            ExpectValues(Out(run), {-999, -999, -999}, k.what + std::string(bySample ? " by sample" : ""));
        }
    }
}

// --- The block machine against the sample-by-sample machine --------------------

namespace {

constexpr float kMathUnwritten = -999.0f;

// Three lap layouts: a first lap after time zero and a lap of 7 ms (shorter
// than the 10 ms sample period); plain laps; laps of 0 to 9 ms, which change
// at consecutive samples.
void SetMathLapLayout(CQirMathRunData& run, int layout) {
    if (layout % 3 == 1)
        run.laps = {{0, 2000}, {2000, 1500}, {3500, 3500}};
    else if (layout % 3 == 2)
        run.laps = {{0, 3}, {3, 0}, {3, 4}, {7, 9000}, {9007, 1}, {9008, 90000}};
    else
        run.laps = {{130, 5000}, {5130, 7}, {5137, 40000}};
}

// The channels a differential comparison reads, and the target's length.
struct MathChannelSet {
    std::vector<std::string> names;
    std::vector<std::vector<float>> samples;
    std::vector<LONG> periods; // empty: 10 ms each
    std::size_t targetSamples = 0;
};

// The program computed by the sample-by-sample machine (the plain reference)
// and by the block machine over fresh copies of the channels, into a target
// of 10 ms after them. Every sample must have the same bits, NaNs as equal
// whatever their payload (which one comes out differs with the order of the
// operands). *written counts the samples the reference wrote, so that a
// program that fails everywhere cannot pass unnoticed.
::testing::AssertionResult MathMachinesAgree(const MathChannelSet& set, const std::vector<BYTE>& program,
                                             const std::vector<tagMATH_CONSTANT>& constants, int lapLayout,
                                             BYTE units, std::size_t* written = nullptr) {
    std::vector<float> results[2];
    for (int mode = 0; mode < 2; ++mode) {
        CQirMathRunData run;
        for (std::size_t k = 0; k < set.names.size(); ++k)
            run.AddChannel(set.names[k], set.periods.empty() ? 10 : set.periods[k], set.samples[k]);
        run.AddChannel("out", 10, std::vector<float>(set.targetSamples, kMathUnwritten));
        SetMathLapLayout(run, lapLayout);
        CQirMathEvaluator evaluator;
        evaluator.SetUnitSystemFlag(&units);
        evaluator.SetSampleBySample(mode == 0);
        if (evaluator.Evaluate(run, run.GetChannelCount() - 1, program, constants) != 1)
            return ::testing::AssertionFailure() << "not computed by " << (mode == 0 ? "samples" : "blocks");
        results[mode] = Out(run);
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < set.targetSamples; ++i) {
        const float block = results[1][i], reference = results[0][i];
        if (!(std::isnan(block) && std::isnan(reference)) &&
            std::bit_cast<std::uint32_t>(block) != std::bit_cast<std::uint32_t>(reference))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": blocks " << platform::Format("%a", block) << ", sample by sample "
                   << platform::Format("%a", reference);
        if (std::bit_cast<std::uint32_t>(reference) != std::bit_cast<std::uint32_t>(kMathUnwritten))
            ++changed;
    }
    if (written) *written = changed;
    return ::testing::AssertionSuccess();
}

// The program of a formula over the named channels; empty when it does not compile.
std::vector<BYTE> CompileMathFormula(CQirMathCompiler& compiler, const std::vector<std::string>& names,
                                     const std::string& formula,
                                     const std::vector<tagMATH_CONSTANT>& constants) {
    compiler.BuildSymbolTable(names, {});
    compiler.SetFormula(formula);
    LONG e = 0, p = 0, l = 0;
    if (!(compiler.Tokenize(constants, &e, &p, &l) && compiler.Compile(&e, &p))) return {};
    return compiler.GetProgram();
}

// Where the exact square of x (exact in double) lies between the float below
// it and the float above, as a fraction of their distance: 0.5 is halfway.
double SquareHalfwayPlace(float x) {
    const double exact = static_cast<double>(x) * x;
    float below = static_cast<float>(exact);
    if (static_cast<double>(below) > exact) below = std::nextafter(below, 0.0f);
    const float above = std::nextafter(below, INFINITY);
    return (exact - below) / (static_cast<double>(above) - below);
}

// Bases of either sign with binary exponents from lowest to highest whose
// squares lie at least near and less than far (fractions of the distance
// between floats) from a halfway point, where a rounding may go either way.
std::vector<float> BasesNearSquareHalfway(std::mt19937& rng, int lowest, int highest, double near, double far,
                                          std::size_t count) {
    std::uniform_int_distribution<int> exponent(lowest, highest);
    std::vector<float> found;
    while (found.size() < count) {
        const float significand = 1.0f + static_cast<float>(rng() & 0x7FFFFFu) * 0x1p-23f;
        const float x = std::ldexp(rng() % 2 ? significand : -significand, exponent(rng));
        const double distance = std::fabs(SquareHalfwayPlace(x) - 0.5);
        if (distance >= near && distance < far) found.push_back(x);
    }
    return found;
}

// Values whose squares are hard to get right: near halfway points (from very
// near to a few thousandths of the spacing) at ordinary scales, tiny ones
// (subnormal squares or squares near the smallest normal) and huge ones
// (squares near the largest float), and the special values.
std::vector<float> MakeHardSquareBases() {
    std::mt19937 rng(2);
    std::vector<float> v;
    for (const auto& band :
         {std::pair{0.0, 1e-5}, std::pair{1e-4, 1e-3}, std::pair{1e-3, 2e-3}, std::pair{2e-3, 4e-3}})
        for (const auto& scale : {std::pair{-8, 14}, std::pair{-75, -60}, std::pair{60, 63}}) {
            const auto found =
                BasesNearSquareHalfway(rng, scale.first, scale.second, band.first, band.second, 6);
            v.insert(v.end(), found.begin(), found.end());
        }
    const float specials[] = {0.0f,
                              -0.0f,
                              INFINITY,
                              -INFINITY,
                              std::nanf(""),
                              -std::nanf(""),
                              std::bit_cast<float>(0x7FA00001u),
                              std::bit_cast<float>(0xFFC12345u),
                              FLT_TRUE_MIN,
                              -FLT_TRUE_MIN,
                              FLT_MIN,
                              0x1p-63f,
                              std::nextafter(0x1p-63f, 0.0f),
                              1e-30f,
                              std::sqrt(FLT_MAX),
                              std::nextafter(std::sqrt(FLT_MAX), INFINITY),
                              0x1p64f,
                              FLT_MAX,
                              -3e38f,
                              2e19f,
                              1.0f + 0x1p-12f};
    v.insert(v.end(), std::begin(specials), std::end(specials));
    return v;
}

const std::vector<float>& HardSquareBases() {
    static const std::vector<float> bases = MakeHardSquareBases();
    return bases;
}

} // namespace

// Random formulas over several blocks of samples, with the lap layouts, zeros,
// special values, bases of hard squares, and both unit systems; first the
// shapes the block machine treats apart.
TEST(QirMathEvaluator, BlockMachineMatchesSampleBySampleOnRandomFormulas) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> value(-50.0f, 12000.0f);
    const std::vector<float>& hard = HardSquareBases();
    const std::size_t n = 2600; // more than two blocks, and a part of one
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 2.0f),
                                                     mathtest::IntegerConstant("N", 3)};
    const char* const shapes[] = {"a", "7.5", "K", "N / 0", "sqrt(K) * 2 + a", "a / (K - 2)", "2 - b",
                                  "abs(a) - sqrt(b)", "(a + b) / a", "integ(3) + deriv(K)",
                                  // Square roots and absolute values in the pass before them.
                                  "sqrt(a * b)", "sqrt(abs(a - b))", "abs(sqrt(a) + 1)",
                                  // Squares in the pass of the operation reading them, or made first.
                                  "sqrt((a^2)+(b^2))", "a^2", "b / a^2 - a^2 * b", "3 - a^2",
                                  "(a^2)^2 + min(b^2, 7) + max(a, b^2)", "sqrt(a^2) + abs(b^2) + integ(a^2)",
                                  "(a + b)^2 / (1 + b)^2", "a^N + a^K", "time() + lap_integ(a^2)",
                                  // Squares whose exact value is needed while other values wait.
                                  "b - (a^2 + b^2) * (a - (b^2 - a))", "1 / a^2 + 2 * (a + b)^2",
                                  // Every element-wise function, values on either side.
                                  "med(a, b) + high_pass(a, 100) - low_pass(b, a) + GT(a, b) + GE(a, 2)",
                                  "LT(b, a) + LE(a, a) + EQ(a, b) * NE(a, 0) + NE(3, b) + 2 * a + 0.5 * b",
                                  "a / b + 3 / b + b / 0 + min(1, a) + max(2, b) + (0 - a) * (1 + b)"};
    const std::vector<std::string> names = {"a", "b", "Speed #1"};
    CQirMathCompiler compiler;
    int compared = 0;
    for (int round = 0; round < 400; ++round) {
        MathChannelSet set{names, std::vector<std::vector<float>>(3, std::vector<float>(n)), {}, n};
        for (auto& channel : set.samples)
            for (float& v : channel) {
                const unsigned pick = rng() % 64;
                v = pick < 8 ? 0.0f : pick < 10 && round % 3 == 0 ? hard[rng() % hard.size()] : value(rng);
            }
        const bool shape = round < static_cast<int>(std::size(shapes));
        const std::string formula =
            shape ? shapes[round] : mathtest::RandomExpression(rng, 0, round % 2 == 0);
        const std::vector<BYTE> program = CompileMathFormula(compiler, names, formula, constants);
        ASSERT_TRUE(!program.empty() || !shape) << formula;
        if (program.empty()) continue;
        ASSERT_TRUE(MathMachinesAgree(set, program, constants, round, static_cast<BYTE>(round % 2)))
            << formula;
        ++compared;
    }
    EXPECT_GT(compared, 250);
}

// A square that the operation reading it cannot make in its own pass (med,
// the comparisons, the high and low pass) is made first, while the right
// operand, computed, waits one position higher: that operand must survive the
// square, the library power's slow samples included. Over hard squares, and
// over a small run where a subnormal base takes the slow way once.
TEST(QirMathEvaluator, SquaresMadeWhileAComputedOperandWaitsMatchSampleBySample) {
    std::mt19937 rng(39);
    const std::vector<float>& hard = HardSquareBases();
    const std::size_t n = 2600;
    std::uniform_real_distribution<float> value(-300.0f, 13000.0f);
    MathChannelSet wide{{"a", "b"}, {std::vector<float>(n), std::vector<float>(n)}, {}, n};
    for (std::size_t i = 0; i < n; ++i) {
        // A third of the bases hard, and a whole block of them after 2048.
        wide.samples[0][i] = i >= 2048 || rng() % 3 == 0 ? hard[rng() % hard.size()] : value(rng);
        wide.samples[1][i] = rng() % 16 == 0 ? hard[rng() % hard.size()] : value(rng);
    }
    MathChannelSet small{{"a", "b"}, {std::vector<float>(16, 1.0f), std::vector<float>(16, 5.0f)}, {}, 16};
    small.samples[0][0] = FLT_TRUE_MIN;

    const char* const operations[] = {"med", "GE", "GT", "LT", "LE", "high_pass", "low_pass"};
    const char* const templates[] = {
        "%s(a^2, b*2)", // the square of a channel, a computed operand waiting
        "%s(a^2, b*0.5)",
        "%s((a - b)^2, b / 3 + a)",           // the square of a computed value
        "%s(a^2, (b - a) * (b + 1)) + a^2",   // the right operand two operations deep
        "b - %s(a^2, med(b * 2, (a + b)^2))", // a value waiting below, a square inside the right operand
        "%s(b * 2, a^2)",                     // the square on the right
        "%s(a^2, b^2)",
        "%s(abs(a)^2, sqrt(b) + 1) * 3",
    };
    CQirMathCompiler compiler;
    for (const MathChannelSet* set : {&small, &wide})
        for (const char* operation : operations)
            for (const char* pattern : templates) {
                std::string formula = pattern;
                formula.replace(formula.find("%s"), 2, operation);
                const std::vector<BYTE> program = CompileMathFormula(compiler, set->names, formula, {});
                ASSERT_FALSE(program.empty()) << formula;
                std::size_t written = 0;
                ASSERT_TRUE(MathMachinesAgree(*set, program, {}, 1, 0, &written))
                    << formula << " over " << set->targetSamples;
                EXPECT_EQ(written, set->targetSamples) << formula;
            }

    // The small run's values, worked out by hand: med(a^2, b*2) is (0 + 10) / 2
    // at the first sample (the square of the smallest subnormal is 0 in single
    // precision) and (1 + 10) / 2 after it; GT(a^2, b*0.5) is 0 throughout.
    const std::vector<BYTE> med =
        CompileMathFormula(compiler, small.names, "med(a^2, b*2) + GT(a^2, b*0.5)", {});
    CQirMathRunData run = MakeRun(small.names, small.samples, 10, 16);
    CQirMathEvaluator evaluator;
    ASSERT_EQ(evaluator.Evaluate(run, 2, med, {}), 1);
    EXPECT_EQ(Out(run)[0], 5.0f);
    for (std::size_t i = 1; i < 16; ++i)
        EXPECT_EQ(Out(run)[i], 5.5f) << i;
}

namespace {

// A program written instruction by instruction as the compiler encodes
// formulas, but longer than any formula may be: operands pile up to deepest
// waiting at once (loads of any of the channels, values, and squares: a
// load, the value 2 and a power), some combined on the way, then the pile is
// folded down to one result by element-wise operations, a square root,
// absolute value or integral here and there.
std::vector<BYTE> RandomDeepMathProgram(std::mt19937& rng, int channels, int deepest) {
    std::vector<BYTE> p;
    int depth = 0;
    auto put = [&](std::initializer_list<int> bytes) {
        for (int b : bytes)
            p.push_back(static_cast<BYTE>(b));
    };
    auto load = [&] {
        if (rng() % 5 == 0) {
            static const float values[] = {0.0f, -0.0f, 2.0f, 0.5f, -3.25f, 1e-20f, 3e19f, INFINITY, NAN};
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[rng() % std::size(values)]);
            put({kMathOpLoadImmediate, 1, static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                 static_cast<int>((bits >> 16) & 0xFF), static_cast<int>(bits >> 24)});
        } else {
            const int channel = static_cast<int>(rng() % static_cast<unsigned>(channels));
            put({kMathOpLoadInput, 1, channel & 0xFF, channel >> 8});
        }
        ++depth;
    };
    int stateful = 0;
    auto combine = [&] {
        static const BYTE operations[] = {kMathOpAdd, kMathOpSub, kMathOpMul,      kMathOpDiv,     kMathOpMin,
                                          kMathOpMed, kMathOpMax, kMathOpHighPass, kMathOpLowPass, kMathOpGT,
                                          kMathOpGE,  kMathOpLT,  kMathOpLE,       kMathOpEQ,      kMathOpNE};
        const BYTE op = operations[rng() % std::size(operations)];
        if (op <= kMathOpPow)
            put({op});
        else
            put({op, 2}); // a function carries its argument count
        --depth;
        static const BYTE after[] = {kMathOpSqrt, kMathOpAbs, kMathOpLapInteg, kMathOpDeriv};
        if (rng() % 6 == 0) {
            const BYTE one = after[rng() % std::size(after)];
            if (one < kMathOpDeriv || ++stateful <= 40) put({one, 1});
        }
    };
    while (depth < deepest) {
        load();
        if (depth < deepest && rng() % 3 == 0)
            put({kMathOpLoadImmediate, 0, 2, 0, 0, 0, kMathOpPow}); // a square
        if (depth >= 2 && rng() % 4 == 0) combine();
    }
    while (depth > 1)
        combine();
    return p;
}

} // namespace

// Programs that use every stack position, over many channels (some at
// another rate, so resampled), with the lap layouts: the block machine's
// blocks of every position, squares made at any depth and the results of
// each block written straight into the target.
TEST(QirMathEvaluator, DeepProgramsOverManyChannelsMatchSampleBySample) {
    std::mt19937 rng(128);
    const std::vector<float>& hard = HardSquareBases();
    const std::size_t n = 2600;
    std::uniform_real_distribution<float> value(-200.0f, 9000.0f);
    MathChannelSet set;
    set.targetSamples = n;
    for (int k = 0; k < 40; ++k) {
        set.names.push_back("c" + std::to_string(k));
        const bool slower = k % 7 == 6;
        set.periods.push_back(slower ? 20 : 10);
        std::vector<float> samples(slower ? n / 2 : n);
        for (float& v : samples)
            v = rng() % 8 == 0 ? hard[rng() % hard.size()] : value(rng);
        set.samples.push_back(std::move(samples));
    }
    const int deepest[] = {static_cast<int>(CQirMathEvaluator::kStackCapacity),
                           static_cast<int>(CQirMathEvaluator::kStackCapacity),
                           127,
                           100,
                           64,
                           33,
                           12,
                           5,
                           2,
                           1};
    for (int round = 0; round < 24; ++round) {
        const int depth =
            round < static_cast<int>(std::size(deepest)) ? deepest[round] : 1 + static_cast<int>(rng() % 128);
        const std::vector<BYTE> program = RandomDeepMathProgram(rng, 40, depth);
        ASSERT_EQ(mathtest::StackEffect(program), 1);
        std::size_t written = 0;
        ASSERT_TRUE(MathMachinesAgree(set, program, {}, round, static_cast<BYTE>(round % 2), &written))
            << "round " << round << ", " << depth << " deep";
        EXPECT_GT(written, n / 2) << "round " << round;
    }
}

TEST(QirMathEvaluator, RefusesTargetsItCannotCompute) {
    CQirMathEvaluator evaluator;
    CQirMathRunData run = MakeRun({"a"}, {{1, 2}}, 10, 2);
    run.channels[1].periodMs = 0;
    EXPECT_EQ(evaluator.Evaluate(run, 1, Program({7, 1, 0, 0}), {}), 0);
    ExpectValues(Out(run), {-999, -999}, "no period");
    run.channels[1].periodMs = 10;
    EXPECT_EQ(evaluator.Evaluate(run, 1, Program({7, 1, 9, 0}), {}), 0); // channel 9 does not exist
    EXPECT_EQ(evaluator.Evaluate(run, 5, Program({4, 0, 1, 0, 0, 0}), {}), 0);
    ExpectValues(Out(run), {-999, -999}, "bad channel");
}

TEST(QirMathEvaluator, IntegerPower) {
    EXPECT_FLOAT_EQ(CQirMathEvaluator::IntegerPower(2.0f, 10), 1024.0f);
    EXPECT_FLOAT_EQ(CQirMathEvaluator::IntegerPower(2.0f, -2), 0.25f);
    EXPECT_FLOAT_EQ(CQirMathEvaluator::IntegerPower(-3.0f, 3), -27.0f);
    EXPECT_FLOAT_EQ(CQirMathEvaluator::IntegerPower(5.0f, 0), 1.0f);
}

// Powers to a constant exponent are remembered by base; the values must stay
// the library power's bits for every sample, across slot collisions (more
// distinct bases than slots), special values and a reused evaluator whose
// next formula has another exponent.
TEST(QirMathEvaluator, RememberedPowersKeepTheLibraryBits) {
    std::mt19937 rng(77);
    const std::size_t n = 30000;
    std::vector<float> a(n);
    for (float& v : a)
        v = static_cast<float>(static_cast<int>(rng() % 9000) - 1000) * 0.01f; // 9000 distinct bases
    const float specials[] = {0.0f, -0.0f, std::nanf(""), INFINITY, -INFINITY, -2.5f, 1e-30f, 3e30f};
    for (std::size_t i = 0; i < std::size(specials); ++i)
        a[i * 997] = specials[i];
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 0.5f)};
    CQirMathCompiler compiler;
    CQirMathEvaluator evaluator; // one evaluator for every formula
    const struct {
        const char* formula;
        float exponent;
    } cases[] = {{"a^2", 2.0f}, {"a^3", 3.0f}, {"a^K", 0.5f}, {"a^(0-1.5)", -1.5f}, {"a^2", 2.0f}};
    for (const auto& c : cases) {
        compiler.BuildSymbolTable(std::vector<std::string>{"a"}, {});
        compiler.SetFormula(c.formula);
        LONG e = 0, p = 0, l = 0;
        ASSERT_TRUE(compiler.Tokenize(constants, &e, &p, &l) && compiler.Compile(&e, &p)) << c.formula;
        CQirMathRunData run = MakeRun({"a"}, {a}, 10, n, 0.0f);
        ASSERT_EQ(evaluator.Evaluate(run, 1, compiler.GetProgram(), constants), 1) << c.formula;
        const std::vector<float> got = Out(run);
        ASSERT_EQ(got.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const float want = std::pow(a[i], c.exponent);
            ASSERT_TRUE((std::isnan(want) && std::isnan(got[i])) ||
                        std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got[i]))
                << c.formula << " sample " << i << " base " << a[i] << ": " << got[i] << " vs " << want;
        }
    }
}

// Squares take a shorter way than the library power; over a sweep of the whole
// float range (every sign and exponent, normal and subnormal bases, squares
// that are subnormal or overflow), the boundaries where the shorter way stops,
// squares at and near halfway points (where the library rounds its own way)
// and NaNs with payloads, each value must keep the library
// power's bits, also when the base is an intermediate result whose block the
// square overwrites.
TEST(QirMathEvaluator, SquaresKeepTheLibraryPowerBits) {
    std::vector<float> a;
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4093)
        a.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    const float edge = 0x1p-63f;
    const float specials[] = {0.0f,
                              -0.0f,
                              INFINITY,
                              -INFINITY,
                              std::nanf(""),
                              -std::nanf(""),
                              std::bit_cast<float>(0x7FA00001u),
                              std::bit_cast<float>(0xFFC12345u),
                              std::nextafter(edge, 0.0f),
                              edge,
                              std::nextafter(edge, 1.0f),
                              -edge,
                              0x1.84f7c6p-71f,
                              0x1.8p-74f,
                              1.0f + 0x1p-12f,
                              -(1.0f + 0x1p-12f),
                              -0x1.0045bep-63f,
                              0x1.0078ccp-63f,
                              0x1.008e36p+20f,
                              -0x1.00a892p-3f,
                              0x1.003p+0f,
                              std::sqrt(FLT_MAX),
                              std::nextafter(std::sqrt(FLT_MAX), INFINITY),
                              FLT_MAX,
                              FLT_MIN,
                              FLT_TRUE_MIN,
                              1.0f,
                              -1.0f,
                              2.0f};
    // Specials spread among ordinary values and gathered in one block.
    for (std::size_t i = 0; i < std::size(specials); ++i)
        a[i * 4099 + 17] = specials[i];
    a.insert(a.end(), std::begin(specials), std::end(specials));
    // Blocks of ordinary values only (the shorter way throughout).
    std::mt19937 rng(5);
    for (int i = 0; i < 4096; ++i)
        a.push_back(std::bit_cast<float>(0x20000000u + static_cast<std::uint32_t>(rng() % 0x5F800000u)));
    const std::size_t n = a.size();
    volatile float twoHeld = 2.0f;
    const float two = twoHeld;
    CQirMathCompiler compiler;
    for (const char* formula : {"a^2", "(a*1)^2", "sqrt((a^2)+(a^2)) + 0"}) {
        CQirMathEvaluator evaluator;
        compiler.BuildSymbolTable(std::vector<std::string>{"a"}, {});
        compiler.SetFormula(formula);
        LONG e = 0, p = 0, l = 0;
        ASSERT_TRUE(compiler.Tokenize({}, &e, &p, &l) && compiler.Compile(&e, &p)) << formula;
        CQirMathRunData run = MakeRun({"a"}, {a}, 10, n, 0.0f);
        ASSERT_EQ(evaluator.Evaluate(run, 1, compiler.GetProgram(), {}), 1) << formula;
        const std::vector<float> got = Out(run);
        ASSERT_EQ(got.size(), n);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float base = formula[0] == '(' ? a[i] * 1.0f : a[i];
            float want = std::pow(base, two); // the library's, not a product the compiler makes of it
            if (formula[0] == 's') want = std::sqrt(want + want) + 0.0f;
            if (std::bit_cast<std::uint32_t>(want) != std::bit_cast<std::uint32_t>(got[i]) && ++differing < 5)
                ADD_FAILURE() << formula << " base " << std::hexfloat << a[i] << ": " << got[i] << " vs "
                              << want;
        }
        EXPECT_EQ(differing, 0u) << formula;
    }
}
