/*
 * Holds one run file in memory while a converter fills it, and writes it out. A caller sets
 * capacities, calls Allocate, sets the counts and fills the records, usually through
 * FillCommonBlocks, names the target with SetTargetFile, then calls WriteZozFile. The write clamps
 * the counts to the capacities, has the shared library lay out every block before the samples, and
 * writes that together with the samples to a temporary ".part" file. That file is checked by the
 * library's reader and then moved onto the target only if no file has taken the name meanwhile.
 * Free helpers give record defaults, text fields, BCD run dates, per-run limits and zero-padded
 * image reads.
 */
#include "download/logger/QirGestioneDatiZOZ.h"

#include <cerrno>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "download/logger/DownloadTexts.h"
#include "download/logger/ModelTables.h"
#include "download/logger/RunFileNames.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "suite/runfile/ZozReader.h"

namespace scarvon {

std::uint64_t ComputeZozLength(std::uint64_t measures, std::uint64_t laps, std::uint64_t runs,
                               std::uint64_t ccs, std::uint64_t sampleWords) {
    // The files written here are of the current version, in its block layout.
    return trelvo::ZozExpectedFileLength(trelvo::kZozCurrentVersion, static_cast<std::int64_t>(measures),
                                         static_cast<std::int64_t>(laps), static_cast<std::int64_t>(runs),
                                         static_cast<std::int64_t>(ccs), 2 * sampleWords);
}

void ClearTestInfo(trelvo::tagZOZ_TESTINFO& info) {
    info = trelvo::tagZOZ_TESTINFO{};
}

void InitZozHeader(trelvo::tagZOZ_HEADER& header) {
    header = trelvo::tagZOZ_HEADER{};
    // Every other field starts zeroed; FillCommonBlocks later overwrites this model value with the
    // fill's source kind.
    header.loggerModel = 12;
}

void InitZozRunHeader(trelvo::tagZOZ_RUNHEADER& runHeader) {
    // Bytes 40 and 41 are carried as they are.
    const BYTE keep40 = runHeader.reserved[40 - 34], keep41 = runHeader.reserved[41 - 34];
    runHeader = trelvo::tagZOZ_RUNHEADER{};
    runHeader.reserved[40 - 34] = keep40;
    runHeader.reserved[41 - 34] = keep41;
}

void InitZozMeasure(trelvo::tagZOZ_MEASURE& m) {
    m.name = {};
    m.value30 = 0;
    m.value34 = 0;
    m.value38 = 1;
    m.value42 = 0;
    m.reserved46 = {};
    m.smoothingPasses = 0;
    m.sensorType = -1;
    m.secondSensorCode = -1;
    m.kind = -1;
    m.frequencyCode = 0;
    m.sampleCount = 0;
    m.value76 = 0;
    // Stores the bit pattern of the float 100.0 in a DWORD field, not the integer 100.
    m.value80 = std::bit_cast<DWORD>(100.0f);
    m.value84 = 0;
    m.value88 = 0;
    m.gain = 1.0f;
    m.offset = 0.0f;
    m.formula = {};
    m.definition2 = {};
    m.mathDefinitionValue = 0;
    m.mathStoredFlag = 1;
    m.reserved660 = {};
    m.mathClass = 0;
    m.reserved664 = {};
}

void InitZozRun(trelvo::tagZOZ_RUN& run, std::int64_t now) {
    // Fields from +565 on are carried as they are.
    trelvo::tagZOZ_RUN fresh;
    BYTE bytes[trelvo::tagZOZ_RUN::kSize];
    run.Write(bytes);
    BYTE clean[trelvo::tagZOZ_RUN::kSize] = {};
    std::memcpy(clean + 565, bytes + 565, sizeof bytes - 565);
    platform::le::PutI64(clean, 557, now);
    fresh.Read(clean);
    run = fresh;
}

void CopyFieldText(BYTE* field, std::size_t width, const std::string& utf8, std::size_t maxBytes) {
    std::memset(field, 0, width);
    // The conversion is asked for at most min(width, maxBytes) bytes, and the field was already
    // zeroed. Example: width 40 and maxBytes 20 give at most 20 text bytes followed by 20 zeros.
    const std::string bytes =
        platform::Utf8ToCodePage(utf8, platform::FileCodePage(), std::min(width, maxBytes));
    std::size_t n = bytes.size();
    // Stop at an embedded terminator, as a C copy would.
    n = std::min(n, std::strlen(bytes.c_str()));
    std::memcpy(field, bytes.data(), n);
}

// ---------------------------------------------------------------------------

CQirGestioneDatiZOZ::CQirGestioneDatiZOZ() {
    header = trelvo::tagZOZ_HEADER{};
}

void CQirGestioneDatiZOZ::SetCapacities(int measureCap, int lapCap, int runCap, int ccCap, int sampleBytes) {
    // Negative capacities become 0, so the reserve and clamp calls below never see a negative
    // size.
    m_capMeasures = std::max(0, measureCap);
    m_capLaps = std::max(0, lapCap);
    m_capRuns = std::max(0, runCap);
    m_capCc = std::max(0, ccCap);
    m_capSampleBytes = std::max(0, sampleBytes);
}

// Both exceptions that reserve can throw are caught, and either one leaves the arrays empty. On
// success the counts return to 0 and any sample writer from an earlier conversion is dropped.
int CQirGestioneDatiZOZ::Allocate() {
    FreeArrays();
    try {
        measures.reserve(static_cast<std::size_t>(m_capMeasures));
        laps.reserve(static_cast<std::size_t>(m_capLaps));
        runs.reserve(static_cast<std::size_t>(m_capRuns));
        ccs.reserve(static_cast<std::size_t>(m_capCc));
    } catch (const std::bad_alloc&) {
        FreeArrays();
        return 0;
    } catch (const std::length_error&) {
        FreeArrays();
        return 0;
    }
    m_nMeasures = m_nLaps = m_nRuns = m_nCc = m_nWords = 0;
    // A converter that streams samples must set the writer again after each Allocate.
    m_sampleWriter = nullptr;
    return 1;
}

void CQirGestioneDatiZOZ::PrepareRecords() {
    // Example: 5000 laps against the default capacity of 4000 leave 4000; a negative count becomes
    // 0.
    m_nMeasures = std::clamp(m_nMeasures, 0, m_capMeasures);
    m_nLaps = std::clamp(m_nLaps, 0, m_capLaps);
    m_nRuns = std::clamp(m_nRuns, 0, m_capRuns);
    m_nCc = std::clamp(m_nCc, 0, m_capCc);
    // The word bound is half the byte capacity: 33554432 bytes allow 16777216 words.
    m_nWords = std::clamp(m_nWords, 0, SampleWordCapacity());
    // resize keeps the records already filled and value-initialises any added ones.
    measures.resize(static_cast<std::size_t>(m_nMeasures));
    laps.resize(static_cast<std::size_t>(m_nLaps));
    runs.resize(static_cast<std::size_t>(m_nRuns));
    ccs.resize(static_cast<std::size_t>(m_nCc));
    // The sample buffer is had at the size the conversion needs.
    if (!m_sampleWriter) samples.resize(static_cast<std::size_t>(m_nWords));
}

void CQirGestioneDatiZOZ::FreeArrays() {
    // Swapping with an empty vector releases the storage itself, which clear would keep.
    std::vector<trelvo::tagZOZ_MEASURE>().swap(measures);
    std::vector<trelvo::tagZOZ_LAP>().swap(laps);
    std::vector<trelvo::tagZOZ_RUN>().swap(runs);
    std::vector<trelvo::tagZOZ_CC>().swap(ccs);
    SampleBuffer().swap(samples);
}

// The name is stored even when refused, but only a 1 here lets WriteZozFile proceed.
int CQirGestioneDatiZOZ::SetTargetFile(const std::string& name) {
    m_targetName = name;
    m_targetSet = false;
    if (name.empty()) return kImageEmptyName;
    // The file is written whole later; a folder that is not there cannot take it.
    const platform::PathParts parts = platform::SplitPath(name);
    // A bare file name has no folder part and is accepted; only a named folder that is not there
    // is refused.
    if (!parts.dir.empty() && !platform::PathIsFolder(parts.dir)) return kImageCannotOpen;
    m_targetSet = true;
    return 1;
}

int CQirGestioneDatiZOZ::WriteZozFile() {
    m_writeError.clear();
    m_writeDiskFull = false;
    if (!m_targetSet) return kImageEmptyName;
    // The counts are clamped and the arrays sized first, so the layout and the sample area agree
    // with the header's counts.
    PrepareRecords();
    std::vector<BYTE> headerBytes;
    try {
        // The records go to the shared writer, which lays the blocks out.
        trelvo::tagZOZ_FILE600 file;
        file.header = header;
        file.runHeader = runHeader;
        file.testInfo = testInfo;
        file.testInfoExt = testInfoExt;
        file.loggerInfo = loggerInfo;
        // The vectors are swapped in rather than copied, and swapped back after the build.
        file.measures.swap(measures);
        file.laps.swap(laps);
        file.runs.swap(runs);
        file.ccs.swap(ccs);
        // Gives the bytes of every block before the sample area; their size is also the sample
        // area's offset.
        headerBytes = trelvo::BuildZoz600(file, nullptr, 0);
        file.measures.swap(measures);
        file.laps.swap(laps);
        file.runs.swap(runs);
        file.ccs.swap(ccs);
    } catch (const std::bad_alloc&) {
        m_writeError = "out of memory";
        return kZozWriteFailed;
    }
    // Written beside the target and renamed over it once whole, so the
    // target's name never holds a half-written file.
    const std::string part = RunFilePartName(m_targetName);
    m_writeNameTaken = false;
    try {
        CFile file;
        CFileException error;
        // Made new: a link or another file in its name is not written through
        // or over; whoever records it is told before it has its name.
        if (!file.OpenNew(part, m_partMade, &error)) {
            // EEXIST means a file or link already holds the ".part" name; it is reported by name
            // rather than with the system's message.
            m_writeNameTaken = error.m_lOsError == EEXIST;
            m_writeError = m_writeNameTaken ? NameInTheWayText(part) : error.GetErrorMessage();
            m_writeDiskFull = error.m_cause == CFileException::diskFull;
            return kZozWriteFailed;
        }
        file.Write(headerBytes.data(), static_cast<UINT>(headerBytes.size()));
        // The samples, little-endian: as they lie in memory on a
        // little-endian machine, else turned a piece at a time.
        const std::size_t words = samples.size();
        if (m_sampleWriter) {
            // The writer gets the open file and the sample offset; a false answer is turned into a
            // file exception so the catch below removes the part file.
            if (!m_sampleWriter(file, headerBytes.size()))
                throw CFileException(CFileException::genericException, 0, part);
        } else if constexpr (std::endian::native == std::endian::little) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(samples.data());
            for (std::size_t at = 0; at < 2 * words;) {
                // Write takes a UINT count, so the bytes go in pieces of at most 1 GiB.
                const std::size_t n = std::min<std::size_t>(2 * words - at, 1u << 30);
                file.Write(bytes + at, static_cast<UINT>(n));
                at += n;
            }
        } else {
            std::vector<BYTE> piece(65536);
            for (std::size_t at = 0; at < words;) {
                // A 64 KiB piece holds 32768 words: 100000 words go as 32768, 32768, 32768 and
                // 1696.
                const std::size_t n = std::min(words - at, piece.size() / 2);
                for (std::size_t i = 0; i < n; ++i)
                    platform::le::PutU16(piece.data(), 2 * i, samples[at + i]);
                file.Write(piece.data(), static_cast<UINT>(2 * n));
                at += n;
            }
        }
        file.Close();
    } catch (const CFileException& e) {
        m_writeError = e.GetErrorMessage();
        m_writeDiskFull = e.m_cause == CFileException::diskFull;
        // Any failure after the part file exists removes it, so no partial file is left under
        // either name.
        platform::DeleteFile(part);
        return kZozWriteFailed;
    }
    // A file the reader would refuse is not kept under the target's name.
    if (const LONG refusal = RunFileReopenRefusal(part, m_targetName)) {
        m_writeError = RunFileRefusalText(refusal);
        platform::DeleteFile(part);
        return kZozWouldNotOpen;
    }
    // The target's name is taken only while free: a file or a link that
    // appeared there meanwhile is kept, and named.
    if (!platform::MoveFileNoReplace(part, m_targetName)) {
        m_writeNameTaken = errno == EEXIST;
        m_writeError = m_writeNameTaken ? NameInTheWayText(m_targetName) : "cannot rename " + part;
        platform::DeleteFile(part);
        return kZozWriteFailed;
    }
    return 1;
}

