// The kit's options, OS classification and the oem INF matching rules; the
// shared log and the text of the system's last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "installer/DriverKit.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;

// Each row gives ClassifyOs its success flag, platform and major.minor version and the code it
// must return; for instance platform 1 version 4.10 must give 3, which OsFamilyOf then maps to
// family 1, while code 6 belongs to neither family and maps to 0.
TEST(DriverKit, OsClassification) {
    struct Case {
        bool ok;
        unsigned platform, major, minor;
        int code;
    } cases[] = {{false, 2, 5, 1, 1}, {true, 3, 5, 1, 1},  {true, 1, 3, 95, 2}, {true, 1, 4, 0, 2},
                 {true, 1, 4, 10, 3}, {true, 1, 4, 90, 4}, {true, 1, 4, 20, 0}, {true, 2, 4, 0, 5},
                 {true, 2, 5, 0, 7},  {true, 2, 5, 1, 8},  {true, 2, 5, 2, 6},  {true, 2, 6, 1, 6}};
    // Streaming the platform and version names the failing row in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyOs(c.ok, c.platform, c.major, c.minor), c.code)
            << c.platform << " " << c.major << "." << c.minor;
    EXPECT_EQ(OsFamilyOf(3), 1);
    EXPECT_EQ(OsFamilyOf(4), 1);
    EXPECT_EQ(OsFamilyOf(7), 2);
    EXPECT_EQ(OsFamilyOf(8), 2);
    EXPECT_EQ(OsFamilyOf(6), 0);
}

TEST(DriverKit, OptionErrorsEndTheRunWithTheirTexts) {
    InstallerFixture f;
    const std::string log = f.program + "/kit.txt";
    // Pointing the shared log at kit.txt lets the test compare that file's content before and
    // after the runs below.
    SetInstallLogPath(log);
    struct Case {
        std::vector<const char*> args;
        int result;
        const char* error;
    } cases[] = {
        {{"p", "-log"}, 1, "Please specify a filename after the '-log' option\n"},
        {{"p", "-inf"}, 1, "Please specify a filename after the '-inf' option\n"},
        {{"p", "-name"}, 1, "Please specify a name after the '-name' option\n"},
        {{"p", "-startup", "often"},
         1,
         "Please specify one of those values after the '-startup' option\n  boot, system, automatic, demand, "
         "disabled\n"},
        {{"p", "-bogus"}, 1, "unknown option -bogus\n"},
        {{"p", "-inf", "x.inf", "-name", "n", "install"},
         1,
         "Cannot use both -inf and other flags (except -silent). \nUse no parameters to see the correct "
         "usage.\n"},
        {{"p", "-vxd", "install"}, 1, "Cannot use vxd for this operating system, use \".sys\" file\n"},
        {{"p", "install"},
         1,
         "You need to use one of the following flags: -inf / -name / -vxd.\nFor detailed usage information, "
         "run "
         "\"wdreg\".\n"},
        {{"p", "-inf", "x.inf", "frobnicate"}, 1, "Invalid parameter frobnicate\n"},
    };
    // Each bad command line must return 1 and show a new message box whose text is exactly the
    // row's error; counting the boxes before the call picks out the one this run added.
    for (const Case& c : cases) {
        const std::size_t before = f.boxes.Boxes().size();
        EXPECT_EQ(WdregMain(static_cast<int>(c.args.size()), c.args.data()), c.result) << c.error;
        ASSERT_GT(f.boxes.Boxes().size(), before) << c.error;
        EXPECT_EQ(f.boxes.Boxes()[before].text, c.error);
    }
    // The program path alone shows the usage and writes nothing.
    const std::string logBefore = testsupport::TempDir::Read(log);
    const char* alone[] = {"p"};
    EXPECT_EQ(WdregMain(1, alone), 0);
    EXPECT_EQ(testsupport::TempDir::Read(log), logBefore);
    // No action: nothing to do, and the run fails.
    const char* noAction[] = {"p", "-inf", "x.inf", "-log", log.c_str()};
    // Because -log names the same file, the failure text lands in the shared log with CR LF line
    // ends.
    EXPECT_EQ(WdregMain(5, noAction), 1);
    EXPECT_NE(
        testsupport::TempDir::Read(log).find("no action specified: nothing to do!\r\nSTATUS_FAILURE\r\n"),
        std::string::npos);
    // Windows 98 refuses the kit.
    f.SetVersion(1, 4, 10);
    const char* on98[] = {"p", "-inf", "x.inf", "install"};
    // The refusal returns -1, which sets it apart from the option errors, which return 1.
    EXPECT_EQ(WdregMain(4, on98), -1);
}

// ReadInfHardwareIds fills ids from the models the INF's manufacturer section names; the odd file
// shows that a lowercase section name with a trailing comment, blanks around commas, a line
// without "=" and an entry without an id are all tolerated, leaving exactly one id.
TEST(DriverKit, InfModelsGiveTheHardwareIds) {
    InstallerFixture f;
    std::vector<std::string> ids;
    std::string error;
    ASSERT_TRUE(ReadInfHardwareIds(f.program + "/Qir_USBdrv471.inf", ids, error));
    EXPECT_EQ(ids, std::vector<std::string>{"USB\\VID_0471&PID_0222"});
    ASSERT_TRUE(ReadInfHardwareIds(f.program + "/DriverDEL/VirtualDrvDEL.___", ids, error));
    EXPECT_EQ(ids, std::vector<std::string>{"*WINDRVR6"});
    f.Put(f.program + "/odd.inf",
          "[manufacturer] ; c\r\nA = M , NTx86\r\n[M]\r\nd=s, USB\\VID_11CC&PID_0101 , c\r\n"
          "broken\r\nd2=s\r\n");
    ASSERT_TRUE(ReadInfHardwareIds(f.program + "/odd.inf", ids, error));
    EXPECT_EQ(ids, std::vector<std::string>{"USB\\VID_11CC&PID_0101"});
    // A missing file returns false; rfind from position 0 returning 0 only checks that the error
    // text begins with the phrase.
    EXPECT_FALSE(ReadInfHardwareIds(f.program + "/missing.inf", ids, error));
    EXPECT_EQ(error.rfind("Failed opening INF file", 0), 0u);
}

