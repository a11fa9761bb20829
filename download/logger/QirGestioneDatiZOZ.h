#pragma once
// The run file of version 600 held in memory while a memory image is turned
// into it (CQirGestioneDatiZOZ), the builder's results and messages, and the
// record initialisers and fixed-block filling that the converters and the
// page-logger writer share. The builder itself, which picks the converter of
// the logger's model, is CQirGestioneIMDtoZOZ (QirGestioneIMDtoZOZ.h).
//
// The blocks are laid out by the shared run-file library's version-600 writer
// (trelvo::BuildZoz600, suite/runfile), so both programs write the one format.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "download/logger/QirGestioneIMD.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/LargeBuffer.h"
#include "suite/runfile/RunFileRecords.h"

namespace scarvon {

// Large image areas and sample buffers: filled by a read or a converter, so
// they are neither cleared first nor faulted in page by page.
using ImageBuffer = std::vector<BYTE, platform::LargeAllocator<BYTE>>;
using SampleBuffer = std::vector<WORD, platform::LargeAllocator<WORD>>;

// Results of the builder and the converters.
constexpr int kZozBuildOk = 1;
constexpr int kZozBuildFailed = 0;
// Converter results that stop the build with the "corrupted" message.
constexpr int kConvertCorruptMarks = -2;
constexpr int kConvertCorruptBlock = -3;
constexpr int kConvertEmptyRing = -4;
constexpr int kConvertBadPointers = -5;
// The image describes more records than the model's run file can hold.
constexpr int kConvertOverCapacity = -6;
// A converter could not have the memory it needs.
constexpr int kConvertNoMemory = -7;
// The run file could not be written whole.
constexpr int kZozWriteFailed = 11;
// The run file was written but the reader would refuse it: it was removed.
constexpr int kZozWouldNotOpen = 19;

// Message texts of the builder (English defaults; not formats).
inline constexpr char kMsgAllocateFailed[] = "Impossible to allocate .zoz structures.";
inline constexpr char kMsgMemoryCorrupted[] =
    "Logger memory is corrupted. Impossible to create the ZOZ file.";
inline constexpr char kMsgOverCapacity[] =
    "The logger memory holds more than a run file of this logger model can carry. No ZOZ file was created.";
inline constexpr char kMsgNoConverter[] =
    "This logger model has no run-file converter. No ZOZ file was created.";
inline constexpr char kMsgNoLaps[] = "The logger memory holds no laps. No ZOZ file was created.";
inline constexpr char kMsgWriteFailed[] = "Error writing the ZOZ file.";

// Every run file the download program writes is first written under a
// temporary name (path) and read back whole by the run-file codec's reader
// (trelvo::CheckZozFileOpens, with the opening's checks) under the name it is
// to have (finalPath). 0 when it opens, else the reader's error code; the
// text that tells the user why nothing was written.
LONG RunFileReopenRefusal(const std::string& path, const std::string& finalPath);
std::string RunFileRefusalText(LONG code);

// The length of a run file of the current version with M measures, L laps,
// R runs, C CC records and W sample words, by the run file's own length rule.
std::uint64_t ComputeZozLength(std::uint64_t measures, std::uint64_t laps, std::uint64_t runs,
                               std::uint64_t ccs, std::uint64_t sampleWords);

// Record initialisers: the defaults of a record before it is filled.
void ClearTestInfo(trelvo::tagZOZ_TESTINFO& info);
void InitZozHeader(trelvo::tagZOZ_HEADER& header);
void InitZozRunHeader(trelvo::tagZOZ_RUNHEADER& runHeader);
void InitZozMeasure(trelvo::tagZOZ_MEASURE& measure);
void InitZozRun(trelvo::tagZOZ_RUN& run, std::int64_t now);

// Copies UTF-8 text into a fixed field as bytes of the program's file code
// page (Windows-1252, or Shift-JIS under Japanese), at most
// maxBytes (the field's width when larger), zero-padded, with no terminator
// when the text fills it.
void CopyFieldText(BYTE* field, std::size_t width, const std::string& utf8, std::size_t maxBytes = SIZE_MAX);
template <std::size_t N>
void CopyFieldText(trelvo::ZozBytes<N>& field, const std::string& utf8, std::size_t maxBytes = SIZE_MAX) {
    CopyFieldText(field.data(), N, utf8, maxBytes);
}

// The run file in memory.
class CQirGestioneDatiZOZ {
public:
    CQirGestioneDatiZOZ();

