#include "analysis/rundata/RawSampleConversion.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace trelvo {

namespace {

// Fixed breakpoint tables of the table kernels. Along the index every table's
// y rises, whichever way its x runs; the inverse relies on that.
constexpr tagCURVE_POINT kT5[] = {{0, 0},      {132, 40},   {268, 80},    {403, 120},   {667, 200},
                                  {1000, 300}, {1343, 400}, {1691, 500},  {2040, 600},  {2386, 700},
                                  {2726, 800}, {3058, 900}, {3381, 1000}, {4001, 1200}, {4293, 1300}};
constexpr tagCURVE_POINT kT81[] = {{2071, 12}, {1716, 21}, {1392, 31}, {1103, 41}, {848, 51}, {655, 61},
                                   {511, 70},  {389, 80},  {338, 85},  {289, 91},  {263, 95}, {241, 100}};
constexpr tagCURVE_POINT kT82[] = {{2200, 14}, {1952, 20}, {1730, 25}, {1513, 30}, {1147, 40},
                                   {999, 45},  {856, 50},  {742, 55},  {634, 60},  {548, 65},
                                   {471, 70},  {409, 75},  {353, 80},  {309, 85},  {268, 90}};
constexpr tagCURVE_POINT kT83[] = {{2634, 0},  {2195, 10}, {1767, 20}, {1568, 25}, {1383, 30},
                                   {1062, 40}, {806, 50},  {608, 60},  {460, 70},  {350, 80}};
constexpr tagCURVE_POINT kT84[] = {{1148, 0}, {1673, 20}, {2122, 40}, {2572, 60}, {2959, 80}, {3321, 100}};
constexpr tagCURVE_POINT kT85[] = {{3136, 0},  {2989, 10}, {2817, 20}, {2579, 30}, {2285, 40}, {1990, 50},
                                   {1695, 60}, {1399, 70}, {1154, 80}, {927, 90},  {747, 100}, {675, 104}};
constexpr tagCURVE_POINT kT87[] = {{1911, 544}, {4058, 1039}};
constexpr tagCURVE_POINT kT88[] = {{1320, 14}, {1171, 20}, {1038, 25}, {908, 30}, {688, 40},
                                   {599, 45},  {513, 50},  {445, 55},  {380, 60}, {329, 65},
                                   {282, 70},  {245, 75},  {212, 80},  {185, 85}, {161, 90}};
constexpr tagCURVE_POINT kT94[] = {{647, -70}, {3891, 70}};
constexpr tagCURVE_POINT kT97[] = {{724, -70}, {3620, 70}};

template <std::size_t N> constexpr bool RisesAlongIndex(const tagCURVE_POINT (&t)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (t[i].y <= t[i - 1].y) return false;
    return true;
}
static_assert(RisesAlongIndex(kT5) && RisesAlongIndex(kT81) && RisesAlongIndex(kT82) &&
              RisesAlongIndex(kT83) && RisesAlongIndex(kT84) && RisesAlongIndex(kT85) &&
              RisesAlongIndex(kT87) && RisesAlongIndex(kT88) && RisesAlongIndex(kT94) &&
              RisesAlongIndex(kT97));

// Along the index x strictly rises or falls, as the table's kind says; the
// conversion tables rely on that.
template <std::size_t N> constexpr bool XRunsOneWay(const tagCURVE_POINT (&t)[N], bool rising) {
    for (std::size_t i = 1; i < N; ++i)
        if (rising ? t[i].x <= t[i - 1].x : t[i].x >= t[i - 1].x) return false;
    return true;
}
static_assert(XRunsOneWay(kT5, true) && XRunsOneWay(kT81, false) && XRunsOneWay(kT82, false) &&
              XRunsOneWay(kT83, false) && XRunsOneWay(kT84, true) && XRunsOneWay(kT85, false) &&
              XRunsOneWay(kT87, true) && XRunsOneWay(kT88, false) && XRunsOneWay(kT94, true) &&
              XRunsOneWay(kT97, true));

struct Table {
    const tagCURVE_POINT* points;
    LONG last; // index of the last point
    bool rising;
};

template <std::size_t N> constexpr Table MakeTable(const tagCURVE_POINT (&t)[N], bool rising) {
    return Table{t, static_cast<LONG>(N - 1), rising};
}

constexpr Table kTable5 = MakeTable(kT5, true);
constexpr Table kTable81 = MakeTable(kT81, false);
constexpr Table kTable82 = MakeTable(kT82, false);
constexpr Table kTable83 = MakeTable(kT83, false);
constexpr Table kTable84 = MakeTable(kT84, true);
constexpr Table kTable85 = MakeTable(kT85, false);
constexpr Table kTable87 = MakeTable(kT87, true);
constexpr Table kTable88 = MakeTable(kT88, false);
constexpr Table kTable94 = MakeTable(kT94, true);
constexpr Table kTable97 = MakeTable(kT97, true);

// Range ratios indexed by the reference data of code 0.
constexpr float kRangeRatio[7] = {1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 0.5f, 5.0f};

constexpr float kTableBias = 0.049f;
constexpr float kAirSpeedFactor = 50.399998f;
constexpr float kAirSpeedMinimum = 15.0f;

inline int Signed16(WORD w) {
    return static_cast<std::int16_t>(w);
}

float TableValue(const Table& t, LONG x) {
    return t.rising ? InterpolateRisingTable(x, t.points, t.last)
                    : InterpolateFallingTable(x, t.points, t.last);
}

float ToFahrenheit(float v) {
    return v * 9.0f / 5.0f + 32.0f;
}
float FromFahrenheit(float v) {
    return (v - 32.0f) * 5.0f / 9.0f;
}

// Frame of the kernels that test markers: a marker gives 0, any other word is
// saturated and handed to the kernel, which gives the whole output.
// The kernel runs on every word (it is a pure function) and the marker test
// only selects its result, which keeps the loop free of branches.
template <class Kernel> void MarkedLoop(const WORD* raw, float* out, LONG count, Kernel kernel) {
    // The tests on 32-bit lanes, which vectorise without 16-bit shuffles.
    for (LONG i = 0; i < count; ++i) {
        const std::int32_t w = raw[i];
        const bool overflow =
            static_cast<std::uint32_t>(w - kOverflowFirst) <= kOverflowLast - kOverflowFirst;
        const bool marker =
            static_cast<std::uint32_t>(w - kMarkerSampleLow) <= kMarkerSampleHigh - kMarkerSampleLow;
        const float v = kernel(static_cast<WORD>(overflow ? std::int32_t{kSaturatedSample} : w));
        out[i] = marker ? 0.0f : v;
    }
}

// Frame of the kernels without markers: every word goes to the kernel as it is.
template <class Kernel> void PlainLoop(const WORD* raw, float* out, LONG count, Kernel kernel) {
    for (LONG i = 0; i < count; ++i)
        out[i] = kernel(raw[i]);
}

void Fill(float* out, LONG count, float value) {
    for (LONG i = 0; i < count; ++i)
        out[i] = value;
}

// Line through (P0, P1) and (P2, P3) at the sample scaled by fullScale/4096.
void LineKernel(const WORD* raw, float* out, const float* p, LONG count, float fullScale, float g, float o) {
    const float p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    if (p2 == p0) return Fill(out, count, o);
    // InterpolateBetween(x, p0, p1, p2, p3) written out, with its x2 == x1
    // test and both differences taken once: the same operations in the same
    // order, in a loop the compiler vectorises.
    const float run = p2 - p0, rise = p3 - p1;
    MarkedLoop(raw, out, count, [=](WORD w) {
        const float x = static_cast<float>(Signed16(w)) * fullScale / 4096.0f;
        return o + g * (p1 + (x - p0) / run * rise);
    });
}

// Table kernels: finish(s, T(a)) with a = s, or abs(s) on a mirrored table
// (code 5, which gives the value the sign of s).
enum class Unit { none, temperature, pressure };

template <bool Mirrored, class Finish> struct TableForm {
    const Table* table;
    Finish finish;
    float operator()(WORD w) const {
        const int s = Signed16(w);
        return finish(s, TableValue(*table, Mirrored && s < 0 ? -s : s));
    }
};

template <bool Mirrored, class Finish> TableForm<Mirrored, Finish> MakeTableForm(const Table& t, Finish f) {
    return TableForm<Mirrored, Finish>{&t, f};
}

// v = T(s) / divisor, then the temperature or pressure flag.
auto DividedTableForm(const Table& t, float divisor, Unit unit, bool flag, float g, float o) {
    return MakeTableForm<false>(t, [=](int, float v) {
        if (divisor != 1.0f) v = v / divisor;
        if (flag && unit == Unit::temperature) v = ToFahrenheit(v);
        if (flag && unit == Unit::pressure) v = v * kPsiPerBar;
        return o + g * v;
    });
}

// Calls fn with the form of a table kernel's code; false for the other codes.
template <class Fn> bool WithTableForm(SHORT code, bool temperature, bool pressure, float g, float o, Fn fn) {
    switch (code) {
    case 5:
        fn(MakeTableForm<true>(kTable5, [=](int s, float t) {
            float v = s < 0 ? -t : t;
            if (temperature) v = ToFahrenheit(v);
            return o + g * v;
        }));
        return true;
    case 81:
        fn(DividedTableForm(kTable81, 1.0f, Unit::temperature, temperature, g, o));
        return true;
    case 82:
        fn(DividedTableForm(kTable82, 1.0f, Unit::temperature, temperature, g, o));
        return true;
    case 83:
        fn(DividedTableForm(kTable83, 1.0f, Unit::temperature, temperature, g, o));
        return true;
    case 84:
        fn(DividedTableForm(kTable84, 10.0f, Unit::pressure, pressure, g, o));
        return true;
    case 85:
        fn(DividedTableForm(kTable85, 1.0f, Unit::temperature, temperature, g, o));
        return true;
    case 87:
        fn(DividedTableForm(kTable87, 1000.0f, Unit::none, false, g, o));
        return true;
    case 88:
        fn(DividedTableForm(kTable88, 1.0f, Unit::temperature, temperature, g, o));
        return true;
    case 94:
    case 97: {
        float multiplier = g * 0.001f;
        if (pressure) multiplier = multiplier * kPsiPerBar;
        fn(MakeTableForm<false>(code == 94 ? kTable94 : kTable97,
                                [=](int, float t) { return o + multiplier * t; }));
        return true;
    }
    default:
        return false;
    }
}

// Polynomial kernels of the volts x = s * 5 / 4096; the formula gets x, x^2, x^3, x^4.
template <class Formula>
void VoltsKernel(const WORD* raw, float* out, LONG count, Unit unit, bool flag, float g, float o, Formula f) {
    MarkedLoop(raw, out, count, [=](WORD w) {
        const float x = static_cast<float>(Signed16(w)) * 5.0f / 4096.0f;
        const float x2 = x * x;
        const float x3 = x2 * x;
        const float x4 = x3 * x;
        float v = f(x, x2, x3, x4);
        if (flag && unit == Unit::temperature) v = ToFahrenheit(v);
        if (flag && unit == Unit::pressure) v = v * kPsiPerBar;
        return o + g * v;
    });
}

// The ten gear values G0..G9 held in the memory of P0..P4, low half first.
void ReadGears(const float* p, int gears[10]) {
    for (int k = 0; k < kChannelParamCount; ++k) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(p[k]);
        gears[2 * k] = static_cast<int>(bits & 0xFFFFu);
        gears[2 * k + 1] = static_cast<int>(bits >> 16);
    }
}

