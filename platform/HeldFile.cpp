#include "platform/HeldFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/FileSteps.h"

namespace platform {

using namespace file_internal;

void SimulateLockRefusal(int err, bool onlyNotOpenForWriting) {
    SetLockRefusal(err, onlyNotOpenForWriting);
}

namespace {

std::function<void(const std::string&)>& TakeHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// A held file is readable and writable by every user who may write its
// folder, so that any of them can take it over where exclusive locks are
// granted only on descriptors open for writing (a network file system): a
// user who may replace the file in the folder may as well write it.
void OpenToTheFoldersWriters(int fd, const std::string& folder) {
    struct stat dir {
    }, mine{};
    if (::stat(folder.c_str(), &dir) == 0 && ::fstat(fd, &mine) == 0) MatchFolderWriters(fd, mine, dir);
}

} // namespace

void HeldFile::SetTakeHook(std::function<void(const std::string&)> hook) {
    TakeHook() = std::move(hook);
}

bool HeldFile::Create(const std::string& path, const std::string& text) {
    Release();
    int lockError = 0;
    const int fd = CreateNewAndHold(path, 0644, 10, lockError);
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
    OpenToTheFoldersWriters(fd, FolderOf(path));
    SyncFolder(FolderOf(path));
    m_fd = fd;
    m_path = path;
    return true;
}

HeldFile::TakeOver HeldFile::Take(const std::string& path) {
    Release();
    // Opened as every lock file is: for writing where the file allows it, so
    // that every file system grants the exclusive lock; never through a link,
    // never anything but a regular file, never made here.
    LockFileRefusal refusal = LockFileRefusal::None;
    const int fd = OpenLockFile(path.c_str(), false, refusal);
    if (fd < 0) return TakeOver::NotAFile;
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

} // namespace platform
