#include <gtest/gtest.h>

#include <vector>

#include "platform/LargeBuffer.h"

// Small and large buffers hold what is written into them, grow keeping their
// contents, and return their memory (the sanitizers check the small ones).
TEST(LargeBuffer, SmallAndLargeBlocksKeepTheirContents) {
    for (std::size_t size : {std::size_t{16}, platform::kLargeBlockSize - 1, platform::kLargeBlockSize,
                             3 * platform::kLargeBlockSize + 5}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char, platform::LargeAllocator<unsigned char>> v;
        v.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            v[i] = static_cast<unsigned char>(i * 7);
        v.resize(size + platform::kLargeBlockSize);
        for (std::size_t i = 0; i < size; i += 4099)
            EXPECT_EQ(v[i], static_cast<unsigned char>(i * 7));
        EXPECT_EQ(v[size - 1], static_cast<unsigned char>((size - 1) * 7));
    }
    std::vector<unsigned short, platform::LargeAllocator<unsigned short>> words(5, 9);
    EXPECT_EQ(words[4], 9);
}
