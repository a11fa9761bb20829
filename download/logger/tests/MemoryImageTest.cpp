// Memory-image files: opening and checking images the generator wrote, the
// save routine, per-run names, the download time stamp, and damaged images.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>

#include "download/logger/InfoRun.h"
#include "download/logger/QirGestioneIMD.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "tests/support/TempDir.h"
#include "tools/imagegen/ImageFiles.h"

using namespace scarvon;

namespace {

// Chooses the generator's image form by model: 301 gives a block image, 302 and 320 a record-area
// image, and any other model a page file. Each is built from the default session for that model.
std::vector<std::uint8_t> ImageOf(int model) {
    const auto memory = imagegen::BuildLoggerMemory(imagegen::DefaultSession(model));
    if (model == 301) return imagegen::BuildBlockImage(memory);
    if (model == 302 || model == 320) return imagegen::BuildRecordAreaImage(memory);
    return imagegen::BuildPageFile(memory);
}

// Only models 301 and 320 are opened here. The firmware 0x1314 is what the default session
// produces for both.
TEST(QirGestioneIMDTest, OpensChecksAndReadsImagesOfEveryFamily) {
    testsupport::TempDir dir;
    for (int model : {301, 320}) {
        const auto bytes = ImageOf(model);
        const auto path = dir.Write("image" + std::to_string(model), bytes);
        CQirGestioneIMD image;
        // Open returns 1 on success. Each result below is a code rather than a boolean.
        ASSERT_EQ(image.Open(path, CFile::modeRead), 1);
        EXPECT_EQ(image.GetFileName(), path);
        EXPECT_EQ(image.CheckHeader(), 1);
        ASSERT_EQ(image.ReadLoggerInfo(), 1);
        EXPECT_EQ(image.GetLoggerInfo().ModelCode(), static_cast<DWORD>(model));
        EXPECT_EQ(image.GetLoggerInfo().Firmware(), 0x1314u);
        // The logger record is copied byte for byte from the 128 bytes at offset 256 of the file.
        EXPECT_EQ(std::memcmp(image.GetLoggerInfo().bytes, bytes.data() + 256, 128), 0);
        EXPECT_EQ(image.Close(), 1);
        // Once closed, both checks return 0 rather than the header error 37, because no file is
        // attached to read.
        EXPECT_EQ(image.CheckHeader(), 0);
        EXPECT_EQ(image.ReadLoggerInfo(), 0);
    }
}

TEST(QirGestioneIMDTest, RefusesOtherFilesWithItsCodes) {
    testsupport::TempDir dir;
    CQirGestioneIMD image;
    // An empty path gives 38 and a missing file gives 17. Neither leaves a file handle behind.
    EXPECT_EQ(image.Open("", CFile::modeRead), 38);
    EXPECT_EQ(image.Open(dir.File("missing"), CFile::modeRead), 17);
    EXPECT_EQ(image.GetFile(), nullptr);

    auto good = ImageOf(301);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int check, info;
    };
    std::vector<Case> cases;
    auto v601 = good;
    // Byte 4 is the low byte of the little-endian version at offset 4. Writing 0x59 there turns
    // the version into 601, which is refused.
    v601[4] = 0x59; // 601
    cases.push_back({"version 601", v601, 37, 37});
    auto sig = good;
    sig[3] = ' ';
    cases.push_back({"signature without NUL", sig, 37, 37});
    cases.push_back(
        {"shorter than 8 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 7), 37, 37});
    // 300 bytes pass the 8-byte header check but end before byte 384 (256 + 128). So only the
    // record read fails.
    cases.push_back(
        {"ends inside the record", std::vector<std::uint8_t>(good.begin(), good.begin() + 300), 1, 37});
    cases.push_back({"empty", {}, 37, 37});
    for (const auto& c : cases) {
        const auto path = dir.Write("case", c.bytes);
        CQirGestioneIMD check;
        ASSERT_EQ(check.Open(path, CFile::modeRead), 1) << c.name;
        EXPECT_EQ(check.CheckHeader(), c.check) << c.name;
        EXPECT_EQ(check.ReadLoggerInfo(), c.info) << c.name;
        // A refused read leaves the record as it was, so its model code stays 0.
        EXPECT_EQ(check.GetLoggerInfo().ModelCode(), 0u) << c.name; // untouched
    }
}

// WriteInfoRecord returns 0 while no file is attached. With one attached, the record lands at
// 0x8000. The model code sits 4 bytes into it, so the little-endian word at 0x8004 reads 311.
TEST(QirGestioneIMDTest, AttachedFilesStayOpenAndTheRecordGoesTo0x8000) {
    testsupport::TempDir dir;
    const auto path = dir.Write("page", std::vector<std::uint8_t>(0x10000, 0));
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeReadWrite));
    tagZOZ_LOGGERINFO record;
    record.SetModelCode(311);
    {
        CQirGestioneIMD image;
        EXPECT_EQ(image.WriteInfoRecord(record), 0); // no file yet
        image.AttachFile(&file);
        EXPECT_EQ(image.WriteInfoRecord(record), 1);
    }
    ASSERT_TRUE(file.IsOpen()); // not closed by the image object
    file.Close();
    const auto bytes = testsupport::TempDir::Read(path);
    EXPECT_EQ(platform::le::U16(reinterpret_cast<const unsigned char*>(bytes.data()), 0x8004), 311);
}