void GearKernel(const WORD* raw, float* out, const float* p, LONG count, int limit, float g, float o) {
    int gears[10];
    ReadGears(p, gears);
    // The nearest gear value by selects rather than branches, so the loop vectorises.
    PlainLoop(raw, out, count, [=](WORD w) {
        const int s = Signed16(w);
        int best = std::abs(gears[0] - s);
        best = best > 10000 ? 10000 : best;
        int gear = 0;
        for (int k = 1; k < 10; ++k) {
            const int d = std::abs(gears[k] - s);
            const bool nearer = d < best;
            best = nearer ? d : best;
            gear = nearer ? k : gear;
        }
        gear = s > limit ? 10 : gear;
        gear = s == 0 ? 0 : gear;
        return o + g * static_cast<float>(gear);
    });
}

// The gain factor of the reference data of codes 1 and 93, when the block carries it.
bool SpeedReferenceFactor(const float* p, float& factor) {
    if (p[2] != kReferenceMarker || !(p[3] > 0.0f) || !(p[4] > 0.0f)) return false;
    if (p[0] == 0.0f) return false; // no reference pulse count: a factor would be infinite
    factor = (p[1] / p[4]) * (p[3] / p[0]);
    return true;
}

// The gain factor of the reference data of code 0, when the block carries it.
bool RangeReferenceFactor(const float* p, float& factor) {
    if (p[2] != kReferenceMarker) return false;
    if (!(p[0] >= 0.0f && p[0] <= 6.0f && p[3] >= 0.0f && p[3] <= 6.0f)) return false;
    factor = kRangeRatio[static_cast<int>(p[0])] / kRangeRatio[static_cast<int>(p[3])];
    return true;
}

