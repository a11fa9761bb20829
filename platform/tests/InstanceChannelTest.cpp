#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegisteredMessages.h"
#include "tests/support/FullQueue.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using platform::InstanceListener;
using platform::SendInstanceMessage;
using testsupport::ScopedEnv;
using testsupport::TempDir;

constexpr char kName[] = "ALTRA_ISTANZA-{75E82CA0-002E-47bb-BAAB-EFC2373EC66D}";
// The time-out of a send that is answered: long, so that a loaded machine is
// never taken for a copy that does not answer.
constexpr DWORD kLongMs = 60000;

class InstanceChannelTest : public ::testing::Test {
protected:
    TempDir m_dir;
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};
};

// A raw client: sends bytes, gives what came back before the peer closed.
std::string RawExchange(const std::string& path, const std::string& request) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buf[64];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            reply.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

TEST_F(InstanceChannelTest, RunningCopyAnswersAndIsToldOnce) {
    std::atomic<int> told{0};
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, 0xC123, [&] { ++told; }));
    // The answer comes in this process's numbering, whatever id the copy uses.
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs), RegisterWindowMessageA(kName));
    // Registered names are compared without regard to case.
    EXPECT_EQ(SendInstanceMessage("altra_istanza-{75e82ca0-002e-47bb-baab-efc2373ec66d}", kLongMs),
              RegisterWindowMessageA(kName));
    EXPECT_EQ(SendInstanceMessage("WM_SCARICOPROCESS_RESULT", kLongMs), 0u);
    listener.Stop();
    EXPECT_EQ(told.load(), 2);
    EXPECT_FALSE(::access(platform::InstanceChannelPath(kName).c_str(), F_OK) == 0) << "socket removed";
}

TEST_F(InstanceChannelTest, NothingListeningGivesZeroAtOnce) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kLongMs / 2)); // not its time-out
    EXPECT_EQ(SendInstanceMessage("", 200), 0u);
    EXPECT_EQ(SendInstanceMessage("two\nlines", 200), 0u);
}

TEST_F(InstanceChannelTest, SilentPeerTimesOut) {
    // Something listens on the socket but never answers.
    std::string path = platform::InstanceChannelPath(kName);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendInstanceMessage(kName, 150), 0u);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::milliseconds(kLongMs)); // not hung
    // A second listener refuses to take over a live socket.
    InstanceListener listener;
    EXPECT_FALSE(listener.Start(kName, 1, {}));
    ::close(fd);
    ::unlink(path.c_str());
}

TEST_F(InstanceChannelTest, StaleSocketIsReplacedButNotOtherFiles) {
    std::string path = platform::InstanceChannelPath(kName);
    {
        // A socket file whose owner ended.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, 7, {}));
    EXPECT_NE(SendInstanceMessage(kName, kLongMs), 0u);
    InstanceListener second;
    EXPECT_FALSE(second.Start(kName, 7, {})) << "one listener per name";
    listener.Stop();

    // A plain file of that name is not ours to remove.
    m_dir.Write(path.substr(path.find_last_of('/') + 1), "keep");
    EXPECT_FALSE(listener.Start(kName, 7, {}));
    EXPECT_EQ(TempDir::Read(path), "keep");
}

TEST_F(InstanceChannelTest, ListenerAnswersOnlyItsOwnName) {
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, 9, {}));
    std::string path = platform::InstanceChannelPath(kName);
    struct Case {
        std::string request;
        std::string reply;
    } cases[] = {
        {std::string("FENNOINST1 ") + kName + "\n", "OK 9\n"},
        {std::string("FENNOINST1 ") + "ALTRA_ISTANZA-{75e82ca0-002e-47bb-baab-efc2373ec66d}\n", "OK 9\n"},
        {"FENNOINST1 WM_SCARICOPROCESS_RESULT\n", "NO\n"},
        {std::string("FENNOINST2 ") + kName + "\n", "NO\n"},
        {std::string("FENNOINST1 ") + kName, "NO\n"}, // no line end
        {"", "NO\n"},
        {std::string(5000, 'x'), "NO\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        EXPECT_EQ(RawExchange(path, c.request), c.reply);
    }
}

// Senders are served side by side: one that says nothing holds up nobody and
// is let go, without an answer, once its time to ask is up.
TEST_F(InstanceChannelTest, ASilentSenderHoldsUpNobodyAndIsLetGo) {
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, 13, {}));
    const std::string path = platform::InstanceChannelPath(kName);
    int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(SendInstanceMessage(kName, kLongMs), 0u);
    char c = 0;
    EXPECT_EQ(::recv(silent, &c, 1, 0), 0) << "closed without an answer";
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(platform::kInstanceRequestWaitMs - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(kLongMs)); // not hung
    ::close(silent);
}

