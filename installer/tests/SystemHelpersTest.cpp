// The helpers beside the flow, over the emulated system: battery questions,
// privileges and the forced restart, the 16-bit tool runner, the file line and
// the settings reader.
#include <gtest/gtest.h>

#include "installer/SystemHelpers.h"
#include "installer/tests/InstallerFixture.h"
#include "platform/Shell.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

// A shell double: StartProgram records each call as "path|argument|folder" and returns answer, so
// a test can choose success or a failure code; the other calls do nothing and return 0.
struct RecordingShell : platform::IShell {
    std::vector<std::string> started;
    int answer = platform::kShellOk;
    int ShellExecute(const std::string&, const std::string&, const std::string&, const std::string&,
                     int) override {
        return 0;
    }
    int FindExecutable(const std::string&, const std::string&, std::string&) override { return 0; }
    int StartProgram(const std::string& path, const std::string& argument,
                     const std::string& folder) override {
        started.push_back(path + "|" + argument + "|" + folder);
        return answer;
    }
    int SendMail(const std::vector<std::string>&, const std::string&, const std::string&,
                 const std::vector<std::string>&) override {
        return 0;
    }
};

} // namespace

TEST(SystemHelpers, BatteryQuestions) {
    struct Case {
        BatteryState state;
        // 0 means no answer is queued, so no box may appear.
        int answer; // 0: no box expected
        const char* text;
        int result;
    } cases[] = {
        {BatteryState::Good, 0, nullptr, 1},
        {BatteryState::Low, IDOK, kBatteryLowText, 1},
        {BatteryState::Low, IDCANCEL, kBatteryLowText, 0},
        {BatteryState::Unknown, IDCANCEL, kBatteryUnknownText, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture, so its box list starts empty.
        InstallerFixture f;
        if (c.answer) f.boxes.Answer(c.answer);
        EXPECT_EQ(CheckLoggerBattery(c.state), c.result);
        // ASSERT stops the case before Boxes()[0] is read unless exactly one box was shown.
        ASSERT_EQ(f.boxes.Boxes().size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(f.boxes.Boxes()[0].text, c.text);
        }
    }
}

TEST(SystemHelpers, PrivilegesAndTheForcedRestartStayInTheEmulatedSystem) {
    InstallerFixture f;
    // An unknown privilege name fails, while a known one can be switched off.
    EXPECT_FALSE(SetProcessPrivilege("SeNoSuchPrivilege", TRUE));
    EXPECT_TRUE(SetProcessPrivilege("SeShutdownPrivilege", FALSE));
    EXPECT_FALSE(IsProcessPrivilegeEnabled("SeShutdownPrivilege"));
    // The log path is set first so that the restart's log line lands in the fixture's log.
    SetInstallLogPath(f.program + "/Qir_USBinstall.txt");
    // The restart enables the shutdown privilege and writes ForcedRestart = 1 under kRestartKey in
    // the emulated registry, as the checks below read back.
    EXPECT_TRUE(ForceSystemRestart());
    EXPECT_TRUE(IsProcessPrivilegeEnabled("SeShutdownPrivilege"));
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRestartKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD v = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "ForcedRestart", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(k);
    EXPECT_NE(f.Log().find("  Forced restart requested\r\n"), std::string::npos);
    // Leaves the privilege disabled, as it was found before the restart.
    SetProcessPrivilege("SeShutdownPrivilege", FALSE);
}

TEST(SystemHelpers, TheSixteenBitToolRunsFromTheProgramFolderWhenThere) {
    InstallerFixture f;
    SetInstallLogPath(f.program + "/Qir_USBinstall.txt");
    RecordingShell shell;
    platform::ScopedShell scoped(shell);
    // With no Wdreg16.exe in the program folder, the runner returns 44, starts nothing and logs
    // the missing path.
    EXPECT_EQ(RunWdreg16("a.inf", "install"), 44);
    EXPECT_TRUE(shell.started.empty());
    EXPECT_NE(f.Log().find(f.program + "/Wdreg16.exe:   file not found\r\n"), std::string::npos);
    // A two-byte file is enough for the tool to count as present.
    f.Put(f.program + "/Wdreg16.exe", "MZ");
    EXPECT_EQ(RunWdreg16("a.inf", "install"), 0);
    // The tool starts in the program folder with "-inf <inf> <action>" as its argument.
    EXPECT_EQ(shell.started,
              std::vector<std::string>{f.program + "/Wdreg16.exe|-inf a.inf install|" + f.program});
    shell.answer = platform::kShellBadFormat;
    // A start that the shell refuses as a bad format gives 1.
    EXPECT_EQ(RunWdreg16("a.inf", "uninstall"), 1);
}

TEST(SystemHelpers, FileLineAndSettingsSection) {
    InstallerFixture f;
    SetInstallLogPath(f.program + "/Qir_USBinstall.txt");
    // Each check returns 1 or 0 and logs a "File exists:" or "File not found:" line in call order,
    // as the combined find below requires.
    EXPECT_EQ(LogFileExists(f.program + "/Qir_USBdrv471.inf"), 1);
    EXPECT_EQ(LogFileExists(f.program + "/none.inf"), 0);
    EXPECT_NE(f.Log().find("  File exists: " + f.program +
                           "/Qir_USBdrv471.inf\r\n  File not found: " + f.program + "/none.inf\r\n"),
              std::string::npos);
    const std::string ini = f.program + "/settings.ini";
    // Only the drevix section is read: pairs keep file order, other sections are skipped, and
    // spaces around '=' are trimmed, so "Folder = C:\Qir" gives Folder and C:\Qir.
    f.Put(ini, "[Other]\nA=1\n[drevix]\nMode=DEBUG\nFolder = C:\\Qir\n[Last]\nB=2\n");
    EXPECT_EQ(ReadDrevixSettings(ini),
              (std::vector<std::pair<std::string, std::string>>{{"Mode", "DEBUG"}, {"Folder", "C:\\Qir"}}));
    // A missing file yields an empty list rather than an error.
    EXPECT_TRUE(ReadDrevixSettings(f.program + "/missing.ini").empty());
}
