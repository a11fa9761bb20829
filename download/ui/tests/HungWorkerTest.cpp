// A download worker that hangs in a transfer with the logger outlives the
// windows that started it: what it reads (the runs it downloads, the logger
// device) stays its own until it ends. The run list opened again clears the
// download queue and the main dialog's detection tick runs while it hangs;
// once the logger answers again the worker ends its download on its own
// runs and device, and nothing it read was freed under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadWorker.h"
#include "download/ui/Dlg_InfoRun.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/Clock.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/StallingUsbDevice.h"
#include "tests/support/WaitFor.h"

using namespace scarvon;

namespace {

using HungWorker = dlui::DownloadUiTest;

TEST_F(HungWorker, KeepsItsRunsAndItsDeviceWhileTheWindowsComeAndGo) {
    CScarvonApp app;
    // The platform clock only paces the product's own pauses (the cancel's
    // bounded wait, the logger search): a manual one lets them pass at once.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);
    const auto simulated = Attach(101); // a run-list logger: the worker reads the queue run by run
    const auto stalling = testsupport::StallingUsbDevice::AfterCommand(simulated, 14, kSubMemoryHeader);
    platform::SimulatedUsbBus::Attach(stalling);
    const auto headerReads = [&] {
        const auto log = simulated->CommandLog();
        return std::count(log.begin(), log.end(),
                          std::pair<std::uint8_t, std::uint8_t>(14, kSubMemoryHeader));
    };

    // The run list downloads two runs; the worker hangs in the first one's
    // transfer, and the user leaves the list.
    modals.Add([&](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_IR_SELECT_ALL)->Click();
        d.GetDlgItemAs<CButton>(IDC_IR_DOWNLOAD_SEL)->Click();
        ASSERT_TRUE(stalling->WaitStalled()) << "the worker in the first run's transfer";
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    {
        CDlg_InfoRun list("");
        list.SetLoggerRuns(
            {dlui::RunTableEntry("Anna", "Lonato", 1), dlui::RunTableEntry("Bea", "Lonato", 2)});
        list.DoModal();
    }
    ASSERT_FALSE(WaitForDownloadWorker(0)) << "the worker hangs on";
    const HANDLE workerDevice = GetUsbLinkState().deviceHandle.load();
    ASSERT_NE(workerDevice, nullptr);

    // The run list opened and closed again: it clears the download queue.
    modals.Add([&](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); });
    {
        CDlg_InfoRun again("");
        again.DoModal();
    }
    // The main dialog's detection ticks while the worker hangs: they leave
    // the worker's device alone and open no download of their own.
    const std::size_t boxesBefore = boxes.Boxes().size();
    modals.Add([&](CDialog& d) {
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_EQ(GetUsbLinkState().deviceHandle.load(), workerDevice);
        EXPECT_FALSE(d.IsEnded());
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
        d.SendMessage(WM_TIMER, kDetectTimer, 0);
        EXPECT_TRUE(d.IsEnded());
    });
    {
        CScarvonDlg main;
        DoMainDialog(main);
        EXPECT_EQ(main.LastDialogKind(), -1);
    }
    EXPECT_EQ(boxes.Boxes().size(), boxesBefore);
    EXPECT_EQ(GetUsbLinkState().deviceHandle.load(), workerDevice);
    EXPECT_EQ(headerReads(), 1);

    // The logger answers again: the worker goes on with both runs it was
    // given, on its own device, and ends.
    stalling->Release();
    ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the released worker's end";
    EXPECT_EQ(headerReads(), 2);
}

} // namespace
