#pragma once
// Clock and sleep seam. Time-outs and waits go through it so tests can run
// them instantly with a manual clock.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/WinTypes.h"

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint64_t TickMs() = 0; // monotonic milliseconds
    virtual void SleepMs(std::uint32_t ms) = 0;
    virtual std::int64_t NowSeconds() = 0; // wall clock, seconds since 1970 UTC
};

// The process clock (the system clock unless a test installed another).
IClock& Clock();
// Installs a clock for tests; nullptr restores the system clock. Not owned.
void SetClock(IClock* clock);

// A manual clock: time moves only when told (or by the sleeps asked of it).
// The wall clock moves with the ticks (whole seconds as the milliseconds add
// up). Safe to share between threads.
class ManualClock : public IClock {
public:
    explicit ManualClock(std::uint64_t startTick = 1000, std::int64_t startSeconds = 1700000000)
        : m_tick(startTick), m_seconds(startSeconds) {}
    std::uint64_t TickMs() override;
    void SleepMs(std::uint32_t ms) override; // advances the clock by ms, returns at once
    std::int64_t NowSeconds() override;
    void Advance(std::uint64_t ms);
    void SetNowSeconds(std::int64_t s);

private:
    std::mutex m_mutex;
    std::uint64_t m_tick;
    std::int64_t m_seconds;
    std::uint64_t m_subMs = 0;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace platform

// The Win32 names the callers use.
DWORD GetTickCount();
void Sleep(DWORD ms);
