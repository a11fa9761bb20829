#include <gtest/gtest.h>

#include <cstdint>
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

// Blocks of several huge pages start on a huge-page boundary, arrive zeroed
// and writable to their last byte, and can be freed and mapped again.
TEST(LargeBuffer, HugeBlocksAreAlignedAndWhole) {
    platform::ReleaseKeptLargeBlocks();
    for (std::size_t size : {2 * platform::kHugePageSize, 5 * platform::kHugePageSize + 12345}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<unsigned char*>(platform::AllocateLarge(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % platform::kHugePageSize, 0u);
        for (std::size_t i = 0; i < size; i += platform::kPageSize)
            ASSERT_EQ(p[i], 0) << i;
        EXPECT_EQ(p[size - 1], 0);
        p[0] = 1;
        p[size - 1] = 2;
        EXPECT_EQ(p[0] + p[size - 1], 3);
        platform::FreeLarge(p, size);
    }
}

// A freed block of huge pages serves the next request of about its size (the
// same class) and none of a different size; released, it is unmapped.
TEST(LargeBuffer, FreedHugeBlocksServeTheNextRequestOfTheirSize) {
    platform::ReleaseKeptLargeBlocks();
    const std::size_t size = 9 * platform::kHugePageSize + 100;
    auto* first = static_cast<unsigned char*>(platform::AllocateLarge(size));
    first[size - 1] = 7;
    platform::FreeLarge(first, size);
    auto* other = static_cast<unsigned char*>(platform::AllocateLarge(3 * platform::kHugePageSize));
    EXPECT_NE(other, first) << "another size class";
    auto* again = static_cast<unsigned char*>(platform::AllocateLarge(size - 50));
    EXPECT_EQ(again, first) << "the kept block of the class";
    again[0] = 1;
    again[size - 51] = 2;
    platform::FreeLarge(again, size - 50);
    platform::FreeLarge(other, 3 * platform::kHugePageSize);
    platform::ReleaseKeptLargeBlocks();
    auto* fresh = static_cast<unsigned char*>(platform::AllocateLarge(size));
    EXPECT_EQ(fresh[size - 1], 0) << "released blocks are gone; new ones come zeroed";
    platform::FreeLarge(fresh, size);
    platform::ReleaseKeptLargeBlocks();
}

// Mapped blocks below two huge pages (a run's GPS records, its distances) are kept
// and reused too, and many of them at once: every large buffer of an opened
// run comes back without fresh pages when the next run is opened.
TEST(LargeBuffer, SmallMappedBlocksAreKeptAlongsideOthers) {
    platform::ReleaseKeptLargeBlocks();
    // Thirteen sizes of thirteen different classes, from the smallest mapped block up.
    std::vector<std::size_t> sizes = {platform::kLargeBlockSize};
    for (std::size_t mb : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16})
        sizes.push_back(mb << 20);
    std::vector<unsigned char*> blocks;
    for (std::size_t size : sizes) {
        auto* p = static_cast<unsigned char*>(platform::AllocateLarge(size));
        p[size - 1] = static_cast<unsigned char>(size >> 20);
        blocks.push_back(p);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
        platform::FreeLarge(blocks[i], sizes[i]);
    for (std::size_t i = sizes.size(); i-- > 0;) {
        SCOPED_TRACE(sizes[i]);
        auto* again = static_cast<unsigned char*>(platform::AllocateLarge(sizes[i]));
        EXPECT_EQ(again, blocks[i]) << "the kept block of the class";
        again[0] = 1;
        again[sizes[i] - 1] = 2;
        platform::FreeLarge(again, sizes[i]);
    }
    platform::ReleaseKeptLargeBlocks();
}
