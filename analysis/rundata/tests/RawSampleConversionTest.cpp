/*
 * Tests for the raw-sample conversion kernels: the forward pass from 16-bit words to floats
 * (ConvertRawSamples), the inverse that re-encodes floats as words (ConvertScaledValues), the
 * breakpoint-table helpers, and the precomputed per-word conversion tables that must match the
 * kernel bit for bit. Table-driven cases give each code a parameter block of kChannelParamCount
 * floats, the speed, temperature and pressure unit flags, a gain and an offset, and list the words
 * fed in with the values expected back. Output buffers get one extra slot filled with a sentinel,
 * so any write past the sample count shows up. Later tests chain calls: a forward conversion feeds
 * the inverse, and a built table feeds LookUpSamples.
 */
#include "analysis/rundata/RawSampleConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace trelvo;

namespace {

using Params = std::array<float, kChannelParamCount>;

// The three marker words convert to 0 on the codes that test for them, as the kernel cases show,
// while codes such as 70, 19 and -1 take them as plain numbers.
constexpr WORD kMarkA = 0xCFFD;
constexpr WORD kMarkB = 0xCFFE;
constexpr WORD kMarkC = 0xCFFF;
// The unsigned code 0 reads this word as 32767, but reads 0xE000 as 57344, so the saturated band
// ends below 0xE000.
constexpr WORD kOverflow = 0x9000;

// Reinterprets a signed value as its 16-bit two's-complement word: Word(-1000) gives 0xFC18, and
// Word(-40) gives 0xFFD8.
WORD Word(int signedValue) {
    return static_cast<WORD>(static_cast<std::int16_t>(signedValue));
}

// Ten gear values G0..G9 packed into the memory of P0..P4, low half first.
Params GearParams(const std::array<int, 10>& gears) {
    // Each float carries two 16-bit gear values as raw bits and is never used as a number. For 100
    // and 500 the bits are 100 | (500 << 16), with the even-index gear in the low half.
    Params p{};
    for (int k = 0; k < 5; ++k) {
        const std::uint32_t bits =
            static_cast<std::uint32_t>(gears[2 * k]) | (static_cast<std::uint32_t>(gears[2 * k + 1]) << 16);
        p[k] = std::bit_cast<float>(bits);
    }
    return p;
}

// The gears are 400 apart, so a word such as 700 lies exactly halfway between 500 (index 1) and
// 900 (index 2). That is the tie the gear cases resolve to the lower index.
const Params kGears = GearParams({100, 500, 900, 1300, 1700, 2100, 2500, 2900, 3300, 3700});

// One forward-kernel case. raw and expected must have the same length, and unknown is the flag the
// kernel must report, 0 unless a case such as "2 unknown" says otherwise.
struct KernelCase {
    const char* name;
    SHORT code;
    Params p;
    BYTE speed, temperature, pressure;
    float gain, offset;
    std::vector<WORD> raw;
    std::vector<float> expected;
    BYTE unknown = 0;
};

// Expected values come from the formulas evaluated in double precision.
const std::vector<KernelCase>& KernelCases() {
    // Built once on first use. Worked rows: "0 gain offset" gives 2 * 100 + 1 = 201. "-1 raw"
    // reads kMarkB as 53246, so 2 * 53246 + 1 = 106493. "70 scaled" reads kMarkB as the int16
    // -12290, times 0.1 gives -1229. "1 speed" gives 1000 / 10 = 100, and the overflow band reads
    // 32767 / 10 = 3276.7. "5 fahrenheit" gives 300.049 * 1.8 + 32 = 572.0882.
    static const std::vector<KernelCase> cases = {
        // unsigned words: markers give 0, the overflow band reads 32767, 0xE000 reads 57344
        {"0 unsigned", 0, {}, 0, 0, 0, 1, 0, {100, kOverflow, 0xE000, kMarkA}, {100, 32767, 57344, 0}},
        {"0 gain offset", 0, {}, 0, 0, 0, 2, 1, {100, kMarkB}, {201, 0}},
        {"0 range reference", 0, {4, 0, -666, 5, 0}, 0, 0, 0, 1, 0, {10}, {120}},
        {"0 reference out of range", 0, {4, 0, -666, 7, 0}, 0, 0, 0, 1, 0, {10}, {10}},
        {"0 reference P0 out of range", 0, {9, 0, -666, 5, 0}, 0, 0, 0, 1, 0, {10}, {10}},
        {"67 unsigned", 67, {}, 0, 0, 0, 1, 0, {100, kOverflow, kMarkC}, {100, 32767, 0}},
        // speed: u / 10, miles with the speed flag, reference factor (P1/P4)(P3/P0)
        {"1 speed", 1, {}, 0, 0, 0, 1, 0, {1000, kMarkC, kOverflow}, {100, 0, 3276.7f}},
        {"1 miles", 1, {}, 1, 0, 0, 1, 0, {1000}, {62.13712f}},
        {"93 reference", 93, {2, 3, -666, 4, 5}, 0, 0, 0, 1, 0, {1000}, {120}},
        {"93 reference without P0", 93, {0, 3, -666, 4, 5}, 0, 0, 0, 1, 0, {1000}, {100}},
        // thermocouple table, sign of the sample, Fahrenheit
        {"5 table", 5, {}, 0, 0, 0, 1, 0, {1000, Word(-1000), kMarkB, 0}, {300.049f, -300.049f, 0, 0.049f}},
        {"5 fahrenheit", 5, {}, 0, 1, 0, 1, 0, {1000}, {572.0882f}},
        // linear kernels on the signed sample
        {"7 two points", 7, {1000, 2, 3000, 0, 0}, 0, 0, 0, 1, 0, {2000, kMarkA}, {1, 0}},
        {"7 without P1", 7, {1000, 0, 3000, 0, 0}, 0, 0, 0, 1, 0, {2000}, {0.5f}},
        {"7 no span gives the offset", 7, {1000, 0, 1000, 0, 0}, 0, 0, 0, 1, 5, {2000, kMarkB}, {5, 5}},
        {"8 both sides", 8, {2048, 0, -50, 4096, 100}, 0, 0, 0, 1, 0, {3072, 1024, kMarkB}, {50, -25, 0}},
        {"8 no span gives the offset", 8, {2048, 2048, -50, 4096, 100}, 0, 0, 0, 1, 3, {1024}, {3}},
        {"10 acceleration",
         10,
         {2048, 0, 0, 0, 0},
         0,
         0,
         0,
         1,
         0,
         {2485, kMarkC, kOverflow},
         {1, 0, 70.295195f}},
        {"11 inverted", 11, {2048, 0, 0, 0, 0}, 0, 0, 0, 1, 0, {2479}, {-1}},
        {"198 acceleration", 198, {0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, {Word(-437)}, {-1}},
        {"30 gain and zero", 30, {100, 2, 4, 0, 0}, 0, 0, 0, 1, 0, {300, kMarkB}, {100, 0}},
        {"30 without P2", 30, {100, 2, 0, 0, 0}, 0, 0, 0, 1, 7, {300}, {7}},
        {"42 gyro", 42, {2048, 0, 0, 0, 0}, 0, 0, 0, 1, 0, {2071}, {0.99975693f}},
        {"45 reference temperature", 45, {}, 0, 0, 0, 1, 0, {2173, 2253, 0xE000}, {-10, 0, -1305.625f}},
        {"45 fahrenheit", 45, {}, 0, 1, 0, 1, 0, {2253}, {32}},
        {"68 volts", 68, {}, 0, 0, 0, 1, 0, {4096, kMarkA}, {22.5f, 0}},
        {"75 board temperature", 75, {}, 0, 0, 0, 1, 0, {1040, 991}, {25, 34.969076f}},
        {"76 battery", 76, {}, 0, 0, 0, 1, 0, {4096}, {12.25f}},
        {"77 plain", 77, {}, 0, 0, 0, 1, 0, {1000}, {1000}},
        {"77 reference", 77, {0, 2, -666, 0, 4}, 0, 0, 0, 1, 0, {1000}, {500}},
        {"77 reference without P4", 77, {0, 2, -666, 0, 0}, 0, 0, 0, 1, 4, {1000}, {4}},
        {"91 degrees", 91, {}, 0, 1, 0, 1, 0, {Word(-40), kMarkB}, {-40, 0}},
        {"92 tenths", 92, {}, 0, 0, 0, 1, 0, {905}, {90.5f}},
        // voltage polynomials (x = s * 5 / 4096)
        {"52 pressure", 52, {}, 0, 0, 0, 1, 0, {2048, 3277, kMarkB}, {2.6547332f, 4.8536343f, 0}},
        {"52 psi", 52, {}, 0, 0, 1, 1, 0, {2048}, {38.503985f}},
        {"53 pressure", 53, {}, 0, 0, 0, 1, 0, {2048, 3277}, {5.0998513f, 9.6660499f}},
        {"55 thermistor", 55, {}, 0, 0, 0, 1, 0, {2048, 3277}, {33.454016f, 26.991926f}},
        {"58 both pieces", 58, {}, 0, 0, 0, 1, 0, {2048, 3277}, {12.15509f, 37.498396f}},
        {"59 thermistor", 59, {}, 0, 0, 0, 1, 0, {2048, 3277}, {58.088587f, 43.836762f}},
        {"60 thermistor", 60, {}, 0, 0, 0, 1, 0, {2048, 3277}, {73.883064f, 57.234705f}},
        {"61 fahrenheit", 61, {}, 0, 1, 0, 1, 0, {2048, 3277}, {206.21598f, 150.9582f}},
        {"89 pressure", 89, {}, 0, 0, 0, 1, 0, {2048, 3277}, {1.087427f, 1.9415567f}},
        {"12 lambda pieces",
         12,
         {},
         0,
         0,
         0,
         1,
         0,
         {80, 500, 700, kMarkC},
         {0.99099338f, 0.98583872f, 0.75632119f, 0}},
        {"86 millivolt polynomial", 86, {1, 0.01f, 0, 0, 0}, 0, 0, 0, 1, 0, {4096, kMarkA}, {51, 0}},
        {"1000 millivolt polynomial", 1000, {0, 0, 0.000001f, 0, 0}, 0, 0, 0, 1, 0, {4096}, {25}},
        // lines through (P0, P1) and (P2, P3)
        {"17 throttle", 17, {0.5f, 0, 4.5f, 100, 0}, 0, 0, 0, 1, 0, {2048, kMarkB}, {50, 0}},
        {"17 no span gives the offset", 17, {1, 0, 1, 100, 0}, 0, 0, 0, 1, 2, {2048, kMarkB}, {2, 2}},
        {"73 fifty", 73, {0, 0, 50, 100, 0}, 0, 0, 0, 1, 0, {2048}, {50}},
        {"46 five hundred", 46, {0, 0, 500, 100, 0}, 0, 0, 0, 1, 0, {2048}, {50}},
        // breakpoint tables (value + 0.049), extrapolated beyond the ends
        {"81 inside", 81, {}, 0, 0, 0, 1, 0, {848, kMarkB, kOverflow}, {51.049f, 0, -766.15946f}},
        {"81 beyond both ends", 81, {}, 0, 0, 0, 1, 0, {3000, 100}, {-11.503113f, 132.09445f}},
        {"81 fahrenheit", 81, {}, 0, 1, 0, 1, 0, {848}, {123.8882f}},
        {"84 tenths of bar", 84, {}, 0, 0, 0, 1, 0, {1673}, {2.0049f}},
        {"84 psi", 84, {}, 0, 0, 1, 1, 0, {1673}, {29.078869f}},
        {"87 barometric", 87, {}, 0, 0, 1, 1, 0, {1911}, {0.544049f}},
        {"94 differential", 94, {}, 0, 0, 0, 1, 0, {2269, 3891}, {0.000049f, 0.070049f}},
        {"97 psi multiplier", 97, {}, 0, 0, 1, 1, 0, {3620}, {1.0159837f}},
        // words taken as they are (no markers, no saturation)
        {"70 scaled",
         70,
         {0.1f, 0, 0, 0, 0},
         0,
         0,
         0,
         1,
         0,
         {123, Word(-123), kMarkB},
         {12.3f, -12.3f, -1229}},
        {"19 scaled", 19, {2, 0, 0, 0, 0}, 0, 0, 0, 1, 0, {kOverflow}, {-57344}},
        {"999 full range", 999, {-10, 10, 0, 0, 0}, 0, 0, 0, 1, 0, {0, 65535, 32768}, {-10, 10, 0.00015259f}},
        {"-1 raw", -1, {}, 0, 0, 0, 2, 1, {kMarkB, 7}, {106493, 15}},
        {"2 unknown", 2, {}, 0, 0, 0, 2, 1, {kMarkB, 7}, {106493, 15}, 1},
        // gear positions: nearest gear value, lower index on a tie
        {"90 gear", 90, kGears, 0, 0, 0, 1, 0, {700, 5000, 0, 100, 3600}, {1, 10, 0, 0, 9}},
        {"99 gear wide", 99, kGears, 0, 0, 0, 1, 0, {5000, 9001}, {9, 10}},
        {"104 gain offset", 104, kGears, 0, 0, 0, 2, 1, {1300, 0}, {7, 1}},
        // air speed: K = P3 * 50.399998 * g on the root of the pressure, below 15 g the offset
        {"38 air speed", 38, {100, 1, 1100, 1, 0}, 0, 0, 0, 1, 0, {1100, 101, 50, kMarkB}, {50.4f, 0, 0, 0}},
        {"38 miles", 38, {100, 1, 1100, 1, 0}, 1, 0, 0, 1, 0, {1100}, {31.317107f}},
        {"38 no span gives the offset", 38, {100, 1, 100, 1, 0}, 0, 0, 0, 1, 9, {1100}, {9}},
    };
    // The returned reference stays valid for the whole run because the vector is a function-local
    // static.
    return cases;
}

// Runs every table row through ConvertRawSamples and checks three things: each value, that nothing
// lands past the count, and the unknown flag.
TEST(ConvertRawSamples, KernelTable) {
    for (const KernelCase& c : KernelCases()) {
        // Tags every failure inside the loop with the case name, since one test covers all the
        // rows.
        SCOPED_TRACE(c.name);
        // A mismatched row would index past expected below, so the row is stopped here instead.
        ASSERT_EQ(c.raw.size(), c.expected.size());
        const LONG n = static_cast<LONG>(c.raw.size());
        // One slot more than the sample count, primed with -12345, so a write past n is caught by
        // the check after the loop.
        std::vector<float> out(c.raw.size() + 1, -12345.0f);
        // Starts at 9, a value the kernel never reports, so the later equality proves the kernel
        // wrote the flag and did not just leave it.
        BYTE unknown = 9;
        ConvertRawSamples(c.code, c.raw.data(), out.data(), c.p.data(), n, c.speed, c.temperature, c.pressure,
                          &unknown, c.gain, c.offset);
        for (std::size_t i = 0; i < c.raw.size(); ++i) {
            // The tolerance is relative, with a floor of 1e-5 for small values. An expected 57344
            // allows an error of about 0.57.
            const float tolerance = 1e-5f * std::max(1.0f, std::fabs(c.expected[i]));
            EXPECT_NEAR(out[i], c.expected[i], tolerance) << "sample " << i;
        }
        EXPECT_EQ(out.back(), -12345.0f) << "written past the count";
        EXPECT_EQ(unknown, c.unknown);
    }
}

// Pairs of calls that differ only in the unit flags must give identical floats. Passing nullptr
// for the parameters and for the unknown flag must also be accepted for codes 87 and 81.
TEST(ConvertRawSamples, UnitFlagsApplyOnlyToTheirCodes) {
    // The speed flag has no effect on a temperature, the pressure flag none on code 87.
    const WORD raw[] = {1911};
    float plain = 0, flagged = 0;
    ConvertRawSamples(87, raw, &plain, nullptr, 1, 0, 0, 0, nullptr, 1, 0);
    ConvertRawSamples(87, raw, &flagged, nullptr, 1, 1, 1, 1, nullptr, 1, 0);
    EXPECT_EQ(plain, flagged);
    ConvertRawSamples(81, raw, &plain, nullptr, 1, 0, 0, 0, nullptr, 1, 0);
    ConvertRawSamples(81, raw, &flagged, nullptr, 1, 1, 0, 1, nullptr, 1, 0);
    EXPECT_EQ(plain, flagged);
}

// A robustness sweep over codes -2 to 1001, three rounds each. Round 0 draws uniform parameters;
// rounds 1 and 2 draw from the special values, including NaN, the infinities and -666. All sixteen
// words are random.
TEST(ConvertRawSamples, SurvivesAnyParametersAndWords) {
    // Random words and parameter blocks (NaN and infinities included) on every
    // code: nothing is written past the count, nothing faults.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> word(0, 0xFFFF);
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -666.0f,
                              6.0f,
                              65535.0f,
                              1e30f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<float> any(-5000.0f, 5000.0f);
    // The range runs past both ends of the codes in use, so undefined codes go through the kernel
    // too.
    for (int code = -2; code <= 1001; ++code) {
        for (int round = 0; round < 3; ++round) {
            Params p;
            for (float& v : p)
                v = (round == 0) ? any(rng) : specials[pick(rng)];
            std::vector<WORD> raw(16);
            for (WORD& w : raw)
                w = static_cast<WORD>(word(rng));
            // Seventeen slots for sixteen samples. The last slot, still 7.0, proves the count was
            // respected.
            std::vector<float> out(17, 7.0f);
            BYTE unknown = 0;
            ConvertRawSamples(static_cast<SHORT>(code), raw.data(), out.data(), p.data(), 16, 1, 1, 1,
                              &unknown, 1.0f, 0.0f);
            ASSERT_EQ(out[16], 7.0f) << "code " << code;
            // Whatever the code, the unknown flag may only be 0 or 1.
            ASSERT_LE(unknown, 1);
        }
    }
}

// In these tables the third argument of the helpers bounds the points used: 2 covers all three
// entries, while 32, 0 and a null table each give 0. Every interpolated result carries +0.049.
TEST(BreakpointTables, EndsSegmentsAndDegenerateTables) {
    const tagCURVE_POINT rising[] = {{0, 0}, {100, 10}, {200, 30}};
    // 50 lies halfway along the segment (0,0)-(100,10), so the result is 5 plus 0.049.
    EXPECT_FLOAT_EQ(InterpolateRisingTable(50, rising, 2), 5.049f);
    EXPECT_FLOAT_EQ(InterpolateRisingTable(-100, rising, 2), -10.0f + 0.049f); // first segment extended
    // 300 extends the last segment, whose slope is 0.2: 30 + 100 * 0.2 = 50, plus 0.049.
    EXPECT_FLOAT_EQ(InterpolateRisingTable(300, rising, 2), 50.049f);          // last segment extended
    EXPECT_FLOAT_EQ(InterpolateRisingTable(200, rising, 2), 30.049f);

    const tagCURVE_POINT falling[] = {{200, 0}, {100, 10}, {0, 30}};
    // The falling table is searched with x decreasing: 150 sits between 200 and 100, giving 5.049.
    EXPECT_FLOAT_EQ(InterpolateFallingTable(150, falling, 2), 5.049f);
    EXPECT_FLOAT_EQ(InterpolateFallingTable(300, falling, 2), -10.0f + 0.049f);
    EXPECT_FLOAT_EQ(InterpolateFallingTable(-100, falling, 2), 50.049f);

    const tagCURVE_POINT step[] = {{0, 0}, {100, 10}, {100, 20}};
    EXPECT_FLOAT_EQ(InterpolateRisingTable(150, step, 2), 0.049f); // one x on the segment used
    EXPECT_EQ(InterpolateRisingTable(50, rising, 32), 0.0f);
    EXPECT_EQ(InterpolateRisingTable(50, rising, 0), 0.0f);
    EXPECT_EQ(InterpolateRisingTable(50, nullptr, 2), 0.0f);

    // The line through (0,0) and (10,100) gives 50 at x = 5. When both x values are equal (3 and
    // 3), the first y, 7, is returned instead of dividing by zero.
    EXPECT_FLOAT_EQ(InterpolateBetween(5, 0, 0, 10, 100), 50.0f);
    EXPECT_FLOAT_EQ(InterpolateBetween(5, 3, 7, 3, 100), 7.0f);
}

// ---- inverse ----

struct InverseCase {
    // One round-trip case. Params must also survive the inverse unchanged.
    const char* name;
    SHORT code;
    Params p;
    BYTE speed, temperature, pressure;
    // Kept as int so that the signed kernels can list negative samples; each one is cast to a WORD
    // before use.
    std::vector<int> samples; // raw samples as the kernel reads them (signed or unsigned)
};

// Codes encoded in place: the encoded samples are the original ones, give or
// take one count lost to the integer part.
const std::vector<InverseCase>& InPlaceCases() {
    // The inverse truncates to an integer, so a re-encoded sample may sit one count away from the
    // original, and the comparison allows for that.
    static const std::vector<InverseCase> cases = {
        {"0", 0, {}, 0, 0, 0, {0, 1, 1234, 32767, 60000}},
        {"0 reference", 0, {4, 0, -666, 5, 0}, 0, 0, 0, {3, 1234, 30000}},
        {"1 miles and reference", 1, {2, 3, -666, 4, 5}, 1, 0, 0, {0, 17, 1000, 2500}},
        {"93", 93, {}, 0, 0, 0, {5, 999, 3000}},
        {"8 both sides", 8, {2048, 0, -50, 4096, 100}, 0, 0, 0, {0, 1000, 2048, 3000, 4096}},
        {"10", 10, {2048, 0, 0, 0, 0}, 0, 0, 0, {0, 1500, 2048, 4000, -300}},
        {"11", 11, {2048, 0, 0, 0, 0}, 0, 0, 0, {0, 1500, 4000}},
        {"17 line", 17, {0.5f, 0, 4.5f, 100, 0}, 0, 0, 0, {410, 2048, 3686}},
        {"18 line", 18, {0, 0, 50, 100, 0}, 0, 0, 0, {10, 2048, 4000}},
        {"74 line", 74, {0, 10, 500, -20, 0}, 0, 0, 0, {10, 2048, 4000}},
        {"38 air speed", 38, {100, 1, 1100, 1, 0}, 1, 0, 0, {300, 1100, 4000}},
        {"42", 42, {2048, 0, 0, 0, 0}, 0, 0, 0, {0, 2071, 4000}},
        {"45 fahrenheit", 45, {}, 0, 1, 0, {0, 2173, 3000, -2000}},
        {"67", 67, {}, 0, 0, 0, {0, 12, 60000}},
        {"68", 68, {}, 0, 0, 0, {1, 2048, 4096}},
        {"75 fahrenheit", 75, {}, 0, 1, 0, {500, 1040, 2000}},
        {"76", 76, {}, 0, 0, 0, {1, 3000}},
        {"77 reference", 77, {0, 2, -666, 0, 4}, 0, 0, 0, {2, 1000, -500}},
        {"81 fahrenheit", 81, {}, 0, 1, 0, {100, 241, 848, 2071, 3000}},
        {"82", 82, {}, 0, 0, 0, {300, 1000, 2200}},
        {"83", 83, {}, 0, 0, 0, {400, 1500, 2634}},
        {"84 psi", 84, {}, 0, 0, 1, {1148, 2000, 3321}},
        {"85", 85, {}, 0, 0, 0, {700, 2000, 3136}},
        {"87", 87, {}, 0, 0, 0, {1911, 3000, 4058}},
        {"88", 88, {}, 0, 0, 0, {161, 700, 1320}},
        {"91", 91, {}, 0, 1, 0, {-40, 0, 120}},
        {"92 fahrenheit", 92, {}, 0, 1, 0, {-400, 905}},
        {"94 psi", 94, {}, 0, 0, 1, {647, 2269, 3891}},
        {"97", 97, {}, 0, 0, 0, {724, 2000, 3620}},
        {"86 straight line", 86, {1, 0.01f, 0, 0, 0}, 0, 0, 0, {-100, 0, 4096}},
        {"999", 999, {-10, 10, 0, 0, 0}, 0, 0, 0, {0, 1000, 65535}},
        {"-1", -1, {}, 0, 0, 0, {0, 53246, 65535}},
        {"2 without a kernel", 2, {}, 0, 0, 0, {5, 60000}},
    };
    // Like KernelCases, the reference stays valid for the whole run because the vector is a
    // function-local static.
    return cases;
}

// Decodes each case's words with the forward kernel, then re-encodes the floats. The inverse must
// return 1, keep the code and parameters, write only n words, and give back each sample within one
// count.
TEST(ConvertScaledValues, InvertsTheForwardKernel) {
    for (const InverseCase& c : InPlaceCases()) {
        SCOPED_TRACE(c.name);
        const LONG n = static_cast<LONG>(c.samples.size());
        std::vector<WORD> raw;
        for (int s : c.samples)
            raw.push_back(static_cast<WORD>(s));
        std::vector<float> values(raw.size());
        ConvertRawSamples(c.code, raw.data(), values.data(), c.p.data(), n, c.speed, c.temperature,
                          c.pressure, nullptr, 1.0f, 0.0f);

        // Here second = 2 and kind = 1 are passed by reference. The in-place codes must leave code
        // and p as they were.
        SHORT code = c.code, second = 2, kind = 1;
        Params p = c.p;
        // The extra word, 0xABCD, must survive, which proves the inverse wrote only n words.
        std::vector<WORD> encoded(raw.size() + 1, 0xABCD);
        ASSERT_EQ(ConvertScaledValues(code, second, kind, values.data(), encoded.data(), p.data(), n, c.speed,
                                      c.temperature, c.pressure),
                  1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(encoded.back(), 0xABCD);
        // These codes read the word unsigned, so the encoded word is compared as 0 to 65535. Every
        // other code compares it as an int16.
        const bool readsUnsigned = c.code == 0 || c.code == 1 || c.code == 93 || c.code == 67 ||
                                   c.code == 999 || c.code == -1 || c.code == 2;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const int got = readsUnsigned ? encoded[i] : static_cast<std::int16_t>(encoded[i]);
            EXPECT_NEAR(got, c.samples[i], 1) << "value " << values[i];
        }
    }
}

// For codes whose inverse is not in place, the channel is rewritten as code 70, with second 15,
// kind 1 and a single scale in P0. The words then decode through code 70 to within about one scale
// step.
TEST(ConvertScaledValues, RewritesScaledChannelsAsPlainScaled) {
    struct Case {
        SHORT code;
        float scale;
        std::vector<float> values;
    };
    const Case cases[] = {
        {12, 0.001f, {0.95f, 1.0f, 1.05f, -0.2f}},
        {52, 0.001f, {2.5f, 9.9f}},
        {5, 0.1f, {300.049f, -40.0f, 1150.0f}},
        {55, 0.01f, {85.4f, 120.0f}},
        {30, 0.01f, {12.34f}},
        {57, 0.1f, {1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SHORT code = c.code, second = 2, kind = 6;
        // Filled with 9s so that the check below proves every parameter was overwritten, not only
        // P0.
        Params p = {9, 9, 9, 9, 9};
        const LONG n = static_cast<LONG>(c.values.size());
        std::vector<WORD> raw(c.values.size());
        ASSERT_EQ(ConvertScaledValues(code, second, kind, c.values.data(), raw.data(), p.data(), n, 1, 1, 1),
                  1);
        EXPECT_EQ(code, 70);
        EXPECT_EQ(second, 15);
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(p, (Params{c.scale, 0, 0, 0, 0}));
        std::vector<float> back(c.values.size());
        ConvertRawSamples(code, raw.data(), back.data(), p.data(), n, 1, 1, 1, nullptr, 1.0f, 0.0f);
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_NEAR(back[i], c.values[i], c.scale * 1.01f);
    }

    // A channel already plain scaled keeps its code and takes the scale 0.01.
    SHORT code = 70, second = 15, kind = 1;
    Params p = {0.5f, 0, 0, 0, 0};
    const float values[] = {1.23f, -4.56f};
    WORD raw[2];
    ASSERT_EQ(ConvertScaledValues(code, second, kind, values, raw, p.data(), 2, 0, 0, 0), 1);
    EXPECT_EQ(code, 70);
    EXPECT_EQ(p[0], 0.01f);
    EXPECT_EQ(static_cast<std::int16_t>(raw[0]), 123);
    EXPECT_EQ(static_cast<std::int16_t>(raw[1]), -456);
}

// For these codes ConvertScaledValues returns 0 and must leave the code, second, kind, parameters
// and words exactly as passed in.
TEST(ConvertScaledValues, CodesWithoutAnInverseAreLeftAndReported) {
    struct Case {
        const char* name;
        SHORT code;
        Params p;
    };
    const Case cases[] = {
        {"gear", 90, kGears},
        {"gear wide", 104, kGears},
        {"cubic pressure", 89, {}},
        {"millivolt polynomial", 1000, {0, 1, 0.5f, 0, 0}},
        {"line without a rise", 17, {0, 5, 5, 5, 0}},
        {"air speed without P3", 38, {100, 1, 1100, 0, 0}},
        {"reference without P4", 77, {0, 2, -666, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SHORT code = c.code, second = 2, kind = 1;
        Params p = c.p;
        const float values[] = {1.0f, 2.0f};
        WORD raw[2] = {0x1111, 0x2222};
        EXPECT_EQ(ConvertScaledValues(code, second, kind, values, raw, p.data(), 2, 0, 0, 0), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(second, 2);
        EXPECT_EQ(kind, 1);
        // Compares bytes rather than floats, so the packed gear bits must come back identical bit
        // for bit.
        EXPECT_EQ(std::memcmp(p.data(), c.p.data(), sizeof(p)), 0);
        EXPECT_EQ(raw[0], 0x1111);
        EXPECT_EQ(raw[1], 0x2222);
    }
}

// For code 10, a huge value clamps to 0x7FFF and a huge negative value to -12288, the word 0xD000.
// That is the first word above the three markers.
TEST(ConvertScaledValues, OutOfRangeValuesStayReadable) {
    // Encoded words never land on a marker or in the overflow band of a
    // kernel that tests them; NaN encodes as 0.
    SHORT code = 10, second = 2, kind = 1;
    Params p = {0, 0, 0, 0, 0};
    const float values[] = {1e9f, -1e9f, std::numeric_limits<float>::quiet_NaN(), -28.1f};
    WORD raw[4];
    ASSERT_EQ(ConvertScaledValues(code, second, kind, values, raw, p.data(), 4, 0, 0, 0), 1);
    EXPECT_EQ(raw[0], 0x7FFF);
    EXPECT_EQ(static_cast<std::int16_t>(raw[1]), -12288);
    EXPECT_EQ(raw[2], 0);
    // The encoder truncates toward zero, so -12279.7 becomes -12279.
    EXPECT_EQ(static_cast<std::int16_t>(raw[3]), -12279); // -28.1 * 437 = -12279.7
    for (WORD w : raw)
        EXPECT_FALSE(IsMarkerSample(w) || IsOverflowSample(w));

    // Code 0 reads words unsigned. Its expected encodings are 0x7FFF for 40000 and 53246, 0xFFFF
    // for 70000, and 0 for a negative value.
    code = 0;
    const float unsignedValues[] = {40000.0f, 53246.0f, 70000.0f, -5.0f};
    ASSERT_EQ(ConvertScaledValues(code, second, kind, unsignedValues, raw, p.data(), 4, 0, 0, 0), 1);
    EXPECT_EQ(raw[0], 0x7FFF);
    EXPECT_EQ(raw[1], 0x7FFF);
    EXPECT_EQ(raw[2], 0xFFFF);
    EXPECT_EQ(raw[3], 0);
}

} // namespace

// A channel's conversion table holds, for every one of the 65 536 words, the
// very bits the kernel gives that word: for every code, unit flags, gain and
// offset, on typical, random and hostile parameter blocks.
TEST(ConversionTable, EveryWordMatchesTheKernelBitForBit) {
    // Includes undefined codes (2, 2001, 32767) next to the defined ones, so the table builder
    // must match the kernel's fallback path as well.
    const SHORT codes[] = {-1, 0,  1,  5,  7,  8,  10,  11,  12,  17,   18, 19,   20,   30, 38, 42,
                           45, 46, 52, 53, 55, 58, 59,  60,  61,  67,   68, 70,   72,   73, 74, 75,
                           76, 77, 78, 79, 81, 82, 83,  84,  85,  86,   87, 88,   89,   90, 91, 92,
                           93, 94, 95, 96, 97, 99, 104, 198, 999, 1000, 2,  2001, 32767};
    const float inf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(7u);
    std::uniform_real_distribution<float> any(-3000.0f, 3000.0f);
    std::vector<WORD> words(kConversionTableSize);
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = static_cast<WORD>(w);
    std::vector<float> direct(kConversionTableSize), table(kConversionTableSize), chunked(kConversionTableSize);
    struct Setup {
        BYTE flags[3];
        float gain, offset;
    };
    const Setup setups[] = {{{0, 0, 0}, 1.0f, 0.0f},
                            {{1, 1, 1}, 1.0f, 0.0f},
                            {{0, 1, 0}, -2.5f, 7.0f},
                            {{1, 0, 1}, 0.37f, -1000.0f}};
    unsigned round = 0;
    for (SHORT code : codes) {
        Params random;
        for (float& v : random)
            v = any(rng);
        // Four blocks per code: typical values, a fresh random draw, the packed gear bits, and a
        // block of NaN, infinities and -666.
        const Params blocks[] = {{2048, 1, 4096, 3, 2},
                                 random,
                                 kGears,
                                 {-666, std::numeric_limits<float>::quiet_NaN(), -666, inf, -inf}};
        for (const Params& p : blocks) {
            for (const Setup& s : setups) {
                BYTE unknown = 0;
                // Feeds all 65536 words, in order, through the kernel. This gives the reference
                // value for each table slot.
                ConvertRawSamples(code, words.data(), direct.data(), p.data(),
                                  static_cast<LONG>(words.size()), s.flags[0], s.flags[1], s.flags[2],
                                  &unknown, s.gain, s.offset);
                std::fill(table.begin(), table.end(), -12345.0f);
                BuildConversionTable(code, p.data(), s.flags[0], s.flags[1], s.flags[2], s.gain, s.offset,
                                     table.data());
                for (std::size_t w = 0; w < words.size(); ++w)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(table[w]), std::bit_cast<std::uint32_t>(direct[w]))
                        << "code " << code << " word " << w << ": " << table[w] << " vs " << direct[w];
                // Built by chunks (every other chunk, alternating), the same
                // values in the chunks asked for and nothing written elsewhere.
                const ConversionChunks wanted = (++round % 2) ? 0x5555 : 0xAAAA;
                std::fill(chunked.begin(), chunked.end(), -12345.0f);
                ASSERT_EQ(BuildConversionTableChunks(code, p.data(), s.flags[0], s.flags[1], s.flags[2], s.gain,
                                                     s.offset, chunked.data(), wanted),
                          wanted);
                for (std::size_t w = 0; w < words.size(); ++w) {
                    // Word w belongs to chunk w / kConversionTableChunk. Slots outside the mask
                    // must keep -12345, showing those chunks were never written.
                    if (wanted & (1u << (w / kConversionTableChunk)))
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(chunked[w]), std::bit_cast<std::uint32_t>(direct[w]))
                            << "code " << code << " chunked word " << w;
                    else
                        ASSERT_EQ(chunked[w], -12345.0f) << "code " << code << " word " << w << " not asked for";
                }
                // A lookup through the table gives the kernel's values for any words.
                std::vector<WORD> raw = {0,      1,      0x7FFF, 0x8000, 0x9000,
                                         kMarkA, kMarkB, kMarkC, 0xD000, 0xFFFF};
                // Has one extra slot, primed with 5.0 and checked after the lookup, to catch a
                // write past the count.
                std::vector<float> looked(raw.size() + 1, 5.0f), kernel(raw.size());
                LookUpSamples(table.data(), raw.data(), looked.data(), static_cast<LONG>(raw.size()));
                ConvertRawSamples(code, raw.data(), kernel.data(), p.data(), static_cast<LONG>(raw.size()),
                                  s.flags[0], s.flags[1], s.flags[2], nullptr, s.gain, s.offset);
                for (std::size_t i = 0; i < raw.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(looked[i]),
                              std::bit_cast<std::uint32_t>(kernel[i]));
                ASSERT_EQ(looked.back(), 5.0f);
            }
        }
    }
}

// The chunks a channel's samples use: one bit per 4096 consecutive words,
// whatever the number of samples (the vector pass and its tail alike).
TEST(ConversionTable, UsedChunksOfSamples) {
    // Both a null pointer and a zero count give an empty mask.
    EXPECT_EQ(UsedConversionChunks(nullptr, 5), 0);
    const std::vector<WORD> none;
    EXPECT_EQ(UsedConversionChunks(none.data(), 0), 0);
    std::vector<WORD> twelveBit(1001);
    // Every value stays below 4096, so only chunk 0 (bit 0x0001) is used.
    for (std::size_t i = 0; i < twelveBit.size(); ++i)
        twelveBit[i] = static_cast<WORD>(i * 4 % 4096);
    EXPECT_EQ(UsedConversionChunks(twelveBit.data(), static_cast<LONG>(twelveBit.size())), 0x0001);
    // Positions 7, 8, 999 and 1000 check the marker is counted whether it falls in the vector pass
    // or in its tail.
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{999}, std::size_t{1000}}) {
        std::vector<WORD> marked = twelveBit;
        marked[at] = 0xCFFE;
        // 0xCFFE / 4096 = 12, so the marker adds bit 0x1000 to the 0x0001 of chunk 0.
        EXPECT_EQ(UsedConversionChunks(marked.data(), static_cast<LONG>(marked.size())), 0x1001) << at;
    }
    const std::vector<WORD> edges = {0x0FFF, 0x1000, 0x7FFF, 0x8000, 0xFFFF};
    // The chunks are 0, 1, 7, 8 and 15, giving bits 0x0001, 0x0002, 0x0080, 0x0100 and 0x8000 —
    // summing to 0x8183.
    EXPECT_EQ(UsedConversionChunks(edges.data(), static_cast<LONG>(edges.size())), 0x8183);
}

// The line kernels give, bit for bit, o + g * InterpolateBetween of the
// scaled sample on every word (markers 0, the overflow band read as 0x7FFF).
TEST(ConvertRawSamples, LineKernelsAreTheInterpolationBitForBit) {
    struct Line {
        SHORT code;
        float fullScale;
    };
    // Each pair of codes shares a full scale of 5, 50 or 500, which sets the voltage a count of
    // 4096 stands for.
    const Line lines[] = {{17, 5.0f}, {72, 5.0f}, {18, 50.0f}, {73, 50.0f}, {46, 500.0f}, {74, 500.0f}};
    // The second and third blocks use an odd slope and an extreme slope, to catch any reordering
    // of the float operations.
    const Params blocks[] = {{0.5f, 0, 4.5f, 100, 0}, {-1.25f, 3.3f, 7.1f, -0.7f, 0}, {1e-3f, 1e6f, 2e-3f, -1e6f, 0}};
    std::vector<WORD> words(kConversionTableSize);
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = static_cast<WORD>(w);
    std::vector<float> out(words.size());
    const float gain = 0.37f, offset = -11.5f;
    for (const Line& line : lines) {
        for (const Params& p : blocks) {
            ConvertRawSamples(line.code, words.data(), out.data(), p.data(), static_cast<LONG>(words.size()), 0,
                              0, 0, nullptr, gain, offset);
            for (std::size_t w = 0; w < words.size(); ++w) {
                const WORD word = static_cast<WORD>(w);
                float expected = 0.0f;
                if (!IsMarkerSample(word)) {
                    // The word is saturated first and then read as an int16, so the overflow band
                    // becomes 0x7FFF = 32767 before scaling. At full scale 5, the word 2048 gives
                    // x = 2.5.
                    const float x = static_cast<float>(static_cast<std::int16_t>(SaturateSample(word))) *
                                    line.fullScale / 4096.0f;
                    expected = offset + gain * InterpolateBetween(x, p[0], p[1], p[2], p[3]);
                }
                // Bit equality only holds if the kernel performs the same float operations in the
                // same order as this expression.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[w]), std::bit_cast<std::uint32_t>(expected))
                    << "code " << line.code << " word " << w;
            }
        }
    }
}
