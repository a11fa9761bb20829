#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/NamedLock.h"
#include "platform/RegisteredMessages.h"
#include "platform/Text.h"

namespace platform {

namespace {

// Request: the tag, one blank, the message name, a line end. Answer: "OK <id>"
// or "NO", a line end.
constexpr char kRequestTag[] = "FENNOINST1";
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxLineBytes = kInstanceMaxLineBytes;
// How long the listener waits for a connected sender to say what it wants.
constexpr int kListenerReadMs = kInstanceRequestWaitMs;

using SteadyClock = std::chrono::steady_clock;

std::uint32_t Fnv1a(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The peer of a connected socket must be this user.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

int RemainingMs(SteadyClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Reads one line (without its end) before the deadline; false on time-out,
// end of stream before a line end, an error or a line longer than the limit.
bool ReadLine(int fd, SteadyClock::time_point deadline, std::string& line) {
    line.clear();
    char buf[128];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        int rc = ::poll(&p, 1, ms);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') return true;
            line += buf[i];
            if (line.size() > kMaxLineBytes) return false;
        }
    }
}

bool SendAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A name goes on one line: no line ends, no NULs, at most kMaxNameBytes.
bool NameFitsRequest(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.find('\n') == std::string_view::npos &&
           name.find('\r') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Parses a request line; gives the name asked for, or false for anything else.
bool ParseRequest(const std::string& line, std::string& name) {
    const std::string tag = std::string(kRequestTag) + " ";
    if (line.compare(0, tag.size(), tag) != 0) return false;
    name = line.substr(tag.size());
    return NameFitsRequest(name);
}

// Is a live listener behind this socket path?
bool SomeoneListens(const std::string& path) {
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return live;
}

} // namespace

bool ParseInstanceRequest(const std::string& line, std::string& name) {
    return ParseRequest(line, name);
}

std::string InstanceAnswer(const std::string& asked, const std::string& name, UINT id, bool* known) {
    bool k = EqualsNoCase(asked, name);
    if (known) *known = k;
    return k ? Format("OK %u\n", id) : std::string("NO\n");
}

bool InstancePeerIsSameUser(int fd) {
    return PeerIsSameUser(fd);
}

InstanceSocket OpenInstanceSocket(const std::string& path, bool nonBlocking) {
    InstanceSocket result;
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) return result;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return result;
    auto bindIt = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    if (!bindIt()) {
        // A socket left by a copy that ended is replaced; a live one, or a
        // file that is no socket, is left alone.
        struct stat st {};
        if (errno != EADDRINUSE || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            SomeoneListens(path) || ::unlink(path.c_str()) != 0 || !bindIt()) {
            CloseFd(fd);
            return result;
        }
    }
    // Only the user may connect (the peer is checked as well).
    struct stat st {};
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::stat(path.c_str(), &st) != 0 ||
        ::listen(fd, 8) != 0) {
        ::unlink(path.c_str());
        CloseFd(fd);
        return result;
    }
    result.fd = fd;
    result.dev = static_cast<std::uint64_t>(st.st_dev);
    result.ino = static_cast<std::uint64_t>(st.st_ino);
    return result;
}

void CloseInstanceSocket(InstanceSocket& socket, const std::string& path) {
    if (socket.fd < 0) return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == socket.dev &&
        static_cast<std::uint64_t>(st.st_ino) == socket.ino)
        ::unlink(path.c_str());
    CloseFd(socket.fd);
}

namespace {
std::atomic<InstanceListenerFactory> g_listenerFactory{nullptr};
} // namespace

void SetInstanceListenerFactory(InstanceListenerFactory factory) {
    g_listenerFactory = factory;
}

std::string InstanceChannelPath(std::string_view messageName) {
    std::string dir = UserRuntimeFolder();
    if (dir.empty()) return {};
    // Names are compared without regard to case, so the socket is too.
    const std::string upper = ToUpperAscii(messageName);
    std::string safe;
    for (char c : std::string_view(upper).substr(0, 60)) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-' || c == '{' || c == '}';
        safe += ok ? c : '_';
    }
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", Fnv1a(upper));
    std::string path = dir + "/fenno-" + safe + "-" + hash + ".sock";
    // A socket path has a small limit; the hash alone keeps names apart.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) path = dir + "/fenno-" + hash + ".sock";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

struct InstanceListener::State {
    std::string name;
    std::string path;
    UINT id = 0;
    std::function<void()> onMessage;
    InstanceSocket listener;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread thread;
    std::unique_ptr<IInstanceListenerBackend> backend; // answering on an event loop instead

    void Serve(int client) {
        std::string line;
        std::string asked;
        bool known = false;
        if (PeerIsSameUser(client) &&
            ReadLine(client, SteadyClock::now() + std::chrono::milliseconds(kListenerReadMs), line) &&
            ParseRequest(line, asked))
            known = EqualsNoCase(asked, name);
        bool answered = SendAll(client, known ? Format("OK %u\n", id) : std::string("NO\n"));
        ::close(client);
        if (known && answered && onMessage) onMessage();
    }

    void Run() {
        for (;;) {
            pollfd fds[2] = {{listener.fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int client = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The socket is served blocking-free: reads poll with a deadline.
            ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
            Serve(client);
        }
    }

    void CloseAll() {
        CloseInstanceSocket(listener, path);
        CloseFd(wakeRead);
        CloseFd(wakeWrite);
    }
};

InstanceListener::InstanceListener() = default;

InstanceListener::~InstanceListener() {
    Stop();
}

bool InstanceListener::IsListening() const {
    return m_state != nullptr;
}

bool InstanceListener::Start(std::string_view messageName, UINT messageId, std::function<void()> onMessage) {
    Stop();
    if (!NameFitsRequest(messageName)) return false;
    auto state = std::make_unique<State>();
    state->name = std::string(messageName);
    state->id = messageId;
    state->onMessage = std::move(onMessage);
    state->path = InstanceChannelPath(messageName);
    if (InstanceListenerFactory factory = g_listenerFactory.load()) {
        if (auto backend = factory()) {
            if (state->path.empty() || !backend->Start(state->name, state->path, messageId, state->onMessage))
                return false;
            state->backend = std::move(backend);
            m_state = std::move(state);
            return true;
        }
    }
    state->listener = OpenInstanceSocket(state->path, false);
    if (state->listener.fd < 0) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        state->CloseAll();
        return false;
    }
    state->wakeRead = pipeFds[0];
    state->wakeWrite = pipeFds[1];
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Run(); });
    m_state = std::move(state);
    return true;
}

void InstanceListener::Stop() {
    if (!m_state) return;
    if (m_state->backend) {
        m_state->backend->Stop();
        m_state.reset();
        return;
    }
    char c = 1;
    ssize_t ignored = ::write(m_state->wakeWrite, &c, 1);
    (void)ignored;
    if (m_state->thread.joinable()) m_state->thread.join();
    m_state->CloseAll(); // the socket file goes only while it is still the one made here
    m_state.reset();
}

UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs) {
    if (!NameFitsRequest(messageName)) return 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un addr{};
    if (!FillAddress(InstanceChannelPath(messageName), addr)) return 0;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    UINT result = 0;
    std::string line;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && PeerIsSameUser(fd) &&
        SendAll(fd, std::string(kRequestTag) + " " + std::string(messageName) + "\n") &&
        ReadLine(fd, deadline, line)) {
        unsigned long theirs = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "OK %lu%c", &theirs, &tail) == 1 && theirs != 0)
            result = RegisterWindowMessageA(std::string(messageName).c_str());
    }
    ::close(fd);
    return result;
}

} // namespace platform
