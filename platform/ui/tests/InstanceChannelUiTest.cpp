#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>

#include "platform/InstanceChannel.h"
#include "platform/RegisteredMessages.h"
#include "tests/support/TempDir.h"

namespace {

using platform::InstanceListener;
using platform::SendInstanceMessage;

constexpr char kName[] = "ALTRA_ISTANZA-{0F1E2D3C-UI-TEST}";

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
    ASSERT_TRUE(peer->waitForStarted(10000));
    ASSERT_TRUE(peer->waitForReadyRead(20000));
    ASSERT_EQ(peer->readLine().trimmed().toStdString(), "READY");
    // The socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(platform::InstanceChannelPath(kName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(SendInstanceMessage("SOMETHING-ELSE", 500), 0u);
    EXPECT_EQ(SendInstanceMessage(kName, 2000), RegisterWindowMessageA(kName));
    ASSERT_TRUE(peer->waitForFinished(20000));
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
    std::unique_ptr<QProcess> sender(Start({"send", kName, "3000"}));
    QElapsedTimer clock;
    clock.start();
    while (sender->state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender->waitForFinished(10);
    }
    ASSERT_EQ(sender->state(), QProcess::NotRunning);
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

// Without the event loop answering, a sender gets nothing within its time-out.
TEST_F(InstanceChannelUi, ABusyInterfaceThreadIsNotAnsweredForIt) {
    InstanceListener listener;
    ASSERT_TRUE(listener.Start(kName, RegisterWindowMessageA(kName), {}));
    std::unique_ptr<QProcess> sender(Start({"send", kName, "300"}));
    ASSERT_TRUE(sender->waitForFinished(20000)); // this thread does not run its loop meanwhile
    EXPECT_EQ(sender->exitCode(), 1);
}

} // namespace
