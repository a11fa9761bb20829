/*
 * Checks the little- and big-endian field readers and writers. The pointer-and-offset forms take
 * the position as given. The span forms read 0, or return false and write nothing, when the field
 * would not fit inside the span.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace platform;

// Fields at offsets 1, 3 and 7 sit side by side without overlap. The least significant byte comes
// first, so 0xBEEF puts 0xEF at 1, and the eight-byte value spans 7 to 14, 0x08 first and 0x01
// last.
TEST(ByteOrder, ReadsAndWritesEveryWidthLittleEndian) {
    std::array<unsigned char, 16> b{};
    le::PutU16(b.data(), 1, 0xBEEF);
    le::PutU32(b.data(), 3, 0x12345678u);
    le::PutU64(b.data(), 7, 0x0102030405060708ull);
    EXPECT_EQ(b[1], 0xEF);
    EXPECT_EQ(b[2], 0xBE);
    EXPECT_EQ(b[3], 0x78);
    EXPECT_EQ(b[6], 0x12);
    EXPECT_EQ(b[7], 0x08);
    EXPECT_EQ(b[14], 0x01);
    EXPECT_EQ(le::U16(b.data(), 1), 0xBEEF);
    EXPECT_EQ(le::U32(b.data(), 3), 0x12345678u);
    EXPECT_EQ(le::U64(b.data(), 7), 0x0102030405060708ull);
    EXPECT_EQ(le::I16(b.data(), 1), static_cast<std::int16_t>(0xBEEF));

    // From here the writes overlap earlier ones, so each value is read right after it is written.
    le::PutI32(b.data(), 0, -2);
    EXPECT_EQ(le::I32(b.data(), 0), -2);
    EXPECT_EQ(le::U32(b.data(), 0), 0xFFFFFFFEu);
    le::PutF32(b.data(), 4, -1.5f);
    EXPECT_EQ(le::F32(b.data(), 4), -1.5f);
    le::PutI64(b.data(), 8, -3);
    EXPECT_EQ(le::I64(b.data(), 8), -3);
    le::PutI8(b.data(), 0, -1);
    EXPECT_EQ(le::I8(b.data(), 0), -1);
    EXPECT_EQ(le::U8(b.data(), 0), 0xFF);
}

// The three-byte write leaves bytes 0 and 4 at 0xAA. Reading at 3 takes 0x12 and two 0xAA bytes,
// low first, giving 0xAAAA12. At 4 the field would need bytes 4 to 6 of a six-byte buffer.
TEST(ByteOrder, ThreeByteFieldsKeepTheirNeighbours) {
    std::array<unsigned char, 6> b{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    le::PutU24(b.data(), 1, 0xFF123456u); // the top byte is not a field byte
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[1], 0x56);
    EXPECT_EQ(b[3], 0x12);
    EXPECT_EQ(b[4], 0xAA);
    EXPECT_EQ(le::U24(b.data(), 1), 0x123456u);
    const std::span<const unsigned char> in(b);
    EXPECT_EQ(le::U24(in, 3), 0xAAAA12u);
    EXPECT_EQ(le::U24(in, 4), 0u); // would read one byte past the end
    EXPECT_FALSE(le::PutU24(std::span<unsigned char>(b), 4, 0));
    EXPECT_EQ(b[5], 0xAA);
}

// Big-endian puts the first byte highest, so at 2 the bytes 0x34, 0x56, 0xBB give 0x3456BB.
TEST(ByteOrder, BigEndianThreeByteField) {
    const unsigned char in[] = {0xAA, 0x12, 0x34, 0x56, 0xBB};
    EXPECT_EQ(platform::be::U24(in, 1), 0x123456u);
    EXPECT_EQ(platform::be::U24(in, 2), 0x3456BBu);
}

TEST(ByteOrder, SpanFormsRefuseFieldsThatDoNotFit) {
    std::array<unsigned char, 6> b{1, 2, 3, 4, 5, 6};
    const std::span<const unsigned char> in(b);
    // Two bytes at 4 end exactly at the buffer's end and still fit.
    EXPECT_EQ(le::U16(in, 4), 0x0605);
    EXPECT_EQ(le::U32(in, 3), 0u);  // would read one byte past the end
    EXPECT_EQ(le::U64(in, 0), 0u);
    EXPECT_EQ(le::U8(in, 6), 0u);
    EXPECT_EQ(le::U16(in, static_cast<std::size_t>(-1)), 0u);  // offset wrap

    const std::span<unsigned char> out(b);
    // Bytes 2 to 5 take 0xDD, 0xCC, 0xBB, 0xAA, which is why byte 5 holds 0xAA for the check
    // below.
    EXPECT_TRUE(le::PutU32(out, 2, 0xAABBCCDDu));
    EXPECT_EQ(le::U32(in, 2), 0xAABBCCDDu);
    EXPECT_FALSE(le::PutU32(out, 3, 0));
    EXPECT_FALSE(le::PutU16(out, static_cast<std::size_t>(-1), 0));
    EXPECT_EQ(b[5], 0xAA);  // untouched by the refused writes
}
