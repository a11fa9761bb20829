#include "analysis/rundata/QirMathEvaluator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/rundata/QirGestioneMath.h"
#include "analysis/rundata/tests/QirMathTestSupport.h"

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

// The block machine against the plain sample-by-sample one, on random formulas
// over several blocks of samples with lap changes (several within one sample
// period, and a first lap after time zero), zeros, values that are not
// numbers, infinite, subnormal or huge, and both unit systems. Every sample
// must have the same bits.
// The block machine and the compiled kernels (every instruction set this
// processor has) against the sample-by-sample machine, bit for bit.
TEST(QirMathEvaluator, BlockMachineAndKernelsMatchSampleBySample) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> value(-50.0f, 12000.0f);
    const float specials[] = {0.0f, -0.0f, std::nanf(""), INFINITY, -INFINITY, 1e-40f, -3e38f, 2e19f, 0x1p-63f};
    const std::size_t n = 2600; // more than two blocks, and not whole groups of lanes
    const std::vector<tagMATH_CONSTANT> constants = {mathtest::RealConstant("K", 2.0f),
                                                     mathtest::IntegerConstant("N", 3)};
    CQirMathCompiler compiler;
    int compared = 0, compiled = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::vector<float>> data(3, std::vector<float>(n));
        for (auto& channel : data)
            for (float& v : channel) {
                const unsigned pick = rng() % 64;
                v = pick < 8 ? 0.0f : pick == 8 && round % 3 == 0 ? specials[rng() % std::size(specials)] : value(rng);
            }
        // First the shapes the block machine treats apart: a channel or a value
        // alone, operations on values only, values on either side, in-place reads.
        const char* const shapes[] = {"a",
                                      "7.5",
                                      "K",
                                      "N / 0",
                                      "sqrt(K) * 2 + a",
                                      "a / (K - 2)",
                                      "2 - b",
                                      "abs(a) - sqrt(b)",
                                      "(a + b) / a",
                                      "integ(3) + deriv(K)",
                                      // Square roots and absolute values in the pass before them.
                                      "sqrt(a * b)",
                                      "sqrt(abs(a - b))",
                                      "abs(sqrt(a) + 1)",
                                      // Squares in the pass of the operation reading them, or made first.
                                      "sqrt((a^2)+(b^2))",
                                      "a^2",
                                      "b / a^2 - a^2 * b",
                                      "3 - a^2",
                                      "(a^2)^2 + min(b^2, 7) + max(a, b^2)",
                                      "sqrt(a^2) + abs(b^2) + integ(a^2)",
                                      "(a + b)^2 / (1 + b)^2",
                                      "a^N + a^K",
                                      "time() + lap_integ(a^2)",
                                      // Squares whose exact value is needed while other values wait.
                                      "b - (a^2 + b^2) * (a - (b^2 - a))",
                                      "1 / a^2 + 2 * (a + b)^2",
                                      // Every element-wise function, values on either side.
                                      "med(a, b) + high_pass(a, 100) - low_pass(b, a) + GT(a, b) + GE(a, 2)",
                                      "LT(b, a) + LE(a, a) + EQ(a, b) * NE(a, 0) + NE(3, b) + 2 * a + 0.5 * b",
                                      "a / b + 3 / b + b / 0 + min(1, a) + max(2, b) + (0 - a) * (1 + b)"};
        std::string formula;
        if (round < static_cast<int>(std::size(shapes)))
            formula = shapes[round];
        else
            formula = mathtest::RandomExpression(rng, 0, round % 2 == 0);
        compiler.BuildSymbolTable(std::vector<std::string>{"a", "b", "Speed #1"}, {});
        compiler.SetFormula(formula);
        LONG e = 0, p = 0, l = 0;
        const bool ok = compiler.Tokenize(constants, &e, &p, &l) && compiler.Compile(&e, &p);
        ASSERT_TRUE(ok || round >= static_cast<int>(std::size(shapes))) << formula;
        if (!ok) continue;
        BYTE units = static_cast<BYTE>(round % 2);
        // Sample by sample (the reference), blocks, the widest kernels, AVX2 kernels.
        std::vector<float> results[4];
        bool kernel = false;
        for (int mode = 0; mode < 4; ++mode) {
            CQirMathRunData run = MakeRun({"a", "b", "Speed #1"}, data, 10, n, 0.0f);
            // Laps shorter than a sample period change at consecutive samples.
            if (round % 3 == 1)
                run.laps = {{0, 2000}, {2000, 1500}, {3500, 3500}};
            else if (round % 3 == 2)
                run.laps = {{0, 3}, {3, 0}, {3, 4}, {7, 9000}, {9007, 1}, {9008, 90000}};
            else
                run.laps = {{130, 5000}, {5130, 7}, {5137, 40000}};
            CQirMathEvaluator evaluator;
            evaluator.SetUnitSystemFlag(&units);
            evaluator.SetSampleBySample(mode == 0);
            evaluator.SetCompiledKernels(mode >= 2, mode == 3 ? CQirMathKernel::Set::avx2 : CQirMathKernel::Set::widest, 0);
            ASSERT_EQ(evaluator.Evaluate(run, 3, compiler.GetProgram(), constants), 1) << formula;
            EXPECT_TRUE(mode >= 2 || !evaluator.HasCompiledKernel()) << formula;
            if (mode == 2) kernel = evaluator.HasCompiledKernel();
            results[mode] = Out(run);
        }
        compiled += kernel ? 1 : 0;
        for (int mode = 1; mode < 4; ++mode)
            for (std::size_t i = 0; i < n; ++i) {
                const float x = results[mode][i], y = results[0][i];
                ASSERT_TRUE((std::isnan(x) && std::isnan(y)) ||
                            std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y))
                    << formula << " mode " << mode << " sample " << i << ": " << x << " vs " << y;
            }
        ++compared;
    }
    EXPECT_GT(compared, 250);
    if (mathtest::KernelsRun()) {
        EXPECT_GT(compiled, 60); // element-wise rounds that read a channel, and shapes
    }
}