float SegmentValue(LONG x, const tagCURVE_POINT& a, const tagCURVE_POINT& b) {
    if (a.x == b.x) return 0.0f;
    return InterpolateBetween(static_cast<float>(x), static_cast<float>(a.x), static_cast<float>(a.y),
                              static_cast<float>(b.x), static_cast<float>(b.y));
}

// The segment (points i - 1 and i) that interpolates x on a table of n + 1 points (1 <= n <= 31).
LONG FindSegment(LONG x, const tagCURVE_POINT* t, LONG n, bool rising) {
    const bool beforeFirst = rising ? x < t[0].x : x > t[0].x;
    const bool atOrAfterLast = rising ? x >= t[n].x : x <= t[n].x;
    if (beforeFirst) return 1;
    if (atOrAfterLast) return n;
    LONG i = 1;
    while (i < n && !(rising ? t[i].x > x : t[i].x < x))
        ++i;
    return i;
}

float InterpolateTable(LONG x, const tagCURVE_POINT* t, LONG n, bool rising) {
    if (t == nullptr || n > 31 || n < 1) return 0.0f;
    const LONG i = FindSegment(x, t, n, rising);
    return SegmentValue(x, t[i - 1], t[i]) + kTableBias;
}

// ---- inverse ----

// How the forward kernel reads the word it is given back.
enum class Reading {
    saturatedSigned,   // markers tested, overflow band saturated, read signed
    saturatedUnsigned, // markers tested, overflow band saturated, read unsigned
    plainSigned,       // every word read signed
    plainUnsigned,     // every word read unsigned
};

float Clamp(float t, float lo, float hi) {
    return t < lo ? lo : (t > hi ? hi : t);
}

// The integer part of an encoded value, held to the words the kernel reads
// back as that number (a value beyond them takes the nearest end).
WORD Encode(float value, Reading reading) {
    if (std::isnan(value)) return 0;
    float t = std::trunc(value);
    switch (reading) {
    case Reading::saturatedSigned:
        // 0xD000..0xFFFF read as -12288..-1; lower words are markers or overflow.
        t = Clamp(t, -12288.0f, 32767.0f);
        return static_cast<WORD>(static_cast<std::int16_t>(static_cast<int>(t)));
    case Reading::saturatedUnsigned:
        t = Clamp(t, 0.0f, 65535.0f);
        if (t > 32768.0f && t < 53248.0f) return kSaturatedSample; // overflow band and markers
        return static_cast<WORD>(static_cast<int>(t));
    case Reading::plainSigned:
        t = Clamp(t, -32768.0f, 32767.0f);
        return static_cast<WORD>(static_cast<std::int16_t>(static_cast<int>(t)));
    case Reading::plainUnsigned:
        t = Clamp(t, 0.0f, 65535.0f);
        return static_cast<WORD>(static_cast<int>(t));
    }
    return 0;
}

template <class Formula>
void EncodeAll(const float* values, WORD* raw, LONG count, Reading reading, Formula f) {
    for (LONG i = 0; i < count; ++i)
        raw[i] = Encode(f(values[i]), reading);
}

// x at which a table kernel gives the value y (y already without the unit
// flag), on the segment that the forward interpolation uses for that x.
float InvertTable(const Table& t, float y) {
    const tagCURVE_POINT* p = t.points;
    const LONG n = t.last;
    const float target = y - kTableBias;
    LONG i;
    if (target < static_cast<float>(p[0].y)) {
        i = 1;
    } else if (target >= static_cast<float>(p[n].y)) {
        i = n;
    } else {
        i = 1;
        while (i < n && !(static_cast<float>(p[i].y) > target))
            ++i;
    }
    return InterpolateBetween(target, static_cast<float>(p[i - 1].y), static_cast<float>(p[i - 1].x),
                              static_cast<float>(p[i].y), static_cast<float>(p[i].x));
}

// ---- conversion tables ----

constexpr LONG kLowestSignedReading = -12288; // 0xD000: lower words are markers or overflow

