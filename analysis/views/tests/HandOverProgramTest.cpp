// A second start of the program binary FennoTrelvo while a copy runs for the
// same user: the run files named on its command line are loaded by the
// running copy, whatever program folder either runs from and whatever the
// files are called, and no hand-off list is left in any program folder. The
// second start's boxes are seen through the window boxes' record
// (FENNO_MESSAGE_BOX_RECORD), which also answers them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;

class HandOverProgramTest : public ProgramAppTest {
protected:
    HandOverProgramTest() : ProgramAppTest("HANDOVERTEST") {}

    // Starts the program binary of programFolder (its own program folder)
    // with args while the copy of this test runs; waits, answering on this
    // copy's event loop, for it to end: its exit code, or -1.
    int SecondStart(const std::string& programFolder, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {programFolder + "/FennoTrelvo"};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = testsupport::SpawnWithOutput(
            argv,
            {"FENNO_PROGRAM_FOLDER=" + programFolder, testsupport::ChildSanitizerOptions(),
             "QT_QPA_PLATFORM=offscreen",
             std::string(platform::ui::kMessageBoxRecordVariable) + "=" + m_record},
            m_output);
        if (pid <= 0) return -1;
        int status = 0;
        if (!testsupport::EventsUntil("the second start to end beside the running copy",
                                      [&] { return waitpid(pid, &status, WNOHANG) == pid; }))
            return -1;
        platform::ui::ProcessPendingEvents();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A copy of the sample run as runs/<name>; its path.
    std::string SampleAs(const std::string& name) {
        fs::create_directories(m_dir.File("runs"));
        const std::string path = m_dir.File("runs") + "/" + name;
        fs::copy_file(SampleRun(), path);
        return path;
    }
    // Neither program folder keeps a hand-off list; the second start showed no box.
    void ExpectNoListAndNoBox(const std::vector<std::string>& programFolders) {
        for (const std::string& folder : programFolders)
            EXPECT_FALSE(fs::exists(folder + "/FileToOpen.kjs")) << folder;
        EXPECT_FALSE(fs::exists(m_record)) << testsupport::TempDir::Read(m_record);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    }

    std::string m_record = m_dir.File("boxes.txt");
    std::string m_output = m_dir.File("output.txt");
};

TEST_F(HandOverProgramTest, ASecondStartFromAnotherProgramFolderHandsItsRunToTheRunningCopy) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    // Another installation of the program, in a folder with a blank in its name.
    const std::string other = m_dir.File("other program");
    fs::copy(std::getenv("FENNO_BUILD_PROGRAM_DIR"), other, fs::copy_options::recursive);
    fs::remove(other + "/" + trelvo::GetMainIniName());
    const std::string run = SampleAs("Handed over.zoz");

    EXPECT_EQ(SecondStart(other, {run}), 0) << testsupport::TempDir::Read(m_output);
    ASSERT_TRUE(testsupport::EventsUntil("the handed run loaded by the running copy",
                                         [&] { return started.doc->GetLoadedCount() == 1; }));
    EXPECT_EQ(started.doc->Slots().GetRunFileName(0), "Handed over.zoz");
    EXPECT_EQ(started.frame->m_nBroughtForward, 1);
    ExpectNoListAndNoBox({m_program, other});
}

TEST_F(HandOverProgramTest, NamesWithBlanksAtTheirEndsAreHandedOverWhole) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    const std::string lead = SampleAs(" lead.zoz");
    const std::string trail = SampleAs("trail .zoz");
    // Files of these names without the blanks would be taken instead, were a name trimmed.
    SampleAs("lead.zoz");
    SampleAs("trail.zoz");

    EXPECT_EQ(SecondStart(m_program, {lead, trail}), 0) << testsupport::TempDir::Read(m_output);
    ASSERT_TRUE(testsupport::EventsUntil("both handed runs loaded by the running copy",
                                         [&] { return started.doc->GetLoadedCount() == 2; }));
    EXPECT_EQ(started.doc->Slots().GetRunFileName(0), " lead.zoz");
    EXPECT_EQ(started.doc->Slots().GetRunFileName(1), "trail .zoz");
    ExpectNoListAndNoBox({m_program});
}

} // namespace
} // namespace rmtest
