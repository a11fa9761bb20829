#pragma once
// Raw logger samples (unsigned 16-bit words) to physical values (32-bit
// floats) by sensor-type code, and back. Pure computations on caller-owned
// arrays: nothing is allocated and no state is kept.
//
// Words 0xCFFD, 0xCFFE and 0xCFFF are marker samples (no measurement, value
// 0); 0x8001..0xCFFC is the overflow band, read as 0x7FFF by the kernels that
// saturate. All arithmetic is single precision in the order the formulas give.
#include <cstddef>
#include <cstdint>

#include "analysis/rundata/ConfigRows.h"
#include "platform/WinTypes.h"

namespace trelvo {

inline constexpr WORD kMarkerSampleLow = 0xCFFD;
inline constexpr WORD kMarkerSampleMid = 0xCFFE;
inline constexpr WORD kMarkerSampleHigh = 0xCFFF;
inline constexpr WORD kOverflowFirst = 0x8001;
inline constexpr WORD kOverflowLast = 0xCFFC;
inline constexpr WORD kSaturatedSample = 0x7FFF;

// Number of floats in a channel's parameter block (P0..P4).
inline constexpr int kChannelParamCount = 5;

// A parameter block whose P2 holds this carries reference data (codes 0, 1, 77, 93).
inline constexpr float kReferenceMarker = -666.0f;

inline constexpr float kMilesPerKm = 0.6213712f;
inline constexpr float kPsiPerBar = 14.5039f;

constexpr bool IsMarkerSample(WORD w) {
    return w >= kMarkerSampleLow && w <= kMarkerSampleHigh;
}
constexpr bool IsOverflowSample(WORD w) {
    return w >= kOverflowFirst && w <= kOverflowLast;
}
// The word a saturating kernel reads: the overflow band becomes 0x7FFF.
constexpr WORD SaturateSample(WORD w) {
    return IsOverflowSample(w) ? kSaturatedSample : w;
}

// Converts count raw samples into out, one value per sample, by the kernel of
// the sensor-type code: o + g*v with v the kernel's value, gain g, offset o.
// params is the channel's P0..P4. The unit flags (1 = set) convert speeds to
// miles, temperatures to degrees Fahrenheit and pressures to psi for the codes
// that measure them. *unknownCode (may be null) becomes 1 when the code has no
// kernel (the raw word is then taken as it is), else 0.
void ConvertRawSamples(SHORT code, const WORD* raw, float* out, const float* params, LONG count,
                       BYTE speedFlag, BYTE temperatureFlag, BYTE pressureFlag, BYTE* unknownCode, float gain,
                       float offset);

// The inverse: encodes count values (the kernel's values with gain 1 and
// offset 0, under the same unit flags) into raw samples. Simply scaled
// channels are rewritten as plain scaled channels (code 70: raw * P0), which
// can change code, secondCode, measureKind and params. The integer part of
// each encoded value is taken and held within the words the kernel can read.
// Gives 1 when the channel was encoded; 0 when the code's kernel cannot be
// inverted (or an array is missing): then nothing is written or rewritten.
int ConvertScaledValues(SHORT& code, SHORT& secondCode, SHORT& measureKind, const float* values, WORD* raw,
                        float* params, LONG count, BYTE speedFlag, BYTE temperatureFlag, BYTE pressureFlag);

// A channel's conversion as a table of its value for every word: a lookup per
// sample in place of the kernel, with the very values the kernel gives.
inline constexpr std::size_t kConversionTableSize = 65536;

// True for the codes whose kernel costs more per sample than a table lookup
// (breakpoint tables, curves, gear positions; polynomials unless the kernels
// run on wide vectors).
bool KernelPrefersTable(SHORT code);
// True when the processor runs the kernels' AVX-512 build.
bool WideVectorKernels();
// A polynomial sensor's samples: addend + multiplier * (A0 + A1 x + A2 x^2 +
// A3 x^3 + A4 x^4), x the saturated word read signed; markers give 0.
// coefficients holds A0..A4.
void ConvertSensorPolynomial(const float* coefficients, float multiplier, float addend, const WORD* raw,
                             float* out, LONG count);
// True when a polynomial sensor's channel converts faster through a table.
bool SensorPolynomialPrefersTable();
// Fills table (kConversionTableSize floats) with what ConvertRawSamples gives
// for each word 0..65535 under the same arguments.
void BuildConversionTable(SHORT code, const float* params, BYTE speedFlag, BYTE temperatureFlag,
                          BYTE pressureFlag, float gain, float offset, float* table);
// A table is built by chunks of kConversionTableChunk consecutive words, so
// that a channel whose samples use a few chunks (a 12-bit sensor uses one)
// makes only those: a mask has bit c set for words c * 4096 .. c * 4096 + 4095.
inline constexpr std::size_t kConversionTableChunk = 4096;
using ConversionChunks = std::uint16_t;
inline constexpr ConversionChunks kAllConversionChunks = 0xFFFF;
// The chunks the count samples of raw use.
ConversionChunks UsedConversionChunks(const WORD* raw, LONG count);
// Writes the chunks of wanted into table, each with the values
// BuildConversionTable gives; gives the chunks written.
ConversionChunks BuildConversionTableChunks(SHORT code, const float* params, BYTE speedFlag,
                                            BYTE temperatureFlag, BYTE pressureFlag, float gain, float offset,
                                            float* table, ConversionChunks wanted);
// out[i] = table[raw[i]] for count samples.
void LookUpSamples(const float* table, const WORD* raw, float* out, LONG count);

// Value of x on a breakpoint table of n + 1 points (0..n): rising tables have
// increasing x, falling ones decreasing x. Outside the points the end
// segments are extended; a segment with one x gives 0; the result is then
// raised by 0.049. n above 31 (or below 1, or no table) gives 0.
float InterpolateRisingTable(LONG x, const tagCURVE_POINT* table, LONG n);
float InterpolateFallingTable(LONG x, const tagCURVE_POINT* table, LONG n);

// y1 + (x - x1) / (x2 - x1) * (y2 - y1), or y1 when x2 = x1.
float InterpolateBetween(float x, float x1, float y1, float x2, float y2);

} // namespace trelvo
