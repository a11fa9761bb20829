#include "platform/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/NamedLock.h"
#include "platform/RegisteredMessages.h"
#include "platform/Text.h"

namespace platform {

namespace {

// Request: the tag, one blank, the message name, its items (see
// EncodeInstanceRequest), a line end. Answer: "OK <id>" or "NO", a line end.
constexpr char kRequestTag[] = "FENNOINST1";
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxAnswerBytes = 300;

using SteadyClock = std::chrono::steady_clock;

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

enum class LineRead { kLine, kFailed, kClosedUnanswered };

// Reads one line (without its end) before the deadline. kClosedUnanswered:
// the peer closed without sending a byte; kFailed: a time-out, an end of
// stream inside the line, an error or a line longer than the limit.
LineRead ReadLine(int fd, SteadyClock::time_point deadline, std::string& line) {
    line.clear();
    bool any = false;
    char buf[128];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ms = RemainingMs(deadline);
        if (ms == 0) return LineRead::kFailed;
        int rc = ::poll(&p, 1, ms);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return LineRead::kFailed;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Closed (or reset: it did not read our request) before any answer.
        if ((n == 0 || (n < 0 && errno == ECONNRESET)) && !any) return LineRead::kClosedUnanswered;
        if (n <= 0) return LineRead::kFailed;
        any = true;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') return LineRead::kLine;
            line += buf[i];
            if (line.size() > kMaxAnswerBytes) return LineRead::kFailed;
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

// Sends text before the deadline on a socket that does not block. closed:
// set when the peer had closed its end (the send was refused for it).
bool SendAllBefore(int fd, const std::string& text, SteadyClock::time_point deadline, bool* closed) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            *closed = true;
            return false;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd p{fd, POLLOUT, 0};
        const int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        const int rc = ::poll(&p, 1, ms);
        if (rc < 0 && errno != EINTR) return false;
        if (rc == 0) return false;
    }
    return true;
}

// A name goes on one line as one field: no line ends, tabs or NULs, at most kMaxNameBytes.
bool NameFitsRequest(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes &&
           name.find_first_of(std::string_view("\n\r\t\0", 4)) == std::string_view::npos;
}

// An item's byte that is written "%XX": every one that could end the line or the field.
bool EncodedInItem(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '%';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Connects fd (a socket that blocks) to addr before the deadline. A listener
// whose queue is full makes the connect wait (the send time-out bounds it)
// until it takes a sender; the wait is taken up again until the deadline.
bool ConnectBefore(int fd, const sockaddr_un& addr, SteadyClock::time_point deadline) {
    for (;;) {
        const int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        // A time-out of zero would wait for ever: at least a millisecond.
        timeval wait{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)};
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false; // nobody listens
    }
}

// Is a live listener behind this socket path? Only a socket that refuses the
// connection, or no file at all, shows that none is; one whose queue is full
// is live, and is not waited for.
bool SomeoneListens(const std::string& path) {
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
                      (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return live;
}

// Makes the socket at path, the file for this user only, and listens on it
// without blocking. A socket left by a copy that ended is replaced; a live
// one, or a file that is no socket, is left alone: -1 then, as on any failure.
int OpenListeningSocket(const std::string& path, std::uint64_t& dev, std::uint64_t& ino) {
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    auto bindIt = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    if (!bindIt()) {
        struct stat st {};
        if (errno != EADDRINUSE || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            SomeoneListens(path) || ::unlink(path.c_str()) != 0 || !bindIt()) {
            CloseFd(fd);
            return -1;
        }
    }
    // Only the user may connect (the peer is checked as well).
    struct stat st {};
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::stat(path.c_str(), &st) != 0 ||
        ::listen(fd, InstanceListenQueueLength()) != 0) {
        ::unlink(path.c_str());
        CloseFd(fd);
        return -1;
    }
    dev = static_cast<std::uint64_t>(st.st_dev);
    ino = static_cast<std::uint64_t>(st.st_ino);
    return fd;
}

} // namespace

