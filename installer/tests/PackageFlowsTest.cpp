// The flows as a user meets them one after another: what an install leaves is
// what maintenance finds, RESTORE installs the shipped older packages, and a
// failed step is a failed run in the status line.
#include <gtest/gtest.h>

#include "installer/DriverKit.h"
#include "installer/InstallerPages.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;
using installertest::RecordingView;

namespace {

// Stands in for the logger checks: it reports no logger open (returns 0) and ignores the close and
// flag calls, so the pages never wait on a device.
struct NoLogger : ILoggerPresence {
    int OpenLoggerAnyDriver() override { return 0; }
    void CloseLoggerDevices() override {}
    void SetNewDriverFlag(unsigned char) override {}
};

// The real pages behind the flow's dialogs: maintenance may press a button,
// the main dialog presses START.
struct PageDialogs : IInstallerDialogs {
    // Chooses which maintenance button MaintenanceDialog presses after the page's init; press
    // holds one value, so exactly one of the three presses fires, START by default.
    enum class Press { Start, Restore, Erase } press = Press::Start;
    RecordingView view;
    // Copies of page fields taken before the page goes out of scope at the end of each call, so a
    // test can read them after InitInstance has returned.
    std::string maintenanceText, status, finalMessage;
    void SelectDriverUSB(CDriverInstallApp&) override {}
    void InstallType(CDriverInstallApp&) override {}
    // Builds the real maintenance page over the recording view, runs its init so the explanation
    // is computed, saves that text, then presses the chosen button.
    void MaintenanceDialog(CDriverInstallApp& app) override {
        NoLogger logger;
        CDlgMaintenance dlg(app, view, logger);
        dlg.OnInitDialog();
        maintenanceText = dlg.m_strExplanation;
        if (press == Press::Restore) dlg.OnRestore();
        if (press == Press::Erase) dlg.OnErase();
        if (press == Press::Start) dlg.OnStart();
    }
    void Disconn(CDriverInstallApp&) override {}
    // Runs the main page as its window would, init then START; status and final message are read
    // right after OnStart returns, so they hold the outcome of the whole run.
    void DriverInstall(CDriverInstallApp& app) override {
        CDlgDriverInstall page(app, view);
        page.InitInstallPage();
        page.OnStart();
        status = page.m_strStatus;
        finalMessage = page.m_strFinalMessage;
    }
};

// One start of the program with a command line.
PageDialogs StartInstaller(const char* commandLine, PageDialogs::Press press = PageDialogs::Press::Start) {
    // Each start makes a fresh app and fresh dialogs, so successive starts share only what the
    // fixture's emulated system keeps, such as files and the log.
    PageDialogs dialogs;
    dialogs.press = press;
    NoLogger logger;
    CDriverInstallApp app;
    app.InitInstance(commandLine, dialogs, logger);
    return dialogs;
}

} // namespace

TEST(PackageFlows, AnInstallIsFoundByMaintenanceAndRestoreBringsBackTheOldDriver) {
    InstallerFixture f;
    f.ShipOlderPackages();
    f.boxes.Answer(IDYES); // the restore question

    // The FROMINSTALL start performs the install whose results the later starts must find.
    const PageDialogs setup = StartInstaller("FROMINSTALL");
    ASSERT_EQ(setup.status, "Installation completed succesfully");
    // The packages copied their INF files into the INF folder under their own names.
    EXPECT_EQ(testsupport::TempDir::Read(f.Inf("Qir_USBdrv471.inf")),
              testsupport::TempDir::Read(f.program + "/Qir_USBdrv471.inf"));
    EXPECT_TRUE(std::filesystem::exists(f.Inf("Qir_USBdrv11CC.inf")));

    // A start with an empty command line goes through maintenance; rfind(prefix, 0) returns 0 only
    // when the text begins with the prefix, so the check is a starts-with test that lists both
    // 10.01 drivers, VID 0471 and 11CC.
    const PageDialogs restore = StartInstaller("", PageDialogs::Press::Restore);
    EXPECT_EQ(restore.maintenanceText.rfind("   It appears to be installed correctly:\r\n\r\n"
                                            "    Qir  USB Driver ver. 10.01  VID = 0471\r\n\r\n"
                                            "    Qir  USB Driver ver. 10.01  VID = 11CC",
                                            0),
              0u)
        << restore.maintenanceText;
    EXPECT_EQ(restore.status, "Installation completed succesfully");
    EXPECT_EQ(restore.finalMessage, "   RESTORE  DRIVER  COMPLETED     *** PLEASE restart PC ***");
    // After the restore, the 10.01 INF for 0471 is gone and the 5.22 INF and Windrvr.sys from the
    // shipped older packages are in place.
    EXPECT_FALSE(std::filesystem::exists(f.Inf("Qir_USBdrv471.inf")));
    EXPECT_TRUE(std::filesystem::exists(f.Inf("WdUsb522.inf")));
    EXPECT_TRUE(std::filesystem::exists(f.Drv("Windrvr.sys")));
    EXPECT_NE(f.Log().find("USB Driver WdUsb522/0471 - Installation completed successfully"),
              std::string::npos);

    // A third start sees the 5.22 driver in maintenance, so the restore's result lasts across
    // starts.
    const PageDialogs after = StartInstaller("", PageDialogs::Press::Start);
    EXPECT_EQ(after.maintenanceText.rfind("    Old  USB Driver 5.22 version is  installed!", 0), 0u)
        << after.maintenanceText;
}

