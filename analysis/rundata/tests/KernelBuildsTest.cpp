// Every instruction-set build of the conversion kernels gives the bits of the
// build chosen at load time, for every word, code and unit flag: the choice of
// build can never change a converted value.
#include "analysis/rundata/RawSampleConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if FENNO_KERNEL_BUILDS
// The same kernels compiled for one instruction set each (see CMakeLists.txt).
#define FENNO_DECLARE_KERNEL_BUILD(ns)                                                                        \
    namespace ns {                                                                                            \
    void ConvertRawSamples(SHORT code, const WORD* raw, float* out, const float* params, LONG count,          \
                           BYTE speedFlag, BYTE temperatureFlag, BYTE pressureFlag, BYTE* unknownCode,        \
                           float gain, float offset);                                                         \
    void BuildConversionTable(SHORT code, const float* params, BYTE speedFlag, BYTE temperatureFlag,          \
                              BYTE pressureFlag, float gain, float offset, float* table);                     \
    void LookUpSamples(const float* table, const WORD* raw, float* out, LONG count);                          \
    void ConvertSensorPolynomial(const float* coefficients, float multiplier, float addend, const WORD* raw,   \
                                 float* out, LONG count);                                                     \
    }
// The macro declares the four kernels once in each of three namespaces, with the same signatures
// as the trelvo kernels, so that each build's functions fit the pointer types in KernelBuild
// below.
FENNO_DECLARE_KERNEL_BUILD(trelvo_kernels_baseline)
FENNO_DECLARE_KERNEL_BUILD(trelvo_kernels_avx2)
FENNO_DECLARE_KERNEL_BUILD(trelvo_kernels_v4)
#endif

namespace {

#if FENNO_KERNEL_BUILDS
// One build's entry points, together with whether this processor may run them; because the pointer
// types come from decltype of the trelvo kernels, a build whose signature drifts fails to compile
// here.
struct KernelBuild {
    const char* name;
    // The test skips a build flagged false, so it never calls code that needs instructions the
    // processor lacks.
    bool runs; // the processor has the instruction set
    decltype(&trelvo::ConvertRawSamples) convert;
    decltype(&trelvo::BuildConversionTable) build;
    decltype(&trelvo::LookUpSamples) lookUp;
    decltype(&trelvo::ConvertSensorPolynomial) polynomial;
};

// The baseline build is always marked runnable; __builtin_cpu_init fills in the processor data
// that the __builtin_cpu_supports queries read.
std::vector<KernelBuild> Builds() {
    __builtin_cpu_init();
    // The v4 build runs only when every one of these extensions is present; lacking any single
    // one, such as bmi2, marks it not runnable.
    const bool v4 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
    return {
        {"baseline", true, trelvo_kernels_baseline::ConvertRawSamples, trelvo_kernels_baseline::BuildConversionTable,
         trelvo_kernels_baseline::LookUpSamples, trelvo_kernels_baseline::ConvertSensorPolynomial},
        {"avx2", static_cast<bool>(__builtin_cpu_supports("avx2")), trelvo_kernels_avx2::ConvertRawSamples,
         trelvo_kernels_avx2::BuildConversionTable, trelvo_kernels_avx2::LookUpSamples,
         trelvo_kernels_avx2::ConvertSensorPolynomial},
        {"x86-64-v4", v4, trelvo_kernels_v4::ConvertRawSamples, trelvo_kernels_v4::BuildConversionTable,
         trelvo_kernels_v4::LookUpSamples, trelvo_kernels_v4::ConvertSensorPolynomial},
    };
}

void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(expected[i]))
            << what << " word " << i << ": " << got[i] << " vs " << expected[i];
}
#endif

