#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ScopedValueRollback.h"

namespace {

TEST(ScopedValueRollback, PutsBackThePreviousValueAlsoWhenNestedOrLeftByAnException) {
    bool busy = false;
    {
        platform::ScopedValueRollback<bool> outer(busy, true);
        EXPECT_TRUE(busy);
        {
            platform::ScopedValueRollback<bool> inner(busy, true);
            EXPECT_TRUE(busy);
        }
        // The inner guard leaves the outer one's value, not a fixed one.
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);

    std::string text = "before";
    try {
        platform::ScopedValueRollback<std::string> guard(text, "during");
        EXPECT_EQ(text, "during");
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(text, "before");

    // Without a value: whatever the scope does to the variable is undone.
    int count = 3;
    {
        platform::ScopedValueRollback<int> guard(count);
        count = 7;
    }
    EXPECT_EQ(count, 3);
}

} // namespace
