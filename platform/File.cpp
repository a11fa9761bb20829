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
        int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {
        }, again{};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates a new, uniquely named hidden file beside target and locks it for as
// long as it is open; the mode follows the umask like any new file. Stale
// temporaries of earlier writes in the folder are removed first. A cleaner
// of another write may take a new file between its creation and its lock:
// the name is checked to still be the locked file, else another is made.
// Gives the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    std::string folder = FolderOf(target);
    std::string name = NameOf(target);
    if (const int refused = SimulatedReadOnlyError(folder)) {
        errno = refused;
        return -1;
    }
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned n = counter.fetch_add(1);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%lx", static_cast<long>(::getpid()), n,
                      static_cast<unsigned long>(std::time(nullptr)));
        tempPath = JoinPath(folder, "." + name + suffix);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return fd;
            continue;
        }
        (void)::flock(fd, LOCK_EX); // waits only for a cleaner that took it meanwhile
        struct stat mine {
        }, named{};
        if (::fstat(fd, &mine) == 0 && ::stat(tempPath.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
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
        if (failIfExists || S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode) ||
            (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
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
        // O_EXCL keeps a file that appeared meanwhile from being overwritten.
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, src.st_mode & 07777);
        if (out < 0) {
            err = errno;
        } else {
            if (const int full = SimulatedFullDiskError(to, static_cast<std::uint64_t>(src.st_size)))
                err = full;
            else
                ok = CopyContents(in, out, err);
            if (ok) {
                struct timespec times[2] = {src.st_atim, src.st_mtim};
                ::futimens(out, times); // the copy keeps the source's dates
            }
            if (::close(out) != 0) failed(ok);
            if (!ok) ::unlink(to.c_str());
        }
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
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return true; // same file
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
    // Through a symbolic link the file it names is rewritten, not the link.
    std::string target = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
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
    static std::atomic<unsigned> counter{0};
    int linkError = SimulatedNoLinksError(folder);
    if (linkError == 0) linkError = EEXIST;
    for (int attempt = 0; attempt < 100 && linkError == EEXIST; ++attempt) {
        // Named like the temporaries of a write, so that the next write in
        // the folder removes it should the program be killed meanwhile; its
        // lock keeps every cleaner off while it is ours.
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%lx", static_cast<long>(::getpid()),
                      counter.fetch_add(1) + 0x40000000u, static_cast<unsigned long>(std::time(nullptr)));
        const std::string second = JoinPath(folder, "." + NameOf(target) + suffix);
        if (::link(target.c_str(), second.c_str()) != 0) {
            linkError = errno;
            continue;
        }
        const int fd = ::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat mine {
        }, named{};
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::stat(second.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev && mine.st_ino == st.st_ino && mine.st_dev == st.st_dev) {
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

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        SyncFolder(FolderOf(to));
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A second name never replaces anything either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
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

bool HeldFile::Create(const std::string& path, const std::string& text) {
    Release();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        // A process that found the new, still empty file free may hold it for
        // a moment and remove it: the lock waits for it, and the name is
        // checked to still be this file.
        (void)::flock(fd, LOCK_EX);
        struct stat mine {
        }, named{};
        if (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 || mine.st_dev != named.st_dev ||
            mine.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        int err = SimulatedFullDiskError(path, text.size());
        bool ok = err == 0 && WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size(), err);
        if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
            err = errno;
            ok = false;
        }
        if (!ok) {
            ::unlink(path.c_str());
            ::close(fd);
            errno = err;
            return false;
        }
        SyncFolder(FolderOf(path));
        m_fd = fd;
        m_path = path;
        return true;
    }
    errno = EEXIST;
    return false;
}

HeldFile::TakeOver HeldFile::Take(const std::string& path) {
    Release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EWOULDBLOCK ? TakeOver::Held : TakeOver::NotAFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TakeOver::NotAFile;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return TakeOver::Held;
    }
    m_fd = fd;
    m_path = path;
    return TakeOver::Taken;
}

bool HeldFile::Remove() {
    if (m_fd < 0) return false;
    struct stat mine {
    }, named{};
    if (::fstat(m_fd, &mine) != 0 || ::lstat(m_path.c_str(), &named) != 0 || mine.st_dev != named.st_dev ||
        mine.st_ino != named.st_ino)
        return false;
    return ::unlink(m_path.c_str()) == 0;
}

void HeldFile::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool HoldFolderForProcess(const std::string& folder) {
    static std::mutex mutex;
    static std::vector<std::pair<std::string, int>> held;
    std::lock_guard<std::mutex> lock(mutex);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true; // a folder that cannot be opened is refused by its first use
    struct stat st {};
    ::fstat(fd, &st);
    for (const auto& [name, heldFd] : held) {
        struct stat other {};
        if (::fstat(heldFd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
            ::close(fd);
            return true;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held.emplace_back(folder, fd); // kept open: let go when the process ends
    return true;
}

} // namespace platform
