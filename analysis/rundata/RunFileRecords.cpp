/*
 * Reads and writes the run file's fixed-layout records as little-endian fields at fixed byte
 * offsets, and assembles a version-600 file as a chain of tagged blocks. Each record's Write
 * mirrors its Read field for field, and reserved or unexplained ranges are carried as raw bytes,
 * so a record read and written again keeps those bytes. AppendZozBlock puts a block header with a
 * byte-sum checksum in front of each body. BuildZoz600 appends blocks in a fixed order: header
 * pair, test-info pair, logger info, then one block per measure, lap, run and cc, then the sample
 * bytes. Free functions also give sample rates from frequency codes and expected file lengths per
 * format version.
 */
#include "analysis/rundata/RunFileRecords.h"

#include <cstring>

#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/rundata/SampleRates.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

using namespace platform::le;

// Copies N bytes verbatim with no bounds check: the caller's buffer must hold off + N bytes.
template <std::size_t N> void GetBytes(ZozBytes<N>& field, const BYTE* p, std::size_t off) {
    std::memcpy(field.data(), p + off, N);
}
template <std::size_t N> void PutBytes(BYTE* p, std::size_t off, const ZozBytes<N>& field) {
    std::memcpy(p + off, field.data(), N);
}
// Floats sit at 4-byte steps; for N = 5 at offset 92 they occupy bytes 92..111, ending where the
// measure's reserved112 begins.
template <std::size_t N> void GetFloats(std::array<float, N>& values, const BYTE* p, std::size_t off) {
    for (std::size_t i = 0; i < N; ++i)
        values[i] = F32(p, off + 4 * i);
}
template <std::size_t N> void PutFloats(BYTE* p, std::size_t off, const std::array<float, N>& values) {
    for (std::size_t i = 0; i < N; ++i)
        PutF32(p, off + 4 * i, values[i]);
}
// Same 4-byte stride as GetFloats; the lap's splitMarks at 43 end at 83, where runId starts, so
// that array spans ten words.
template <std::size_t N> void GetDwords(std::array<DWORD, N>& values, const BYTE* p, std::size_t off) {
    for (std::size_t i = 0; i < N; ++i)
        values[i] = U32(p, off + 4 * i);
}
template <std::size_t N> void PutDwords(BYTE* p, std::size_t off, const std::array<DWORD, N>& values) {
    for (std::size_t i = 0; i < N; ++i)
        PutU32(p, off + 4 * i, values[i]);
}

} // namespace

std::string ZozFixedText(const BYTE* field, std::size_t size) {
    return platform::ReadFixedField(field, size);
}

void SetZozFixedText(BYTE* field, std::size_t size, std::string_view utf8) {
    platform::WriteFixedField(field, size, utf8);
}

// ---------------------------------------------------------------------------

void tagZOZ_BLOCKHEADER::Read(const BYTE* p) {
    // The header is tag at 0, version at 2, checksum at 4 and reserved bytes from 8;
    // AppendZozBlock writes it in front of every block body.
    tag = U16(p, 0);
    version = U16(p, 2);
    checksum = U32(p, 4);
    GetBytes(reserved, p, 8);
}

void tagZOZ_BLOCKHEADER::Write(BYTE* p) const {
    PutU16(p, 0, tag);
    PutU16(p, 2, version);
    PutU32(p, 4, checksum);
    PutBytes(p, 8, reserved);
}

// Offsets are odd from 121 on (121, 125, 127, 143, 147), so the record is packed and each field is
// read at its byte offset rather than through a struct layout.
void tagZOZ_HEADER::Read(const BYTE* p) {
    signature = U16(p, 0);
    version = U16(p, 2);
    GetBytes(fileName, p, 4);
    GetBytes(dateText, p, 44);
    fileLength = U32(p, 84);
    totalTime = U32(p, 88);
    convertedLength = U32(p, 92);
    // The counts are signed 16-bit values; negative values on disk come through unchanged.
    measureCount = I16(p, 96);
    lapCount = I16(p, 98);
    loggerMeasureCount = I16(p, 100);
    mathChannelCount = I16(p, 102);
    value104 = U32(p, 104);
    value108 = U32(p, 108);
    value112 = F32(p, 112);
    value116 = U16(p, 116);
    speedReference = I16(p, 118);
    loggerModel = U8(p, 120);
    // sampleDataLength is the length ZozExpectedFileLength adds after the blocks or fixed tables.
    sampleDataLength = U32(p, 121);
    bestLapNumber = U16(p, 125);
    bestLapDuration = U32(p, 127);
    GetBytes(bytes131, p, 131);
    flags134 = U8(p, 134);
    value135 = U8(p, 135);
    loggerValue136 = U16(p, 136);
    loggerNumber138 = U32(p, 138);
    value142 = U8(p, 142);
    loggerValue143 = U32(p, 143);
    bestLapRunId = I16(p, 147);
    value149 = U8(p, 149);
}

