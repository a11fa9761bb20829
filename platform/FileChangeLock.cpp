#include "platform/FileChangeLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/FileInternal.h"
#include "platform/Folders.h"

namespace platform {

using namespace file_internal;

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
        // Another user's lock file that is not writable is locked as it is
        // (a local file system grants that); no lock file and no way to make
        // one is a folder where nothing can be written.
        const int fd = OpenSharedLockFile(lockPath, writable, 0);
        if (fd < 0) return errno == ENOENT ? Result::NotMade : Result::Failed;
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
