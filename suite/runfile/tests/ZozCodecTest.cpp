// The run-file codec: the version table, the one head parser, the opened file
// that reads each byte once, and the one sample-area reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "suite/runfile/ZozCodec.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace trelvo;

TEST(ZozCodec, EveryVersionHasOneLayout) {
    struct Row {
        int version;
        ZozLayout layout;
    };
    const Row rows[] = {{100, ZozLayout::kValues}, {200, ZozLayout::kValues}, {320, ZozLayout::kValues},
                        {400, ZozLayout::kFlat},   {450, ZozLayout::kFlat},   {451, ZozLayout::kFlat},
                        {500, ZozLayout::kImage},  {550, ZozLayout::kPadded}, {600, ZozLayout::kBlocks}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        const tagZOZ_VERSION* entry = FindZozVersion(row.version);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->layout, row.layout);
    }
    for (int version : {0, 99, 321, 452, 499, 501, 599, 601, 999, 0xFFFF})
        EXPECT_EQ(FindZozVersion(version), nullptr) << version;
    // What precedes the measures, per layout.
    EXPECT_EQ(ZozHeadLength(ZozLayout::kFlat), 510u);
    EXPECT_EQ(ZozHeadLength(ZozLayout::kPadded), 2048u);
    EXPECT_EQ(ZozHeadLength(ZozLayout::kBlocks), 2272u);
    EXPECT_EQ(ZozFlatRecordsLength(2, 3), 510u + 2 * 668 + 3 * 134);
}

TEST(ZozCodec, HeadOfEveryLayoutIsParsedFromTheFileOnce) {
    testsupport::TempDir f;
    for (int version : {320, 451, 500, 550, 600}) {
        SCOPED_TRACE(version);
        const std::string path = f.Write("v" + std::to_string(version) + ".zoz", testsupport::BuildRunFile(testsupport::SmallRun(version)));
        CZozImage image;
        ASSERT_TRUE(image.Open(path));
        tagZOZ_HEAD head;
        ASSERT_EQ(ParseZozHead(image, head), kZozOk);
        ASSERT_NE(head.version, nullptr);
        EXPECT_EQ(head.header.version, version);
        EXPECT_EQ(head.header.signature, kZozSignature);
        EXPECT_EQ(ZozText(head.testInfo.testName), "Test A");
        if (version >= 500) {
            EXPECT_EQ(ZozText(head.testInfoExt.championship), "Cup");
        }
    }
    // Shorter than its head: error 1 (the version is known from the main header).
    const std::vector<std::uint8_t> good = testsupport::BuildRunFile(testsupport::SmallRun(600));
    const std::string cut = f.Write("cut.zoz", std::vector<std::uint8_t>(good.begin(), good.begin() + 2000));
    CZozImage image;
    ASSERT_TRUE(image.Open(cut));
    tagZOZ_HEAD head;
    EXPECT_EQ(ParseZozHead(image, head), kZozErrorOpening);
    EXPECT_EQ(head.version, FindZozVersion(600));
}

TEST(ZozCodec, ImageGivesRangesAndSamplesWithinTheFile) {
    testsupport::TempDir f;
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::string path = f.Write("bytes.bin", bytes);
    CZozImage image;
    ASSERT_TRUE(image.Open(path));
    EXPECT_EQ(image.Length(), 1000u);
    const BYTE* head = image.Bytes(10, 20);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(0, std::memcmp(head, bytes.data() + 10, 20));
    // A later, larger range keeps the earlier bytes and adds the rest.
    const BYTE* more = image.Bytes(0, 600);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(0, std::memcmp(more, bytes.data(), 600));
    // Samples across what was read and what was not: low byte first; an odd
    // length leaves the last word with its low byte only.
    std::vector<WORD> words(200, 0xEEEE);
    ASSERT_TRUE(ReadZozSamples(image, 501, 301, words.data()));
    for (std::size_t k = 0; k < 150; ++k)
        ASSERT_EQ(words[k], platform::le::U16(bytes.data(), 501 + 2 * k)) << k;
    EXPECT_EQ(words[150], bytes[801]);
    EXPECT_EQ(words[151], 0xEEEE) << "nothing written past the range";
    // Nothing past the end, and no wrap-around of offset plus length.
    EXPECT_EQ(image.Bytes(900, 101), nullptr);
    EXPECT_FALSE(image.ReadInto(999, 2, words.data()));
    EXPECT_FALSE(image.ReadInto(~std::uint64_t{0} - 1, 4, words.data()));
    EXPECT_TRUE(image.ReadInto(1000, 0, words.data()));
    CZozImage missing;
    EXPECT_FALSE(missing.Open(f.File("absent.zoz")));
    EXPECT_EQ(missing.Bytes(0, 1), nullptr);
}

