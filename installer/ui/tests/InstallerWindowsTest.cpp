// The installer's windows: each dialog built from its template shows its
// page's state, the clicks and timer 22 reach the pages, and the flow runs
// through the real windows on a temporary system root.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <filesystem>

#include "installer/DriverKit.h"
#include "installer/tests/InstallerFixture.h"
#include "installer/ui/InstallerPictures.h"
#include "installer/ui/InstallerWindows.h"
#include "platform/Shell.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

using namespace drevix;
using installertest::InstallerFixture;
using platform::ui::ScriptedModalDialogs;

namespace {

// The window session of this test program, with the installer's templates.
[[maybe_unused]] ::testing::Environment* const g_env =
    testsupport::AddUiSession("fenno_installer_ui_tests", [] { RegisterInstallerTemplates(); });

using testsupport::ScopedModalRunner;

struct FakeLogger : ILoggerPresence {
    int present = 0;
    int opened = 0, closed = 0;
    int OpenLoggerAnyDriver() override {
        ++opened;
        return present;
    }
    void CloseLoggerDevices() override { ++closed; }
    void SetNewDriverFlag(unsigned char) override {}
};

// The installer state as start-up leaves it for a mode, on the fixture's system.
void Detect(CDriverInstallApp& app, InstallerMode mode) {
    // The OS type is read from the fixture's system first, because the family is derived from it
    // on the next line.
    app.m_nOsType = GetOsType();
    app.m_nOsFamily = OsFamilyOf(app.m_nOsType);
    app.m_nMode = mode;
    // The expert tool only sets the driver file names; the other modes run detection, so the
    // fixture's INF files decide what counts as installed.
    if (mode == ExpertTool)
        app.InitDriverFileNames(); // the expert tool detects nothing
    else
        app.DetectInstalledDrivers();
}

// Sends the blink timer's message straight to the dialog, so a test steps the blink at once
// instead of waiting for the timer to elapse.
void Tick(CWnd& dlg) {
    dlg.SendMessage(WM_TIMER, kBlinkTimerId, 0);
}

// Shown within the dialog (a scripted modal dialog is built but not put on screen).
bool Visible(CWnd& dlg, int id) {
    CWnd* w = dlg.GetDlgItem(id);
    // Visibility is judged relative to the dialog rather than the screen, so it also works for a
    // scripted modal dialog that is never shown. A missing item counts as not visible.
    return w && w->GetSafeHwnd()->isVisibleTo(dlg.GetSafeHwnd());
}

// The single-instance lock lives in the user's runtime folder: each flow test
// takes its own, so that test processes running side by side do not meet.
struct PrivateRuntimeFolder {
    // Declared before env on purpose: members are built in declaration order, and env is given
    // path.c_str(), so path must be filled first.
    std::string path;
    testsupport::ScopedEnv env;
    explicit PrivateRuntimeFolder(InstallerFixture& f)
        : path(MakeFolder(f.dir.File("runtime"))), env("XDG_RUNTIME_DIR", path.c_str()) {}
    static std::string MakeFolder(const std::string& p) {
        std::filesystem::create_directories(p);
        // Leaves the folder with owner-only access, as a runtime folder is expected to have,
        // before it is handed to XDG_RUNTIME_DIR.
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
        return p;
    }
};

// Saves a picture of the dialog and returns its path. A missing file is an EXPECT failure, so the
// test goes on.
std::string Shot(CWnd& dlg, const std::string& name) {
    const std::string path = testsupport::Screenshot(dlg, name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return path;
}

} // namespace

TEST(InstallerWindows, MainDialogShowsThePageAndBlinksOnTimer22) {
    InstallerFixture f;
    CDriverInstallApp app;
    Detect(app, FromSetup);
    CDlgDriverInstallWnd dlg(app);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetWindowText(),
              "USB Driver  Installation   for  Qir  Systems         November  30.   2004      ");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_PACKAGE_CAPTION), " Install  Qir USB Driver 10.01-0471 for :");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_OSNAME), "Windows XP");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATUS),
              "Close all other applications then click on \"START\" button to begin");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_START), "START");
    EXPECT_TRUE(Visible(dlg, IDC_STATUS));
    EXPECT_FALSE(Visible(dlg, IDC_LOGVIEW)) << "the log view shows from START on";
    EXPECT_FALSE(Visible(dlg, IDOK));
    EXPECT_TRUE(dlg.GetDlgItem(IDC_START)->IsWindowEnabled());
    EXPECT_GE(dlg.GetSafeHwnd()->minimumWidth(), 564);
    // 100 ms to the first showing, 600 ms shown, 300 ms cleared.
    EXPECT_EQ(dlg.GetTimerElapse(kBlinkTimerId), 100u);
    // The first tick shows the prompt and re-arms the timer at 600 ms. The second tick clears the
    // text and sets 300 ms, which gives the 100/600/300 cycle.
    Tick(dlg);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_PROMPT), "LEAVE DISCONNECTED  ANY  LOGGER  FROM USB");
    EXPECT_EQ(dlg.GetTimerElapse(kBlinkTimerId), 600u);
    Shot(dlg, "installer_102_main");
    Tick(dlg);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_PROMPT), "");
    EXPECT_EQ(dlg.GetTimerElapse(kBlinkTimerId), 300u);

    // The system menu's About item opens dialog 100.
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    modal.Add([](CDialog& about) {
        EXPECT_EQ(about.GetWindowText(), "    Qir USB Driver installation");
        Shot(about, "installer_100_about");
        about.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // The system command with the About id opens IDD_ABOUTBOX modally. The handler closes it with
    // OK, so SendMessage returns.
    dlg.SendMessage(kSysCommandMessage, kIdmAbout, 0);
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"IDD_ABOUTBOX"});
    dlg.DestroyWindow();
}

