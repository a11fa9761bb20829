// The generator's memories and image files keep the layouts' own rules:
// checksummed blocks and frames, lap marks and events in order, the page
// marker and sums, the image headers and the places of their parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/ByteOrder.h"
#include "tests/support/TempDir.h"
#include "tools/imagegen/ImageFiles.h"

namespace {

using platform::le::U16;
using platform::le::U32;

TEST(ImageGeneratorTest, RecordAreaStreamBlocksAndMarks) {
    const auto session = imagegen::DefaultSession(320);
    const auto m = imagegen::BuildLoggerMemory(session);
    // Header word 76 is the sample end, the stream length; the stream is made of whole 128-byte
    // blocks, so it must divide by 128.
    const std::uint32_t length = U32(m.memoryHeader, 76);
    ASSERT_EQ(length % 128, 0u);
    std::vector<std::uint32_t> dataPerLap;
    std::uint32_t data = 0, lapsSeen = 0;
    for (std::size_t block = 0; block + 128 <= length; block += 128) {
        const auto* b = m.sampleArea.data() + block;
        // Byte 5 is the code byte of the block's first record; 0xFF there means an erased block,
        // which begins the two erased blocks that end the stream.
        if (b[5] == 0xFF) break; // the erased tail
        std::uint32_t sum = 0;
        for (int i = 0; i < 126; ++i)
            sum += b[i];
        // A block's last two bytes hold the 16-bit sum of its first 126 bytes.
        ASSERT_EQ(sum & 0xFFFF, static_cast<std::uint32_t>(U16(b, 126))) << block;
        // 21 six-byte records fill the 126 bytes; a code byte below 0x80 is a sample, 0x81 a lap
        // end whose bytes 1 and 2 carry the lap index counted across runs, and other codes such as
        // the split mark are passed over.
        for (int r = 0; r < 21; ++r) {
            const auto* rec = b + 6 * r;
            if (rec[5] == 0xFF) break;
            if (rec[5] < 0x80) {
                ++data;
            } else if (rec[5] == 0x81) {
                EXPECT_EQ(static_cast<std::uint32_t>(U16(rec, 1)), lapsSeen);
                ++lapsSeen;
                dataPerLap.push_back(data);
                data = 0;
            }
        }
    }
    // One sample per 100 ms of a lap: the 61230 ms lap gives 612 samples.
    std::vector<std::uint32_t> expected;
    for (const auto& run : session.runs)
        for (const auto& lap : run.laps)
            expected.push_back(lap.timeMs / 100);
    EXPECT_EQ(dataPerLap, expected);
    // Header word 66, the record index after the last, equals the lap count, 5 for the default
    // session.
    EXPECT_EQ(U16(m.memoryHeader, 66), expected.size());
}

TEST(ImageGeneratorTest, PageStreamFramesAndEventsCheckOut) {
    const auto session = imagegen::DefaultSession(311);
    const auto m = imagegen::BuildLoggerMemory(session);
    const std::size_t sequence = 40; // four channels at 10 Hz
    std::uint8_t sum = 0;
    std::size_t samples = 0, frames = 0, erasedRun = 0;
    std::vector<std::uint32_t> lapTimes;
    // Pages are read as 2-byte words: 0xFF 0xFF is erased, a high byte of 0xD0 closes a frame
    // whose low byte is the 8-bit sum since the last frame or event, and 0xD2 opens an event.
    for (std::size_t p = 0; p + 1 < m.pages.size(); p += 2) {
        const std::uint8_t b0 = m.pages[p], b1 = m.pages[p + 1];
        if (b0 == 0xFF && b1 == 0xFF) {
            // 256 erased words in a row end the data; a data word after fewer erased words fails
            // the check below.
            if (++erasedRun >= 256) break;
            continue;
        }
        ASSERT_EQ(erasedRun, 0u) << "erased words inside the data at " << p;
        if (b1 == 0xD0) {
            EXPECT_EQ(b0, sum) << p;
            EXPECT_EQ(samples, sequence) << p;
            sum = 0;
            samples = 0;
            ++frames;
        } else if (b1 == 0xD2) {
            // The sum covers the tag word and the four data words; the word after them carries the
            // sum in its low byte and the run id in its high byte.
            sum = static_cast<std::uint8_t>(sum + b0 + b1);
            const std::uint8_t kind = b0;
            std::uint16_t w[4];
            for (int i = 0; i < 4; ++i) {
                p += 2;
                w[i] = U16(m.pages.data(), p);
                sum = static_cast<std::uint8_t>(sum + m.pages[p] + m.pages[p + 1]);
            }
            p += 2;
            EXPECT_EQ(m.pages[p], sum);
            EXPECT_GT(m.pages[p + 1], 0); // run id
            sum = 0;
            // A kind 1 event carries a lap time in ms, low half in w[1] and high half in w[2].
            if (kind == 1) lapTimes.push_back(w[1] | (static_cast<std::uint32_t>(w[2]) << 16));
        } else {
            // Sample high bytes must stay below 0x90 so none reads as a 0xD0 or 0xD2 tag.
            ASSERT_LT(b1, 0x90) << "a sample that reads as a tag at " << p;
            sum = static_cast<std::uint8_t>(sum + b0 + b1);
            ++samples;
        }
    }
    EXPECT_EQ(erasedRun, 256u);
    std::vector<std::uint32_t> expected;
    for (const auto& run : session.runs)
        for (const auto& lap : run.laps)
            expected.push_back(lap.timeMs);
    EXPECT_EQ(lapTimes, expected);
    // The default laps add up to 302600 ms.
    EXPECT_GT(frames, 250u);
}

TEST(ImageGeneratorTest, ImageFilesPutTheirPartsInPlace) {
    auto session = imagegen::DefaultSession(301);
    session.firmware = 0x1312; // the earlier lap table at 0xD40
    const auto block = imagegen::BuildBlockImage(imagegen::BuildLoggerMemory(session));
    // 0x10000 bytes come before the 0x20000-byte memory and 6 bytes after it, where the time stamp
    // starts.
    ASSERT_EQ(block.size(), 0x20000u + 0x10006u);
    EXPECT_EQ(std::memcmp(block.data(), "IMD\0", 4), 0);
    EXPECT_EQ(U32(block, 4), 600u);
    EXPECT_EQ(U32(block, 256 + 4), 301u);
    EXPECT_EQ(U32(block, 256 + 24), 0x1312u);
    // The first default lap, 61230 ms, in 10 ms units is 6123.
    EXPECT_EQ(U32(block, 0x10000 + 0xD40 + 4), 6123u); // first lap in 10 ms units
    EXPECT_EQ(block[0x30000], 0x14);                   // the time stamp right after the memory

    const auto record =
        imagegen::BuildRecordAreaImage(imagegen::BuildLoggerMemory(imagegen::DefaultSession(320)));
    // Five 64-byte lap entries are 320 bytes, rounded up to 512.
    EXPECT_EQ(U32(record, 0x1352A), 512u); // five laps, rounded to whole blocks
    EXPECT_EQ(U32(record, 0x13600 + 4), 6123u);
    EXPECT_EQ(record[0x13600 + 5 * 64], 0xFF); // records not read
    // Names appear from 0x10080 in 255-byte slots; slot 3 holds the fourth default name.
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[0x10080 + 255 * 3]), "Name 4");
    EXPECT_STREQ(reinterpret_cast<const char*>(&record[0x13300]), "Mario Rossi");
    EXPECT_EQ(record.size(), U32(record, 0x1351A + 4) + 0x150006u);

    auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(320));
    // Flipping a bit of entry 3's check byte, the 8-bit sum of its text, makes the image put a
    // placeholder name in that slot.
    memory.namesArea[3 * 32 + 1] ^= 1; // a name whose check byte is off
    const auto damaged = imagegen::BuildRecordAreaImage(memory);
    EXPECT_STREQ(reinterpret_cast<const char*>(&damaged[0x10080 + 255 * 3]), "No Name #03");

    const auto page = imagegen::BuildPageFile(imagegen::BuildLoggerMemory(imagegen::DefaultSession(312)));
    ASSERT_EQ(page.size(), 2u * 0x10000u); // the configuration page and the one data page
    EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 192, page.begin() + 196),
              (std::vector<std::uint8_t>{0, 2, 0x20, 0x20}));
    std::uint8_t general = 0;
    // Byte 196 of the configuration page is the 8-bit sum of bytes 0 to 195.
    for (int i = 0; i < 196; ++i)
        general = static_cast<std::uint8_t>(general + page[i]);
    EXPECT_EQ(page[196], general);
    EXPECT_EQ(U32(page, 0x8000 + 4), 312u);
}

