#include "platform/FileSteps.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<int> g_lockRefusal{0};
std::atomic<bool> g_lockRefusalNotWritableOnly{false};

using file_internal::LockFileRefusal;

// What a name that is not a regular file is, as a lock file's refusal.
LockFileRefusal RefusalOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return LockFileRefusal::None;
    case S_IFLNK:
        return LockFileRefusal::Link;
    case S_IFIFO:
        return LockFileRefusal::Fifo;
    case S_IFCHR:
    case S_IFBLK:
        return LockFileRefusal::Device;
    case S_IFDIR:
        return LockFileRefusal::Folder;
    case S_IFSOCK:
        return LockFileRefusal::Socket;
    default:
        return LockFileRefusal::Other;
    }
}

int ErrnoOf(LockFileRefusal refusal) {
    switch (refusal) {
    case LockFileRefusal::Link:
        return ELOOP;
    case LockFileRefusal::Folder:
        return EISDIR;
    default:
        return EINVAL;
    }
}

} // namespace

namespace file_internal {

void SetLockRefusal(int err, bool onlyNotOpenForWriting) {
    g_lockRefusalNotWritableOnly = onlyNotOpenForWriting;
    g_lockRefusal = err;
}

const char* LockFileRefusalWord(LockFileRefusal refusal) {
    switch (refusal) {
    case LockFileRefusal::None:
        return "";
    case LockFileRefusal::Link:
        return "link";
    case LockFileRefusal::Fifo:
        return "FIFO";
    case LockFileRefusal::Device:
        return "device";
    case LockFileRefusal::Folder:
        return "folder";
    case LockFileRefusal::Socket:
        return "socket";
    case LockFileRefusal::Other:
        break;
    }
    return "special file";
}

void MatchFolderWriters(int fd, const struct stat& file, const struct stat& folder) {
    // Another user's file is left as it is, and so is one its owner made read-only.
    if (file.st_uid != ::geteuid() || !(file.st_mode & S_IWUSR)) return;
    mode_t grant = 0;
    // In a folder with the sticky bit no other user may replace the file, so
    // none is let write it either.
    if (!(folder.st_mode & S_ISVTX)) {
        // The group's bits mean the folder's group only when the file is of it.
        if ((folder.st_mode & S_IWGRP) &&
            (file.st_gid == folder.st_gid || ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0))
            grant |= S_IRGRP | S_IWGRP;
        if (folder.st_mode & S_IWOTH) grant |= S_IROTH | S_IWOTH;
    }
    const mode_t now = file.st_mode & 07777;
    const mode_t wanted = (now & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) | grant;
    if (wanted != now) ::fchmod(fd, wanted);
}

int OpenLockFile(const char* lockPath, bool mayCreate, LockFileRefusal& refusal) {
    refusal = LockFileRefusal::None;
    if (!lockPath || !*lockPath) {
        errno = ENOENT;
        return -1;
    }
    // The folder is opened first: the name is looked up in it, and its bits
    // are those the lock file is given.
    char folder[4096];
    const char* slash = std::strrchr(lockPath, '/');
    const char* name = slash ? slash + 1 : lockPath;
    const std::size_t folderLength = !slash              ? 1
                                     : slash == lockPath ? 1
                                                         : static_cast<std::size_t>(slash - lockPath);
    if (folderLength >= sizeof folder) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!slash)
        folder[0] = '.';
    else
        std::memcpy(folder, lockPath, folderLength);
    folder[folderLength] = '\0';
    if (!*name) {
        refusal = LockFileRefusal::Folder;
        errno = EISDIR;
        return -1;
    }
    const int dirFd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return -1;
    struct stat dir {};
    if (::fstat(dirFd, &dir) != 0) {
        const int err = errno;
        ::close(dirFd);
        errno = err;
        return -1;
    }
    // A folder without the owner's write bit is read-only (even for root):
    // nothing is made in it.
    const bool create = mayCreate && !IsReadOnlyMode(dir.st_mode);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    int err = ENOENT;
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        struct stat named {};
        if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0) {
            // Anything but a regular file is refused before it is opened: a
            // FIFO would block an open, a device would be woken by one.
            refusal = RefusalOf(named.st_mode);
            if (refusal != LockFileRefusal::None) {
                err = ErrnoOf(refusal);
                break;
            }
            fd = ::openat(dirFd, name, O_RDWR | flags);
            // Another user's lock file that is not writable is locked as it
            // is, where the file system grants that.
            if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
                fd = ::openat(dirFd, name, O_RDONLY | flags);
            err = fd < 0 ? errno : 0;
            if (fd < 0 && err == ELOOP) refusal = LockFileRefusal::Link; // a link put there meanwhile
            if (fd < 0 && err != ENOENT) break;
            continue; // removed meanwhile: looked up again
        }
        err = errno;
        if (err != ENOENT || !create) break;
        fd = ::openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | flags, 0644);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST) break; // EEXIST: made by another meanwhile, opened as theirs
    }
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            err = errno;
        } else if ((refusal = RefusalOf(st.st_mode)) != LockFileRefusal::None) {
            err = ErrnoOf(refusal); // swapped in between the look-up and the open
        } else {
            const int status = ::fcntl(fd, F_GETFL);
            if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
            MatchFolderWriters(fd, st, dir);
            ::close(dirFd);
            return fd;
        }
        ::close(fd);
    }
    ::close(dirFd);
    errno = err;
    return -1;
}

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

int LockSharedNoWait(int fd) {
    if (const int refusal = g_lockRefusal.load(); refusal && !g_lockRefusalNotWritableOnly.load())
        return refusal;
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int CreateNewAndHold(const std::string& path, mode_t mode, int attempts, int& lockError) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return -1;
        lockError = LockExclusive(fd, true);
        if (NameIsDescriptor(fd, path)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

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

} // namespace file_internal
} // namespace platform