TEST(InstallerWindows, UnknownSystemLeavesStartDisabled) {
    InstallerFixture f;
    f.SetVersion(1, 4, 0); // Windows 95
    CDriverInstallApp app;
    Detect(app, Maintenance);
    // m_bClear switches the package caption to the CLEAR wording checked below.
    app.m_bClear = 1;
    CDlgDriverInstallWnd dlg(app);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(IDC_OSNAME), "Unknwown Operating System");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_PACKAGE_CAPTION), "   CLEAR   completely  USB  Driver  for :");
    // With the system unknown, START is disabled, so nothing can be installed.
    EXPECT_FALSE(dlg.GetDlgItem(IDC_START)->IsWindowEnabled());
    dlg.DestroyWindow();

    // The same unknown-system state in the maintenance window: START, REPAIR and ERASE stay hidden
    // and only Cancel is offered.
    FakeLogger logger;
    CDlgMaintenanceWnd m(app, logger);
    ASSERT_TRUE(m.Create());
    EXPECT_EQ(m.GetDlgItemText(IDC_OSLINE), "  OPERATING SYSTEM:     Unknwown Operating System");
    EXPECT_FALSE(Visible(m, IDOK));
    EXPECT_FALSE(Visible(m, IDC_RESTORE));
    EXPECT_FALSE(Visible(m, IDC_ERASE));
    EXPECT_TRUE(Visible(m, IDCANCEL));
    Tick(m);
    EXPECT_EQ(m.GetDlgItemText(IDC_BLINK), "UNKNOWN  OPERATING  SYSTEM");
    m.DestroyWindow();
}

