/*
 * Tests the crash report at two levels. In-process tests build FaultState values with State and
 * check the handler's descriptions, the signal-to-code mapping, error-message copying and the
 * stack-trace block. Death tests install the report in a forked child and make it fault: a write
 * to a read-only page, a signal from another process, an integer division by zero, or runaway
 * recursion. The parent then reads the numbered .loe report, the .dmp dump and the ini counter
 * that the child left in the shared temporary folder.
 */
#include "analysis/foundations/CrashReport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "analysis/foundations/XExceptionHandler.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

namespace {

using platform::crash::FaultState;
using testsupport::TempDir;
using trelvo::CCrashReport;
using trelvo::CXExceptionHandler;

// The stack pointer is fixed at 0x7ffd00000000 so that a case can put its fault address relative
// to it. accessKnown is always true, so the write flag decides between "read" and "write" in
// access-violation descriptions.
FaultState State(int sig, int code, std::uintptr_t ip, std::uintptr_t fault = 0, bool write = false) {
    FaultState s;
    s.signal = sig;
    s.code = code;
    s.instructionPointer = ip;
    s.faultAddress = fault;
    s.stackPointer = 0x7ffd00000000ull;
    s.accessKnown = true;
    s.writeAccess = write;
    return s;
}

TEST(XExceptionHandler, DescriptionsOfFaults) {
    const FaultState division = State(SIGFPE, FPE_INTDIV, 0x401234);
    const CXExceptionHandler divide(CXExceptionHandler::CodeForSignal(division), &division);
    EXPECT_EQ(divide.GetExceptionCode(), 0xC0000094u);
    // The address is padded to eight hex digits (0x00401234), while the code inside the
    // parentheses is written in lowercase hex.
    EXPECT_EQ(
        divide.GetDescription(),
        "Exception EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an integer value by an integer "
        "divisor of zero. (0xc0000094) at address 0x00401234.");

    const FaultState nullWrite = State(SIGSEGV, SEGV_MAPERR, 0x401000, 0, true);
    const CXExceptionHandler access(CXExceptionHandler::CodeForSignal(nullWrite), &nullWrite);
    const std::string text = access.GetDescription();
    EXPECT_EQ(text.rfind("Exception EXCEPTION_ACCESS_VIOLATION", 0), 0u);
    // 36 is the exact length of " trying to write address 0x00000000.", so the description must
    // end with this null-address write.
    EXPECT_EQ(text.substr(text.size() - 36), " trying to write address 0x00000000.") << text;

    // SEGV_ACCERR with write left false gives a read. The code is passed directly, not through
    // CodeForSignal, so the access word comes from the state alone.
    const FaultState read = State(SIGSEGV, SEGV_ACCERR, 0x401000, 0x10);
    EXPECT_NE(
        CXExceptionHandler(0xC0000005, &read).GetDescription().find("trying to read address 0x00000010."),
        std::string::npos);

    char buffer[64];
    platform::crash::SafeWriter out(buffer, sizeof(buffer));
    // An unknown code returns 0 and writes only the fallback sentence into the 64-byte buffer.
    EXPECT_EQ(CXExceptionHandler(0x12345678, nullptr).GetDescription(out), 0);
    EXPECT_STREQ(buffer, "Unknown exception.");
    // Even code 0 is non-continuable, because m_flags is never changed from
    // kExceptionNoncontinuable.
    EXPECT_FALSE(CXExceptionHandler(0, nullptr).IsContinuable());
}

TEST(XExceptionHandler, SignalsMapToTheReportCodes) {
    struct Case {
        int sig, code;
        std::uintptr_t fault;
        DWORD expected;
    };
    // The first two cases share signal and si_code and differ only in fault address. An address 8
    // bytes below State's stack pointer is expected to map to the stack-overflow code instead of
    // an access violation.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, 0x7ffd00000000ull - 8, 0xC00000FD}, // just below the stack pointer
        {SIGBUS, BUS_ADRALN, 0x11, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0x11, 0xC0000006},
        {SIGFPE, FPE_INTOVF, 0, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
        {SIGILL, ILL_ILLOPC, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},
        {SIGTRAP, TRAP_BRKPT, 0, 0x80000003},
        {SIGABRT, 0, 0, CXExceptionHandler::kAbort},
    };
    // Every case uses instruction pointer 1, and the streamed signal number identifies a failing
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(CXExceptionHandler::CodeForSignal(State(c.sig, c.code, 1, c.fault)), c.expected) << c.sig;
}

TEST(XExceptionHandler, ErrorMessageNeedsRoomForTheWholeDescription) {
    const FaultState s = State(SIGTRAP, TRAP_BRKPT, 0x10);
    const CXExceptionHandler fault(0x80000003, &s);
    const std::string description = fault.GetDescription();
    // Description length plus one is the smallest buffer that holds the text and its terminator.
    // help starts at 9 to prove that the call overwrites it with 0.
    std::string buffer(description.size() + 1, 'x');
    UINT help = 9;
    EXPECT_TRUE(fault.GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size()), &help));
    EXPECT_EQ(help, 0u);
    EXPECT_STREQ(buffer.c_str(), description.c_str());
    // One byte short: the terminator has no room, so the call fails and leaves the buffer empty.
    std::string small(description.size(), 'x');
    EXPECT_FALSE(fault.GetErrorMessage(small.data(), static_cast<UINT>(small.size())));
    EXPECT_STREQ(small.c_str(), "");
}

