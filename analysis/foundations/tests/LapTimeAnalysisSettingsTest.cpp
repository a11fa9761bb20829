/*
 * Tests the settings instance that the static getters of CLapTimeAnalysisSettings build by reading
 * LapTimeAnalysis.ini from the program folder. Each test points that folder at a fresh temporary
 * directory. Setters change only the values held in memory. ReleaseInstance writes back just the
 * keys whose value differs from what was read, leaving every other key as the file holds it, and
 * then drops the instance so that the next getter reads the file again. The tests cover
 * missing-file defaults, limits applied on reading, setters that do not limit, the dialog defaults
 * and damaged files.
 */
#include "analysis/foundations/LapTimeAnalysisSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

using trelvo::CLapTimeAnalysisSettings;

namespace {

class LapTimeAnalysisSettingsTest : public ::testing::Test {
protected:
    // Every test starts without an instance, so the first getter reads the file in this test's
    // folder; env is already set when SetUp runs.
    void SetUp() override { CLapTimeAnalysisSettings::ReleaseInstance(); }
    void TearDown() override {
        // Drop the instance without letting it write into the next test's folder.
        if (CLapTimeAnalysisSettings::HasInstance()) CLapTimeAnalysisSettings::ReleaseInstance();
    }
    std::string Ini() const { return dir.File("LapTimeAnalysis.ini"); }

    testsupport::TempDir dir;
    // dir is declared before env, so it is built first and its path exists when env takes it. env
    // sends the program folder, where the ini is looked for, to the temporary directory.
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
};

// Every key as the instance writes it with the missing-file defaults, section by section. It
// serves as a starting file and as the base of expected text.
const char* const kAllDefaultsWritten =
    "[Printouts]\nrows_per_page=30\ncols_per_page=10\nfont_height=32\n"
    "[Logic]\nlogic=0\n"
    "[Format]\nbestlap_color=255\nbestlap_bold=1\nbestsplit_color=16711680\nbestsplit_bold=1\n"
    "bestdone_color=65535\nstatistics_color=20480\nisto_backgnd_color=13619151\n"
    "isto_foregnd_pos_color=200\nisto_foregnd_neg_color=51200\nisto_statist_color=13619151\n";

} // namespace

TEST_F(LapTimeAnalysisSettingsTest, MissingFileGivesDefaultsAndOnlyChangesAreWrittenOnRelease) {
    // With no file the instance starts from the missing-file defaults; statistics 0x005000, for
    // example, is held in the ini as 20480.
    EXPECT_EQ(CLapTimeAnalysisSettings::GetRowsPerPage(), 30);
    EXPECT_EQ(CLapTimeAnalysisSettings::GetStatisticsColor(), 0x005000);
    EXPECT_EQ(CLapTimeAnalysisSettings::GetIstoStatisticsColor(), 0xCFCFCF);
    // Read and stored again unchanged, as the view does after its dialog: nothing to write.
    CLapTimeAnalysisSettings::SetRowsPerPage(CLapTimeAnalysisSettings::GetRowsPerPage());
    CLapTimeAnalysisSettings::ReleaseInstance();
    EXPECT_FALSE(CLapTimeAnalysisSettings::HasInstance());
    EXPECT_FALSE(platform::PathIsFile(Ini()));

    // After the release this setter creates a new instance. 12 differs from the default 10, so it
    // is the only key written.
    CLapTimeAnalysisSettings::SetColsPerPage(12);
    EXPECT_FALSE(platform::PathIsFile(Ini())); // nothing written before exit
    CLapTimeAnalysisSettings::ReleaseInstance();
    EXPECT_EQ(testsupport::TempDir::ReadWithoutCr(Ini()), "[Printouts]\ncols_per_page=12\n");
}

