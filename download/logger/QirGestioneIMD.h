#pragma once
// Memory-image files: the image file class through which images are opened,
// checked and read, the layouts' fixed values, the per-run image names, the
// save routine, the download time stamp and the scaling-code mapping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "download/link/LoggerInfo.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace scarvon {

class CInfoRun;

// File names in the program folder.
inline constexpr const char* kImageFileName = "scaricoDatiTmp.IMD";
inline constexpr const char* kPageFileName = "OFFXJ3.DAT";

// Layout values shared by the block image, the record-area image and the page file.
constexpr DWORD kImageVersion = 600;
constexpr std::size_t kImageInfoOffset = 256;       // identification record
constexpr std::size_t kImageMemoryOffset = 0x10000; // logger address 0
constexpr std::size_t kImageTimeStampSize = 6;
constexpr std::size_t kPageInfoOffset = 0x8000; // identification record in the page file
constexpr std::size_t kPageSize = 0x10000;
constexpr DWORD kBlockImageSize301 = 0x20000;
constexpr DWORD kBlockImageSize48 = 0x30000;
// Record-area image.
constexpr std::size_t kRecordImageHeader = 0x10000;
constexpr std::size_t kRecordImageNames = 0x10080;
constexpr std::size_t kRecordImageNameSize = 255;
constexpr std::size_t kRecordImageNameCount = 50;
constexpr std::size_t kRecordImageRacer = 0x13300;
constexpr std::size_t kRecordImageRingPointers = 0x13500;
constexpr std::size_t kRecordImageGeometry = 0x1351A;
constexpr std::size_t kRecordImageSizes = 0x1352A;
constexpr std::size_t kRecordImageRecords = 0x13600;
constexpr std::size_t kRecordImageRecordCount = 20000;
constexpr std::size_t kRecordImageSamples = 0x150000;

// Results.
constexpr int kImageOk = 1;
constexpr int kImageCannotOpen = 17;
constexpr int kImageBadSignature = 37;
constexpr int kImageEmptyName = 38;

class CQirGestioneIMD {
public:
    CQirGestioneIMD() = default;
    virtual ~CQirGestioneIMD();
    CQirGestioneIMD(const CQirGestioneIMD&) = delete;
    CQirGestioneIMD& operator=(const CQirGestioneIMD&) = delete;

    // 38 empty name, 17 cannot open, 1 opened (a file opened before is closed first).
    int Open(const std::string& name, unsigned openFlags);
    // 0 without a file, 37 unless the file begins "IMD", NUL and version 600, else 1.
    int CheckHeader();
    // 0 without a file, the header check's result when not 1, 37 when the file
    // ends before the record, else 1 with the record read from offset 256.
    int ReadLoggerInfo();
    // Uses a file opened by somebody else; it is not closed here.
    void AttachFile(CFile* file);
    // Writes the record at 0x8000 of the open file; 0 without a file or on a write error.
    int WriteInfoRecord(const tagZOZ_LOGGERINFO& record);
    int Close();

    CFile* GetFile() const { return m_file; }
    const std::string& GetFileName() const { return m_fileName; }
    const tagZOZ_LOGGERINFO& GetLoggerInfo() const { return m_loggerInfo; }
    const BYTE* GetImageHeader() const { return m_header; }

private:
    CFile* m_file = nullptr;
    std::int32_t m_ownsFile = 0;
    std::string m_fileName;
    BYTE m_header[8] = {};
    tagZOZ_LOGGERINFO m_loggerInfo;
};

// folder + "/" + "scaricoDatiTmp.IMD" + "_" + the run record's id.
std::string MakeRunImdPath(const std::string& folder, const CInfoRun& run);

// 1 saved, 15 longer than 32 MB, 16 not saved (osError, when given, gets the
// system's reason, 0 when none). The file is replaced whole.
int SaveMemoryImage(const std::string& path, const BYTE* buffer, std::size_t length, int* osError = nullptr);

// Six pairs of upper-case hexadecimal digits to six bytes; a pair with any other
// character (or missing) gives 0xFF. Returns 1.
int ParseHexTriplets(const char* text, BYTE out[6]);
// Hour, minute, day, month, century, year in packed decimal for a local time
// (the platform clock's now when seconds is negative).
void MakeDownloadTimeStamp(BYTE out[6], std::int64_t seconds = -1);

// The RPM scaling code of the logger's configuration as the converters use it.
int MapScalingCode(int code);

} // namespace scarvon