// dest[x - lo] = T(x) for lo <= x <= hi: one pass per segment, found by the
// same rule as the interpolation (the segment of x moves one way along these
// tables), so every value is the one InterpolateTable gives.
void FillTableValues(const Table& t, LONG lo, LONG hi, float* dest) {
    LONG x = lo;
    while (x <= hi) {
        const LONG segment = FindSegment(x, t.points, t.last, t.rising);
        LONG last = x, beyond = hi + 1;
        while (beyond - last > 1) {
            const LONG mid = last + (beyond - last) / 2;
            if (FindSegment(mid, t.points, t.last, t.rising) == segment)
                last = mid;
            else
                beyond = mid;
        }
        const tagCURVE_POINT a = t.points[segment - 1], b = t.points[segment];
        float* d = dest + (x - lo);
        const LONG n = last - x + 1;
        if (a.x == b.x) {
            for (LONG k = 0; k < n; ++k)
                d[k] = 0.0f + kTableBias;
        } else {
            // SegmentValue written out (InterpolateBetween with x2 != x1), the
            // same operations in the same order, in a loop that vectorises.
            const float x1 = static_cast<float>(a.x), y1 = static_cast<float>(a.y);
            const float run = static_cast<float>(b.x) - x1, rise = static_cast<float>(b.y) - y1;
            for (LONG k = 0; k < n; ++k)
                d[k] = (y1 + (static_cast<float>(x + k) - x1) / run * rise) + kTableBias;
        }
        x = last + 1;
    }
}

// The conversion table of a table kernel. The table values are laid first at
// the index of the word that reads them, then finished in place word by word.
template <bool Mirrored, class Finish>
void BuildFromTableForm(const TableForm<Mirrored, Finish>& form, float* out) {
    const Table& t = *form.table;
    if (!Mirrored) FillTableValues(t, kLowestSignedReading, -1, out + 0x10000 + kLowestSignedReading);
    FillTableValues(t, 0, 0x7FFF, out);
    // Words 0xD000..0xFFFF first: with a mirrored table they read the values at
    // -s, which the second loop finishes afterwards.
    for (LONG s = kLowestSignedReading; s < 0; ++s)
        out[0x10000 + s] = form.finish(static_cast<int>(s), out[Mirrored ? -s : 0x10000 + s]);
    for (LONG s = 0; s <= 0x7FFF; ++s)
        out[s] = form.finish(static_cast<int>(s), out[s]);
    out[0x8000] = form(0x8000);
    for (LONG w = kOverflowFirst; w <= kOverflowLast; ++w)
        out[w] = out[kSaturatedSample];
    for (LONG w = kMarkerSampleLow; w <= kMarkerSampleHigh; ++w)
        out[w] = 0.0f;
}

// The chunks wanted of the same table, each word with the value the whole
// build gives it (the table's values do not depend on where a fill starts).
template <bool Mirrored, class Finish>
ConversionChunks BuildFromTableFormChunks(const TableForm<Mirrored, Finish>& form, float* out,
                                          ConversionChunks wanted) {
    const Table& t = *form.table;
    constexpr LONG kChunk = static_cast<LONG>(kConversionTableChunk);
    constexpr LONG kChunks = static_cast<LONG>(kConversionTableSize / kConversionTableChunk);
    float values[kChunk];
    for (LONG c = 0; c < kChunks; ++c) {
        if (!(wanted & (1u << c))) continue;
        const LONG first = c * kChunk, last = first + kChunk - 1;
        if (last <= 0x7FFF) {
            FillTableValues(t, first, last, out + first);
            for (LONG s = first; s <= last; ++s)
                out[s] = form.finish(static_cast<int>(s), out[s]);
        } else if (first >= 0x10000 + kLowestSignedReading) {
            // Words read as negative numbers lo..hi.
            const LONG lo = first - 0x10000, hi = last - 0x10000;
            if (Mirrored) {
                FillTableValues(t, -hi, -lo, values); // values[x + hi] = T(x)
                for (LONG s = lo; s <= hi; ++s)
                    out[0x10000 + s] = form.finish(static_cast<int>(s), values[hi - s]);
            } else {
                FillTableValues(t, lo, hi, values);
                for (LONG s = lo; s <= hi; ++s)
                    out[0x10000 + s] = form.finish(static_cast<int>(s), values[s - lo]);
            }
        } else {
            // 0x8000, the overflow band (the saturated sample's value) and the markers.
            float saturated = 0.0f;
            FillTableValues(t, kSaturatedSample, kSaturatedSample, &saturated);
            saturated = form.finish(static_cast<int>(kSaturatedSample), saturated);
            for (LONG w = first; w <= last; ++w) {
                if (w == 0x8000)
                    out[w] = form(0x8000);
                else if (w >= kOverflowFirst && w <= kOverflowLast)
                    out[w] = saturated;
                else
                    out[w] = 0.0f;
            }
        }
    }
    return wanted;
}

} // namespace

float InterpolateBetween(float x, float x1, float y1, float x2, float y2) {
    if (x2 == x1) return y1;
    return y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

float InterpolateRisingTable(LONG x, const tagCURVE_POINT* table, LONG n) {
    return InterpolateTable(x, table, n, true);
}

float InterpolateFallingTable(LONG x, const tagCURVE_POINT* table, LONG n) {
    return InterpolateTable(x, table, n, false);
}

// The dispatchers come in three builds, chosen once at load time: one for any
// x86-64 processor, one for processors with AVX2 and one for those with
// AVX-512 (x86-64-v4), whose wider vectors and mask registers the kernels'
// loops use. All compute every value the same way (no contraction into fused
// multiply-adds, no reassociation), so they give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FENNO_KERNEL_SINGLE_BUILD)
#define FENNO_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), flatten))
#else
#define FENNO_KERNEL_CLONES
#endif

bool WideVectorKernels() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(FENNO_KERNEL_SINGLE_BUILD)
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512cd");
    }();
    return wide;
#else
    return false;
#endif
}