TEST(InstallerWindows, MaintenanceShowsTheButtonsOfWhatIsInstalled) {
    struct Case {
        // both puts the two INF files in place. start and repair are the expected visibility of OK
        // and of the RESTORE/ERASE pair, and prompt is the first blink text.
        bool both;
        bool start, repair;
        const char* prompt;
        const char* shot;
    } cases[] = {
        {true, false, true, " If there are  TROUBLES  push a  Button\n then repeat KESTROM Installation",
         "installer_134_maintenance_installed"},
        {false, true, false, "   PUSH  \"START\"  TO  PROCEED", "installer_134_maintenance_none"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so the INF files of the first case cannot leak into the
        // second.
        InstallerFixture f;
        if (c.both) {
            f.Put(f.Inf("Qir_USBdrv471.inf"), "x");
            f.Put(f.Inf("Qir_USBdrv11CC.inf"), "x");
        }
        CDriverInstallApp app;
        Detect(app, Maintenance);
        FakeLogger logger;
        CDlgMaintenanceWnd dlg(app, logger);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetDlgItemText(IDC_OSLINE), "  OPERATING SYSTEM:     Windows XP");
        // The explanation control must show the page's own text, whatever that text is, and it
        // must not be empty.
        EXPECT_EQ(dlg.GetDlgItemText(IDC_EXPLANATION_MAINT), dlg.Page().m_strExplanation);
        EXPECT_FALSE(dlg.GetDlgItemText(IDC_EXPLANATION_MAINT).empty());
        EXPECT_EQ(Visible(dlg, IDOK), c.start) << c.shot;
        EXPECT_EQ(Visible(dlg, IDC_RESTORE), c.repair) << c.shot;
        EXPECT_EQ(Visible(dlg, IDC_ERASE), c.repair) << c.shot;
        Tick(dlg);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_BLINK), c.prompt);
        Shot(dlg, c.shot);
        if (c.repair) {
            // ERASE hides the buttons; the next tick tests for a logger and closes with OK.
            dlg.GetDlgItemAs<CButton>(IDC_ERASE)->Click();
            EXPECT_FALSE(Visible(dlg, IDC_RESTORE));
            // ERASE sets both the clear and the work flags before the dialog ends.
            EXPECT_TRUE(app.m_bClear && app.m_bWork);
            EXPECT_FALSE(dlg.IsEnded());
            Tick(dlg);
            EXPECT_TRUE(dlg.IsEnded());
            EXPECT_EQ(dlg.GetEndResult(), IDOK);
            // The logger is probed exactly once, on the tick that ends the dialog.
            EXPECT_EQ(logger.opened, 1);
        } else {
            dlg.GetDlgItemAs<CButton>(IDCANCEL)->Click();
            EXPECT_TRUE(dlg.IsEnded());
            EXPECT_EQ(dlg.GetEndResult(), IDCANCEL);
            // Cancel marks the app to quit without work, and the logger is never opened.
            EXPECT_TRUE(app.m_bQuit);
            EXPECT_FALSE(app.m_bWork);
            EXPECT_EQ(logger.opened, 0);
        }
        dlg.DestroyWindow();
    }
}

TEST(InstallerWindows, InstallTypeShowsTheExplanationAndAsksBeforeCancel) {
    InstallerFixture f;
    CDriverInstallApp app;
    Detect(app, FromSetup);
    CDlgInstallTypeWnd dlg(app);
    ASSERT_TRUE(dlg.Create());
    const std::string text = dlg.GetDlgItemText(IDC_EXPLANATION_TYPE);
    EXPECT_EQ(text, dlg.Page().m_strExplanation);
    EXPECT_NE(text.find("THIS IS  THE  FIRST INSTALLATION  for Qir USB-DRIVER"), std::string::npos);
    Tick(dlg);
    EXPECT_EQ(
        dlg.GetDlgItemText(IDC_BLINK),
        "    DISCONNECT  ANY USB  CABLE!  push \"START\"\n    to   start    Qir - DRIVER   INSTALLATION");
    Shot(dlg, "installer_133_installtype");
    // CANCEL asks first; No keeps the dialog.
    f.boxes.Answer(IDNO);
    dlg.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    EXPECT_FALSE(dlg.IsEnded());
    // Exactly one question box was raised, and its text is the no-driver exit question.
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, NoDriverExitQuestion());
    dlg.GetDlgItemAs<CButton>(IDOK)->Click();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetEndResult(), IDOK);
    // Ending with OK does not set m_bQuit, even after the earlier cancel question.
    EXPECT_FALSE(app.m_bQuit);
    dlg.DestroyWindow();
}