void tagZOZ_HEADER::Write(BYTE* p) const {
    PutU16(p, 0, signature);
    PutU16(p, 2, version);
    PutBytes(p, 4, fileName);
    PutBytes(p, 44, dateText);
    PutU32(p, 84, fileLength);
    PutU32(p, 88, totalTime);
    PutU32(p, 92, convertedLength);
    PutI16(p, 96, measureCount);
    PutI16(p, 98, lapCount);
    PutI16(p, 100, loggerMeasureCount);
    PutI16(p, 102, mathChannelCount);
    PutU32(p, 104, value104);
    PutU32(p, 108, value108);
    PutF32(p, 112, value112);
    PutU16(p, 116, value116);
    PutI16(p, 118, speedReference);
    PutU8(p, 120, loggerModel);
    PutU32(p, 121, sampleDataLength);
    PutU16(p, 125, bestLapNumber);
    PutU32(p, 127, bestLapDuration);
    PutBytes(p, 131, bytes131);
    PutU8(p, 134, flags134);
    PutU8(p, 135, value135);
    PutU16(p, 136, loggerValue136);
    PutU32(p, 138, loggerNumber138);
    PutU8(p, 142, value142);
    PutU32(p, 143, loggerValue143);
    PutI16(p, 147, bestLapRunId);
    PutU8(p, 149, value149);
}

// The run header keeps the fastest lap's number, run id and time; the bytes from 34 are kept raw.
void tagZOZ_RUNHEADER::Read(const BYTE* p) {
    dataOffset = U32(p, 0);
    value4 = U32(p, 4);
    value8 = U32(p, 8);
    loggerValue12 = U32(p, 12);
    loggerValue16 = U16(p, 16);
    runCount = U16(p, 18);
    value20 = U16(p, 20);
    ccCount = U16(p, 22);
    previousVersion = U16(p, 24);
    fastestLapNumber = U16(p, 26);
    fastestLapRunId = U16(p, 28);
    fastestLapTime = U32(p, 30);
    GetBytes(reserved, p, 34);
}

void tagZOZ_RUNHEADER::Write(BYTE* p) const {
    PutU32(p, 0, dataOffset);
    PutU32(p, 4, value4);
    PutU32(p, 8, value8);
    PutU32(p, 12, loggerValue12);
    PutU16(p, 16, loggerValue16);
    PutU16(p, 18, runCount);
    PutU16(p, 20, value20);
    PutU16(p, 22, ccCount);
    PutU16(p, 24, previousVersion);
    PutU16(p, 26, fastestLapNumber);
    PutU16(p, 28, fastestLapRunId);
    PutU32(p, 30, fastestLapTime);
    PutBytes(p, 34, reserved);
}

// The first four text fields start 40 bytes apart; each is stored as raw bytes and decoded only
// through ZozFixedText.
void tagZOZ_TESTINFO::Read(const BYTE* p) {
    GetBytes(vehicle, p, 0);
    GetBytes(track, p, 40);
    GetBytes(driver, p, 80);
    GetBytes(testName, p, 120);
    GetBytes(comment, p, 160);
}

void tagZOZ_TESTINFO::Write(BYTE* p) const {
    PutBytes(p, 0, vehicle);
    PutBytes(p, 40, track);
    PutBytes(p, 80, driver);
    PutBytes(p, 120, testName);
    PutBytes(p, 160, comment);
}

void tagZOZ_TESTINFO_EXT::Read(const BYTE* p) {
    GetBytes(championship, p, 0);
    GetBytes(text40, p, 40);
    GetBytes(text296, p, 296);
    value596 = U32(p, 596);
    GetBytes(bytes600, p, 600);
}

void tagZOZ_TESTINFO_EXT::Write(BYTE* p) const {
    PutBytes(p, 0, championship);
    PutBytes(p, 40, text40);
    PutBytes(p, 296, text296);
    PutU32(p, 596, value596);
    PutBytes(p, 600, bytes600);
}