namespace {
std::atomic<InstanceListenerFactory> g_listenerFactory{nullptr};
} // namespace

void SetInstanceListenerFactory(InstanceListenerFactory factory) {
    g_listenerFactory = factory;
}

std::string EncodeInstanceRequest(std::string_view name, const std::vector<std::string>& items) {
    std::string line = std::string(kRequestTag) + " " + std::string(name);
    for (const std::string& item : items) {
        line += '\t';
        for (char c : item) {
            if (EncodedInItem(static_cast<unsigned char>(c)))
                line += Format("%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                line += c;
        }
    }
    return line;
}

bool DecodeInstanceRequest(std::string_view line, std::string& name, std::vector<std::string>& items) {
    name.clear();
    items.clear();
    const std::string tag = std::string(kRequestTag) + " ";
    if (line.substr(0, tag.size()) != tag) return false;
    line.remove_prefix(tag.size());
    // Fields end at tabs, which no field holds.
    std::size_t end = line.find('\t');
    name = std::string(line.substr(0, end));
    if (!NameFitsRequest(name)) return false;
    while (end != std::string_view::npos) {
        line.remove_prefix(end + 1);
        end = line.find('\t');
        const std::string_view field = line.substr(0, end);
        std::string item;
        item.reserve(field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(field[i]);
            if (c != '%') {
                if (EncodedInItem(c)) return false; // written raw where it must be encoded
                item += field[i];
                continue;
            }
            if (i + 2 >= field.size()) return false;
            const int high = HexDigit(field[i + 1]), low = HexDigit(field[i + 2]);
            if (high < 0 || low < 0) return false;
            item += static_cast<char>(high * 16 + low);
            i += 2;
        }
        items.push_back(std::move(item));
    }
    return true;
}

int InstanceListenQueueLength() {
    int length = SOMAXCONN;
    const int fd = ::open("/proc/sys/net/core/somaxconn", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[32] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        char* end = nullptr;
        errno = 0;
        const long value = n > 0 ? std::strtol(text, &end, 10) : 0;
        if (n > 0 && end != text && errno == 0 && value > 0)
            length = static_cast<int>(std::min<long>(value, INT_MAX));
    }
    return length;
}

bool InstanceChannelListening(std::string_view messageName, std::string_view scope) {
    const std::string path = InstanceChannelPath(messageName, scope);
    return !path.empty() && SomeoneListens(path);
}

std::string InstanceChannelPath(std::string_view messageName, std::string_view scope) {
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
    char hash[32];
    if (scope.empty())
        std::snprintf(hash, sizeof hash, "%08x", NameHash(upper));
    else
        std::snprintf(hash, sizeof hash, "%08x-%08x", NameHash(upper), NameHash(scope));
    std::string path = dir + "/fenno-" + safe + "-" + hash + ".sock";
    // A socket path has a small limit; the hash alone keeps names apart.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) path = dir + "/fenno-" + hash + ".sock";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

// --- The server ------------------------------------------------------------

InstanceChannelServer::InstanceChannelServer(std::string name, UINT id, std::function<void()> onMessage)
    : m_name(std::move(name)), m_id(id) {
    if (onMessage)
        m_onMessage = [onMessage = std::move(onMessage)](std::vector<std::string>) { onMessage(); };
}

InstanceChannelServer::InstanceChannelServer(std::string name, UINT id,
                                             std::function<void(std::vector<std::string>)> onItems)
    : m_name(std::move(name)), m_id(id), m_onMessage(std::move(onItems)), m_takesItems(true) {}

InstanceChannelServer::~InstanceChannelServer() {
    Close();
}

bool InstanceChannelServer::Open(const std::string& path, IInstanceChannelDriver& driver) {
    Close();
    m_fd = OpenListeningSocket(path, m_dev, m_ino);
    if (m_fd < 0) return false;
    m_path = path;
    m_driver = &driver;
    m_acceptWaitsForTime = false;
    m_accepting = true;
    m_driver->Watch(m_fd);
    return true;
}

void InstanceChannelServer::Close() {
    if (m_fd < 0) return;
    m_accepting = true; // no sender dropped below resumes accepting
    while (!m_senders.empty())
        Drop(m_senders.begin()->first);
    m_driver->Unwatch(m_fd);
    m_accepting = false;
    m_acceptWaitsForTime = false;
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == m_dev &&
        static_cast<std::uint64_t>(st.st_ino) == m_ino)
        ::unlink(m_path.c_str());
    CloseFd(m_fd);
    m_path.clear();
    m_driver = nullptr;
}

void InstanceChannelServer::PauseAccepting() {
    if (!m_accepting) return;
    m_accepting = false;
    m_driver->Unwatch(m_fd);
}

void InstanceChannelServer::ResumeAccepting() {
    m_acceptWaitsForTime = false;
    if (m_accepting || m_fd < 0) return;
    m_accepting = true;
    m_driver->Watch(m_fd);
}

void InstanceChannelServer::Accept() {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kInstanceRequestWaitMs);
    for (;;) {
        // Held senders each take a descriptor: the others wait in the socket's
        // queue until one is let go (Drop takes them up again).
        if (m_senders.size() >= kMaxInstanceSenders) {
            PauseAccepting();
            break;
        }
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor to take one with: the socket would stay readable
                // and be called back at once. Taken up again in a while.
                PauseAccepting();
                m_acceptWaitsForTime = true;
                m_acceptAgainAt = SteadyClock::now() + std::chrono::milliseconds(100);
            }
            break; // none waiting (or a passing error): the driver calls again
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        m_senders[fd].deadline = deadline;
        m_driver->Watch(fd);
    }
    m_driver->DeadlineChanged();
}

