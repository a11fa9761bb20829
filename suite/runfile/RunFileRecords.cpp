/*
 * Turns the run file's fixed records into bytes and back, and assembles version-600 files from
 * them. Each record type has a static Fields that hands its members, in file order, to a visitor.
 * FieldReader, FieldWriter and FieldSizer are the three visitors, so a single field list drives
 * reading, writing and the compile-time check against each record's kSize. Around the records sit
 * the helpers a codec needs: sample rates by frequency code, the block byte sum, each version's
 * expected file length, and BuildZoz600, which writes tagged, summed blocks followed by the raw
 * samples.
 */
#include "suite/runfile/RunFileRecords.h"

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "suite/runfile/SampleRates.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

using namespace platform::le;

// Tells std::array fields from scalars, so arrays are walked element by element.
template <class T> struct IsArray : std::false_type {};
template <class E, std::size_t N> struct IsArray<std::array<E, N>> : std::true_type {};
// Byte fields (texts, reserved and carried bytes) are copied as they stand.
template <class T> struct IsByteArray : std::false_type {};
// Arrays of BYTE skip the element walk and are copied in one memcpy, since a single byte has no
// order to convert.
template <std::size_t N> struct IsByteArray<std::array<BYTE, N>> : std::true_type {};

// Bytes a field takes in the file: fixed-width integers and floats their
// width, arrays their elements'.
template <class T> constexpr std::size_t FieldWidth() {
    // Nested arrays recurse: std::array<std::array<std::int16_t, 4>, 3> takes 3 * 4 * 2 = 24
    // bytes.
    if constexpr (IsArray<T>::value)
        return std::tuple_size_v<T> * FieldWidth<typename T::value_type>();
    else
        return sizeof(T);
}

// Reads the fields one after the other from p.
class FieldReader {
public:
    // The reader takes ZozFieldBytes<Record>() bytes from p, one field after another, so p must
    // hold at least that many.
    explicit FieldReader(const BYTE* p) : m_p(p) {}
    template <class T> void operator()(T& field) {
        if constexpr (IsByteArray<T>::value) {
            std::memcpy(field.data(), m_p + m_at, field.size());
            m_at += field.size();
        } else if constexpr (IsArray<T>::value) {
            for (auto& element : field)
                (*this)(element);
        } else {
            // Scalars go through the platform::le loader matching their exact type, and the cursor
            // then moves past the field's width.
            field = Load<T>();
            m_at += sizeof(T);
        }
    }

private:
    // Only these seven types have a file form; a field of any other type stops compilation at the
    // static_assert.
    template <class T> T Load() const {
        if constexpr (std::is_same_v<T, float>) return F32(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::uint8_t>) return U8(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::uint16_t>) return U16(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::int16_t>) return I16(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::uint32_t>) return U32(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::int32_t>) return I32(m_p, m_at);
        else if constexpr (std::is_same_v<T, std::int64_t>) return I64(m_p, m_at);
        else static_assert(sizeof(T) == 0, "a field type without a file form");
    }

    const BYTE* m_p;
    // Offset of the next field from p, starting at 0 for each record.
    std::size_t m_at = 0;
};

// Writes the fields one after the other to p.
class FieldWriter {
public:
    // Mirrors FieldReader with the same visit order and widths, so a record that is written and
    // read back gives the same fields.
    explicit FieldWriter(BYTE* p) : m_p(p) {}
    template <class T> void operator()(const T& field) {
        if constexpr (IsByteArray<T>::value) {
            std::memcpy(m_p + m_at, field.data(), field.size());
            m_at += field.size();
        } else if constexpr (IsArray<T>::value) {
            for (const auto& element : field)
                (*this)(element);
        } else {
            Store(field);
            m_at += sizeof(T);
        }
    }

private:
    // The same seven types as Load, each stored through its platform::le writer at the cursor.
    template <class T> void Store(T v) const {
        if constexpr (std::is_same_v<T, float>) PutF32(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::uint8_t>) PutU8(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::uint16_t>) PutU16(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::int16_t>) PutI16(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::uint32_t>) PutU32(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::int32_t>) PutI32(m_p, m_at, v);
        else if constexpr (std::is_same_v<T, std::int64_t>) PutI64(m_p, m_at, v);
        else static_assert(sizeof(T) == 0, "a field type without a file form");
    }

    BYTE* m_p;
    std::size_t m_at = 0;
};

// Sums the fields' widths: the record's size in the file.
struct FieldSizer {
    std::size_t bytes = 0;
    // Adds up widths without reading the values, which lets ZozFieldBytes run at compile time.
    template <class T> constexpr void operator()(const T&) { bytes += FieldWidth<T>(); }
};

