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
#include "platform/ui/WinApp.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;
using namespace trelvo;

using Listing = std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, fs::perms>>;

Listing List(const fs::path& root) {
    Listing out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        out[fs::relative(entry.path(), root).string()] = {size, entry.last_write_time(),
                                                          entry.status().permissions()};
    }
    return out;
}

// The paths that appeared, vanished or changed between two listings.
std::string Changes(const Listing& before, const Listing& after) {
    std::string out;
    for (const auto& [path, state] : after) {
        const auto it = before.find(path);
        if (it == before.end())
            out += " new: " + path;
        else if (it->second != state)
            out += " changed: " + path;
    }
    for (const auto& [path, state] : before)
        if (!after.count(path)) out += " gone: " + path;
    return out;
}

void SetWritable(const fs::path& root, bool writable) {
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::vector<fs::path> paths = {root};
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.push_back(entry.path());
    for (const fs::path& p : paths)
        fs::permissions(p, write, writable ? fs::perm_options::add : fs::perm_options::remove);
}

class ReadOnlyProgramFolderTest : public ProgramAppTest {
protected:
    ReadOnlyProgramFolderTest() : ProgramAppTest("READONLYTEST") {}
    void TearDown() override {
        ProgramAppTest::TearDown();
        SetWritable(m_program, true); // the temporary folder can be removed again
    }

    // Starts the program to its first painted window with the Run manager, then closes it.
    void StartAndClose() {
        ASSERT_TRUE(m_app.InitInstance());
        CMainFrame* frame = m_app.MainFrame();
        ASSERT_NE(frame, nullptr);
        CTrelvoDoc* doc = frame->GetTrelvoDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_NE(m_app.Core().m_pRunManagerView, nullptr);
        EXPECT_EQ(frame->GetTabTexts(), std::vector<std::string>{"Run Manager"});
        frame->UpdateWindow();
        platform::ui::ProcessPendingEvents();
        frame->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_app.ExitInstance();
        EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    }
    std::string AddList() const { return m_program + "/FileToAdd.kjs"; }
};

TEST_F(ReadOnlyProgramFolderTest, AFirstStartFromAWriteProtectedFolderWritesNothingThere) {
    ASSERT_TRUE(fs::exists(AddList())); // the installed first-start list
    SetWritable(m_program, false);
    const Listing before = List(m_program);
    StartAndClose();
    EXPECT_EQ(Changes(before, List(m_program)), "");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    EXPECT_TRUE(m_app.Core().IsFirstStart());
}

// Where permissions are enforced, the folder really refuses writes and the
// program still starts without a message.
TEST_F(ReadOnlyProgramFolderTest, StartsWhereWritesAreRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    SetWritable(m_program, false);
    EXPECT_FALSE(std::ofstream(m_program + "/probe.txt").is_open());
    EXPECT_FALSE(std::ofstream(m_program + "/DATABASE/probe.txt").is_open());
    const Listing before = List(m_program);
    StartAndClose();
    EXPECT_EQ(Changes(before, List(m_program)), "");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
}

TEST_F(ReadOnlyProgramFolderTest, AStartThatChangesNothingWritesNothing) {
    // Installed and started before: the main settings exist, the list was taken in.
    fs::remove(AddList());
    ASSERT_TRUE(WritePrivateProfileString("Bug_Trace", "ErrorNumber", "0",
                                          (m_program + "/" + GetMainIniName()).c_str()));
    const Listing before = List(m_program);
    StartAndClose();
    EXPECT_EQ(Changes(before, List(m_program)), "");
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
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
