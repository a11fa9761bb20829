/*
 * Reads stat data of regular files as two records: FileStamp (device, inode, size, modification
 * and status-change times) for caches of content, and FileIdentity (device, inode, size, optional
 * birth time) for telling whether a name still holds a given file. Identity reads go through
 * StatxOrStat, which falls back to a plain stat without birth time where statx is missing or
 * refused, then through IdentityOf, which converts the answer and applies the test seams kept in
 * one mutex-guarded process-wide record. IsSameFileAs reads the path's identity again and compares
 * it; RemoveIfSameFile unlinks only after that check passes.
 */
#include "platform/FileIdentity.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

namespace platform {

namespace {

std::int64_t Nanoseconds(const struct timespec& t) {
    // Example: tv_sec 2 and tv_nsec 500 give 2000000500.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File systems stamp changes with a coarse clock (a second on some).
constexpr std::int64_t kStampResolutionNs = 1000000000;

} // namespace

bool GetFileStamp(const std::string& path, FileStamp& out) {
    struct stat st {};
    // stat follows links, so a link to a regular file is stamped as that file; on false, out is
    // left untouched.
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

// Example: modified at 10.0 s and read at 11.5 s gives 11.0 s < 11.5 s, so the stamp is settled;
// read at 10.8 s it is not, and a write in that second could leave the stamp unchanged.
bool StampSettled(const FileStamp& stamp, std::int64_t readAtNs) {
    // Content written after the read moves the modification time past it (a
    // time set back by hand still changes the status-change time).
    return stamp.modifiedNs + kStampResolutionNs < readAtNs;
}

namespace {

// Shared by every identity read and both Simulate calls, always under mutex; an empty reusedPath
// never matches, because IdentityOf ignores empty paths.
struct IdentitySeams {
    std::mutex mutex;
    std::string reusedPath;
    FileIdentity reusedAs;
    bool noBirthTimes = false;
};

IdentitySeams& TheIdentitySeams() {
    static IdentitySeams seams;
    return seams;
}

constexpr unsigned kIdentityMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME;

// The identity of a regular file of the statx answer x; path (when known)
// for the seams.
bool IdentityOf(const struct statx& x, const std::string& path, FileIdentity& out) {
    // The mode is only meaningful when the answer reports STATX_TYPE.
    if (!(x.stx_mask & STATX_TYPE) || !S_ISREG(x.stx_mode)) return false;
    out.device = static_cast<std::uint64_t>(makedev(x.stx_dev_major, x.stx_dev_minor));
    out.inode = static_cast<std::uint64_t>(x.stx_ino);
    out.size = static_cast<std::int64_t>(x.stx_size);
    out.bornNs.reset();
    if (x.stx_mask & STATX_BTIME)
        out.bornNs = static_cast<std::int64_t>(x.stx_btime.tv_sec) * 1000000000 + x.stx_btime.tv_nsec;
    IdentitySeams& seams = TheIdentitySeams();
    std::lock_guard<std::mutex> lock(seams.mutex);
    // Applied after the real values are read, so the seams override what the file system said.
    if (seams.noBirthTimes) out.bornNs.reset();
    if (!path.empty() && path == seams.reusedPath) {
        out.device = seams.reusedAs.device;
        out.inode = seams.reusedAs.inode;
    }
    return true;
}

// statx where the system has it, else a stat without the birth time.
bool StatxOrStat(int dirFd, const char* path, int flags, struct statx& x) {
    if (::statx(dirFd, path, flags, kIdentityMask, &x) == 0) return true;
    // Only a missing or refused statx falls back; other errors, such as ENOENT, fail here.
    if (errno != ENOSYS && errno != EPERM) return false;
    struct stat st {};
    // With AT_EMPTY_PATH, dirFd is the file itself; otherwise the flags keep AT_SYMLINK_NOFOLLOW,
    // so a link is stat'ed as a link and later rejected as not regular.
    const int r = (flags & AT_EMPTY_PATH) ? ::fstat(dirFd, &st) : ::fstatat(dirFd, path, &st, flags);
    if (r != 0) return false;
    x = {};
    // STATX_BTIME is left out of the mask, so IdentityOf leaves bornNs empty.
    x.stx_mask = STATX_TYPE | STATX_INO | STATX_SIZE;
    x.stx_mode = static_cast<std::uint16_t>(st.st_mode);
    x.stx_ino = st.st_ino;
    x.stx_size = static_cast<std::uint64_t>(st.st_size);
    x.stx_dev_major = major(st.st_dev);
    x.stx_dev_minor = minor(st.st_dev);
    return true;
}

} // namespace

bool GetFileIdentity(const std::string& path, FileIdentity& out) {
    struct statx x {};
    return !path.empty() && StatxOrStat(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, x) &&
           IdentityOf(x, path, out);
}

bool GetFileIdentity(int fd, FileIdentity& out) {
    struct statx x {};
    // An empty path means the reuse seam never applies to descriptor reads.
    return fd >= 0 && StatxOrStat(fd, "", AT_EMPTY_PATH, x) && IdentityOf(x, std::string(), out);
}

void SimulateInodeReuse(const std::string& path, const FileIdentity& as) {
    IdentitySeams& seams = TheIdentitySeams();
    std::lock_guard<std::mutex> lock(seams.mutex);
    seams.reusedPath = path;
    seams.reusedAs = as;
}

void SimulateNoBirthTimes(bool none) {
    IdentitySeams& seams = TheIdentitySeams();
    std::lock_guard<std::mutex> lock(seams.mutex);
    seams.noBirthTimes = none;
}

bool IsSameFileAs(const std::string& path, const FileIdentity& identity) {
    FileIdentity there;
    // Size -1 in identity skips the size test; an identity with a birth time fails against a file
    // that now reports none, because an empty optional never equals a value.
    return GetFileIdentity(path, there) && there.device == identity.device && there.inode == identity.inode &&
           (identity.size < 0 || there.size == identity.size) &&
           (!identity.bornNs || there.bornNs == identity.bornNs);
}

bool RemoveIfSameFile(const std::string& path, const FileIdentity& identity) {
    if (!IsSameFileAs(path, identity)) {
        // A different or missing file is reported as ENOENT, so callers see the name as not
        // holding their file.
        errno = ENOENT;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

} // namespace platform
