// The download status record and its relay: the record's handshakes, the
// mapping of the worker's results, the progress control's poll driven tick by
// tick (codes 1000 to 1008, the first update's index, the time-out), exactly
// one final code for every way a download ends, the bounded cancel wait, and
// a writer and a poller on two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "download/foundations/ScarvonGlobals.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/InfoRun.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "platform/Clock.h"
#include "tests/support/WaitFor.h"

using namespace scarvon;

namespace {

struct Message {
    UINT id;
    WPARAM w;
    LPARAM l;
};

// The window half of the control, recorded.
class RecordingHost : public IDownloadRelayHost {
public:
    bool OwnerExists() override { return owner; }
    LRESULT SendOwnerMessage(UINT message, WPARAM w, LPARAM l) override {
        messages.push_back({message, w, l});
        return 0;
    }
    void SetTimer(UINT id, UINT ms) override { timers.push_back({id, ms}); }
    void KillTimer(UINT) override {}
    void SetBarPosition(int percent) override { bar = percent; }

    std::vector<LONG> Results() const {
        std::vector<LONG> out;
        for (const auto& m : messages)
            if (m.id == g_uMsgScaricoResult) out.push_back(static_cast<LONG>(m.w));
        return out;
    }
    std::vector<Message> Updates() const {
        std::vector<Message> out;
        for (const auto& m : messages)
            if (m.id == g_uMsgScaricoUpdate) out.push_back(m);
        return out;
    }
    // Fires the timer last set, as the window would.
    bool Tick(CScaricoDatiProcess& control) {
        if (timers.empty()) return false;
        const UINT id = timers.back().first;
        timers.clear();
        control.OnTimer(id);
        return true;
    }

    bool owner = true;
    std::vector<Message> messages;
    std::vector<std::pair<UINT, UINT>> timers;
    int bar = -1;
};

class DownloadRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitScarvonGlobals();
        InitDownloadEngineGlobals();
    }
    void TearDown() override {
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
    }

    // A worker that only marks itself started; the test writes the rest.
    static DownloadWorkerProc StartedOnly() {
        return [](CThreadDwldMsg& s) { s.SetWorkerStarted(1); };
    }
    // Starts the control on a private record and waits for the worker's mark.
    void Start(CScaricoDatiProcess& control, DownloadWorkerProc worker) {
        control.StartDownload(TRUE);
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
    }
    // Ticks until the control stops polling; the number of ticks.
    int TickToEnd(CScaricoDatiProcess& control, int limit = 500) {
        int n = 0;
        while (n < limit && host.Tick(control))
            ++n;
        return n;
    }

    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    RecordingHost host;
    CThreadDwldMsg status;
};

TEST(ThreadDwldMsgTest, ResetHandshakesAndTicks) {
    CThreadDwldMsg s;
    EXPECT_EQ(s.GetCurrentIndex(), -1);
    s.SetUiStarted(1);
    s.SetWorkerStarted(1);
    s.SetProgress(40);
    s.SetResult(1004);
    s.SetFinished(1);
    s.SetCurrentIndex(77);
    s.SetCancelRequest(1);
    EXPECT_EQ(s.GetCancelSeen(), 0);
    EXPECT_EQ(s.TakeCancelRequest(), 1);
    EXPECT_EQ(s.GetCancelSeen(), 1);
    EXPECT_EQ(s.IncrementTicks(), 1);
    EXPECT_EQ(s.IncrementTicks(), 2);
    EXPECT_EQ(s.DecrementTicks(), 1);
    s.Reset();
    EXPECT_EQ(s.GetUiStarted() + s.GetWorkerStarted() + s.GetProgress() + s.GetResult() + s.IsFinished() +
                  s.GetCancelRequest() + s.GetCancelSeen() + s.GetTicks() + s.GetTimeoutRequest() +
                  s.GetTimeoutSeen() + s.GetSpare(),
              0);
    EXPECT_EQ(s.GetCurrentIndex(), -1);
    // The process-wide record starts in the same state.
    EXPECT_EQ(g_threadDwldMsg.GetCurrentIndex(), -1);
}

TEST(ThreadDwldMsgTest, EveryWorkerResultFinishesWithItsMapping) {
    for (int r = 0; r <= 17; ++r) {
        CThreadDwldMsg s;
        RecordWorkerResult(s, r);
        EXPECT_EQ(s.IsFinished(), 1) << r;
        const LONG expected = r == 0               ? 1004
                              : r == 5             ? 1005
                              : r == 10            ? 1007
                              : r == 16            ? 1008
                              : (r == 8 || r == 9) ? 0
                                                   : 1006;
        EXPECT_EQ(s.GetResult(), expected) << r;
        EXPECT_EQ(s.GetCancelRequest(), r == 8 ? 1 : 0) << r;
        EXPECT_EQ(s.GetTimeoutSeen(), r == 9 ? 1 : 0) << r;
    }
}

