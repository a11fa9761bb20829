#include "platform/AtomicRewrite.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/FileSteps.h"

namespace platform {

using namespace file_internal;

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

} // namespace platform