void CQirGestioneDatiZOZ::CloseTarget() {
    // Only the flag is cleared: a later WriteZozFile returns kImageEmptyName until SetTargetFile
    // accepts a name again.
    m_targetSet = false;
}

LONG RunFileReopenRefusal(const std::string& path, const std::string& finalPath) {
    return trelvo::CheckZozFileOpens(path, finalPath);
}

std::string RunFileRefusalText(LONG code) {
    return platform::Format("The run file would not open again (error %ld: %s).\nNo ZOZ file was created.",
                            static_cast<long>(code), trelvo::ZozErrorText(code).text);
}

// ---------------------------------------------------------------------------

std::int64_t DecodeBcdDate(BYTE minuteByte, BYTE hourByte, BYTE dayByte, BYTE monthByte, BYTE yearByte) {
    // The laps of a run share their date: the last one decoded is kept, so a
    // long lap table does not ask the C library for the same local time again.
    thread_local std::uint64_t lastKey = ~0ull;
    // Keeps one date per thread. The key uses 40 bits, so its all-ones start value never matches a
    // real key.
    thread_local std::int64_t lastTime = 0;
    const std::uint64_t key = minuteByte | (hourByte << 8) | (dayByte << 16) |
                              (static_cast<std::uint64_t>(monthByte) << 24) |
                              (static_cast<std::uint64_t>(yearByte) << 32);
    if (key == lastKey) return lastTime;
    // Each nibble is a decimal digit: 0x45 becomes 4 * 10 + 5 = 45.
    const auto bcd = [](BYTE b) { return (b >> 4) * 10 + (b & 0x0F); };
    // The masks drop the high bits before decoding; for example a month byte of 0x92 is read as
    // 0x12, that is 12.
    const int minute = bcd(minuteByte & 0x7F), hour = bcd(hourByte & 0x3F), day = bcd(dayByte & 0x3F),
              month = bcd(monthByte & 0x1F), year = 2000 + bcd(yearByte);
    std::int64_t t = -1;
    // Out-of-range fields, such as an hour byte of 0x25 giving 25, skip the conversion, as does a
    // year above 2080; they and a negative conversion result take the fixed fallback below.
    if (year <= 2080 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59)
        t = platform::FromLocalFields(year, month, day, hour, minute, 0);
    if (t < 0) t = platform::FromLocalFields(2000, 1, 1, 1, 1, 0);
    lastKey = key;
    lastTime = t;
    return t;
}

