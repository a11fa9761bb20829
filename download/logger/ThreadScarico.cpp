/*
 * Runs a logger download on the worker thread. DownloadThreadProc builds a CThreadScarico over its
 * own copy of the runs. RunDownload waits for the logger, reads its identification record and
 * dispatches on the model's download method to a block-image, record-area, run-header or page-file
 * routine. Block and area reads share ReadAreaBlocks, which sends a begin command, then one
 * 256-byte request and pipe read per block, then an end command; the page file is read through a
 * 17-slot page ring. Every routine returns a kWorker code, which is kept in g_lastWorkerResult and
 * then mapped into the status record. A model-301 download first publishes its lap-table geometry
 * in g_lapEntries and g_lapAddress.
 */
#include "download/logger/ThreadScarico.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "download/foundations/DbQir.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneIMD.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

// The worker's result for downloaded data that could not be written: a full
// disk is told as such.
int NotSavedResult(int osError) {
    // Both a full disk and an exhausted disk quota count as a full disk. Any other error,
    // including 0 when none was reported, becomes kWorkerNotSaved.
    return osError == ENOSPC || osError == EDQUOT ? kWorkerDiskFull : kWorkerNotSaved;
}

// The downloaded image written to path: kWorkerOk, else why not.
int SaveDownloadedImage(const std::string& path, const BYTE* buffer, std::size_t length) {
    int osError = 0;
    // osError starts at 0, so a failed save that reports no OS error still maps to
    // kWorkerNotSaved.
    return SaveMemoryImage(path, buffer, length, &osError) == 1 ? kWorkerOk : NotSavedResult(osError);
}

// WaitForLogger sleeps 1000 ms after each failed try, so it gives up after about 30 seconds.
constexpr int kLoggerWaitTries = 30;
constexpr std::size_t kBlock = 256;
// Record-area buffers.
constexpr std::size_t kRecordAreaBytes = kRecordImageRecordCount * 64; // 1280000
constexpr std::size_t kSampleAreaBytes = 0x800000;                     // 8 MB
constexpr std::size_t kNamesBufferBytes = 8192;
constexpr std::size_t kRecordImageFixed = 0x150006;
// Page file.
constexpr DWORD kMaxPages = 512;
// Slot 0 holds the page carried over from the previous cycle, slots 1 to 16 hold the pages read in
// this cycle.
constexpr int kRingSlots = 17;
constexpr DWORD kPagePauseMs = 3;

// Zero until a method-5 download stores its geometry; read back by GetLastLapTableGeometry.
std::atomic<DWORD> g_lapEntries{0}, g_lapAddress{0};
// Stays -1 until the first download ends.
std::atomic<int> g_lastWorkerResult{-1};

void StartImage(BYTE* image, const tagZOZ_LOGGERINFO& record) {
    // "IMD" together with its terminating NUL fills the first 4 bytes.
    std::memcpy(image, "IMD", 4);
    platform::le::PutU32(image, 4, kImageVersion);
    std::memcpy(image + kImageInfoOffset, record.bytes, kLoggerInfoSize);
}

std::string PartialPath(const std::string& path) {
    return path + kPartialImageSuffix;
}

// A new download of this image begins: neither a finished image of an
// earlier download nor its partial data may pass for this one's.
void ForgetEarlierImage(const std::string& path) {
    platform::DeleteFile(path);
    platform::DeleteFile(PartialPath(path));
}

// Stops an area read and sends the end command.
void EndAreaRead() {
    SendLoggerCommand(14, kSubEndAreaRead, 0, 0, 0, 0, 0, 0);
}

// Whether the window at 0xE000 of a page holds 256 erased words in a row.
bool PageEndsData(const BYTE* page) {
    // Counts consecutive 0xFFFF words, resetting on any other word. The window covers bytes 0xE000
    // to 0xE3FF, so a page must be at least that long. It returns as soon as 256 erased words are
    // seen.
    int run = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        const std::size_t at = 0xE000 + 2 * i;
        run = (page[at] == 0xFF && page[at + 1] == 0xFF) ? run + 1 : 0;
        if (run >= 256) return true;
    }
    return false;
}

