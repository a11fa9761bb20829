#include "analysis/rundata/QirMathKernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/rundata/QirMathTables.h"
#include "analysis/rundata/tests/QirMathTestSupport.h"

using namespace trelvo;

namespace {

using Operand = tagMATH_KERNEL_OPERAND;

Operand Position(std::size_t index) {
    Operand o;
    o.kind = Operand::position;
    o.index = index;
    return o;
}
Operand Input(std::size_t index, bool squared = false) {
    Operand o;
    o.kind = Operand::input;
    o.index = index;
    o.squared = squared;
    return o;
}
Operand Value(float value) {
    Operand o;
    o.kind = Operand::constant;
    o.value = value;
    return o;
}
tagMATH_KERNEL_STEP Step(BYTE op, std::size_t result, Operand a, Operand b = {}, BYTE post = 0) {
    tagMATH_KERNEL_STEP s;
    s.op = op;
    s.result = result;
    s.a = a;
    s.b = b;
    s.post = post;
    return s;
}

} // namespace

// Steps outside what a kernel makes, or reading past its registers or
// channels, give no kernel; the others run over whole groups of lanes.
TEST(QirMathKernel, BuildsOnlyWhatItCanRunSafely) {
    if (!mathtest::KernelsRun()) GTEST_SKIP() << "no compiled kernels on this processor or system";
    const struct {
        tagMATH_KERNEL_STEP step;
        std::size_t result;
        bool built;
    } cases[] = {
        {Step(kMathOpAdd, 0, Input(0), Input(1)), 0, true},
        {Step(kMathOpPow, 0, Input(0), Value(2.0f)), 0, true},
        {Step(kMathOpPow, 0, Input(0), Value(3.0f)), 0, false},          // not a square
        {Step(kMathOpSin, 0, Input(0)), 0, false},                       // a library function
        {Step(kMathOpDeriv, 0, Input(0)), 0, false},                     // state between samples
        {Step(kMathOpAdd, 0, Input(0), Input(0), kMathOpExp), 0, false}, // not a square root or absolute value
        {Step(kMathOpAdd, 0, Input(0), Input(2)), 0, false},             // a channel it is not given
        {Step(kMathOpAdd, 11, Input(0), Input(1)), 11, false},           // past the registers
        {Step(kMathOpAdd, 0, Position(11), Input(1)), 0, false},
        {Step(kMathOpAdd, 0, Input(0), Input(1)), 11, false},            // a result past the registers
        {Step(kMathOpAdd, 0, Value(1.0f), Value(2.0f)), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step.op));
        const auto kernel = CQirMathKernel::Build({c.step}, c.result, 2);
        EXPECT_EQ(kernel != nullptr, c.built);
    }
    EXPECT_EQ(CQirMathKernel::Build({}, 0, 2), nullptr);

    const std::vector<float> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const std::vector<float> b(a.size(), 0.5f);
    const float* inputs[] = {a.data(), b.data()};
    for (auto set : {CQirMathKernel::Set::widest, CQirMathKernel::Set::avx2}) {
        const auto kernel = CQirMathKernel::Build({Step(kMathOpSub, 0, Input(0), Input(1), kMathOpSqrt)}, 0, 2, set);
        ASSERT_NE(kernel, nullptr);
        std::vector<float> out(a.size(), -1.0f);
        kernel->Run(inputs, out.data(), out.size()); // the last sample is short of a group
        const std::size_t whole = out.size() / kernel->Lanes() * kernel->Lanes();
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], i < whole ? std::sqrt(a[i] - 0.5f) : -1.0f) << i;
    }
}

// The process keeps the kernels it built: the same steps find the same
// kernel, steps that differ in a value or an instruction set find their own.
TEST(QirMathKernel, KernelsAreKeptByTheirSteps) {
    if (!mathtest::KernelsRun()) GTEST_SKIP() << "no compiled kernels on this processor or system";
    const std::vector<tagMATH_KERNEL_STEP> steps = {Step(kMathOpMul, 0, Input(0), Value(1.25f))};
    const auto first = CQirMathKernel::Find(steps, 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CQirMathKernel::Find(steps, 0, 1), first);
    EXPECT_NE(CQirMathKernel::Find({Step(kMathOpMul, 0, Input(0), Value(1.5f))}, 0, 1), first);
    EXPECT_NE(CQirMathKernel::Find(steps, 0, 1, CQirMathKernel::Set::avx2), first);
    EXPECT_EQ(CQirMathKernel::Find({Step(kMathOpSin, 0, Input(0))}, 0, 1), nullptr);
    // Older ones make way for new ones.
    for (std::size_t k = 0; k < CQirMathKernel::kCached; ++k)
        EXPECT_NE(CQirMathKernel::Find({Step(kMathOpAdd, 0, Input(0), Value(static_cast<float>(k)))}, 0, 1), nullptr);
    const auto again = CQirMathKernel::Find(steps, 0, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
}
