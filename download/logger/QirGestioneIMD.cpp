/*
 * Opens a logger memory image file, or attaches a caller's one, and reads and writes its fixed
 * records. It checks the 8-byte header, reads the logger information record, and writes an
 * information record at another fixed offset. Open marks the file as owned, AttachFile does not,
 * and Close, which the destructor also runs, deletes only an owned file. Free helpers build
 * per-run image paths, save a whole image atomically, turn timestamps into hex-digit byte pairs
 * and map scaling codes.
 */
#include "download/logger/QirGestioneIMD.h"

#include <cstring>
#include <ctime>

#include "download/logger/InfoRun.h"
#include "platform/AtomicRewrite.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace scarvon {

namespace {

// 0x2000000 bytes is 32 MiB, the largest image SaveMemoryImage accepts.
constexpr std::size_t kMaxImageLength = 0x2000000;

// Reads up to count bytes at offset; the number read, or -1 on an I/O error.
long ReadAt(CFile& file, std::uint64_t offset, void* buffer, UINT count) {
    try {
        file.Seek(static_cast<std::int64_t>(offset), CFile::begin);
        UINT total = 0;
        while (total < count) {
            UINT n = file.Read(static_cast<BYTE*>(buffer) + total, count - total);
            if (n == 0) break;
            total += n;
        }
        return static_cast<long>(total);
    } catch (const CFileException&) {
        return -1;
    }
}

} // namespace

CQirGestioneIMD::~CQirGestioneIMD() {
    Close();
}

int CQirGestioneIMD::Open(const std::string& name, unsigned openFlags) {
    // An empty name is refused before Close, so a file already open stays open.
    if (name.empty()) return kImageEmptyName;
    Close();
    m_fileName = name;
    // The unique_ptr frees the file object if the open fails; m_fileName has been replaced even
    // then.
    auto file = std::make_unique<CFile>();
    CFileException error;
    if (!file->Open(name, openFlags, &error)) return kImageCannotOpen;
    m_file = file.release();
    m_ownsFile = 1;
    return kImageOk;
}

int CQirGestioneIMD::CheckHeader() {
    if (!m_file) return 0;
    BYTE header[8] = {};
    long n = ReadAt(*m_file, 0, header, sizeof header);
    // Whatever was read is kept in m_header even on a short read, with the unread bytes zero.
    std::memcpy(m_header, header, sizeof header);
    if (n != static_cast<long>(sizeof header)) return kImageBadSignature;
    const DWORD version = platform::le::U32(header, 4);
    // The first four bytes must be "IMD" followed by a zero byte, and the next four, read
    // little-endian, must equal kImageVersion.
    if (std::memcmp(header, "IMD", 4) != 0 || version != kImageVersion) return kImageBadSignature;
    return kImageOk;
}

int CQirGestioneIMD::ReadLoggerInfo() {
    if (!m_file) return 0;
    int check = CheckHeader();
    if (check != kImageOk) return check;
    tagZOZ_LOGGERINFO record;
    if (ReadAt(*m_file, kImageInfoOffset, record.bytes, kLoggerInfoSize) !=
        static_cast<long>(kLoggerInfoSize))
        return kImageBadSignature;
    // The stored record changes only after a full read.
    m_loggerInfo = record;
    return kImageOk;
}

void CQirGestioneIMD::AttachFile(CFile* file) {
    Close();
    m_file = file;
    m_ownsFile = 0;
}

int CQirGestioneIMD::WriteInfoRecord(const tagZOZ_LOGGERINFO& record) {
    if (!m_file) return 0;
    try {
        // This writes at kPageInfoOffset, not at kImageInfoOffset, where ReadLoggerInfo reads.
        m_file->Seek(static_cast<std::int64_t>(kPageInfoOffset), CFile::begin);
        m_file->Write(record.bytes, kLoggerInfoSize);
    } catch (const CFileException&) {
        return 0;
    }
    return kImageOk;
}

int CQirGestioneIMD::Close() {
    if (m_file && m_ownsFile) {
        m_file->Abort();
        delete m_file;
    }
    m_file = nullptr;
    m_ownsFile = 0;
    return kImageOk;
}

std::string MakeRunImdPath(const std::string& folder, const CInfoRun& run) {
    return platform::JoinPath(folder, platform::Format("%s_%d", kImageFileName, run.GetId()));
}

int SaveMemoryImage(const std::string& path, const BYTE* buffer, std::size_t length, int* osError) {
    if (osError) *osError = 0;
    // 15 for an image that is too large; 16 for a null buffer with a nonzero length, or for a
    // failed rewrite with its OS error passed back.
    if (length > kMaxImageLength) return 15;
    if (!buffer && length > 0) return 16;
    CFileException error;
    if (platform::AtomicRewrite(path, buffer, length, &error)) return 1;
    if (osError) *osError = static_cast<int>(error.m_lOsError);
    return 16;
}

int ParseHexTriplets(const char* text, BYTE out[6]) {
    // At most 12 characters are read, and only digits and uppercase A to F count. Each pair
    // becomes one byte, so "14" gives 0x14. A short text, or a pair like "1G", gives 0xFF for that
    // byte.
    const std::size_t length = text ? strnlen(text, 12) : 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 6; ++i) {
        int hi = 2 * i < length ? digit(text[2 * i]) : -1;
        int lo = 2 * i + 1 < length ? digit(text[2 * i + 1]) : -1;
        out[i] = (hi < 0 || lo < 0) ? 0xFF : static_cast<BYTE>(hi * 16 + lo);
    }
    return 1;
}

void MakeDownloadTimeStamp(BYTE out[6], std::int64_t seconds) {
    if (seconds < 0) seconds = platform::Clock().NowSeconds();
    // The 12 digits give hour, minute, day and month bytes, then the four-digit year as two bytes,
    // century first.
    ParseHexTriplets(platform::FormatLocalTime(seconds, "%H%M%d%m%Y").c_str(), out);
}

int MapScalingCode(int code) {
    // A fixed renumbering of codes 0 to 6 (0 becomes 5, 5 becomes 6, 6 becomes 4, the others drop
    // by one); any other code gives 0.
    switch (code) {
    case 0:
        return 5;
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 6;
    case 6:
        return 4;
    default:
        return 0;
    }
}

} // namespace scarvon