// Reads the blocks of the area the last begin command opened, one request and
// one pipe read each, block k (from 1) while it ends within byteCount, into
// destination + (k - 1) * kBlock; blockRead(k) follows each block read. Stops
// at a cancel request, a time-out request or a failed request or read: the
// result is kWorkerOk or why it stopped (a time-out request seen at the end
// wins), and readError tells a failed request or read.
template <class BlockRead>
int ReadAreaBlocks(std::uint64_t byteCount, BYTE* destination, CThreadDwldMsg& status, bool& readError,
                   BlockRead blockRead) {
    int result = kWorkerOk;
    readError = false;
    // Reads only whole blocks. For example, a byteCount of 1000 reads blocks 1 to 3 (768 bytes),
    // and the last 232 bytes are never requested.
    for (std::uint64_t k = 1; k * kBlock <= byteCount; ++k) {
        if (status.GetCancelRequest() != 0) {
            result = kWorkerCancelled;
            break;
        }
        if (status.GetTimeoutRequest() != 0) {
            result = kWorkerTimedOut;
            break;
        }
        // The request carries address k * 256 with bit 0x800000 set and a length of 256.
        if (!SendLoggerCommand(12, 1, static_cast<DWORD>(k * kBlock) | 0x800000, 256, 0, 0, 0, 0)) {
            result = kWorkerBlockRequestFailed;
            readError = true;
            break;
        }
        if (ReadPipe81(destination + (k - 1) * kBlock, kBlock) == -1) {
            result = kWorkerBlockReadFailed;
            readError = true;
            break;
        }
        blockRead(k);
    }
    // A time-out request still pending here overrides any other outcome, whether cancel, failed
    // read or success; readError stays as set.
    if (status.GetTimeoutRequest() != 0) result = kWorkerTimedOut;
    return result;
}

} // namespace

LapTableGeometry LapTableGeometryForFirmware(DWORD firmware) {
    // Examples: firmware 0x1300 gives {0, 0}, 0x1312 gives {1995, 0x0D40}, and 0x1400 gives {1976,
    // 0x1200}.
    if (firmware < 0x1310) return {};
    if (firmware <= 0x1313) return {1995, 0x0D40};
    return {1976, 0x1200};
}

LapTableGeometry GetLastLapTableGeometry() {
    return {g_lapEntries.load(), g_lapAddress.load()};
}

int DownloadThreadProc(CThreadDwldMsg& status, std::vector<CInfoRun> runs) {
    tagZOZ_LOGGERINFO record;
    CThreadScarico worker(std::move(runs));
    // Set before any logger work, so the poller can tell that the thread has started.
    status.SetWorkerStarted(1);
    int result;
    try {
        result = worker.RunDownload(status, record);
    } catch (const std::bad_alloc&) {
        CloseLoggerDevice();
        result = kWorkerFailed;
    }
    // Kept before the record's result, so a poller that sees the result sees it too.
    g_lastWorkerResult.store(result);
    RecordWorkerResult(status, result);
    // The real outcome is reported through the record and GetLastWorkerResult, never through this
    // return value.
    return 1;
}

int GetLastWorkerResult() {
    return g_lastWorkerResult.load();
}

int WaitForLogger(CThreadDwldMsg& status) {
    CloseLoggerDevice();
    for (int i = 0; i < kLoggerWaitTries; ++i) {
        // TakeCancelRequest acknowledges the request, and only the value 1 stops the wait. It is
        // checked before each driver check, so a cancel takes effect within about a second.
        if (status.TakeCancelRequest() == 1) return 2;
        if (CheckUsbDriver()) return 1;
        Sleep(1000);
    }
    return 0;
}

