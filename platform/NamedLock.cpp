#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FileSteps.h"

namespace platform {

namespace {

// A folder is private when it is a real folder (no link), ours, and closed to others.
bool IsPrivateFolder(const std::string& path, bool fixMode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0) {
        if (!fixMode || ::chmod(path.c_str(), 0700) != 0) return false;
    }
    return true;
}

} // namespace

std::uint32_t NameHash(std::string_view s) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string UserRuntimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        std::string dir(xdg);
        // Not our own folder to tighten: take it only as it is.
        if (IsPrivateFolder(dir, false)) return dir;
    }
    std::string dir = "/tmp/fenno-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // An existing folder of that name must be ours; one made by someone else is refused.
    return IsPrivateFolder(dir, true) ? dir : std::string();
}

std::string NamedLock::FileNameFor(std::string_view name) {
    std::string safe;
    for (char c : name.substr(0, 120)) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-' || c == '{' || c == '}';
        safe += ok ? c : '_';
    }
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", NameHash(name));
    return "fenno-" + safe + "-" + hash + ".lock";
}

NamedLock::NamedLock(std::string_view name) : m_name(name) {}

NamedLock::~NamedLock() {
    Release();
}

std::string NamedLock::Path() const {
    std::string dir = UserRuntimeFolder();
    return dir.empty() ? std::string() : dir + "/" + FileNameFor(m_name);
}

NamedLock::Result NamedLock::Acquire() {
    if (m_fd >= 0) return m_last = Result::Acquired;
    std::string path = Path();
    if (path.empty()) return m_last = Result::Failed;
    // Opened as every lock file is (never through a link, never blocking, a
    // regular file only), close-on-exec: a program started by the holder
    // must not keep the lock alive.
    file_internal::LockFileRefusal refusal = file_internal::LockFileRefusal::None;
    int fd = file_internal::OpenLockFile(path.c_str(), true, refusal);
    if (fd < 0) return m_last = Result::Failed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        return m_last = (err == EWOULDBLOCK) ? Result::AlreadyExists : Result::Failed;
    }
    m_fd = fd;
    return m_last = Result::Acquired;
}

void NamedLock::Release() {
    if (m_fd < 0) return;
    // The file stays: removing it could let two holders lock two different files.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