TEST_F(InstanceChannelTest, DamagedRequestsGetACleanRefusal) {
    std::atomic<int> told{0};
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, 11, [&] { ++told; }));
    std::string path = platform::InstanceChannelPath(kName);
    const std::string good = std::string("FENNOINST1 ") + kName + "\n";
    std::mt19937 rng(20240607);
    int recognised = 0;
    for (int round = 0; round < 200; ++round) {
        std::string request = good;
        for (std::size_t i = 0; i < request.size(); ++i)
            if (rng() % 20 == 0) request[i] = static_cast<char>(rng() & 0xFF);
        std::string reply = RawExchange(path, request);
        ASSERT_TRUE(reply == "NO\n" || reply == "OK 11\n") << reply;
        recognised += reply == "OK 11\n";
    }
    // The listener is still healthy afterwards.
    EXPECT_NE(SendInstanceMessage(kName, kLongMs), 0u);
    listener.Stop();
    EXPECT_EQ(told.load(), recognised + 1);
}

// Items a message carries reach the listener that takes them byte for byte,
// whatever they hold; a listener that takes none refuses a message with items,
// and a request past its limit is not sent.
TEST_F(InstanceChannelTest, ItemsArriveWholeOnlyWhereTheyAreTaken) {
    using namespace std::string_literals;
    std::mutex mutex;
    std::vector<std::vector<std::string>> received;
    InstanceListener listener;
    ASSERT_TRUE(listener.StartTakingItems(kName, 21, [&](std::vector<std::string> items) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(std::move(items));
    }));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/d/ lead.zoz", "/d/trail .zoz ", "  both  "},
        {"\"quoted\"", "a=b", "#hash;semi", "100%25%", "tab\there", "line\nbreak\r\n"},
        {"C:\\new\\runs \\\\server\\share", "\xC3\xA4\xE6\x97\xA5\xE6\x9C\xAC.zoz", "NUL\0inside"s, ""},
        {std::string(4096, '%')},
    };
    for (const auto& items : cases) {
        EXPECT_EQ(SendInstanceMessage(kName, kLongMs, items), RegisterWindowMessageA(kName));
        std::string name;
        std::vector<std::string> decoded;
        ASSERT_TRUE(
            platform::DecodeInstanceRequest(platform::EncodeInstanceRequest(kName, items), name, decoded));
        EXPECT_EQ(decoded, items);
    }
    ASSERT_TRUE(testsupport::WaitFor("every message told", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size() == cases.size();
    }));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(received[i], cases[i]) << i;
    // Too long to send: nothing goes out.
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs, {std::string(platform::kMaxInstanceRequestBytes, 'x')}),
              0u);
    listener.Stop();
    EXPECT_EQ(received.size(), cases.size());

    // A listener that takes no items is only brought forward by a message without.
    std::atomic<int> told{0};
    ASSERT_TRUE(listener.Start(kName, 22, [&] { ++told; }));
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs, {"/d/run.zoz"}), 0u);
    EXPECT_NE(SendInstanceMessage(kName, kLongMs, {}), 0u);
    listener.Stop();
    EXPECT_EQ(told.load(), 1);
}