// Two copies of the program on one program folder: the other copy saves its
// columns while this one runs; this one changes the mode in its dialog (the
// view stores all fourteen settings, the others as they were read). At this
// copy's exit the file holds both: only what changed here is written. A
// setting changed and changed back is not written either.
TEST_F(LapTimeAnalysisSettingsTest, ReleaseKeepsWhatAnotherCopySavedMeanwhile) {
    dir.Write("LapTimeAnalysis.ini", kAllDefaultsWritten);
    using S = CLapTimeAnalysisSettings;
    // These first getters read the file, so they return the defaults it held before the other copy
    // writes.
    const WORD rows = S::GetRowsPerPage(), cols = S::GetColsPerPage();
    const LONG font = S::GetFontHeight(), bestLap = S::GetBestLapColor(),
               statistics = S::GetStatisticsColor();
    // The other copy's exit.
    ASSERT_TRUE(WritePrivateProfileString("Printouts", "cols_per_page", "7", Ini().c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Format", "statistics_color", "42", Ini().c_str()));
    // This copy's dialog.
    S::SetRowsPerPage(rows);
    S::SetColsPerPage(cols);
    S::SetFontHeight(font + 1);
    S::SetFontHeight(font); // changed back
    S::SetLogic(1);
    S::SetBestLapColor(bestLap);
    S::SetStatisticsColor(statistics);
    ASSERT_TRUE(S::ReleaseInstance());
    std::string expected = kAllDefaultsWritten;
    // Of the keys this copy stored, only logic differs from what it read. cols and statistics keep
    // the other copy's values, and font height, set back to its read value, stays 32.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"cols_per_page=10", "cols_per_page=7"},
                                   {"logic=0", "logic=1"},
                                   {"statistics_color=20480", "statistics_color=42"}})
        expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(testsupport::TempDir::ReadWithoutCr(Ini()), expected);
}

TEST_F(LapTimeAnalysisSettingsTest, UnusedSettingsLeaveTheFileUntouched) {
    dir.Write("LapTimeAnalysis.ini", "[Printouts]\nrows_per_page = 12 ; hand-written\n");
    CLapTimeAnalysisSettings::ReleaseInstance();
    // Read, not ReadWithoutCr: a byte-for-byte comparison shows the blanks, the comment and the
    // line ends are kept.
    EXPECT_EQ(testsupport::TempDir::Read(Ini()), "[Printouts]\nrows_per_page = 12 ; hand-written\n");
}

TEST_F(LapTimeAnalysisSettingsTest, ValuesOutOfRangeAreLimited) {
    struct {
        const char* file;
        WORD (*getU16)();
        LONG (*getI32)();
        // A 64-bit value, so both WORD and LONG results compare without conversion.
        long long expected;
    } cases[] = {
        {"[Printouts]\nrows_per_page=2\n", &CLapTimeAnalysisSettings::GetRowsPerPage, nullptr, 4},
        {"[Printouts]\nrows_per_page=500\n", &CLapTimeAnalysisSettings::GetRowsPerPage, nullptr, 200},
        {"[Printouts]\nrows_per_page=70004\n", &CLapTimeAnalysisSettings::GetRowsPerPage, nullptr, 200},
        {"[Printouts]\ncols_per_page=1\n", &CLapTimeAnalysisSettings::GetColsPerPage, nullptr, 2},
        {"[Printouts]\nfont_height=5\n", nullptr, &CLapTimeAnalysisSettings::GetFontHeight, 10},
        {"[Logic]\nlogic=7\n", nullptr, &CLapTimeAnalysisSettings::GetLogic, 1},
        {"[Format]\nbestlap_bold=-3\n", nullptr, &CLapTimeAnalysisSettings::GetBestLapBold, 0},
        {"[Format]\nbestlap_color=-2147483648\n", nullptr, &CLapTimeAnalysisSettings::GetBestLapColor,
         -2147483647},
        {"[Format]\nbestsplit_color=4294967295\n", nullptr, &CLapTimeAnalysisSettings::GetBestSplitColor,
         2147483647},
    };
    // Each case reads one key and leaves the others at their defaults. The colour cases show that
    // the lowest LONG is raised by one, and that 4294967295 is held at the highest LONG rather
    // than becoming -1.
    for (const auto& c : cases) {
        // Releasing first makes the getter below build a fresh instance from this case's file.
        CLapTimeAnalysisSettings::ReleaseInstance();
        dir.Write("LapTimeAnalysis.ini", c.file);
        // Exactly one getter pointer is set in each case.
        const long long got = c.getU16 ? c.getU16() : c.getI32();
        EXPECT_EQ(got, c.expected) << c.file;
    }
}