// Sizes a value-initialised record through its Fields. The static_asserts below compare this sum
// with each record's kSize, so a field added to Fields without kSize following, or the reverse,
// fails to compile.
template <class Record> constexpr std::size_t ZozFieldBytes() {
    const Record record{};
    FieldSizer sizer;
    Record::Fields(record, sizer);
    return sizer.bytes;
}

template <class Record> void ReadZozFields(Record& record, const BYTE* p) {
    // Each call starts a fresh visitor at offset 0 of p.
    Record::Fields(record, FieldReader(p));
}

template <class Record> void WriteZozFields(const Record& record, BYTE* p) {
    Record::Fields(record, FieldWriter(p));
}

} // namespace

std::string ZozFixedText(const BYTE* field, std::size_t size, platform::CodePage codePage) {
    return platform::ReadFixedField(field, size, codePage);
}

void SetZozFixedText(BYTE* field, std::size_t size, std::string_view utf8, platform::CodePage codePage) {
    platform::WriteFixedField(field, size, utf8, codePage);
}

// ---------------------------------------------------------------------------

static_assert(ZozFieldBytes<tagZOZ_BLOCKHEADER>() == tagZOZ_BLOCKHEADER::kSize);
static_assert(ZozFieldBytes<tagZOZ_HEADER>() == tagZOZ_HEADER::kSize);
static_assert(ZozFieldBytes<tagZOZ_RUNHEADER>() == tagZOZ_RUNHEADER::kSize);
static_assert(ZozFieldBytes<tagZOZ_TESTINFO>() == tagZOZ_TESTINFO::kSize);
static_assert(ZozFieldBytes<tagZOZ_TESTINFO_EXT>() == tagZOZ_TESTINFO_EXT::kSize);
static_assert(ZozFieldBytes<tagZOZ_LOGGERINFO>() == tagZOZ_LOGGERINFO::kSize);
static_assert(ZozFieldBytes<tagZOZ_MEASURE>() == tagZOZ_MEASURE::kSize);
static_assert(ZozFieldBytes<tagZOZ_MEASURE_EXT>() == tagZOZ_MEASURE_EXT::kSize);
static_assert(ZozFieldBytes<tagZOZ_OLDMEASURE>() == tagZOZ_OLDMEASURE::kSize);
static_assert(ZozFieldBytes<tagZOZ_LAP>() == tagZOZ_LAP::kSize);
static_assert(ZozFieldBytes<tagZOZ_LAP_EXT>() == tagZOZ_LAP_EXT::kSize);
static_assert(ZozFieldBytes<tagZOZ_RUN>() == tagZOZ_RUN::kSize);
static_assert(ZozFieldBytes<tagZOZ_CC>() == tagZOZ_CC::kSize);

// Each record's Read and Write only pass the record to the shared visitors, so its layout lives in
// its Fields alone.
void tagZOZ_BLOCKHEADER::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_BLOCKHEADER::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_HEADER::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_HEADER::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_RUNHEADER::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_RUNHEADER::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_TESTINFO::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_TESTINFO::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_TESTINFO_EXT::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_TESTINFO_EXT::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_LOGGERINFO::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_LOGGERINFO::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_MEASURE::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_MEASURE::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_MEASURE_EXT::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_MEASURE_EXT::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_OLDMEASURE::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_OLDMEASURE::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_LAP::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_LAP::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_LAP_EXT::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_LAP_EXT::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_RUN::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_RUN::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

void tagZOZ_CC::Read(const BYTE* p) {
    ReadZozFields(*this, p);
}

void tagZOZ_CC::Write(BYTE* p) const {
    WriteZozFields(*this, p);
}

// ---------------------------------------------------------------------------

SHORT ZozSampleRate(SHORT frequencyCode) {
    // Codes outside 0..kLastZozFrequencyCode give rate 0, which adds nothing to the rate sums of
    // ZozDeriveHeaderValues.
    if (frequencyCode < 0 || frequencyCode > kLastZozFrequencyCode) return 0;
    return static_cast<SHORT>(FindSampleRateRow(frequencyCode)->rateHz);
}

SHORT ZozSamplePeriodMs(SHORT frequencyCode) {
    // Out-of-range codes give a 32000 ms period rather than 0.
    if (frequencyCode < 0 || frequencyCode > kLastZozFrequencyCode) return 32000;
    return static_cast<SHORT>(FindSampleRateRow(frequencyCode)->periodMs);
}

DWORD ZozByteSum(const BYTE* body, std::size_t size) {
    // The bytes added unsigned, wrapped to 32 bits (the file's block sum).
    std::uint32_t sum = 0;
    // A null body sums to 0 whatever size says.
    if (!body) return 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += body[i];
    return sum;
}

