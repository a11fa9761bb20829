#pragma once
// A local socket's queue filled for a test, and a sender seen waiting for a
// place in it. Header only, for test programs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Connections made to a listening socket that nobody accepts, until its queue
// takes no more; closed with the object.
class QueueFiller {
public:
    ~QueueFiller() { Close(); }
    // Connects to path until the listener's queue is full: false, with a test
    // failure saying why, when a connect fails otherwise or the descriptors
    // run out first (the soft limit is raised to the hard one as needed).
    ::testing::AssertionResult Fill(const std::string& path, std::size_t atMost) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        while (m_fds.size() <= atMost) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return ::testing::AssertionFailure()
                       << "no descriptor for connection " << m_fds.size() + 1 << ": " << std::strerror(errno);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EAGAIN || error == EWOULDBLOCK) return ::testing::AssertionSuccess();
                return ::testing::AssertionFailure()
                       << "connect " << m_fds.size() + 1 << ": " << std::strerror(error);
            }
            m_fds.push_back(fd);
        }
        return ::testing::AssertionFailure() << "the queue took more than " << atMost << " connections";
    }
    std::size_t Count() const { return m_fds.size(); }
    void Close() {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

// Whether the task (a process or thread: "/proc/<pid>" or
// "/proc/self/task/<tid>") waits in a connect for a place in a full local
// socket's queue: its wait channel says so, or, where the system does not
// name wait channels, it is in the connect call.
inline bool WaitsForAQueuePlace(const std::string& task) {
    std::string wchan;
    std::ifstream(task + "/wchan") >> wchan;
    if (!wchan.empty() && wchan != "0") return wchan == "unix_wait_for_peer";
    long call = -1;
    std::ifstream(task + "/syscall") >> call;
    return call == SYS_connect;
}

} // namespace testsupport
