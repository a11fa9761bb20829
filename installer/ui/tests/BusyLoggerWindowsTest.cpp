// The logger-present test with the real windows and boxes: the installer's
// start-up in maintenance and expert modes with a simulated logger that
// another program holds, or a free one, and an open that hangs. The open's
// boxes come from its worker and are handed to the interface thread, which
// keeps the dialogs painting while it waits. Also run under a window manager
// (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <thread>

#include "installer/LoggerPresence.h"
#include "installer/tests/InstallerFixture.h"
#include "installer/ui/InstallerWindows.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"
#include "tests/support/toolkit/ToolkitWidgets.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace busylogger {

constexpr const char* kBusyText = "ANOTHER PROGRAM UTILIZES USB";
constexpr const char* kExitQuestion = "Do you confirm to EXIT ??";

// The real window boxes, noting each box's text and whether it was asked
// for off the interface thread (a worker's box handed over).
struct RecordingWindowBoxes : platform::IMessageBoxHandler {
    platform::ui::WindowMessageBoxes windows;
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<bool> fromWorker;
    int Show(const platform::MessageBoxRequest& box) override {
        {
            std::lock_guard lock(mutex);
            texts.push_back(box.text);
            fromWorker.push_back(!platform::ui::IsInterfaceThread());
        }
        return windows.Show(box);
    }
};

struct PresenceGuard {
    PresenceGuard() {
        auto& s = GetLoggerPresenceState();
        s.watchdogThreadAllowed = false; // the waiting thread counts on the test's clock
        CloseLoggerDevices();
    }
    ~PresenceGuard() {
        CloseLoggerDevices();
        SetMakerDriverOpenForTests(nullptr);
        GetLoggerPresenceState().watchdog = 0;
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::ClearFactory();
    }
};

struct OwnRuntimeFolder {
    testsupport::ScopedEnv env;
    explicit OwnRuntimeFolder(InstallerFixture& f)
        : env("XDG_RUNTIME_DIR", Make(f.dir.File("runtime")).c_str()) {}
    static std::string Make(const std::string& p) {
        std::filesystem::create_directories(p);
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
        return p;
    }
};

} // namespace busylogger

using namespace busylogger;
using testsupport::PaintCounter;
using testsupport::VisibleBoxes;