TEST(InstallerWindows, DisconnectChoicesAreExclusiveAndOkWaitsForTheLogger) {
    InstallerFixture f;
    CDriverInstallApp app;
    FakeLogger logger;
    // OpenLoggerAnyDriver will report a logger, so OK is refused while DISCONNECT is chosen.
    logger.present = 1;
    CDlgDisconnWnd dlg(app, logger);
    ASSERT_TRUE(dlg.Create());
    auto* disconnect = dlg.GetDlgItemAs<CButton>(IDC_DISCONNECT);
    auto* abandon = dlg.GetDlgItemAs<CButton>(IDC_ABANDON);
    ASSERT_TRUE(disconnect && abandon);
    EXPECT_EQ(disconnect->GetCheck(), BST_CHECKED);
    EXPECT_EQ(abandon->GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(Visible(dlg, IDCANCEL));
    Shot(dlg, "installer_132_disconn");
    // A logger still answers: the box, the device closed, the dialog stays.
    dlg.GetDlgItemAs<CButton>(IDOK)->Click();
    EXPECT_FALSE(dlg.IsEnded());
    // Refusing still closes the logger devices once.
    EXPECT_EQ(logger.closed, 1);
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, "Please Disconnect USB cable");
    // Escape does not get past the question.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dlg.IsEnded());
    abandon->Click();
    EXPECT_EQ(abandon->GetCheck(), BST_CHECKED);
    EXPECT_EQ(disconnect->GetCheck(), BST_UNCHECKED);
    abandon->Click(); // a checked choice stays checked
    EXPECT_EQ(abandon->GetCheck(), BST_CHECKED);
    // With ABANDON checked, OK ends the dialog even though a logger still answers, and it sets
    // m_bQuit.
    dlg.GetDlgItemAs<CButton>(IDOK)->Click();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_TRUE(app.m_bQuit);
    dlg.DestroyWindow();
}

TEST(InstallerWindows, ExpertToolChoicesAreExclusiveThroughRealClicks) {
    InstallerFixture f;
    f.SetVersion(1, 4, 10); // Windows 98: only the 5.22 choices and CLEAR
    CDriverInstallApp app;
    Detect(app, ExpertTool);
    CDlg_SelectDriverUSBWnd dlg(app);
    ASSERT_TRUE(dlg.Create());
    for (int id : CDlg_SelectDriverUSB::kChoices) {
        // With the fixture at version 1.4.10, only ids 1009, 1020 and 1036 of the choices may be
        // shown, and every choice starts unchecked.
        const bool shown = id == 1009 || id == 1020 || id == 1036;
        EXPECT_EQ(Visible(dlg, id), shown) << id;
        EXPECT_EQ(dlg.GetDlgItemAs<CButton>(id)->GetCheck(), BST_UNCHECKED) << id;
    }
    // Control 1024 is checked on its own, apart from the choice list, and must stay hidden here.
    EXPECT_FALSE(Visible(dlg, 1024));
    // START without a choice: the box, the dialog stays.
    dlg.GetDlgItemAs<CButton>(IDOK)->Click();
    EXPECT_FALSE(dlg.IsEnded());
    ASSERT_EQ(f.boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.boxes.Boxes()[0].text, "NO SELECTION!\nMAKE A SELECTION OR PUSH -EXIT-");
    dlg.GetDlgItemAs<CButton>(1009)->Click();
    dlg.GetDlgItemAs<CButton>(1020)->Click();
    dlg.GetDlgItemAs<CButton>(1020)->Click(); // clicking a checked box leaves it checked
    // After clicking 1009 and then 1020 twice, only 1020 is checked, so the choices behave as one
    // exclusive group.
    for (int id : CDlg_SelectDriverUSB::kChoices)
        EXPECT_EQ(dlg.GetDlgItemAs<CButton>(id)->GetCheck(), id == 1020 ? BST_CHECKED : BST_UNCHECKED) << id;
    dlg.GetDlgItemAs<CButton>(IDOK)->Click();
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetEndResult(), IDOK);
    // Choice 1020 sets m_bInst522_0471 alone, and m_bInst522_11CC stays clear.
    EXPECT_TRUE(app.m_bInst522_0471);
    EXPECT_FALSE(app.m_bInst522_11CC);
    dlg.DestroyWindow();

    // On Windows XP all six choices are offered.
    InstallerFixture xp;
    CDriverInstallApp app2;
    // The second fixture keeps its default version, which the first test shows as Windows XP.
    Detect(app2, ExpertTool);
    CDlg_SelectDriverUSBWnd all(app2);
    ASSERT_TRUE(all.Create());
    for (int id : CDlg_SelectDriverUSB::kChoices)
        EXPECT_TRUE(Visible(all, id)) << id;
    all.GetDlgItemAs<CButton>(1035)->Click();
    Shot(all, "installer_104_expert");
    // Cancel with 1035 checked sets quit and done but leaves m_bInst1001_11CC clear: a checked
    // choice is not applied on cancel.
    all.GetDlgItemAs<CButton>(IDCANCEL)->Click();
    EXPECT_TRUE(app2.m_bQuit && app2.m_bDone);
    EXPECT_FALSE(app2.m_bInst1001_11CC);
    all.DestroyWindow();
}

