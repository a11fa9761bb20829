#pragma once
// The tests' one wait for a condition: done() is looked at until it gives
// true, with between() run before each further look (deliver the window
// events, step a worker) and a short pause. The bound only keeps a broken
// run from hanging; a loaded machine may be slow, so a test waits for what it
// needs, never a fixed time, and the failure names what it waited for.
// Header only, for test programs (it reports through GoogleTest).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Long enough for the slowest machine under a full parallel test run, short
// of CTest's own time limit.
inline constexpr std::chrono::milliseconds kWaitBound{std::chrono::seconds(120)};
// The same in milliseconds, for the product's waits that take a count.
inline constexpr std::uint32_t kWaitBoundMs = static_cast<std::uint32_t>(kWaitBound.count());

// The one form of the failure of a wait that ran out: what was awaited, and for how long.
inline std::string WaitedInVain(const std::string& what, std::chrono::milliseconds bound = kWaitBound) {
    return "waited " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
           " s for " + what + ", in vain";
}

inline ::testing::AssertionResult WaitFor(const std::string& what, const std::function<bool()>& done,
                                          const std::function<void()>& between = {},
                                          std::chrono::milliseconds bound = kWaitBound) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > bound)
            return ::testing::AssertionFailure() << WaitedInVain(what, bound);
        if (between) between();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

// A deadline for a wait that a test runs itself (a timer that plays the
// user, a worker that holds until released): Passed() once the bound is over.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds bound = kWaitBound)
        : m_end(std::chrono::steady_clock::now() + bound) {}
    bool Passed() const { return std::chrono::steady_clock::now() > m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

} // namespace testsupport
