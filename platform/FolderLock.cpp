#include "platform/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/FileSteps.h"
#include "platform/Folders.h"

namespace platform {

using namespace file_internal;

namespace {

// Opens the folder's lock file as every lock file is opened (OpenLockFile),
// made where the folder takes it. -1 with errno, ENOENT when there is none
// this user can open and none can be made.
int OpenFolderLockFile(const std::string& folder) {
    LockFileRefusal refusal = LockFileRefusal::None;
    const int fd = OpenLockFile(JoinPath(folder, kFolderLockName).c_str(), true, refusal);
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
    int fileError = fileFd >= 0 ? LockExclusive(fileFd, false) : ENOENT;
    // A user who may not write the folder opens its lock file only for
    // reading, on which a network file system grants no exclusive lock: a
    // shared one still meets a writer's copy holding the folder (in use),
    // and keeps a later writer's copy out.
    if (fileFd >= 0 && fileError == EBADF) {
        const int access = ::fcntl(fileFd, F_GETFL);
        if (access >= 0 && (access & O_ACCMODE) == O_RDONLY) fileError = LockSharedNoWait(fileFd);
    }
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
