#include "platform/FileChangeLock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/FileSteps.h"
#include "platform/Folders.h"

namespace platform {

using namespace file_internal;

std::string FileChangeLock::LockPathFor(const std::string& file) {
    const std::string target = RewriteTarget(file);
    return JoinPath(FolderOf(target), "." + NameOf(target) + ".lock");
}

FileChangeLock::Result FileChangeLock::Take(const std::string& file, std::uint32_t waitMs) {
    Release();
    m_refusal = "";
    const std::string lockPath = LockPathFor(file);
    // Nothing is made in a folder the simulated disk keeps read-only (the
    // opener itself makes nothing where the owner may not write).
    const bool mayCreate = SimulatedReadOnlyError(FolderOf(lockPath)) == 0;
    const std::uint64_t start = Clock().TickMs();
    std::uint32_t pause = 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Another user's lock file that is not writable is locked as it is
        // (a local file system grants that); no lock file and no way to make
        // one is a folder where nothing can be written.
        LockFileRefusal refusal = LockFileRefusal::None;
        const int fd = OpenLockFile(lockPath.c_str(), mayCreate, refusal);
        if (fd < 0 && refusal != LockFileRefusal::None) {
            m_refusal = LockFileRefusalWord(refusal);
            return Result::NotAFile;
        }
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