BYTE LimitPerRunValue(int value, const scarvon::tagZOZ_LOGGERINFO& logger) {
    // Example: value 12345 gives 123; with limits 10 and 100 it becomes 0xFF, and 5 would become
    // 0. Without limits, that is when upper is 0 or lower is 0xFF, v is simply narrowed to a byte.
    int v = value / 100;
    const BYTE lower = logger.bytes[60], upper = logger.bytes[61];
    if (upper != 0 && lower != 0xFF) {
        if (v > upper)
            v = 0xFF;
        else if (v < lower)
            v = 0;
    }
    return static_cast<BYTE>(v);
}

long ReadImageArea(CFile& file, std::uint64_t offset, std::size_t length, ImageBuffer& out) {
    out.resize(length);
    try {
        const std::uint64_t size = file.GetLength();
        // At or past the end of the file, out is all zeros and 0 bytes count as read.
        if (offset >= size) {
            std::fill(out.begin(), out.end(), 0);
            return 0;
        }
        // Example: a 1000-byte file read at offset 900 for 256 bytes gives n = 100, returns 100,
        // and leaves bytes 100 to 255 zero.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
        file.Seek(static_cast<std::int64_t>(offset), CFile::begin);
        std::size_t total = 0;
        while (total < n) {
            UINT got =
                file.Read(out.data() + total, static_cast<UINT>(std::min<std::size_t>(n - total, 1u << 30)));
            if (got == 0) break;
            total += got;
        }
        // Bytes beyond what the file holds read as zero.
        std::fill(out.begin() + static_cast<long>(total), out.end(), 0);
        return static_cast<long>(total);
    } catch (const CFileException&) {
        // out keeps its requested length but its contents are undefined here.
        return -1;
    }
}

