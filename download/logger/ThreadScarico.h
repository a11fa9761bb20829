#pragma once
// The download worker: waits for the logger, reads its identification record,
// chooses the download method from the model code and copies the logger's
// memory into the memory-image file of its family in the program folder (the
// block image and the record-area image "scaricoDatiTmp.IMD", the page file
// "OFFXJ3.DAT"), reporting through the status record.
//
// The file under an image's own name is always a whole, successful download:
// the image of the method is removed when its download starts and written
// only when the download succeeds. What a cancelled or stopped block download,
// or a page download that did not succeed, had read is kept beside it under
// the name + ".part", for inspection; nothing reads it as an image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "download/link/LoggerInfo.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/MemoryHeader.h"
#include "download/logger/ThreadDwldMsg.h"
#include "platform/WinTypes.h"

namespace scarvon {

// Suffix of the file that keeps the data of a download that did not succeed.
inline constexpr const char* kPartialImageSuffix = ".part";

// A heap buffer of a fixed size (zeroed).
class CBufferTmp {
public:
    explicit CBufferTmp(std::size_t size) : m_data(size) {}
    virtual ~CBufferTmp() = default;
    BYTE* buffer() { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }

private:
    std::vector<BYTE> m_data;
};

class CThreadScarico {
public:
    // The runs a run-list download reads are its own copy, taken where the
    // worker is made (by default, of the download queue as it is then): a
    // window that clears the queue or frees its runs does not reach it.
    explicit CThreadScarico(std::vector<CInfoRun> runs = CopyDownloadQueue()) : m_runs(std::move(runs)) {}
    virtual ~CThreadScarico() = default;
    int RunDownload(CThreadDwldMsg& status, tagZOZ_LOGGERINFO& record);

private:
    std::vector<CInfoRun> m_runs;
};

// The worker thread's procedure: marks the worker started, runs the download
// of the runs given and writes its result into the record. Returns 1.
int DownloadThreadProc(CThreadDwldMsg& status, std::vector<CInfoRun> runs);
// The worker's own result (kWorkerOk ...) of the last download that ended, or
// -1 before any: it tells why a download failed, where the record's code
// folds several causes together.
int GetLastWorkerResult();

// 1 logger present, 2 cancelled, 0 not found within 30 tries a second apart.
int WaitForLogger(CThreadDwldMsg& status);

// Block images (methods 3 and 5): dataSize bytes of logger memory.
int DownloadImdFile(const tagZOZ_LOGGERINFO& record, const std::string& path, DWORD dataSize,
                    CThreadDwldMsg& status);
int DownloadBlockImage48(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status);
int DownloadBlockImage301(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status);
// Record-area image (method 7).
int DownloadRecordAreaImage(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status);
// Page file (method 9).
int DownloadMemoryImage(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status);
// Method 8: the memory header of one queued run; always a failure (7) or the
// header read's failure code.
int DownloadRunHeader(const tagZOZ_LOGGERINFO& record, const std::string& path, CThreadDwldMsg& status);

// The memory header's first 72 bytes over pipe 0x82: 0, 7, 11 or 12.
int ReadMemoryHeader(BYTE out[72]);
// Reads byteCount bytes of an area (sub-command 17, 24 or 25) in 256-byte
// blocks into destination (capacity bytes): 0, 7, 8, 9, 11, 12 or 13.
int ReadMemoryArea(DWORD subCommand, std::uint64_t byteCount, BYTE* destination, std::size_t capacity,
                   CThreadDwldMsg& status, MemoryAreaSizes& sizes);
// The 50 names and the racer name of the names area.
int ReadNames(CThreadDwldMsg& status, std::string names[50], std::string& racer, MemoryAreaSizes& sizes,
              const MemoryRingGeometry& geometry);
// Decodes a names area read into buffer (size bytes).
void DecodeNames(const BYTE* buffer, std::size_t size, DWORD entrySize, std::string names[50],
                 std::string& racer);
// Pages of the page-file download from the memory-type word (0: unknown).
WORD GetMemoryPageCount(const tagZOZ_LOGGERINFO& record);
// The memory-type word's page count, before the scan for the last used page.
WORD PageCountOfMemoryType(WORD memoryType);

// Where the model-301 logger keeps its lap table, by firmware.
struct LapTableGeometry {
    DWORD entries = 0;
    DWORD loggerAddress = 0;
    DWORD ImageOffset() const { return 0x10000 + loggerAddress; }
};
// 1995 entries at 0x0D40 for firmware 0x1310..0x1313, 1976 at 0x1200 from
// 0x1314 on; none (0 entries) below 0x1310.
LapTableGeometry LapTableGeometryForFirmware(DWORD firmware);
// The geometry of the last model-301 download (the converter may also derive
// it from the image's own record with LapTableGeometryForFirmware).
LapTableGeometry GetLastLapTableGeometry();

} // namespace scarvon
