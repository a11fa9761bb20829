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

} // namespace platform