// The one sample-area reader: every stretch is checked against the file before
// anything is read or allocated; stretches follow each other in the buffer,
// which grows when short, and what lies behind them is zeroed.
TEST(ZozCodec, SampleAreaIsCheckedThenReadWhole) {
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    CZozImage image;
    image.OpenMemory(bytes, "memory.zoz");
    const auto word = [&bytes](std::size_t at) { return platform::le::U16(bytes.data(), at); };

    // Two stretches (as the padded layout keeps measures 0 and 1) into a buffer
    // longer than they are: read back to back, the rest zeroed.
    ZozWordBuffer words(400, 0xEEEE);
    ASSERT_EQ(ReadZozSampleArea(image, {{100, 200}, {1000, 150}}, words), kZozOk);
    ASSERT_EQ(words.size(), 400u);
    for (std::size_t k = 0; k < 100; ++k)
        ASSERT_EQ(words[k], word(100 + 2 * k)) << k;
    for (std::size_t k = 0; k < 75; ++k)
        ASSERT_EQ(words[100 + k], word(1000 + 2 * k)) << k;
    for (std::size_t k = 175; k < words.size(); ++k)
        ASSERT_EQ(words[k], 0) << k;

    // A short buffer grows with its spare elements, all zero past the samples;
    // an odd length keeps the last low byte alone.
    ZozWordBuffer small(3, 0xEEEE);
    ASSERT_EQ(ReadZozSampleArea(image, {{11, 41}}, small), kZozOk);
    ASSERT_EQ(small.size(), 21u + kZozBufferSlack);
    EXPECT_EQ(small[0], word(11));
    EXPECT_EQ(small[20], bytes[51]);
    EXPECT_EQ(small[21], 0);
    EXPECT_EQ(small.back(), 0);

    // Damaged areas: a length past the end, a start past the end, a start and
    // length that wrap around, a second stretch past the end. Nothing is
    // allocated for them: the buffer is left as it was.
    const std::vector<std::vector<tagZOZ_SAMPLE_AREA>> damaged = {
        {{2000, 1001}},
        {{3001, 0}},
        {{~std::uint64_t{0} - 1, 4}},
        {{0, 100}, {2990, 12}},
        {{0, ~std::uint64_t{0}}},
    };
    for (const std::vector<tagZOZ_SAMPLE_AREA>& areas : damaged) {
        SCOPED_TRACE(areas.back().at);
        ZozWordBuffer kept(4, 0xEEEE);
        LONG code = kZozOk;
        if (areas.size() == 1)
            code = ReadZozSampleArea(image, {areas[0]}, kept);
        else
            code = ReadZozSampleArea(image, {areas[0], areas[1]}, kept);
        EXPECT_EQ(code, kZozErrorOpening);
        EXPECT_EQ(kept.size(), 4u);
        EXPECT_EQ(kept[0], 0xEEEE);
    }
    // The whole file is one valid area; an empty area reads nothing.
    ZozWordBuffer all;
    EXPECT_EQ(ReadZozSampleArea(image, {{0, 3000}}, all), kZozOk);
    EXPECT_EQ(all[1499], word(2998));
    EXPECT_EQ(ReadZozSampleArea(image, {{3000, 0}}, all), kZozOk);
}