void tagZOZ_LOGGERINFO::Read(const BYTE* p) {
    GetBytes(bytes, p, 0);
}
void tagZOZ_LOGGERINFO::Write(BYTE* p) const {
    PutBytes(p, 0, bytes);
}

// The measure record carries the sensor-type code at 64, the five parameter floats at 92 and gain
// and offset at 132 and 136.
void tagZOZ_MEASURE::Read(const BYTE* p) {
    GetBytes(name, p, 0);
    GetBytes(unit, p, 20);
    value30 = U32(p, 30);
    value34 = U32(p, 34);
    value38 = U32(p, 38);
    value42 = U32(p, 42);
    GetBytes(reserved46, p, 46);
    smoothingPasses = I16(p, 62);
    sensorType = I16(p, 64);
    secondSensorCode = I16(p, 66);
    kind = I16(p, 68);
    frequencyCode = I16(p, 70);
    sampleCount = U32(p, 72);
    value76 = U32(p, 76);
    value80 = U32(p, 80);
    value84 = U32(p, 84);
    value88 = U32(p, 88);
    GetFloats(params, p, 92);
    GetBytes(reserved112, p, 112);
    gain = F32(p, 132);
    offset = F32(p, 136);
    GetBytes(formula, p, 140);
    GetBytes(definition2, p, 396);
    mathDefinitionValue = U32(p, 652);
    mathStoredFlag = U32(p, 656);
    GetBytes(reserved660, p, 660);
    mathClass = I16(p, 662);
    GetBytes(reserved664, p, 664);
}

void tagZOZ_MEASURE::Write(BYTE* p) const {
    PutBytes(p, 0, name);
    PutBytes(p, 20, unit);
    PutU32(p, 30, value30);
    PutU32(p, 34, value34);
    PutU32(p, 38, value38);
    PutU32(p, 42, value42);
    PutBytes(p, 46, reserved46);
    PutI16(p, 62, smoothingPasses);
    PutI16(p, 64, sensorType);
    PutI16(p, 66, secondSensorCode);
    PutI16(p, 68, kind);
    PutI16(p, 70, frequencyCode);
    PutU32(p, 72, sampleCount);
    PutU32(p, 76, value76);
    PutU32(p, 80, value80);
    PutU32(p, 84, value84);
    PutU32(p, 88, value88);
    PutFloats(p, 92, params);
    PutBytes(p, 112, reserved112);
    PutF32(p, 132, gain);
    PutF32(p, 136, offset);
    PutBytes(p, 140, formula);
    PutBytes(p, 396, definition2);
    PutU32(p, 652, mathDefinitionValue);
    PutU32(p, 656, mathStoredFlag);
    PutBytes(p, 660, reserved660);
    PutI16(p, 662, mathClass);
    PutBytes(p, 664, reserved664);
}

void tagZOZ_MEASURE_EXT::Read(const BYTE* p) {
    GetBytes(bytes, p, 0);
}
void tagZOZ_MEASURE_EXT::Write(BYTE* p) const {
    PutBytes(p, 0, bytes);
}

// Unlike the current measure record, the older layout keeps its parameter block at 58 as raw
// bytes, not as floats, and stores the frequency code minus one at 46.
void tagZOZ_OLDMEASURE::Read(const BYTE* p) {
    GetBytes(name, p, 0);
    GetBytes(unit, p, 20);
    value30 = U16(p, 30);
    value32 = U16(p, 32);
    GetBytes(unused34, p, 34);
    sensorType = I16(p, 36);
    value38 = U32(p, 38);
    value42 = U32(p, 42);
    frequencyCodeLess1 = I16(p, 46);
    GetBytes(unused48, p, 48);
    value50 = U32(p, 50);
    value54 = U32(p, 54);
    GetBytes(params, p, 58);
    GetBytes(unused78, p, 78);
}

void tagZOZ_OLDMEASURE::Write(BYTE* p) const {
    PutBytes(p, 0, name);
    PutBytes(p, 20, unit);
    PutU16(p, 30, value30);
    PutU16(p, 32, value32);
    PutBytes(p, 34, unused34);
    PutI16(p, 36, sensorType);
    PutU32(p, 38, value38);
    PutU32(p, 42, value42);
    PutI16(p, 46, frequencyCodeLess1);
    PutBytes(p, 48, unused48);
    PutU32(p, 50, value50);
    PutU32(p, 54, value54);
    PutBytes(p, 58, params);
    PutBytes(p, 78, unused78);
}

