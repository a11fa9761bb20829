#include "platform/File.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Folders.h"

// ---------------------------------------------------------------------------
// CFileException

int CFileException::OsErrorToCause(int err) {
    switch (err) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
    case EOVERFLOW:
        return badSeek;
    case EIO:
    case ENXIO:
    case ENODEV:
        return hardIO;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return sharingViolation;
    case EDEADLK:
    case ENOLCK:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return genericException;
    }
}

const char* CFileException::CauseText(int cause) {
    static const char* const kTexts[] = {
        "No error occurred.",
        "An unspecified error occurred.",
        "The file could not be located.",
        "All or part of the path is invalid.",
        "The permitted number of open files was exceeded.",
        "The file could not be accessed.",
        "There was an attempt to use an invalid file handle.",
        "The current working directory cannot be removed.",
        "There are no more directory entries.",
        "There was an error trying to set the file pointer.",
        "There was a hardware error.",
        "SHARE.EXE was not loaded, or a shared region was locked.",
        "There was an attempt to lock a region that was already locked.",
        "The disk is full.",
        "The end of file was reached.",
    };
    if (cause < 0 || cause >= static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return "";
    return kTexts[cause];
}

std::string CFileException::GetErrorMessage() const {
    const char* text = CauseText(m_cause);
    return *text ? text : CauseText(genericException);
}

// ---------------------------------------------------------------------------
// CFile

namespace {

// A missing file is "not found"; a missing folder on the way to it is a bad path.
int OpenErrorCause(const std::string& path, int err) {
    if (err != ENOENT) return CFileException::OsErrorToCause(err);
    platform::PathParts parts = platform::SplitPath(path);
    if (!parts.dir.empty() && !platform::PathIsFolder(parts.dir)) return CFileException::badPath;
    return CFileException::fileNotFound;
}

void Report(CFileException* error, int cause, int err, const std::string& path) {
    if (error) *error = CFileException(cause, err, path);
}

// The simulated full disk: the folder (with its trailing "/") and the bytes
// that still fit in it.
struct SimulatedDisk {
    std::mutex mutex;
    std::string folder;
    std::uint64_t freeBytes = 0;
};

SimulatedDisk& TheSimulatedDisk() {
    static SimulatedDisk disk;
    return disk;
}

// ENOSPC when writing bytes more to path does not fit the simulated full
// disk (the bytes that fit are taken), else 0.
int SimulatedFullDiskError(const std::string& path, std::uint64_t bytes) {
    SimulatedDisk& disk = TheSimulatedDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    if (disk.folder.empty() || path.rfind(disk.folder, 0) != 0) return 0;
    if (bytes > disk.freeBytes) {
        disk.freeBytes = 0;
        return ENOSPC;
    }
    disk.freeBytes -= bytes;
    return 0;
}

// The simulated read-only folder: names in it cannot be made, given or taken;
// and the simulated folder on a file system without hard links.
struct SimulatedReadOnly {
    std::mutex mutex;
    std::string folder;
    std::string withoutLinks;
};

SimulatedReadOnly& TheSimulatedReadOnly() {
    static SimulatedReadOnly readOnly;
    return readOnly;
}

// EACCES when folder is the simulated read-only folder, else 0.
int SimulatedReadOnlyError(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    if (readOnly.folder.empty()) return 0;
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key == readOnly.folder ? EACCES : 0;
}

// EPERM (no hard links there) when folder is the simulated one, else 0.
int SimulatedNoLinksError(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return !readOnly.withoutLinks.empty() && key == readOnly.withoutLinks ? EPERM : 0;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CFile::CFile(const std::string& path, unsigned flags) {
    CFileException e;
    if (!Open(path, flags, &e)) throw e;
}

CFile::~CFile() {
    Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
    if (IsOpen()) Abort();
    if (error) *error = CFileException();
    if (path.empty()) {
        Report(error, CFileException::badPath, ENOENT, path);
        return false;
    }
    int oflags = O_CLOEXEC;
    switch (flags & 3u) {
    case modeWrite:
        oflags |= O_WRONLY;
        break;
    case modeReadWrite:
        oflags |= O_RDWR;
        break;
    default:
        oflags |= O_RDONLY;
        break;
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (flags & modeCreateNew)
            oflags |= O_EXCL | O_NOFOLLOW;
        else if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    // Share modes are not enforced: the programs coordinate their shared files
    // through the database and named locks, not through file sharing.
    int fd;
    do {
        fd = ::open(path.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        Report(error, OpenErrorCause(path, err), err, path);
        return false;
    }
    // A folder opens for reading here; as a file it cannot be accessed.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Report(error, CFileException::accessDenied, EISDIR, path);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void CFile::Close() {
    if (!IsOpen()) return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
    if (!IsOpen()) return;
    ::close(m_fd);
    m_fd = -1;
}

void CFile::ThrowErrno(int err) const {
    throw CFileException(CFileException::OsErrorToCause(err), err, m_path);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!IsOpen()) ThrowErrno(EBADF);
    if (count == 0) return 0;
    if (!buffer) ThrowErrno(EINVAL);
    auto* p = static_cast<unsigned char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break; // end of file
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    if (!IsOpen()) ThrowErrno(EBADF);
    if (count == 0) return;
    if (!buffer) ThrowErrno(EINVAL);
    if (const int full = SimulatedFullDiskError(m_path, count)) ThrowErrno(full);
    int err = 0;
    if (!WriteAll(m_fd, static_cast<const unsigned char*>(buffer), count, err)) ThrowErrno(err);
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    if (!IsOpen()) ThrowErrno(EBADF);
    if (from > end) throw CFileException(CFileException::badSeek, EINVAL, m_path);
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    // A position before the start of the file is a bad seek, whatever errno says.
    if (pos < 0) throw CFileException(CFileException::badSeek, errno, m_path);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetPosition() const {
    if (!IsOpen()) ThrowErrno(EBADF);
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) throw CFileException(CFileException::badSeek, errno, m_path);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetLength() const {
    if (!IsOpen()) ThrowErrno(EBADF);
    struct stat st;
    if (::fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void CFile::SetLength(std::uint64_t length) {
    if (!IsOpen()) ThrowErrno(EBADF);
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowErrno(EFBIG);
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) ThrowErrno(errno);
}

void CFile::Flush() {
    if (!IsOpen()) ThrowErrno(EBADF);
    // Nothing is buffered in the process; flushing means reaching the disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

std::string CFile::GetFileName() const {
    platform::PathParts parts = platform::SplitPath(m_path);
    return parts.fname + parts.ext;
}

bool CFile::GetIdentity(platform::FileIdentity& out) const {
    struct stat st {};
    if (!IsOpen() || ::fstat(m_fd, &st) != 0) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    return true;
}

// ---------------------------------------------------------------------------
// File operations

namespace platform {

namespace {

// The folder a file lives in, for temporaries beside it.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return NormalizeSeparators(path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllOf(std::string_view s, const char* set) {
    return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

// Whether two stats are of one file.
bool SameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name path (itself, not followed) still names the open file fd.
bool NameIsDescriptor(int fd, const std::string& path) {
    struct stat mine {
    }, named{};
    return ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 && SameObject(mine, named);
}

std::atomic<int> g_lockRefusal{0};
std::atomic<bool> g_lockRefusalNotWritableOnly{false};

// An exclusive lock on fd, waited for or not: 0, or the errno of its refusal
// (EWOULDBLOCK alone means another holder has it).
int LockExclusive(int fd, bool wait) {
    if (const int refusal = g_lockRefusal.load()) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (!g_lockRefusalNotWritableOnly.load() || (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY))
            return refusal;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// Creates path new (never through a link, never over a taken name) and locks
// it. A process that found the new, still empty file free may hold it for a
// moment and remove it: the lock waits for it, and the name is checked to
// still be this file, else it is made again (at most attempts times). The
// descriptor, or -1 with errno (EEXIST for a taken name); lockError gets the
// lock's own refusal, 0 when locked.
int CreateNewAndHold(const std::string& path, int attempts, int& lockError) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        lockError = LockExclusive(fd, true);
        if (NameIsDescriptor(fd, path)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Our temporaries are named "." + name + ".tmp-<pid>-<counter>-<hex time>".
// Gives the pid of such a name, or -1 for any other name.
long TemporaryOwner(std::string_view entry) {
    const std::size_t at = entry.rfind(".tmp-");
    if (entry.size() < 2 || entry[0] != '.' || at == std::string_view::npos || at < 2) return -1;
    const std::string_view rest = entry.substr(at + 5);
    const std::size_t d1 = rest.find('-');
    const std::size_t d2 = d1 == std::string_view::npos ? d1 : rest.find('-', d1 + 1);
    if (d2 == std::string_view::npos) return -1;
    const std::string_view pid = rest.substr(0, d1), counter = rest.substr(d1 + 1, d2 - d1 - 1),
                           time = rest.substr(d2 + 1);
    if (!AllOf(pid, "0123456789") || pid.size() > 9 || !AllOf(counter, "0123456789") ||
        !AllOf(time, "0123456789abcdef"))
        return -1;
    return std::strtol(std::string(pid).c_str(), nullptr, 10);
}

// Removes the temporaries a killed or failed write left in folder: files of
// our naming pattern, owned by this user, that no process holds. A writer
// holds a lock on its temporary from its creation until it is renamed into
// place (or removed), so a temporary nobody can lock is one in use, whatever
// its pid names (pids are reused, and each program may run under its own pid
// numbering). Nothing else is touched; failures are ignored.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        if (TemporaryOwner(entry->d_name) < 0) continue;
        // Opened for writing where allowed, so that every file system grants the lock.
        int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {
        }, again{};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        if (candidate && LockExclusive(fd, false) == 0 &&
            ::fstatat(dirFd, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameObject(again, st))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::string TemporaryNameBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%lx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long>(std::time(nullptr)));
    return JoinPath(FolderOf(target), "." + NameOf(target) + suffix);
}

namespace {

// Creates a new, uniquely named hidden file beside target and locks it for as
// long as it is open; the mode follows the umask like any new file. Stale
// temporaries of earlier writes in the folder are removed first. A cleaner
// of another write may take a new file between its creation and its lock:
// the name is checked to still be the locked file, else another is made.
// Gives the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
    const std::string folder = FolderOf(target);
    if (const int refused = SimulatedReadOnlyError(folder)) {
        errno = refused;
        return -1;
    }
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryNameBeside(target);
        // The lock waits only for a cleaner that took the new file meanwhile;
        // without locks on this file system nothing can clean it either.
        int lockError = 0;
        const int fd = CreateNewAndHold(tempPath, 1, lockError);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // best effort: the rename is durable once the folder is
    ::close(fd);
}

bool IsReadOnlyMode(mode_t mode) {
    return (mode & S_IWUSR) == 0;
}

// Copies an open descriptor to another, fsyncing the target.
bool CopyContents(int in, int out, int& err) {
    unsigned char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, static_cast<std::size_t>(n), err)) return false;
    }
    if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        return false;
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, CFileException* error) {
    out.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, error)) return false;
    try {
        std::uint64_t length = file.GetLength();
        if (length > static_cast<std::uint64_t>(std::numeric_limits<UINT>::max()) ||
            length > out.max_size()) {
            Report(error, CFileException::genericException, EFBIG, path);
            return false;
        }
        out.resize(static_cast<std::size_t>(length));
        std::size_t done = length ? file.Read(out.data(), static_cast<UINT>(length)) : 0;
        out.resize(done);
        // The file may have grown since its length was taken: read on to the end.
        unsigned char buf[16 * 1024];
        while (UINT n = file.Read(buf, sizeof buf))
            out.insert(out.end(), buf, buf + n);
    } catch (const CFileException& e) {
        if (error) *error = e;
        out.clear();
        return false;
    }
    return true;
}

namespace {

// Creates path as a new file open for reading and writing: never over a
// taken name, never through a link. made (when given) is told its identity
// first: before it has its name where the file system makes files without
// a name, else at once after. The descriptor, or -1 with err (EEXIST for a
// taken name; made's refusal, with nothing left).
int CreateNewToldFirst(const std::string& path, mode_t mode,
                       const std::function<bool(const FileIdentity&)>& made, FileIdentity& identity,
                       int& err) {
    const auto identify = [&identity](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        identity.device = static_cast<std::uint64_t>(st.st_dev);
        identity.inode = static_cast<std::uint64_t>(st.st_ino);
        identity.size = -1;
        return true;
    };
    const auto told = [&](int fd) {
        errno = 0;
        if (!identify(fd) || (made && !made(identity))) {
            err = errno ? errno : ECANCELED;
            return false;
        }
        return true;
    };
    // A taken name is refused before anything is made or told (the naming
    // below refuses one taken meanwhile all the same).
    if (NameTaken(path)) {
        err = EEXIST;
        return -1;
    }
    // A file without a name first, told, then named: a kill in between
    // leaves nothing behind.
    int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (!told(fd)) {
            ::close(fd);
            return -1;
        }
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
        err = errno;
        ::close(fd);
        // Without the process's own descriptor names the file is made by name.
        if (err != ENOENT || !PathIsFolder(FolderOf(path))) return -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        err = errno;
        return -1;
    }
    // No file without a name here: made new under its name and told at once.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (!told(fd)) {
        if (NameIsDescriptor(fd, path)) ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies the open source in (of stat src) to a new file to, told to made
// first (CreateNewToldFirst). A failed copy removes the file it made.
bool CopyToNewFile(int in, const struct stat& src, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made, int& err) {
    FileIdentity identity;
    const int out = CreateNewToldFirst(to, src.st_mode & 07777, made, identity, err);
    if (out < 0) return false;
    bool ok = true;
    if (const int full = SimulatedFullDiskError(to, static_cast<std::uint64_t>(src.st_size))) {
        err = full;
        ok = false;
    } else {
        ok = CopyContents(in, out, err);
    }
    if (ok) {
        struct timespec times[2] = {src.st_atim, src.st_mtim};
        ::futimens(out, times); // the copy keeps the source's dates
    }
    if (::close(out) != 0 && ok) {
        err = errno ? errno : EIO;
        ok = false;
    }
    if (!ok) RemoveIfSameFile(to, identity);
    return ok;
}

} // namespace

bool CopyFileToNew(const std::string& from, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src {};
    const bool statted = ::fstat(in, &src) == 0;
    int err = statted ? EISDIR : errno;
    const bool ok = statted && !S_ISDIR(src.st_mode) && CopyToNewFile(in, src, to, made, err);
    ::close(in);
    if (!ok) errno = err ? err : EIO;
    return ok;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    // A failure leaves its reason in errno.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src;
    const bool statted = ::fstat(in, &src) == 0;
    if (!statted || S_ISDIR(src.st_mode)) {
        const int reason = statted ? EISDIR : errno;
        ::close(in);
        errno = reason;
        return false;
    }
    struct stat dst;
    bool targetExists = ::stat(to.c_str(), &dst) == 0;
    if (targetExists) {
        // An existing target must be replaceable: not a folder, not read-only
        // (the read-only attribute holds even for a user the system lets write).
        if (failIfExists || S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode) || SameObject(dst, src)) {
            ::close(in);
            errno = failIfExists ? EEXIST : S_ISDIR(dst.st_mode) ? EISDIR : EACCES;
            return false;
        }
    }

    int err = 0;
    bool ok = false;
    auto failed = [&err](bool& flag) {
        if (flag && err == 0) err = errno ? errno : EIO;
        flag = false;
    };
    if (failIfExists) {
        ok = CopyToNewFile(in, src, to, {}, err);
    } else {
        // Overwriting goes through a temporary so a failed copy never leaves a
        // half-written target behind.
        std::string temp;
        int out = CreateTemporaryBeside(to, temp);
        if (out < 0) {
            err = errno;
        } else {
            if (const int full = SimulatedFullDiskError(to, static_cast<std::uint64_t>(src.st_size)))
                err = full;
            else
                ok = CopyContents(in, out, err);
            if (ok) {
                ::fchmod(out, src.st_mode & 07777);
                struct timespec times[2] = {src.st_atim, src.st_mtim};
                ::futimens(out, times);
            }
            // Renamed while still open and locked, so that no cleaner takes it meanwhile.
            if (ok && ::rename(temp.c_str(), to.c_str()) != 0) failed(ok);
            if (!ok) ::unlink(temp.c_str());
            if (::close(out) != 0 && ok) failed(ok);
            if (ok) SyncFolder(FolderOf(to));
        }
    }
    ::close(in);
    if (!ok) errno = err ? err : EIO;
    return ok;
}

void SimulateReadOnlyFolder(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    readOnly.folder = NormalizeSeparators(folder);
    while (readOnly.folder.size() > 1 && readOnly.folder.back() == '/')
        readOnly.folder.pop_back();
}

void SimulateFolderWithoutLinks(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    readOnly.withoutLinks = NormalizeSeparators(folder);
    while (readOnly.withoutLinks.size() > 1 && readOnly.withoutLinks.back() == '/')
        readOnly.withoutLinks.pop_back();
}

void RemoveStaleTemporariesIn(const std::string& folder) {
    if (!SimulatedReadOnlyError(NormalizeSeparators(folder))) RemoveStaleTemporaries(folder);
}

void SimulateFullDisk(const std::string& folder, std::uint64_t freeBytes) {
    SimulatedDisk& disk = TheSimulatedDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    disk.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    disk.freeBytes = freeBytes;
}

bool DeleteFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A read-only file is not deleted, as the attribute promises.
    if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool LinkFile(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    SyncFolder(FolderOf(to));
    return true;
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
    struct stat src;
    if (::lstat(from.c_str(), &src) != 0) return false;
    struct stat dst;
    if (::lstat(to.c_str(), &dst) == 0) {
        if (SameObject(dst, src)) return true; // same file
        if (S_ISDIR(dst.st_mode) || (!S_ISLNK(dst.st_mode) && IsReadOnlyMode(dst.st_mode))) return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && IsReadOnlyMode(st.st_mode);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only takes every write bit away; writable gives the owner's back.
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0;
}

namespace {

// The file a rewrite of path replaces: through a symbolic link the file it
// names, not the link.
std::string RewriteTarget(const std::string& path) {
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

} // namespace

bool AtomicRewrite(const std::string& path, const void* data, std::size_t size, CFileException* error) {
    if (error) *error = CFileException();
    if (path.empty()) {
        Report(error, CFileException::badPath, ENOENT, path);
        return false;
    }
    if (size > 0 && !data) {
        Report(error, CFileException::genericException, EINVAL, path);
        return false;
    }
    const std::string target = RewriteTarget(path);
    struct stat old;
    // A folder in the way is left to the rename to refuse.
    bool existed = ::stat(target.c_str(), &old) == 0 && !S_ISDIR(old.st_mode);
    if (existed && IsReadOnlyMode(old.st_mode)) {
        Report(error, CFileException::accessDenied, EACCES, path);
        return false;
    }

    std::string temp;
    int fd = CreateTemporaryBeside(target, temp);
    if (fd < 0) {
        int err = errno;
        Report(error, OpenErrorCause(target, err), err, path);
        return false;
    }
    int err = SimulatedFullDiskError(target, size);
    bool ok = err == 0 && WriteAll(fd, static_cast<const unsigned char*>(data), size, err);
    if (ok && existed) {
        // The new file takes the old one's place with its permissions and,
        // where allowed, its owner.
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            err = errno;
            ok = false;
        } else if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            (void)::fchown(fd, old.st_uid, old.st_gid);
        }
    }
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        ok = false;
    }
    // Renamed while still open and locked, so that no cleaner takes it
    // meanwhile; its bytes are on disk already (fsync above).
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) {
        Report(error, CFileException::OsErrorToCause(err), err, path);
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

std::int64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File systems stamp changes with a coarse clock (a second on some).
constexpr std::int64_t kStampResolutionNs = 1000000000;

} // namespace

namespace {

// Whether a failed link says that the file system has no hard links there
// (rather than that the folder takes no new name: no permission, no space).
bool NoLinksHere(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EXDEV || err == EMLINK ||
           err == ENOSYS;
}

} // namespace

bool KeptFile::Keep(const std::string& path) {
    Release();
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const std::string folder = FolderOf(target);
    if (const int refused = SimulatedReadOnlyError(folder)) {
        errno = refused;
        return false;
    }
    // Second names a killed write left behind go first: one may name this
    // very file, and once it is locked here no cleaner could tell it from ours.
    RemoveStaleTemporaries(folder);
    int linkError = SimulatedNoLinksError(folder);
    if (linkError == 0) linkError = EEXIST;
    for (int attempt = 0; attempt < 100 && linkError == EEXIST; ++attempt) {
        // Named like the temporaries of a write, so that the next write in
        // the folder removes it should the program be killed meanwhile; its
        // lock keeps every cleaner off while it is ours.
        const std::string second = TemporaryNameBeside(target);
        if (::link(target.c_str(), second.c_str()) != 0) {
            linkError = errno;
            continue;
        }
        // Opened for writing where allowed, so that every file system grants the lock.
        int fd = ::open(second.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat mine {};
        if (fd >= 0 && LockExclusive(fd, false) == 0 && NameIsDescriptor(fd, second) && ::fstat(fd, &mine) == 0 &&
            SameObject(mine, st)) {
            m_target = target;
            m_second = second;
            m_fd = fd;
            SyncFolder(folder);
            return true;
        }
        if (fd >= 0) ::close(fd);
        ::unlink(second.c_str());
        linkError = EEXIST; // taken meanwhile: another name
    }
    // A folder that takes no second name (no permission, no space, every
    // name taken) could not take the new file either: nothing is kept, and
    // the caller leaves the file alone.
    if (!NoLinksHere(linkError)) {
        errno = linkError;
        return false;
    }
    // No hard links on this file system: the bytes are kept in memory.
    try {
        if (!ReadWholeFile(target, m_bytes)) return false;
    } catch (const std::bad_alloc&) {
        m_bytes.clear();
        errno = ENOMEM;
        return false;
    }
    m_target = target;
    m_mode = static_cast<unsigned>(st.st_mode & 07777);
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool KeptFile::PutBack() {
    if (m_target.empty()) return true;
    struct stat now {};
    const bool present = ::stat(m_target.c_str(), &now) == 0;
    if (!m_second.empty()) {
        struct stat kept {};
        if (present && ::fstat(m_fd, &kept) == 0 && now.st_ino == kept.st_ino && now.st_dev == kept.st_dev)
            return true; // never left
        if (const int refused = SimulatedReadOnlyError(FolderOf(m_target))) {
            errno = refused;
            return false;
        }
        if (::rename(m_second.c_str(), m_target.c_str()) != 0) return false;
        m_second.clear();
        SyncFolder(FolderOf(m_target));
        return true;
    }
    // Kept in memory: a file still in its place is never rewritten.
    if (present && static_cast<std::uint64_t>(now.st_dev) == m_device &&
        static_cast<std::uint64_t>(now.st_ino) == m_inode)
        return true;
    CFileException failure;
    if (!AtomicRewrite(m_target, m_bytes, &failure)) {
        errno = failure.m_lOsError != 0 ? static_cast<int>(failure.m_lOsError) : EIO;
        return false;
    }
    ::chmod(m_target.c_str(), static_cast<mode_t>(m_mode));
    // Put back once: the file in place is the kept one from now on.
    struct stat back {};
    if (::stat(m_target.c_str(), &back) == 0) {
        m_device = static_cast<std::uint64_t>(back.st_dev);
        m_inode = static_cast<std::uint64_t>(back.st_ino);
    }
    return true;
}

void KeptFile::Release() {
    if (!m_second.empty()) ::unlink(m_second.c_str());
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_second.clear();
    m_target.clear();
    m_bytes.clear();
    m_device = m_inode = 0;
}

bool GetFileStamp(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    out.modifiedNs = Nanoseconds(st.st_mtim);
    out.changedNs = Nanoseconds(st.st_ctim);
    return true;
}

std::int64_t WallClockNs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs) {
    // Content written after the read moves the modification time past it (a
    // time set back by hand still changes the status-change time).
    return stamp.modifiedNs + kStampResolutionNs < readAtNs;
}

bool GetFileIdentity(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    return true;
}

bool IsSameFileAs(const std::string& path, const FileIdentity& identity) {
    FileIdentity there;
    return GetFileIdentity(path, there) && there.device == identity.device && there.inode == identity.inode &&
           (identity.size < 0 || there.size == identity.size);
}

bool RemoveIfSameFile(const std::string& path, const FileIdentity& identity) {
    if (!IsSameFileAs(path, identity)) {
        errno = ENOENT;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

namespace {

struct NoReplaceMoveSeam {
    std::atomic<bool> noRename{false};
    std::atomic<int> unlinkError{0};
};

NoReplaceMoveSeam& TheNoReplaceMoveSeam() {
    static NoReplaceMoveSeam seam;
    return seam;
}

// Removes the first name of a file that now has a second: 0, or the errno.
int RemoveFirstName(const std::string& from) {
    if (const int simulated = TheNoReplaceMoveSeam().unlinkError.load()) return simulated;
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

} // namespace

void SimulateNoReplaceRenameMissing(bool missing, int unlinkError) {
    TheNoReplaceMoveSeam().noRename = missing;
    TheNoReplaceMoveSeam().unlinkError = missing ? unlinkError : 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (!TheNoReplaceMoveSeam().noRename.load()) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(FolderOf(to));
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
    }
    // A second name never replaces anything either. The file keeps one name
    // in the end: when the first cannot be removed, the second goes again.
    FileIdentity moved;
    if (!GetFileIdentity(from, moved)) {
        errno = NameTaken(from) ? EINVAL : ENOENT;
        return false;
    }
    moved.size = -1;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (const int err = RemoveFirstName(from)) {
        RemoveIfSameFile(to, moved);
        errno = err;
        return false;
    }
    SyncFolder(FolderOf(to));
    return true;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

void SimulateLockRefusal(int err, bool onlyNotOpenForWriting) {
    g_lockRefusalNotWritableOnly = onlyNotOpenForWriting;
    g_lockRefusal = err;
}

namespace {

std::function<void(const std::string&)>& TakeHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void HeldFile::SetTakeHook(std::function<void(const std::string&)> hook) {
    TakeHook() = std::move(hook);
}

bool HeldFile::Create(const std::string& path, const std::string& text) {
    Release();
    int lockError = 0;
    const int fd = CreateNewAndHold(path, 10, lockError);
    if (fd < 0) return false;
    int err = lockError;
    // A file that is not held could be taken over by another while in use.
    bool ok = err == 0;
    if (ok) err = SimulatedFullDiskError(path, text.size());
    ok =
        ok && err == 0 && WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size(), err);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        if (NameIsDescriptor(fd, path)) ::unlink(path.c_str());
        ::close(fd);
        errno = err;
        return false;
    }
    SyncFolder(FolderOf(path));
    m_fd = fd;
    m_path = path;
    return true;
}

HeldFile::TakeOver HeldFile::Take(const std::string& path) {
    Release();
    // Opened for writing where the file allows it, so that every file system
    // grants the exclusive lock.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return errno == EWOULDBLOCK ? TakeOver::Held : TakeOver::NotAFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TakeOver::NotAFile;
    }
    if (const auto& hook = TakeHook()) hook(path);
    if (const int err = LockExclusive(fd, false)) {
        ::close(fd);
        m_lastError = err;
        return err == EWOULDBLOCK ? TakeOver::Held : TakeOver::LockFailed;
    }
    // The name may have been given to another file between the opening and
    // the lock: what is held must be what the name names.
    if (!NameIsDescriptor(fd, path)) {
        ::close(fd);
        return TakeOver::Moved;
    }
    m_fd = fd;
    m_path = path;
    return TakeOver::Taken;
}

bool HeldFile::ReadText(std::string& out, std::size_t maxBytes) const {
    out.clear();
    if (m_fd < 0) return false;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) return false;
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

bool HeldFile::Append(const std::string& text) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    int err = SimulatedFullDiskError(m_path, text.size());
    bool ok = err == 0 && ::lseek(m_fd, 0, SEEK_END) >= 0;
    if (ok)
        ok = WriteAll(m_fd, reinterpret_cast<const unsigned char*>(text.data()), text.size(), err);
    else if (err == 0)
        err = errno;
    if (ok && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        ok = false;
    }
    if (!ok) errno = err;
    return ok;
}

bool HeldFile::Remove() {
    if (m_fd < 0 || !NameIsDescriptor(m_fd, m_path)) return false;
    return ::unlink(m_path.c_str()) == 0;
}

void HeldFile::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

FolderHold HoldFolderForProcess(const std::string& folder) {
    static std::mutex mutex;
    static std::vector<int> held;
    std::lock_guard<std::mutex> lock(mutex);
    // The lock file, opened for writing (never through a link); where it
    // cannot be made or written (a write-protected folder, another user's
    // lock file), it is locked as it is, or the folder itself.
    // A folder without the owner's write bit is read-only (even for root):
    // nothing is made in it.
    const std::string lockPath = JoinPath(folder, kFolderLockName);
    struct stat folderStat {};
    const bool writable = ::stat(folder.c_str(), &folderStat) == 0 && !IsReadOnlyMode(folderStat.st_mode);
    int fd = ::open(lockPath.c_str(), O_RDWR | (writable ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || (!writable && errno == ENOENT))) {
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return FolderHold::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        errno = err;
        return FolderHold::Failed;
    }
    // Every user of a shared folder opens the lock file for writing, as a
    // network file system asks for an exclusive lock: its owner lets them.
    const int access = ::fcntl(fd, F_GETFL);
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666 && access >= 0 &&
        (access & O_ACCMODE) == O_RDWR)
        ::fchmod(fd, (st.st_mode & 07777) | 0666);
    for (const int heldFd : held) {
        struct stat other {};
        if (::fstat(heldFd, &other) == 0 && SameObject(other, st)) {
            ::close(fd);
            return FolderHold::Held;
        }
    }
    if (const int err = LockExclusive(fd, false)) {
        ::close(fd);
        errno = err;
        return err == EWOULDBLOCK ? FolderHold::InUse : FolderHold::Failed;
    }
    held.push_back(fd); // kept open: let go when the process ends
    return FolderHold::Held;
}

std::string FileChangeLock::LockPathFor(const std::string& file) {
    const std::string target = RewriteTarget(file);
    return JoinPath(FolderOf(target), "." + NameOf(target) + ".lock");
}

FileChangeLock::Result FileChangeLock::Take(const std::string& file, std::uint32_t waitMs) {
    Release();
    const std::string lockPath = LockPathFor(file);
    const std::string folder = FolderOf(lockPath);
    // A folder without the owner's write bit is read-only (even for root):
    // nothing is made in it, as no temporary of a rewrite can be either.
    struct stat folderStat {};
    const bool writable = ::stat(folder.c_str(), &folderStat) == 0 && !IsReadOnlyMode(folderStat.st_mode) &&
                          SimulatedReadOnlyError(folder) == 0;
    const std::uint64_t start = Clock().TickMs();
    std::uint32_t pause = 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(lockPath.c_str(), O_RDWR | (writable ? O_CREAT : 0) | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOENT)) {
            // Another user's lock file that is not writable is locked as it
            // is (a local file system grants that); no lock file and no way
            // to make one is a folder where nothing can be written.
            fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) return Result::NotMade;
        }
        if (fd < 0) return Result::Failed;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return Result::Failed;
        }
        // Every user that changes the file opens the lock file for writing: its owner lets them.
        const int access = ::fcntl(fd, F_GETFL);
        if (st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666 && access >= 0 &&
            (access & O_ACCMODE) == O_RDWR)
            ::fchmod(fd, (st.st_mode & 07777) | 0666);
        for (;;) {
            const int err = LockExclusive(fd, false);
            if (err == 0) break;
            if (err != EWOULDBLOCK || Clock().TickMs() - start >= waitMs) {
                ::close(fd);
                errno = err;
                return err == EWOULDBLOCK ? Result::InUse : Result::Failed;
            }
            Clock().SleepMs(pause);
            pause = pause < 16 ? pause * 2 : 16;
        }
        // A lock file removed or replaced meanwhile locks nobody else out: the one now there is taken.
        if (NameIsDescriptor(fd, lockPath)) {
            m_fd = fd;
            return Result::Held;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return Result::Failed;
}

void FileChangeLock::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

} // namespace platform

bool CFile::OpenNew(const std::string& path, const std::function<bool(const platform::FileIdentity&)>& made,
                    CFileException* error) {
    if (IsOpen()) Abort();
    if (error) *error = CFileException();
    if (path.empty()) {
        Report(error, CFileException::badPath, ENOENT, path);
        return false;
    }
    platform::FileIdentity identity;
    int err = 0;
    const int fd = platform::CreateNewToldFirst(path, 0666, made, identity, err);
    if (fd < 0) {
        Report(error, OpenErrorCause(path, err), err, path);
        errno = err;
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}
