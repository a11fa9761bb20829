#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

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