FENNO_KERNEL_CLONES void ConvertRawSamples(SHORT code, const WORD* raw, float* out, const float* params,
                                           LONG count, BYTE speedFlag, BYTE temperatureFlag,
                                           BYTE pressureFlag, BYTE* unknownCode, float gain, float offset) {
    if (unknownCode) *unknownCode = 0;
    static constexpr float kNoParams[kChannelParamCount] = {};
    const float* p = params ? params : kNoParams;
    if (raw == nullptr || out == nullptr || count <= 0) count = 0;

    const bool speed = speedFlag == 1;
    const bool temperature = temperatureFlag == 1;
    const bool pressure = pressureFlag == 1;
    float g = gain;
    const float o = offset;
    // Parameters as locals: the loops then read no memory that out might alias.
    const float p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3], p4 = p[4];

    if (WithTableForm(code, temperature, pressure, g, o,
                      [&](const auto& form) { MarkedLoop(raw, out, count, form); }))
        return;

    switch (code) {
    case 0: {
        float factor;
        if (RangeReferenceFactor(p, factor)) g = g * factor;
        MarkedLoop(raw, out, count, [=](WORD w) { return o + g * static_cast<float>(w); });
        return;
    }
    case 1:
    case 93: {
        float factor;
        if (SpeedReferenceFactor(p, factor)) g = g * factor;
        if (speed) g = g * kMilesPerKm;
        MarkedLoop(raw, out, count, [=](WORD w) { return o + g * (static_cast<float>(w) / 10.0f); });
        return;
    }
    case 7: {
        const float k = p1 == 0.0f ? p2 - p0 : (p2 - p0) / p1;
        if (k == 0.0f) return Fill(out, count, o);
        MarkedLoop(raw, out, count,
                   [=](WORD w) { return o + g * ((static_cast<float>(Signed16(w)) - p0) / k); });
        return;
    }
    case 8:
        MarkedLoop(raw, out, count, [=](WORD w) {
            const float s = static_cast<float>(Signed16(w));
            const bool towardP3 = (s < p0 && p3 <= p0) || (s >= p0 && p3 >= p0);
            const float den = towardP3 ? p3 - p0 : p1 - p0;
            if (den == 0.0f) return o;
            const float v = (s - p0) / den * (towardP3 ? p4 : p2);
            return o + g * v;
        });
        return;
    case 10:
    case 78:
    case 198:
        MarkedLoop(raw, out, count,
                   [=](WORD w) { return o + g * ((static_cast<float>(Signed16(w)) - p0) / 437.0f); });
        return;
    case 11:
    case 79:
        MarkedLoop(raw, out, count,
                   [=](WORD w) { return o + g * (-(static_cast<float>(Signed16(w)) - p0) / 431.0f); });
        return;
    case 12:
        MarkedLoop(raw, out, count, [=](WORD w) {
            const float m = static_cast<float>(Signed16(w)) * 5000.0f / 4096.0f;
            const float m2 = m * m;
            float v;
            if (m < 120.0f)
                v = 1.39803f - 0.00850618f * m + 0.0000444224f * m2;
            else if (m < 740.0f)
                v = 0.990601f + 0.000150707f * m - 2.59702e-7f * m2;
            else
                v = 0.0124237f * m - 3.36867f - 8.88982e-6f * m2;
            return o + g * v;
        });
        return;
    case 17:
    case 72:
        return LineKernel(raw, out, p, count, 5.0f, g, o);
    case 18:
    case 73:
        return LineKernel(raw, out, p, count, 50.0f, g, o);
    case 46:
    case 74:
        return LineKernel(raw, out, p, count, 500.0f, g, o);
    case 19:
    case 20:
    case 70:
        PlainLoop(raw, out, count, [=](WORD w) { return o + g * (static_cast<float>(Signed16(w)) * p0); });
        return;
    case 30: {
        if (p2 == 0.0f) return Fill(out, count, o);
        const float scaled = g * p1 / p2;
        MarkedLoop(raw, out, count,
                   [=](WORD w) { return o + scaled * (static_cast<float>(Signed16(w)) - p0); });
        return;
    }
    case 38: {
        if (p2 == p0) return Fill(out, count, o);
        const float slope = p1 / (p2 - p0);
        float k = p3 * kAirSpeedFactor * g;
        float minimum = kAirSpeedMinimum * g;
        if (speed) {
            k = k * kMilesPerKm;
            minimum = minimum * kMilesPerKm;
        }
        MarkedLoop(raw, out, count, [=](WORD w) {
            float q = slope * (static_cast<float>(Signed16(w)) - p0);
            if (q < 0.0f) q = 0.0f;
            const float h = k * std::sqrt(q);
            return h < minimum ? o : o + h;
        });
        return;
    }
    case 42:
        MarkedLoop(raw, out, count, [=](WORD w) {
            return o + g * ((static_cast<float>(Signed16(w)) - p0) * (5.0f / 4096.0f) / 0.028082998f);
        });
        return;
    case 45:
        MarkedLoop(raw, out, count, [=](WORD w) {
            float v = static_cast<float>(Signed16(w) - 2173) * 0.125f - 10.0f;
            if (temperature) v = ToFahrenheit(v);
            return o + g * v;
        });
        return;
    case 52:
        return VoltsKernel(
            raw, out, count, Unit::pressure, pressure, g, o, [](float x, float x2, float x3, float x4) {
                return 1.4955662f * x - 0.3501648f - 0.3378383f * x2 + 0.1146052f * x3 - 0.0105788f * x4;
            });
    case 53:
        return VoltsKernel(
            raw, out, count, Unit::pressure, pressure, g, o, [](float x, float x2, float x3, float x4) {
                return 1.46812f * x - 0.399594f + 0.544192f * x2 - 0.150724f * x3 + 0.020045f * x4;
            });
    case 55:
        return VoltsKernel(raw, out, count, Unit::temperature, temperature, g, o,
                           [](float x, float x2, float x3, float) {
                               return 125.782f - 58.3649f * x + 8.83473f * x2 - 0.104499f * x3;
                           });
    case 58:
        return VoltsKernel(raw, out, count, Unit::none, false, g, o, [](float x, float x2, float x3, float) {
            if (x <= 3.0f) return 0.864796f * x3 + 14.9779f * x - 4.94241f - 5.41755f * x2;
            return 1.48777f * x3 + 66.1258f - 29.3889f * x - 0.393661f * x2;
        });
    case 59:
        return VoltsKernel(
            raw, out, count, Unit::temperature, temperature, g, o, [](float x, float x2, float x3, float x4) {
                return 154.0259f - 104.2671f * x + 46.17218f * x2 - 9.889624f * x3 + 0.7854f * x4;
            });
    case 60:
        return VoltsKernel(
            raw, out, count, Unit::temperature, temperature, g, o, [](float x, float x2, float x3, float x4) {
                return 184.6464f - 139.0944f * x + 68.66177f * x2 - 15.35789f * x3 + 1.223773f * x4;
            });
    case 61:
        return VoltsKernel(
            raw, out, count, Unit::temperature, temperature, g, o, [](float x, float x2, float x3, float x4) {
                return 217.5816f - 173.7124f * x + 100.0006f * x2 - 25.64879f * x3 + 2.284663f * x4;
            });
    case 67:
        MarkedLoop(raw, out, count, [=](WORD w) { return o + g * static_cast<float>(w); });
        return;
    case 68:
        MarkedLoop(raw, out, count,
                   [=](WORD w) { return o + g * (static_cast<float>(Signed16(w)) * 22.5f / 4096.0f); });
        return;
    case 75:
        MarkedLoop(raw, out, count, [=](WORD w) {
            float v = static_cast<float>(1040 - Signed16(w)) / 4.9152f + 25.0f;
            if (temperature) v = ToFahrenheit(v);
            return o + g * v;
        });
        return;
    case 76:
        MarkedLoop(raw, out, count, [=](WORD w) {
            return o + g * (static_cast<float>(Signed16(w)) * (1.0f / 4096.0f) * 12.25f);
        });
        return;
    case 77:
        if (p2 == kReferenceMarker) g = p4 == 0.0f ? 0.0f : g * p1 / p4;
        MarkedLoop(raw, out, count, [=](WORD w) { return o + g * static_cast<float>(Signed16(w)); });
        return;
    case 86:
    case 1000:
        MarkedLoop(raw, out, count, [=](WORD w) {
            const float m = static_cast<float>(Signed16(w)) * 5000.0f / 4096.0f;
            const float m2 = m * m;
            const float m3 = m2 * m;
            const float m4 = m3 * m;
            return o + g * (p0 + p1 * m + p2 * m2 + p3 * m3 + p4 * m4);
        });
        return;
    case 89:
        return VoltsKernel(raw, out, count, Unit::pressure, pressure, g, o,
                           [](float x, float x2, float x3, float) {
                               return 0.48277232f * x - 0.1193169f - 0.0135828f * x2 + 0.00542116f * x3;
                           });
    case 90:
        return GearKernel(raw, out, p, count, 4096, g, o);
    case 99:
    case 104:
        return GearKernel(raw, out, p, count, 9000, g, o);
    case 91:
        MarkedLoop(raw, out, count, [=](WORD w) {
            float v = static_cast<float>(Signed16(w));
            if (temperature) v = ToFahrenheit(v);
            return o + g * v;
        });
        return;
    case 92:
    case 95:
    case 96:
        MarkedLoop(raw, out, count, [=](WORD w) {
            float v = static_cast<float>(Signed16(w)) / 10.0f;
            if (temperature) v = ToFahrenheit(v);
            return o + g * v;
        });
        return;
    case 999:
        PlainLoop(raw, out, count,
                  [=](WORD w) { return o + g * (p0 + static_cast<float>(w) * (p1 - p0) / 65535.0f); });
        return;
    case -1:
        PlainLoop(raw, out, count, [=](WORD w) { return o + g * static_cast<float>(w); });
        return;
    default:
        if (unknownCode) *unknownCode = 1;
        PlainLoop(raw, out, count, [=](WORD w) { return o + g * static_cast<float>(w); });
        return;
    }
}

