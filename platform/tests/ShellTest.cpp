/*
 * Tests the shell layer in three parts. The first is RecordingShell, which ScopedShell puts in
 * place of the SystemShell that platform::Shell() returns otherwise; it records each call and
 * replies from a queue of scripted answers, falling back to a default answer. The second is the
 * shell_detail helpers, which build argument vectors that keep outside text as single arguments
 * and classify targets as addresses, programs, other files or missing. The third is SystemShell,
 * which starts real programs, here shell scripts written to temporary folders; any result above 32
 * counts as success, and failures come back as SE_ERR codes.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using platform::RecordingShell;
using platform::SystemShell;
using testsupport::ScopedEnv;
using testsupport::TempDir;
namespace detail = platform::shell_detail;

// Spaces, both kinds of quote, ';', '&&', '$( )', backticks, a pipe, a redirect and a trailing
// backslash would all be split or run by a command interpreter. Getting this back as one argument,
// with no /tmp/x removed, shows that none of it is interpreted.
const std::string kHostile = "a b \"quoted\" 'single' ;rm -rf /tmp/x && echo $(id) `id` | cat > y\\";

TEST(RecordingShell, RecordsCallsAndAnswersAsScripted) {
    RecordingShell fake;
    platform::ScopedShell use(fake);
    // Answers are used in call order: SE_ERR_NOASSOC, then 33 with a path, then SE_ERR_FNF. The
    // path queued with the failure is not handed out, so exe comes back empty.
    fake.QueueAnswer(SE_ERR_NOASSOC);
    fake.QueueAnswer(33, "/usr/bin/viewer");
    fake.QueueAnswer(SE_ERR_FNF, "/ignored/on/failure");

    EXPECT_EQ(ShellExecuteA(nullptr, "open", "Download.exe", "-ver X[#]-LINGUA 2", "/prog", SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
    std::string exe;
    // A null directory is recorded as an empty string, as calls[1] shows.
    EXPECT_EQ(FindExecutableA("/prog/tmpmy.htm", nullptr, exe), 33);
    EXPECT_EQ(exe, "/usr/bin/viewer");
    EXPECT_EQ(platform::Shell().FindExecutable("/prog/manual.pdf", "", exe), SE_ERR_FNF);
    EXPECT_EQ(exe, "");
    // Queue empty: the default answer.
    EXPECT_EQ(platform::Shell().StartProgram("/prog/download", "arg", "/prog"), platform::kShellOk);
    fake.SetDefaultAnswer(SE_ERR_OOM);
    EXPECT_EQ(platform::Shell().SendMail({"a@b.it"}, "Run", "Body", {"/data/r.zoz"}), SE_ERR_OOM);

    std::vector<RecordingShell::Call> calls = fake.Calls();
    // Calls answered from the default are recorded too, giving five in all.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].function, "ShellExecute");
    EXPECT_EQ(calls[0].args,
              (std::vector<std::string>{"open", "Download.exe", "-ver X[#]-LINGUA 2", "/prog"}));
    EXPECT_EQ(calls[0].showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(calls[1].function, "FindExecutable");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"/prog/tmpmy.htm", ""}));
    EXPECT_EQ(calls[3].function, "StartProgram");
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"/prog/download", "arg", "/prog"}));
    EXPECT_EQ(calls[4].function, "SendMail");
    // For SendMail, args holds only the subject and the body; recipients and attachments have
    // fields of their own.
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"Run", "Body"}));
    EXPECT_EQ(calls[4].to, (std::vector<std::string>{"a@b.it"}));
    EXPECT_EQ(calls[4].attachments, (std::vector<std::string>{"/data/r.zoz"}));
}

TEST(RecordingShell, ScopedShellRestoresTheSystemShell) {
    {
        RecordingShell fake;
        platform::ScopedShell use(fake);
        EXPECT_EQ(&platform::Shell(), &fake);
    }
    // Once the ScopedShell has gone out of scope, Shell() returns a SystemShell again, which the
    // dynamic_cast shows.
    EXPECT_NE(dynamic_cast<SystemShell*>(&platform::Shell()), nullptr);
}

TEST(ShellArguments, OutsideTextStaysOneArgument) {
    EXPECT_EQ(detail::StartArgv("/prog/download", kHostile),
              (std::vector<std::string>{"/prog/download", kHostile}));
    EXPECT_EQ(detail::StartArgv("/prog/download", ""), (std::vector<std::string>{"/prog/download"}));
    // The path goes to xdg-open as one argument, its space and ';' included.
    EXPECT_EQ(detail::OpenArgv("/data/a b;c.pdf"), (std::vector<std::string>{"xdg-open", "/data/a b;c.pdf"}));

    // Each recipient is trimmed and empty ones are dropped. The rest are percent-encoded and
    // joined with commas into one final mailto: argument, so "?cc=" and "," inside an address
    // cannot add a header or a recipient. A subject that looks like "--attach" stays the value of
    // --subject.
    std::vector<std::string> mail =
        detail::MailArgv({"Ann <ann@x.it>", " bob@y.it ", "", "x@y.it?cc=evil@z,c@d"}, "--attach /etc/passwd",
                         kHostile, {"/data/r 1.zoz"});
    EXPECT_EQ(mail,
              (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "--attach /etc/passwd", "--body",
                                        kHostile, "--attach", "/data/r 1.zoz",
                                        "mailto:Ann%20%3Cann@x.it%3E,bob@y.it,x@y.it%3Fcc%3Devil@z%2Cc@d"}));
    // With nothing to send only "--utf8" remains: an empty subject or body adds no option, and no
    // recipients add no mailto argument.
    EXPECT_EQ(detail::MailArgv({}, "", "", {}), (std::vector<std::string>{"xdg-email", "--utf8"}));
    // Unreserved characters and '@' pass through. Space, '%' and each byte of a multi-byte UTF-8
    // sequence are encoded as %XX in upper-case hex.
    EXPECT_EQ(detail::PercentEncode("a-._~@Z9 %\xc3\xa8"), "a-._~@Z9%20%25%C3%A8");
}

TEST(ShellArguments, TargetsAreClassified) {
    TempDir dir;
    std::string doc = dir.Write("manual.pdf", "%PDF-1.4");
    std::string marked = dir.Write("marked.pdf", "%PDF-1.4"); // a document with the execute bit
    chmod(marked.c_str(), 0755);
    std::string script = dir.Write("tool", "#!/bin/sh\nexit 0\n");
    chmod(script.c_str(), 0755);
    // Addresses are kept as given, and a drive-letter path is Missing with nothing resolved.
    // Relative names are resolved in the given folder. An execute bit alone does not make a
    // document a Program, but the script is one. A folder is Other. A missing relative file is
    // Missing, yet its resolved path is still filled in.
    struct Case {
        std::string file, directory;
        detail::Target target;
        std::string resolved;
    } cases[] = {
        {"https://www.example.com/x?a=1", "", detail::Target::Address, "https://www.example.com/x?a=1"},
        {"mailto:a@b.it?Subject=x", "", detail::Target::Address, "mailto:a@b.it?Subject=x"},
        {"C:\\x\\y.pdf", "", detail::Target::Missing, ""},
        {doc, "", detail::Target::Other, doc},
        {"manual.pdf", dir.Path(), detail::Target::Other, doc},
        {"marked.pdf", dir.Path(), detail::Target::Other, marked},
        {"tool", dir.Path(), detail::Target::Program, script},
        {dir.Path(), "", detail::Target::Other, dir.Path()},
        {"nothing.pdf", dir.Path(), detail::Target::Missing, dir.File("nothing.pdf")},
        {"", dir.Path(), detail::Target::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string resolved;
        EXPECT_EQ(detail::Classify(c.file, c.directory, resolved), c.target);
        // Missing cases that expect an empty path leave resolved unchecked.
        if (c.target != detail::Target::Missing || !c.resolved.empty()) {
            EXPECT_EQ(resolved, c.resolved);
        }
    }
}

// A test-side program that writes its argument count, first argument and
// working folder to a file beside it.
std::string WriteProbe(const TempDir& dir) {
    std::string out = dir.File("probe.out");
    // The probe writes a .tmp file and then renames it, so WaitForFile never reads a half-written
    // result. The file holds the argument count, the working folder and the first argument, in
    // that order.
    std::string probe = dir.Write("probe", "#!/bin/sh\n{ echo \"$#\"; pwd; printf '%s' \"$1\"; } > '" + out +
                                               ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n");
    chmod(probe.c_str(), 0755);
    return probe;
}

std::string WaitForFile(const std::string& path) {
    EXPECT_TRUE(testsupport::WaitFor("the started program's file " + path,
                                     [&] { return std::filesystem::exists(path); }));
    return TempDir::Read(path);
}

TEST(SystemShell, StartsProgramsWithOneArgumentAndNoCommandInterpreter) {
    TempDir dir, work;
    std::string probe = WriteProbe(dir);
    SystemShell shell;
    // The folder is compared in canonical form, as the probe's pwd reports it.
    std::string real = std::filesystem::canonical(work.Path()).string();

    EXPECT_GT(shell.StartProgram(probe, kHostile, work.Path()), 32);
    // A count of 1 with kHostile intact shows the text arrived as a single argument.
    EXPECT_EQ(WaitForFile(dir.File("probe.out")), "1\n" + real + "\n" + kHostile);
    std::filesystem::remove(dir.File("probe.out"));

    // "open" of a program starts it the same way; a relative name is taken in the folder.
    EXPECT_GT(shell.ShellExecute("open", "probe", "-ver X[#]-LINGUA 2", dir.Path(), SW_SHOWNORMAL), 32);
    std::string real2 = std::filesystem::canonical(dir.Path()).string();
    EXPECT_EQ(WaitForFile(dir.File("probe.out")), "1\n" + real2 + "\n-ver X[#]-LINGUA 2");
    std::filesystem::remove(dir.File("probe.out"));

    // An empty argument string adds no argument, which gives a count of 0, and an empty folder is
    // accepted.
    EXPECT_GT(shell.StartProgram(probe, "", ""), 32);
    EXPECT_EQ(WaitForFile(dir.File("probe.out")).substr(0, 2), "0\n");
    EXPECT_FALSE(std::filesystem::exists("/tmp/x"));
}

TEST(SystemShell, FailureCodes) {
    TempDir dir;
    std::string probe = WriteProbe(dir);
    std::string text = dir.Write("notes.txt", "plain text");
    SystemShell shell;
    std::string exe = "stale";
    // A missing program gives SE_ERR_FNF and a missing folder SE_ERR_PNF. A plain file without the
    // execute bit, and a folder, give SE_ERR_ACCESSDENIED. An empty name counts as not found.
    EXPECT_EQ(shell.StartProgram(dir.File("missing"), "", ""), SE_ERR_FNF);
    EXPECT_EQ(shell.StartProgram(probe, "", dir.File("no-folder")), SE_ERR_PNF);
    EXPECT_EQ(shell.StartProgram(text, "", ""), SE_ERR_ACCESSDENIED); // not executable
    EXPECT_EQ(shell.StartProgram(dir.Path(), "", ""), SE_ERR_ACCESSDENIED);
    EXPECT_EQ(shell.StartProgram("", "", ""), SE_ERR_FNF);
    EXPECT_EQ(shell.ShellExecute("print", text, "", "", SW_SHOW), SE_ERR_NOASSOC);
    EXPECT_EQ(shell.ShellExecute("open", dir.File("missing.pdf"), "", "", SW_SHOW), SE_ERR_FNF);
    // A failed lookup clears exe, so the stale value is gone.
    EXPECT_EQ(shell.FindExecutable(dir.File("missing.htm"), "", exe), SE_ERR_FNF);
    EXPECT_EQ(exe, "");
    // A program is its own executable.
    EXPECT_GT(shell.FindExecutable("probe", dir.Path(), exe), 32);
    EXPECT_EQ(exe, probe);
    EXPECT_EQ(shell.SendMail({"a@b.it"}, "s", "b", {dir.File("missing.zoz")}), SE_ERR_FNF);
}

// Desktop helpers standing in for the system's on PATH: xdg-mime names the
// mailto handler written in "handler" (none while that file is missing),
// xdg-email writes its arguments to "email.log" and exits with the code in
// "code" (0 without it).
TEST(SystemShell, MailIsHandedOverOnlyWhenAMailProgramIsSetUp) {
    TempDir bin;
    const std::string handler = bin.File("handler");
    const std::string log = bin.File("email.log");
    const std::string code = bin.File("code");
    // The xdg-mime script prints the handler file only for this exact query. Because its errors go
    // to /dev/null, a missing file gives empty output and still exit 0.
    chmod(bin.Write("xdg-mime", "#!/bin/sh\n[ \"$1 $2 $3\" = 'query default x-scheme-handler/mailto' ] && cat '" +
                                    handler + "' 2>/dev/null\nexit 0\n")
              .c_str(),
          0755);
    chmod(bin.Write("xdg-email", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + log + "'\n[ -f '" + code +
                                     "' ] && exit \"$(cat '" + code + "')\"\nexit 0\n").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // Putting the script folder first makes these helpers win over the system's. When PATH is
    // unset, /usr/bin:/bin is used instead, and ScopedEnv restores PATH afterwards.
    ScopedEnv usePath("PATH", (bin.Path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    SystemShell shell;

    // No mail program: a failure, whether or not the helper would still be running, and nothing started.
    EXPECT_EQ(shell.SendMail({"a@b.it"}, "Run", "Body", {}), SE_ERR_NOASSOC);
    // A mailto: target given to ShellExecute takes the mail route as well, with the scheme matched
    // without case and an empty verb treated like "open".
    EXPECT_EQ(shell.ShellExecute("open", "mailto:a@b.it?Subject=Run", "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
    EXPECT_EQ(shell.ShellExecute("", "MAILTO:a@b.it", "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
    EXPECT_FALSE(std::filesystem::exists(log));

    // A handler that is only blank lines is none either.
    bin.Write("handler", "\n  \n");
    EXPECT_EQ(shell.SendMail({"a@b.it"}, "Run", "Body", {}), SE_ERR_NOASSOC);
    EXPECT_FALSE(std::filesystem::exists(log));

    // With one set up, the message goes to the helper, and its failure is reported.
    bin.Write("handler", "mail.desktop\n");
    EXPECT_GT(shell.SendMail({"a@b.it"}, "Run", "Body", {}), 32);
    EXPECT_EQ(WaitForFile(log), "--utf8|--subject|Run|--body|Body|mailto:a@b.it|");
    bin.Write("code", "3");
    // An exit code of 3 from xdg-email turns into SE_ERR_NOASSOC, so SendMail's result depends on
    // how the helper exits.
    EXPECT_EQ(shell.SendMail({"a@b.it"}, "Run", "Body", {}), SE_ERR_NOASSOC);
}

TEST(SystemShell, RunCaptureCollectsOutputAndStopsAtTheTimeOut) {
    std::string out;
    // RunCapture returns the exit status and fills out with standard output. It returns 1 for
    // false, and -1 when the program cannot be started or the time-out in milliseconds runs out.
    EXPECT_EQ(detail::RunCapture({"printf", "%s|", "text/html", "two words"}, 5000, out), 0);
    EXPECT_EQ(out, "text/html|two words|");
    EXPECT_EQ(detail::RunCapture({"false"}, 5000, out), 1);
    EXPECT_EQ(detail::RunCapture({"no-such-program-here"}, 5000, out), -1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(detail::RunCapture({"sleep", "30"}, 200, out), -1);
    // The 25-second bound leaves room for a slow machine while still showing that the 30-second
    // sleep was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)); // not the 30 s sleep
}

} // namespace
