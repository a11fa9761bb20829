// The save sequence's own rules: the target path and its numbering on a name
// collision (with the question answered both ways), names that never leave
// their folder, and an image copy that fails being reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/foundations/GestioneLingue.h"
#include "download/logger/DownloadAndSave.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/TempDir.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

class SaveTest : public ::testing::Test {
protected:
    // The language texts are looked up first, so that a missing language
    // database is reported before the boxes are scripted.
    SaveTest() : m_warmed(WarmLanguages()), m_scope(boxes) {}
    static bool WarmLanguages() {
        if (CGestioneLingue* language = GetLanguageManager(4))
            language->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_413_TEST_EXISTS");
        return true;
    }
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempDir dir;

private:
    bool m_warmed;
    platform::ScopedMessageBoxHandler m_scope;
};

TEST_F(SaveTest, TakenNamesAreNumberedOn) {
    struct Case {
        const char* name;
        std::vector<const char*> taken;
        const char* expected;
    };
    for (const Case& c : {Case{"test", {}, "test"}, Case{"test", {"test"}, "test_001"},
                          Case{"test", {"test", "test_001", "test_002"}, "test_003"},
                          Case{"test_007", {"test_007"}, "test_008"},
                          Case{"lap_12x", {"lap_12x"}, "lap_12x_001"}, Case{"x_999", {"x_999"}, "x_1000"}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        for (const char* t : c.taken)
            folder.Write(std::string(t) + ".zoz", "x");
        RunTarget target;
        int refused = -1;
        ASSERT_EQ(
            PrepareTargetPath(folder.File(std::string(c.name) + ".zoz"), folder.Path(), target, refused), 1);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(target.title, c.expected);
        EXPECT_EQ(target.path, folder.Path() + "/" + c.expected + ".zoz");
        EXPECT_EQ(target.folder, folder.Path() + "/");
    }
    // The rename was asked each time the name changed, and only then.
    EXPECT_EQ(boxes.Boxes().size(), 5u);
    EXPECT_NE(boxes.Boxes().back().text.find("x_999 already exists"), std::string::npos)
        << boxes.Boxes().back().text;
    EXPECT_NE(boxes.Boxes().back().text.find("x_1000"), std::string::npos);
}

// A name that fits its run file's name field until a taken name numbers it
// on is refused at save time, with the command line's message, before the
// rename is asked; a free one of 35 bytes (39 with ".zoz") is kept.
TEST_F(SaveTest, NumberingThatOverfillsTheNameFieldIsRefused) {
    const std::string name(35, 'n');
    RunTarget target;
    int refused = -1;
    ASSERT_EQ(PrepareTargetPath(dir.File(name + ".zoz"), dir.Path(), target, refused), 1);
    EXPECT_EQ(target.title, name);
    dir.Write(name + ".zoz", "x");
    const std::size_t before = boxes.Boxes().size();
    EXPECT_EQ(PrepareTargetPath(dir.File(name + ".zoz"), dir.Path(), target, refused), 0);
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(boxes.Boxes().size(), before + 1); // no rename question
    EXPECT_EQ(boxes.Boxes().back().text, TestNameTooLongText(name + "_001"));
    EXPECT_NE(boxes.Boxes().back().text.find("takes 43 bytes"), std::string::npos);
    // The one check says the same before anything is done.
    EXPECT_EQ(RunFileNameRefusal(dir.Path() + "/", name), TestNameTooLongText(name + "_001"));
    EXPECT_EQ(TargetPathRefusal(name, dir.Path()), TestNameTooLongText(name + "_001"));
    EXPECT_EQ(RunFileNameRefusal(dir.Path() + "/", std::string(34, 'n')), "");
}

// A composed title is cut at a whole character, blanks before the cut
// removed, to leave room for the numbering in the files' code page.
TEST_F(SaveTest, ComposedTitlesAreCutToFitWithTheirNumber) {
    const std::string kanji = "\xE6\xBC\xA2"; // 2 bytes in code page 932, 1 ('?') in 1252
    struct Case {
        platform::CodePage codePage;
        std::string title, expected;
    };
    const Case cases[] = {
        {platform::CodePage::kWestern, std::string(31, 'a'), std::string(31, 'a')},
        {platform::CodePage::kWestern, std::string(40, 'a'), std::string(31, 'a')},
        {platform::CodePage::kWestern, std::string(30, 'a') + " bcd", std::string(30, 'a')},
        {platform::CodePage::kWestern, testsupport::RepeatText("\xC3\xA9", 33),
         testsupport::RepeatText("\xC3\xA9", 31)},
        {platform::CodePage::kJapanese, testsupport::RepeatText(kanji, 15) + "a",
         testsupport::RepeatText(kanji, 15) + "a"},
        {platform::CodePage::kJapanese, testsupport::RepeatText(kanji, 18),
         testsupport::RepeatText(kanji, 15)},
        {platform::CodePage::kJapanese, "a" + testsupport::RepeatText(kanji, 18),
         "a" + testsupport::RepeatText(kanji, 15)},
    };
    testsupport::ScopedFileCodePage codePage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        codePage.Set(c.codePage);
        const std::string fitted = FitRunTitle(c.title);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_EQ(TestNameTooLongText(fitted + "_999"), "");
    }
}

