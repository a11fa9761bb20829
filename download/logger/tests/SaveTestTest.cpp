// The save sequence's own rules: the target path and its numbering on a name
// collision (with the question answered both ways), names that never leave
// their folder, and an image copy that fails being reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunFileNames.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/db/Database.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/ShippedSql.h"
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
    // The name is taken: said so, with the name given and the numbered one it would become.
    EXPECT_EQ(boxes.Boxes().back().text, RunNameTakenText(name, name + "_001"));
    EXPECT_EQ(boxes.Boxes().back().text.find("too long"), std::string::npos);
    EXPECT_NE(boxes.Boxes().back().text.find("The name " + name + " is taken"), std::string::npos);
    // The one check says the same before anything is done.
    EXPECT_EQ(RunFileNameRefusal(dir.Path() + "/", name), RunNameTakenText(name, name + "_001"));
    EXPECT_EQ(TargetPathRefusal(name, dir.Path()), RunNameTakenText(name, name + "_001"));
    EXPECT_EQ(RunFileNameRefusal(dir.Path() + "/", std::string(34, 'n')), "");
    // A copy of the name left without its run file takes the name as well.
    dir.Write(std::string(34, 'k') + ".imd", "x");
    EXPECT_EQ(FirstFreeNumberedTitle(dir.Path() + "/", std::string(34, 'k')), std::string(34, 'k') + "_001");
}