int CThreadScarico::RunDownload(CThreadDwldMsg& status, tagZOZ_LOGGERINFO& record) {
    switch (WaitForLogger(status)) {
    case 0:
        return kWorkerNoLogger;
    case 2:
        return kWorkerCancelled;
    default:
        break;
    }
    const DWORD model = ReadLoggerHeader(record);
    // The index is published before the model check, so it is set even when no model is
    // identified.
    status.SetCurrentIndex(static_cast<LONG>(record.LoggerId()));
    if (model == 0) {
        CloseLoggerDevice();
        return kWorkerNoLogger;
    }
    const std::string folder = AppDir();
    const std::string imagePath = platform::JoinPath(folder, kImageFileName);
    int result = kWorkerMethodNotHandled;
    switch (GetModelDownloadMethod(static_cast<LONG>(record.ModelCode()))) {
    case 1:
    case 2:
    case 4:
        result = kWorkerNoDownload;
        break;
    case 3:
        result = record.MemoryKind() == 8 ? DownloadBlockImage48(record, imagePath, status) : kWorkerOk;
        break;
    case 5: {
        const LapTableGeometry geometry = LapTableGeometryForFirmware(record.Firmware());
        // Firmware below 0x1310 has no known lap table.
        if (geometry.entries == 0) {
            result = kWorkerFirmwareTooOld;
            break;
        }
        // Stored before the download, so the converter can read this download's geometry.
        g_lapEntries.store(geometry.entries);
        g_lapAddress.store(geometry.loggerAddress);
        result = DownloadBlockImage301(record, imagePath, status);
        break;
    }
    case 7:
        result = DownloadRecordAreaImage(record, imagePath, status);
        break;
    case 8: {
        // One memory-header read per queued run; the last one's result stands.
        result = kWorkerOk;
        // Each run gets its own copy of the record, with the model written at offset 4 and the id
        // at offset 16, and progress restarts at 0. An empty queue leaves the result at kWorkerOk.
        for (const CInfoRun& run : m_runs) {
            tagZOZ_LOGGERINFO copy = record;
            copy.PutU32(4, static_cast<DWORD>(run.m_loggerModel));
            copy.PutU32(16, static_cast<DWORD>(run.m_loggerId));
            status.SetCurrentIndex(run.m_loggerId);
            status.SetProgress(0);
            result = DownloadRunHeader(copy, MakeRunImdPath(folder, run), status);
        }
        break;
    }
    case 9:
        result = DownloadMemoryImage(record, platform::JoinPath(folder, kPageFileName), status);
        break;
    default:
        result = kWorkerMethodNotHandled;
        break;
    }
    // Every path past the header read ends here, so the device is closed whatever the method
    // returned.
    CloseLoggerDevice();
    return result;
}

int DownloadImdFile(const tagZOZ_LOGGERINFO& record, const std::string& path, DWORD dataSize,
                    CThreadDwldMsg& status) {
    // The earlier image is removed even when the status word below ends the download early, so an
    // empty or failing logger leaves no image behind.
    ForgetEarlierImage(path);
    // The image holds the data, the memory offset in front of it and the time stamp behind it.
    const std::size_t imageSize =
        static_cast<std::size_t>(dataSize) + kImageMemoryOffset + kImageTimeStampSize;
    CBufferTmp image(imageSize);
    StartImage(image.buffer(), record);

    const DWORD word = ReadLoggerStatusWord();
    std::uint64_t limit;
    if (word == 0x80000000u) return kWorkerFailed;
    if (word == 0) return kWorkerMemoryEmpty;
    // All ones means the whole dataSize. Any other word is rounded up to the next 256 boundary and
    // capped at dataSize: 0x1234 gives 0x1300, and 0x1300 gives 0x1400.
    if (word == 0xFFFFFFFFu)
        limit = dataSize;
    else
        limit = std::min<std::uint64_t>((static_cast<std::uint64_t>(word) | 0xFF) + 1, dataSize);

    if (!SendLoggerCommand(14, kSubBeginSampleArea, 0, 0, 0, 0, 0, 0)) return kWorkerStartFailed;
    bool readError = false;
    std::uint64_t read = 0;
    const int result =
        ReadAreaBlocks(limit, image.buffer() + kImageMemoryOffset, status, readError, [&](std::uint64_t k) {
            read = k * kBlock;
            // k * 25600 / dataSize equals 100 × bytes read / dataSize. For example, dataSize 65536
            // and k = 128 give 50.
            status.SetProgress(static_cast<LONG>(k * 25600 / dataSize));
        });
    if (readError) return result; // nothing is written
    // The end command is sent only when the loop ended by completion, cancel or time-out, never
    // after a failed request or read.
    EndAreaRead();
    // The time stamp right after the last block read.
    MakeDownloadTimeStamp(image.buffer() + kImageMemoryOffset + read);
    if (result != kWorkerOk) {
        // Cancelled or stopped: the blocks read are kept, but not as an image.
        SaveMemoryImage(PartialPath(path), image.buffer(), image.size());
        return result;
    }
    return SaveDownloadedImage(path, image.buffer(), image.size());
}