// The lap record is also packed: flags at 39 and count41 at 41 are unaligned, and maxValues at
// 18..33 are four floats.
void tagZOZ_LAP::Read(const BYTE* p) {
    start = U32(p, 0);
    duration = U32(p, 4);
    minValue = F32(p, 8);
    maxValue = F32(p, 12);
    number = I16(p, 16);
    GetFloats(maxValues, p, 18);
    sampleCount = U32(p, 34);
    kind = U8(p, 38);
    flags = U16(p, 39);
    count41 = U16(p, 41);
    GetDwords(splitMarks, p, 43);
    runId = I16(p, 83);
    GetBytes(reserved85, p, 85);
    enabled = I16(p, 112);
    selected = U32(p, 114);
    lapTime = U32(p, 118);
    GetBytes(reserved122, p, 122);
}

void tagZOZ_LAP::Write(BYTE* p) const {
    PutU32(p, 0, start);
    PutU32(p, 4, duration);
    PutF32(p, 8, minValue);
    PutF32(p, 12, maxValue);
    PutI16(p, 16, number);
    PutFloats(p, 18, maxValues);
    PutU32(p, 34, sampleCount);
    PutU8(p, 38, kind);
    PutU16(p, 39, flags);
    PutU16(p, 41, count41);
    PutDwords(p, 43, splitMarks);
    PutI16(p, 83, runId);
    PutBytes(p, 85, reserved85);
    PutI16(p, 112, enabled);
    PutU32(p, 114, selected);
    PutU32(p, 118, lapTime);
    PutBytes(p, 122, reserved122);
}

void tagZOZ_LAP_EXT::Read(const BYTE* p) {
    GetBytes(bytes0, p, 0);
    histogramShown = U32(p, 100);
    GetBytes(bytes104, p, 104);
}

void tagZOZ_LAP_EXT::Write(BYTE* p) const {
    PutBytes(p, 0, bytes0);
    PutU32(p, 100, histogramShown);
    PutBytes(p, 104, bytes104);
}

// dateTime is a signed 64-bit value at the unaligned offset 557.
void tagZOZ_RUN::Read(const BYTE* p) {
    runId = I16(p, 0);
    driveGear = I32(p, 2);
    drivenGear = I32(p, 6);
    wheelCircumference = F32(p, 10);
    wheelPulses = U8(p, 14);
    value15 = U16(p, 15);
    value17 = U16(p, 17);
    GetBytes(text19, p, 19);
    GetBytes(name, p, 64);
    GetBytes(notes, p, 104);
    GetBytes(text354, p, 354);
    value504 = I16(p, 504);
    runType = U8(p, 506);
    GetDwords(values507, p, 507);
    GetFloats(values535, p, 535);
    value547 = U32(p, 547);
    GetBytes(values551, p, 551);
    value553 = U32(p, 553);
    dateTime = I64(p, 557);
    GetFloats(values565, p, 565);
    value605 = U8(p, 605);
    skyType = U8(p, 606);
    windSpeed = F32(p, 607);
    windDirection = I16(p, 611);
    GetFloats(values613, p, 613);
    tempAir = F32(p, 621);
    humidity = F32(p, 625);
    pressure = F32(p, 629);
    correctedAir = F32(p, 633);
    correctedAltitude = F32(p, 637);
    ratioAirDensity = F32(p, 641);
    dewPoint = F32(p, 645);
    value649 = U32(p, 649);
    GetBytes(text653, p, 653);
    GetBytes(weatherNotes, p, 803);
    GetBytes(text953, p, 953);
    GetBytes(text1103, p, 1103);
    GetDwords(values1253, p, 1253);
    GetFloats(values1261, p, 1261);
    GetDwords(values1281, p, 1281);
    GetBytes(reserved1341, p, 1341);
}

