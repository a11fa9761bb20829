#include "platform/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/FileInternal.h"
#include "platform/Folders.h"

namespace platform {

using namespace file_internal;

int file_internal::OpenSharedLockFile(const std::string& lockPath, bool mayCreate, int extraFlags) {
    int fd = ::open(lockPath.c_str(), O_RDWR | (mayCreate ? O_CREAT : 0) | O_NOFOLLOW | O_CLOEXEC | extraFlags,
                    0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || (!mayCreate && errno == ENOENT)))
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | extraFlags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : err;
        return -1;
    }
    // Every user opens the lock file for writing: its owner lets them.
    const int access = ::fcntl(fd, F_GETFL);
    if (st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666 && access >= 0 &&
        (access & O_ACCMODE) == O_RDWR)
        ::fchmod(fd, (st.st_mode & 07777) | 0666);
    return fd;
}

namespace {

// Opens the folder's lock file for writing (never through a link), made
// where the folder takes it; where it cannot be made or written (a
// write-protected folder, another user's lock file without write
// permission), as it is. -1 with errno, ENOENT when there is none and none
// can be made.
int OpenFolderLockFile(const std::string& folder) {
    // A folder without the owner's write bit is read-only (even for root):
    // nothing is made in it.
    struct stat folderStat {};
    const bool writable = ::stat(folder.c_str(), &folderStat) == 0 && !IsReadOnlyMode(folderStat.st_mode);
    const int fd = OpenSharedLockFile(JoinPath(folder, kFolderLockName), writable, O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) errno = ENOENT; // none this user can open
    return fd;
}

} // namespace

FolderHold HoldFolderForProcess(const std::string& folder) {
    static std::mutex mutex;
    static std::vector<int> held; // the folders held, by a descriptor of each
    std::lock_guard<std::mutex> lock(mutex);
    // Every copy, whichever user runs it and whichever starts first, locks
    // the same two things: the folder itself, where the file system grants
    // that lock (a network file system grants exclusive locks only on
    // descriptors open for writing, which a folder never is), and its lock
    // file, where there is one or one can be made (a user who may not write
    // the folder makes none). A copy that finds either held is told the
    // folder is in use.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return FolderHold::Failed;
    struct stat dirStat {};
    if (::fstat(dirFd, &dirStat) != 0) {
        const int err = errno;
        ::close(dirFd);
        errno = err;
        return FolderHold::Failed;
    }
    for (const int heldFd : held) {
        struct stat other {};
        if (::fstat(heldFd, &other) == 0 && SameObject(other, dirStat)) {
            ::close(dirFd);
            return FolderHold::Held;
        }
    }
    const int fileFd = OpenFolderLockFile(folder);
    if (fileFd < 0 && errno != ENOENT) {
        const int err = errno;
        ::close(dirFd);
        errno = err;
        return FolderHold::Failed;
    }
    const int dirError = LockExclusive(dirFd, false);
    const int fileError = fileFd >= 0 ? LockExclusive(fileFd, false) : ENOENT;
    const bool inUse = dirError == EWOULDBLOCK || fileError == EWOULDBLOCK;
    if (inUse || (dirError != 0 && (fileFd < 0 || fileError != 0))) {
        ::close(dirFd);
        if (fileFd >= 0) ::close(fileFd);
        // Nothing could be locked: the lock file's refusal tells why, else the folder's.
        errno = inUse ? EWOULDBLOCK : fileFd >= 0 ? fileError : dirError;
        return inUse ? FolderHold::InUse : FolderHold::Failed;
    }
    // Kept open, the locks with them: let go when the process ends.
    held.push_back(dirFd);
    if (fileFd >= 0) {
        if (fileError != 0)
            ::close(fileFd); // the folder's own lock holds it
        else
            held.push_back(fileFd);
    }
    return FolderHold::Held;
}

} // namespace platform