int DownloadBlockImage48(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status) {
    return DownloadImdFile(record, path, kBlockImageSize48, status);
}

int DownloadBlockImage301(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status) {
    return DownloadImdFile(record, path, kBlockImageSize301, status);
}

int ReadMemoryArea(DWORD subCommand, std::uint64_t byteCount, BYTE* destination, std::size_t capacity,
                   CThreadDwldMsg& status, MemoryAreaSizes& sizes) {
    if (!destination) return kWorkerFailed;
    // The area must fit the buffer it goes to, whatever the logger reports.
    if (byteCount / kBlock * kBlock > capacity) return kWorkerFailed;
    if (!SendLoggerCommand(14, subCommand, 0, 0, 0, 0, 0, 0)) return kWorkerStartFailed;
    bool readError = false;
    const int result = ReadAreaBlocks(byteCount, destination, status, readError, [&](std::uint64_t) {
        // value[4] accumulates bytes read, and callers reset it between areas. value[3] is the
        // total used for percentages; a total of 0 makes the comparison false, so progress shows
        // 100 and there is no division by zero.
        sizes.value[4] += kBlock;
        const std::uint64_t total = sizes.value[3];
        status.SetProgress(sizes.value[4] < total ? static_cast<LONG>(sizes.value[4] * 100 / total) : 100);
    });
    if (!readError) EndAreaRead();
    return result;
}

void DecodeNames(const BYTE* buffer, std::size_t size, DWORD entrySize, std::string names[50],
                 std::string& racer) {
    // Entries 0 to 49 are names, and entry 50 is the racer.
    for (std::size_t i = 0; i <= 50; ++i) {
        std::string text;
        bool valid = false;
        const std::size_t at = i * entrySize;
        // An entry needs its 2-byte head inside the buffer; an entrySize of 0 makes every entry
        // invalid.
        if (entrySize > 0 && at + 2 <= size) {
            const std::size_t length = buffer[at];
            const BYTE check = buffer[at + 1];
            if (length == 0) {
                valid = true;
            } else if (length <= entrySize && at + 2 + (length - 1) <= size) {
                text.assign(reinterpret_cast<const char*>(buffer + at + 2), length - 1);
                valid = ByteSum8(buffer + at + 2, static_cast<DWORD>(length - 1)) == check;
            }
        }
        // For example, an invalid entry 7 becomes "No Name #07", and an invalid entry 50 becomes
        // "Racer".
        if (!valid) text = i < 50 ? platform::Format("No Name #%02d", static_cast<int>(i)) : "Racer";
        // A name ends at its first NUL, as the image keeps it.
        text = text.substr(0, std::min(text.find('\0'), kRecordImageNameSize - 1));
        if (i < 50)
            names[i] = text;
        else
            racer = text;
    }
}