// Formulas a kernel cannot hold run on the block machine with the same values.
TEST(QirMathEvaluator, KernelsOnlyForElementWiseFormulasThatFitTheRegisters) {
    if (!mathtest::KernelsRun()) GTEST_SKIP() << "no compiled kernels on this processor or system";
    const std::size_t n = 100;
    std::vector<float> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = static_cast<float>(i) * 0.37f - 5.0f;
        b[i] = static_cast<float>(n - i) * 1.3f;
    }
    const struct {
        const char* formula;
        bool kernel;
    } cases[] = {{"a + b * 2", true},
                 {"sqrt((a^2)+(b^2))", true},
                 {"a^3", false},          // a power other than a square
                 {"sin(a) + b", false},   // a library function
                 {"integ(a)", false},     // state from sample to sample
                 {"a", false},            // a channel read as it is
                 {"a+(b+(a+(b+(a+(b+(a+(b+(a+(b+(a+(b+a)))))))))))", false}, // 13 values waiting at once
                 {"a+(b+(a+(b+(a+(b+(a+(b+(a+(b+a)))))))))", true}};        // 11
    CQirMathCompiler compiler;
    for (const auto& c : cases) {
        compiler.BuildSymbolTable(std::vector<std::string>{"a", "b"}, {});
        compiler.SetFormula(c.formula);
        LONG e = 0, p = 0, l = 0;
        ASSERT_TRUE(compiler.Tokenize({}, &e, &p, &l) && compiler.Compile(&e, &p)) << c.formula;
        std::vector<float> results[2];
        for (int mode = 0; mode < 2; ++mode) {
            CQirMathRunData run = MakeRun({"a", "b"}, {a, b}, 10, n, 0.0f);
            CQirMathEvaluator evaluator;
            evaluator.SetSampleBySample(mode == 0);
            evaluator.SetCompiledKernels(true, CQirMathKernel::Set::widest, 0);
            ASSERT_EQ(evaluator.Evaluate(run, 2, compiler.GetProgram(), {}), 1) << c.formula;
            if (mode == 1) {
                EXPECT_EQ(evaluator.HasCompiledKernel(), c.kernel) << c.formula;
            }
            results[mode] = Out(run);
        }
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(results[0][i]), std::bit_cast<std::uint32_t>(results[1][i]))
                << c.formula << " sample " << i;
    }
}