void FillCommonBlocks(CQirGestioneDatiZOZ& zoz, const ZozCommonFill& f) {
    namespace le = platform::le;
    // A null info, logger or config falls back to default-constructed records or zero bytes, so
    // every field below still gets a value.
    static const tagINFO_PROVA kNoInfo;
    const tagINFO_PROVA& info = f.info ? *f.info : kNoInfo;
    const BYTE* config = f.config;
    const BYTE config0 = config ? config[0] : 0, config17 = config ? config[17] : 0;
    const scarvon::tagZOZ_LOGGERINFO noLogger;
    const scarvon::tagZOZ_LOGGERINFO& logger = f.logger ? *f.logger : noLogger;
    // The counts are clamped first, so the lengths and counts written into the header match the
    // arrays.
    zoz.PrepareRecords();
    const auto m = static_cast<std::uint32_t>(zoz.m_nMeasures), l = static_cast<std::uint32_t>(zoz.m_nLaps),
               r = static_cast<std::uint32_t>(zoz.m_nRuns), c = static_cast<std::uint32_t>(zoz.m_nCc),
               w = static_cast<std::uint32_t>(zoz.m_nWords);

    trelvo::tagZOZ_HEADER& h = zoz.header;
    InitZozHeader(h);
    h.signature = trelvo::kZozTagRD;
    h.version = trelvo::kZozCurrentVersion;
    CopyFieldText(h.fileName, info.runName, f.nameBytes);
    const std::string now = platform::FormatLocalTime(platform::Clock().NowSeconds(), "%d-%m-%y %H:%M:%S");
    // The last byte of the date field is left out of the copy and so stays zero.
    CopyFieldText(h.dateText.data(), h.dateText.size() - 1, now);
    // The computed length is narrowed to a DWORD.
    h.fileLength = static_cast<DWORD>(ComputeZozLength(m, l, r, c, w));
    h.totalTime = f.totalTimeMs;
    // With w = 1000 sample words, this field gets 4000 and sampleDataLength below gets 2000.
    h.convertedLength = 4 * w;
    h.measureCount = static_cast<SHORT>(m);
    h.lapCount = static_cast<SHORT>(l);
    h.loggerMeasureCount = static_cast<SHORT>(m);
    h.mathChannelCount = 0;
    h.value104 = f.totalTimeMs;
    h.value108 = f.totalTimeMs;
    h.value112 = 0.0f;
    h.value116 = 0;
    h.speedReference = -1;
    h.loggerModel = f.sourceKind;
    h.sampleDataLength = 2 * w;
    h.bestLapNumber = f.bestLapNumber;
    h.bestLapDuration = f.bestLapTimeMs;
    h.bytes131[0] = f.laps3;
    h.bytes131[1] = f.laps4;
    h.bytes131[2] = f.byte133;
    // The sum is narrowed to a byte: config[0] = 200 gives 328, stored as 72.
    h.flags134 = static_cast<BYTE>(config0 + 128);
    h.value135 = 0xFF;
    h.loggerValue136 = logger.U16(24);
    h.loggerNumber138 = 2228736;
    h.value142 = 0xFF;
    h.loggerValue143 = logger.U32(16);
    h.bestLapRunId = static_cast<SHORT>(f.bestLapRunId);
    h.value149 = 0xFF;

    trelvo::tagZOZ_RUNHEADER& rh = zoz.runHeader;
    rh = trelvo::tagZOZ_RUNHEADER{};
    rh.loggerValue12 = logger.ModelCode();
    rh.loggerValue16 = config17;
    rh.runCount = static_cast<WORD>(r);
    rh.ccCount = static_cast<WORD>(c);

    zoz.loggerInfo.Read(logger.bytes);

    // When this is off, the test info blocks keep whatever they held before.
    if (f.fillTestInfo) {
        ClearTestInfo(zoz.testInfo);
        zoz.testInfoExt = trelvo::tagZOZ_TESTINFO_EXT{};
        CopyFieldText(zoz.testInfo.vehicle, info.vehicle);
        CopyFieldText(zoz.testInfo.track, info.track);
        CopyFieldText(zoz.testInfo.driver, info.driver);
        CopyFieldText(zoz.testInfo.testName, info.testName);
        CopyFieldText(zoz.testInfo.comment, info.comment);
        CopyFieldText(zoz.testInfoExt.championship, info.championship);
    }
}

} // namespace scarvon