// A name is refused only when it does not fit the run file's name field, or
// when it is taken and its numbered form would not: a name that fits is
// kept whole, and a leading blank stays. Counted in the files' code page.
TEST_F(SaveTest, NamesAreKeptWholeWhileTheyFit) {
    const std::string kanji = "\xE6\xBC\xA2"; // 2 bytes in code page 932
    struct Case {
        platform::CodePage codePage;
        std::string name;
        bool taken;
        enum { Fits, TooLong, Taken } expected;
    };
    const std::string lonato = "Lonato Mario Rossi 15-3-2024 QR-301"; // 35 characters
    const Case cases[] = {
        {platform::CodePage::kWestern, lonato, false, Case::Fits},
        {platform::CodePage::kWestern, lonato, true, Case::Taken},
        {platform::CodePage::kWestern, lonato + "x", false, Case::TooLong},
        {platform::CodePage::kWestern, std::string(31, 'a'), true, Case::Fits},
        {platform::CodePage::kWestern, " Alpha", true, Case::Fits},
        {platform::CodePage::kJapanese, testsupport::RepeatText(kanji, 17) + "a", false, Case::Fits},
        {platform::CodePage::kJapanese, testsupport::RepeatText(kanji, 17) + "a", true, Case::Taken},
        {platform::CodePage::kJapanese, testsupport::RepeatText(kanji, 18), false, Case::TooLong},
    };
    testsupport::ScopedFileCodePage codePage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codePage.Set(c.codePage);
        const std::string folder = dir.Path() + "/";
        EXPECT_EQ(SanitizeRunFileTitle(c.name), c.name);
        if (c.taken) dir.Write(c.name + ".zoz", "x");
        const std::string refusal = RunFileNameRefusal(folder, c.name);
        switch (c.expected) {
        case Case::Fits:
            EXPECT_EQ(refusal, "");
            break;
        case Case::TooLong:
            EXPECT_EQ(refusal, TestNameTooLongText(c.name));
            break;
        case Case::Taken:
            EXPECT_EQ(refusal, RunNameTakenText(c.name, c.name + "_001"));
            break;
        }
        if (c.taken) fs::remove(folder + c.name + ".zoz");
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
            fs::remove(copy); // a copy takes its name: the next family starts free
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

// A folder the save cannot use whole (longer than a path's folder part, or
// with a part longer than a file name), chosen in a dialog: refused with the
// folder and its length named, nothing made in it or above it; a folder just
// within the bound is used whole, its form absolute and normal.
TEST_F(SaveTest, AFolderTooLongIsRefusedWholeNeverCut) {
    const std::string base = dir.File("b");
    fs::create_directories(base);
    const auto grown = [&](std::size_t bytes) {
        std::string folder = base;
        while (folder.size() < bytes)
            folder += "/" + std::string(std::min<std::size_t>(200, bytes - folder.size() - 1), 'f');
        return folder;
    };
    for (const std::string& folder : {grown(348), base + "/" + std::string(256, 'p')}) {
        SCOPED_TRACE(folder.size());
        RunTarget target;
        int refused = 0;
        const std::size_t before = boxes.Boxes().size();
        EXPECT_EQ(PrepareTargetPath(folder + "/Deep.zoz", dir.Path(), target, refused), 0);
        EXPECT_EQ(refused, 0);
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_NE(boxes.Boxes().back().text.find("The folder " + folder + "/ cannot take the test: its name is " +
                                                 std::to_string(folder.size() + 1) + " bytes long"),
                  std::string::npos)
            << boxes.Boxes().back().text;
        EXPECT_TRUE(fs::is_empty(base));
        EXPECT_TRUE(target.path.empty());
    }
    // Within the bound: whole, normal.
    const std::string fits = grown(kPathPartMax - 1);
    fs::create_directories(fs::path(fits).parent_path());
    RunTarget target;
    int refused = 0;
    ASSERT_EQ(PrepareTargetPath(fits + "/./x/..//Fits.zoz", dir.Path(), target, refused), 1);
    EXPECT_EQ(target.folder, fits + "/");
    EXPECT_EQ(target.path, fits + "/Fits.zoz");
}

// A read of the tests database that fails during a save (a table another
// program took away after the database was opened whole) is not told by the
// read, and stops the save before anything is written: one box with the
// error icon names the file, the table and the cause (never the layer's raw
// record-set text), and the database is closed, to be opened and checked
// again at the next attempt.
TEST_F(SaveTest, AReadOfTheTestsDatabaseThatFailsStopsTheSaveNamingIt) {
    const std::string databaseFolder = dir.Path() + "/DATABASE";
    fs::create_directories(databaseFolder);
    const std::string database = databaseFolder + "/ZozTest_DB_fenno.mdb";
    ASSERT_TRUE(testsupport::BuildShippedDatabase(database, "DATABASE/ZozTest_DB_fenno.mdb"));
    dir.Write("DATABASE/ZozTest_DB_fenno.dsn", "[ODBC]\n");
    CQirGestioneDBProveFenno db;
    std::string error;
    ASSERT_TRUE(db.OpenDb(databaseFolder, error)) << error;
    EXPECT_EQ(db.ReadFault(), "");
    {
        CDatabase other;
        other.OpenFile(database);
        other.ExecuteSQL("ALTER TABLE TAB_PILOTI RENAME TO TAB_PILOTI_ELSEWHERE");
    }
    SaveTestChoices choices;
    choices.driver = "Anna";
    ResolveChoices(&db, choices);
    EXPECT_EQ(choices.driverCode, -1);
    EXPECT_NE(db.ReadFault().find("The table TAB_PILOTI cannot be read: "), std::string::npos)
        << db.ReadFault();
    EXPECT_TRUE(boxes.Boxes().empty()) << "the read told its own failure";

    dir.Write("image.imd", "downloaded");
    const std::string runs = dir.Path() + "/runs/";
    fs::create_directories(runs);
    const RunTarget target{runs + "t.zoz", runs, "t", ".zoz"};
    bool written = false;
    const auto write = [&](tagPROVA_DB&, bool&, const std::function<std::string()>&,
                           const std::function<bool(const platform::FileIdentity&)>&) {
        return written = true;
    };
    std::string copy;
    EXPECT_EQ(SaveMarkedTest(dir.File("image.imd"), target, SaveFamily::MemoryImage, &db, tagPROVA_DB(),
                             write, copy),
              SaveTestResult::NoTestsDatabase);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_empty(runs)) << "nothing written";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const auto box = boxes.Boxes()[0];
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(box.text.rfind(TestsDbReadFailedText(database, ""), 0), 0u) << box.text;
    EXPECT_NE(box.text.find("The table TAB_PILOTI cannot be read: no such table"), std::string::npos)
        << box.text;
    EXPECT_EQ(box.text.find("ERROR opening recordset"), std::string::npos) << box.text;
    EXPECT_FALSE(db.IsOpen()) << "opened and checked again at the next attempt";

    // The table back, the next opening saves.
    {
        CDatabase other;
        other.OpenFile(database);
        other.ExecuteSQL("ALTER TABLE TAB_PILOTI_ELSEWHERE RENAME TO TAB_PILOTI");
    }
    ASSERT_TRUE(db.OpenDb(databaseFolder, error)) << error;
    EXPECT_EQ(SaveMarkedTest(
                  dir.File("image.imd"), target, SaveFamily::MemoryImage, &db, tagPROVA_DB(),
                  [&](tagPROVA_DB&, bool&, const std::function<std::string()>&,
                      const std::function<bool(const platform::FileIdentity&)>& made) {
                      const std::string part = RunFilePartName(target.path);
                      std::ofstream(part) << "run";
                      platform::FileIdentity identity;
                      if (!platform::GetFileIdentity(part, identity) || !made(identity)) return false;
                      fs::rename(part, target.path);
                      return true;
                  },
                  copy),
              SaveTestResult::Saved)
        << boxes.Boxes().back().text;
    db.Close();
}

} // namespace
