// The naming rule: the composer's list operations and preview, run names,
// free targets that stay in their folder, the settings (also damaged), and
// the naming dialog's buttons.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/foundations/PathHelpers.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunFileNames.h"
#include "download/ui/Dlg_NamingZoz.h"
#include "download/ui/ZozNameComposer.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/Profile.h"
#include "tests/support/UiTestSupport.h"

using namespace scarvon;
namespace fs = std::filesystem;

namespace {

// Reading stops at the first 0 or after kMaxNameItems items, so a full list of ten, which has no
// 0, is still read whole.
std::vector<int> Items(const ZozNameComposer& c) {
    std::vector<int> out;
    for (int i = 0; i < kMaxNameItems && c.GetItem(i) != 0; ++i)
        out.push_back(c.GetItem(i));
    return out;
}

using NamingTest = dlui::ProgramFolderTest;

TEST_F(NamingTest, ListOperationsKeepTheListTerminated) {
    ZozNameComposer c;
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.AddItem(3), 0);
    EXPECT_EQ(c.AddItem(0), 1); // only terminates
    EXPECT_EQ(c.GetCount(), 1);
    // Starting from {3}, nine more items fill the list to ten (3,1,2,3,4,5,6,1,2,3); the last
    // three adds are ignored.
    for (int i = 0; i < 12; ++i)
        c.AddItem(1 + i % 6);
    EXPECT_EQ(c.GetCount(), 10);
    EXPECT_EQ(c.AddItem(2), 10); // full: ignored
    // Removing 3 leaves 1,2,3,4,5,6,1,2,3, so index 9 holds the 0 and removing at 9 or 10 fails.
    EXPECT_TRUE(c.RemoveAt(0));
    EXPECT_EQ(c.GetCount(), 9);
    EXPECT_EQ(c.GetItem(9), 0);
    EXPECT_FALSE(c.RemoveAt(9));
    EXPECT_FALSE(c.RemoveAt(10));
    EXPECT_FALSE(c.MoveUp(0));
    EXPECT_FALSE(c.MoveDown(8)); // the last item
    // MoveUp(1) swaps the first two items to give 2,1,…; MoveDown(0) swaps them back, so index 1
    // holds 2 again.
    EXPECT_TRUE(c.MoveUp(1));
    EXPECT_EQ(c.GetItem(0), 2);
    EXPECT_TRUE(c.MoveDown(0));
    EXPECT_EQ(c.GetItem(1), 2);
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.GetCount(), 0);
}

TEST_F(NamingTest, PreviewAndRunNamesJoinNumbersWithDashes) {
    ZozNameComposer c;
    // As the preview shows, the codes are 1 Track, 2 Driver, 3 Year, 4 Month, 5 Day and 6 Logger
    // type; neighbouring date parts are joined with '-' and everything else with a space.
    for (int code : {1, 2, 5, 4, 3, 6})
        c.AddItem(code);
    c.BuildPreview();
    EXPECT_EQ(c.GetPreview(), "<Track> <Driver> <Day>-<Month>-<Year> <Logger type>.zoz");
    CInfoRun run;
    run.m_track = "Alpha";
    run.m_driver = "Beta";
    ASSERT_TRUE(run.SetDate(0, 0, 0));
    EXPECT_EQ(BuildRunName(c, run), "Alpha Beta 1-1-2000 logger");
    struct Case {
        std::vector<int> items;
        const char* driver;
        const char* expected;
    };
    // Traces: {2,1} with an empty driver gives " Alpha", because the empty field still gets its
    // space; {3,1,4} gives "2000 Alpha 1"; {5,5,9,5} gives "1-1-1", with the unknown 9 dropped and
    // the days still joined by dashes; {} gives "".
    for (const Case& k : {Case{{2, 1}, "", " Alpha"}, Case{{3, 1, 4}, "x", "2000 Alpha 1"},
                          Case{{5, 5, 9, 5}, "x", "1-1-1"}, Case{{}, "x", ""}}) {
        ZozNameComposer d;
        for (int code : k.items)
            d.AddItem(code);
        run.m_driver = k.driver;
        EXPECT_EQ(BuildRunName(d, run), k.expected);
    }
}