int ReadNames(CThreadDwldMsg& status, std::string names[50], std::string& racer, MemoryAreaSizes& sizes,
              const MemoryRingGeometry& geometry) {
    const std::uint64_t entrySize = geometry.namesEntrySize;
    // The names area must fit the buffer, all 51 entries included.
    if (static_cast<std::uint64_t>(geometry.namesEntryCount) * entrySize > kNamesBufferBytes - 1 ||
        51 * entrySize > kNamesBufferBytes)
        return kWorkerFailed;
    std::vector<BYTE> buffer(kNamesBufferBytes, 0);
    const int result =
        ReadMemoryArea(kSubBeginNamesArea, sizes.NamesBytes(), buffer.data(), buffer.size(), status, sizes);
    if (result != kWorkerOk) return result;
    DecodeNames(buffer.data(), buffer.size(), static_cast<DWORD>(entrySize), names, racer);
    return kWorkerOk;
}

int DownloadRecordAreaImage(const tagZOZ_LOGGERINFO& record, const std::string& path,
                            CThreadDwldMsg& status) {
    ForgetEarlierImage(path);
    // Filled with 0xFF so that the records past what was read stay erased; the whole buffer goes
    // into the image.
    std::vector<BYTE> records(kRecordAreaBytes, 0xFF);
    std::vector<BYTE> samples(kSampleAreaBytes, 0);
    std::string names[50], racer;
    BYTE block[32] = {}, ring[26] = {};
    MemoryRingGeometry geometry;
    MemoryAreaSizes sizes;

    int result = ReadMemoryHeaderParts(block, ring, geometry, sizes);
    // What the header reports must fit the buffers and the image.
    if (result == kWorkerOk &&
        (geometry.sampleRingLength > kSampleAreaBytes || sizes.RecordBytes() > kRecordAreaBytes ||
         sizes.SampleBytes() > kSampleAreaBytes))
        result = kWorkerFailed;
    if (result == kWorkerOk) result = ReadNames(status, names, racer, sizes, geometry);
    if (result == kWorkerOk && sizes.RecordBytes() != 0) {
        // The names read also added to value[4], so it restarts at 0 to give each area its own
        // progress.
        sizes.value[4] = 0;
        result = ReadMemoryArea(kSubBeginRecordArea, sizes.RecordBytes(), records.data(), records.size(),
                                status, sizes);
    }
    if (result == kWorkerOk && sizes.SampleBytes() != 0) {
        sizes.value[4] = 0;
        result = ReadMemoryArea(kSubBeginSampleArea, sizes.SampleBytes(), samples.data(), samples.size(),
                                status, sizes);
    }
    if (result != kWorkerOk) return result;

    const std::size_t sampleRing = geometry.sampleRingLength;
    // sampleRing was checked against kSampleAreaBytes, so the sample copy and the time stamp
    // placed after the ring stay inside the image.
    CBufferTmp image(sampleRing + kRecordImageFixed);
    BYTE* p = image.buffer();
    StartImage(p, record);
    std::memcpy(p + kRecordImageHeader, block, sizeof block);
    for (std::size_t i = 0; i < kRecordImageNameCount; ++i)
        std::memcpy(p + kRecordImageNames + i * kRecordImageNameSize, names[i].data(), names[i].size());
    std::memcpy(p + kRecordImageRacer, racer.data(), racer.size());
    std::memcpy(p + kRecordImageRingPointers, ring, sizeof ring);
    platform::le::PutU32(p, kRecordImageGeometry, geometry.recordRingLength);
    platform::le::PutU32(p, kRecordImageGeometry + 4, geometry.sampleRingLength);
    platform::le::PutU32(p, kRecordImageGeometry + 8, geometry.namesEntryCount);
    platform::le::PutU32(p, kRecordImageGeometry + 12, geometry.namesEntrySize);
    for (int i = 0; i < 4; ++i)
        platform::le::PutU32(p, kRecordImageSizes + 4 * i, static_cast<DWORD>(sizes.value[i]));
    // The fifth size slot is always written as 0.
    platform::le::PutU32(p, kRecordImageSizes + 16, 0);
    std::memcpy(p + kRecordImageRecords, records.data(), records.size());
    std::memcpy(p + kRecordImageSamples, samples.data(), std::min(sampleRing, samples.size()));
    MakeDownloadTimeStamp(p + kRecordImageSamples + sampleRing);
    return SaveDownloadedImage(path, image.buffer(), image.size());
}