TEST(BusyLoggerWindows, StartUpWithABusyOrFreeLoggerInMaintenanceAndExpertModes) {
    const struct Case {
        const char* commandLine;
        const char* plan;
        std::vector<std::string> boxes;
        std::vector<std::string> dialogs;
        bool dialogBehindBox; // the maintenance dialog tests from its timer, the expert tool has closed
        const char* shot;
    } cases[] = {
        {"",
         "model=320;busy=1",
         {kBusyText, kBusyText, kExitQuestion},
         {"IDD_MAINTENANCE", "IDD_DRIVERINSTALL_DIALOG"},
         true,
         "installer_busy_logger_maintenance"},
        {"DEBUG",
         "model=320;busy=1",
         {kBusyText, kExitQuestion},
         {"IDD_SELECTDRIVERUSB", "IDD_DRIVERINSTALL_DIALOG"},
         false,
         "installer_busy_logger_expert"},
        {"", "model=320", {}, {"IDD_MAINTENANCE", "IDD_DISCONN"}, true, "installer_free_logger_maintenance"},
        {"DEBUG",
         "model=320",
         {},
         {"IDD_SELECTDRIVERUSB", "IDD_DISCONN"},
         false,
         "installer_free_logger_expert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " " + c.plan);
        InstallerFixture f;
        OwnRuntimeFolder runtime(f);
        PresenceGuard guard;
        testsupport::ScopedEnv sim("FENNO_SIMULATED_LOGGER", c.plan);
        simlogger::InstallSimulatedLoggerFactory();
        RecordingWindowBoxes boxes;
        platform::ScopedMessageBoxHandler scopedBoxes(boxes);
        const std::uint64_t start = f.clock.TickMs();

        // The user: works each dialog and box as it comes. While a busy box
        // is up the user reads it for a long while (the test's clock runs
        // 15 s), and the dialog behind it goes on painting.
        std::vector<std::string> dialogs;
        std::vector<std::uint64_t> busyShownAt;
        int boxesAtOnce = 0, paintsBehindBox = 0, readTicks = 0;
        bool shot = false;
        QPointer<QDialog> behind;
        QPointer<QMessageBox> pressed;
        PaintCounter paints;
        // Each box or dialog is worked as it comes; should the next one not
        // come (nor the start-up end), the user gives up and the test fails.
        const auto play = [&]() -> bool {
            const std::vector<QMessageBox*> shown = VisibleBoxes();
            boxesAtOnce = std::max(boxesAtOnce, static_cast<int>(shown.size()));
            if (!shown.empty()) {
                QMessageBox* box = shown.back();
                if (box == pressed) return false; // on its way out
                const auto answer = [&](QAbstractButton* button) {
                    pressed = box;
                    testsupport::ClickLater(button);
                };
                if (box->text() == kBusyText) {
                    if (readTicks == 0) {
                        busyShownAt.push_back(f.clock.TickMs());
                        paints.paints = 0;
                        if (behind) behind->update();
                    }
                    if (++readTicks < 15) {
                        f.clock.Advance(1000);
                        return true;
                    }
                    if (!shot) {
                        shot = true;
                        testsupport::SaveWhatTheUserSees(c.shot, box, behind);
                    }
                    if (behind) paintsBehindBox = std::max(paintsBehindBox, paints.paints);
                    readTicks = 0;
                    answer(box->button(QMessageBox::Ok));
                } else if (box->text() == kExitQuestion) {
                    answer(box->button(QMessageBox::Yes));
                } else {
                    answer(box->buttons().front());
                }
                return true;
            }
            auto* active = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!active || (!dialogs.empty() && dialogs.back() == active->objectName().toStdString()))
                return false;
            if (!active->isVisible()) return false;
            dialogs.push_back(active->objectName().toStdString());
            if (behind) behind->removeEventFilter(&paints);
            behind = active;
            behind->installEventFilter(&paints);
            if (dialogs.back() == "IDD_MAINTENANCE") {
                testsupport::ClickLater(
                    testsupport::ButtonWithId(active, IDOK)); // START; the next tick tests for a logger
            } else if (dialogs.back() == "IDD_SELECTDRIVERUSB") {
                testsupport::ClickLater(
                    testsupport::ButtonWithId(active, 1034)); // the maker's driver 10.01 for 0x0471
                testsupport::ClickLater(testsupport::ButtonWithId(active, IDOK));
            } else if (dialogs.back() == "IDD_DRIVERINSTALL_DIALOG") {
                if (!shot) {
                    shot = true;
                    testsupport::SaveWhatTheUserSees(std::string(c.shot) + "_main", nullptr, active);
                }
                testsupport::ClickLater(testsupport::ButtonWithId(active, IDCANCEL));
            } else if (dialogs.back() == "IDD_DISCONN") {
                testsupport::SaveWhatTheUserSees(std::string(c.shot) + "_disconnect", nullptr, active);
                testsupport::ClickLater(testsupport::ButtonWithId(active, IDC_ABANDON));
                testsupport::ClickLater(testsupport::ButtonWithId(active, IDOK));
            }
            return true;
        };
        testsupport::ModalUser user(
            [&](testsupport::ModalUser& u) { u.Until("the start-up's next box or dialog", play()); });

        CDriverInstallApp app;
        CLoggerPresence logger;
        CInstallerWindows windows(logger);
        app.InitInstance(c.commandLine, windows, logger);
        user.Stop();
        if (behind) behind->removeEventFilter(&paints);

        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(boxesAtOnce, c.boxes.empty() ? 0 : 1) << "one box at a time";
        for (std::size_t i = 0; i < boxes.texts.size(); ++i) {
            if (boxes.texts[i] == kBusyText) {
                EXPECT_TRUE(boxes.fromWorker[i]) << "handed over by the open's worker";
            }
        }
        // At once: the first busy box came before the user's clock had moved.
        if (!busyShownAt.empty()) {
            EXPECT_EQ(busyShownAt.front(), start);
            if (c.dialogBehindBox) {
                EXPECT_GT(paintsBehindBox, 0) << "the dialog behind the box painted";
            }
        }
        EXPECT_EQ(GetLoggerPresenceState().watchdog.load(), 0);
    }
}