TEST(XExceptionHandler, StackTraceBlockListsThirtyTwoAddresses) {
    FaultState s = State(SIGSEGV, SEGV_MAPERR, 0x10);
    s.returnAddresses[0] = 0x401111;
    s.returnAddresses[1] = 0x402222;
    const CXExceptionHandler fault(0xC0000005, &s);
    char buffer[2048];
    platform::crash::SafeWriter out(buffer, sizeof(buffer));
    fault.FormatStackTrace(out);
    const std::string text = buffer;
    // Only two return addresses are set; the rest print as zeros. Each line holds four addresses,
    // each followed by a space, and ends in CRLF.
    EXPECT_EQ(text.rfind("Stack Trace    : 0x00401111 0x00402222 0x00000000 0x00000000 \r\n", 0), 0u) << text;
    std::size_t count = 0;
    // Counting every "0x" works only while the block's label itself contains none. The block must
    // always list 32 addresses, whether set or zero.
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1))
        ++count;
    EXPECT_EQ(count, 32u);
}

// --- A child process that faults writes the numbered report and dump.

class CrashReportDeathTest : public ::testing::Test {
protected:
    // Fast style forks the child without re-running the program, so the child writes into this
    // fixture's temporary folder.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); } // the child keeps the folder

    // The report number becomes the six-digit file-name prefix. The %d in sentNotice is filled
    // with the sender's process id, as the regex in the sender test expects.
    trelvo::CCrashReportSettings Settings(int number) {
        trelvo::CCrashReportSettings s;
        s.programFolder = m_dir.Path();
        s.iniPath = m_dir.File("FennoTrelvoMain.ini");
        s.heading = "FennoTrelvo  -  Release 1.01.07 of September 09, 2010";
        s.reportNumber = number;
        s.endNotice = "An internal error occurred:\nFennoTrelvo will be terminated!";
        s.sentNotice = "The signal was sent by process %d.";
        return s;
    }

    TempDir m_dir;
};

// Writing to a PROT_READ page raises SIGSEGV with write access, after Install has set up the
// handler.
void FaultWith(const trelvo::CCrashReportSettings& settings) {
    CCrashReport::Install(settings);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1; // a write to a read-only page
}