int ReadMemoryHeader(BYTE out[72]) {
    if (!SendLoggerCommand(14, kSubMemoryHeader, 0, 0, 0, 0, 0, 0)) return kWorkerStartFailed;
    // Requests one 256-byte block at address 0, waits 500 ms, then reads it from pipe 0x82; only
    // the first 72 bytes are kept.
    if (!SendLoggerCommand(12, 1, 0, 256, 0, 0, 0, 0)) return kWorkerFailed;
    Sleep(500);
    BYTE header[256];
    if (ReadPipe82(header, sizeof header) == -1) return kWorkerBlockReadFailed;
    std::memcpy(out, header, 72);
    return kWorkerOk;
}

int DownloadRunHeader(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status) {
    (void)record;
    (void)path;
    (void)status;
    BYTE header[72];
    const int result = ReadMemoryHeader(header);
    return result != kWorkerOk ? result : kWorkerFailed;
}

WORD PageCountOfMemoryType(WORD memoryType) {
    switch (memoryType) {
    case 1:
        return 16;
    case 2:
        return 32;
    case 8:
        return 128;
    case 16:
        return 256;
    case 32:
        return 512;
    case 192:
    case 193:
        return 1;
    case 194:
        return 8;
    case 195:
        return 4;
    case 196:
        return 3;
    // An unlisted type gives 0, which makes DownloadMemoryImage fall back to kMaxPages.
    default:
        return 0;
    }
}

WORD GetMemoryPageCount(const tagZOZ_LOGGERINFO& record) {
    const WORD count = PageCountOfMemoryType(record.MemoryType());
    // Counts of 16 or fewer are used as they are, and so is any count when the device cannot be
    // opened.
    if (count <= 16 || !OpenLoggerDevice()) return count;
    std::vector<BYTE> page(kPageSize);
    // Scans downwards in steps of 16 for the first page that is not all 0xFF. For count 128: page
    // 112 is read; if it is erased, page 96 is read; if 96 holds data, the result is 112. Page 0
    // is never checked, and a failed read gives the full count.
    for (int number = count - 16; number > 0; number -= 16) {
        if (!ReadMemoryBlock(page.data(), static_cast<DWORD>(page.size()), static_cast<DWORD>(number), 1))
            return count;
        if (!IsAllFF128(page.data())) return static_cast<WORD>(number + 16);
    }
    return count;
}

