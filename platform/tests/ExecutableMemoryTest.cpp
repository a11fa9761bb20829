/*
 * Tests that ExecutableCode runs machine code made at run time from pages that can be read and
 * executed but not written. The test reads /proc/self/maps to check the permissions of the mapping
 * that holds the code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ExecutableMemory.h"

namespace {

// The permissions /proc/self/maps gives the mapping holding address ("r-xp"), or "".
std::string PermissionsAt(const void* address) {
    // Each line of the maps file starts with "from-to perms" in hex. The range covers the from
    // address but stops short of the to address, so an address equal to to belongs to the next
    // mapping.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const std::size_t dash = range.find('-');
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= from && at < to) return permissions;
    }
    return "";
}

} // namespace

// Code made at run time runs, and its pages are executable but never writable.
TEST(ExecutableMemory, CodeRunsFromReadOnlyExecutablePages) {
#if defined(__x86_64__)
    // mov eax, 42 ; ret
    const std::vector<std::uint8_t> bytes = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3};
    auto code = platform::ExecutableCode::Create(bytes);
    if (!code) GTEST_SKIP() << "this system refuses executable pages";
    // Entry<int()> gives a callable pointer to the start of the code, and calling it returns the
    // 42 loaded into eax.
    EXPECT_EQ(code->Entry<int()>()(), 42);
    EXPECT_GE(code->Size(), bytes.size());
    // "r-xp" means the pages can be read and executed, cannot be written, and are private.
    EXPECT_EQ(PermissionsAt(code->Entry<const std::uint8_t>()), "r-xp");
#else
    GTEST_SKIP() << "the test's code is x86-64";
#endif
    // GTEST_SKIP returns from the test, so this check runs only on x86-64 when the creation above
    // succeeded.
    EXPECT_EQ(platform::ExecutableCode::Create({}), nullptr);
}