int ConvertScaledValues(SHORT& code, SHORT& secondCode, SHORT& measureKind, const float* values, WORD* raw,
                        float* params, LONG count, BYTE speedFlag, BYTE temperatureFlag, BYTE pressureFlag) {
    if (params == nullptr) return 0;
    if (count < 0) count = 0;
    if (count > 0 && (values == nullptr || raw == nullptr)) return 0;

    float* p = params;
    const bool speed = speedFlag == 1;
    const bool temperature = temperatureFlag == 1;
    const bool pressure = pressureFlag == 1;
    auto celsius = [temperature](float v) { return temperature ? FromFahrenheit(v) : v; };

    // Rewrites the channel as code 70 (raw * scale, read signed without markers).
    auto plainScaled = [&](float scale) {
        code = 70;
        secondCode = 15;
        measureKind = 1;
        p[0] = scale;
        p[1] = p[2] = p[3] = p[4] = 0.0f;
        EncodeAll(values, raw, count, Reading::plainSigned, [scale](float v) { return v / scale; });
        return 1;
    };
    auto tableInverse = [&](const Table& t, auto toTableValue) {
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [&](float v) { return InvertTable(t, toTableValue(v)); });
        return 1;
    };

    switch (code) {
    case 5:
    case 14:
    case 57:
        return plainScaled(0.1f);
    case 7:
    case 30:
    case 54:
    case 55:
    case 56:
    case 59:
    case 60:
    case 61:
        return plainScaled(0.01f);
    case 12:
    case 52:
    case 53:
    case 58:
        return plainScaled(0.001f);
    case 19:
    case 20:
    case 70:
        // Already raw * P0: only the scale is fixed.
        p[0] = 0.01f;
        p[1] = p[2] = p[3] = p[4] = 0.0f;
        EncodeAll(values, raw, count, Reading::plainSigned, [](float v) { return v / 0.01f; });
        return 1;
    case 0: {
        float factor = 1.0f;
        RangeReferenceFactor(p, factor);
        EncodeAll(values, raw, count, Reading::saturatedUnsigned, [factor](float v) { return v / factor; });
        return 1;
    }
    case 1:
    case 93: {
        float multiplier = 1.0f;
        float factor;
        if (SpeedReferenceFactor(p, factor)) multiplier = multiplier * factor;
        if (speed) multiplier = multiplier * kMilesPerKm;
        if (multiplier == 0.0f || !std::isfinite(multiplier)) return 0;
        EncodeAll(values, raw, count, Reading::saturatedUnsigned,
                  [multiplier](float v) { return v / multiplier * 10.0f; });
        return 1;
    }
    case 8: {
        const float p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3], p4 = p[4];
        // The side of P0 that P3 lies on, and the other one; each side is a line through P0.
        auto onP3Side = [=](float s) { return (s < p0 && p3 <= p0) || (s >= p0 && p3 >= p0); };
        EncodeAll(values, raw, count, Reading::saturatedSigned, [=](float v) {
            if (p4 != 0.0f && p3 != p0) {
                const float s = p0 + v * (p3 - p0) / p4;
                if (onP3Side(s)) return s;
            }
            if (p2 != 0.0f && p1 != p0) {
                const float s = p0 + v * (p1 - p0) / p2;
                if (!onP3Side(s)) return s;
            }
            return p0;
        });
        return 1;
    }
    case 10:
    case 78:
    case 198:
        EncodeAll(values, raw, count, Reading::saturatedSigned, [p](float v) { return p[0] + v * 437.0f; });
        return 1;
    case 11:
    case 79:
        EncodeAll(values, raw, count, Reading::saturatedSigned, [p](float v) { return p[0] - v * 431.0f; });
        return 1;
    case 17:
    case 72:
    case 18:
    case 73:
    case 46:
    case 74: {
        if (p[2] == p[0] || p[3] == p[1]) return 0;
        const float fullScale = (code == 17 || code == 72)   ? 5.0f
                                : (code == 18 || code == 73) ? 50.0f
                                                             : 500.0f;
        EncodeAll(values, raw, count, Reading::saturatedSigned, [p, fullScale](float v) {
            const float x = InterpolateBetween(v, p[1], p[0], p[3], p[2]);
            return x * 4096.0f / fullScale;
        });
        return 1;
    }
    case 38: {
        if (p[1] == 0.0f || p[3] == 0.0f || p[2] == p[0]) return 0;
        EncodeAll(values, raw, count, Reading::saturatedSigned, [p, speed](float v) {
            const float kmh = speed ? v / kMilesPerKm : v;
            const float b = kmh / (p[3] * kAirSpeedFactor);
            return p[0] + b * b * (p[2] - p[0]) / p[1];
        });
        return 1;
    }
    case 42:
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [p](float v) { return p[0] + v * 0.028082998f / (5.0f / 4096.0f); });
        return 1;
    case 45:
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [&](float v) { return (celsius(v) + 10.0f) / 0.125f + 2173.0f; });
        return 1;
    case 67:
        EncodeAll(values, raw, count, Reading::saturatedUnsigned, [](float v) { return v; });
        return 1;
    case 68:
        EncodeAll(values, raw, count, Reading::saturatedSigned, [](float v) { return v * 4096.0f / 22.5f; });
        return 1;
    case 75:
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [&](float v) { return 1040.0f - (celsius(v) - 25.0f) * 4.9152f; });
        return 1;
    case 76:
        EncodeAll(values, raw, count, Reading::saturatedSigned, [](float v) { return v / 12.25f * 4096.0f; });
        return 1;
    case 77: {
        float multiplier = 1.0f;
        if (p[2] == kReferenceMarker) multiplier = p[4] == 0.0f ? 0.0f : multiplier * p[1] / p[4];
        if (multiplier == 0.0f || !std::isfinite(multiplier)) return 0;
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [multiplier](float v) { return v / multiplier; });
        return 1;
    }
    case 81:
        return tableInverse(kTable81, celsius);
    case 82:
        return tableInverse(kTable82, celsius);
    case 83:
        return tableInverse(kTable83, celsius);
    case 85:
        return tableInverse(kTable85, celsius);
    case 88:
        return tableInverse(kTable88, celsius);
    case 84:
        return tableInverse(kTable84,
                            [pressure](float v) { return (pressure ? v / kPsiPerBar : v) * 10.0f; });
    case 87:
        return tableInverse(kTable87, [](float v) { return v * 1000.0f; });
    case 94:
    case 97: {
        float multiplier = 0.001f;
        if (pressure) multiplier = multiplier * kPsiPerBar;
        return tableInverse(code == 94 ? kTable94 : kTable97,
                            [multiplier](float v) { return v / multiplier; });
    }
    case 91:
        EncodeAll(values, raw, count, Reading::saturatedSigned, celsius);
        return 1;
    case 92:
    case 95:
    case 96:
        EncodeAll(values, raw, count, Reading::saturatedSigned, [&](float v) { return celsius(v) * 10.0f; });
        return 1;
    case 86:
    case 1000: {
        // Only a straight line in millivolts can be solved for the sample.
        if (p[2] != 0.0f || p[3] != 0.0f || p[4] != 0.0f || p[1] == 0.0f) return 0;
        EncodeAll(values, raw, count, Reading::saturatedSigned,
                  [p](float v) { return (v - p[0]) / p[1] * 4096.0f / 5000.0f; });
        return 1;
    }
    case 999:
        if (p[0] == p[1]) {
            for (LONG i = 0; i < count; ++i)
                raw[i] = 0;
            return 1;
        }
        EncodeAll(values, raw, count, Reading::plainUnsigned,
                  [p](float v) { return (v - p[0]) * 65535.0f / (p[1] - p[0]); });
        return 1;
    case 89: // a cubic of the volts without a unique solution
    case 90: // gear positions: many samples give one gear
    case 99:
    case 104:
        return 0;
    default:
        // Code -1 and codes without a kernel take the raw word as it is.
        EncodeAll(values, raw, count, Reading::plainUnsigned, [](float v) { return v; });
        return 1;
    }
}

