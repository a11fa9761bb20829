/*
 * Tests the crash handler's parts. These are a formatter writing into a fixed buffer or a file
 * descriptor, a readability probe, and a walk of a frame-pointer chain. Others store one number
 * into a settings file under its lock file and start a separate notice program at a crash. Death
 * tests install a handler with g_marker as reporter, which writes one line to a file whose path
 * each test sets first, then check that line and the signal the process died by. The notice tests
 * check the order: report written, notice started, faulting process gone without waiting for it.
 */
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/Profile.h"
#include "tests/support/ChildTestRun.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace platform::crash;
using testsupport::TempDir;

// Runs one write into a 256-byte buffer and returns the text up to its first NUL, which the writer
// leaves after what it wrote, as the small-buffer case below shows.
std::string Written(void (*write)(SafeWriter&)) {
    char buffer[256];
    SafeWriter out(buffer, sizeof(buffer));
    write(out);
    return buffer;
}

TEST(CrashHandler, SafeWriterFormatsLikePrintf) {
    // Hex takes a minimum digit count, pads with zeros in lower case, and does not cut a longer
    // value such as the twelve digits below.
    EXPECT_EQ(Written([](SafeWriter& w) { w.Hex(0xC0000094u, 8); }), "c0000094");
    EXPECT_EQ(Written([](SafeWriter& w) { w.Hex(0, 8); }), "00000000");
    EXPECT_EQ(Written([](SafeWriter& w) { w.Hex(0x7ffd12345678ull, 8); }), "7ffd12345678");
    // Dec pads with zeros to its second argument. The third, as the 123 case shows, pads with
    // blanks on the right to a field of ten.
    EXPECT_EQ(Written([](SafeWriter& w) { w.Dec(7, 6); }), "000007");
    EXPECT_EQ(Written([](SafeWriter& w) { w.Dec(-42); }), "-42");
    EXPECT_EQ(Written([](SafeWriter& w) { w.Dec(123, 1, 10).Char('|'); }), "123       |");
    EXPECT_EQ(Written([](SafeWriter& w) { w.Text("a").Repeat('-', 3).Char('b'); }), "a---b");

    // Four bytes hold three characters and the NUL, so the text is cut there, the writer reports
    // the failure and keeps what fit.
    char small[4];
    SafeWriter out(small, sizeof(small));
    out.Text("abcdef");
    EXPECT_TRUE(out.Failed());
    EXPECT_STREQ(small, "abc");
}

TEST(CrashHandler, ReadabilityProbe) {
    int local = 5;
    // Null and a PROT_NONE page both read as unreadable, and the test goes on, so probing them
    // does not fault.
    EXPECT_TRUE(IsReadable(&local, sizeof(local)));
    EXPECT_FALSE(IsReadable(nullptr, 4));
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    EXPECT_FALSE(IsReadable(page, 4));
    munmap(page, 4096);
}

TEST(CrashHandler, FrameChainOfThreeFramesGivesThreeAddresses) {
    // Three frame records (saved frame pointer, return address), ascending,
    // the last one pointing at a record whose saved frame pointer is null.
    alignas(16) std::uintptr_t stack[16] = {};
    // Gives the address of a word of the array, used both as a frame pointer and as a saved link.
    auto at = [&](int i) { return reinterpret_cast<std::uintptr_t>(&stack[i]); };
    stack[0] = at(4), stack[1] = 0x1111;
    stack[4] = at(8), stack[5] = 0x2222;
    stack[8] = at(12), stack[9] = 0x3333;
    // The record with a null link ends the chain and its return address 0x4444 is not taken. So
    // three addresses come out and the rest of out is zero.
    stack[12] = 0, stack[13] = 0x4444;
    std::uintptr_t out[kReturnAddresses];
    WalkFrameChain(at(0), out, kReturnAddresses);
    EXPECT_EQ(out[0], 0x1111u);
    EXPECT_EQ(out[1], 0x2222u);
    EXPECT_EQ(out[2], 0x3333u);
    for (int i = 3; i < kReturnAddresses; ++i)
        EXPECT_EQ(out[i], 0u) << i;

    // A chain that points back down is not followed further.
    stack[8] = at(0);
    // The third record now links to the first, a lower address: its return address is still taken,
    // and the walk stops there.
    WalkFrameChain(at(0), out, kReturnAddresses);
    EXPECT_EQ(out[2], 0x3333u);
    EXPECT_EQ(out[3], 0u);
    // A null start yields no addresses at all.
    WalkFrameChain(0, out, kReturnAddresses);
    EXPECT_EQ(out[0], 0u);
}

