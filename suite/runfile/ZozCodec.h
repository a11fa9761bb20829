#pragma once
// The run-file codec: the layout of every version in one table, the one parser
// of what precedes the measures, and the opened file that every step reads
// from (each byte read once, samples straight into their final buffers).
//
// Versions and layouts:
//   100, 200, 320  values   header, test info, 98-byte descriptors, laps, f32 values
//   400, 450, 451  flat     header, test info, measures, laps, 16-bit samples
//   500            image    padded records, then an older logger's memory image
//   550            padded   padded records, measures 0 and 1 on 65536-byte boundaries
//   600            blocks   RD, PP, II, MM per measure, GG per lap, RR per run, CC, samples
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <initializer_list>

#include "platform/File.h"
#include "suite/runfile/RunFileRecords.h"
#include "suite/runfile/ZozBuffer.h"
#include "platform/WinTypes.h"

namespace trelvo {

class CZozImage;

// The codec's result codes; the same numbers as the analysis program's
// run-file error table.
enum ZozResult : LONG {
    kZozOk = 0,
    kZozErrorOpening = 1,
    kZozUnknownVersion = 2,
    kZozChecksumError = 3,
    kZozUnknownSignature = 4,
    kZozWrongLength = 5,
    kZozReadOnly = 6,
    kZozNameTooLong = 7,
    kZozNoLaps = 8,
    kZozNoMeasures = 9,
    kZozNoRuns = 10,
    kZozErrorWriting = 11,
    kZozGenericError = 17,
};

// Spare elements behind the raw-sample, converted-value and old-value buffers
// (always zero), and the spare bytes a sample area may lack at the file's end.
inline constexpr std::size_t kZozBufferSlack = 12500;
inline constexpr std::uint64_t kZozSampleSlackBytes = 2 * kZozBufferSlack;

enum class ZozLayout { kValues, kFlat, kImage, kPadded, kBlocks };

// Where the measures start and how far apart measures and laps lie.
struct tagZOZ_LAYOUT_INFO {
    ZozLayout layout;
    std::size_t measuresAt;
    std::size_t measureStride;
    std::size_t lapStride;
};
const tagZOZ_LAYOUT_INFO& ZozLayoutInfo(ZozLayout layout);

// Bytes of the records of the flat layout (header, test info, measures, laps).
constexpr std::uint64_t ZozFlatRecordsLength(std::uint64_t measures, std::uint64_t laps) {
    return kZoz451MeasuresOffset + tagZOZ_MEASURE::kSize * measures + tagZOZ_LAP::kSize * laps;
}

// One version and its layout. The layout chooses the reader and the writer.
struct tagZOZ_VERSION {
    WORD version;
    ZozLayout layout;
};
// The entry of a version; null for a version the suite does not read.
const tagZOZ_VERSION* FindZozVersion(int version);

// What precedes the measures.
struct tagZOZ_HEAD {
    tagZOZ_HEADER header;
    tagZOZ_RUNHEADER runHeader;
    tagZOZ_TESTINFO testInfo;
    tagZOZ_TESTINFO_EXT testInfoExt;
    tagZOZ_LOGGERINFO loggerInfo;
    const tagZOZ_VERSION* version = nullptr;
};

// The version stored at byte 2 of every layout (the RD block's version in 600).
constexpr std::size_t kZozVersionOffset = 2;
// Bytes of what precedes the measures in a layout.
std::size_t ZozHeadLength(ZozLayout layout);

// The one header parser. Error codes of the run-file operations: 2 for a
// version outside the table, 1 when the file is shorter than its head, 3 when
// a version-600 head block has a wrong byte sum (the records are read all the
// same). The version-600 main header takes the layout's version.
LONG ParseZozHead(CZozImage& image, tagZOZ_HEAD& head);
// Checks the byte sum of the version-600 block at block whose body has bodySize bytes.
bool ZozBlockSumMatches(const BYTE* block, std::size_t bodySize);
// Checks the byte sums of the RD, PP and II blocks of a version-600 head.
bool ZozHeadSumsMatch(const BYTE* bytes, std::size_t size);

// An opened run file. Bytes() reads the file from its start as far as asked
// (each byte once) and keeps what it read; ReadInto() gives a range straight
// to the caller's buffer, reading only what was not read already.
class CZozImage {
public:
    CZozImage() = default;
    CZozImage(const CZozImage&) = delete;
    CZozImage& operator=(const CZozImage&) = delete;

    // false when the file cannot be opened.
    bool Open(const std::string& path);
    // Reads bytes held in memory as if they were the file at path (not
    // copied: they must outlive the image).
    void OpenMemory(const std::vector<BYTE>& bytes, const std::string& path);
    const std::string& Path() const { return m_path; }
    std::uint64_t Length() const { return m_length; }
    bool Fits(std::uint64_t at, std::uint64_t size) const { return at <= m_length && size <= m_length - at; }
    // The bytes [at, at + size); null when they lie past the file's end or cannot be read.
    const BYTE* Bytes(std::uint64_t at, std::uint64_t size);
    // Copies [at, at + size) into dest; false past the file's end or on a read error.
    bool ReadInto(std::uint64_t at, std::uint64_t size, void* dest);

private:
    CFile m_file;
    const std::vector<BYTE>* m_memory = nullptr;
    std::string m_path;
    std::uint64_t m_length = 0;
    ZozByteBuffer m_head;
};

// Reads count 16-bit little-endian samples from the image straight into words.
bool ReadZozSamples(CZozImage& image, std::uint64_t at, std::uint64_t bytes, WORD* words);

// One stretch of 16-bit samples in a file: where it starts and its bytes.
struct tagZOZ_SAMPLE_AREA {
    std::uint64_t at = 0;
    std::uint64_t bytes = 0;
};
// The one reader of a sample area, used by every layout: the stretches are
// checked against the file's real length before anything is allocated, then
// read one after the other into words (grown, with its spare elements, when
// too short); the elements behind them are zeroed. kZozErrorOpening when a
// stretch lies past the file's end or cannot be read (words may then hold
// part of the samples).
LONG ReadZozSampleArea(CZozImage& image, std::initializer_list<tagZOZ_SAMPLE_AREA> areas, ZozWordBuffer& words);

} // namespace trelvo