TEST_F(CrashReportDeathTest, ReportDumpAndNumberingAcrossTwoFaults) {
    // The seeded counter 10000 names this report. The unrelated General key checks that updating
    // the counter keeps the rest of the ini.
    m_dir.Write("FennoTrelvoMain.ini",
                "[General]\r\nDefault Track Folder=/tmp\r\n[Bug_Trace]\r\nErrorNumber=10000\r\n");
    // Only the notice's second line is matched against the child's stderr.
    EXPECT_EXIT(FaultWith(Settings(10000)), ::testing::KilledBySignal(SIGSEGV),
                "FennoTrelvo will be terminated!");

    const std::string report = TempDir::Read(m_dir.File("010000_Error.loe"));
    ASSERT_FALSE(report.empty());
    // The heading is followed by five CRLFs, four blank lines, before the description line.
    EXPECT_EQ(
        report.rfind("FennoTrelvo  -  Release 1.01.07 of September 09, 2010\r\n\r\n\r\n\r\n\r\nException "
                     "EXCEPTION_ACCESS_VIOLATION",
                     0),
        0u)
        << report.substr(0, 200);
    EXPECT_NE(report.find("trying to write address 0x"), std::string::npos);
    EXPECT_NE(report.find("\r\nError occurred at "), std::string::npos);
    EXPECT_NE(report.find(", run by "), std::string::npos);
    EXPECT_NE(report.find("processor(s), type "), std::string::npos);
    EXPECT_NE(report.find(" MBytes physical memory.\r\n"), std::string::npos);
    EXPECT_NE(report.find("Module 1\r\n"), std::string::npos);
    EXPECT_NE(report.find("Image Base: 0x"), std::string::npos);

    const std::string dump = TempDir::Read(m_dir.File("010000_Error.dmp"));
    EXPECT_EQ(dump.rfind("Signal         : 11 (SIGSEGV)", 0), 0u) << dump.substr(0, 100);
    EXPECT_NE(dump.find("Access Type    : write"), std::string::npos);
    EXPECT_NE(dump.find("Registers      : "), std::string::npos);
    EXPECT_NE(dump.find("Stack Trace    : 0x"), std::string::npos);
    EXPECT_NE(dump.find("\r\nStack:\r\n0x"), std::string::npos);
    EXPECT_NE(dump.find("Memory map:\r\n"), std::string::npos);

    // After 10000 the numbering starts again; the other settings stay.
    const std::string ini = m_dir.File("FennoTrelvoMain.ini");
    // After report 10000 the stored counter wraps to 0 instead of becoming 10001.
    EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, ini), 0u);
    EXPECT_EQ(GetPrivateProfileString("General", "Default Track Folder", "", ini), "/tmp");

    // With number 0 the file is 000000_Error.loe, and the counter advances to 1.
    EXPECT_EXIT(FaultWith(Settings(0)), ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_FALSE(TempDir::Read(m_dir.File("000000_Error.loe")).empty());
    EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, ini), 1u);
}

// Installs the report, then has another process send this one SIGSEGV (by
// kill, or by sigqueue with a value) once the sender's id is in senderFile.
void SentByAnotherProcess(const trelvo::CCrashReportSettings& settings, bool queued,
                          const std::string& senderFile) {
    CCrashReport::Install(settings);
    const pid_t target = ::getpid();
    int go[2];
    // If the pipe fails the child simply returns, so EXPECT_EXIT fails because no signal killed
    // it.
    if (::pipe(go) != 0) return;
    const pid_t sender = ::fork();
    // The sender blocks on the pipe until the target has written the sender id to the file, so the
    // file exists before the signal arrives.
    if (sender == 0) {
        char start = 0;
        (void)::read(go[0], &start, 1);
        if (queued) {
            union sigval value {};
            value.sival_int = 7;
            ::sigqueue(target, SIGSEGV, value);
        } else {
            ::kill(target, SIGSEGV);
        }
        ::_exit(0);
    }
    // The pid is written and flushed by the temporary stream's destructor before the go byte is
    // sent.
    std::ofstream(senderFile) << sender;
    (void)::write(go[1], "g", 1);
    // The target waits here until the sent SIGSEGV ends it through the installed handler.
    for (;;)
        ::pause();
}

// A signal another process sent is no fault of the program: the report and
// the dump name its sender where a fault names the address it tried to reach.
TEST_F(CrashReportDeathTest, SignalSentByAnotherProcessNamesTheSender) {
    const std::string senderFile = m_dir.File("sender");
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "sigqueue" : "kill");
        // Distinct numbers keep the kill and sigqueue runs from overwriting each other's report
        // and dump.
        const int number = queued ? 6 : 5;
        EXPECT_EXIT(SentByAnotherProcess(Settings(number), queued, senderFile),
                    ::testing::KilledBySignal(SIGSEGV),
                    "will be terminated!\nThe signal was sent by process [0-9]+\\.");
        const std::string sender = TempDir::Read(senderFile);
        ASSERT_FALSE(sender.empty());
        const std::string report =
            TempDir::Read(m_dir.File(CCrashReport::ReportFileName(number, "_Error.loe")));
        EXPECT_NE(report.find("\r\nException EXCEPTION_ACCESS_VIOLATION"), std::string::npos)
            << report.substr(0, 300);
        EXPECT_NE(report.find(" sent by process " + sender + ".\r\n"), std::string::npos)
            << report.substr(0, 400);
        // A sent signal has no accessed address, so the "trying to read/write" clause must be
        // absent.
        EXPECT_EQ(report.find("trying to"), std::string::npos) << report.substr(0, 400);
        const std::string dump =
            TempDir::Read(m_dir.File(CCrashReport::ReportFileName(number, "_Error.dmp")));
        EXPECT_NE(dump.find(", sent by process " + sender + "\r\n"), std::string::npos)
            << dump.substr(0, 200);
        // The dump records no access type and a zero address for a sent signal.
        EXPECT_NE(dump.find("Access Type    : NA\r\nAccess Address : 00000000\r\n"), std::string::npos)
            << dump.substr(0, 400);
    }
}

