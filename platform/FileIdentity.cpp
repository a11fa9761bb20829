#include "platform/FileIdentity.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File systems stamp changes with a coarse clock (a second on some).
constexpr std::int64_t kStampResolutionNs = 1000000000;

} // namespace

bool GetFileStamp(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    out.modifiedNs = Nanoseconds(st.st_mtim);
    out.changedNs = Nanoseconds(st.st_ctim);
    return true;
}

std::int64_t WallClockNs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs) {
    // Content written after the read moves the modification time past it (a
    // time set back by hand still changes the status-change time).
    return stamp.modifiedNs + kStampResolutionNs < readAtNs;
}

bool GetFileIdentity(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.size = static_cast<std::int64_t>(st.st_size);
    return true;
}

bool IsSameFileAs(const std::string& path, const FileIdentity& identity) {
    FileIdentity there;
    return GetFileIdentity(path, there) && there.device == identity.device && there.inode == identity.inode &&
           (identity.size < 0 || there.size == identity.size);
}

bool RemoveIfSameFile(const std::string& path, const FileIdentity& identity) {
    if (!IsSameFileAs(path, identity)) {
        errno = ENOENT;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

} // namespace platform
