#pragma once
// A math-channel formula made of element-wise operations compiled to x86-64
// machine code (AVX-512 or AVX2), so that the whole
// formula runs in registers in one pass over the samples instead of one pass
// per operation. Each operation is the same single IEEE operation the block
// machine makes (no contraction), so the results are the same bits; squares
// keep the library power's bits as the block machine's do. Where the
// processor or the system cannot run such code, or a formula uses an
// operation the compiler does not make, no kernel is built and the block
// machine runs the formula.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {
class ExecutableCode;
}

namespace trelvo {

// An operand of a kernel operation: a stack position (held in a register), a
// channel read at the sample, or one value for every sample; squared when
// the operation reads its square.
struct tagMATH_KERNEL_OPERAND {
    enum Kind : BYTE { position, input, constant };
    Kind kind = position;
    std::size_t index = 0; // position or input
    float value = 0.0f;    // constant
    bool squared = false;
};

// One operation: result = post(op(a)) or post(op(a, b)) into stack position
// result. op is a math opcode; a power is built only to the constant 2.
struct tagMATH_KERNEL_STEP {
    BYTE op = 0;
    BYTE post = 0; // kMathOpSqrt, kMathOpAbs or 0
    std::size_t result = 0;
    tagMATH_KERNEL_OPERAND a, b;
};

class CQirMathKernel {
public:
    // The instructions a kernel is made of: the widest the processor has
    // (AVX-512, sixteen samples per instruction, else AVX2, eight), or AVX2
    // alone (tests hold both to the same bits).
    enum class Set { widest, avx2 };
    // Stack positions held in registers (deeper formulas stay with the block machine).
    static constexpr std::size_t kPositions = 11;
    static constexpr std::size_t kMaxLanes = 16;

    // True when this processor can run kernels of the set.
    static bool Available(Set set = Set::widest);
    // True when the kernel compiler makes this step.
    static bool Builds(const tagMATH_KERNEL_STEP& step);

    // The kernel of steps whose value is left at stack position result, over
    // inputCount channels; null when a step is not one it builds, a position
    // or input is out of range, or the processor or system cannot run it.
    static std::unique_ptr<CQirMathKernel> Build(const std::vector<tagMATH_KERNEL_STEP>& steps, std::size_t result,
                                                 std::size_t inputCount, Set set = Set::widest);
    // The same, from the kernels this process already built (a formula
    // computed again, over this run or the next, is not compiled again; the
    // last kCached steps are kept, with their kernel or none), else built now.
    // With build false, only a kernel already built is found.
    static std::shared_ptr<const CQirMathKernel> Find(const std::vector<tagMATH_KERNEL_STEP>& steps,
                                                      std::size_t result, std::size_t inputCount,
                                                      Set set = Set::widest, bool build = true);
    static constexpr std::size_t kCached = 64;
    ~CQirMathKernel();

    // Samples per instruction; Run takes whole groups of them.
    std::size_t Lanes() const { return m_lanes; }
    // out[i] for i in [0, count) from inputs[k][i]; count a multiple of Lanes().
    void Run(const float* const* inputs, float* out, std::size_t count) const;

private:
    CQirMathKernel() = default;
    // Values every lane reads, one copy per lane (the constants and masks).
    struct alignas(64) Lanes16 {
        float v[kMaxLanes];
    };
    std::vector<Lanes16> m_pool;
    std::size_t m_lanes = 8;
    std::unique_ptr<platform::ExecutableCode> m_code;
};

} // namespace trelvo
