#pragma once
// CFile / CFileException stand-ins and the file operations the suite calls on:
// copy with fail-if-exists or overwrite, delete, rename, the read-only
// attribute, and the atomic rewrite used for every file the suite rewrites.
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
// CopyFile semantics: with failIfExists an existing target is an error.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Copies from to a new file to (never over a taken name, never through a
// link); made is told the new file's identity first, as CFile::OpenNew
// tells it, before any byte is copied, and a false answer ends the copy
// (nothing left). false with errno on failure.
bool CopyFileToNew(const std::string& from, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made);
bool DeleteFile(const std::string& path);
// A full disk, simulated for demonstrations and tests (FENNO_SIMULATED_FULL_DISK
// in the programs): writes to files in folder and below it (CFile::Write,
// CopyFile, AtomicRewrite) fail with ENOSPC once freeBytes are used up. An
// empty folder ends the simulation.
void SimulateFullDisk(const std::string& folder, std::uint64_t freeBytes);
// Gives the file at from a second name, to (a hard link: no data is written,
// so it works on a full disk). false, with errno, when to exists or the file
// system has no such link (another device, no support).
bool LinkFile(const std::string& from, const std::string& to);
// Renames, replacing an existing target.
bool MoveFileReplace(const std::string& from, const std::string& to);
bool IsReadOnly(const std::string& path); // no write permission for the owner
bool SetReadOnly(const std::string& path, bool readOnly);
// Writes the bytes to a temporary file in the same folder, flushes it to disk
// and renames it over path, so a reader sees either the old or the new file.
// The target's permissions are kept when it existed.
bool AtomicRewrite(const std::string& path, const void* data, std::size_t size,
                   CFileException* error = nullptr);
inline bool AtomicRewrite(const std::string& path, const std::vector<unsigned char>& data,
                          CFileException* error = nullptr) {
    return AtomicRewrite(path, data.data(), data.size(), error);
}
// A folder that takes no new name and gives none up, simulated for tests (a
// folder without write permission refuses that to every user but root): the
// temporaries of AtomicRewrite and CopyFile and KeptFile's second names are
// refused there with EACCES. An empty folder ends the simulation.
void SimulateReadOnlyFolder(const std::string& folder);
// A folder on a file system without hard links, simulated for tests:
// KeptFile keeps the bytes of a file there in memory. An empty folder ends it.
void SimulateFolderWithoutLinks(const std::string& folder);
// Removes the hidden temporaries and second names that killed writes left in
// folder (our naming pattern, owned by the user, held by no process). Every
// write through a temporary does so first; a load may too.
void RemoveStaleTemporariesIn(const std::string& folder);
// A file kept under a second, hidden name in its folder while it is replaced,
// so that a failure after the replacement puts the very same file back: a
// hard link (no data is written, so it works on a full disk), or where the
// file system has no links, its bytes in memory. A folder that takes no
// second name (no permission, no space) cannot be replaced in either: Keep
// refuses it, so that the caller leaves the file untouched. Through a
// symbolic link the file it names is kept. The second name goes with the
// object (or with the next load or write in that folder, after a kill).
class KeptFile {
public:
    KeptFile() = default;
    ~KeptFile() { Release(); }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    // false, with errno, when there is no regular file at path or it cannot
    // be kept (its folder takes no second name, or its bytes do not fit in memory).
    bool Keep(const std::string& path);
    bool IsKept() const { return !m_target.empty(); }
    // Puts the kept file back in its place; a file that never left is not
    // touched. false, with errno, when that failed (the file stays as it is).
    bool PutBack();
    // Forgets the kept file and drops its second name.
    void Release();

private:
    std::string m_target;               // the file kept
    std::string m_second;               // its second name, or empty (kept in memory)
    int m_fd = -1;                      // holds the second name's lock
    std::vector<unsigned char> m_bytes; // kept in memory
    unsigned m_mode = 0;
    std::uint64_t m_device = 0, m_inode = 0; // the file kept in memory, to tell whether it left
};

// Size of a file in bytes, or -1.
std::int64_t FileSize(const std::string& path);

// What a stat tells of a regular file's content: its identity, size and
// times. Equal stamps mean the same bytes, unless the file changed within the
// file system's time-stamp resolution of when it was read (see StampSettled).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; false when there is none (missing, a folder, no access).
bool GetFileStamp(const std::string& path, FileStamp& out);
// The wall clock in nanoseconds, the clock file time stamps are taken from.
std::int64_t WallClockNs();
// True when a stamp taken before a read at readAtNs shows every later change:
// the file was last modified more than the stamps' resolution before the read
// (file systems stamp changes with a coarse clock, so a change made just after
// a read may leave the stamp as it was).
bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs);

// Which file a name held when it was looked at: its device and inode, and
// its size (-1: not known, as for a file still being written).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
};
// The identity of the regular file path names itself (a link is not
// followed); false for anything else.
bool GetFileIdentity(const std::string& path, FileIdentity& out);
// Whether path names, itself, the very file of identity: the same device and
// inode, and the same size when the identity knows it.
bool IsSameFileAs(const std::string& path, const FileIdentity& identity);
// Removes path only when it names the very file of identity; false (with
// errno) otherwise or when the removal failed.
bool RemoveIfSameFile(const std::string& path, const FileIdentity& identity);