    void SetCapacities(int measures, int laps, int runs, int ccs, int sampleBytes);
    // Frees any arrays, then obtains room for the four record arrays and the
    // sample buffer at the capacities. 1, or 0 without memory.
    int Allocate();
    // Sizes the arrays to the counts (each bounded by its capacity), new
    // records zero-filled; the converters call it once their counts are known.
    void PrepareRecords();
    void FreeArrays();
    // 38 empty name, 1 accepted. The file is written whole by WriteZozFile.
    int SetTargetFile(const std::string& name);
    // Lays out the counted records and samples and writes them: to a
    // temporary file beside the target, renamed over it once complete. 1
    // written; kZozWriteFailed (nothing left under the target's name) otherwise.
    int WriteZozFile();
    void CloseTarget();

    // Fixed blocks.
    trelvo::tagZOZ_HEADER header;
    trelvo::tagZOZ_RUNHEADER runHeader;
    trelvo::tagZOZ_TESTINFO testInfo;
    trelvo::tagZOZ_TESTINFO_EXT testInfoExt;
    trelvo::tagZOZ_LOGGERINFO loggerInfo;
    // Arrays, with room for the capacities while a conversion runs.
    std::vector<trelvo::tagZOZ_MEASURE> measures;
    std::vector<trelvo::tagZOZ_LAP> laps;
    std::vector<trelvo::tagZOZ_RUN> runs;
    std::vector<trelvo::tagZOZ_CC> ccs;
    SampleBuffer samples;
    // A converter that streams its samples straight into the run file sets
    // this in place of filling `samples`: it writes the 2 W bytes of the
    // sample area at the offset given; false when it could not.
    std::function<bool(CFile& file, std::uint64_t offset)> m_sampleWriter;
    // Counts: never above the capacities.
    int m_nMeasures = 0, m_nLaps = 0, m_nRuns = 0, m_nCc = 0, m_nWords = 0;
    // Capacities.
    int m_capMeasures = 250, m_capLaps = 4000, m_capRuns = 4000, m_capCc = 50, m_capSampleBytes = 33554432;

    int SampleWordCapacity() const { return m_capSampleBytes / 2; }
    const std::string& GetTargetName() const { return m_targetName; }
    // The error text of the last failed write.
    const std::string& GetWriteError() const { return m_writeError; }
    // Whether the last failed write found no space left on the device.
    bool WriteFoundDiskFull() const { return m_writeDiskFull; }
    // Whether the last failed write found its name taken (its message names it).
    bool WriteFoundNameTaken() const { return m_writeNameTaken; }
    // Told the identity of the file being written ("<name>.part") as soon as
    // it exists; a false answer (errno set) ends the write.
    std::function<bool(const platform::FileIdentity&)> m_partMade;

private:
    std::string m_targetName;
    bool m_targetSet = false;
    std::string m_writeError;
    bool m_writeDiskFull = false;
    bool m_writeNameTaken = false;
};

// Fills "RD", "II" and "PP" as the three converters share it, after sizing
// the arrays to the counts (PrepareRecords). config is the
// image's configuration block (at least 18 bytes).
struct ZozCommonFill {
    const tagINFO_PROVA* info = nullptr;
    const scarvon::tagZOZ_LOGGERINFO* logger = nullptr;
    const BYTE* config = nullptr;
    BYTE sourceKind = 11;
    std::size_t nameBytes = 40;
    DWORD totalTimeMs = 0;
    WORD bestLapNumber = 0;
    DWORD bestLapTimeMs = 0;
    WORD bestLapRunId = 0;
    BYTE byte133 = 0;
    BYTE laps3 = 0, laps4 = 0;
    bool fillTestInfo = true;
};
void FillCommonBlocks(CQirGestioneDatiZOZ& zoz, const ZozCommonFill& fill);

// The run date of the block and record-area loggers: minute, hour, day,
// month, year - 2000 in BCD; 1 January 2000 01:01:00 local when not a date.
std::int64_t DecodeBcdDate(BYTE minute, BYTE hour, BYTE day, BYTE month, BYTE year);

// The per-run byte of the run record: value / 100 bounded by the logger
// record's limit bytes at +60 (lower) and +61 (upper).
BYTE LimitPerRunValue(int value, const scarvon::tagZOZ_LOGGERINFO& logger);

// Reads length bytes of the image at offset into out (resized to length);
// bytes beyond the end of the file are zero. The number of bytes read, or -1.
long ReadImageArea(CFile& file, std::uint64_t offset, std::size_t length, ImageBuffer& out);

} // namespace scarvon