TEST(CrashHandler, StoresProfileNumberKeepingOtherLines) {
    TempDir dir;
    const std::string ini = dir.File("main.ini");
    const std::string tmp = dir.File("main.ini.crash");
    const std::string lock = dir.File(".main.ini.lock");
    struct Case {
        std::string before;
        std::string after;
    };
    // No file creates the section, and a missing section is appended. A key found without regard
    // to case keeps everything up to its '=' while the value is replaced. A missing key goes at
    // the end of its section, before the blank line, in the file's own line ending. A last line
    // without an ending gets one. With the section twice, the copy holding the key is updated.
    const Case cases[] = {
        {"", "[Bug_Trace]\r\nErrorNumber=7\r\n"},
        {"[General]\r\nA=1\r\n", "[General]\r\nA=1\r\n[Bug_Trace]\r\nErrorNumber=7\r\n"},
        {"[bug_trace]\r\nerrornumber = 3 \r\n[X]\r\nB=2\r\n",
         "[bug_trace]\r\nerrornumber =7\r\n[X]\r\nB=2\r\n"},
        {"[Bug_Trace]\nOther=1\n\n[X]\nB=2\n", "[Bug_Trace]\nOther=1\nErrorNumber=7\n\n[X]\nB=2\n"},
        {"[Bug_Trace]\r\nOther=1", "[Bug_Trace]\r\nOther=1\r\nErrorNumber=7\r\n"},
        {"[Bug_Trace]\r\nA=1\r\n[X]\r\n[bug_trace]\r\nErrorNumber=3\r\n",
         "[Bug_Trace]\r\nA=1\r\n[X]\r\n[bug_trace]\r\nErrorNumber=7\r\n"},
    };
    for (const Case& c : cases) {
        // An empty case stands for no file at all.
        if (c.before.empty())
            ::unlink(ini.c_str());
        else
            dir.Write("main.ini", c.before);
        ASSERT_TRUE(StoreProfileNumber(ini.c_str(), tmp.c_str(), lock.c_str(), "Bug_Trace", "ErrorNumber", 7))
            << c.before;
        EXPECT_EQ(TempDir::Read(ini), c.after) << c.before;
        // The profile reader must agree with the writer in every case.
        EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, ini), 7u);
    }

    // Under the file's change lock: while another program keeps it, nothing
    // is stored; its holder gone, the number is.
    const std::string before = TempDir::Read(ini);
    // While a child process holds the lock file the store must fail and leave the file as it was;
    // once the holder is killed and reaped it must succeed.
    const pid_t holder = testsupport::ChildHoldingLockFile(lock);
    ASSERT_GT(holder, 0);
    EXPECT_FALSE(StoreProfileNumber(ini.c_str(), tmp.c_str(), lock.c_str(), "Bug_Trace", "ErrorNumber", 8));
    EXPECT_EQ(TempDir::Read(ini), before);
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(StoreProfileNumber(ini.c_str(), tmp.c_str(), lock.c_str(), "Bug_Trace", "ErrorNumber", 8));
    EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, ini), 8u);
}