TEST(BusyLoggerWindows, AnOpenThatHangsShowsTheTimeOutBoxAloneUntilItReturns) {
    InstallerFixture f;
    PresenceGuard guard;
    GetLoggerPresenceState().newDriverFlag = 1;
    RecordingWindowBoxes boxes;
    platform::ScopedMessageBoxHandler scopedBoxes(boxes);
    CDriverInstallApp app;
    app.m_nOsType = 8;
    app.m_nOsFamily = 2;
    app.m_nMode = Maintenance;
    app.DetectInstalledDrivers();
    struct NoLogger : ILoggerPresence {
        int OpenLoggerAnyDriver() override { return 0; }
        void CloseLoggerDevices() override {}
        void SetNewDriverFlag(unsigned char) override {}
    } noLogger;
    CDlgMaintenanceWnd dlg(app, noLogger);
    ASSERT_TRUE(dlg.Create());
    dlg.GetSafeHwnd()->show();
    PaintCounter paints;
    dlg.GetSafeHwnd()->installEventFilter(&paints);

    // The open hangs until the test releases it: on the second time-out box,
    // or, should that box never come, at the wait's bound (the test then fails).
    std::atomic<bool> release{false};
    std::atomic<int> opens{0};
    SetMakerDriverOpenForTests([&]() -> HANDLE {
        ++opens;
        EXPECT_TRUE(testsupport::WaitFor("the second time-out box, which releases the hanging open",
                                         [&] { return release.load(); }));
        return nullptr;
    });
    int timeOuts = 0, boxesAtOnce = 0, paintsBeforeTimeOut = -1, ticksOnBox = 0;
    QPointer<QMessageBox> pressed;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        const std::vector<QMessageBox*> shown = VisibleBoxes();
        boxesAtOnce = std::max(boxesAtOnce, static_cast<int>(shown.size()));
        if (!u.Until("the time-out box", !shown.empty())) {
            dlg.GetSafeHwnd()->update();
            f.clock.Advance(1000); // the open hangs while a second passes
            return;
        }
        QMessageBox* box = shown.back();
        if (box == pressed) return; // on its way out
        // The user reads the box a few moments (the window manager puts it on screen meanwhile).
        if (++ticksOnBox < 5) return;
        ticksOnBox = 0;
        pressed = box;
        if (box->windowTitle() == QLatin1String(kUsbTimeOutCaption)) {
            if (++timeOuts == 1) {
                paintsBeforeTimeOut = paints.paints;
                testsupport::SaveWhatTheUserSees("installer_usb_time_out", box, dlg.GetSafeHwnd());
            }
            if (timeOuts == 2) release = true; // the open comes back at last
        }
        testsupport::ClickLater(box->button(QMessageBox::Ok));
    });
    EXPECT_EQ(OpenLoggerAnyDriver(), 0) << "no device, and no older kit either";
    user.Stop();
    dlg.GetSafeHwnd()->removeEventFilter(&paints);
    EXPECT_EQ(opens.load(), 1);
    EXPECT_GE(timeOuts, 2) << "the box comes back after each OK while the open hangs";
    EXPECT_EQ(boxesAtOnce, 1);
    for (std::size_t i = 0; i < boxes.texts.size(); ++i) {
        EXPECT_EQ(boxes.texts[i], kUsbTimeOutText);
        EXPECT_FALSE(boxes.fromWorker[i]) << "the time-out box belongs to the interface thread";
    }
    EXPECT_GT(paintsBeforeTimeOut, 0) << "the dialog painted while the open hung";
    EXPECT_EQ(GetLoggerPresenceState().makerHandle, nullptr);
    EXPECT_EQ(GetLoggerPresenceState().watchdog.load(), 0);
    dlg.DestroyWindow();
}
