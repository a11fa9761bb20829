#include "platform/HeldFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "platform/FileInternal.h"

namespace platform {

namespace {

std::atomic<int> g_lockRefusal{0};
std::atomic<bool> g_lockRefusalNotWritableOnly{false};

} // namespace

namespace file_internal {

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

int CreateNewAndHold(const std::string& path, int attempts, int& lockError) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        lockError = LockExclusive(fd, true);
        if (NameIsDescriptor(fd, path)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace file_internal

using namespace file_internal;

void SimulateLockRefusal(int err, bool onlyNotOpenForWriting) {
    g_lockRefusalNotWritableOnly = onlyNotOpenForWriting;
    g_lockRefusal = err;
}

namespace {

std::function<void(const std::string&)>& TakeHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

namespace {

// Opens a held file to reading and writing by every user who may write its
// folder (its group's and others' write bits), so that any of them can take
// it over where exclusive locks are granted only on descriptors open for
// writing (a network file system): a user who may replace the file in the
// folder may as well write it. A folder with the sticky bit lets no other
// user remove it, so it stays the owner's.
void OpenToTheFoldersWriters(int fd, const std::string& folder) {
    struct stat dir {
    }, mine{};
    if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) || ::fstat(fd, &mine) != 0) return;
    mode_t grant = 0;
    // The group's bits mean the folder's group only when the file is of it.
    if ((dir.st_mode & S_IWGRP) &&
        (mine.st_gid == dir.st_gid || ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0))
        grant |= S_IRGRP | S_IWGRP;
    if (dir.st_mode & S_IWOTH) grant |= S_IROTH | S_IWOTH;
    if (grant != 0 && (mine.st_mode & grant) != grant) ::fchmod(fd, (mine.st_mode & 07777) | grant);
}

} // namespace

void HeldFile::SetTakeHook(std::function<void(const std::string&)> hook) {
    TakeHook() = std::move(hook);
}

bool HeldFile::Create(const std::string& path, const std::string& text) {
    Release();
    int lockError = 0;
    const int fd = CreateNewAndHold(path, 10, lockError);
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
    // Opened for writing where the file allows it, so that every file system
    // grants the exclusive lock.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return errno == EWOULDBLOCK ? TakeOver::Held : TakeOver::NotAFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TakeOver::NotAFile;
    }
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