class MarkerReporter : public ICrashReporter {
public:
    std::string path;
    // Called by the crash handler with the fault's state. Writes the signal name, the fault
    // address in hex and whether the access was a known write, through a plain file descriptor.
    void OnFatalSignal(const FaultState& state) noexcept override {
        const int fd = OpenForWrite(path.c_str());
        SafeWriter out(fd);
        out.Text(SignalName(state.signal)).Char(' ').Hex(state.faultAddress, 1).Char(' ');
        out.Text(state.accessKnown && state.writeAccess ? "write" : "other");
        out.Flush();
        CloseFile(fd);
    }
};

// A global, so the forked death-test child sees the same reporter and the path set just before.
MarkerReporter g_marker;

// Writing to a PROT_NONE page raises SIGSEGV with that page as the fault address.
void FaultOnPage(void* page) {
    InstallCrashHandler(&g_marker);
    *static_cast<volatile int*>(page) = 1;
}

TEST(CrashHandlerDeathTest, FaultIsReportedAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this test's folder and page
    TempDir dir;
    g_marker.path = dir.File("marker");
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // The handler reports, and the process must still die by the same signal rather than exit.
    EXPECT_EXIT(FaultOnPage(page), ::testing::KilledBySignal(SIGSEGV), "");
    char expected[64];
    // The marker must begin with the signal name and the page address in lower-case hex without
    // padding, as Hex with width 1 writes it.
    std::snprintf(expected, sizeof(expected), "SIGSEGV %lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(page)));
    const std::string marker = TempDir::Read(g_marker.path);
    EXPECT_EQ(marker.rfind(expected, 0), 0u) << marker;
#if defined(__x86_64__)
    EXPECT_NE(marker.find("write"), std::string::npos) << marker;
#endif
    munmap(page, 4096);
}

// The notice process: started after the report was written, with the
// caption and text of its command, the environment and the standard
// descriptors only; the faulting process ends without waiting for it.
TEST(CrashHandler, NoticeProcessStartsAfterTheReportAndOutlivesTheFault) {
    TempDir dir;
    g_marker.path = dir.File("marker");
    // in becomes the notice's input and out its output. extra's write end stays open in the
    // faulting process, to show whether the notice gets other descriptors.
    int in[2], out[2], extra[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(extra), 0); // not closed on exec: the faulting process holds its write end
    // The notice waits for a line on its input, which comes only once the faulting process has ended.
    const std::string script = "read go; printf '%s|%s|%s|%s|' \"$go\" \"$1\" \"$2\" \"$FENNO_NOTICE_SEEN\"; "
                               "cat \"$3\"; [ -e /proc/$$/fd/" +
                               std::to_string(extra[1]) + " ] && printf ' inherited'; exit 0";
    // The script prints the line it read, its caption and text, and the variable the child sets.
    // It then prints the marker file, which must already hold the report, and adds " inherited" if
    // extra's write end is open in it. The words after "sh" become $1 to $3.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes the pipes its standard input and output, closes the rest, sets the command
    // and faults. Exit codes 1 and 2 tell a refused command or a missed fault apart from the
    // expected SIGSEGV.
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1], extra[0]})
            ::close(fd);
        ::setenv("FENNO_NOTICE_SEEN", "env", 1);
        if (!SetCrashNotice({"/bin/sh", "-c", script, "sh", "FennoTrelvo",
                             "An internal error occurred:\nFennoTrelvo will be terminated!", g_marker.path}))
            ::_exit(1);
        FaultOnPage(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::_exit(2);
    }
    // The parent closes the ends the child uses, so reading out ends once the notice, the last
    // writer, closes its output.
    for (int fd : {in[0], out[1], extra[1]})
        ::close(fd);
    int status = 0;
    pid_t ended = 0;
    // Polls without blocking: the faulting process must end while the notice still waits for its
    // line.
    EXPECT_TRUE(testsupport::WaitFor("the faulting process's end, after its notice", [&] {
        ended = ::waitpid(child, &status, WNOHANG);
        return ended != 0;
    }));
    EXPECT_EQ(ended, child) << "the faulting process waits for its notice";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    // Only now is the notice let go, so its output proves it ran on after the fault had ended the
    // process.
    EXPECT_EQ(::write(in[1], "go\n", 3), 3);
    ::close(in[1]);
    if (ended == 0) { // the bounded wait above failed: the process goes
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::string seen; // ends when the notice does
    char buffer[512];
    // Reads until end of file, retrying when a signal interrupts the read.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR) break;
        if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::close(extra[0]);
    // The output must begin with the line, caption, text, environment value and the marker's
    // signal name, in that order.
    EXPECT_EQ(
        seen.rfind("go|FennoTrelvo|An internal error occurred:\nFennoTrelvo will be terminated!|env|SIGSEGV ", 0),
        0u)
        << seen;
    EXPECT_EQ(seen.find("inherited"), std::string::npos) << seen;
}