std::uint64_t Zoz600SampleOffset(std::uint64_t measures, std::uint64_t laps, std::uint64_t runs,
                                 std::uint64_t ccs) {
    // Where the samples begin: after the fixed blocks come one block per measure, lap, run and CC,
    // in the order BuildZoz600 appends them.
    return kZoz600MeasuresOffset + kZozBlockMMSize * measures + kZozBlockGGSize * laps +
           kZozBlockRRSize * runs + kZozBlockCCSize * ccs;
}

std::uint64_t ZozExpectedFileLength(int version, std::int64_t measures, std::int64_t laps, std::int64_t runs,
                                    std::int64_t ccs, std::uint64_t sampleDataLength) {
    // Version 600 counts 32-byte units: a lone measure gives (33 + 71) * 32 = 3328 bytes before
    // the samples.
    if (version >= 600)
        return static_cast<std::uint64_t>((33 * measures + 3 * ccs + 9 * laps + 129 * runs + 71) * 32) +
               sampleDataLength;
    if (version >= 550)
        return static_cast<std::uint64_t>(((laps + 4 * measures + 8) / 256 + 3) * 65536) + sampleDataLength;
    if (version >= 500)
        return static_cast<std::uint64_t>(((laps + 4 * measures + 8) / 256 + 1) * 65536) + sampleDataLength;
    // Flat layout before version 500: 2 measures and 3 laps give 1336 + 402 + 510 = 2248 bytes
    // before the samples.
    return static_cast<std::uint64_t>(668 * measures + 134 * laps + 510) + sampleDataLength;
}

std::uint64_t ZozNextPadBoundary(std::uint64_t position) {
    // The result always lies strictly past position: 0 gives kZozPadding, and kZozPadding itself
    // gives 2 * kZozPadding.
    return (position / kZozPadding + 1) * kZozPadding;
}

void AppendZozBlock(std::vector<BYTE>& out, WORD tag, const BYTE* part1, std::size_t size1, const BYTE* part2,
                    std::size_t size2) {
    tagZOZ_BLOCKHEADER block;
    block.tag = tag;
    block.version = kZozCurrentVersion;
    // The sum covers both body parts, wrapping at 32 bits, and leaves out the block header itself.
    block.checksum = ZozByteSum(part1, size1) + (part2 ? ZozByteSum(part2, size2) : 0);
    std::size_t at = out.size();
    // The vector grows once for the header and both parts, and the header is written into its slot
    // ahead of the body.
    out.resize(at + tagZOZ_BLOCKHEADER::kSize + size1 + size2);
    block.Write(out.data() + at);
    std::memcpy(out.data() + at + tagZOZ_BLOCKHEADER::kSize, part1, size1);
    // The second part is optional: a null pointer or zero size appends only part1.
    if (part2 && size2) std::memcpy(out.data() + at + tagZOZ_BLOCKHEADER::kSize + size1, part2, size2);
}

namespace {

template <class A, class B> void AppendPairBlock(std::vector<BYTE>& out, WORD tag, const A& a, const B& b) {
    // Both records are written into one stack buffer and passed as two parts, so the block body is
    // A then B under a single sum.
    BYTE body[A::kSize + B::kSize];
    a.Write(body);
    b.Write(body + A::kSize);
    AppendZozBlock(out, tag, body, A::kSize, body + A::kSize, B::kSize);
}

template <class A> void AppendSingleBlock(std::vector<BYTE>& out, WORD tag, const A& a) {
    // A single record is written to a buffer of its kSize and appended as a one-part block.
    std::vector<BYTE> body(A::kSize);
    a.Write(body.data());
    AppendZozBlock(out, tag, body.data(), body.size());
}

} // namespace

std::vector<BYTE> BuildZoz600(const tagZOZ_FILE600& file, const BYTE* samples, std::size_t sampleBytes) {
    std::vector<BYTE> out;
    // Reserves the length Zoz600SampleOffset gives for these counts plus the samples.
    out.reserve(
        Zoz600SampleOffset(file.measures.size(), file.laps.size(), file.runs.size(), file.ccs.size()) +
        sampleBytes);
    // The block order is fixed: RD holds the header and run header, PP the test info pair, II the
    // logger info, then one MM per measure, GG per lap, RR per run and CC per CC.
    AppendPairBlock(out, kZozTagRD, file.header, file.runHeader);
    AppendPairBlock(out, kZozTagPP, file.testInfo, file.testInfoExt);
    AppendSingleBlock(out, kZozTagII, file.loggerInfo);
    // A measure or lap without an ext record gets a default-constructed one, so each MM and GG
    // block keeps its full size.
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
    // The samples follow the last block as they are, with no block header or sum.
    if (samples && sampleBytes) out.insert(out.end(), samples, samples + sampleBytes);
    return out;
}

} // namespace trelvo
