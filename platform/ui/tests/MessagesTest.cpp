#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/WindowMessageBoxes.h"
#include "platform/ui/Wnd.h"

namespace {

// A window that answers one registered message and notes where it ran.
class CListener : public CWnd {
public:
    explicit CListener(UINT msg) {
        CreateChild(nullptr, CRect(0, 0, 10, 10), 0, FALSE);
        OnMessageId(msg, [this](WPARAM w, LPARAM l) {
            ++calls;
            lastW = w;
            lastL = l;
            thread = std::this_thread::get_id();
            return static_cast<LRESULT>(w + 1);
        });
    }
    std::atomic<int> calls{0};
    WPARAM lastW = 0;
    LPARAM lastL = 0;
    std::thread::id thread;
};

template <class Pred> bool RunEventsUntil(Pred done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(Messages, RegisteredMessageSentRunsTheHandlerAtOnce) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_SEND-{6A1D}");
    ASSERT_GE(msg, 0xC000u);
    CListener wnd(msg);
    EXPECT_EQ(wnd.SendMessage(msg, 41, 7), 42);
    EXPECT_EQ(wnd.calls, 1);
    EXPECT_EQ(wnd.lastL, 7);
    EXPECT_EQ(wnd.SendMessage(RegisterWindowMessageA("WM_UI_TEST_NOBODY"), 1, 1), 0); // no handler: 0
}

TEST(Messages, PostedFromAWorkerThreadArrivesOnTheInterfaceThread) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_POST-{6A1D}");
    CListener wnd(msg);
    std::thread worker([&] {
        for (WPARAM i = 0; i < 50; ++i)
            EXPECT_TRUE(wnd.PostMessage(msg, i, 3));
    });
    worker.join();
    EXPECT_EQ(wnd.calls, 0); // queued, not run by the worker
    ASSERT_TRUE(RunEventsUntil([&] { return wnd.calls == 50; }));
    EXPECT_EQ(wnd.thread, std::this_thread::get_id());
    EXPECT_EQ(wnd.lastW, 49u); // in the order posted
}

TEST(Messages, SentFromAWorkerThreadRunsOnTheInterfaceThreadAndAnswers) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_SEND_THREAD-{6A1D}");
    CListener wnd(msg);
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = wnd.SendMessage(msg, 9, 0);
        done = true;
    });
    ASSERT_TRUE(RunEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, 10);
    EXPECT_EQ(wnd.thread, std::this_thread::get_id());
}

TEST(Messages, PostedToAWindowDestroyedBeforeDeliveryIsDropped) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_LATE-{6A1D}");
    std::atomic<int> seen{0};
    {
        CListener wnd(msg);
        wnd.PostMessage(msg, 1, 0);
        seen = wnd.calls.load();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 0); // nothing ran, nothing crashed
}

TEST(MessageBoxes, WindowBoxAskedFromAWorkerIsAnsweredOnTheInterfaceThread) {
    platform::ui::WindowMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    platform::SetMessageBoxCaption("Sample program");
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = AfxMessageBox("Save the changes?", MB_YESNOCANCEL | MB_ICONQUESTION);
        done = true;
    });
    QString seenText, seenCaption;
    // The user presses No on the box when it shows (the timer runs inside the box's own loop).
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seenText = box->text();
            seenCaption = box->windowTitle();
            box->button(QMessageBox::No)->click();
        }
    });
    user.start(10);
    ASSERT_TRUE(RunEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seenText, "Save the changes?");
    EXPECT_EQ(seenCaption, "Sample program");
    platform::SetMessageBoxCaption("");
}

} // namespace