TEST_F(NamingTest, TargetsAreFreeNumberedAndStayInTheirFolder) {
    ZozNameComposer c;
    c.AddItem(1);
    CInfoRun run;
    const std::string folder = Folder() + "runs";
    run.m_track = "Alpha";
    ZozTarget t;
    ASSERT_TRUE(BuildTarget(c, folder, run, t)); // the folder is made
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(t.Path(), folder + "/Alpha.zoz");
    program.Write("runs/Alpha.zoz", "x");
    // A trailing slash on the folder gives the same result; once Alpha.zoz exists the title
    // becomes Alpha_001, and after that Alpha_002.
    ASSERT_TRUE(BuildTarget(c, folder + "/", run, t));
    EXPECT_EQ(t.title, "Alpha_001");
    program.Write("runs/Alpha_001.zoz", "x");
    ASSERT_TRUE(BuildTarget(c, folder, run, t));
    EXPECT_EQ(t.title, "Alpha_002");
    // Logger texts never leave the folder.
    for (const char* track : {"../../etc/passwd", "..", "a/b\\c", "/abs", " . "}) {
        run.m_track = track;
        ASSERT_TRUE(BuildTarget(c, folder, run, t)) << track;
        EXPECT_EQ(t.folder, folder + "/") << track;
        EXPECT_EQ(t.title.find('/'), std::string::npos);
        EXPECT_EQ(t.title.find(".."), std::string::npos);
    }
    // No name at all: "file_001".
    ZozNameComposer empty;
    // With an empty list the title is numbered at once as file_001, even though no file of that
    // name exists.
    ASSERT_TRUE(BuildTarget(empty, folder, run, t));
    EXPECT_EQ(t.title + t.extension, "file_001.zoz");
    // A folder that cannot be made: the message and false.
    program.Write("blocker", "x");
    EXPECT_FALSE(BuildTarget(c, Folder() + "blocker/sub", run, t));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text,
              "Please check the path of file,\nsystem cannot create specified path.");
}

// The run list's targets and the test information dialog's save follow one
// folder rule: a missing folder is made one level deep, a deeper one is refused
// with the same message, by both.
TEST_F(NamingTest, BothSavesMakeOneMissingFolderLevel) {
    ZozNameComposer c;
    c.AddItem(1);
    CInfoRun run;
    run.m_track = "Alpha";
    struct Case {
        const char* folder;
        bool made;
    };
    // The order of the cases matters: "one/inside" comes after "one" has been made, so only one
    // level is missing; "two/levels" needs two levels and is refused.
    for (const Case k : {Case{"one", true}, Case{"two/levels", false}, Case{"one/inside", true}}) {
        SCOPED_TRACE(k.folder);
        for (int save = 0; save < 2; ++save) {
            const std::string folder = Folder() + (save ? "dialog-" : "list-") + k.folder;
            const std::size_t boxesBefore = boxes.Boxes().size();
            bool made = false;
            if (save == 0) {
                ZozTarget t;
                made = BuildTarget(c, folder, run, t);
            } else {
                RunTarget t;
                int refused = 0;
                // PrepareTargetPath reports a made folder by returning 1.
                made = PrepareTargetPath(folder + "/Alpha.zoz", Folder(), t, refused) == 1;
            }
            EXPECT_EQ(made, k.made) << save;
            EXPECT_EQ(fs::is_directory(folder), k.made) << save;
            if (!k.made) {
                // Each refusal must show exactly one message box.
                ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1);
                EXPECT_EQ(boxes.Boxes().back().text,
                          "Please check the path of file,\nsystem cannot create specified path.");
            }
        }
    }
}

// Codes that name no item are kept when read and written back (the user's
// setting survives), and skipped when a name or the preview is composed.
TEST_F(NamingTest, SettingsReadBackKeepingUnknownItems) {
    const std::string ini = Folder() + "QIR_scaricocentraline.ini";
    ZozNameComposer c;
    std::string folder;
    ReadNamingSettings(Folder(), c, folder); // nothing there: the defaults
    EXPECT_EQ(Items(c), (std::vector<int>{1, 2, 5, 4, 3, 6}));
    EXPECT_EQ(folder, Folder() + "DATA/");
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Traces: 0 ends the list; an empty list or a missing item0 falls back to the defaults;
    // numbers out of range become -1; unknown codes such as 40 are kept; "2x" reads as 2 and " 5"
    // as 5, while an empty value ends the list; with a repeated item0 the first one counts.
    for (const Case& k :
         {Case{"item0=3\nitem1=0\n", {3}}, Case{"item0=0\nitem1=2\n", {1, 2, 5, 4, 3, 6}},
          Case{"item1=2\n", {1, 2, 5, 4, 3, 6}}, Case{"item0=7\nitem1=2\nitem2=99999999999\n", {7, 2, -1}},
          Case{"item0=4294967298\nitem1=-1\n", {-1, -1}}, Case{"item0=1\nitem1=40\nitem2=3\n", {1, 40, 3}},
          Case{"item0=2x\nitem1= 5\nitem2=\n", {2, 5}}, Case{"item0=1\nitem0=2\nitem1=6\n", {1, 6}}}) {
        SCOPED_TRACE(k.text);
        program.Write("QIR_scaricocentraline.ini", std::string("[ZOZ_Name_Items]\n") + k.text);
        ReadNamingSettings(Folder(), c, folder);
        EXPECT_EQ(Items(c), k.expected);
        // Save -> reopen gives the same list.
        WriteNamingSettings(Folder(), c, folder);
        ZozNameComposer again;
        std::string folder2;
        ReadNamingSettings(Folder(), again, folder2);
        EXPECT_EQ(Items(again), Items(c));
        EXPECT_EQ(folder2, folder);
    }
    // Unknown codes add nothing to a name or to the preview.
    program.Write("QIR_scaricocentraline.ini", "[ZOZ_Name_Items]\nitem0=1\nitem1=40\nitem2=3\nitem3=7\nitem4=4\n");
    ReadNamingSettings(Folder(), c, folder);
    c.BuildPreview();
    EXPECT_EQ(c.GetPreview(), "<Track> <Year>-<Month>.zoz");
    CInfoRun run;
    run.m_track = "Alpha";
    ASSERT_TRUE(run.SetDate(0, 0, 0));
    EXPECT_EQ(BuildRunName(c, run), "Alpha 2000-1");
    WriteNamingSettings(Folder(), c, folder);
    EXPECT_EQ(GetPrivateProfileString("ZOZ_Name_Items", "item1", "", ini), "40");
    EXPECT_EQ(GetPrivateProfileString("ZOZ_Name_Items", "item3", "", ini), "7");

    // Ten items are written without a terminating 0 and read back.
    ZozNameComposer ten;
    for (int i = 0; i < 10; ++i)
        ten.AddItem(1 + i % 6);
    WriteNamingSettings(Folder(), ten, "/x/y/");
    // item9 is 1 + 9 % 6 = 4.
    EXPECT_EQ(GetPrivateProfileString("ZOZ_Name_Items", "item9", "", ini), "4");
    ReadNamingSettings(Folder(), c, folder);
    EXPECT_EQ(Items(c), Items(ten));
    EXPECT_EQ(folder, "/x/y/");
    // A folder longer than 255 characters is cut when read.
    WritePrivateProfileString("ZOZ_Path_Folder", "path", std::string(400, 'p'), ini);
    ReadNamingSettings(Folder(), c, folder);
    EXPECT_EQ(folder.size(), 255u);
}

