// The logger-present test: a simulated logger found through the maker's
// driver, a second test that leaves the device alone, the device kind from the
// interface path, and an open that outlives the watchdog.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "installer/LoggerPresence.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/WaitFor.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

// Sets up each test and tears it down. Before the test, the watchdog thread is disallowed, the
// new-driver flag is set and any open device is closed. After it, devices are closed again, the
// test open hook is removed and the bus loses its devices and its factory, so nothing found or
// installed here reaches the next test.
struct PresenceGuard {
    PresenceGuard() {
        auto& s = GetLoggerPresenceState();
        s.watchdogThreadAllowed = false;
        s.newDriverFlag = 1;
        CloseLoggerDevices();
    }
    ~PresenceGuard() {
        CloseLoggerDevices();
        SetMakerDriverOpenForTests(nullptr);
        platform::SimulatedUsbBus::DetachAll();
        platform::SimulatedUsbBus::ClearFactory();
    }
};

} // namespace

// In these cases the kind is 0xA0000 plus the vendor number. It is found only within the first 32
// characters and only for vendors 0471 and 11cc, so vendor 1234 gives 0. The 0x7F case is split
// into separate literals because a hex escape runs on through the hex digits after it, so \x7F0471
// would be a single escape.
TEST(LoggerPresence, DeviceKindComesFromTheFirst32CharactersOfThePath) {
    struct Case {
        const char* path;
        std::uint32_t kind;
    } cases[] = {
        {"\\\\?\\usb#vid_0471&pid_0222#5&1#{af}", 0xA0471},
        {"\\\\?\\usb#vid_11cc&pid_0101#5&1#{af}", 0xA11CC},
        {"\\\\?\\usb#v-i-d_0_4_7_1&pid#{af}", 0xA0471}, // letters in order, others between them
        {"\\\\?\\usb#vid_1234&pid_0101#5&1#{af}", 0},
        {"\\\\?\\usb#xxxxxxxxxxxxxxxxxxxxxxxxxxvid_0471", 0}, // past the first 32 characters
        {"\\\\?\\usb#vid\x7F"
         "0471&pid\x7F"
         "0222#5&1#{af}",
         0}, // 0x7F is no "_"
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceKindFromPath(c.path), c.kind) << c.path;
}

TEST(LoggerPresence, ASimulatedLoggerIsFoundAndASecondTestLeavesItOpen) {
    InstallerFixture f;
    PresenceGuard guard;
    EXPECT_EQ(OpenLoggerAnyDriver(), 0) << "no logger, no older kit";
    testsupport::ScopedEnv sim("FENNO_SIMULATED_LOGGER", "model=311");
    simlogger::InstallSimulatedLoggerFactory();
    ASSERT_EQ(OpenLoggerAnyDriver(), 1);
    auto& s = GetLoggerPresenceState();
    HANDLE first = s.makerHandle;
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(s.openKind, 1);
    // Model 311 shows up as vendor 11cc, which the path test maps to 0xA11CC.
    EXPECT_EQ(s.deviceKind, 0xA11CCu);
    EXPECT_EQ(OpenLoggerAnyDriver(), 1);
    EXPECT_EQ(s.makerHandle, first) << "the open device is not touched";
    CloseLoggerDevices();
    EXPECT_EQ(s.makerHandle, nullptr);
    EXPECT_EQ(s.openKind, 0);
}

// The open hook blocks until the time-out box appears, so the watchdog fires first. The open then
// reports 0, the box must have come on the test's own thread, the hook ran once, the handle it
// returns is not kept and the watchdog count is back to 0.
TEST(LoggerPresence, AnOpenThatOutlivesTheWatchdogShowsTheBoxHereAndGivesNoDevice) {
    InstallerFixture f;
    PresenceGuard guard;
    testsupport::ScopedEnv sim("FENNO_SIMULATED_LOGGER", "model=311");
    simlogger::InstallSimulatedLoggerFactory();
    // The open returns only once the time-out box has been shown.
    std::atomic<bool> boxShown{false};
    std::atomic<int> opened{0};
    const std::thread::id waiting = std::this_thread::get_id();
    std::atomic<bool> shownOnWaitingThread{false};
    // Records only the time-out box, matched on both caption and text, and whether it was shown on
    // the test's thread; every box is answered with IDOK.
    struct Boxes : platform::IMessageBoxHandler {
        std::atomic<bool>* shown;
        std::atomic<bool>* onWaiting;
        std::thread::id waiting;
        int Show(const platform::MessageBoxRequest& box) override {
            if (box.caption == kUsbTimeOutCaption && box.text == kUsbTimeOutText) {
                *shown = true;
                *onWaiting = std::this_thread::get_id() == waiting;
            }
            return IDOK;
        }
    } boxes;
    boxes.shown = &boxShown;
    boxes.onWaiting = &shownOnWaitingThread;
    boxes.waiting = waiting;
    platform::ScopedMessageBoxHandler handler(boxes);
    // The box is expected on the test's thread while this hook waits, so the hook itself runs on
    // another thread. It then returns a handle opened on the recorded device path, or on a
    // fallback name, to show that a handle arriving late is dropped.
    SetMakerDriverOpenForTests([&]() -> HANDLE {
        EXPECT_TRUE(
            testsupport::WaitFor("the time-out box while the open hangs", [&] { return boxShown.load(); }));
        ++opened;
        return CreateFileA(GetLoggerPresenceState().devicePath[0] ? GetLoggerPresenceState().devicePath
                                                                  : "none",
                           GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    });
    EXPECT_EQ(OpenLoggerAnyDriver(), 0);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(shownOnWaitingThread) << "the time-out box belongs to the interface thread";
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(GetLoggerPresenceState().makerHandle, nullptr);
    EXPECT_EQ(GetLoggerPresenceState().watchdog.load(), 0) << "taken after the open";
}

// ArmUsbWatchdog sets the count to 10. Calls at second 100, which last already holds, change
// nothing, while seconds 101 to 109 are nine changes that bring the count to 1. The jump to 200
// counts as a single step, returns true and leaves -1, and TakeUsbWatchdogExpired reports the
// expiry once and resets the count to 0.
TEST(LoggerPresence, WatchdogCountsOncePerChangeOfSecond) {
    auto& counter = GetLoggerPresenceState().watchdog;
    ArmUsbWatchdog();
    std::int64_t last = 100;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(WatchdogIdleStep(last, 100));
    EXPECT_EQ(counter.load(), 10);
    for (int s = 101; s <= 109; ++s)
        EXPECT_FALSE(WatchdogIdleStep(last, s));
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(WatchdogIdleStep(last, 200)) << "a jump of many seconds still counts one step";
    EXPECT_EQ(counter.load(), -1);
    EXPECT_TRUE(TakeUsbWatchdogExpired());
    EXPECT_EQ(counter.load(), 0);
    EXPECT_FALSE(TakeUsbWatchdogExpired());
}
