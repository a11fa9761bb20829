// A second start of the program binary FennoTrelvo while a copy runs for the
// same user: the run files named on its command line are loaded by the
// running copy, whatever program folder either runs from and whatever the
// files are called, and no hand-off list is left in any program folder. The
// second start's boxes are seen through the window boxes' record
// (FENNO_MESSAGE_BOX_RECORD), which also answers them. Bursts of starts, a
// copy stopped by the system, a flood of hand-overs under an open box and
// copies of two domains side by side.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "analysis/views/tests/ProgramAppTest.h"
#include "platform/InstanceChannel.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/ui/windows/Wnd.h"
#include "suite/InstanceMessages.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/FullQueue.h"
#include "tests/support/UiTestSupport.h"

namespace rmtest {
namespace {

namespace fs = std::filesystem;

class HandOverProgramTest : public ProgramAppTest {
protected:
    HandOverProgramTest() : ProgramAppTest("HANDOVERTEST") {}

    // Starts the program binary of programFolder (its own program folder)
    // with args (and extraEnv before the test's environment), its boxes
    // recorded in record and its output in output: its pid.
    pid_t Spawn(const std::string& programFolder, const std::vector<std::string>& args,
                const std::string& output, const std::string& record,
                std::vector<std::string> extraEnv = {}) {
        std::vector<std::string> argv = {programFolder + "/FennoTrelvo"};
        argv.insert(argv.end(), args.begin(), args.end());
        extraEnv.insert(extraEnv.end(),
                        {"FENNO_PROGRAM_FOLDER=" + programFolder, testsupport::ChildSanitizerOptions(),
                         "QT_QPA_PLATFORM=offscreen",
                         std::string(platform::ui::kMessageBoxRecordVariable) + "=" + record});
        return testsupport::SpawnWithOutput(argv, extraEnv, output);
    }
    // Waits, answering on this copy's event loop, for the started program to
    // end: its exit code, or -1.
    int EndOf(pid_t pid, const std::string& what = "the second start to end beside the running copy") {
        if (pid <= 0) return -1;
        int status = 0;
        if (!testsupport::EventsUntil(what, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) return -1;
        platform::ui::ProcessPendingEvents();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the program binary of programFolder (its own program folder)
    // with args while the copy of this test runs; waits, answering on this
    // copy's event loop, for it to end: its exit code, or -1.
    int SecondStart(const std::string& programFolder, const std::vector<std::string>& args,
                    std::vector<std::string> extraEnv = {}) {
        return EndOf(Spawn(programFolder, args, m_output, m_record, std::move(extraEnv)));
    }
    // A copy of the program running in a process of its own, for domain, with
    // programFolder; it listens once this gives its pid (-1, with a failure,
    // when it ended or did not listen).
    pid_t StartOwnCopy(const std::string& programFolder, const std::string& domain,
                       const std::string& record) {
        const pid_t pid =
            Spawn(programFolder, {}, m_dir.File("copy " + domain + ".txt"), record, {"USERDOMAIN=" + domain});
        if (pid <= 0) return -1;
        const std::string scope = ScopeOf(domain);
        bool ended = false;
        if (!testsupport::WaitFor("the copy of " + domain + " listening",
                                  [&] {
                                      ended = waitpid(pid, nullptr, WNOHANG) == pid;
                                      return ended || platform::InstanceChannelListening(
                                                          trelvo::kAnalysisInstanceMessage, scope);
                                  }) ||
            ended) {
            ADD_FAILURE() << "the copy of " << domain << " does not listen: "
                          << testsupport::TempDir::Read(m_dir.File("copy " + domain + ".txt"));
            if (!ended) EndOwnCopy(pid);
            return -1;
        }
        return pid;
    }
    static void EndOwnCopy(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // The instance channel's scope of a copy of domain (this user).
    static std::string ScopeOf(const std::string& domain) {
        testsupport::ScopedEnv env("USERDOMAIN", domain.c_str());
        return trelvo::CTrelvoAppCore::InstanceChannelScope();
    }
    // Whether any box so far names path on a line of its own.
    bool Named(const std::string& path) const {
        for (const auto& box : m_boxes.Boxes())
            if (("\n" + box.text + "\n").find("\n" + path + "\n") != std::string::npos) return true;
        return false;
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

// Thirty second starts at once, each with a run of its own (a file manager
// opening thirty runs): each ends with 0, having handed its run over, and the
// running copy loads what its slots take and names every other run in a box.
TEST_F(HandOverProgramTest, ThirtySecondStartsAtOnceEachHaveTheirRunLoadedOrNamed) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    constexpr int kStarts = 30;
    std::vector<std::string> runs;
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarts; ++i)
        runs.push_back(SampleAs("burst " + std::to_string(i) + ".zoz"));
    for (int i = 0; i < kStarts; ++i)
        pids.push_back(Spawn(m_program, {runs[static_cast<std::size_t>(i)]},
                             m_dir.File("output " + std::to_string(i) + ".txt"), m_record));
    for (int i = 0; i < kStarts; ++i)
        EXPECT_EQ(EndOf(pids[static_cast<std::size_t>(i)]), 0)
            << i << ": " << testsupport::TempDir::Read(m_dir.File("output " + std::to_string(i) + ".txt"));
    EXPECT_FALSE(fs::exists(m_record))
        << "a second start showed a box: " << testsupport::TempDir::Read(m_record);
    ASSERT_TRUE(testsupport::EventsUntil("every hand-over taken",
                                         [&] { return !started.frame->HandOversWaiting(); }));

    EXPECT_EQ(started.doc->GetLoadedCount(), 4);
    std::vector<std::string> loaded;
    for (int slot = 0; slot < 4; ++slot)
        loaded.push_back(m_dir.File("runs") + "/" + started.doc->Slots().GetRunFileName(slot));
    for (const std::string& run : runs) {
        const bool isLoaded = std::find(loaded.begin(), loaded.end(), run) != loaded.end();
        EXPECT_NE(isLoaded, Named(run))
            << run << (isLoaded ? " loaded and named" : " neither loaded nor named");
    }
}

// The running copy stopped by the system (SIGSTOP) while its queue is full:
// a second start waits for a place within its time and hands its run over
// once the copy goes on (SIGCONT). The run is a missing file, so that the
// copy, a process of its own, shows that it took it in a box it records.
TEST_F(HandOverProgramTest, ASecondStartWaitsForAStoppedCopyWhoseQueueIsFull) {
    const std::string copyBoxes = m_dir.File("copy boxes.txt");
    const pid_t copy = StartOwnCopy(m_program, "HANDOVERTEST", copyBoxes);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(::kill(copy, SIGSTOP), 0);
    testsupport::QueueFiller filler;
    const std::string path =
        platform::InstanceChannelPath(trelvo::kAnalysisInstanceMessage, ScopeOf("HANDOVERTEST"));
    const ::testing::AssertionResult filled =
        filler.Fill(path, static_cast<std::size_t>(platform::InstanceListenQueueLength()) + 16);
    if (!filled) {
        ::kill(copy, SIGCONT);
        EndOwnCopy(copy);
        FAIL() << filled.message();
    }

    const std::string run = m_dir.File("handed while stopped.zoz");
    const pid_t second = Spawn(m_program, {run}, m_output, m_record);
    bool ended = false;
    EXPECT_TRUE(testsupport::WaitFor("the second start waiting for a place in the copy's queue", [&] {
        ended = waitpid(second, nullptr, WNOHANG) == second;
        return ended || testsupport::WaitsForAQueuePlace("/proc/" + std::to_string(second));
    }));
    filler.Close();
    ::kill(copy, SIGCONT);
    if (ended) {
        EndOwnCopy(copy);
        FAIL() << "the second start gave up on the full queue: " << testsupport::TempDir::Read(m_output);
    }
    EXPECT_EQ(EndOf(second), 0) << testsupport::TempDir::Read(m_output);
    EXPECT_TRUE(testsupport::WaitFor("the copy naming the run handed to it", [&] {
        return testsupport::TempDir::Read(copyBoxes).find(run) != std::string::npos;
    })) << testsupport::TempDir::Read(copyBoxes);
    EXPECT_FALSE(fs::exists(m_record)) << testsupport::TempDir::Read(m_record);
    EndOwnCopy(copy);
}

// The boxes of a window: each runs the event loop until it is let close, as
// a box's own loop does; how deep boxes were open inside one another.
class LoopingBoxes : public platform::IMessageBoxHandler {
public:
    int Show(const platform::MessageBoxRequest& box) override {
        m_texts.push_back(box.text);
        m_deepest = std::max(m_deepest, ++m_depth);
        EXPECT_TRUE(testsupport::EventsUntil("the box let close", [&] { return m_letClose.load(); }));
        --m_depth;
        return IDOK;
    }
    std::vector<std::string> m_texts;
    std::atomic<int> m_depth{0};
    int m_deepest = 0;
    std::atomic<bool> m_letClose{false};
};

// Two thousand hand-overs of missing files while a box is open (the box of
// the first one): none opens a box inside it; they are named together in
// the one box that follows, and the program still takes a hand-over.
TEST_F(HandOverProgramTest, HandOversUnderAnOpenBoxAreGatheredIntoOneBox) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    LoopingBoxes boxes;
    platform::ScopedMessageBoxHandler guard(boxes);
    constexpr int kHandOvers = 2000;
    constexpr int kSenders = 4;
    const std::string scope = trelvo::CTrelvoAppCore::InstanceChannelScope();
    const auto missing = [&](int i) { return m_dir.File("missing " + std::to_string(i) + ".zoz"); };
    std::atomic<int> taken{0};
    std::atomic<bool> firstTaken{false};
    std::vector<std::thread> senders;
    senders.emplace_back([&] {
        if (platform::SendInstanceMessage(trelvo::kAnalysisInstanceMessage, testsupport::kWaitBoundMs,
                                          {missing(0)}, scope) != 0)
            ++taken;
        firstTaken = true;
    });
    // Sent while the box shows, its own loop answering them.
    for (int t = 0; t < kSenders; ++t)
        senders.emplace_back([&, t] {
            EXPECT_TRUE(
                testsupport::WaitFor("the first hand-over's box", [&] { return boxes.m_depth == 1; }));
            for (int i = 1 + t; i <= kHandOvers; i += kSenders)
                if (platform::SendInstanceMessage(trelvo::kAnalysisInstanceMessage, testsupport::kWaitBoundMs,
                                                  {missing(i)}, scope) != 0)
                    ++taken;
        });
    std::thread closer([&] {
        for (std::size_t t = 1; t < senders.size(); ++t)
            senders[t].join();
        boxes.m_letClose = true;
    });
    ASSERT_TRUE(testsupport::EventsUntil("the hand-overs taken and their boxes closed", [&] {
        return boxes.m_letClose && boxes.m_depth == 0 && !started.frame->HandOversWaiting();
    }));
    closer.join();
    senders[0].join();
    EXPECT_EQ(taken.load(), kHandOvers + 1);
    EXPECT_EQ(boxes.m_deepest, 1) << "a box opened inside another";
    ASSERT_EQ(boxes.m_texts.size(), 2u);
    EXPECT_EQ(boxes.m_texts[0], "These run files could not be opened:\n" + missing(0));
    std::string gathered = "These run files could not be opened:";
    for (int i = 1; i <= kHandOvers; ++i)
        gathered += "\n" + missing(i);
    // In the order they were taken, which the four senders interleave: compared as sets of lines.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            out.push_back(text.substr(at, end - at));
        out.push_back(text.substr(at));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(lines(boxes.m_texts[1]), lines(gathered));

    // Still running and answering: a second start hands a run over.
    EXPECT_EQ(SecondStart(m_program, {SampleAs("after the flood.zoz")}), 0)
        << testsupport::TempDir::Read(m_output);
    ASSERT_TRUE(testsupport::EventsUntil("the run handed after the flood loaded",
                                         [&] { return started.doc->GetLoadedCount() == 1; }));
    EXPECT_EQ(started.doc->Slots().GetRunFileName(0), "after the flood.zoz");
}

// Copies of two domains of one user side by side: each listens, and a run
// handed in one domain opens in that domain's copy only.
TEST_F(HandOverProgramTest, ARunHandedInOneDomainOpensInThatDomainsCopy) {
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    const std::string other = m_dir.File("other program");
    fs::copy(std::getenv("FENNO_BUILD_PROGRAM_DIR"), other, fs::copy_options::recursive);
    fs::remove(other + "/" + trelvo::GetMainIniName());
    const std::string otherBoxes = m_dir.File("other boxes.txt");
    const pid_t copy = StartOwnCopy(other, "OTHERDOMAIN", otherBoxes);
    ASSERT_GT(copy, 0);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;

    EXPECT_EQ(SecondStart(m_program, {SampleAs("this domain.zoz")}), 0)
        << testsupport::TempDir::Read(m_output);
    ASSERT_TRUE(testsupport::EventsUntil("the run of this domain loaded",
                                         [&] { return started.doc->GetLoadedCount() == 1; }));
    // A missing run, so that the other copy shows in its recorded box that it took it.
    const std::string elsewhere = m_dir.File("other domain.zoz");
    EXPECT_EQ(SecondStart(other, {elsewhere}, {"USERDOMAIN=OTHERDOMAIN"}), 0)
        << testsupport::TempDir::Read(m_output);
    EXPECT_TRUE(testsupport::WaitFor("the other domain's copy naming its run", [&] {
        return testsupport::TempDir::Read(otherBoxes).find(elsewhere) != std::string::npos;
    })) << testsupport::TempDir::Read(otherBoxes);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(started.doc->GetLoadedCount(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    EXPECT_FALSE(started.frame->HandOversWaiting());
    EndOwnCopy(copy);
}

// A channel that cannot be opened (its socket held by another listener) is
// told once, in the program's language, and the program runs on.
TEST_F(HandOverProgramTest, AChannelThatCannotOpenIsToldOnce) {
    platform::InstanceListener squatter;
    ASSERT_TRUE(squatter.Start(trelvo::kAnalysisInstanceMessage, 1, {},
                               trelvo::CTrelvoAppCore::InstanceChannelScope()));
    const Started started = StartWith({}, 0);
    ASSERT_NE(started.doc, nullptr);
    squatter.Stop();
    const auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Run files opened while the program runs (from a file manager, for example) cannot be "
              "handed to this window. Open them here with the Run Manager.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
}

} // namespace
} // namespace rmtest