TEST(PackageFlows, RestoreOnWindows98CopiesTheShippedPackage) {
    InstallerFixture f;
    // The version is set before the start, so the app's detection sees it.
    f.SetVersion(1, 4, 10);
    f.ShipOlderPackages();
    // Both 5.22 packages installed, so that maintenance offers RESTORE.
    f.Put(f.Inf("WdUsb522.inf"), "old");
    f.Put(f.Inf("Wd522_11CC.inf"), "old");
    f.Put(f.Drv("Windrvr.sys"), "old");
    f.boxes.Answer(IDYES);
    const PageDialogs restore = StartInstaller("", PageDialogs::Press::Restore);
    EXPECT_EQ(restore.status, "Installation completed succesfully");
    // Older() is joined directly to the file name, so it ends with a separator.
    for (const char* inf : {"Wd_virtual.inf", "WdUsb522.inf"})
        EXPECT_EQ(testsupport::TempDir::Read(f.Inf(inf)), testsupport::TempDir::Read(f.Older() + inf)) << inf;
    for (const char* sys : {"wdpnp.sys", "Windrvr.sys"})
        EXPECT_EQ(testsupport::TempDir::Read(f.Drv(sys)), testsupport::TempDir::Read(f.Older() + sys)) << sys;
}

// No older packages are shipped here, so the restore finds no WdUsb522.inf to install.
TEST(PackageFlows, ARestoreWithoutTheOldPackageSaysSoAndKeepsTheWorkingDrivers) {
    InstallerFixture f;
    ASSERT_EQ(StartInstaller("FROMINSTALL").status, "Installation completed succesfully");
    f.boxes.Answer(IDYES);
    const PageDialogs restore = StartInstaller("", PageDialogs::Press::Restore);
    EXPECT_EQ(restore.status, "Failed trying to install the driver");
    EXPECT_EQ(restore.finalMessage, "   RESTORE  DRIVER  FAILED     *** see Qir_USBinstall.txt ***");
    // The 10.01 INFs still being there shows that the failed restore removed nothing.
    EXPECT_TRUE(std::filesystem::exists(f.Inf("Qir_USBdrv471.inf")));
    EXPECT_TRUE(std::filesystem::exists(f.Inf("Qir_USBdrv11CC.inf")));
    // The log names the missing file by its full path in the older-packages folder.
    EXPECT_NE(f.Log().find(f.Older() + "WdUsb522.inf:   file not found"), std::string::npos);
}

TEST(PackageFlows, AFailedStepOfAPackageFailsTheRun) {
    struct Case {
        // nullptr means nothing is removed, and the run must succeed.
        const char* missing; // removed from the shipped older packages
        const char* status;
    } cases[] = {
        {nullptr, "Installation completed succesfully"},
        {"WdUsb522.inf", "Failed trying to install the driver"},   // the device step
        {"Wd_virtual.inf", "Failed trying to install the driver"}, // the virtual device step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : "all there");
        InstallerFixture f;
        f.ShipOlderPackages();
        // Removing one file before the run makes exactly the step that needs it fail.
        if (c.missing) std::filesystem::remove(f.Older() + c.missing);
        CDriverInstallApp app;
        // The app fields are set by hand instead of through InitInstance, so only the install page
        // runs, with no dialogs before it; m_bInst522_0471 selects the WdUsb522/0471 package named
        // in the log.
        app.m_nOsType = 8;
        app.m_nOsFamily = 2;
        app.m_nMode = ExpertTool;
        app.m_bInst522_0471 = 1;
        RecordingView view;
        CDlgDriverInstall page(app, view);
        page.InitInstallPage();
        page.OnStart();
        EXPECT_EQ(page.m_strStatus, c.status);
        if (c.missing) {
            // The missing-file line is indented by five spaces, and the package's summary line
            // reports failure as well, so one failed step fails both the package and the status.
            EXPECT_NE(f.Log().find(std::string("     ") + c.missing + ":   file not found"),
                      std::string::npos);
            EXPECT_NE(f.Log().find("USB Driver WdUsb522/0471 - Failed trying to install the driver"),
                      std::string::npos);
        }
    }
}