void tagZOZ_RUN::Write(BYTE* p) const {
    PutI16(p, 0, runId);
    PutI32(p, 2, driveGear);
    PutI32(p, 6, drivenGear);
    PutF32(p, 10, wheelCircumference);
    PutU8(p, 14, wheelPulses);
    PutU16(p, 15, value15);
    PutU16(p, 17, value17);
    PutBytes(p, 19, text19);
    PutBytes(p, 64, name);
    PutBytes(p, 104, notes);
    PutBytes(p, 354, text354);
    PutI16(p, 504, value504);
    PutU8(p, 506, runType);
    PutDwords(p, 507, values507);
    PutFloats(p, 535, values535);
    PutU32(p, 547, value547);
    PutBytes(p, 551, values551);
    PutU32(p, 553, value553);
    PutI64(p, 557, dateTime);
    PutFloats(p, 565, values565);
    PutU8(p, 605, value605);
    PutU8(p, 606, skyType);
    PutF32(p, 607, windSpeed);
    PutI16(p, 611, windDirection);
    PutFloats(p, 613, values613);
    PutF32(p, 621, tempAir);
    PutF32(p, 625, humidity);
    PutF32(p, 629, pressure);
    PutF32(p, 633, correctedAir);
    PutF32(p, 637, correctedAltitude);
    PutF32(p, 641, ratioAirDensity);
    PutF32(p, 645, dewPoint);
    PutU32(p, 649, value649);
    PutBytes(p, 653, text653);
    PutBytes(p, 803, weatherNotes);
    PutBytes(p, 953, text953);
    PutBytes(p, 1103, text1103);
    PutDwords(p, 1253, values1253);
    PutFloats(p, 1261, values1261);
    PutDwords(p, 1281, values1281);
    PutBytes(p, 1341, reserved1341);
}

void tagZOZ_CC::Read(const BYTE* p) {
    GetBytes(bytes, p, 0);
}
void tagZOZ_CC::Write(BYTE* p) const {
    PutBytes(p, 0, bytes);
}

// ---------------------------------------------------------------------------

SHORT ZozSampleRate(SHORT frequencyCode) {
    // Codes outside 0..kLastZozFrequencyCode give 0 Hz; inside that range the row is dereferenced
    // unchecked, so the rate table needs a row for every code there.
    if (frequencyCode < 0 || frequencyCode > kLastZozFrequencyCode) return 0;
    return static_cast<SHORT>(FindSampleRateRow(frequencyCode)->rateHz);
}

SHORT ZozSamplePeriodMs(SHORT frequencyCode) {
    // Out-of-range codes give a 32000 ms period rather than 0, so callers that divide by the
    // period never meet zero.
    if (frequencyCode < 0 || frequencyCode > kLastZozFrequencyCode) return 32000;
    return static_cast<SHORT>(FindSampleRateRow(frequencyCode)->periodMs);
}

// ByteSum fills a signed 32-bit sum; the cast keeps its bit pattern, so a negative sum becomes a
// large DWORD.
DWORD ZozByteSum(const BYTE* body, std::size_t size) {
    std::int32_t sum = 0;
    CQirGestioneUtility::ByteSum(body, size, &sum);
    return static_cast<DWORD>(sum);
}

std::uint64_t Zoz600SampleOffset(std::uint64_t measures, std::uint64_t laps, std::uint64_t runs,
                                 std::uint64_t ccs) {
    // The samples of a version-600 file start after the fixed prefix and one block per measure,
    // lap, run and cc, each of its own fixed size.
    return kZoz600MeasuresOffset + kZozBlockMMSize * measures + kZozBlockGGSize * laps +
           kZozBlockRRSize * runs + kZozBlockCCSize * ccs;
}

std::uint64_t ZozExpectedFileLength(int version, std::int64_t measures, std::int64_t laps, std::int64_t runs,
                                    std::int64_t ccs, std::uint64_t sampleDataLength) {
    // Example for version 600 with 2 measures, 1 cc, 3 laps and 1 run: (66 + 3 + 27 + 129 + 71) *
    // 32 = 9472 bytes before the samples.
    if (version >= 600)
        return static_cast<std::uint64_t>((33 * measures + 3 * ccs + 9 * laps + 129 * runs + 71) * 32) +
               sampleDataLength;
    // The division truncates, so these lengths grow in 65536-byte steps; with 3 laps and 2
    // measures (3 + 8 + 8) / 256 is 0, giving 3 * 65536 = 196608 here and 65536 for versions
    // 500..549.
    if (version >= 550)
        return static_cast<std::uint64_t>(((laps + 4 * measures + 8) / 256 + 3) * 65536) + sampleDataLength;
    if (version >= 500)
        return static_cast<std::uint64_t>(((laps + 4 * measures + 8) / 256 + 1) * 65536) + sampleDataLength;
    // Below 500 the length is linear: 2 measures and 3 laps give 1336 + 402 + 510 = 2248 plus the
    // samples.
    return static_cast<std::uint64_t>(668 * measures + 134 * laps + 510) + sampleDataLength;
}