TEST(InstallerWindows, MaintenanceThenMainDialogInstallsThroughTheWindows) {
    InstallerFixture f;
    f.CreateKey("SOFTWARE\\Microsoft\\Driver Signing");
    // Gives this flow its own single-instance lock, so parallel test processes do not block each
    // other.
    PrivateRuntimeFolder runtime(f);
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    FakeLogger logger;
    // Handlers are used in order. This one answers the maintenance dialog and the next one answers
    // the main dialog, as the Shown() check after InitInstance confirms.
    modal.Add([](CDialog& d) {
        ASSERT_TRUE(Visible(d, IDOK)) << "nothing installed: START is offered";
        d.GetDlgItemAs<CButton>(IDOK)->Click();
        EXPECT_FALSE(d.IsEnded()) << "the dialog closes on the next tick";
        Tick(d);
        EXPECT_TRUE(d.IsEnded());
    });
    modal.Add([&](CDialog& d) {
        EXPECT_FALSE(Visible(d, IDC_LOGVIEW));
        d.GetDlgItemAs<CButton>(IDC_START)->Click();
        EXPECT_TRUE(Visible(d, IDC_LOGVIEW));
        EXPECT_EQ(d.GetDlgItemText(IDC_START), "Finish");
        EXPECT_TRUE(d.GetDlgItem(IDC_START)->IsWindowEnabled());
        EXPECT_FALSE(Visible(d, IDCANCEL));
        EXPECT_EQ(d.GetDlgItemText(IDC_STATUS), "Installation completed succesfully");
        const std::string log = d.GetDlgItemText(IDC_LOGVIEW);
        // The log control's text must equal the page's m_strLog, so the view shows the whole log
        // rather than a part of it.
        EXPECT_EQ(log, static_cast<CDlgDriverInstallWnd&>(d).Page().m_strLog);
        EXPECT_NE(log.find("Qir USB Driver v. 10.01-11CC - Installation completed successfully"),
                  std::string::npos)
            << log;
        // ScrolledLines above zero means the view moved down to follow the log.
        EXPECT_GT(static_cast<CDlgDriverInstallWnd&>(d).ScrolledLines(), 0);
        Tick(d);
        EXPECT_EQ(d.GetDlgItemText(IDC_PROMPT), "    OPERATION  COMPLETED     *** PLEASE restart PC ***");
        Shot(d, "installer_102_main_finished");
        d.GetDlgItemAs<CButton>(IDC_START)->Click();
        EXPECT_TRUE(d.IsEnded());
    });
    CDriverInstallApp app;
    CInstallerWindows windows(logger);
    // InitInstance returns false once both windows have run, and the installation's results are
    // checked after it.
    EXPECT_FALSE(app.InitInstance("", windows, logger));
    EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"IDD_MAINTENANCE", "IDD_DRIVERINSTALL_DIALOG"}));
    EXPECT_TRUE(app.m_bDone);
    EXPECT_TRUE(std::filesystem::exists(UdevRulePath()));
    // rfind(root, 0) == 0 holds only when the rule path starts with the fixture's root; a path
    // such as root + "/etc/..." gives 0.
    EXPECT_EQ(UdevRulePath().rfind(f.root, 0), 0u) << "the rule stays below the system root";
    EXPECT_TRUE(std::filesystem::exists(f.Inf("oem0.inf")));
    // A clean run raises no message boxes.
    EXPECT_TRUE(f.boxes.Boxes().empty());
}

