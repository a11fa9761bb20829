// Window-backed boxes as a user meets them: a box wide enough for its whole
// title, and an interface thread that waits for a worker while the worker's
// boxes are handed to it and its windows keep painting. Also run under a
// window manager (see CMakeLists.txt), where the title bar is the manager's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitWidgets.h"

namespace boxesfromworkers {

// The box as the user sees it: under a window manager with its frame and
// title bar (a picture of the screen), offscreen the box itself.
void SaveAsSeen(QWidget& box, const std::string& name) {
    const std::string path = testsupport::UiOutputFolder() + "/" + name + ".png";
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect frame = box.windowHandle()->frameGeometry();
        picture = box.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = box.grab();
    }
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

} // namespace boxesfromworkers

using namespace boxesfromworkers;
using testsupport::PaintCounter;
using testsupport::VisibleBoxes;

TEST(MessageBoxTitle, TheBoxIsWideEnoughForItsWholeTitle) {
    platform::ui::WindowMessageBoxes handler;
    platform::ScopedMessageBoxHandler scoped(handler);
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const struct Case {
        const char* caption;
        const char* shot;
    } cases[] = {
        {"FennoTrelvo", "message_box_title_short"},
        {"", "message_box_title_program_name"}, // the title bar shows the program's name
        {"USB TIME OUT", "message_box_title_timeout"},
        {"Qir USB Driver installation - the whole caption of a long title", "message_box_title_long"},
    };
    for (const Case& c : cases) {
        int width = 0;
        QString title;
        testsupport::ModalUser user([&](testsupport::ModalUser& u) {
            auto* box = u.Await<QMessageBox>("the box");
            if (!box) return;
            // Under a window manager the frame comes a moment after the box
            // shows (later on a busy machine): the picture waits for it. The
            // window's own margins are asked, as the widget's frame geometry
            // is brought up to date only by the next move or resize.
            if (!u.Until("the window manager's frame of the box",
                         QGuiApplication::platformName() != QLatin1String("xcb") || !box->windowHandle() ||
                             !box->windowHandle()->frameMargins().isNull()))
                return;
            width = box->width();
            title = box->windowTitle();
            SaveAsSeen(*box, c.shot);
            u.Stop();
            testsupport::ClickLater(box->button(QMessageBox::Ok));
        });
        EXPECT_EQ(MessageBox(nullptr, "Error opening file.", c.caption, MB_OK | MB_ICONERROR), IDOK);
        user.Stop();
        EXPECT_EQ(title.toStdString(), c.caption);
        // The caption in the title font, and room for at least the title bar's
        // icon and three buttons, each as wide as a line is high.
        const QString shown =
            *c.caption ? QString::fromUtf8(c.caption) : QGuiApplication::applicationDisplayName();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_GE(width, metrics.horizontalAdvance(shown) + 4 * metrics.height()) << shown.toStdString();
    }
}

TEST(WaitKeepingWindowsAlive, AWorkersBoxIsShownAndTheWindowsPaintWhileTheInterfaceThreadWaits) {
    platform::ui::WindowMessageBoxes handler;
    platform::ScopedMessageBoxHandler scoped(handler);
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    QWidget window;
    window.resize(300, 200);
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(testsupport::EventsUntil("the window's first paint", [&] { return counter.paints > 0; }));

    std::atomic<bool> finished{false};
    std::atomic<int> answer{0};
    int paintsWhileBoxShown = -1, steps = 0, stepsWhileBoxShown = 0, boxesAtOnce = 0;
    // Should the box not come, the user gives up: the box is rejected as it
    // comes and the worker ends too.
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        boxesAtOnce = std::max(boxesAtOnce, static_cast<int>(VisibleBoxes().size()));
        QMessageBox* box = u.Await<QMessageBox>("the worker's box");
        if (!box) return;
        if (paintsWhileBoxShown < 0) {
            paintsWhileBoxShown = counter.paints;
            stepsWhileBoxShown = steps;
            window.update();     // the window behind the box still paints
            clock.Advance(1000); // and the waiting thread's steps go on
        }
        if (!u.Until("the window's paint and the wait's step behind the worker's box",
                     counter.paints > paintsWhileBoxShown && steps > stepsWhileBoxShown))
            return;
        u.Stop();
        testsupport::ClickLater(box->button(QMessageBox::Yes));
    });
    std::thread worker([&] {
        answer = MessageBox(nullptr, "Go on?", "Worker", MB_YESNO | MB_ICONQUESTION);
        finished = true;
    });
    // Step of 300 ms of the manual clock: only the test moves it.
    platform::ui::WaitKeepingWindowsAlive([&] { return finished.load() || user.GaveUp(); }, 300,
                                          [&] { ++steps; });
    worker.join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(boxesAtOnce, 1);
    EXPECT_GT(counter.paints, paintsWhileBoxShown) << "the window painted while the worker's box was up";
    EXPECT_GT(steps, 0);
    EXPECT_EQ(stepsWhileBoxShown, 0) << "the clock had not moved when the box came";
}

TEST(WaitKeepingWindowsAlive, AStepThatShowsABoxIsNotEnteredAgain) {
    platform::ui::WindowMessageBoxes handler;
    platform::ScopedMessageBoxHandler scoped(handler);
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    int entered = 0, inside = 0, most = 0, clicks = 0;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        clock.Advance(400); // every poll of the wait is due for a step
        u.Until("three steps of the wait", entered >= 3);
        QMessageBox* box = u.Find<QMessageBox>();
        if (box && ++clicks % 3 == 0) box->button(QMessageBox::Ok)->click(); // the user reads a while
    });
    // Should the steps not come, the user gives up and the count below tells how far it came.
    platform::ui::WaitKeepingWindowsAlive([&] { return entered >= 3 || user.GaveUp(); }, 300,
                                          [&] {
                                              ++entered;
                                              most = std::max(most, ++inside);
                                              MessageBox(nullptr, "Step", "Step", MB_OK);
                                              --inside;
                                          });
    EXPECT_EQ(entered, 3);
    EXPECT_EQ(most, 1);
}