// Item encodings broken in every way a request can be: refused whole, never
// read as other items.
TEST_F(InstanceChannelTest, BrokenItemEncodingsAreRefused) {
    std::atomic<int> told{0};
    InstanceListener listener;
    ASSERT_TRUE(listener.StartTakingItems(kName, 23, [&](std::vector<std::string>) { ++told; }));
    const std::string path = platform::InstanceChannelPath(kName);
    const std::string head = std::string("FENNOINST1 ") + kName;
    const struct {
        std::string request;
        std::string reply;
    } cases[] = {
        {head + "\t%41b%20c\n", "OK 23\n"},
        {head + "\t%4\n", "NO\n"},
        {head + "\t%\n", "NO\n"},
        {head + "\t%G1\n", "NO\n"},
        {head + "\ta b\n", "NO\n"}, // a blank written raw
        {head + "\t\x01\n", "NO\n"},
        {head + "\t" + std::string(platform::kMaxInstanceRequestBytes, 'a') + "\n", "NO\n"},
        {std::string("FENNOINST1 \t%41\n"), "NO\n"}, // no name
        // Whole but for its line end: the sender may have been stopped halfway,
        // and "/d/run.zoz" may be what is left of "/d/run.zoz.old".
        {head + "\t/d/run.zoz", "NO\n"},
        {head, "NO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 80));
        EXPECT_EQ(RawExchange(path, c.request), c.reply);
    }
    listener.Stop();
    EXPECT_EQ(told.load(), 1);
}

// A server driven by the test: "stopped" until the test pumps it, as a
// running copy whose loop is held up (or that the system stopped).
class HeldDriver : public platform::IInstanceChannelDriver {
public:
    void Watch(int fd) override {
        if (m_listening < 0) m_listening = fd; // the server watches its listening socket first
        m_fds.insert(fd);
        m_mostWatched = std::max(m_mostWatched, m_fds.size());
    }
    void Unwatch(int fd) override { m_fds.erase(fd); }
    void DeadlineChanged() override {}
    // One round of the server's loop: each readable descriptor once, then Expire.
    void Pump(platform::InstanceChannelServer& server) {
        std::vector<pollfd> fds;
        for (int fd : m_fds)
            fds.push_back(pollfd{fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 5) > 0)
            for (const pollfd& p : fds)
                if (p.revents) server.Readable(p.fd);
        server.Expire();
    }
    bool Watches(int fd) const { return m_fds.count(fd) != 0; }
    std::size_t m_mostWatched = 0;
    int m_listening = -1;

private:
    std::set<int> m_fds;
};

// A running copy that takes nobody for a while: its queue holds as many
// senders as the system allows, a sender that finds even that full waits
// for a place within its time-out and is answered once the copy takes
// senders again, which it does a bounded number at a time. Another listener
// meanwhile finds the name live without waiting on the full queue.
TEST_F(InstanceChannelTest, AFullQueueMakesASenderWaitForItsPlace) {
    std::atomic<int> told{0};
    platform::InstanceChannelServer server(kName, 31, [&] { ++told; });
    HeldDriver driver;
    const std::string path = platform::InstanceChannelPath(kName);
    ASSERT_TRUE(server.Open(path, driver));

    const int queue = platform::InstanceListenQueueLength();
    EXPECT_GE(queue, SOMAXCONN);
    testsupport::QueueFiller filler;
    ASSERT_TRUE(filler.Fill(path, static_cast<std::size_t>(queue) + 16));
    EXPECT_GE(filler.Count(), static_cast<std::size_t>(queue)) << "the queue is the system's";

    InstanceListener other;
    EXPECT_FALSE(other.Start(kName, 32, {})) << "the name is live while its queue is full";

    std::atomic<pid_t> tid{0};
    std::atomic<UINT> answer{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        answer = SendInstanceMessage(kName, kLongMs);
        done = true;
    });
    ASSERT_TRUE(testsupport::WaitFor("the sender waiting for a place in the queue", [&] {
        return done || (tid != 0 &&
                        testsupport::WaitsForAQueuePlace("/proc/self/task/" + std::to_string(tid.load())));
    }));
    EXPECT_FALSE(done.load()) << "the sender gave up on a full queue";

    // The copy takes senders again; those that went away before asking are refused.
    filler.Close();
    const bool answered = testsupport::WaitFor(
        "the waiting sender answered", [&] { return done.load(); }, [&] { driver.Pump(server); });
    sender.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.load(), RegisterWindowMessageA(kName));
    EXPECT_EQ(told.load(), 1);
    EXPECT_LE(driver.m_mostWatched, platform::kMaxInstanceSenders + 1) << "senders held at a time";
    server.Close();
}

// The scope of a one-copy rule keeps its listener apart from those of other
// scopes under the same message name.
TEST_F(InstanceChannelTest, ScopesKeepListenersApart) {
    std::mutex mutex;
    std::vector<std::string> byA, byB;
    InstanceListener a, b;
    const auto into = [&](std::vector<std::string>& to) {
        return [&mutex, &to](std::vector<std::string> items) {
            std::lock_guard<std::mutex> lock(mutex);
            to.insert(to.end(), items.begin(), items.end());
        };
    };
    ASSERT_TRUE(a.StartTakingItems(kName, 41, into(byA), "prefix-DOMAIN-user"));
    ASSERT_TRUE(b.StartTakingItems(kName, 42, into(byB), "prefix-OTHER-user"));
    EXPECT_NE(platform::InstanceChannelPath(kName, "prefix-DOMAIN-user"),
              platform::InstanceChannelPath(kName, "prefix-domain-user"));
    EXPECT_TRUE(platform::InstanceChannelListening(kName, "prefix-DOMAIN-user"));
    EXPECT_FALSE(platform::InstanceChannelListening(kName, "prefix-THIRD-user"));
    EXPECT_FALSE(platform::InstanceChannelListening(kName));

    EXPECT_NE(SendInstanceMessage(kName, kLongMs, {"/a.zoz"}, "prefix-DOMAIN-user"), 0u);
    EXPECT_NE(SendInstanceMessage(kName, kLongMs, {"/b.zoz"}, "prefix-OTHER-user"), 0u);
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs, {"/none.zoz"}), 0u);
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs, {"/none.zoz"}, "prefix-domain-user"), 0u);
    ASSERT_TRUE(testsupport::WaitFor("both runs taken", [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return byA.size() + byB.size() >= 2;
    }));
    a.Stop();
    b.Stop();
    EXPECT_EQ(byA, std::vector<std::string>{"/a.zoz"});
    EXPECT_EQ(byB, std::vector<std::string>{"/b.zoz"});
}

