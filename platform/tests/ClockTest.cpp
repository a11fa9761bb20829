#include "platform/Clock.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

using namespace platform;

TEST(Clock, SystemClockRunsOnRealTime) {
    SetClock(nullptr);
    std::uint64_t t0 = Clock().TickMs();
    auto wall0 = std::chrono::steady_clock::now();
    Sleep(30);
    auto waited = std::chrono::steady_clock::now() - wall0;
    EXPECT_GE(waited, std::chrono::milliseconds(30));
    EXPECT_GE(Clock().TickMs() - t0, 30u);
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(Clock().NowSeconds() - now), 1);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock manual(5000, 1700000000);
    {
        ScopedClock guard(manual);
        EXPECT_EQ(&Clock(), &manual);
        EXPECT_EQ(GetTickCount(), 5000u);

        auto wall0 = std::chrono::steady_clock::now();
        Sleep(60000); // a minute, returned at once
        EXPECT_LT(std::chrono::steady_clock::now() - wall0, std::chrono::seconds(30)); // not the minute
        EXPECT_EQ(GetTickCount(), 65000u);
        EXPECT_EQ(Clock().NowSeconds(), 1700000060);

        // The wall clock follows whole seconds as milliseconds add up.
        manual.Advance(400);
        manual.Advance(700);
        EXPECT_EQ(manual.NowSeconds(), 1700000061);
        EXPECT_EQ(manual.TickMs(), 66100u);

        manual.SetNowSeconds(100);
        manual.Advance(999);
        EXPECT_EQ(manual.NowSeconds(), 100);
    }
    EXPECT_NE(&Clock(), &manual);
}

TEST(Clock, GetTickCountWrapsLikeA32BitCounter) {
    ManualClock manual(0xFFFFFFF0ull);
    ScopedClock guard(manual);
    DWORD stamp = GetTickCount();
    Sleep(0x20);
    // Elapsed time taken as an unsigned difference survives the wrap.
    EXPECT_LT(GetTickCount(), stamp);
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - stamp), 0x20u);
}

TEST(Clock, ManualClockSharedBetweenThreads) {
    ManualClock manual(0);
    ScopedClock guard(manual);
    std::atomic<bool> done{false};
    // A waiter polls for a time-out that only the other threads' sleeps bring.
    const testsupport::Deadline deadline; // should the sleeps not add up, the waiter gives up
    std::thread waiter([&] {
        while (GetTickCount() < 4000 && !deadline.Passed())
            std::this_thread::yield();
        done = GetTickCount() >= 4000;
    });
    std::thread a([] {
        for (int i = 0; i < 1000; ++i)
            Sleep(2);
    });
    std::thread b([] {
        for (int i = 0; i < 1000; ++i)
            Sleep(2);
    });
    a.join();
    b.join();
    waiter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(manual.TickMs(), 4000u);
}