bool KernelPrefersTable(SHORT code) {
    switch (code) {
    case 5:
    case 8:
    case 12:
    case 38:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 87:
    case 88:
    case 90:
    case 94:
    case 97:
    case 99:
    case 104:
        return true;
    // Polynomials of the volts or millivolts: on wide vectors the kernel
    // costs less than the lookup.
    case 52:
    case 53:
    case 55:
    case 58:
    case 59:
    case 60:
    case 61:
    case 86:
    case 89:
    case 1000:
        return !WideVectorKernels();
    default:
        return false;
    }
}

bool SensorPolynomialPrefersTable() {
    return !WideVectorKernels();
}

FENNO_KERNEL_CLONES void ConvertSensorPolynomial(const float* coefficients, float multiplier, float addend,
                                                 const WORD* raw, float* out, LONG count) {
    if (coefficients == nullptr || raw == nullptr || out == nullptr || count <= 0) return;
    const float a0 = coefficients[0], a1 = coefficients[1], a2 = coefficients[2], a3 = coefficients[3],
                a4 = coefficients[4];
    MarkedLoop(raw, out, count, [=](WORD w) {
        const float x = static_cast<float>(Signed16(w));
        const float x2 = x * x;
        const float x3 = x2 * x;
        const float x4 = x3 * x;
        return addend + multiplier * (a0 + a1 * x + a2 * x2 + a3 * x3 + a4 * x4);
    });
}