// A process out of descriptors cannot take a waiting sender: the listening
// socket stays readable, so the server stops watching it for a while instead
// of being called back at once for ever, and takes senders again after it.
TEST_F(InstanceChannelTest, OutOfDescriptorsTheServerPausesAndTakesSendersLater) {
    platform::InstanceChannelServer server(kName, 33, std::function<void()>());
    HeldDriver driver;
    const std::string path = platform::InstanceChannelPath(kName);
    ASSERT_TRUE(server.Open(path, driver));
    testsupport::QueueFiller filler;
    EXPECT_FALSE(filler.Fill(path, 2)); // three waiting, the queue far from full
    ASSERT_EQ(filler.Count(), 3u);

    // No descriptor left above those open now.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC); // the lowest free descriptor
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    server.Readable(driver.m_listening);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(driver.Watches(driver.m_listening)) << "still watched while it cannot be taken";
    const int wait = server.MsUntilExpire();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 100);

    ASSERT_TRUE(testsupport::WaitFor(
        "the senders taken again", [&] { return driver.m_mostWatched >= 2; }, [&] { driver.Pump(server); }));
    server.Close();
}

// A copy held up past its senders' time to ask (a long step of its loop)
// answers every sender whose whole request came meanwhile, and tells their
// items in one call; a sender whose line had not ended by then is let go
// unanswered, as ever.
TEST_F(InstanceChannelTest, ACopyHeldUpAnswersTheRequestsThatCameInTime) {
    std::vector<std::vector<std::string>> calls;
    platform::InstanceChannelServer server(kName, 34,
                                           [&](std::vector<std::string> items) { calls.push_back(items); });
    HeldDriver driver;
    const std::string path = platform::InstanceChannelPath(kName);
    ASSERT_TRUE(server.Open(path, driver));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    std::vector<int> senders;
    for (int i = 0; i < 4; ++i) {
        senders.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::connect(senders.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    server.Readable(driver.m_listening); // all four taken, then the copy is held up
    const std::vector<std::string> requests = {
        platform::EncodeInstanceRequest(kName, {"/a.zoz"}) + "\n",
        platform::EncodeInstanceRequest(kName, {"/b.zoz", "/c.zoz"}) + "\n",
        platform::EncodeInstanceRequest("OTHER", {"/d.zoz"}) + "\n",
        platform::EncodeInstanceRequest(kName, {"/e.zoz"}), // its line end never comes
    };
    for (std::size_t i = 0; i < senders.size(); ++i)
        ASSERT_EQ(::send(senders[i], requests[i].data(), requests[i].size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(requests[i].size()));
    ASSERT_TRUE(
        testsupport::WaitFor("the senders' time to ask over", [&] { return server.MsUntilExpire() == 0; }));
    server.Expire(); // the copy's loop goes on: its timer comes before the senders' sockets

    const auto answer = [](int fd) {
        std::string reply;
        char buf[64];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            reply.append(buf, static_cast<std::size_t>(n));
        return reply;
    };
    EXPECT_EQ(answer(senders[0]), "OK 34\n");
    EXPECT_EQ(answer(senders[1]), "OK 34\n");
    EXPECT_EQ(answer(senders[2]), "NO\n");
    EXPECT_EQ(answer(senders[3]), "") << "a line that never ended is not answered";
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"/a.zoz", "/b.zoz", "/c.zoz"}));
    EXPECT_EQ(server.MsUntilExpire(), -1) << "every sender let go";
    for (int fd : senders)
        ::close(fd);
    server.Close();
}

// A copy that lets a sender go unanswered has taken nothing of it (the
// sender was held up between its connect and its request): the sender asks
// again within its time and is answered.
TEST_F(InstanceChannelTest, ASenderLetGoUnansweredAsksAgain) {
    const std::string path = platform::InstanceChannelPath(kName);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    std::string asked;
    std::thread copy([&] {
        ::close(::accept(listening, nullptr, nullptr)); // let go at once, unread
        const int fd = ::accept(listening, nullptr, nullptr);
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            asked += c;
        const std::string reply = "OK 35\n";
        (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    const UINT answer = SendInstanceMessage(kName, kLongMs, {"/f.zoz"});
    if (answer == 0) { // it did not ask again: the copy's second accept is let go
        const int release = ::socket(AF_UNIX, SOCK_STREAM, 0);
        (void)!::connect(release, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::close(release);
    }
    copy.join();
    ::close(listening);
    EXPECT_EQ(answer, RegisterWindowMessageA(kName));
    EXPECT_EQ(asked, platform::EncodeInstanceRequest(kName, {"/f.zoz"}));
}

} // namespace