TEST_F(DownloadRelayTest, WithoutWorkerSuccessAtOnceAndNoTimer) {
    CScaricoDatiProcess control(host, &status, StartedOnly());
    control.StartDownload(FALSE);
    EXPECT_EQ(host.Results(), std::vector<LONG>{kDwldSuccess});
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(control.m_bDataReady);
    EXPECT_EQ(status.GetUiStarted(), 1);
}

TEST_F(DownloadRelayTest, FirstUpdateCarriesTheIndexLaterOnesMinusOne) {
    CScaricoDatiProcess control(host, &status, [](CThreadDwldMsg& s) {
        s.SetCurrentIndex(4242);
        s.SetProgress(30);
        s.SetWorkerStarted(1);
    });
    Start(control, {});
    ASSERT_EQ(host.timers.front(), (std::pair<UINT, UINT>{kFirstTickTimer, kFirstTickMs}));
    host.Tick(control);
    host.Tick(control);
    host.Tick(control);
    const auto updates = host.Updates();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].l, 4242);
    EXPECT_EQ(updates[0].w, 30u);
    EXPECT_EQ(updates[1].l, -1);
    EXPECT_EQ(updates[2].l, -1);
    EXPECT_EQ(host.bar, 30);
    EXPECT_EQ(host.timers.back(), (std::pair<UINT, UINT>{kPollTimer, kPollMs}));
}

TEST_F(DownloadRelayTest, WorkerThatNeverStartsGets1000FromTheTenthTick) {
    CScaricoDatiProcess control(host, &status, [](CThreadDwldMsg&) {});
    Start(control, {});
    for (int i = 0; i < 12; ++i)
        host.Tick(control);
    EXPECT_EQ(host.Results(), (std::vector<LONG>{1000, 1000, 1000}));
}

TEST_F(DownloadRelayTest, SlowButMovingDownloadHasNoTimeoutStalledOneGets1003) {
    {
        // 50 ticks without progress, then the result.
        CScaricoDatiProcess control(host, &status, StartedOnly());
        Start(control, {});
        for (int i = 0; i < 50; ++i)
            host.Tick(control);
        RecordWorkerResult(status, kWorkerOk);
        TickToEnd(control);
        EXPECT_EQ(host.Results(), std::vector<LONG>{kDwldSuccess});
        EXPECT_TRUE(control.m_bDataReady);
        EXPECT_EQ(control.GetLastProgress(), 100);
    }
    host.messages.clear();
    {
        // Stalled: the time-out request at tick 60; the worker answers it.
        CScaricoDatiProcess control(host, &status, StartedOnly());
        Start(control, {});
        for (int i = 0; i < 60; ++i)
            host.Tick(control);
        EXPECT_EQ(status.GetTimeoutRequest(), 1);
        EXPECT_EQ(host.Results(), std::vector<LONG>{kDwldTimeout});
        RecordWorkerResult(status, kWorkerTimedOut);
        TickToEnd(control);
        EXPECT_EQ(host.Results(), (std::vector<LONG>{kDwldTimeout, kDwldTimeout}));
        EXPECT_FALSE(control.m_bDataReady);
    }
}

TEST_F(DownloadRelayTest, UnansweredRequestGets1001EveryTwentyTicks) {
    CScaricoDatiProcess control(host, &status, StartedOnly());
    Start(control, {});
    status.SetCancelRequest(1);
    for (int i = 0; i < 45; ++i)
        host.Tick(control);
    EXPECT_EQ(host.Results(), (std::vector<LONG>{1001, 1001}));
}

// However the worker ends, the poll sends exactly one final code and stops,
// and only a success leaves data ready.
TEST_F(DownloadRelayTest, EveryEndGivesExactlyOneFinalCode) {
    struct Case {
        int workerResult;
        bool cancelFirst, timeoutFirst;
        LONG code;
    } cases[] = {
        {kWorkerOk, false, false, kDwldSuccess},
        {kWorkerMemoryEmpty, false, false, kDwldMemoryEmpty},
        {kWorkerFailed, false, false, kDwldFailed},
        {kWorkerNoLogger, false, false, kDwldNoLogger},
        {kWorkerFirmwareTooOld, false, false, kDwldFirmwareTooOld},
        {kWorkerNotSaved, false, false, kDwldFailed},
        // Cancelled while the worker waits for the logger: it answers with
        // cancel seen and ends cancelled; never a success.
        {kWorkerCancelled, true, false, kDwldFailed},
        // A cancel the worker never took over (page download) still ends.
        {kWorkerCancelled, false, false, kDwldFailed},
        // A failure while the time-out request stands unanswered.
        {kWorkerBlockReadFailed, false, true, kDwldFailed},
        {kWorkerTimedOut, false, true, kDwldTimeout},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        CScaricoDatiProcess control(host, &status, StartedOnly());
        Start(control, {});
        host.Tick(control);
        if (c.cancelFirst) {
            status.SetCancelRequest(1);
            status.TakeCancelRequest();
        }
        if (c.timeoutFirst) status.SetTimeoutRequest(1);
        RecordWorkerResult(status, c.workerResult);
        const int ticks = TickToEnd(control);
        EXPECT_LT(ticks, 3) << c.workerResult;
        EXPECT_EQ(host.Results(), std::vector<LONG>{c.code}) << c.workerResult;
        EXPECT_EQ(control.m_bDataReady != 0, c.code == kDwldSuccess || c.code == kDwldFirmwareTooOld)
            << c.workerResult;
    }
}