// A record-area header whose sample ring the memory does not hold (damaged)
// gives no image and no file; the ring the memory holds still does.
TEST(ImageGeneratorTest, ARingPastTheMemoryGivesNoImage) {
    const auto pristine = imagegen::BuildLoggerMemory(imagegen::DefaultSession(320));
    // Header word 132 is the sample ring length, set by the builder to the padded sample area's
    // size.
    const std::uint32_t ring = U32(pristine.memoryHeader, 132);
    ASSERT_EQ(ring, pristine.sampleArea.size());
    testsupport::TempDir dir;
    // Every damaged value exceeds the sample area, several near the top of the 32-bit range; only
    // the unchanged ring yields an image.
    for (std::uint32_t damaged : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFEB0000u, 0x80000000u, ring + 256, ring}) {
        SCOPED_TRACE(damaged);
        auto memory = pristine;
        platform::le::PutU32(memory.memoryHeader.data(), 132, damaged);
        const auto image = imagegen::BuildRecordAreaImage(memory);
        const std::string path = dir.File("image.imd");
        // The file is removed first so the exists() check sees only this pass's write.
        std::remove(path.c_str());
        if (damaged == ring) {
            EXPECT_EQ(image.size(), ring + 0x150006u);
            EXPECT_TRUE(imagegen::WriteImageFile(memory, path));
        } else {
            EXPECT_TRUE(image.empty());
            EXPECT_FALSE(imagegen::WriteImageFile(memory, path));
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // A header cut short is no header either.
    auto cut = pristine;
    // 100 bytes stop short of the ring words from offset 128 on.
    cut.memoryHeader.resize(100);
    EXPECT_TRUE(imagegen::BuildRecordAreaImage(cut).empty());
}

TEST(ImageGeneratorTest, Model48IsAnOlderBlockLoggerWithMemoryKind8) {
    // Model 48 is built here though the command line tool refuses it.
    const auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(48));
    EXPECT_EQ(memory.generation, 0);
    ASSERT_EQ(memory.memory.size(), 0x30000u);
    EXPECT_EQ(U32(memory.identification, 4), 48u);
    EXPECT_EQ(U16(memory.identification, 28), 8u);
    // The record where the older generation's family 11 reads the rest of it.
    EXPECT_EQ(memory.ReadRegion(0xFFBF00, 128), memory.identification);
    const auto block = imagegen::BuildBlockImage(memory);
    ASSERT_EQ(block.size(), 0x30000u + 0x10006u);
    EXPECT_EQ(U32(block, 256 + 4), 48u);
    // The block image holds the memory unchanged from 0x10000.
    EXPECT_EQ(std::memcmp(block.data() + 0x10000, memory.memory.data(), memory.memory.size()), 0);
}

} // namespace
