// The program started from its folder as installed, to its first window and an
// orderly close, writes nothing into that folder: not from a write-protected
// folder on a first start (the first-start list stays for a start that can
// take it in), not from a writable folder when the user changes nothing.
// Write-protection is checked on the files, sizes and times as well as on the
// permissions, since a test run as root is not stopped by them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/Profile.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/FolderListing.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

using Listing = testsupport::FolderListing;
using testsupport::FolderChanges;
using testsupport::ListFolder;
using testsupport::SetFolderWritable;

class ReadOnlyProgramFolderTest : public ProgramAppTest {
protected:
    ReadOnlyProgramFolderTest() : ProgramAppTest("READONLYTEST") {}
    void TearDown() override {
        ProgramAppTest::TearDown();
        SetFolderWritable(m_program, true); // the temporary folder can be removed again
    }

    // Starts the program to its first painted window with the Run manager, then closes it.
    void StartAndClose() {
        const auto [frame, doc] = StartWith({});
        ASSERT_NE(doc, nullptr);
        EXPECT_NE(m_app.Core().m_pRunManagerView, nullptr);
        EXPECT_EQ(frame->GetTabTexts(), std::vector<std::string>{"Run Manager"});
        frame->UpdateWindow();
        platform::ui::ProcessPendingEvents();
        frame->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_trelvo.Exit();
        EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    }
    // A start and close that leave the program folder as it was, without a message.
    void StartAndCloseWritingNothing() {
        const Listing before = ListFolder(m_program);
        StartAndClose();
        EXPECT_EQ(FolderChanges(before, ListFolder(m_program)), "");
        EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    }
    std::string AddList() const { return m_program + "/FileToAdd.kjs"; }
};

TEST_F(ReadOnlyProgramFolderTest, AFirstStartFromAWriteProtectedFolderWritesNothingThere) {
    ASSERT_TRUE(fs::exists(AddList())); // the installed first-start list
    SetFolderWritable(m_program, false);
    StartAndCloseWritingNothing();
    EXPECT_TRUE(m_app.Core().IsFirstStart());
}

// Where permissions are enforced, the folder really refuses writes and the
// program still starts without a message.
TEST_F(ReadOnlyProgramFolderTest, StartsWhereWritesAreRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    SetFolderWritable(m_program, false);
    EXPECT_FALSE(std::ofstream(m_program + "/probe.txt").is_open());
    EXPECT_FALSE(std::ofstream(m_program + "/DATABASE/probe.txt").is_open());
    StartAndCloseWritingNothing();
}

TEST_F(ReadOnlyProgramFolderTest, AStartThatChangesNothingWritesNothing) {
    // Installed and started before: the main settings exist, the list was taken in.
    fs::remove(AddList());
    ASSERT_TRUE(WritePrivateProfileString("Bug_Trace", "ErrorNumber", "0",
                                          (m_program + "/" + GetMainIniName()).c_str()));
    StartAndCloseWritingNothing();
    EXPECT_FALSE(m_app.Core().IsFirstStart());
}

// From a writable folder the first start takes the list in (and deletes it).
TEST_F(ReadOnlyProgramFolderTest, AFirstStartFromAWritableFolderTakesTheListIn) {
    ASSERT_TRUE(fs::exists(AddList()));
    StartAndClose();
    EXPECT_FALSE(fs::exists(AddList()));
}

} // namespace
} // namespace rmtest
