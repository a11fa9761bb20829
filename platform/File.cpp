/*
 * A file object over a POSIX descriptor whose failures surface as CFileException causes mapped
 * from errno. Open returns them through an optional out-parameter, and the other members throw
 * them. The helpers in file_internal hold the steps shared with the free functions: error mapping,
 * complete writes, folder syncing, and creating a new file whose identity is handed to a callback
 * before the file carries its name. The free functions read whole files, delete, link and move
 * files while respecting the owner's write bit, and manage that bit.
 */
#include "platform/File.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/FileSteps.h"
#include "platform/Folders.h"

// ---------------------------------------------------------------------------
// CFileException

int CFileException::OsErrorToCause(int err) {
    // Several errnos fold into one cause; for example, EEXIST and ENOTEMPTY count as access denied
    // and EAGAIN as a sharing violation. Any errno not listed is genericException.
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

// kTexts is indexed by the cause value itself, so its order must follow the causes' numbering; an
// index outside it gives "".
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
    // A cause with no text falls back to the generic message.
    return *text ? text : CauseText(genericException);
}

// ---------------------------------------------------------------------------
// The steps the file functions share

namespace platform::file_internal {

// ENOENT is split by whether the folder part exists: with no folder "/no/dir", "/no/dir/a.txt" is
// badPath, while a missing "/tmp/a.txt" is fileNotFound.
int OpenErrorCause(const std::string& path, int err) {
    if (err != ENOENT) return CFileException::OsErrorToCause(err);
    platform::PathParts parts = platform::SplitPath(path);
    if (!parts.dir.empty() && !platform::PathIsFolder(parts.dir)) return CFileException::badPath;
    return CFileException::fileNotFound;
}

void Report(CFileException* error, int cause, int err, const std::string& path) {
    // A null error means the caller did not ask for details.
    if (error) *error = CFileException(cause, err, path);
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size, int& err) {
    // Loops over partial writes and retries EINTR. A write that takes zero bytes is reported as
    // ENOSPC so the loop cannot spin. err is set only on failure.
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

// The folder a file lives in, for temporaries beside it.
std::string FolderOf(const std::string& path) {
    // Both separators count: "a.txt" gives ".", "/a.txt" gives "/", and "dir\\a.txt" gives the
    // normalized "dir".
    std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return NormalizeSeparators(path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SyncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder, and every failure here is silently
    // ignored.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd); // best effort: the rename is durable once the folder is
    ::close(fd);
}

bool IsReadOnlyMode(mode_t mode) {
    // Only the owner's write bit decides, so mode 0464 counts as read-only.
    return (mode & S_IWUSR) == 0;
}

// Whether two stats are of one file.
bool SameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name path (itself, not followed) still names the open file fd.
bool NameIsDescriptor(int fd, const std::string& path) {
    // lstat makes a symbolic link now at the name count as a different object, so a caller never
    // removes a link left in the file's place.
    struct stat mine {
    }, named{};
    return ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 && SameObject(mine, named);
}

// Creates path exclusively and passes its identity to made before returning the descriptor; made
// returning false undoes the creation. On failure, -1 is returned with err set.
int CreateNewToldFirst(const std::string& path, mode_t mode,
                       const std::function<bool(const FileIdentity&)>& made, FileIdentity& identity,
                       int& err) {
    const auto identify = [&identity](int fd) {
        if (!GetFileIdentity(fd, identity)) return false;
        identity.size = -1;
        return true;
    };
    const auto told = [&](int fd) {
        // errno is cleared first so that a refusal by made that sets no errno is reported as
        // ECANCELED.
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
        // The unnamed file gets its name through its /proc descriptor name. linkat refuses a name
        // that exists, so nothing is replaced.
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
        // The name is removed only while it still is this file.
        if (NameIsDescriptor(fd, path)) ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform::file_internal

// ---------------------------------------------------------------------------
// CFile

CFile::CFile(const std::string& path, unsigned flags) {
    CFileException e;
    // Throws the exception that Open filled in.
    if (!Open(path, flags, &e)) throw e;
}

CFile::~CFile() {
    // Abort rather than Close, so a destructor never throws; Close reports close errors.
    Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
    // Reopening silently closes the previous file, and the default exception marks success.
    if (IsOpen()) Abort();
    if (error) *error = CFileException();
    if (path.empty()) {
        platform::file_internal::Report(error, CFileException::badPath, ENOENT, path);
        return false;
    }
    int oflags = O_CLOEXEC;
    // Write and read-write are chosen by the low two bits; any other value opens for reading only.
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
    // Creation flags count only with modeCreate. With it, modeCreateNew refuses an existing name,
    // including a link; without modeCreateNew, modeNoTruncate keeps the contents.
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
    // An open interrupted by a signal is retried. The 0666 mode is then reduced by the umask.
    do {
        fd = ::open(path.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        platform::file_internal::Report(error, platform::file_internal::OpenErrorCause(path, err), err, path);
        return false;
    }
    // A folder opens for reading here; as a file it cannot be accessed.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        platform::file_internal::Report(error, CFileException::accessDenied, EISDIR, path);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void CFile::Close() {
    // m_fd is cleared before closing, so the object is closed even when close throws. EINTR is not
    // reported because the descriptor is released anyway on Linux.
    if (!IsOpen()) return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

void CFile::Abort() {
    // Close errors are ignored here.
    if (!IsOpen()) return;
    ::close(m_fd);
    m_fd = -1;
}

void CFile::ThrowErrno(int err) const {
    throw CFileException(CFileException::OsErrorToCause(err), err, m_path);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!IsOpen()) ThrowErrno(EBADF);
    // A zero count returns before the buffer is checked, so a null buffer with zero count is
    // accepted.
    if (count == 0) return 0;
    if (!buffer) ThrowErrno(EINVAL);
    auto* p = static_cast<unsigned char*>(buffer);
    UINT done = 0;
    // Loops until count bytes are in or the file ends; a result below count means the end was
    // reached.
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
    // A nonzero result is thrown as that errno before any byte is written.
    if (const int full = platform::file_internal::SimulatedFullDiskError(m_path, count)) ThrowErrno(full);
    int err = 0;
    if (!platform::file_internal::WriteAll(m_fd, static_cast<const unsigned char*>(buffer), count, err))
        ThrowErrno(err);
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    if (!IsOpen()) ThrowErrno(EBADF);
    // Only begin, current and end are accepted; current and end map to SEEK_CUR and SEEK_END,
    // anything else to SEEK_SET.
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
    // Lengths beyond off_t's range are refused as EFBIG instead of reaching ftruncate as negative.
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
    // Name and extension of the path the file was opened with, its folder dropped.
    return parts.fname + parts.ext;
}

bool CFile::GetIdentity(platform::FileIdentity& out) const {
    // False when no file is open.
    return IsOpen() && platform::GetFileIdentity(m_fd, out);
}

// Like Open with create-new, but made sees the identity before the name appears; EEXIST maps to
// accessDenied. errno is also set to the failure for callers that read it.
bool CFile::OpenNew(const std::string& path, const std::function<bool(const platform::FileIdentity&)>& made,
                    CFileException* error) {
    if (IsOpen()) Abort();
    if (error) *error = CFileException();
    if (path.empty()) {
        platform::file_internal::Report(error, CFileException::badPath, ENOENT, path);
        return false;
    }
    platform::FileIdentity identity;
    int err = 0;
    const int fd = platform::file_internal::CreateNewToldFirst(path, 0666, made, identity, err);
    if (fd < 0) {
        platform::file_internal::Report(error, platform::file_internal::OpenErrorCause(path, err), err, path);
        errno = err;
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

// ---------------------------------------------------------------------------
// File operations

namespace platform {

using namespace file_internal;

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, CFileException* error) {
    out.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, error)) return false;
    try {
        std::uint64_t length = file.GetLength();
        // Read takes a UINT count, so a longer file is refused as EFBIG with the generic cause.
        if (length > static_cast<std::uint64_t>(std::numeric_limits<UINT>::max()) ||
            length > out.max_size()) {
            Report(error, CFileException::genericException, EFBIG, path);
            return false;
        }
        out.resize(static_cast<std::size_t>(length));
        std::size_t done = length ? file.Read(out.data(), static_cast<UINT>(length)) : 0;
        // A file that shrank meanwhile yields fewer bytes, and out is trimmed to what was read.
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

bool DeleteFile(const std::string& path) {
    struct stat st;
    // lstat makes a symbolic link be deleted itself, whatever its target's bits; folders and
    // missing names give false.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A read-only file is not deleted, as the attribute promises.
    if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool LinkFile(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // The folder is synced so the new name lasts.
    SyncFolder(FolderOf(to));
    return true;
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
    struct stat src;
    if (::lstat(from.c_str(), &src) != 0) return false;
    struct stat dst;
    if (::lstat(to.c_str(), &dst) == 0) {
        // Two names of one file, or the same name twice, count as a move already done.
        if (SameObject(dst, src)) return true; // same file
        // A folder or a read-only file at the target is never replaced; a link there is.
        if (S_ISDIR(dst.st_mode) || (!S_ISLNK(dst.st_mode) && IsReadOnlyMode(dst.st_mode))) return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    // stat follows links, so a link's target decides; a missing file is not read-only.
    return ::stat(path.c_str(), &st) == 0 && IsReadOnlyMode(st.st_mode);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // Permission and special bits are kept, and the file type bits dropped. For example, 0664 made
    // read-only is 0444, and made writable again is 0644.
    mode_t mode = st.st_mode & 07777;
    // Read-only takes every write bit away; writable gives the owner's back.
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0;
}

std::int64_t FileSize(const std::string& path) {
    struct stat st;
    // Links are followed; a missing path or a folder gives -1.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

namespace {

// Test switches: noRename makes MoveFileNoReplace skip renameat2, and unlinkError forces removal
// of the first name to fail with that errno.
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
    // The forced unlink error is kept only while the rename is marked missing.
    TheNoReplaceMoveSeam().unlinkError = missing ? unlinkError : 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (!TheNoReplaceMoveSeam().noRename.load()) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(FolderOf(to));
            return true;
        }
        // EINVAL and ENOSYS mean the file system or kernel lacks the no-replace rename, so the
        // link-and-unlink way is taken. Other errors are returned with errno as set.
        if (errno != EINVAL && errno != ENOSYS) return false;
    }
    // A second name never replaces anything either. The file keeps one name
    // in the end: when the first cannot be removed, the second goes again.
    FileIdentity moved;
    if (!GetFileIdentity(from, moved)) {
        // A name that exists but cannot be identified is EINVAL, and a missing one ENOENT.
        errno = NameTaken(from) ? EINVAL : ENOENT;
        return false;
    }
    moved.size = -1;
    // link fails with EEXIST when the target exists, so nothing is replaced.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (const int err = RemoveFirstName(from)) {
        // The second name is removed only while it is still the moved file, leaving alone anything
        // put there meanwhile.
        RemoveIfSameFile(to, moved);
        errno = err;
        return false;
    }
    SyncFolder(FolderOf(to));
    return true;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    // lstat, so the name itself is tested and not its target.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    // lstat makes a dangling symbolic link count as taken, while an empty path never does.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace platform