void InstanceChannelServer::Drop(int fd) {
    if (m_senders.erase(fd) == 0) return;
    m_driver->Unwatch(fd);
    ::close(fd);
    if (!m_acceptWaitsForTime && m_senders.size() < kMaxInstanceSenders) ResumeAccepting();
    m_driver->DeadlineChanged();
}

InstanceChannelServer::RequestRead InstanceChannelServer::ReadRequest(int fd, Sender& sender) {
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RequestRead::kMore;
        if (n < 0) return RequestRead::kFailed; // the socket failed: nobody to answer
        if (n == 0) return RequestRead::kCut;   // the sender's stream ended before its line end
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
        // A line past its limit is read to its end and refused.
        if (!sender.tooLong) {
            sender.line.append(buffer,
                               end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(n));
            if (sender.line.size() > kMaxInstanceRequestBytes) {
                sender.tooLong = true;
                sender.line.clear();
            }
        }
        if (end) return RequestRead::kWhole;
    }
}

bool InstanceChannelServer::Answer(int fd, bool whole, std::vector<std::string>& items) {
    const Sender& sender = m_senders.at(fd);
    std::string asked;
    // Items go only to a server that takes them: a sender is never told they were taken when they were not.
    const bool known = whole && !sender.tooLong && DecodeInstanceRequest(sender.line, asked, items) &&
                       EqualsNoCase(asked, m_name) && (items.empty() || m_takesItems);
    const bool answered = SendAll(fd, known ? Format("OK %u\n", m_id) : std::string("NO\n"));
    Drop(fd);
    return known && answered;
}

void InstanceChannelServer::Readable(int fd) {
    if (m_fd < 0) return;
    if (fd == m_fd) {
        Accept();
        return;
    }
    auto it = m_senders.find(fd);
    if (it == m_senders.end()) return;
    const RequestRead read = ReadRequest(fd, it->second);
    if (read == RequestRead::kMore) return;
    if (read == RequestRead::kFailed) {
        Drop(fd);
        return;
    }
    std::vector<std::string> items;
    if (Answer(fd, read == RequestRead::kWhole, items) && m_onMessage) {
        auto onMessage = m_onMessage; // may close, or destroy, this server: nothing here is used after it
        onMessage(std::move(items));
    }
}

