// The install engine on a temporary system root: a fresh install, an update
// over older packages, removal, and a failure in each step, with the log
// compared line by line.
#include <gtest/gtest.h>

#include <unistd.h>

#include "installer/DriverKit.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;
using installertest::RecordingView;

namespace {

// Members are built in declaration order, so the app and the view already exist when the page is
// constructed from them.
struct PageRun {
    CDriverInstallApp app;
    RecordingView view;
    CDlgDriverInstall page{app, view};
};

} // namespace

// Detection and page set-up run by hand in the order the flow needs: OS type and family first,
// then DetectInstalledDrivers, then InitInstallPage, then OnStart.
TEST(InstallEngine, FreshInstallOnXpInstallsBothPackagesTheRuleAndLogsEachStep) {
    InstallerFixture f;
    // Creating the Driver Signing key gives the run a place to write its Policy value, which is
    // checked near the end.
    f.CreateKey("SOFTWARE\\Microsoft\\Driver Signing");
    PageRun r;
    r.app.m_nOsType = GetOsType();
    r.app.m_nOsFamily = OsFamilyOf(r.app.m_nOsType);
    r.app.m_nMode = FromSetup;
    r.app.DetectInstalledDrivers();
    EXPECT_EQ(r.app.m_nOsType, 8) << "an emulated system without a version is Windows XP";
    // On a system with nothing installed, detection sets both 10.01 package flags together with
    // m_bWork and m_bNoDriver.
    EXPECT_TRUE(r.app.m_bInst1001_0471 && r.app.m_bInst1001_11CC && r.app.m_bWork && r.app.m_bNoDriver);
    r.page.InitInstallPage();
    EXPECT_EQ(r.page.m_strCaption, " Install  Qir USB Driver 10.01-0471 for :");
    EXPECT_EQ(r.page.m_strOsName, "Windows XP");
    EXPECT_TRUE(r.page.m_bStartEnabled);
    // OnStart returns only after the install has run, so every result below can be checked at
    // once.
    r.page.OnStart();

    EXPECT_EQ(r.page.m_strStatus, "Installation completed succesfully");
    EXPECT_EQ(r.page.m_strStartText, "Finish");
    EXPECT_EQ(r.page.m_strFinalMessage, "  After KESTROM INSTALLATION  RESTART PC then CONNECT USB CABLE");
    EXPECT_TRUE(r.app.m_bDone);
    EXPECT_TRUE(std::filesystem::exists(UdevRulePath()));
    // The installed udev rule must match the program folder's copy byte for byte.
    EXPECT_EQ(testsupport::TempDir::Read(UdevRulePath()),
              testsupport::TempDir::Read(f.program + "/udev/60-fenno-loggers.rules"));
    // The 11CC install removes store copies naming the 0471 devices, as the
    // older packages' clean-up does, so the store ends with the 11CC copy.
    EXPECT_EQ(testsupport::TempDir::Read(f.Inf("oem0.inf")),
              testsupport::TempDir::Read(f.program + "/Qir_USBdrv11CC.inf"));
    // Each store copy comes with its precompiled twin, and the clean-up that
    // removed the 0471 copy removed its twin without an error line.
    EXPECT_TRUE(std::filesystem::exists(f.Inf("oem0.PNF")));
    // The Delete line for oem0.PNF shows the twin was removed before the 11CC copy brought its own
    // twin under the same name.
    EXPECT_NE(f.Log().find("  Delete " + f.Inf("oem0.PNF")), std::string::npos);
    // The absence of both system error texts means no step logged a failure.
    EXPECT_EQ(f.Log().find("No such file"), std::string::npos);
    EXPECT_EQ(f.Log().find("Unknown error"), std::string::npos);
    // The removal INFs are back under their resting extension.
    EXPECT_TRUE(std::filesystem::exists(f.program + "/DriverDEL/USB471drvDEL.___"));
    EXPECT_FALSE(std::filesystem::exists(f.program + "/DriverDEL/USB471drvDEL.inf"));

    // Only the first six lines are compared exactly; the rest of the log is searched piece by
    // piece below.
    const std::vector<std::string> log = f.LogLines();
    const std::vector<std::string> expected = {
        "Detected Operating System: Windows XP",
        "Windows Directory: " + f.Windows(),
        "  Driver Signing Policy = 0 (emulated registry, local machine)",
        "     Deleting Driver Key",
        "     VirtualDrvDEL.inf",
        "----------- Driver Install v. 10.01 -------------",
    };
    // ASSERT stops the test here so the slice below never reads past the end of a shorter log.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6), expected);
    // Each kit call writes its block; the status lines follow the actions.
    const std::string text = f.Log();
    EXPECT_NE(text.find("----------- Driver Install v. 10.01 -------------"), std::string::npos);
    EXPECT_NE(text.find("uninstall: completed successfully"), std::string::npos);
    EXPECT_NE(text.find("install: completed successfully"), std::string::npos);
    EXPECT_NE(text.find("STATUS_SUCCESS"), std::string::npos);
    // No STATUS_FAILURE anywhere in the log means every kit call in the run succeeded.
    EXPECT_EQ(text.find("STATUS_FAILURE"), std::string::npos);
    EXPECT_NE(text.find("     Qir USB Driver v. 10.01-0471 - Installation completed successfully"),
              std::string::npos);
    EXPECT_NE(text.find("     Qir USB Driver v. 10.01-11CC - Installation completed successfully"),
              std::string::npos);
    EXPECT_NE(text.find("udev rule installed: " + UdevRulePath()), std::string::npos);
    EXPECT_NE(text.find("udevadm control --reload"), std::string::npos);
    // Text-mode writes: every line end is CR LF, and no CR is doubled by AddLogLine.
    EXPECT_EQ(text.find("\r\r\n     "), std::string::npos);
    EXPECT_NE(text.find("     Installation of Qir USB Driver 10.01-0471\r\n"), std::string::npos);
    // The signing policy changed only in the emulated registry.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Driver Signing", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    // v starts at 9 and size at 1, so a value read back as 0 proves the query overwrote it with a
    // one-byte binary value.
    BYTE v = 9;
    DWORD size = 1, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "Policy", nullptr, &type, &v, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(v, 0u);
    // The policy is written only under the local machine root.
    EXPECT_FALSE(f.KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Driver Signing"))
        << "no key is created";
    RegCloseKey(k);

    // The second press of the button, now "Finish", closes the dialog.
    EXPECT_TRUE(r.view.ended.empty());
    // With m_bDone set by the finished install, the same handler now ends the dialog with IDOK
    // instead of installing again.
    r.page.OnStart();
    EXPECT_EQ(r.view.ended, std::vector<int>{IDOK});
}

// Old package files, two store copies, one twin, a file without the oem prefix and device keys
// under two control sets are laid out first; detection must flag all three old packages and see an
// installed driver.
TEST(InstallEngine, UpdateOverOlderPackagesRemovesTheirFilesAndOnlyMatchingCopies) {
    InstallerFixture f;
    f.Put(f.Inf("WdUsb522.inf"), "old");
    f.Put(f.Inf("Wd522_11CC.inf"), "old");
    f.Put(f.Drv("Windrvr.sys"), "old");
    f.Put(f.Drv("windrvr6.sys"), "old");
    // The lowercase id in oem7 checks that the device match ignores case.
    f.Put(f.Inf("oem7.inf"), "[Models]\n%x%=a,usb\\vid_0471&pid_0222\n");
    f.Put(f.Inf("oem7.PNF"), "twin");
    f.Put(f.Inf("oem8.inf"), "[Models]\n%x%=a,USB\\VID_1234&PID_0001\n");
    f.Put(f.Inf("other.inf"), "USB\\VID_0471&PID_0222");
    // This key has an instance key beneath it, yet the whole device key must be gone afterwards.
    f.CreateKey("SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222\\5&abc");
    f.CreateKey("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_0471&PID_0222");
    PageRun r;
    r.app.m_nOsType = GetOsType();
    r.app.m_nOsFamily = OsFamilyOf(r.app.m_nOsType);
    r.app.DetectInstalledDrivers();
    EXPECT_TRUE(r.app.m_bDel522 && r.app.m_bDel522_11CC && r.app.m_bDel603);
    EXPECT_FALSE(r.app.m_bNoDriver);
    r.page.InitInstallPage();
    r.page.OnStart();

    EXPECT_EQ(r.page.m_strStatus, "Installation completed succesfully");
    for (const char* gone : {"WdUsb522.inf", "Wd522_11CC.inf", "oem7.PNF"})
        EXPECT_FALSE(std::filesystem::exists(f.Inf(gone))) << gone;
    EXPECT_FALSE(std::filesystem::exists(f.Drv("Windrvr.sys")));
    EXPECT_FALSE(std::filesystem::exists(f.Drv("windrvr6.sys")));
    EXPECT_EQ(testsupport::TempDir::Read(f.Inf("oem8.inf")), "[Models]\n%x%=a,USB\\VID_1234&PID_0001\n")
        << "a copy for other devices is left alone";
    EXPECT_TRUE(std::filesystem::exists(f.Inf("other.inf"))) << "only oem copies are scanned";
    EXPECT_FALSE(f.KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222"));
    const std::string text = f.Log();
    EXPECT_NE(text.find("       Delete " + f.Inf("WdUsb522.inf")), std::string::npos);
    EXPECT_NE(text.find("       Delete " + f.Inf("oem7.PNF")), std::string::npos);
}

TEST(InstallEngine, EraseRemovesEverythingAndTheRuleButObeysNo) {
    // Each answer runs on a fresh fixture: IDNO must leave the rule, the store file and the device
    // key in place, while IDYES must remove all three.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        InstallerFixture f;
        {
            PageRun install;
            install.app.m_nOsType = 8;
            install.app.m_nOsFamily = 2;
            install.app.DetectInstalledDrivers();
            install.page.InitInstallPage();
            install.page.OnStart();
            ASSERT_EQ(install.page.m_strStatus, "Installation completed succesfully");
        }
        // A device key and a marker file are added after the install so the erase has something of
        // each kind to remove or keep.
        f.CreateKey("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_11CC&PID_0101");
        f.Put(f.Inf("Qir_USBdrv471.inf"), "marker");
        PageRun r;
        r.app.m_nOsType = 8;
        r.app.m_nOsFamily = 2;
        // Maintenance mode with m_bClear set produces the CLEAR caption and then the erase
        // question.
        r.app.m_nMode = Maintenance;
        r.app.m_bClear = 1;
        r.app.DetectInstalledDrivers();
        r.page.InitInstallPage();
        EXPECT_EQ(r.page.m_strCaption, "   CLEAR   completely  USB  Driver  for :");
        // The scripted boxes answer the next question with the value under test.
        f.boxes.Answer(answer);
        r.page.OnStart();
        ASSERT_FALSE(f.boxes.Boxes().empty());
        EXPECT_EQ(f.boxes.Boxes().back().text, "Do you really want to ERASE all USB FILES ?");
        if (answer == IDNO) {
            EXPECT_TRUE(std::filesystem::exists(UdevRulePath()));
            EXPECT_TRUE(std::filesystem::exists(f.Inf("Qir_USBdrv471.inf")));
            EXPECT_TRUE(
                f.KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_11CC&PID_0101"));
            EXPECT_EQ(r.page.m_strFinalMessage, "   OPERATION  CANCELLED");
        } else {
            EXPECT_FALSE(std::filesystem::exists(UdevRulePath()));
            EXPECT_FALSE(std::filesystem::exists(f.Inf("Qir_USBdrv471.inf")));
            EXPECT_FALSE(
                f.KeyExists(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_11CC&PID_0101"));
            EXPECT_EQ(r.page.m_strFinalMessage,
                      "   DELETE  DRIVERS  COMPLETED     *** PLEASE restart PC ***");
            EXPECT_NE(f.Log().find("     Delete Driver completed"), std::string::npos);
        }
        // Either answer leaves the button reading Finish.
        EXPECT_EQ(r.page.m_strStartText, "Finish");
    }
}

TEST(InstallEngine, MissingRemovalInfsAbortTheInstallAndSayWhy) {
    InstallerFixture f;
    // Removing DriverDEL takes away the removal INFs, so the install stops with the abort box and
    // closes the dialog with IDOK.
    std::filesystem::remove_all(f.program + "/DriverDEL");
    PageRun r;
    r.app.m_nOsType = 8;
    r.app.m_nOsFamily = 2;
    r.app.DetectInstalledDrivers();
    r.page.InitInstallPage();
    r.page.OnStart();
    ASSERT_FALSE(f.boxes.Boxes().empty());
    EXPECT_EQ(f.boxes.Boxes().back().text,
              " ABHORT of Qir USB-Driver Installation!\r\n USE \"MAINTENANCE\" Program to Restore USB");
    EXPECT_EQ(r.view.ended, std::vector<int>{IDOK});
    const std::string text = f.Log();
    EXPECT_NE(text.find("USB471drvDEL.???:   file not found"), std::string::npos);
    EXPECT_NE(text.find("     USB471drvDEL.inf:   file not found"), std::string::npos);
    EXPECT_NE(text.find("Qir USB Driver v. 10.01-0471 - Failed trying to CLEAR the driver"),
              std::string::npos);
    // The abort leaves no udev rule behind.
    EXPECT_FALSE(std::filesystem::exists(UdevRulePath()));
}

TEST(InstallEngine, AKitFailureAndAMissingPackageAreFailuresNeverSuccess) {
    InstallerFixture f;
    // The 11CC package without a Manufacturer section: the kit refuses it.
    std::ofstream(f.program + "/Qir_USBdrv11CC.inf") << "[Version]\nSignature=\"$Windows NT$\"\n";
    PageRun r;
    r.app.m_nOsType = 8;
    r.app.m_nOsFamily = 2;
    r.app.DetectInstalledDrivers();
    r.page.InitInstallPage();
    r.page.OnStart();
    EXPECT_EQ(r.page.m_strStatus, "Installation process did not completely succeed");
    const std::string text = f.Log();
    EXPECT_NE(text.find("Error: Failed locating Manufacturer section"), std::string::npos);
    EXPECT_NE(text.find("STATUS_FAILURE"), std::string::npos);
    EXPECT_NE(text.find("     Qir_USBdrv11CC.inf: failed trying to install the driver"), std::string::npos);

    // The second fixture runs ExpertTool mode with only the 11CC package chosen and its INF
    // removed; the status is the failure text, yet the final message still asks for a restart.
    InstallerFixture g;
    std::filesystem::remove(g.program + "/Qir_USBdrv11CC.inf");
    PageRun s;
    s.app.m_nOsType = 8;
    s.app.m_nOsFamily = 2;
    s.app.m_bInst1001_11CC = 1;
    s.app.m_nMode = ExpertTool;
    s.page.InitInstallPage();
    s.page.OnStart();
    EXPECT_EQ(s.page.m_strStatus, "Failed trying to install the driver");
    EXPECT_NE(g.Log().find("     Qir_USBdrv11CC.inf:   file not found"), std::string::npos);
    EXPECT_EQ(s.page.m_strFinalMessage, "  OPERATION  COMPLETED     *** PLEASE restart PC ***");
}

TEST(InstallEngine, RestoreOnWindows98CopiesTheOldPackageFiles) {
    InstallerFixture f;
    f.SetVersion(1, 4, 10);
    // The older packages sit where the program folder's last seven characters end.
    const std::string older = f.program.substr(0, f.program.size() - 7);
    for (const char* name : {"Wd_virtual.inf", "WdUsb522.inf", "wdpnp.sys", "Windrvr.sys"})
        std::ofstream(older + name) << name;
    // The old device key sits under Enum with no control set, and restore must delete it.
    f.CreateKey("Enum\\USB\\VID_0471&PID_0222");
    PageRun r;
    r.app.m_nOsType = GetOsType();
    r.app.m_nOsFamily = OsFamilyOf(r.app.m_nOsType);
    ASSERT_EQ(r.app.m_nOsType, 3);
    r.app.m_bRestore = 1;
    r.app.m_nMode = Maintenance;
    r.page.InitInstallPage();
    // Restore asks a question first; IDYES lets it go ahead.
    f.boxes.Answer(IDYES);
    r.page.OnStart();
    EXPECT_FALSE(f.KeyExists(HKEY_LOCAL_MACHINE, "Enum\\USB\\VID_0471&PID_0222"));
    // Each copied file holds its own name, so reading it back proves which file landed where.
    EXPECT_EQ(testsupport::TempDir::Read(f.Drv("Windrvr.sys")), "Windrvr.sys");
    EXPECT_EQ(testsupport::TempDir::Read(f.Inf("WdUsb522.inf")), "WdUsb522.inf");
    EXPECT_EQ(r.page.m_strFinalMessage, "   RESTORE  DRIVER  COMPLETED     *** PLEASE restart PC ***");
    EXPECT_NE(f.Log().find("  Delete Registry Key: Enum\\USB\\VID_0471&PID_0222"), std::string::npos);

    // A copy that fails stops the chain and fails the package.
    InstallerFixture g;
    g.SetVersion(1, 4, 10);
    PageRun s;
    s.app.m_nOsType = 3;
    s.app.m_nOsFamily = 1;
    s.app.m_bRestore = 1;
    s.page.InitInstallPage();
    g.boxes.Answer(IDYES);
    s.page.OnStart();
    // The failed restore points the user at the log file.
    EXPECT_EQ(s.page.m_strFinalMessage, "   RESTORE  DRIVER  FAILED     *** see Qir_USBinstall.txt ***");
    EXPECT_NE(g.Log().find("USB Driver WdUsb522/0471 - Failed trying to install the driver"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(g.Inf("WdUsb522.inf")));
}

TEST(InstallEngine, ARefusedRenameIsReportedAndTheRunStillEnds) {
    InstallerFixture f;
    // Renaming the removal INFs needs write access to DriverDEL; the test takes that access away,
    // or for root blocks the target name with a folder.
    if (::geteuid() == 0) {
        // Root ignores folder permissions; make the rename fail another way:
        // a folder in the way of the target name.
        std::filesystem::create_directories(f.program + "/DriverDEL/Qir_USBdrvDEL.inf/x");
    } else {
        std::filesystem::permissions(f.program + "/DriverDEL",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    PageRun r;
    r.app.m_nOsType = 8;
    r.app.m_nOsFamily = 2;
    r.app.DetectInstalledDrivers();
    r.page.InitInstallPage();
    r.page.OnStart();
    // Restoring owner permissions lets the temporary folder be removed later.
    std::filesystem::permissions(f.program + "/DriverDEL", std::filesystem::perms::owner_all);
    // Whatever path the run took, the view must have received at least one file error.
    EXPECT_FALSE(r.view.fileErrors.empty());
    // The page reached an end: either the abort box closed it or it finished.
    EXPECT_TRUE(!r.view.ended.empty() || r.app.m_bDone);
}

TEST(InstallEngine, BlinkingPromptShowsFor600AndClearsFor300) {
    InstallerFixture f;
    PageRun r;
    r.app.m_nOsType = 2; // Windows 95: unknown here
    r.page.InitInstallPage();
    // Type 2 is not a known system for the page, so START stays disabled and the OS name shows the
    // unknown text.
    EXPECT_FALSE(r.page.m_bStartEnabled);
    EXPECT_EQ(r.page.m_strOsName, "Unknwown Operating System");
    // The first timer period is 100; each OnBlinkTimer then toggles the prompt and re-arms the
    // timer, 600 while the prompt is shown and 300 while it is cleared.
    EXPECT_EQ(r.view.timers.back(), 100u);
    r.page.OnBlinkTimer();
    EXPECT_EQ(r.page.m_strPrompt, "LEAVE DISCONNECTED  ANY  LOGGER  FROM USB");
    EXPECT_EQ(r.view.timers.back(), 600u);
    r.page.OnBlinkTimer();
    EXPECT_EQ(r.page.m_strPrompt, "");
    EXPECT_EQ(r.view.timers.back(), 300u);
    // After OnExit on a finished run, the next tick leaves the dialog ended with IDOK.
    r.app.m_bDone = 1;
    r.page.OnExit();
    r.page.OnBlinkTimer();
    EXPECT_EQ(r.view.ended, std::vector<int>{IDOK});
}

TEST(InstallEngine, CancelAsksTheLongWarningOnlyBeforeAFirstInstall) {
    InstallerFixture f;
    PageRun r;
    // FromSetup mode with no driver installed is the case that asks the long warning.
    r.app.m_nMode = FromSetup;
    r.app.m_bNoDriver = 1;
    f.boxes.Answer(IDNO);
    r.page.OnCancel();
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    // rfind at position 0 checks only the warning's opening lines.
    EXPECT_EQ(f.boxes.Boxes()[0].text.rfind("You have no USB driver installed!!\n\n", 0), 0u);
    EXPECT_TRUE(r.view.ended.empty()) << "No keeps the dialog";
    r.app.m_bDone = 1;
    // Once m_bDone is set, cancel ends the dialog straight away without asking.
    r.page.OnCancel();
    EXPECT_EQ(f.boxes.Boxes().size(), 1u) << "after START no question";
    EXPECT_EQ(r.view.ended, std::vector<int>{IDCANCEL});
}
