/*
 * Tests CQirGestioneUtility's path getters, its folder creation and its small string and number
 * helpers. Each test that needs a base folder sets FENNO_PROGRAM_FOLDER through a ScopedEnv to a
 * fresh TempDir, so every expected path is built from that directory. The first test drives one
 * table of getters, checks which folders exist after each call, and then confirms that the
 * remaining folders were never made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Folders.h"
#include "tests/support/TempDir.h"

using trelvo::CQirGestioneUtility;

// A single test covers every getter, so the final check can confirm that no getter in the whole
// table created a folder it should not.
TEST(QirGestioneUtilityFolders, FoldersAreDerivedAndCreatedAsTheirRulesSay) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", dir.Path().c_str());
    const std::string p = dir.Path();
    // Each getter is wrapped in a std::function with its argument already bound, so getters with
    // different signatures fit in one table.
    struct Case {
        std::function<std::string()> get;
        std::string expected;
        std::string created; // the folder that must exist afterwards, or "" when none is made
    } cases[] = {
        {[] { return CQirGestioneUtility::GetExeSubPath(); }, p, p},
        {[] { return CQirGestioneUtility::GetExeSubPath("x.ini"); }, p + "/x.ini", ""},
        {[] { return CQirGestioneUtility::GetHelpFolder("m.pdf"); }, p + "/HELP/m.pdf", ""},
        {[] { return CQirGestioneUtility::GetProductsFolder(); }, p + "/QIR_PRODUCTS", ""},
        {[] { return CQirGestioneUtility::GetAcrobatReaderFolder("setup"); }, p + "/ACROBATREADER/setup", ""},
        {[] { return CQirGestioneUtility::GetPicturesFolder(); }, p + "/PICTURES", ""},
        {[] { return CQirGestioneUtility::GetDataFolder(); }, p + "/DATA", p + "/DATA"},
        {[] { return CQirGestioneUtility::MakeDataSubfolder("Runs"); }, p + "/DATA/Runs", p + "/DATA/Runs"},
        {[] { return CQirGestioneUtility::MakeDataSubfolders("Y2024", "Monza"); }, p + "/DATA/Y2024/Monza",
         p + "/DATA/Y2024"},
        {[] { return CQirGestioneUtility::GetDatabaseFolder(); }, p + "/DATABASE", p + "/DATABASE"},
        {[] { return CQirGestioneUtility::GetDatabaseFolderSlash(); }, p + "/DATABASE/", p + "/DATABASE"},
        {[] { return CQirGestioneUtility::GetLanguagesFolder(); }, p + "/LANGUAGES/", p + "/LANGUAGES"},
        {[] { return CQirGestioneUtility::GetContactUsFolder("contact_us.htm"); },
         p + "/CONTACT_US/contact_us.htm", p + "/CONTACT_US"},
        {[] { return CQirGestioneUtility::GetColorsFolder(); }, p + "/COLORS", p + "/COLORS"},
        {[] { return CQirGestioneUtility::GetEngineAnalysisFolder("a"); }, p + "/ENGINEANALYSIS/a",
         p + "/ENGINEANALYSIS"},
        {[] { return CQirGestioneUtility::GetSplitReportFolder(); }, p + "/SPLITREPORT", p + "/SPLITREPORT"},
        {[] { return CQirGestioneUtility::GetXYFolder(); }, p + "/XY", p + "/XY"},
        {[] { return CQirGestioneUtility::GetChanReportFolder(); }, p + "/CHANREPORT", p + "/CHANREPORT"},
        {[] { return CQirGestioneUtility::GetWindowsStatusFolder(); }, p + "/WINDOWSSTATUS",
         p + "/WINDOWSSTATUS"},
        {[] { return CQirGestioneUtility::GetTracksFolder(); }, p + "/TRACKS", p + "/TRACKS"},
        {[] { return CQirGestioneUtility::GetDashboardFolder(); }, p + "/DASHBOARD", p + "/DASHBOARD"},
        {[] { return CQirGestioneUtility::GetCarSetupFolder(); }, p + "/CARSETUP", p + "/CARSETUP"},
        {[] { return CQirGestioneUtility::GetTimeCompareFolder(); }, p + "/TIMECOMPARE", p + "/TIMECOMPARE"},
        {[] { return CQirGestioneUtility::GetSuspAnalysisFolder(); }, p + "/SUSP_ANALYSIS",
         p + "/SUSP_ANALYSIS"},
    };
    // The folder check runs right after each call, so a folder must be created by its own getter,
    // or by an earlier getter such as GetDataFolder before MakeDataSubfolder.
    for (const auto& c : cases) {
        EXPECT_EQ(c.get(), c.expected);
        if (!c.created.empty()) {
            EXPECT_TRUE(platform::PathIsFolder(c.created)) << c.expected;
        }
    }
    // Never created by their getters; nor the last part of a two-level data path.
    for (const char* folder : {"/HELP", "/QIR_PRODUCTS", "/ACROBATREADER", "/PICTURES", "/DATA/Y2024/Monza",
                               "/CONTACT_US/contact_us.htm", "/ENGINEANALYSIS/a"})
        EXPECT_FALSE(platform::PathIsFolder(p + folder)) << folder;
}

// The base folder's parents do not exist, so making DATA fails. The getter still returns the path
// instead of throwing, because an exception would fail the test.
TEST(QirGestioneUtilityFolders, FolderCreationFailureStillGivesThePath) {
    testsupport::TempDir dir;
    const std::string missingParent = dir.File("no/such/place");
    testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", missingParent.c_str());
    EXPECT_EQ(CQirGestioneUtility::GetDataFolder(), missingParent + "/DATA");
    EXPECT_FALSE(platform::PathIsFolder(missingParent + "/DATA")); // parents are not created
}

TEST(QirGestioneUtilityFolders, SmallHelpers) {
    EXPECT_TRUE(CQirGestioneUtility::HasNoApostrophe("Monza"));
    EXPECT_FALSE(CQirGestioneUtility::HasNoApostrophe("D'Amico"));

    // Besides the reserved path characters, a name with the .zoz extension is rejected.
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "run.zoz"})
        EXPECT_FALSE(CQirGestioneUtility::IsValidFileName(bad)) << bad;
    EXPECT_TRUE(CQirGestioneUtility::IsValidFileName("Monza 2024-05"));
    // An empty name passes, because it contains none of the rejected characters.
    EXPECT_TRUE(CQirGestioneUtility::IsValidFileName(""));

    // The literal is split because a hex escape consumes every following hex digit. Without the
    // split, "\x1fd" and "\xA8e" would each become a single escape.
    std::string text = "a\tb\nc\x1f"
                       "d\xC3\xA8"
                       "e";
    // Tab, newline and 0x1f make the 3 replacements. The two bytes of the UTF-8 letter stay
    // unchanged.
    EXPECT_EQ(CQirGestioneUtility::ReplaceControlChars(text, ' '), 3);
    EXPECT_EQ(text, "a b c d\xC3\xA8"
                    "e"); // bytes of UTF-8 letters are not control characters
    // Only 2 of the 5 bytes are replaced: the carriage return and the newline. The embedded NUL is
    // kept, and the scan continues past it because the length is given.
    char buffer[] = {'x', '\r', '\0', '\n', 'y'};
    EXPECT_EQ(CQirGestioneUtility::ReplaceControlChars(buffer, sizeof buffer, '_'), 2);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("x_\0_y", 5));
    // A null buffer yields 0 replacements rather than being read.
    EXPECT_EQ(CQirGestioneUtility::ReplaceControlChars(nullptr, 4, '_'), 0);

    const struct {
        double value;
        int decimals;
        double expected;
    } rounding[] = {
        {2.5, 0, 3.0},         {-2.5, 0, -3.0},         {1.25, 1, 1.3},           {-1.25, 1, -1.3},
        {1.2345, 2, 1.23},     {1.23456, 3, 1.235},     {1.23456, 7, 1.235},      {1.23456, -1, 1.235},
        {1.234567, 4, 1.2346}, {1.2345678, 5, 1.23457}, {1.2345675, 6, 1.234568},
    };
    // The 1e-12 tolerance absorbs binary representation error in results such as 1.3.
    for (const auto& r : rounding)
        EXPECT_NEAR(CQirGestioneUtility::RoundToDecimals(r.value, r.decimals), r.expected, 1e-12)
            << r.value << " " << r.decimals;

    std::string drive, folder, name, ext;
    // On a path without a drive, the drive part comes back empty, the folder keeps its trailing
    // slash and the extension keeps its dot.
    CQirGestioneUtility::SplitPath("/runs/a/Monza.zoz", drive, folder, name, ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(folder, "/runs/a/");
    EXPECT_EQ(name, "Monza");
    EXPECT_EQ(ext, ".zoz");

    testsupport::TempDir dir;
    testsupport::ScopedEnv env("FENNO_PROGRAM_FOLDER", dir.Path().c_str());
    // The base name is expected to be a bare name with no directory separator.
    const std::string base = CQirGestioneUtility::GetExeBaseName();
    EXPECT_FALSE(base.empty());
    EXPECT_EQ(base.find('/'), std::string::npos);
}