#if defined(__x86_64__)
void DivideByZero(const trelvo::CCrashReportSettings& settings) {
    CCrashReport::Install(settings);
    int quotient = 1;
    int zero = 0;
    // The processor's own division, out of the compiler's sight.
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(zero) : "edx", "cc");
}

TEST_F(CrashReportDeathTest, IntegerDivisionByZero) {
    EXPECT_EXIT(DivideByZero(Settings(3)), ::testing::KilledBySignal(SIGFPE), "");
    const std::string report = TempDir::Read(m_dir.File("000003_Error.loe"));
    EXPECT_NE(
        report.find("\r\nException EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an integer value "
                    "by an integer divisor of zero. (0xc0000094) at address 0x"),
        std::string::npos)
        << report.substr(0, 300);
    // No ini was seeded here, so after report 3 the stored counter is the next number, 4.
    EXPECT_EQ(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", -1, m_dir.File("FennoTrelvoMain.ini")), 4u);
}
#endif

// Being volatile, the limit cannot be known at compile time. At 1 KB per frame, 2^30 calls need
// about 1 TB of stack, so the stack runs out first.
volatile int g_depthLimit = 1 << 30; // far beyond any stack

// noinline and the addition after the recursive call stop inlining and tail-call reuse, so each
// level keeps its own 1 KB volatile frame on the stack.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

void OverflowTheStack(const trelvo::CCrashReportSettings& settings) {
    CCrashReport::Install(settings);
    Recurse(0);
}

// The handler runs on its own stack, so a thread that used up its stack is reported too.
TEST_F(CrashReportDeathTest, StackOverflow) {
    EXPECT_EXIT(OverflowTheStack(Settings(9)), ::testing::KilledBySignal(SIGSEGV), "");
    const std::string report = TempDir::Read(m_dir.File("000009_Error.loe"));
    EXPECT_NE(report.find("Exception EXCEPTION_STACK_OVERFLOW: The thread used up its stack. (0xc00000fd)"),
              std::string::npos)
        << report.substr(0, 300);
}

TEST(CrashReport, ReportFileNames) {
    // Numbers are zero-padded to six digits, so 7 becomes 000007 and 10000 becomes 010000.
    EXPECT_EQ(CCrashReport::ReportFileName(7, "_Error.loe"), "000007_Error.loe");
    EXPECT_EQ(CCrashReport::ReportFileName(10000, "_Error.dmp"), "010000_Error.dmp");
}

} // namespace

namespace {
TEST(CrashReport, ModuleListNamesTheProgramFile) {
    // A module list of the whole process can be long. A static 256 KB buffer holds it without
    // taking space on the test's stack.
    static char buffer[256 * 1024];
    platform::crash::SafeWriter out(buffer, sizeof(buffer));
    trelvo::tagCRASH_SYSTEM_FACTS facts;
    trelvo::DumpModuleList(out, facts);
    const std::string text = buffer;
    EXPECT_EQ(text.rfind("Module 1\r\n", 0), 0u) << text.substr(0, 300);
    // The program file's name line comes directly before its Image Base line.
    EXPECT_NE(text.find("fenno_analysis_foundations_tests\r\nImage Base: 0x"), std::string::npos);
    // An empty Company field is expected for the test program's module.
    EXPECT_NE(text.find("Version Information:\r\n   Company:    \r\n"), std::string::npos);
}
} // namespace