void InstanceChannelServer::Expire() {
    const auto now = SteadyClock::now();
    std::vector<int> due;
    for (const auto& [fd, sender] : m_senders)
        if (sender.deadline <= now) due.push_back(fd);
    // A server held up (a long step of the program's loop) may come to a
    // sender after its time although the sender asked in time: what it sent
    // meanwhile is read first, and only one whose request has not ended is
    // let go unanswered. The requests answered here are told in one call.
    bool told = false;
    std::vector<std::string> taken;
    for (int fd : due) {
        const RequestRead read = ReadRequest(fd, m_senders.at(fd));
        if (read != RequestRead::kWhole && read != RequestRead::kCut) {
            Drop(fd);
            continue;
        }
        std::vector<std::string> items;
        if (Answer(fd, read == RequestRead::kWhole, items)) {
            told = true;
            taken.insert(taken.end(), std::make_move_iterator(items.begin()),
                         std::make_move_iterator(items.end()));
        }
    }
    if (m_acceptWaitsForTime && m_acceptAgainAt <= now) {
        m_acceptWaitsForTime = false;
        if (m_senders.size() < kMaxInstanceSenders) ResumeAccepting(); // else the next Drop does
        m_driver->DeadlineChanged();
    }
    if (told && m_onMessage) {
        auto onMessage = m_onMessage; // may close, or destroy, this server: nothing here is used after it
        onMessage(std::move(taken));
    }
}