// A kernel is compiled for long targets only (short ones cost less on the
// block machine than the compiling); once compiled, any target uses it.
TEST(QirMathEvaluator, KernelsAreCompiledForLongTargetsAndThenUsedForAny) {
    if (!mathtest::KernelsRun()) GTEST_SKIP() << "no compiled kernels on this processor or system";
    CQirMathCompiler compiler;
    compiler.BuildSymbolTable(std::vector<std::string>{"a", "b"}, {});
    compiler.SetFormula("a * 0.8125 - b / 3.0625"); // values no other test uses
    LONG e = 0, p = 0, l = 0;
    ASSERT_TRUE(compiler.Tokenize({}, &e, &p, &l) && compiler.Compile(&e, &p));
    auto compute = [&](std::size_t n) {
        std::vector<float> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<float>(i % 1000) * 0.5f;
            b[i] = 7.0f - static_cast<float>(i % 17);
        }
        CQirMathRunData run = MakeRun({"a", "b"}, {a, b}, 10, n, 0.0f);
        CQirMathEvaluator evaluator;
        EXPECT_EQ(evaluator.Evaluate(run, 2, compiler.GetProgram(), {}), 1);
        const std::vector<float> out = Out(run);
        for (std::size_t i = 0; i < n; i += 997)
            EXPECT_EQ(out[i], a[i] * 0.8125f - b[i] / 3.0625f) << n << " sample " << i;
        return evaluator.HasCompiledKernel();
    };
    EXPECT_FALSE(compute(1000));
    EXPECT_TRUE(compute(CQirMathEvaluator::kKernelMinimumSamples));
    EXPECT_TRUE(compute(1000));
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
    const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, std::nanf(""), -std::nanf(""),
                              std::bit_cast<float>(0x7FA00001u), std::bit_cast<float>(0xFFC12345u),
                              std::nextafter(edge, 0.0f), edge, std::nextafter(edge, 1.0f), -edge,
                              0x1.84f7c6p-71f, 0x1.8p-74f, 1.0f + 0x1p-12f, -(1.0f + 0x1p-12f), -0x1.0045bep-63f,
                              0x1.0078ccp-63f, 0x1.008e36p+20f, -0x1.00a892p-3f, 0x1.003p+0f,
                              std::sqrt(FLT_MAX), std::nextafter(std::sqrt(FLT_MAX), INFINITY), FLT_MAX,
                              FLT_MIN, FLT_TRUE_MIN, 1.0f, -1.0f, 2.0f};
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
    // The block machine, and the kernels of each instruction set (a square of a
    // channel, and of a value the kernel computed).
    for (int mode = 0; mode < 3; ++mode) {
      for (const char* formula : {"a^2", "(a*1)^2", "sqrt((a^2)+(a^2)) + 0"}) {
        CQirMathEvaluator evaluator;
        evaluator.SetCompiledKernels(mode > 0, mode == 2 ? CQirMathKernel::Set::avx2 : CQirMathKernel::Set::widest, 0);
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
                ADD_FAILURE() << formula << " mode " << mode << " base " << std::hexfloat << a[i] << ": " << got[i] << " vs "
                              << want;
        }
        EXPECT_EQ(differing, 0u) << formula << " mode " << mode;
        if (mode > 0 && mathtest::KernelsRun()) {
            EXPECT_TRUE(evaluator.HasCompiledKernel()) << formula;
        }
      }
    }
}
