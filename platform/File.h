#pragma once
// CFile / CFileException stand-ins and the plain file operations the suite
// calls on: read whole, delete, link, the renames (replacing or never
// replacing), the read-only attribute, size and name checks. The rest of the
// file steps have files of their own (see platform/README.md): FileCopy.h,
// AtomicRewrite.h, Temporaries.h, KeptFile.h, FileIdentity.h, HeldFile.h,
// FolderLock.h, SimulatedDisk.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {
struct FileIdentity;
}

class CFileException {
public:
    // Causes 0..14, in the order the callers turn them into texts.
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException() = default;
    CFileException(int cause, long osError, std::string fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

    // The cause for an errno value.
    static int OsErrorToCause(int err);
    // "No error occurred." ... "The end of file was reached."; empty for other values.
    static const char* CauseText(int cause);
    std::string GetErrorMessage() const;

    int m_cause = none;
    long m_lOsError = 0;
    std::string m_strFileName;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // With modeCreate: the file must be new; a name already taken, by a
        // file or a link, is refused (EEXIST) and nothing is followed.
        modeCreateNew = 0x10000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const std::string& path, unsigned flags);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // false with the cause in *error (when given) on failure; never throws.
    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);
    // Opens path as a new file for reading and writing (never over a taken
    // name, never through a link: EEXIST). made is told its identity first:
    // before the name exists where the file system makes files without a
    // name (a kill in between leaves nothing), else at once after; a false
    // answer (errno set) opens nothing and leaves nothing.
    bool OpenNew(const std::string& path, const std::function<bool(const platform::FileIdentity&)>& made,
                 CFileException* error = nullptr);
    void Close(); // throws CFileException on a failed flush
    void Abort(); // closes, ignoring errors
    bool IsOpen() const { return m_fd >= 0; }

    // Read gives the number of bytes read (fewer at the end of the file).
    UINT Read(void* buffer, UINT count);                // throws on I/O errors
    void Write(const void* buffer, UINT count);         // throws on I/O errors (diskFull, ...)
    std::uint64_t Seek(std::int64_t offset, UINT from); // throws badSeek
    std::uint64_t SeekToBegin() { return Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    std::uint64_t GetPosition() const;
    std::uint64_t GetLength() const;
    void SetLength(std::uint64_t length);
    void Flush();

    const std::string& GetFilePath() const { return m_path; }
    std::string GetFileName() const; // name with extension, no folder
    // The identity of the open file (device, inode, size now); false when closed.
    bool GetIdentity(platform::FileIdentity& out) const;

private:
    [[noreturn]] void ThrowErrno(int err) const;
    int m_fd = -1;
    std::string m_path;
};

namespace platform {

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, CFileException* error = nullptr);
bool DeleteFile(const std::string& path);
// Gives the file at from a second name, to (a hard link: no data is written,
// so it works on a full disk). false, with errno, when to exists or the file
// system has no such link (another device, no support).
bool LinkFile(const std::string& from, const std::string& to);
// Renames, replacing an existing target.
bool MoveFileReplace(const std::string& from, const std::string& to);
// Renames from to to only when to is free: an existing file or link there
// is never replaced (false with errno EEXIST). Where the file system has no
// such rename, a second name and the removal of the first do the same; when
// that removal fails the second name is taken back (false with its errno).
bool MoveFileNoReplace(const std::string& from, const std::string& to);
// Test seam: the no-replace move as on a file system without a no-replace
// rename (true), and with the removal of the first name failing with the
// given errno (0: not failing).
void SimulateNoReplaceRenameMissing(bool missing, int unlinkError = 0);
bool IsReadOnly(const std::string& path); // no write permission for the owner
bool SetReadOnly(const std::string& path, bool readOnly);
// Size of a file in bytes, or -1.
std::int64_t FileSize(const std::string& path);
// Whether path itself is a symbolic link (not followed).
bool IsLink(const std::string& path);
// Whether anything (a file, a folder, a link, even a dangling one) has the name path.
bool NameTaken(const std::string& path);

} // namespace platform
