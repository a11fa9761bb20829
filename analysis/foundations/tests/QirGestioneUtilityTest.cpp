/*
 * Checks the plain helpers of CQirGestioneUtility: the program folder taken from the
 * FENNO_PROGRAM_FOLDER override, tests for whether files and folders exist, and the ByteSum
 * checksum.
 */
#include "analysis/foundations/QirGestioneUtility.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/TempDir.h"

using trelvo::CQirGestioneUtility;

TEST(QirGestioneUtility, ProgramFolderFollowsOverride) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", dir.Path().c_str());
    EXPECT_EQ(CQirGestioneUtility::GetExeFolder(), dir.Path());
    // The file name is joined to the folder with a forward slash.
    EXPECT_EQ(CQirGestioneUtility::GetExeFolderFile("Fenno.ini"), dir.Path() + "/Fenno.ini");
}

TEST(QirGestioneUtility, FileAndFolderTests) {
    testsupport::TempDir dir;
    std::string file = dir.Write("a.zoz", "RD");
    EXPECT_TRUE(CQirGestioneUtility::FileExists(file));
    EXPECT_FALSE(CQirGestioneUtility::FileExists(dir.Path()));
    EXPECT_FALSE(CQirGestioneUtility::FileExists(dir.File("missing.zoz")));

    EXPECT_TRUE(CQirGestioneUtility::DirectoryExists(dir.Path()));
    // Either trailing separator is accepted.
    EXPECT_TRUE(CQirGestioneUtility::DirectoryExists(dir.Path() + "/"));
    EXPECT_TRUE(CQirGestioneUtility::DirectoryExists(dir.Path() + "\\"));
    EXPECT_FALSE(CQirGestioneUtility::DirectoryExists(file));
    EXPECT_FALSE(CQirGestioneUtility::DirectoryExists(dir.File("nothing")));
    EXPECT_TRUE(CQirGestioneUtility::DirectoryExists("/"));
    // An empty path is no folder, whereas the root "/" is one.
    EXPECT_FALSE(CQirGestioneUtility::DirectoryExists(""));
}

TEST(QirGestioneUtility, ByteSum) {
    std::int32_t sum = 12345;
    const unsigned char three[] = {0xFF, 0x01, 0x80};
    // Bytes add as unsigned values, 255 + 1 + 128 = 384, and they replace the starting 12345
    // instead of adding to it. The sum's pointer comes back on success.
    EXPECT_EQ(CQirGestioneUtility::ByteSum(three, 3, &sum), &sum);
    EXPECT_EQ(sum, 384);

    sum = 12345;
    // A zero length returns nullptr and still zeroes the sum.
    EXPECT_EQ(CQirGestioneUtility::ByteSum(three, 0, &sum), nullptr);
    EXPECT_EQ(sum, 0);

    // Past 2^31 the sum wraps like a 32-bit register instead of overflowing.
    // 0xFF * 8421505 = 2147483775 = 2^31 + 127.
    std::vector<unsigned char> big(8421505, 0xFF);
    ASSERT_NE(CQirGestioneUtility::ByteSum(big.data(), big.size(), &sum), nullptr);
    EXPECT_EQ(sum, static_cast<std::int32_t>(2147483775u));
}