// Renames from to to only when to is free: an existing file or link there
// is never replaced (false with errno EEXIST). Where the file system has no
// such rename, a second name and the removal of the first do the same; when
// that removal fails the second name is taken back (false with its errno).
bool MoveFileNoReplace(const std::string& from, const std::string& to);
// Test seam: the no-replace move as on a file system without a no-replace
// rename (true), and with the removal of the first name failing with the
// given errno (0: not failing).
void SimulateNoReplaceRenameMissing(bool missing, int unlinkError = 0);
// Whether path itself is a symbolic link (not followed).
bool IsLink(const std::string& path);
// Whether anything (a file, a folder, a link, even a dangling one) has the name path.
bool NameTaken(const std::string& path);

// The name of a hidden, temporary file beside target, unique to this
// process and call: "." + target's name + ".tmp-<pid>-<n>-<hex time>", the
// form that the cleaning of killed writes' temporaries recognises.
std::string TemporaryNameBeside(const std::string& target);

// Exclusive locks are asked for on descriptors open for writing wherever
// the file allows it: a network file system refuses an exclusive lock on
// one that is not (EBADF). Test seam: every lock refused with err (0: none),
// or only those on descriptors not open for writing, as on such a file system.
void SimulateLockRefusal(int err, bool onlyNotOpenForWriting);

// A file held by one process: created new with its contents (never through a
// link, never over an existing name) and locked exclusively for as long as
// it is held, for any user of the machine; or an existing such file taken
// over once its holder is gone. A process that ends, however, lets go.
class HeldFile {
public:
    // Taken: held now. Held: another holder has it (its lock would block).
    // NotAFile: a link, a folder or a missing name. Moved: the name was
    // given to another file between its opening and its lock. LockFailed:
    // the lock was refused for another reason (LastError tells it).
    enum class TakeOver { Taken, Held, NotAFile, Moved, LockFailed };
    HeldFile() = default;
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Creates path new with text, flushed, and holds it. false with errno
    // (EEXIST for a taken name, a link among them; the lock's own error
    // when it cannot be locked).
    bool Create(const std::string& path, const std::string& text);
    // Holds the existing regular file path when nobody holds it and the name
    // still names the file locked.
    TakeOver Take(const std::string& path);
    // The held file's contents, read from what is held (never by name
    // again); false when not held, unreadable or longer than maxBytes.
    bool ReadText(std::string& out, std::size_t maxBytes) const;
    // Adds text at the held file's end, flushed; false with errno.
    bool Append(const std::string& text);
    // Removes the held file's name, when it still names the held file.
    bool Remove();
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The errno of the last refused lock.
    int LastError() const { return m_lastError; }
    // Test seam: called with the path between Take's opening and its lock.
    static void SetTakeHook(std::function<void(const std::string&)> hook);

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::string m_path;
};

// The lock a file that several processes change is changed under: an
// exclusive lock on the lock file "." + its name + ".lock" beside it (beside
// the file a symbolic link names, as AtomicRewrite rewrites that one), taken
// for the read, the change and the rewrite, and honoured by every process of
// every user: the lock file is opened for writing (a network file system
// grants exclusive locks only so) and its owner makes it writable for every
// user. The lock goes with its holder, even one killed, so none is left
// behind; the empty lock file stays for the next change.
class FileChangeLock {
public:
    enum class Result {
        Held,    // held now
        NotMade, // no lock file there and the folder takes no new name: nothing can be written there
        InUse,   // another holder kept it for all of the wait
        Failed,  // the lock could not be had (errno tells why)
    };
    FileChangeLock() = default;
    ~FileChangeLock() { Release(); }
    FileChangeLock(const FileChangeLock&) = delete;
    FileChangeLock& operator=(const FileChangeLock&) = delete;
    // Takes the lock of file, waiting at most waitMs while another holder
    // has it (through the clock seam, so that a test's clock runs the wait
    // at once).
    Result Take(const std::string& file, std::uint32_t waitMs);
    void Release();
    // The lock file of file.
    static std::string LockPathFor(const std::string& file);

private:
    int m_fd = -1;
};

// How a folder's hold for this process went.
enum class FolderHold {
    Held,   // held by this process (now or already)
    InUse,  // another process holds it
    Failed, // the hold could not be taken (errno tells why); nobody else is known to hold it
};
// The name of the lock file a folder is held by, inside it.
inline constexpr char kFolderLockName[] = ".folder.lock";
// Holds a folder exclusively (any user) for this process's life, by a lock
// on the lock file kFolderLockName inside it (opened for writing, so every
// file system grants the lock; a folder where it cannot be made or written
// is held by a lock on the folder itself). A folder this process holds
// already is held again.
FolderHold HoldFolderForProcess(const std::string& folder);

} // namespace platform
