// Start-up and modes: which dialogs run, in which order, on which systems.
#include <gtest/gtest.h>

#include "installer/DriverKit.h"
#include "installer/tests/InstallerFixture.h"

using namespace drevix;
using installertest::InstallerFixture;

namespace {

// Stands in for the real dialogs. Each override appends its own name to shown, so a case can
// compare the exact order in which InitInstance opened them. It then sets only the app flags that
// the scripted choice would set.
struct ScriptedDialogs : IInstallerDialogs {
    std::vector<std::string> shown;
    bool quitFirst = false; // the mode dialog is left through its cancel choice
    bool abandon = false;   // the disconnect dialog's ABANDON
    bool maintenanceStart = true;
    // Without quitFirst it marks m_bInst1001_11CC, which gives the flow something to install so
    // that it goes on to the main dialog. With quitFirst it sets only m_bQuit.
    void SelectDriverUSB(CDriverInstallApp& app) override {
        shown.push_back("select");
        if (quitFirst)
            app.m_bQuit = 1;
        else
            app.m_bInst1001_11CC = 1;
    }
    void InstallType(CDriverInstallApp& app) override {
        shown.push_back("installtype");
        if (quitFirst) app.m_bQuit = 1;
    }
    void MaintenanceDialog(CDriverInstallApp& app) override {
        shown.push_back("maintenance");
        // Quitting here clears m_bWork as well as setting m_bQuit, so the flow sees neither
        // pending work nor a way forward.
        if (quitFirst) {
            app.m_bWork = 0;
            app.m_bQuit = 1;
        }
    }
    void Disconn(CDriverInstallApp& app) override {
        shown.push_back("disconn");
        // Only abandon changes a flag. Otherwise the dialog returns as if the cable had been
        // removed, and the flow continues.
        if (abandon) app.m_bQuit = 1;
    }
    void DriverInstall(CDriverInstallApp&) override { shown.push_back("main"); }
};

// Every OpenLoggerAnyDriver call returns present. closed counts the CloseLoggerDevices calls, and
// flag keeps the last value passed to SetNewDriverFlag.
struct FakeLogger : ILoggerPresence {
    int present = 0;
    int closed = 0;
    unsigned char flag = 0;
    int OpenLoggerAnyDriver() override { return present; }
    void CloseLoggerDevices() override { ++closed; }
    void SetNewDriverFlag(unsigned char f) override { flag = f; }
};

} // namespace

// An empty command line leads to maintenance. "debug" and "FROMINSTALL " (with its trailing space)
// are expected to show no dialog and return 0, so only the exact strings choose a mode.
TEST(InstallFlow, ModesChooseTheirDialogs) {
    struct Case {
        const char* cmd;
        bool both1001; // both maker's packages already installed
        bool quit, logger, abandon;
        std::vector<std::string> shown;
        int result;
    } cases[] = {
        {"FROMINSTALL", false, false, false, false, {"installtype", "main"}, 0},
        {"FROMINSTALL", true, false, false, false, {}, 0}, // nothing to do: silent end
        {"FROMINSTALL", false, true, false, false, {"installtype"}, 1},
        {"", true, false, false, false, {"maintenance"}, 0}, // maintenance shows its dialog; no work
        {"", false, false, true, false, {"maintenance", "disconn", "main"}, 0},
        {"", false, false, true, true, {"maintenance", "disconn"}, 1},
        {"DEBUG", true, false, false, false, {"select", "main"}, 0},
        {"DEBUG", false, true, false, false, {"select"}, 1},
        {"debug", false, false, false, false, {}, 0},
        {"FROMINSTALL ", false, false, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.cmd + "]");
        // Each case gets a fresh fixture, so files, registry values and boxes from one case never
        // reach the next.
        InstallerFixture f;
        // Putting both INFs in the emulated inf folder is what detection reads as both packages
        // being installed.
        if (c.both1001) {
            f.Put(f.Inf("Qir_USBdrv471.inf"), "x");
            f.Put(f.Inf("Qir_USBdrv11CC.inf"), "x");
        }
        ScriptedDialogs dialogs;
        dialogs.quitFirst = c.quit;
        dialogs.abandon = c.abandon;
        FakeLogger logger;
        logger.present = c.logger;
        CDriverInstallApp app;
        // A case expects 1 exactly when the scripted user quit or abandoned, and 0 otherwise,
        // including the silent ends.
        EXPECT_EQ(app.InitInstance(c.cmd, dialogs, logger), c.result);
        EXPECT_EQ(dialogs.shown, c.shown);
        // Every case, even those that show nothing, expects the new-driver flag to be 1.
        EXPECT_EQ(logger.flag, 1);
        // Expects CloseLoggerDevices exactly once when a logger is present and at least one dialog
        // ran. For example, the logger cases show maintenance and then disconn, so the expectation
        // is 1; every other case expects 0.
        EXPECT_EQ(logger.closed, c.logger && !c.shown.empty() ? 1 : 0);
        if (c.quit || c.abandon) {
            EXPECT_TRUE(app.m_bDone);
        }
    }
}