TEST(InstallerWindows, AbandonInTheDisconnectQuestionEndsTheFlow) {
    InstallerFixture f;
    PrivateRuntimeFolder runtime(f);
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    FakeLogger logger;
    // A logger that answers makes the flow ask the disconnect question after the install-type
    // dialog.
    logger.present = 1;
    modal.Add([](CDialog& d) { d.GetDlgItemAs<CButton>(IDOK)->Click(); }); // first installation: START
    modal.Add([](CDialog& d) {
        d.GetDlgItemAs<CButton>(IDC_ABANDON)->Click();
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    CDriverInstallApp app;
    CInstallerWindows windows(logger);
    // With "FROMINSTALL" the flow opens IDD_INSTALLTYPE first. InitInstance returns true on this
    // abandoned path.
    EXPECT_TRUE(app.InitInstance("FROMINSTALL", windows, logger));
    EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"IDD_INSTALLTYPE", "IDD_DISCONN"}));
    EXPECT_TRUE(app.m_bQuit && app.m_bDone);
    // Abandoning before installing writes no udev rule.
    EXPECT_FALSE(std::filesystem::exists(UdevRulePath()));
}

TEST(InstallerWindows, MainDialogHasItsIconAnAboutItemAndShowsTheLastLogLine) {
    InstallerFixture f;
    // Older packages to remove: a log longer than the view.
    for (const char* inf :
         {"WdUsb522.inf", "Wd522_11CC.inf", "WdUsb.inf", "WdUsb503.inf", "USB603_0.inf", "windrvr6.inf"})
        f.Put(f.Inf(inf), "old");
    // The old system files are added beside the INF files, so there is more to remove and more
    // lines in the log.
    for (const char* sys : {"Windrvr.sys", "wdpnp.sys", "wdusb.sys", "windrvr6.sys"})
        f.Put(f.Drv(sys), "old");
    CDriverInstallApp app;
    Detect(app, Maintenance);
    CDlgDriverInstallWnd dlg(app);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.HasIcon());
    for (UINT id : {IDI_ABOUT_ICON, IDI_INSTALLER_ICON}) {
        // Each icon's bytes must decode as an image. A width of 32 scaled to 128 is the fourfold
        // view saved beside the screenshots.
        const std::vector<std::uint8_t> icon = InstallerIcon(id);
        ASSERT_FALSE(icon.empty());
        // Saved four times larger, to look at.
        const QImage image = QImage::fromData(icon.data(), static_cast<int>(icon.size()));
        ASSERT_EQ(image.width(), 32);
        image.scaled(128, 128).save(QString::fromStdString(testsupport::UiOutputFolder() +
                                                           "/installer_icon_" + std::to_string(id) + ".png"));
    }

    // The system menu ends with a separator and the About item (command 16).
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 3);
    // With n items, the last two are the separator (id 0) and About. For n = 3, that is items 1
    // and 2, after one original entry.
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u) << "a separator";
    EXPECT_EQ(menu->GetMenuItemID(n - 1), kIdmAbout);
    EXPECT_EQ(menu->GetMenuString(kIdmAbout, MF_BYCOMMAND), "&Informazioni su Drevix...");
    ScriptedModalDialogs modal;
    ScopedModalRunner scoped(modal);
    modal.Add([](CDialog& about) {
        EXPECT_TRUE(about.HasIcon());
        about.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // Triggers the menu action as a user's pick would, which goes through the same path as the
    // system command sent in the first test.
    menu->FindAction(kIdmAbout, MF_BYCOMMAND)->trigger(); // the user picks the item
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"IDD_ABOUTBOX"});
    // The dialog's own count confirms that one About box came from this single pick.
    EXPECT_EQ(dlg.AboutBoxesShown(), 1);

    // After START the log view shows its last line.
    dlg.GetDlgItemAs<CButton>(IDC_START)->Click();
    auto* log = dlg.GetDlgItemAs<CEdit>(IDC_LOGVIEW);
    ASSERT_NE(log, nullptr);
    // More than 20 lines is taken as longer than the view, which the scroll checks below need.
    ASSERT_GT(log->GetLineCount(), 20) << dlg.GetDlgItemText(IDC_LOGVIEW);
    EXPECT_GT(log->GetFirstVisibleLine(), 0);
    auto* area = qobject_cast<QAbstractScrollArea*>(log->GetSafeHwnd());
    ASSERT_NE(area, nullptr);
    // The scroll bar at its maximum, together with a first visible line above 0, shows the view
    // sits on the log's last line.
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    Tick(dlg);
    Shot(dlg, "installer_102_main_log_end");
    dlg.DestroyWindow();
}