TEST_F(DownloadRelayTest, NoOwnerNoMessagesButPollingGoesOn) {
    host.owner = false;
    CScaricoDatiProcess control(host, &status, StartedOnly());
    Start(control, {});
    host.Tick(control);
    RecordWorkerResult(status, kWorkerOk);
    host.Tick(control);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(control.m_bDataReady);
}

TEST_F(DownloadRelayTest, CancelWaitIsBoundedAndEndsAtTheAnswer) {
    std::atomic<bool> release{false};
    // A worker that answers nothing until released.
    CScaricoDatiProcess control(host, &status, [&](CThreadDwldMsg& s) {
        s.SetWorkerStarted(1);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RecordWorkerResult(s, kWorkerCancelled);
    });
    control.StartDownload(TRUE);
    const auto before = clock.TickMs();
    control.CancelDownload(2000);
    EXPECT_LE(clock.TickMs() - before, 2000u);
    EXPECT_GE(clock.TickMs() - before, 1900u);
    EXPECT_FALSE(control.IsRunning());
    EXPECT_EQ(status.GetCancelRequest(), 1);
    release = true;
    ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
    // The wait that finds its answer returns at once.
    CScaricoDatiProcess again(host, &status, [](CThreadDwldMsg& s) {
        s.SetWorkerStarted(1);
        RecordWorkerResult(s, kWorkerOk);
    });
    again.StartDownload(TRUE);
    ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
    const auto t = clock.TickMs();
    again.CancelDownload(2000);
    EXPECT_EQ(clock.TickMs(), t);
}

TEST_F(DownloadRelayTest, QueueHoldsTheSelectedRunsOnly) {
    CInfoRun a, b, c;
    a.m_selected = 1;
    c.m_selected = 1;
    XMapInfoRun runs;
    runs.Add(10, &a);
    runs.Add(20, &b);
    runs.Add(30, &c);
    EXPECT_EQ(DownloadQueue().GetCount(), 0u);
    CScaricoDatiProcess::SetRunsToDownload(runs);
    ASSERT_EQ(DownloadQueue().GetCount(), 2u);
    EXPECT_EQ(DownloadQueue().GetItems().at(10), &a);
    EXPECT_EQ(DownloadQueue().GetItems().at(30), &c);
    CScaricoDatiProcess::ClearDownloadQueue();
    EXPECT_EQ(DownloadQueue().GetCount(), 0u);
}

// A worker thread writing the record as fast as it can while the control
// polls it: every round ends with exactly one final code, the one the worker
// wrote. Run under the sanitizers (and ThreadSanitizer with FENNO_TSAN).
TEST(DownloadRelayStressTest, ConcurrentWriterAndPoller) {
    InitScarvonGlobals();
    RecordingHost host;
    CThreadDwldMsg status;
    const int codes[] = {kWorkerOk, kWorkerMemoryEmpty, kWorkerFailed, kWorkerNoLogger,
                         kWorkerFirmwareTooOld};
    for (int round = 0; round < 200; ++round) {
        host.messages.clear();
        const int r = codes[round % 5];
        CScaricoDatiProcess control(host, &status, [r](CThreadDwldMsg& s) {
            s.SetWorkerStarted(1);
            for (int p = 0; p <= 100; ++p) {
                s.SetProgress(p);
                s.SetCurrentIndex(p);
                s.TakeCancelRequest();
            }
            RecordWorkerResult(s, r);
        });
        control.StartDownload(TRUE);
        int ticks = 0;
        while (host.Tick(control) && ticks < 100000) {
            ++ticks;
            std::this_thread::yield();
        }
        ASSERT_TRUE(WaitForDownloadWorker(testsupport::kWaitBoundMs)) << "the download worker's end";
        // Notices (a slow thread start, a passing stall) may come first; the
        // last code is the one final code.
        std::vector<LONG> finals;
        for (LONG code : host.Results())
            if (code != kDwldWorkerNotStarted && code != kDwldRequestUnanswered && code != kDwldTimeout)
                finals.push_back(code);
        ASSERT_EQ(finals.size(), 1u) << round;
        const LONG expected = r == 0 ? 1004 : r == 5 ? 1005 : r == 10 ? 1007 : r == 16 ? 1008 : 1006;
        EXPECT_EQ(finals[0], expected);
        EXPECT_EQ(host.Results().back(), expected);
    }
}

} // namespace