FENNO_KERNEL_CLONES void BuildConversionTable(SHORT code, const float* params, BYTE speedFlag,
                                              BYTE temperatureFlag, BYTE pressureFlag, float gain,
                                              float offset, float* table) {
    if (table == nullptr) return;
    if (WithTableForm(code, temperatureFlag == 1, pressureFlag == 1, gain, offset,
                      [&](const auto& form) { BuildFromTableForm(form, table); }))
        return;
    // Any other kernel runs over every word, a chunk at a time.
    BuildConversionTableChunks(code, params, speedFlag, temperatureFlag, pressureFlag, gain, offset, table,
                               kAllConversionChunks);
}

FENNO_KERNEL_CLONES ConversionChunks BuildConversionTableChunks(SHORT code, const float* params,
                                                                BYTE speedFlag, BYTE temperatureFlag,
                                                                BYTE pressureFlag, float gain, float offset,
                                                                float* table, ConversionChunks wanted) {
    if (table == nullptr || wanted == 0) return 0;
    if (WithTableForm(code, temperatureFlag == 1, pressureFlag == 1, gain, offset,
                      [&](const auto& form) { BuildFromTableFormChunks(form, table, wanted); }))
        return wanted;
    // Any other kernel runs over the words of each chunk.
    constexpr LONG kStretch = static_cast<LONG>(kConversionTableChunk);
    WORD words[kStretch];
    for (unsigned chunk = 0; chunk < kConversionTableSize / kConversionTableChunk; ++chunk) {
        if (!(wanted & (1u << chunk))) continue;
        const LONG first = static_cast<LONG>(chunk) * kStretch;
        for (LONG k = 0; k < kStretch; ++k)
            words[k] = static_cast<WORD>(first + k);
        ConvertRawSamples(code, words, table + first, params, kStretch, speedFlag, temperatureFlag,
                          pressureFlag, nullptr, gain, offset);
    }
    return wanted;
}

FENNO_KERNEL_CLONES ConversionChunks UsedConversionChunks(const WORD* raw, LONG count) {
    if (raw == nullptr) return 0;
    // Word counts per chunk would cost a store per sample; a bit per chunk
    // or-ed over eight lanes keeps the pass on vectors.
    std::uint32_t lanes[8] = {};
    LONG i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] |= std::uint32_t{1} << (raw[i + k] >> 12);
    std::uint32_t mask = 0;
    for (int k = 0; k < 8; ++k)
        mask |= lanes[k];
    for (; i < count; ++i)
        mask |= std::uint32_t{1} << (raw[i] >> 12);
    return static_cast<ConversionChunks>(mask);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FENNO_LOOKUP_VECTORS 1
#endif

FENNO_KERNEL_CLONES void LookUpSamples(const float* table, const WORD* raw, float* out, LONG count) {
    if (table == nullptr || raw == nullptr || out == nullptr) return;
    LONG i = 0;
#if FENNO_LOOKUP_VECTORS
    // Eight samples a step: two loads of four raw words, eight table loads
    // gathered into vector registers and written with wide stores. The loop
    // is bound by memory operations; this writes eight values with one or two
    // stores instead of eight.
    for (; i + 8 <= count; i += 8) {
        std::uint64_t f0, f1;
        std::memcpy(&f0, raw + i, sizeof f0);
        std::memcpy(&f1, raw + i + 4, sizeof f1);
        using V4 = float __attribute__((vector_size(16)));
        using V8 = float __attribute__((vector_size(32)));
        const V4 a = {table[f0 & 0xFFFFu], table[(f0 >> 16) & 0xFFFFu], table[(f0 >> 32) & 0xFFFFu],
                      table[f0 >> 48]};
        const V4 b = {table[f1 & 0xFFFFu], table[(f1 >> 16) & 0xFFFFu], table[(f1 >> 32) & 0xFFFFu],
                      table[f1 >> 48]};
        const V8 both = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
        std::memcpy(out + i, &both, sizeof both);
    }
#endif
    for (; i < count; ++i)
        out[i] = table[raw[i]];
}

} // namespace trelvo
