#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/InstanceChannel.h"
#include "platform/RegisteredMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTestSupport.h"

namespace {

using platform::InstanceListener;
using platform::SendInstanceMessage;

constexpr char kName[] = "ALTRA_ISTANZA-{0F1E2D3C-UI-TEST}";
// How long a wait may take before it counts as hung: a loaded machine may be slow.
constexpr int kLongMs = 60000;

class InstanceChannelUi : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_dir.Path().c_str()};

    QProcess* Start(const QStringList& args) {
        auto* p = new QProcess();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(FENNO_UI_INSTANCE_PEER, args);
        return p;
    }
};

// The other process listens on its event loop; this one finds it.
TEST_F(InstanceChannelUi, RunningCopyInAnotherProcessAnswersOnItsInterfaceThread) {
    std::unique_ptr<QProcess> peer(Start({"listen", kName, "0"}));
    ASSERT_TRUE(peer->waitForStarted(kLongMs));
    ASSERT_TRUE(peer->waitForReadyRead(kLongMs));
    ASSERT_EQ(peer->readLine().trimmed().toStdString(), "READY");
    // The socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(platform::InstanceChannelPath(kName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(SendInstanceMessage("SOMETHING-ELSE", 500), 0u);
    EXPECT_EQ(SendInstanceMessage(kName, kLongMs), RegisterWindowMessageA(kName));
    ASSERT_TRUE(peer->waitForFinished(kLongMs));
    EXPECT_NE(peer->readAll().indexOf("RAISED"), -1);
    EXPECT_EQ(peer->exitCode(), 0); // 3 would mean the answer ran off the interface thread
    // Gone with its process: nobody answers.
    EXPECT_EQ(SendInstanceMessage(kName, 200), 0u);
}

// This process listens on its event loop; another process asks.
TEST_F(InstanceChannelUi, ThisProcessAnswersOnItsEventLoopNotOnAThread) {
    InstanceListener listener;
    int raised = 0;
    bool onInterfaceThread = false;
    ASSERT_TRUE(listener.Start(kName, RegisterWindowMessageA(kName), [&] {
        ++raised;
        onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }));
    std::unique_ptr<QProcess> sender(Start({"send", kName, QString::number(kLongMs)}));
    ASSERT_TRUE(testsupport::EventsUntil("the sending process's end", [&] {
        sender->waitForFinished(10);
        return sender->state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(sender->exitCode(), 0);
    EXPECT_NE(sender->readAllStandardOutput().trimmed().toUInt(), 0u);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(onInterfaceThread);
    // A second listener for the same name is refused while this one lives; a stopped one lets go.
    InstanceListener second;
    EXPECT_FALSE(second.Start(kName, 1, {}));
    listener.Stop();
    EXPECT_TRUE(second.Start(kName, 1, {}));
}

// A raw client of the channel: connects, may send, and reads until the
// listener closes or the time is up, running this thread's event loop.
struct RawClient {
    int fd = -1;
    explicit RawClient(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    void Send(const std::string& text) const { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // What came before the listener closed; "(open)" appended when it did not close in time.
    std::string ReadToEnd(int ms) const {
        std::string text;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char buffer[64];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return text;
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        }
        return text + "(open)";
    }
};

// Senders that say nothing, too much or something else are let go, one by one,
// while the listener keeps answering; a socket left by a copy that ended is
// replaced, a file that is no socket is not.
TEST_F(InstanceChannelUi, TheEventLoopListenerLetsBadSendersGoAndKeepsAnswering) {
    const std::string path = platform::InstanceChannelPath(kName);
    {
        std::ofstream(path) << "not a socket";
        InstanceListener listener;
        EXPECT_FALSE(listener.Start(kName, 1, {}));
        ::unlink(path.c_str());
    }
    { // a socket nobody listens on any more
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    InstanceListener listener;
    int raised = 0;
    ASSERT_TRUE(listener.Start(kName, 77, [&] { ++raised; }));
    RawClient silent(path), flood(path), other(path), wrongTag(path);
    ASSERT_GE(silent.fd, 0);
    flood.Send(std::string(400, 'x'));
    other.Send("FENNOINST1 SOMETHING-ELSE\n");
    wrongTag.Send(std::string("HELLO ") + kName + "\n");
    EXPECT_EQ(flood.ReadToEnd(kLongMs), "");
    EXPECT_EQ(other.ReadToEnd(kLongMs), "NO\n");
    EXPECT_EQ(wrongTag.ReadToEnd(kLongMs), "NO\n");
    EXPECT_EQ(silent.ReadToEnd(kLongMs), ""); // dropped after its time to ask
    RawClient asking(path);
    asking.Send(std::string("FENNOINST1 ") + kName + "\n");
    EXPECT_EQ(asking.ReadToEnd(kLongMs), "OK 77\n");
    EXPECT_EQ(raised, 1);
    listener.Stop();
    EXPECT_NE(::access(path.c_str(), F_OK), 0); // its socket file went with it
}

// The message call may stop its own listener, or end it, while the listener is
// still handling that sender.
TEST_F(InstanceChannelUi, AMessageCallMayStopOrEndItsListener) {
    const std::string path = platform::InstanceChannelPath(kName);
    for (bool end : {false, true}) {
        SCOPED_TRACE(end ? "ended" : "stopped");
        auto listener = std::make_unique<InstanceListener>();
        int calls = 0;
        ASSERT_TRUE(listener->Start(kName, 5, [&] {
            ++calls;
            if (end)
                listener.reset();
            else
                listener->Stop();
        }));
        RawClient asking(path);
        asking.Send(std::string("FENNOINST1 ") + kName + "\n");
        EXPECT_EQ(asking.ReadToEnd(kLongMs), "OK 5\n");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(listener == nullptr, end);
        if (listener) EXPECT_FALSE(listener->IsListening());
        QCoreApplication::processEvents(); // what was left to delete goes
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
    }
}

// Without the event loop answering, a sender gets nothing within its time-out.
TEST_F(InstanceChannelUi, ABusyInterfaceThreadIsNotAnsweredForIt) {
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, RegisterWindowMessageA(kName), {}));
    std::unique_ptr<QProcess> sender(Start({"send", kName, "300"}));
    ASSERT_TRUE(sender->waitForFinished(kLongMs)); // this thread does not run its loop meanwhile
    EXPECT_EQ(sender->exitCode(), 1);
}

} // namespace