TEST(InstallFlow, DetectionPerFamily) {
    struct Case {
        DWORD platformId, major, minor;
        std::vector<std::string> infFiles, drvFiles;
        std::vector<int>
            flags; // inst522_0471, inst522_11CC, del522, del522_11CC, del603, inst1001_0471, inst1001_11CC
        int work, noDriver;
    } cases[] = {
        {1, 4, 10, {}, {"Windrvr.sys"}, {0, 1, 0, 0, 0, 0, 0}, 1, 0}, // 98: the .sys alone marks 5.22/0471
        {2,
         5,
         1,
         {"Qir_USBdrv471.inf", "Qir_USBdrv11CC.inf", "Wd522_11CC.inf"},
         {},
         {0, 0, 0, 1, 0, 0, 0},
         1,
         0},
        {2, 5, 1, {"Qir_USBdrv471.inf", "Qir_USBdrv11CC.inf"}, {}, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {2, 6, 1, {}, {}, {0, 0, 0, 0, 0, 0, 0}, 0, 1}, // later systems: family 0, no task
        {2, 5, 0, {"WdUsb522.inf"}, {"Windrvr6.sys"}, {0, 0, 1, 0, 1, 1, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        InstallerFixture f;
        f.SetVersion(c.platformId, c.major, c.minor);
        for (const std::string& n : c.infFiles)
            f.Put(f.Inf(n), "x");
        for (const std::string& n : c.drvFiles)
            f.Put(f.Drv(n), "x");
        CDriverInstallApp app;
        // Detection is called directly, so the two fields are first filled from the emulated
        // version that SetVersion just wrote.
        app.m_nOsType = GetOsType();
        app.m_nOsFamily = OsFamilyOf(app.m_nOsType);
        app.DetectInstalledDrivers();
        const std::vector<int> got = {app.m_bInst522_0471, app.m_bInst522_11CC, app.m_bDel522,
                                      app.m_bDel522_11CC,  app.m_bDel603,       app.m_bInst1001_0471,
                                      app.m_bInst1001_11CC};
        // The version printed with a failure shows which case it came from.
        EXPECT_EQ(got, c.flags) << c.major << "." << c.minor;
        EXPECT_EQ(app.m_bWork, c.work);
        EXPECT_EQ(app.m_bNoDriver, c.noDriver);
    }
}

TEST(InstallFlow, ASecondCopyIsRefused) {
    InstallerFixture f;
    ScriptedDialogs dialogs;
    FakeLogger logger;
    // Both instances share the fixture's runtime folder, so the second sees the first's lock. The
    // first is still alive when the second starts.
    CDriverInstallApp first, second;
    EXPECT_EQ(first.InitInstance("FROMINSTALL", dialogs, logger), 0);
    dialogs.shown.clear();
    EXPECT_EQ(second.InitInstance("FROMINSTALL", dialogs, logger), 0);
    // The refused copy returns 0 like a normal run, but it opens no dialog and only shows a box.
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_FALSE(f.boxes.Boxes().empty());
    EXPECT_EQ(f.boxes.Boxes().back().text, CDriverInstallApp::kSecondInstanceText);
}