TEST_F(NamingTest, TheNamingDialogEditsACopyOfTheList) {
    ZozNameComposer c;
    for (int code : {1, 2})
        c.AddItem(code);
    ZozNameComposer result;
    dialogs.Add([&](CDialog& d) {
        auto& dlg = dynamic_cast<CDlg_NamingZoz&>(d);
        auto* items = d.GetDlgItemAs<CListBox>(IDC_NZ_ITEMS);
        auto* chosen = d.GetDlgItemAs<CListBox>(IDC_NZ_CHOSEN);
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->GetCount(), 6);
        EXPECT_EQ(chosen->GetCount(), 2);
        EXPECT_FALSE(d.GetDlgItem(IDC_NZ_CHOOSE_FOLDER)->IsWindowVisible());
        // After the add, the new Day item is chosen at index 2; Up moves it to index 1, which
        // gives 1,5,2; Up at index 0 does nothing; Remove then leaves {5,2}.
        items->SetCurSel(4); // day
        d.GetDlgItemAs<CButton>(IDC_NZ_ADD)->Click();
        EXPECT_EQ(chosen->GetCurSel(), 2);
        EXPECT_EQ(d.GetDlgItemText(IDC_NZ_PREVIEW), "<Track> <Driver> <Day>.zoz");
        EXPECT_EQ(items->GetText(5), "Logger type");
        d.GetDlgItemAs<CButton>(IDC_NZ_UP)->Click();
        EXPECT_EQ(chosen->GetCurSel(), 1);
        chosen->SetCurSel(0);
        d.GetDlgItemAs<CButton>(IDC_NZ_UP)->Click(); // at the top: nothing
        EXPECT_EQ(dlg.Composer().GetItem(0), 1);
        d.GetDlgItemAs<CButton>(IDC_NZ_REMOVE)->Click(); // at 0 the selection stays at 0
        EXPECT_EQ(chosen->GetCurSel(), 0);
        EXPECT_EQ(Items(dlg.Composer()), (std::vector<int>{5, 2}));
        testsupport::Screenshot(d, "naming-dialog");
        // After Clear, OK and Remove are disabled and Add stays enabled; adding index 5, Logger
        // type (code 6), enables OK again.
        d.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
        EXPECT_FALSE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_NZ_REMOVE)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(IDC_NZ_ADD)->IsWindowEnabled());
        items->SetCurSel(5);
        d.GetDlgItemAs<CButton>(IDC_NZ_ADD)->Click();
        EXPECT_TRUE(d.GetDlgItem(IDOK)->IsWindowEnabled());
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    CDlg_NamingZoz dlg;
    dlg.SetComposer(c);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The dialog works on its own copy of the list, so the result is {6} while c keeps {1,2}.
    dlg.GetComposer(result);
    EXPECT_EQ(Items(result), (std::vector<int>{6}));
    EXPECT_EQ(Items(c), (std::vector<int>{1, 2})); // the caller's copy is untouched
    // Cancel gives nothing back.
    dialogs.Add([](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_NZ_CLEAR)->Click();
        d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    CDlg_NamingZoz cancelled;
    cancelled.SetComposer(c);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

} // namespace