TEST_F(LapTimeAnalysisSettingsTest, SettersStoreAndReleaseWritesThemBack) {
    EXPECT_TRUE(CLapTimeAnalysisSettings::SetBestLapColor(0x123456));
    EXPECT_TRUE(CLapTimeAnalysisSettings::SetRowsPerPage(1)); // setters do not check ranges
    EXPECT_EQ(CLapTimeAnalysisSettings::GetRowsPerPage(), 1);
    CLapTimeAnalysisSettings::ReleaseInstance();

    const std::string text = testsupport::TempDir::ReadWithoutCr(Ini());
    // 0x123456 is written in decimal: 18*65536 + 52*256 + 86 = 1193046.
    EXPECT_NE(text.find("bestlap_color=1193046\n"), std::string::npos);
    EXPECT_NE(text.find("rows_per_page=1\n"), std::string::npos);

    // The next start reads them back (the row count limited again).
    EXPECT_EQ(CLapTimeAnalysisSettings::GetBestLapColor(), 0x123456);
    // The stored 1 passes through the read limit and becomes the lowest row count, 4.
    EXPECT_EQ(CLapTimeAnalysisSettings::GetRowsPerPage(), 4);
}

TEST_F(LapTimeAnalysisSettingsTest, RestoreDefaultsUsesTheDialogDefaults) {
    CLapTimeAnalysisSettings::SetFontHeight(99);
    CLapTimeAnalysisSettings::SetStatisticsColor(1);
    // The dialog defaults are not the missing-file ones: statistics here is 0x3962C1, against
    // 0x005000.
    EXPECT_TRUE(CLapTimeAnalysisSettings::RestoreDefaults());
    EXPECT_EQ(CLapTimeAnalysisSettings::GetFontHeight(), 32);
    EXPECT_EQ(CLapTimeAnalysisSettings::GetStatisticsColor(), 0x3962C1);
    EXPECT_EQ(CLapTimeAnalysisSettings::GetIstoStatisticsColor(), 0x40AEFF);
    EXPECT_EQ(CLapTimeAnalysisSettings::GetBestDoneColor(), 0x00FFFF);
    CLapTimeAnalysisSettings::ReleaseInstance();
    const std::string text = testsupport::TempDir::ReadWithoutCr(Ini());
    // These keys are written because they differ from the values read: 0x3962C1 is 3760833 and
    // 0x40AEFF is 4239103.
    EXPECT_NE(text.find("statistics_color=3760833\n"), std::string::npos);
    EXPECT_NE(text.find("isto_statist_color=4239103\n"), std::string::npos);
}

// A damaged settings file still gives every setting inside its range.
TEST_F(LapTimeAnalysisSettingsTest, SeededCorruptionGivesValuesInRange) {
    const std::string fixture =
        "[Printouts]\nrows_per_page=45\ncols_per_page=12\nfont_height=40\n[Logic]\nlogic=1\n"
        "[Format]\nbestlap_color=255\nbestlap_bold=1\nbestsplit_color=16711680\nbestsplit_bold=0\n"
        "bestdone_color=65535\nstatistics_color=20480\nisto_backgnd_color=13619151\n";
    // A fixed seed gives the same 300 damaged files on every run.
    std::mt19937 rng(20240607);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = fixture;
        // One to six bytes are overwritten with arbitrary values, which may land in names, numbers
        // or section headers.
        const int hits = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < hits; ++i)
            damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
        CLapTimeAnalysisSettings::ReleaseInstance();
        dir.Write("LapTimeAnalysis.ini", damaged);
        const WORD rows = CLapTimeAnalysisSettings::GetRowsPerPage();
        EXPECT_TRUE(rows >= 4 && rows <= 200) << round;
        const WORD cols = CLapTimeAnalysisSettings::GetColsPerPage();
        EXPECT_TRUE(cols >= 2 && cols <= 50) << round;
        const LONG font = CLapTimeAnalysisSettings::GetFontHeight();
        EXPECT_TRUE(font >= 10 && font <= 100) << round;
        const LONG logic = CLapTimeAnalysisSettings::GetLogic();
        EXPECT_TRUE(logic == 0 || logic == 1) << round;
        const LONG bold = CLapTimeAnalysisSettings::GetBestSplitBold();
        EXPECT_TRUE(bold == 0 || bold == 1) << round;
        // The lowest LONG never comes back, matching the limit to -2147483647 shown in the range
        // cases.
        EXPECT_NE(CLapTimeAnalysisSettings::GetBestLapColor(), static_cast<LONG>(0x80000000u)) << round;
    }
    CLapTimeAnalysisSettings::ReleaseInstance();
}
