/*
 * Checks how the download program is started: the argument string made from the language number, a
 * start through the recording shell, a message box when the file is missing, and bringing forward
 * a copy already running for the same user and domain instead of starting one. The fixture points
 * the program and runtime folders at temporary folders. It also swaps the shell and the message
 * boxes for recording ones, so no real program or box appears. The last test starts a real script
 * to see the argument vector arrive.
 */
#include "analysis/shell/DownloadProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "suite/InstanceMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace trelvo;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// The language number closes the string after a [#] separator. For language 3 only the last 12
// characters are compared, so the text before the separator does not enter that check.
TEST(DownloadProgram, ArgumentString) {
    EXPECT_EQ(BuildDownloadArguments(1),
              "-verFennoTrelvo  -  Release 1.01.07 of September 09, 2010[#]-LINGUA 1");
    const std::string three = BuildDownloadArguments(3);
    EXPECT_EQ(three.substr(three.size() - 12), "[#]-LINGUA 3");
}

// Fields are built in declaration order. The temporary folders exist before the environment
// variables point at them, and the recording shell and scripted boxes exist before their guards
// install them. Destruction runs the other way and restores the environment and the handlers.
class DownloadStartTest : public ::testing::Test {
protected:
    TempDir m_program;
    TempDir m_runtime;
    ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.Path().c_str()};
    ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    platform::RecordingShell m_shell;
    platform::ScopedShell m_shellGuard{m_shell};
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    CQirGestioneLingue m_languages; // closed: English texts, language 1
};

TEST_F(DownloadStartTest, StartsTheProgramByItsPathWithOneArgument) {
    // With no answer queued the recorded start counts as success and gives 2. The one StartProgram
    // call carries the program's path, the argument string and the program folder.
    EXPECT_EQ(StartDownloadProgram(m_languages), 2);
    const auto calls = m_shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "StartProgram");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{m_program.File("download"),
                                                       BuildDownloadArguments(m_languages.GetLanguage()),
                                                       m_program.Path()}));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(DownloadStartTest, MissingProgramIsReported) {
    // A queued file-not-found answer turns the start into result 0 and exactly one box naming the
    // missing file.
    m_shell.QueueAnswer(SE_ERR_FNF);
    EXPECT_EQ(StartDownloadProgram(m_languages), 0);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Cannot find file Download.exe");
}

// The running copy of this user and domain (the download program's one-copy
// rule) is brought forward instead of a start; one of another domain is a
// copy apart: the program is started.
TEST_F(DownloadStartTest, RunningCopyIsBroughtForwardInstead) {
    // The listener is registered while the domain is TEAM, so its scope is that domain's.
    ScopedEnv domain("USERDOMAIN", "TEAM");
    shelltest::CallCounter forward;
    platform::InstanceListener listener;
    ASSERT_TRUE(listener.Start(
        CTrelvoGlobals::kMsgAltraIstanzaDownload, CTrelvoGlobals::WM_ALTRA_ISTANZA_DOWNLOAD,
        [&] { forward(); }, DownloadInstanceScope()));
    {
        // Under domain OTHER the listener is outside the scope, so the program is started and the
        // shell records its first call.
        ScopedEnv other("USERDOMAIN", "OTHER");
        EXPECT_EQ(StartDownloadProgram(m_languages), 2);
        EXPECT_EQ(m_shell.Calls().size(), 1u);
    }
    // Back in TEAM the running copy answers: result 1, and the listener's callback is counted
    // once. WaitFor(1) gives the message time to arrive.
    EXPECT_EQ(StartDownloadProgram(m_languages), 1);
    EXPECT_EQ(forward.WaitFor(1), 1);
    listener.Stop();
    // Still the single call from the OTHER start; the TEAM start made none.
    EXPECT_EQ(m_shell.Calls().size(), 1u) << "started only for the other domain";
}

// The script prints each argument wrapped in angle brackets into args.txt, so the argument
// boundaries can be seen.
TEST(DownloadProgramReal, StartsARealProgramFromTheProgramFolder) {
    // A stand-in "download" that records its argument vector.
    TempDir program;
    TempDir runtime;
    ScopedEnv folder("FENNO_PROGRAM_FOLDER", program.Path().c_str());
    ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const std::string out = program.File("args.txt");
    program.Write("download",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done > \"" + out + "\"\n");
    // Without the executable bits the start of the script would fail.
    ASSERT_EQ(::chmod(program.File("download").c_str(), 0755), 0);
    CQirGestioneLingue languages;
    EXPECT_EQ(StartDownloadProgram(languages), 2);
    std::string seen;
    // The started process runs on its own, so the test polls until the file has content.
    EXPECT_TRUE(testsupport::WaitFor("the arguments the started program notes", [&] {
        seen = TempDir::Read(out);
        return !seen.empty();
    }));
    // One pair of brackets around the whole string shows it arrived as a single argument with its
    // blanks kept.
    EXPECT_EQ(seen, "<" + BuildDownloadArguments(1) + ">");
}

} // namespace
