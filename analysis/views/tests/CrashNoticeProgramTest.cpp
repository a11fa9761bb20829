// The program binary FennoTrelvo started as a faulting copy starts it to tell
// the user (--crash-notice <caption> <text>): it shows the stop box with the
// text and nothing else, no main window, no box about run files, nothing
// handed to a running copy, nothing written into its program folder, and
// ends. The boxes of the started binary are seen through the window boxes'
// record (FENNO_MESSAGE_BOX_RECORD), which also answers them.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/FolderListing.h"
#include "tests/support/UiTestSupport.h"

extern char** environ;

namespace rmtest {
namespace {

namespace fs = std::filesystem;

using BoxRecord = std::map<std::string, std::string>;

// The boxes of a record file: key=value lines, a record ended by an empty
// line; values unescaped ("\\" a backslash, "\n" a line break).
std::vector<BoxRecord> ReadBoxRecords(const std::string& path) {
    std::vector<BoxRecord> boxes;
    std::istringstream in(testsupport::TempDir::Read(path));
    BoxRecord box;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!box.empty()) boxes.push_back(box);
            box.clear();
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string value;
        for (std::size_t i = equals + 1; equals != std::string::npos && i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[i + 1] == 'n' ? '\n' : line[i + 1];
                ++i;
            } else {
                value += line[i];
            }
        }
        box[line.substr(0, equals)] = value;
    }
    if (!box.empty()) boxes.push_back(box);
    return boxes;
}

class CrashNoticeProgramTest : public ProgramAppTest {
protected:
    CrashNoticeProgramTest() : ProgramAppTest("CRASHNOTICETEST") {}

    // Starts the program binary with the crash notice's arguments, its boxes
    // recorded in m_record, its output in m_output; gives its pid.
    pid_t StartNotice(const std::string& caption, const std::string& text) {
        return testsupport::SpawnWithOutput(
            {m_program + "/FennoTrelvo", "--crash-notice", caption, text},
            {std::string(platform::ui::kMessageBoxRecordVariable) + "=" + m_record}, m_output);
    }
    // The one box recorded: the stop box with OK alone, the caption and the
    // text whole, no other window shown.
    void ExpectOnlyTheNotice(const std::string& caption, const std::string& text) {
        const std::vector<BoxRecord> boxes = ReadBoxRecords(m_record);
        ASSERT_EQ(boxes.size(), 1u) << testsupport::TempDir::Read(m_record) << testsupport::TempDir::Read(m_output);
        BoxRecord box = boxes[0];
        EXPECT_EQ(box["icon"], "stop");
        EXPECT_EQ(box["caption"], caption);
        EXPECT_EQ(box["text"], text);
        EXPECT_FALSE(box["buttons"].empty());
        EXPECT_EQ(box["buttons"].find('|'), std::string::npos) << "one button: " << box["buttons"];
        EXPECT_EQ(box["windows"], "") << "no window beside the notice";
    }

    std::string m_record = m_dir.File("boxes.txt");
    std::string m_output = m_dir.File("output.txt");
};

TEST_F(CrashNoticeProgramTest, ShowsTheStopBoxAloneAndWritesNothing) {
    // As the faulting program words it (in English and in Japanese), with the report's path.
    const std::vector<std::string> texts = {
        "An internal error occurred:\nFennoTrelvo will be terminated!\n" + m_program + "/000005_Error.loe",
        "\xE5\x86\x85\xE9\x83\xA8\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC:\nFennoTrelvo\n" + m_program +
            "/000006_Error.loe",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        fs::remove(m_record);
        const testsupport::FolderListing before = testsupport::ListFolder(m_program);
        const pid_t pid = StartNotice("FennoTrelvo", text);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(testsupport::WaitForChildExit(pid, "the crash notice's program to end"), 0)
            << testsupport::TempDir::Read(m_output);
        ExpectOnlyTheNotice("FennoTrelvo", text);
        EXPECT_EQ(testsupport::FolderChanges(before, testsupport::ListFolder(m_program)), "");
    }
}

TEST_F(CrashNoticeProgramTest, ARunningCopyIsNeitherBroughtForwardNorHandedTheArguments) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.frame, nullptr);
    const std::string text = "An internal error occurred:\nFennoTrelvo will be terminated!\n" + m_program +
                             "/000007_Error.loe";
    const pid_t pid = StartNotice("FennoTrelvo", text);
    ASSERT_GT(pid, 0);
    // The running copy answers on its event loop while the notice's program runs.
    int status = 0;
    ASSERT_TRUE(testsupport::EventsUntil("the crash notice's program to end beside a running copy",
                                         [&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::TempDir::Read(m_output);
    ExpectOnlyTheNotice("FennoTrelvo", text);
    EXPECT_EQ(started.frame->m_nBroughtForward, 0);
    EXPECT_FALSE(fs::exists(m_program + "/FileToOpen.kjs"));
    EXPECT_EQ(started.doc->GetLoadedCount(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
}

} // namespace
} // namespace rmtest