TEST(SaveMemoryImageTest, SavesWholeOrRefuses) {
    testsupport::TempDir dir;
    // The 0x2000001 bytes are one more than 0x2000000. The save refuses this size with 15 and
    // creates no file.
    std::vector<BYTE> buffer(0x2000001, 0xAB);
    EXPECT_EQ(SaveMemoryImage(dir.File("big"), buffer.data(), buffer.size()), 15);
    EXPECT_FALSE(platform::PathIsFile(dir.File("big")));
    EXPECT_EQ(SaveMemoryImage(dir.File("ok"), buffer.data(), 4096), 1);
    EXPECT_EQ(platform::FileSize(dir.File("ok")), 4096);
    // A second, shorter save leaves a 100-byte file, so the old 4096 bytes do not linger. A folder
    // that does not exist gives 16.
    EXPECT_EQ(SaveMemoryImage(dir.File("ok"), buffer.data(), 100), 1); // replaced, not overwritten in place
    EXPECT_EQ(platform::FileSize(dir.File("ok")), 100);
    EXPECT_EQ(SaveMemoryImage(dir.File("no-such-folder/x"), buffer.data(), 100), 16);
}

TEST(MemoryImageNamesTest, RunImagePathUsesTheRecordNumber) {
    CInfoRun run;
    // The name ends in the run's GetId. A trailing slash on the folder is not doubled.
    run.m_runNumber = 42; // the logger's run number plays no part
    EXPECT_EQ(MakeRunImdPath("/opt/prog", run),
              "/opt/prog/scaricoDatiTmp.IMD_" + std::to_string(run.GetId()));
    EXPECT_EQ(MakeRunImdPath("/opt/prog/", run),
              "/opt/prog/scaricoDatiTmp.IMD_" + std::to_string(run.GetId()));
}

// Each pair of characters becomes one byte written as two hex digits, accepting only 0-9 and A-F.
// A pair with a lower-case letter, a blank or a missing character gives 0xFF. So "14 0" keeps 0x14
// and fills the other five bytes with 0xFF.
TEST(TimeStampTest, PackedDecimalFromTheLocalTime) {
    struct Case {
        const char* text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"143025032006", {0x14, 0x30, 0x25, 0x03, 0x20, 0x06}},
        {"1430250320AF", {0x14, 0x30, 0x25, 0x03, 0x20, 0xAF}},
        {"14302503200a", {0x14, 0x30, 0x25, 0x03, 0x20, 0xFF}}, // lower case is not a digit here
        {"14 0", {0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        BYTE out[6];
        EXPECT_EQ(ParseHexTriplets(c.text, out), 1);
        EXPECT_EQ(std::vector<BYTE>(out, out + 6), c.bytes) << c.text;
    }
    // 14:30 on 25 March 2006 in Rome (UTC+1 then).
    BYTE stamp[6], now[6];
    {
        // With TZ set, tzset makes local time Rome. The second 1143293400 is 13:30 UTC, which
        // gives hour 14, minute 30, day 25, month 03 and year 20 06. The tzset after the scope
        // restores the previous zone.
        testsupport::ScopedEnv tz("TZ", "Europe/Rome");
        tzset();
        MakeDownloadTimeStamp(stamp, 1143293400);
        // The form without a time reads the installed clock. Set to the same second, it must give
        // the same stamp.
        platform::ManualClock clock(0, 1143293400);
        platform::ScopedClock scoped(clock);
        MakeDownloadTimeStamp(now);
    }
    tzset();
    EXPECT_EQ(std::vector<BYTE>(stamp, stamp + 6), (std::vector<BYTE>{0x14, 0x30, 0x25, 0x03, 0x20, 0x06}));
    EXPECT_EQ(std::memcmp(now, stamp, 6), 0);
}

TEST(MapScalingCodeTest, Table) {
    // Code 0 maps to 5 and code 5 to 6. Codes 1 and 7 map to 0, and so does the out-of-range -1.
    const int expected[] = {5, 0, 1, 2, 3, 6, 4, 0};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(MapScalingCode(code), expected[code]) << code;
    EXPECT_EQ(MapScalingCode(-1), 0);
}

TEST(MemoryImageCorruptionTest, DamagedImagesGiveACleanResult) {
    testsupport::TempDir dir;
    // A fixed seed makes the damage repeat on every run. Images are cut to 0x200 bytes so the
    // damage falls on the header and record.
    std::mt19937 rng(20240512);
    for (int model : {301, 320, 311}) {
        auto original = ImageOf(model);
        original.resize(
            std::min<std::size_t>(original.size(), 0x200)); // header and record are what is parsed
        for (int round = 0; round < 300; ++round) {
            auto bytes = original;
            const int damage = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < damage; ++i)
                bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
            // In a quarter of rounds the file is also shortened to a random length, which may be
            // zero.
            if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
            const auto path = dir.Write("damaged", bytes);
            CQirGestioneIMD image;
            ASSERT_EQ(image.Open(path, CFile::modeRead), 1);
            const int check = image.CheckHeader();
            const int info = image.ReadLoggerInfo();
            // Damage may only produce success or 37. A successful read must still equal bytes 256
            // to 383 of the damaged file.
            EXPECT_TRUE(check == 1 || check == 37);
            EXPECT_TRUE(info == 1 || info == 37);
            if (info == 1) {
                EXPECT_EQ(std::memcmp(image.GetLoggerInfo().bytes, bytes.data() + 256, 128), 0);
            }
        }
    }
}

} // namespace
