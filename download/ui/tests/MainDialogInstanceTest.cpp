// A second start of the program sends the instance message to the running
// copy; the running copy answers it and brings the window the user works in
// forward: the waiting main dialog, or the download dialog it opened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "download/foundations/ScarvonGlobals.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/RunListOpener.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/InstanceChannel.h"
#include "platform/RegisteredMessages.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "suite/InstanceMessages.h"
#include "tests/support/UiTestSupport.h"

using namespace scarvon;

namespace {

class MainDialogInstance : public dlui::DownloadUiTest {
protected:
    // Sends the instance message as a second start does, serving this
    // process's event loop (where the listener answers) until it has the
    // answer and, when given, until the window has come forward. The long
    // time-outs only keep a broken run from hanging.
    UINT SecondStart(const std::function<bool()>& cameForward = {}) {
        std::atomic<bool> done{false};
        std::atomic<UINT> answer{0};
        std::thread second([&] {
            answer = platform::SendInstanceMessage(kMsgOtherInstanceName, 60000, {},
                                                   trelvo::DownloadInstanceScope());
            done = true;
        });
        // The sender gives up after its own time-out, so the join ends as well.
        EXPECT_TRUE(testsupport::EventsUntil("the running copy's answer", [&] { return done.load(); }));
        second.join();
        // The bring-forward is posted after the answer.
        if (cameForward)
            EXPECT_TRUE(testsupport::EventsUntil("the main window brought forward", cameForward));
        platform::ui::ProcessPendingEvents(); // nothing more is waiting
        return answer;
    }

    testsupport::TempDir runtime;
    testsupport::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
};

TEST_F(MainDialogInstance, ASecondStartBringsTheWindowInUseForward) {
    CScarvonApp app;
    ASSERT_TRUE(app.StartInstanceListener([] { BringMainDialogForward(); }));
    const UINT expected = RegisterWindowMessageA(kMsgOtherInstanceName);

    // Before the main dialog exists the message is answered and nothing else happens.
    EXPECT_EQ(SecondStart(), expected);

    // A logger with an empty memory: its test information dialog ends by itself.
    Attach(320);
    CloseLoggerDevice();
    ASSERT_NE(CheckUsbDriver(), nullptr);
    ASSERT_TRUE(EraseLoggerMemory());
    CloseLoggerDevice();

    CScarvonDlg* seen = nullptr;
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        seen = &main;
        // The test looks for the logger itself: the dialog's own poll could
        // otherwise open the download dialog inside the second start below.
        main.KillTimer(kDetectTimer);
        // The waiting dialog, minimised, comes back.
        main.ShowWindow(SW_SHOW);
        main.ShowWindow(SW_MINIMIZE);
        ASSERT_TRUE(main.IsIconic());
        EXPECT_EQ(SecondStart([&] { return main.BroughtForwardCount() == 1; }), expected);
        EXPECT_EQ(main.BroughtForwardCount(), 1);
        EXPECT_FALSE(main.IsIconic());
        EXPECT_TRUE(main.IsWindowVisible());
        main.SendMessage(WM_TIMER, kDetectTimer, 0); // finds the logger, runs its dialog
        EXPECT_EQ(main.LastDialogKind(), 1);
        main.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_TRUE(main.IsEnded());
    });
    modals.Add([&](CDialog& d) {
        // The main dialog is hidden behind the download dialog: that one comes back.
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(seen->IsWindowVisible());
        d.ShowWindow(SW_SHOW);
        d.ShowWindow(SW_MINIMIZE);
        ASSERT_TRUE(d.IsIconic());
        EXPECT_EQ(SecondStart([&] { return seen->BroughtForwardCount() == 2; }), expected);
        EXPECT_EQ(seen->BroughtForwardCount(), 2);
        EXPECT_FALSE(d.IsIconic());
        EXPECT_FALSE(seen->IsWindowVisible()); // stays hidden while the download dialog runs
        dlui::ServeDownload(dynamic_cast<CDlg_PargaraNew&>(d));
        EXPECT_TRUE(d.IsEnded());
    });
    {
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
        EXPECT_EQ(main.BroughtForwardCount(), 2);
    }
    EXPECT_EQ(modals.Shown().size(), 2u);
    // After the main dialog has gone, a later message finds no window and harms nothing.
    EXPECT_EQ(SecondStart(), expected);
    app.StopInstanceListener();
    EXPECT_EQ(SecondStart(), 0u); // no running copy listens
    WaitForDownloadWorker(testsupport::kWaitBoundMs);
    platform::SimulatedUsbBus::DetachAll();
}

// Requests that arrive together (several starts at once, answered before the
// window's loop turns) bring the window forward once; a later one again.
TEST_F(MainDialogInstance, RequestsArrivingTogetherBringTheWindowForwardOnce) {
    CScarvonApp app;
    modals.Add([&](CDialog& d) {
        auto& main = dynamic_cast<CScarvonDlg&>(d);
        main.KillTimer(kDetectTimer);
        main.ShowWindow(SW_SHOW);
        main.ShowWindow(SW_MINIMIZE);
        BringMainDialogForward();
        BringMainDialogForward();
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(main.BroughtForwardCount(), 1);
        EXPECT_FALSE(main.IsIconic());
        main.ShowWindow(SW_MINIMIZE);
        BringMainDialogForward();
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(main.BroughtForwardCount(), 2);
        EXPECT_FALSE(main.IsIconic());
        main.EndDialog(IDCANCEL);
    });
    CScarvonDlg main;
    main.SetDriveRoots({temp.File("no-card")});
    main.DoModal();
    EXPECT_EQ(modals.Shown().size(), 1u);
}

// The run list is the window the user sees while it is open (the main
// dialog hides behind it): a second start brings the list forward and leaves
// the main dialog hidden.
TEST_F(MainDialogInstance, ASecondStartBringsTheRunListForward) {
    CScarvonApp app;
    ASSERT_TRUE(app.StartInstanceListener([] { BringMainDialogForward(); }));
    const UINT expected = RegisterWindowMessageA(kMsgOtherInstanceName);
    InstallRunListOpener();
    Attach(101); // a run-list logger

    CScarvonDlg* seen = nullptr;
    modals.Add([&](CDialog& d) {
        seen = &dynamic_cast<CScarvonDlg&>(d);
        d.SendMessage(WM_TIMER, kDetectTimer, 0); // finds the logger, opens its run list
        EXPECT_EQ(seen->LastDialogKind(), 4);
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
    });
    modals.Add([&](CDialog& d) {
        ASSERT_NE(dynamic_cast<CDlg_InfoRun*>(&d), nullptr);
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(seen->IsWindowVisible());
        d.ShowWindow(SW_SHOW);
        d.ShowWindow(SW_MINIMIZE);
        ASSERT_TRUE(d.IsIconic());
        EXPECT_EQ(SecondStart([&] { return seen->BroughtForwardCount() == 1; }), expected);
        EXPECT_EQ(seen->BroughtForwardCount(), 1);
        EXPECT_FALSE(d.IsIconic());
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_FALSE(seen->IsWindowVisible());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    {
        CScarvonDlg main;
        main.SetDriveRoots({temp.File("no-card")});
        main.DoModal();
    }
    EXPECT_EQ(modals.Shown().size(), 2u);
    SetRunListOpener(nullptr);
    app.StopInstanceListener();
    platform::SimulatedUsbBus::DetachAll();
}

} // namespace