// The unqualified trelvo calls give the reference bits; for each code, parameter block and flag
// setup, each runnable build must match them both by converting directly and by building a table
// over all words.
TEST(KernelBuilds, EveryBuildGivesTheChosenBuildsBits) {
#if !FENNO_KERNEL_BUILDS
    GTEST_SKIP() << "the kernels have one build only with this compiler and processor";
#else
    using Params = std::array<float, trelvo::kChannelParamCount>;
    // The codes include a negative, zero and SHORT's maximum, and each is run with every block
    // whatever the kernels make of it; 2001 is also the code at which the polynomial kernel is
    // compared.
    const SHORT codes[] = {-1, 0,  1,  5,  7,  8,  10,  11,  12,  17,   18, 19,   20,   30, 38, 42,
                           45, 46, 52, 53, 55, 58, 59,  60,  61,  67,   68, 70,   72,   73, 74, 75,
                           76, 77, 78, 79, 81, 82, 83,  84,  85,  86,   87, 88,   89,   90, 91, 92,
                           93, 94, 95, 96, 97, 99, 104, 198, 999, 1000, 2,  2001, 32767};
    const float inf = std::numeric_limits<float>::infinity();
    // A fixed seed draws the same random blocks and raw words on every run, so a failure repeats.
    std::mt19937 rng(11u);
    std::uniform_real_distribution<float> any(-3000.0f, 3000.0f);
    // The words are 0, 1, 2 and so on, one per table entry, so the table built for a code must
    // equal the direct conversion of these words; both outputs are therefore checked against the
    // same chosen vector.
    std::vector<WORD> words(trelvo::kConversionTableSize);
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = static_cast<WORD>(w);
    const LONG n = static_cast<LONG>(words.size());
    // The got buffer is reused for each build's output and overwritten before each comparison.
    std::vector<float> chosen(words.size()), chosenPolynomial(words.size()), got(words.size());
    const std::vector<KernelBuild> builds = Builds();
    int ran = 0;
    for (const KernelBuild& b : builds)
        ran += b.runs ? 1 : 0;
    // The baseline is always runnable, so this fails only if the list of builds is empty.
    ASSERT_GE(ran, 1);
    struct Setup {
        BYTE flags[3];
        float gain, offset;
    };
    // The first setup turns every unit flag off with an identity gain and offset; the second turns
    // all three on with gain 0.37 and offset -1000.
    const Setup setups[] = {{{0, 0, 0}, 1.0f, 0.0f}, {{1, 1, 1}, 0.37f, -1000.0f}};
    for (SHORT code : codes) {
        // A fresh random block is drawn for each code from the range -3000 to 3000.
        Params random;
        for (float& v : random)
            v = any(rng);
        // This block is given as exact bit patterns, so each build receives the same bits rather
        // than values rounded from decimal literals.
        const Params gears = {std::bit_cast<float>(0x01F40064u), std::bit_cast<float>(0x05140384u),
                              std::bit_cast<float>(0x083406A4u), std::bit_cast<float>(0x0B5409C4u),
                              std::bit_cast<float>(0x0E740CE4u)};
        // The last block mixes -666 with NaN and both infinities, so the builds must also agree
        // bit for bit where results are not finite.
        const Params blocks[] = {{2048, 1, 4096, 3, 2},
                                 random,
                                 gears,
                                 {-666, std::numeric_limits<float>::quiet_NaN(), -666, inf, -inf}};
        for (const Params& p : blocks) {
            for (const Setup& s : setups) {
                const std::string what = "code " + std::to_string(code);
                trelvo::ConvertRawSamples(code, words.data(), chosen.data(), p.data(), n, s.flags[0], s.flags[1],
                                          s.flags[2], nullptr, s.gain, s.offset);
                // The polynomial kernel, with the block as coefficients.
                trelvo::ConvertSensorPolynomial(p.data(), s.gain, s.offset, words.data(), chosenPolynomial.data(), n);
                for (const KernelBuild& b : builds) {
                    if (!b.runs) continue;
                    SCOPED_TRACE(b.name);
                    b.convert(code, words.data(), got.data(), p.data(), n, s.flags[0], s.flags[1], s.flags[2],
                              nullptr, s.gain, s.offset);
                    ExpectSameBits(got, chosen, what);
                    b.build(code, p.data(), s.flags[0], s.flags[1], s.flags[2], s.gain, s.offset, got.data());
                    ExpectSameBits(got, chosen, what + " table");
                    // The polynomial kernel takes no code, so one comparison per block and setup
                    // suffices, made at code 2001 only.
                    if (code == 2001) {
                        b.polynomial(p.data(), s.gain, s.offset, words.data(), got.data(), n);
                        ExpectSameBits(got, chosenPolynomial, "polynomial");
                    }
                }
            }
        }
    }
    // The lookup of every build over an odd count and every word.
    std::vector<float> table(words.size());
    // Each entry is w * 0.25 - 7, distinct per word, so a wrong index shows as a wrong value; word
    // 4, for example, reads -6.0.
    for (std::size_t w = 0; w < table.size(); ++w)
        table[w] = static_cast<float>(w) * 0.25f - 7.0f;
    // 1003 is not a multiple of 2, 4, 8 or 16, so a build that handles samples in groups of those
    // sizes must also handle a remainder.
    std::vector<WORD> raw(1003);
    for (WORD& w : raw)
        w = static_cast<WORD>(rng());
    std::vector<float> looked(raw.size());
    for (const KernelBuild& b : builds) {
        if (!b.runs) continue;
        SCOPED_TRACE(b.name);
        // Exact == is used because a lookup should return the table entry unchanged.
        b.lookUp(table.data(), raw.data(), looked.data(), static_cast<LONG>(raw.size()));
        for (std::size_t i = 0; i < raw.size(); ++i)
            ASSERT_EQ(looked[i], table[raw[i]]) << "sample " << i;
    }
#endif
}

} // namespace