// A signal another process sent: the notice's text (the command's last
// word) tells the sender on a line of its own, its note's "%d" the sender's
// id; a fault, or a command without a note, shows the text alone.
TEST(CrashHandler, NoticeTellsTheSenderOfASentSignal) {
    TempDir dir;
    const std::string shown = dir.File("shown");
    // The command writes its last argument, the text as the notice received it, to a file, so the
    // test sees what was added.
    const std::vector<std::string> command = {"/bin/sh", "-c", "printf '%s' \"$1\" > '" + shown + "'", "sh",
                                              "An internal error occurred:\nFennoTrelvo will be terminated!"};
    // sent stands for a signal from process 4242, fault for one the process caused itself, and a
    // null state for none at all.
    FaultState sent;
    sent.signal = SIGSEGV;
    sent.sent = true;
    sent.senderPid = 4242;
    FaultState fault;
    fault.signal = SIGSEGV;
    fault.faultAddress = 0x10;
    const struct {
        const FaultState* state;
        const char* note;
        const char* added;
    } cases[] = {
        {&sent, "The signal was sent by process %d.", "\nThe signal was sent by process 4242."},
        {&sent, "Sent by %d (100%% %s).", "\nSent by 4242 (100%% %s)."}, // only the first "%d" is filled
        {&sent, "", ""},
        {&fault, "The signal was sent by process %d.", ""},
        {nullptr, "The signal was sent by process %d.", ""},
    };
    // Only a sent signal with a non-empty note adds a line. Its first %d becomes the sender's id,
    // and everything else, %% and %s included, stays as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        ::unlink(shown.c_str());
        ASSERT_TRUE(SetCrashNotice(command, c.note));
        // StartCrashNotice returns the notice's process id, and the test waits for it to exit with
        // 0 before reading the file.
        const long notice = StartCrashNotice(c.state);
        ASSERT_GT(notice, 0);
        EXPECT_EQ(testsupport::WaitForChildExit(static_cast<pid_t>(notice), "the notice to end"), 0);
        EXPECT_EQ(TempDir::Read(shown), command.back() + c.added);
    }
    // A note of 1024 characters is refused as too long to store.
    EXPECT_FALSE(SetCrashNotice(command, std::string(1024, 'n'))) << "a note that does not fit";
    // Clearing leaves no notice behind for the tests after this one.
    ClearCrashNotice();
}

