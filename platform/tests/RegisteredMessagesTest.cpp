/*
 * Checks that window-message names map to ids from 0xC000 to 0xFFFF without regard to ASCII case,
 * that threads agree on each name's id, and that a full table refuses new names but keeps
 * answering for known ones.
 */
#include "platform/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RegisteredMessages, SameNameSameIdWithoutRegardToCase) {
    const char* name = "ALTRA_ISTANZA-{2E2AEBB3-1D38-4d60-B727-D58A59083D3C}";
    UINT id = RegisterWindowMessageA(name);
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(name), id);
    EXPECT_EQ(RegisterWindowMessageA("altra_istanza-{2e2aebb3-1d38-4D60-b727-d58a59083d3c}"), id);
    UINT other = RegisterWindowMessageA("ALTRA_ISTANZA-{75E82CA0-002E-47bb-BAAB-EFC2373EC66D}");
    EXPECT_NE(other, id);
    EXPECT_GE(other, 0xC000u);
    // Empty and null names are refused with 0, which lies below the registered range, so a caller
    // can tell a refusal by comparing with zero.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
    // The reverse lookup gives the first spelling.
    EXPECT_EQ(platform::RegisteredMessageName(id), name);
    EXPECT_EQ(platform::RegisteredMessageName(0x0400), "");
    EXPECT_EQ(platform::RegisteredMessageName(0xFFFF), "");
}

TEST(RegisteredMessages, ThreadsAgreeOnIds) {
    constexpr int kThreads = 8, kNames = 50;
    std::vector<std::vector<UINT>> seen(kThreads, std::vector<UINT>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                // Offsetting by t * 7 modulo 50 gives each thread its own order: thread 1 starts
                // at name 7 and thread 2 at name 14, so first registrations race on different
                // names.
                int n = (i + t * 7) % kNames; // each thread in its own order
                seen[t][n] = RegisterWindowMessageA(("WM_THREADED_" + std::to_string(n)).c_str());
            }
        });
    for (auto& th : threads)
        th.join();
    std::set<UINT> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kNames));
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

TEST(RegisteredMessages, TableRunsOutAtTheLastId) {
    platform::RegisteredMessageTable table;
    EXPECT_EQ(table.Register("first"), 0xC000u);
    UINT last = 0;
    // The range 0xC000 to 0xFFFF holds 0x4000 ids, and "first" already took 0xC000, so these
    // 0x3FFF names use up the rest and the last one gets 0xFFFF.
    for (UINT i = 1; i <= 0x3FFF; ++i)
        last = table.Register("m" + std::to_string(i));
    EXPECT_EQ(last, 0xFFFFu);
    EXPECT_EQ(table.Register("one too many"), 0u);
    EXPECT_EQ(table.Register("FIRST"), 0xC000u); // known names still answer
    EXPECT_EQ(table.NameOf(0xFFFF), "m16383");
}

} // namespace