int InstanceChannelServer::MsUntilExpire() const {
    if (m_senders.empty() && !m_acceptWaitsForTime) return -1;
    auto next = m_acceptWaitsForTime ? m_acceptAgainAt : m_senders.begin()->second.deadline;
    for (const auto& [fd, sender] : m_senders)
        next = std::min(next, sender.deadline);
    // Rounded up, so that a driver woken at that time finds the sender due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - SteadyClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

namespace {

// Drives a server from a thread of its own: one poll over the server's
// descriptors and a wake-up pipe, with the time-out of the next Expire.
class ThreadDriver : public IInstanceChannelDriver {
public:
    explicit ThreadDriver(InstanceChannelServer& server) : m_server(server) {}
    ~ThreadDriver() override {
        StopThread();
        CloseFd(m_wakeRead);
        CloseFd(m_wakeWrite);
    }

    // Starts the thread once the server is open; false when it cannot.
    bool StartThread() {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        m_wakeRead = pipeFds[0];
        m_wakeWrite = pipeFds[1];
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void StopThread() {
        if (!m_thread.joinable()) return;
        char c = 1;
        ssize_t ignored = ::write(m_wakeWrite, &c, 1);
        (void)ignored;
        m_thread.join();
    }

    // Called on the driving thread, or before it starts and after it ends.
    void Watch(int fd) override { m_fds.push_back(fd); }
    void Unwatch(int fd) override { m_fds.erase(std::remove(m_fds.begin(), m_fds.end(), fd), m_fds.end()); }
    void DeadlineChanged() override {} // each round asks the server

private:
    void Run() {
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign(1, pollfd{m_wakeRead, POLLIN, 0});
            for (int fd : m_fds)
                fds.push_back(pollfd{fd, POLLIN, 0});
            const int rc = ::poll(fds.data(), fds.size(), m_server.MsUntilExpire());
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
            // Each descriptor of the round is handed on once. A sender's descriptor
            // is closed only in its own call (or by Close, after which the server
            // takes no call), so a number the listening socket gives out anew in
            // this round is never one whose earlier owner is still to be called.
            for (std::size_t i = fds.size(); i-- > 1;)
                if (fds[i].revents) m_server.Readable(fds[i].fd);
            m_server.Expire();
        }
    }

    InstanceChannelServer& m_server;
    std::vector<int> m_fds;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

} // namespace

// --- The listener ----------------------------------------------------------

struct InstanceListener::State {
    // The driver goes before the server it calls; the server closes first.
    std::unique_ptr<InstanceChannelServer> server;
    std::unique_ptr<IInstanceChannelDriver> driver;
    ThreadDriver* thread = nullptr; // the driver, when it is a thread of this listener

    ~State() {
        if (thread) thread->StopThread();
        if (server) server->Close();
        driver.reset();
    }
};

InstanceListener::InstanceListener() = default;

InstanceListener::~InstanceListener() {
    Stop();
}

bool InstanceListener::IsListening() const {
    return m_state != nullptr;
}

bool InstanceListener::Start(std::string_view messageName, UINT messageId, std::function<void()> onMessage,
                             std::string_view scope) {
    return StartServer(
        std::make_unique<InstanceChannelServer>(std::string(messageName), messageId, std::move(onMessage)),
        messageName, scope);
}

bool InstanceListener::StartTakingItems(std::string_view messageName, UINT messageId,
                                        std::function<void(std::vector<std::string>)> onItems,
                                        std::string_view scope) {
    return StartServer(
        std::make_unique<InstanceChannelServer>(std::string(messageName), messageId, std::move(onItems)),
        messageName, scope);
}

bool InstanceListener::StartServer(std::unique_ptr<InstanceChannelServer> server,
                                   std::string_view messageName, std::string_view scope) {
    Stop();
    if (!NameFitsRequest(messageName)) return false;
    const std::string path = InstanceChannelPath(messageName, scope);
    if (path.empty()) return false;
    auto state = std::make_unique<State>();
    state->server = std::move(server);
    if (InstanceListenerFactory factory = g_listenerFactory.load()) state->driver = factory(*state->server);
    if (!state->driver) {
        auto thread = std::make_unique<ThreadDriver>(*state->server);
        state->thread = thread.get();
        state->driver = std::move(thread);
    }
    if (!state->server->Open(path, *state->driver)) return false;
    if (state->thread && !state->thread->StartThread()) return false;
    m_state = std::move(state);
    return true;
}

void InstanceListener::Stop() {
    // Taken out first: a message call of the server may stop this listener again.
    std::unique_ptr<State> state = std::move(m_state);
    state.reset();
}

UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs) {
    return SendInstanceMessage(messageName, timeoutMs, {});
}

UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs, const std::vector<std::string>& items,
                         std::string_view scope) {
    if (!NameFitsRequest(messageName)) return 0;
    const std::string request = EncodeInstanceRequest(messageName, items);
    if (request.size() > kMaxInstanceRequestBytes) return 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un addr{};
    if (!FillAddress(InstanceChannelPath(messageName, scope), addr)) return 0;
    // A copy lets a sender go unanswered, having taken nothing of it, when
    // the sender did not ask in its time (a loaded system may hold the
    // sender up between its connect and its request): it asks again, within
    // the same time.
    for (;;) {
        // Blocking for the connect alone, which waits for a place in a full queue;
        // the request and the answer go without blocking, each before the deadline.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        LineRead read = LineRead::kFailed;
        std::string line;
        if (ConnectBefore(fd, addr, deadline) &&
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 && PeerIsSameUser(fd)) {
            bool closed = false;
            if (SendAllBefore(fd, request + "\n", deadline, &closed))
                read = ReadLine(fd, deadline, line);
            else if (closed)
                read = LineRead::kClosedUnanswered; // let go before it asked
        }
        ::close(fd);
        if (read == LineRead::kClosedUnanswered && RemainingMs(deadline) > 0) continue;
        unsigned long theirs = 0;
        char tail = 0;
        if (read == LineRead::kLine && std::sscanf(line.c_str(), "OK %lu%c", &theirs, &tail) == 1 &&
            theirs != 0)
            return RegisterWindowMessageA(std::string(messageName).c_str());
        return 0;
    }
}

} // namespace platform