int DownloadMemoryImage(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status) {
    ForgetEarlierImage(path);
    // Without the whole configuration database the logger's configuration
    // cannot be read: that is the cause told, not the logger, and nothing is
    // read from the logger (a configuration half read would build a run file
    // from half the channels).
    {
        const CDbQir* config = GetConfigDb();
        // Checked before anything is read from the logger.
        if (!config || config->Unreadable()) return kWorkerConfigUnreadable;
    }
    CConfMemHolder holder;
    holder.SetRecord(record);
    holder.CreateConfig(static_cast<LONG>(record.ModelCode()), FALSE);
    if (!holder.ReadLoggerConfiguration(TRUE)) return kWorkerFailed;

    // The pages go to the partial file; it becomes the page file only when the
    // download succeeds.
    const std::string partial = PartialPath(path);
    CQirGestioneIMDConfPage pageFile;
    if (pageFile.Open(partial, CFile::modeCreate | CFile::modeReadWrite) != kImageOk) return kWorkerFailed;
    pageFile.SetSource(holder);
    // The configuration page is written first, before any logger page.
    if (pageFile.WritePage() != 1) return pageFile.FoundDiskFull() ? kWorkerDiskFull : kWorkerFailed;
    CFile* file = pageFile.GetFile();
    auto finish = [&](int result) -> int {
        pageFile.Close();
        // Only success or an empty memory replaces the page file, and an empty memory leaves it
        // holding the configuration page alone. If the move fails, kWorkerNotSaved is reported;
        // any other result stays under ".part".
        if ((result == kWorkerOk || result == kWorkerMemoryEmpty) &&
            !platform::MoveFileReplace(partial, path))
            return kWorkerNotSaved;
        return result;
    };

    const BYTE used = IsLoggerMemoryUsed();
    // 255 reports a failure and 0 an empty memory; any other value goes on to the page reads.
    if (used == 255) return finish(kWorkerFailed);
    if (used == 0) return finish(kWorkerMemoryEmpty);

    DWORD pages = GetMemoryPageCount(record);
    if (pages == 0) pages = kMaxPages;

    CBufferTmp ring(static_cast<std::size_t>(kRingSlots) * kPageSize);
    auto slot = [&](int k) { return ring.buffer() + static_cast<std::size_t>(k) * kPageSize; };
    // Page 0 goes into slot 16 so that the first cycle moves it to slot 0, just as a carried page
    // would be moved.
    if (!ReadMemoryBlock(slot(16), kPageSize, 0, 1)) return finish(kWorkerFailed);
    DWORD i = 1;
    bool endOfData = PageEndsData(slot(16));
    bool readError = false;
    bool carry = true; // slot 16 holds a page read but not yet written
    auto write = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            file->Write(slot(k), static_cast<UINT>(kPageSize));
    };
    try {
        while (!endOfData && !readError && i < kMaxPages) {
            // At each cycle start, slot 16 holds the last page read but not yet written. Slots 1
            // to 16 are then set to 0xFF, so any slot not read stays erased.
            std::memcpy(slot(0), slot(16), kPageSize);
            std::memset(slot(1), 0xFF, 16 * kPageSize);
            int last = 0; // the last slot read in this cycle
            for (int k = 1; k <= 16; ++k) {
                // Cancel and time-out requests are checked before every page read. Those exits go
                // through finish and keep the pages under ".part".
                if (status.GetCancelRequest() != 0) return finish(kWorkerCancelled);
                if (status.GetTimeoutRequest() != 0) return finish(kWorkerTimedOut);
                if (!ReadMemoryBlock(slot(k), kPageSize, i, 1)) {
                    readError = true;
                    break;
                }
                last = k;
                // Capped at 100 because more pages than the scanned count may be read. For
                // example, a count of 32 with data continuing to page 40 would otherwise show 125.
                status.SetProgress(static_cast<LONG>(std::min<DWORD>(i * 100 / pages, 100)));
                ++i;
                Sleep(kPagePauseMs);
                if (PageEndsData(slot(k))) {
                    endOfData = true;
                    break;
                }
                // i counts pages read so far; reading stops at 512 pages.
                if (i >= kMaxPages) break;
            }
            // For example, the first full cycle reads pages 1 to 16, writes pages 0 to 15 and
            // carries page 16 over.
            if (last == 16 && !endOfData && i < kMaxPages) {
                write(0, 15); // slot 16 starts the next cycle
            } else {
                // When the first read of a cycle fails, last is 0 and only the carried page is
                // written.
                write(0, last);
                carry = false;
            }
        }
        // carry is still true only when the loop never ran, that is, when page 0 itself ended the
        // data.
        if (carry) write(16, 16); // the first page was also the last one read
    } catch (const CFileException& e) {
        // A page that could not be written on a full disk is told as such.
        const bool full = e.m_cause == CFileException::diskFull ||
                          NotSavedResult(static_cast<int>(e.m_lOsError)) == kWorkerDiskFull;
        return finish(full ? kWorkerDiskFull : kWorkerFailed);
    }
    status.SetProgress(static_cast<LONG>(std::min<DWORD>(i * 100 / pages, 100)));
    // Catches a time-out request set after the last in-loop check, and it takes precedence over a
    // read error.
    if (status.GetTimeoutRequest() != 0) return finish(kWorkerTimedOut);
    if (readError) return finish(kWorkerFailed);
    return finish(kWorkerOk);
}

} // namespace scarvon