std::uint64_t ZozNextPadBoundary(std::uint64_t position) {
    // Always moves forward: a position already on a boundary goes to the next one, so 0 gives
    // kZozPadding and kZozPadding gives twice it.
    return (position / kZozPadding + 1) * kZozPadding;
}

void AppendZozBlock(std::vector<BYTE>& out, WORD tag, const BYTE* part1, std::size_t size1, const BYTE* part2,
                    std::size_t size2) {
    tagZOZ_BLOCKHEADER block;
    block.tag = tag;
    // Every appended block is stamped with kZozCurrentVersion, whatever version the record's
    // fields were read from.
    block.version = kZozCurrentVersion;
    // The checksum is the sum of the two parts' sums; part2 may be null, which adds nothing.
    block.checksum = ZozByteSum(part1, size1) + (part2 ? ZozByteSum(part2, size2) : 0);
    std::size_t at = out.size();
    // The vector is grown before the header is written, and data() is taken after the resize,
    // since a resize may move the buffer.
    out.resize(at + tagZOZ_BLOCKHEADER::kSize + size1 + size2);
    block.Write(out.data() + at);
    std::memcpy(out.data() + at + tagZOZ_BLOCKHEADER::kSize, part1, size1);
    if (part2 && size2) std::memcpy(out.data() + at + tagZOZ_BLOCKHEADER::kSize + size1, part2, size2);
}

namespace {

template <class A, class B> void AppendPairBlock(std::vector<BYTE>& out, WORD tag, const A& a, const B& b) {
    // Both records are written back to back into one stack buffer, so the block body is the first
    // record's bytes directly followed by the second's.
    BYTE body[A::kSize + B::kSize];
    a.Write(body);
    b.Write(body + A::kSize);
    AppendZozBlock(out, tag, body, A::kSize, body + A::kSize, B::kSize);
}

template <class A> void AppendSingleBlock(std::vector<BYTE>& out, WORD tag, const A& a) {
    // A single record's body is built in a heap vector of its exact size.
    std::vector<BYTE> body(A::kSize);
    a.Write(body.data());
    AppendZozBlock(out, tag, body.data(), body.size());
}

} // namespace

std::vector<BYTE> BuildZoz600(const tagZOZ_FILE600& file, const BYTE* samples, std::size_t sampleBytes) {
    std::vector<BYTE> out;
    // Reserves the length Zoz600SampleOffset gives plus the sample bytes, the size the blocks and
    // samples are expected to fill.
    out.reserve(
        Zoz600SampleOffset(file.measures.size(), file.laps.size(), file.runs.size(), file.ccs.size()) +
        sampleBytes);
    // The order of blocks is fixed: header and run header, test info and its extension, logger
    // info, then measures, laps, runs and ccs.
    AppendPairBlock(out, kZozTagRD, file.header, file.runHeader);
    AppendPairBlock(out, kZozTagPP, file.testInfo, file.testInfoExt);
    AppendSingleBlock(out, kZozTagII, file.loggerInfo);
    // Missing extension entries are filled with default-built records, so each measure and lap
    // block has its full size even when measureExts or lapExts is shorter; extra extension entries
    // are ignored.
    static const tagZOZ_MEASURE_EXT kNoMeasureExt;
    static const tagZOZ_LAP_EXT kNoLapExt;
    for (std::size_t i = 0; i < file.measures.size(); ++i)
        AppendPairBlock(out, kZozTagMM, file.measures[i],
                        i < file.measureExts.size() ? file.measureExts[i] : kNoMeasureExt);
    for (std::size_t i = 0; i < file.laps.size(); ++i)
        AppendPairBlock(out, kZozTagGG, file.laps[i], i < file.lapExts.size() ? file.lapExts[i] : kNoLapExt);
    for (const tagZOZ_RUN& run : file.runs)
        AppendSingleBlock(out, kZozTagRR, run);
    for (const tagZOZ_CC& cc : file.ccs)
        AppendSingleBlock(out, kZozTagCC, cc);
    // The samples follow the last block with no padding; a null pointer or zero length leaves the
    // file ending at the last block.
    if (samples && sampleBytes) out.insert(out.end(), samples, samples + sampleBytes);
    return out;
}

} // namespace trelvo