// Each kind number selects a rule that OemInfQualifies applies to the text; the two kind 2 rows
// differ only in the order of their two words, and only the one with the file name first
// qualifies, while kind 6 accepts the 0471 id and refuses the 11CC one.
TEST(DriverKit, OemInfKinds) {
    struct Case {
        int kind;
        const char* text;
        bool qualifies;
    } cases[] = {
        {2, "Jungo ... WDUSB503.INF", false},
        {2, "wdusb503.inf then jungo", true},
        {1, "WdUsb.inf by Qir-srl", true},
        {1, "WdUsb.inf by QirXSRL", true},
        {1, "WdUsb.inf by Qi srl", false},
        {6, "usb\\vid_0471&pid_0222", true},
        {7, "USB\\VID_0471&PID_0222", true},
        {6, "USB\\VID_11CC&PID_0101", false},
        {13, "virtual device by JUNGO", true},
        {3, "ver 5.2.2 qir srl", true},
        {4, "ver 6.03.0", false},
        {5, "VID_0471&PID_0222", false},
        // Only ASCII letters match regardless of case: 0x7F is no "_", "{" no "["...
        {6,
         "USB\\VID\x7F"
         "0471&PID\x7F"
         "0222",
         false},
        {7,
         "usb\\vid\x7F"
         "0471&pid_0222",
         false},
        {7,
         "usb\\vid_0471&pid\x7F"
         "0222",
         false},
        {13, "Virtual Device by jungo", true},
        {1, "wDuSb.InF qIr~sRl", true}, // "?" stands for any byte
    };
    // The kind and the text are streamed so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(CDlgDriverInstall::OemInfQualifies(c.kind, c.text), c.qualifies) << c.kind << " " << c.text;
}

TEST(InstallLogTest, TextsAreDroppedWithoutAPathAndLineEndsBecomeCrLf) {
    InstallerFixture f;
    // Before any path is set, AppendInstallLog still returns 1, although nothing is written
    // anywhere.
    EXPECT_EQ(AppendInstallLog("lost\n"), 1);
    // With no old key present the probe returns 0; the key created next under ControlSet003 makes
    // it return 1.
    EXPECT_EQ(ProbeOldDriverKeys(), 0);
    f.CreateKey("SYSTEM\\ControlSet003\\Enum\\USB\\Vid_0471&PID_0222");
    EXPECT_EQ(ProbeOldDriverKeys(), 1) << "found before START logs nothing";
    const std::string path = f.program + "/Qir_USBinstall.txt";
    SetInstallLogPath(path);
    // The "\n" in "a\nb" becomes CR LF in the file, and the probe's line is appended directly
    // after "b" with no line end of its own.
    EXPECT_EQ(AppendInstallLog("a\nb"), 1);
    EXPECT_EQ(ProbeOldDriverKeys(), 1);
    EXPECT_EQ(testsupport::TempDir::Read(path),
              "a\r\nb  Opened Registry Key: SYSTEM\\ControlSet003\\Enum\\USB\\Vid_0471&PID_0222");
    // A log path inside a missing folder makes the append return 0.
    SetInstallLogPath(f.program + "/no/such/folder/log.txt");
    EXPECT_EQ(AppendInstallLog("x"), 0);
    // A 300-character input comes back cut to 249 characters.
    EXPECT_EQ(CopyBoundedString(std::string(300, 'k')).size(), 249u);
}

// Each case leaves errno set by a failing call, and AppendLastErrorText must then append that
// error's strerror text with CR LF; with errno at 0 the appended text is "  Unknown error"
// instead.
TEST(InstallLogTest, TheLastErrorsTextOrUnknownError) {
    InstallerFixture f;
    const std::string path = f.program + "/Qir_USBinstall.txt";
    SetInstallLogPath(path);
    // The folder holds a file so that rmdir on it fails with ENOTEMPTY.
    const std::string folder = f.program + "/full";
    f.Put(folder + "/file", "x");
    struct Case {
        std::function<void()> fail; // leaves the system's last error behind
        std::string logged;
    } cases[] = {
        {[&] { std::fopen((f.program + "/missing/file").c_str(), "rb"); },
         std::string(std::strerror(ENOENT)) + "\r\n"},
        {[&] { ::rmdir(folder.c_str()); }, std::string(std::strerror(ENOTEMPTY)) + "\r\n"},
        {[] { errno = 0; }, "  Unknown error\r\n"},
    };
    // The expected text accumulates because every case appends to the same log file.
    std::string expected;
    for (const Case& c : cases) {
        c.fail();
        AppendLastErrorText();
        expected += c.logged;
        EXPECT_EQ(testsupport::TempDir::Read(path), expected);
    }
}