TEST_F(SaveTest, RefusedRenameSavesNothingAndMissingFoldersAreMade) {
    dir.Write("run.zoz", "x");
    boxes.Answer(IDNO);
    RunTarget target;
    int refused = 0;
    EXPECT_EQ(PrepareTargetPath(dir.File("run.zoz"), dir.Path(), target, refused), 0);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(target.path.empty());

    // A bare name goes into the default folder, made when missing.
    const std::string made = dir.File("made");
    ASSERT_EQ(PrepareTargetPath("Morning", made, target, refused), 1);
    EXPECT_EQ(target.path, made + "/Morning.zoz");
    EXPECT_EQ(target.folder, made + "/");
    EXPECT_TRUE(fs::is_directory(made));
}

// Whatever extension the chosen path has, the run file is ".zoz" and its
// image copy, ".imd" or ".dat", never takes the run file's name.
TEST_F(SaveTest, RunFileIsZozAndItsCopyAnotherFile) {
    const std::string image = dir.Write("image.bin", "memory");
    for (const char* chosen : {"Heat2.dat", "Heat4.imd", "Heat5.txt", "Heat6.ZOZ", "Heat7"}) {
        for (SaveFamily family : {SaveFamily::MemoryImage, SaveFamily::PageFile}) {
            SCOPED_TRACE(chosen);
            RunTarget target;
            int refused = 0;
            ASSERT_EQ(PrepareTargetPath(dir.File(std::string("runs/") + chosen), dir.Path(), target, refused),
                      1);
            EXPECT_EQ(target.extension, ".zoz");
            EXPECT_EQ(target.path, dir.File("runs/" + target.title + ".zoz"));
            EXPECT_EQ(target.title, fs::path(chosen).stem().string());
            std::string copy;
            ASSERT_EQ(CopyImageBesideRun(image, target, family, copy), 1);
            EXPECT_NE(copy, target.path);
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SaveTest, ImageCopyIsCheckedForEachFamily) {
    RunTarget target{dir.File("Morning.zoz"), dir.Path() + "/", "Morning", ".zoz"};
    const std::string image = dir.Write("image.bin", "memory");
    std::string copy;
    ASSERT_EQ(CopyImageBesideRun(image, target, SaveFamily::MemoryImage, copy), 1);
    EXPECT_EQ(copy, dir.File("Morning.imd"));
    EXPECT_EQ(testsupport::TempDir::Read(copy), "memory");
    ASSERT_EQ(CopyImageBesideRun(image, target, SaveFamily::PageFile, copy), 1);
    EXPECT_EQ(copy, dir.File("Morning.dat"));
    EXPECT_TRUE(boxes.Boxes().empty());

    // No image: its own message. A copy that cannot be written (a folder in
    // its place): reported, never a success.
    EXPECT_EQ(CopyImageBesideRun(dir.File("missing"), target, SaveFamily::PageFile, copy), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("DAT file not found", 0), 0u);
    fs::remove(dir.File("Morning.imd"));
    fs::create_directories(dir.File("Morning.imd"));
    EXPECT_EQ(CopyImageBesideRun(image, target, SaveFamily::MemoryImage, copy), 0);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_NE(boxes.Boxes()[1].text.find("could not be copied"), std::string::npos);
}

TEST(SaveFamily, DialogKindsPickTheImageAndWriter) {
    SaveFamily family;
    ASSERT_TRUE(SaveFamilyOfDialogKind(1, family));
    EXPECT_EQ(family, SaveFamily::MemoryImage);
    ASSERT_TRUE(SaveFamilyOfDialogKind(3, family));
    EXPECT_EQ(family, SaveFamily::MemoryImage);
    ASSERT_TRUE(SaveFamilyOfDialogKind(5, family));
    EXPECT_EQ(family, SaveFamily::PageFile);
    for (LONG kind : {0, 2, 4, 6})
        EXPECT_FALSE(SaveFamilyOfDialogKind(kind, family)) << kind;
}

} // namespace