TEST(CrashHandler, NoticeCommandsThatCannotBeStoredAreRefused) {
    // The command is the program's own path, the --crash-notice flag, the caption and the text.
    const std::vector<std::string> fine = CrashNoticeCommandFor("/opt/fenno/FennoTrelvo", "FennoTrelvo", "Text");
    EXPECT_EQ(fine, (std::vector<std::string>{"/opt/fenno/FennoTrelvo", "--crash-notice", "FennoTrelvo", "Text"}));
    ASSERT_TRUE(SetCrashNotice(fine));
    EXPECT_EQ(CrashNoticeCommand(), fine);
    // Refused: no words, a relative program, an empty program, sixteen words, and a
    // sixteen-kilobyte argument; fifteen words are accepted below.
    const std::vector<std::string> refused[] = {
        {},
        {"FennoTrelvo", "--crash-notice", "a", "b"}, // not an absolute path: nothing to search a path with
        {""},
        std::vector<std::string>(16, "/bin/true"),
        {"/bin/true", std::string(16 * 1024, 'x')},
    };
    for (const auto& command : refused) {
        // Each refusal also drops the command set before, so none can start and StartCrashNotice
        // returns -1.
        EXPECT_FALSE(SetCrashNotice(command)) << command.size();
        EXPECT_TRUE(CrashNoticeCommand().empty()) << "a refused command leaves none";
        EXPECT_EQ(StartCrashNotice(), -1);
    }
    ASSERT_TRUE(SetCrashNotice(std::vector<std::string>(15, "/bin/true")));
    ClearCrashNotice();
    EXPECT_TRUE(CrashNoticeCommand().empty());

    // IsCrashNoticeCall recognises the command line built above: the flag as second word, with
    // caption and text after it. Another second word, or fewer words, is refused.
    std::string caption, text;
    const char* call[] = {"/opt/fenno/FennoTrelvo", "--crash-notice", "FennoTrelvo", "Text"};
    EXPECT_TRUE(IsCrashNoticeCall(4, call, caption, text));
    EXPECT_EQ(caption, "FennoTrelvo");
    EXPECT_EQ(text, "Text");
    const char* plain[] = {"/opt/fenno/FennoTrelvo", "run.zoz", "FennoTrelvo", "Text"};
    EXPECT_FALSE(IsCrashNoticeCall(4, plain, caption, text));
    EXPECT_FALSE(IsCrashNoticeCall(3, call, caption, text));
    EXPECT_FALSE(IsCrashNoticeCall(1, call, caption, text));
}

TEST(CrashHandlerDeathTest, AbortIsReportedToo) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this test's folder and page
    TempDir dir;
    g_marker.path = dir.File("marker");
    // abort raises SIGABRT, which the handler reports before the process dies by it.
    EXPECT_EXIT(
        {
            InstallCrashHandler(&g_marker);
            ::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(TempDir::Read(g_marker.path).rfind("SIGABRT", 0), 0u);
}

} // namespace

namespace {

// A damaged settings file still gets the number, and the reader agrees on it.
TEST(CrashHandler, StoringIntoDamagedProfiles) {
    TempDir dir;
    const std::string ini = dir.File("main.ini");
    const std::string tmp = dir.File("main.ini.crash");
    const std::string lock = dir.File(".main.ini.lock");
    // A valid profile with the section among others, damaged anew each round.
    const std::string base =
        "[General]\r\nDefault Track "
        "Folder=/data/runs/\r\n\r\n[Bug_Trace]\r\nErrorNumber=3\r\n[TeamName]\r\nName=X\r\n";
    // Characters that matter to an INI reader: brackets, '=', line ends, blanks and a few letters.
    const char kBytes[] = "[]=\r\n \tab0";
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run makes the same damage. The
    // shift drops the low bits, which repeat with short periods.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        // One to six edits a round.
        const int edits = 1 + static_cast<int>(next() % 6);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, so an insert can append; erase and replace skip
            // that position.
            const std::size_t at = next() % (text.size() + 1);
            const char c = kBytes[next() % (sizeof(kBytes) - 1)];
            switch (next() % 3) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                if (at < text.size()) text[at] = c;
                break;
            }
        }
        // Each damaged file must still take the number, and the reader must then find 7 in it.
        dir.Write("main.ini", text);
        ASSERT_TRUE(StoreProfileNumber(ini.c_str(), tmp.c_str(), lock.c_str(), "Bug_Trace", "ErrorNumber", 7))
            << round;
        EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, ini), 7u) << round << "\n--- before:\n"
                                                                                 << text << "\n--- after:\n"
                                                                                 << TempDir::Read(ini);
    }
}

} // namespace
