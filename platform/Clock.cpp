/*
 * Routes every time query and sleep through one process clock: the system clock unless a test
 * installed another, read with acquire ordering to pair with SetClock's release store. ManualClock
 * keeps its tick and wall seconds under one mutex. GetTickCount and Sleep forward to whichever
 * clock is current.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

namespace {

class SystemClock : public IClock {
public:
    std::uint64_t TickMs() override {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    void SleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::int64_t NowSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

SystemClock& TheSystemClock() {
    // Built on first use; a function-local static is initialized once, even with concurrent
    // callers.
    static SystemClock clock;
    return clock;
}

std::atomic<IClock*> g_clock{nullptr};

} // namespace

IClock& Clock() {
    IClock* installed = g_clock.load(std::memory_order_acquire);
    return installed ? *installed : TheSystemClock();
}

void SetClock(IClock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

std::uint64_t ManualClock::TickMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tick;
}

void ManualClock::SleepMs(std::uint32_t ms) {
    Advance(ms);
    // Lets a thread that polls this clock run, as a real sleep would.
    std::this_thread::yield();
}

std::int64_t ManualClock::NowSeconds() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seconds;
}

// Leftover milliseconds carry over: with 700 pending, Advance(500) adds one second and leaves 200.
void ManualClock::Advance(std::uint64_t ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tick += ms;
    m_subMs += ms;
    m_seconds += static_cast<std::int64_t>(m_subMs / 1000);
    m_subMs %= 1000;
}

void ManualClock::SetNowSeconds(std::int64_t s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Dropping the leftover milliseconds makes the new time start on a whole second.
    m_seconds = s;
    m_subMs = 0;
}

} // namespace platform

DWORD GetTickCount() {
    return static_cast<DWORD>(platform::Clock().TickMs());
}

void Sleep(DWORD ms) {
    platform::Clock().SleepMs(ms);
}
