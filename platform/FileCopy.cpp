#include "platform/FileCopy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

#include "platform/FileIdentity.h"
#include "platform/FileSteps.h"

namespace platform {

namespace {

bool ReadAndWrite(int in, int out, int& err) {
    unsigned char buf[256 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                return false;
            }
            done += w;
        }
    }
}

} // namespace

bool CopyFileContents(int in, int out, int& err) {
    bool copied = false;
    bool anyCopied = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) {
            anyCopied = true;
            continue;
        }
        if (n == 0) {
            copied = true;
            break;
        }
        if (errno == EINTR) continue;
        // The system cannot copy between these files (another file system
        // on an older kernel, a pipe, a special file): read and write, going
        // on from where the system stopped.
        if (!anyCopied && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
                           errno == EBADF || errno == EPERM))
            break;
        if (anyCopied && (errno == EXDEV || errno == EOPNOTSUPP)) break;
        err = errno;
        return false;
    }
    if (!copied && !ReadAndWrite(in, out, err)) return false;
    if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        return false;
    }
    return true;
}

CBackgroundCopy::~CBackgroundCopy() { Wait(); }

bool CBackgroundCopy::Start(const std::string& from, const std::string& to) {
    if (m_thread.joinable() || m_in >= 0) return false;
    m_ok = false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src;
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL keeps an existing target, also one that appears meanwhile.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, src.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    m_in = in;
    m_out = out;
    m_to = to;
    auto copy = [this, src] {
        int err = 0;
        m_ok = CopyFileContents(m_in, m_out, err);
        if (m_ok) {
            const struct timespec times[2] = {src.st_atim, src.st_mtim};
            ::futimens(m_out, times); // the copy keeps the source's dates
        }
    };
    try {
        m_thread = std::thread(copy);
    } catch (...) {
        copy(); // no thread to be had: the copy is made now
    }
    return true;
}

bool CBackgroundCopy::Wait() {
    if (m_thread.joinable()) m_thread.join();
    if (m_in < 0) return m_ok;
    ::close(m_in);
    if (::close(m_out) != 0) m_ok = false;
    if (!m_ok) ::unlink(m_to.c_str());
    m_in = m_out = -1;
    return m_ok;
}

} // namespace platform

// ---------------------------------------------------------------------------
// Copies made now

namespace platform {

namespace file_internal {

// Copies an open descriptor to another, fsyncing the target.
bool CopyContents(int in, int out, int& err) {
    unsigned char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, static_cast<std::size_t>(n), err)) return false;
    }
    if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        return false;
    }
    return true;
}

} // namespace file_internal

namespace {

using namespace file_internal;

// Copies the open source in (of stat src) to a new file to, told to made
// first (CreateNewToldFirst). A failed copy removes the file it made.
bool CopyToNewFile(int in, const struct stat& src, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made, int& err) {
    FileIdentity identity;
    const int out = CreateNewToldFirst(to, src.st_mode & 07777, made, identity, err);
    if (out < 0) return false;
    bool ok = true;
    if (const int full = SimulatedFullDiskError(to, static_cast<std::uint64_t>(src.st_size))) {
        err = full;
        ok = false;
    } else {
        ok = CopyContents(in, out, err);
    }
    if (ok) {
        struct timespec times[2] = {src.st_atim, src.st_mtim};
        ::futimens(out, times); // the copy keeps the source's dates
    }
    if (::close(out) != 0 && ok) {
        err = errno ? errno : EIO;
        ok = false;
    }
    if (!ok) RemoveIfSameFile(to, identity);
    return ok;
}

} // namespace

bool CopyFileToNew(const std::string& from, const std::string& to,
                   const std::function<bool(const FileIdentity&)>& made) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src {};
    const bool statted = ::fstat(in, &src) == 0;
    int err = statted ? EISDIR : errno;
    const bool ok = statted && !S_ISDIR(src.st_mode) && CopyToNewFile(in, src, to, made, err);
    ::close(in);
    if (!ok) errno = err ? err : EIO;
    return ok;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    // A failure leaves its reason in errno.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat src;
    const bool statted = ::fstat(in, &src) == 0;
    if (!statted || S_ISDIR(src.st_mode)) {
        const int reason = statted ? EISDIR : errno;
        ::close(in);
        errno = reason;
        return false;
    }
    struct stat dst;
    bool targetExists = ::stat(to.c_str(), &dst) == 0;
    if (targetExists) {
        // An existing target must be replaceable: not a folder, not read-only
        // (the read-only attribute holds even for a user the system lets write).
        if (failIfExists || S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode) || SameObject(dst, src)) {
            ::close(in);
            errno = failIfExists ? EEXIST : S_ISDIR(dst.st_mode) ? EISDIR : EACCES;
            return false;
        }
    }

    int err = 0;
    bool ok = false;
    auto failed = [&err](bool& flag) {
        if (flag && err == 0) err = errno ? errno : EIO;
        flag = false;
    };
    if (failIfExists) {
        ok = CopyToNewFile(in, src, to, {}, err);
    } else {
        // Overwriting goes through a temporary so a failed copy never leaves a
        // half-written target behind.
        std::string temp;
        int out = CreateTemporaryBeside(to, temp);
        if (out < 0) {
            err = errno;
        } else {
            if (const int full = SimulatedFullDiskError(to, static_cast<std::uint64_t>(src.st_size)))
                err = full;
            else
                ok = CopyContents(in, out, err);
            if (ok) {
                ::fchmod(out, src.st_mode & 07777);
                struct timespec times[2] = {src.st_atim, src.st_mtim};
                ::futimens(out, times);
            }
            // Renamed while still open and locked, so that no cleaner takes it meanwhile.
            if (ok && ::rename(temp.c_str(), to.c_str()) != 0) failed(ok);
            if (!ok) ::unlink(temp.c_str());
            if (::close(out) != 0 && ok) failed(ok);
            if (ok) SyncFolder(FolderOf(to));
        }
    }
    ::close(in);
    if (!ok) errno = err ? err : EIO;
    return ok;
}

} // namespace platform
