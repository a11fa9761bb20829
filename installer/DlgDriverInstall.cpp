/*
 * Runs the driver installer's main page: the set-up of its texts and blinking prompt, the START
 * run, the Exit and Cancel buttons, and the work of removing and installing USB driver packages. A
 * START press goes to BeginRun, which must come first because it sets the folders and the log path
 * that every later step uses. It then runs one of three paths: erase, restore, or the chosen
 * packages followed by ReportInstallation. Every step reports through AddLogLine, which feeds both
 * the view's log text and the installation log file, and ReportPackage raises the m_nSuccess and
 * m_nFailure flags that the final status reads. Finish marks the app done, so the next START, Exit
 * or Cancel closes the dialog.
 */
#include "installer/DlgDriverInstall.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "installer/DriverKit.h"
#include "installer/InstallLog.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace drevix {

// Shows the text in an exclamation box with only an OK button; a view that overrides this method
// can report the error in its own way.
void IInstallPageView::ReportFileError(const std::string& text) {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

CDlgDriverInstall::CDlgDriverInstall(CDriverInstallApp& app, IInstallPageView& view)
    : m_app(app), m_view(view) {}

// Maps the app's OS code to a display name; a code outside 3..8 gets the default text, and
// InitInstallPage disables START for exactly that range.
std::string CDlgDriverInstall::OsName() const {
    switch (m_app.m_nOsType) {
    case 3:
        return "Windows 98";
    case 4:
        return "Windows Me";
    case 5:
        return "Windows NT 4";
    case 6:
        return "Windows 2000 / Windows XP";
    case 7:
        return "Windows 2000";
    case 8:
        return "Windows XP";
    default:
        return "Unknwown Operating System";
    }
}

// The selector decides what the blink shows: 1 the start prompt, 2 the final message; with any
// other value (BeginRun uses 0) the prompt text is left as it stands. The first tick comes 100 ms
// after this call.
void CDlgDriverInstall::StartBlink(unsigned char selector) {
    m_nBlinkSelector = selector;
    m_nBlinkPhase = 0;
    m_view.SetBlinkTimer(100);
}

// Resets the success and failure flags and the done flag. The caption comes from the first set
// flag in the order clear, 5.22-0471, 5.22-11CC, 6.03-0471, 10.01-0471, 10.01-11CC, restore. Only
// the clear case sets the START text here.
void CDlgDriverInstall::InitInstallPage() {
    m_nSuccess = m_nFailure = 0;
    m_app.m_bDone = 0;
    m_nBlinkPhase = 0;
    m_nBlinkSelector = 1;
    m_strLogName = kInstallLogNameText;
    m_strSeparator = "/";
    m_strWindowsFolder = platform::TruncateUtf8(platform::WindowsFolder(), 255);
    m_app.m_strInfDir = m_strWindowsFolder + "/inf/";
    m_strStatus = "Close all other applications then click on \"START\" button to begin";
    m_bStatusVisible = true;
    if (m_app.m_bClear) {
        m_strCaption = "   CLEAR   completely  USB  Driver  for :";
        m_strStartText = "START";
    } else if (m_app.m_bInst522_0471) {
        m_strCaption = "   Install   USB Driver 5.22-0471   for :";
    } else if (m_app.m_bInst522_11CC) {
        m_strCaption = "   Install   USB Driver 5.22-11CC   for :";
    } else if (m_app.m_bInst603_0471) {
        m_strCaption = "   Install   USB Driver 6.03-0471   for :";
    } else if (m_app.m_bInst1001_0471) {
        m_strCaption = " Install  Qir USB Driver 10.01-0471 for :";
    } else if (m_app.m_bInst1001_11CC) {
        m_strCaption = " Install  Qir USB Driver 10.01-11CC for :";
    } else if (m_app.m_bRestore) {
        m_strCaption = " Restore old  USB Driver vers. 5.22 for :";
    } else {
        m_strCaption = "     SOMETHING   to   do            for :";
    }
    m_strOsName = OsName();
    // START stays disabled for OS codes that OsName cannot name.
    if (m_app.m_nOsType < 3 || m_app.m_nOsType > 8) m_bStartEnabled = false;
    m_bLogEnabled = false;
    m_bExitVisible = false;
    m_strStartPrompt = "LEAVE DISCONNECTED  ANY  LOGGER  FROM USB";
    StartBlink(1);
    m_view.Refresh();
}

// A two-phase cycle: phase 0 puts the selected text up for 600 ms, and phase 1 clears it
// (selectors 1 and 2 only) for 300 ms. For example, after Finish the final message appears at 100
// ms, disappears at 700 ms and comes back at 1000 ms. Phase 128 is not part of the cycle: it ends
// the dialog at the next tick.
void CDlgDriverInstall::OnBlinkTimer() {
    if (m_nBlinkPhase == 128) {
        m_view.EndDialog(IDOK);
        return;
    }
    if (m_nBlinkPhase != 0) {
        if (m_nBlinkSelector == 1 || m_nBlinkSelector == 2) m_strPrompt.clear();
        m_nBlinkPhase = 0;
        m_view.Refresh();
        m_view.SetBlinkTimer(300);
        return;
    }
    if (m_nBlinkSelector == 1) m_strPrompt = m_strStartPrompt;
    if (m_nBlinkSelector == 2) m_strPrompt = m_strFinalMessage;
    m_nBlinkPhase = 1;
    m_view.Refresh();
    m_view.SetBlinkTimer(600);
}

// Once a run is done, Exit does not close the dialog at once. It sets phase 128, so the next blink
// tick ends the dialog with IDOK. Before that, it asks, and No is the default button.
void CDlgDriverInstall::OnExit() {
    if (m_app.m_bDone) {
        m_nBlinkPhase = 128;
        return;
    }
    if (MessageBox(nullptr, "Do you confirm to EXIT ??", nullptr,
                   MB_SYSTEMMODAL | MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2) == IDYES)
        m_view.EndDialog(IDOK);
}

// Cancel closes at once after a finished run. Otherwise it asks first; only when started from
// setup with no driver installed does it use the long question.
void CDlgDriverInstall::OnCancel() {
    if (m_app.m_bDone) {
        m_view.EndDialog(IDCANCEL);
        return;
    }
    std::string text = "Do you confirm to EXIT ??";
    if (m_app.m_nMode == FromSetup && m_app.m_bNoDriver) text = NoDriverExitQuestion();
    if (MessageBox(nullptr, text, nullptr, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) ==
        IDYES)
        m_view.EndDialog(IDCANCEL);
}

void CDlgDriverInstall::WaitMilliseconds(unsigned ms) {
    Sleep(ms);
}

// Trailing slashes are stripped, but a lone "/" is kept. The older packages' folder is the program
// folder minus its last 7 characters: for example, "/opt/kit/Drivers" (16 characters) gives
// "/opt/kit/". A folder of 7 characters or fewer gives an empty string. The method always returns
// 1.
int CDlgDriverInstall::GetProgramFolder(std::string& folder) {
    // The program folder keeps its case here: file names on this system are case sensitive.
    folder = platform::GetProgramFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_strOlderFolder = folder.size() > 7 ? folder.substr(0, folder.size() - 7) : std::string();
    return 1;
}

// The view gets the text unchanged and the scroll count grows by one. The installation log gets
// the text indented by five spaces, cut to 999 characters, with every carriage return removed.
// m_nLogTexts is 16-bit and wraps after 65535 texts.
void CDlgDriverInstall::AddLogLine(const std::string& text) {
    m_strLog += text;
    ++m_nLogTexts;
    m_view.Refresh();
    m_view.ScrollLog(m_nLogTexts);
    std::string line = "     " + text;
    if (line.size() > 999) line.resize(999);
    std::string noCr;
    for (char c : line)
        if (c != '\r') noCr += c;
    AppendInstallLog(noCr);
}

// action 0, 1 and 2 mean install, update and uninstall, and any other value falls back to install.
// A missing INF file yields 44 without calling the kit. Result 2 (a reboot is needed) is logged
// and turned into success 0. Results 1, 44 and any others are logged and returned unchanged. The
// caption line is skipped for uninstall.
int CDlgDriverInstall::RunDriverInstallKit(const std::string& name, const std::string& infPath, int action,
                                           bool caption) {
    static const char* kActions[] = {"install", "update", "uninstall"};
    const std::string program = GetProgramPath();
    const std::string inf = platform::TruncateUtf8(infPath, 255);
    const std::string log = platform::TruncateUtf8(m_strLogPath, 255);
    const char* argv[6] = {program.c_str(), "-inf",      inf.c_str(),
                           "-log",          log.c_str(), kActions[action >= 0 && action <= 2 ? action : 0]};
    if (caption && action != 2) AddLogLine("   " + name + "\r\n");
    WaitMilliseconds(100);
    int result = platform::PathIsFile(infPath) ? WdregMain(6, argv) : 44;
    if (result == 0) return 0;
    if (result == 1) {
        AddLogLine("     " + name + ": failed trying to install the driver\r\n");
    } else if (result == 2) {
        AddLogLine("     " + name + "\r\nPlease reboot the computer\r\n ");
        AddLogLine("to complete the action\r\n");
        result = 0;
    } else if (result == 44) {
        AddLogLine("     " + name + ":   file not found\r\n");
    } else {
        AddLogLine("     " + name + ": failed trying to install the driver\r\n");
    }
    return result;
}

// Returns 1 when the target already exists (it is not overwritten) or the copy succeeds, and 0
// otherwise. Parent folders are created first, and errors there are ignored. errno is cleared
// before the copy, so a failure that sets no errno reports ENOENT's text.
int CDlgDriverInstall::CopyDriverFile(const std::string& name, const std::string& from,
                                      const std::string& to) {
    AddLogLine("     " + name);
    if (platform::PathIsFile(to)) {
        AddLogLine("\r\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    errno = 0;
    if (platform::CopyFile(from, to, false)) {
        WaitMilliseconds(100);
        AddLogLine("\r\n");
        return 1;
    }
    const std::string err = SystemErrorText(errno ? errno : ENOENT);
    AddLogLine(err.empty() ? "  Unknown error" : "  " + err);
    AddLogLine("\r\n");
    WaitMilliseconds(100);
    return 0;
}

// The two INF files go to the inf folder and the two .sys files to the drivers folder, all taken
// from the older packages' folder. The returned value becomes m_nLastPackageResult.
int CDlgDriverInstall::CopyChainA(const std::string& packageInf) {
    // Each copy only when the one before succeeded.
    const struct {
        std::string name;
        const std::string* folder;
    } files[] = {{"Wd_virtual.inf", &m_app.m_strInfDir},
                 {packageInf, &m_app.m_strInfDir},
                 {"wdpnp.sys", &m_app.m_strDriversDir},
                 {"Windrvr.sys", &m_app.m_strDriversDir}};
    for (const auto& f : files)
        if (!CopyDriverFile(f.name, m_strOlderFolder + f.name, *f.folder + f.name)) return 1;
    return 0;
}

// Family 1 also needs the two .sys files that CopyChainA copies; other families go through the kit
// and only need the INF files. Each missing file is logged, not only the first one.
bool CDlgDriverInstall::OlderPackageComplete() {
    std::vector<std::string> files = {"Wd_virtual.inf", "WdUsb522.inf"};
    if (m_app.m_nOsFamily == 1) files.insert(files.end(), {"wdpnp.sys", "Windrvr.sys"});
    bool complete = true;
    for (const std::string& name : files)
        if (!platform::PathIsFile(m_strOlderFolder + name)) {
            AddLogLine("     " + m_strOlderFolder + name + ":   file not found\r\n");
            complete = false;
        }
    if (!complete) {
        AddLogLine("USB Driver WdUsb522/0471 - Failed trying to install the driver\r\n\r\n");
        m_nFailure = 1;
    }
    return complete;
}

// Only ever sets a flag to 1 and never clears it, so one failed package keeps m_nFailure raised
// for the rest of the run.
void CDlgDriverInstall::ReportPackage(const char* successLine, const char* failureLine) {
    if (m_nLastPackageResult == 0) {
        AddLogLine(successLine);
        m_nSuccess = 1;
    } else {
        AddLogLine(failureLine);
        m_nFailure = 1;
    }
}

// The WdUsb and 6.03-0471 files are removed first. For families other than 1, the virtual device
// is installed only when ProbeWinDriverRootKey returns 0. The result is then the first non-zero of
// the two steps: a device result of 0 and a virtual result of 1 give 1, which counts as a failure.
void CDlgDriverInstall::InstallDriver522For0471(unsigned char family) {
    AddLogLine("Installation of USB Driver Wd522_0471\r\n");
    WaitMilliseconds(100);
    AddLogLine(" Installing files:\r\n");
    DeleteWdUsbFiles(m_app.m_strInfDir, m_app.m_strDriversDir);
    DeleteDriver603Files0471(m_app.m_strInfDir, m_app.m_strDriversDir);
    if (family == 1) {
        m_nLastPackageResult = CopyChainA("WdUsb522.inf");
    } else {
        const int device = RunDriverInstallKit("WdUsb522.inf", m_strOlderFolder + "WdUsb522.inf", 0, true);
        m_nLastPackageResult = device;
        // The virtual device follows; a failure of either step fails the package.
        if (!ProbeWinDriverRootKey()) {
            const int virtualDevice =
                RunDriverInstallKit("Wd_virtual.inf", m_strOlderFolder + "Wd_virtual.inf", 0, true);
            m_nLastPackageResult = device != 0 ? device : virtualDevice;
        }
    }
    ReportPackage("USB Driver WdUsb522/0471 - Installation completed successfully\r\n\r\n",
                  "USB Driver WdUsb522/0471 - Failed trying to install the driver\r\n\r\n");
}

// Only the copy path for family 1 removes the older files first; the kit path installs over
// whatever is there.
void CDlgDriverInstall::InstallDriver522For11CC(unsigned char family) {
    AddLogLine("Installation of USB Driver Wd522_11CC\r\n");
    WaitMilliseconds(100);
    AddLogLine(" Installing files:\r\n");
    if (family == 1) {
        DeleteWdUsbFiles(m_app.m_strInfDir, m_app.m_strDriversDir);
        DeleteDriver603Files0471(m_app.m_strInfDir, m_app.m_strDriversDir);
        m_nLastPackageResult = CopyChainA("Wd522_11CC.inf");
    } else {
        m_nLastPackageResult =
            RunDriverInstallKit("Wd522_11CC.inf", m_strOlderFolder + "Wd522_11CC.inf", 0, true);
    }
    ReportPackage("USB Driver WdUsb522/11CC - Installation completed successfully\r\n\r\n",
                  "USB Driver WdUsb522/11CC - Failed trying to install the driver\r\n\r\n");
}

// Family 1 installs nothing and is reported as a success. Otherwise USB_603_0.inf is installed
// only after Windrvr6.inf succeeded, so the first failing result is the one reported.
void CDlgDriverInstall::InstallDriver603For0471(unsigned char family) {
    AddLogLine("Installation of USB Driver USB_603_0\r\n");
    WaitMilliseconds(100);
    AddLogLine(" Installing files:\r\n");
    if (family == 1) {
        m_nLastPackageResult = 0;
    } else {
        m_nLastPackageResult =
            RunDriverInstallKit("Windrvr6.inf", m_strOlderFolder + "Windrvr6.inf", 0, true);
        if (m_nLastPackageResult == 0) {
            WaitMilliseconds(100);
            m_nLastPackageResult =
                RunDriverInstallKit("USB_603_0.inf", m_strOlderFolder + "USB_603_0.inf", 0, true);
        }
    }
    ReportPackage("USB Driver USB_603_0 - Installation completed successfully\r\n\r\n",
                  "USB Driver USB_603_0 - Failed trying to install the driver\r\n\r\n");
}

// If the registry keys cannot be deleted, nothing is installed and the failure flag is raised;
// InstallChosenPackages then ends the dialog.
void CDlgDriverInstall::InstallDriver1001For0471(unsigned char) {
    if (!DeleteDriverRegistryKeys()) {
        AddLogLine("Qir USB Driver v. 10.01-0471 - Failed trying to CLEAR the driver\r\n\r\n");
        m_nFailure = 1;
        return;
    }
    InstallMakerPackage("0471", "Qir_USBdrv471.inf", &CDlgDriverInstall::DeleteDriver1001Files0471);
}

void CDlgDriverInstall::InstallDriver1001For11CC(unsigned char) {
    InstallMakerPackage("11CC", "Qir_USBdrv11CC.inf", &CDlgDriverInstall::DeleteDriver1001Files11CC);
}

// Every older package's files are removed, then this package's own files through the member
// pointer. The INF is read from the program folder, not from the older packages' folder. The two
// strings built in the ReportPackage call live until the end of that full expression, so their
// pointers stay valid while it runs.
void CDlgDriverInstall::InstallMakerPackage(const std::string& vid, const std::string& infName,
                                            void (CDlgDriverInstall::*deleteOwnFiles)(const std::string&,
                                                                                      const std::string&)) {
    const std::string& inf = m_app.m_strInfDir;
    const std::string& drv = m_app.m_strDriversDir;
    DeleteWdUsbFiles(inf, drv);
    DeleteDriver522Files(inf, drv);
    DeleteDriver603Files0471(inf, drv);
    DeleteDriver603Files11CC(inf, drv);
    (this->*deleteOwnFiles)(inf, drv);
    AddLogLine("Installation of Qir USB Driver 10.01-" + vid + "\r\n");
    AddLogLine(" Installing files:\r\n");
    m_nLastPackageResult =
        RunDriverInstallKit(infName, m_strProgramFolder + m_strSeparator + infName, 0, true);
    const std::string line = "Qir USB Driver v. 10.01-" + vid;
    ReportPackage((line + " - Installation completed successfully\r\n\r\n").c_str(),
                  (line + " - Failed trying to install the driver\r\n\r\n").c_str());
}

// Hides Exit and Cancel and turns START into Finish. Setting the done flag makes the next START,
// Exit or Cancel close the dialog. The blink then switches to the final message.
void CDlgDriverInstall::Finish(const std::string& finalMessage) {
    m_bExitVisible = false;
    m_bCancelVisible = false;
    m_bStartVisible = true;
    m_app.m_bDone = 1;
    m_strStartText = "Finish";
    m_bStartEnabled = true;
    m_strFinalMessage = finalMessage;
    m_view.Refresh();
    StartBlink(2);
}

// The time is read when the button is pressed and passed to BeginRun for the log header. The erase
// path takes precedence over the restore path, and both take precedence over the package installs.
void CDlgDriverInstall::OnStart() {
    const std::time_t now = std::time(nullptr);
    if (m_app.m_bDone) {
        m_view.EndDialog(IDOK);
        return;
    }
    BeginRun(now);
    if (m_app.m_bClear) {
        ClearDrivers();
        return;
    }
    if (m_app.m_bRestore) {
        RestoreOlderDriver();
        return;
    }
    bool packageDue = false;
    if (!InstallChosenPackages(packageDue)) return;
    ReportInstallation(packageDue);
}

// Recomputes the inf and drivers folders and points the installation log at the program folder,
// before any step writes to the log. It also resets the refused-rename flag, so each run starts
// clean. Each header line is cut to 511 characters.
void CDlgDriverInstall::BeginRun(std::time_t now) {
    m_nBlinkPhase = 0;
    m_nBlinkSelector = 0;
    m_view.SetBlinkTimer(100);
    m_strWindowsFolder = platform::TruncateUtf8(platform::WindowsFolder(), 255);
    m_app.m_strInfDir = m_strWindowsFolder + "/inf/";
    m_app.m_strDriversDir = m_strWindowsFolder + "/System32/Drivers/";
    m_bStartEnabled = false;
    m_bLogVisible = true;
    m_bLogEnabled = true;
    m_strStatus.clear();
    m_view.Refresh();

    GetProgramFolder(m_strProgramFolder);
    m_strDriverDelFolder = "DriverDEL/";
    m_strLogPath = platform::TruncateUtf8(m_strProgramFolder + "/" + m_strLogName, 255);
    SetInstallLogPath(m_strLogPath);
    m_renameRefused = false;

    std::tm tm{};
    localtime_r(&now, &tm);
    char when[64];
    // The same layout as asctime, newline included.
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y\n", &tm);
    auto header = [](const std::string& line) { AppendInstallLog(line.substr(0, 511)); };
    header(platform::Format("\r\n\r\n\r\n#########   USB  DRIVER  log from %s\r\n", when));
    header(platform::Format("Detected Operating System: %s\n", OsName().c_str()));
    header(platform::Format("Windows Directory: %s\n", m_strWindowsFolder.c_str()));
}

// The registry comes first: if it fails, or a rename was refused, no file is deleted. The status
// is then shown without calling Finish, so the run is not marked done and START stays disabled.
bool CDlgDriverInstall::DeleteInstalledDrivers() {
    if (!DeleteDriverRegistryKeys() || m_renameRefused) {
        m_strStatus = "Qir USB Driver  - Failed trying to Delete the driver";
        m_view.Refresh();
        return false;
    }
    const std::string& inf = m_app.m_strInfDir;
    const std::string& drv = m_app.m_strDriversDir;
    DeleteWdUsbFiles(inf, drv);
    DeleteDriver522Files(inf, drv);
    DeleteDriver603Files0471(inf, drv);
    DeleteDriver603Files11CC(inf, drv);
    DeleteDriver1001Files0471(inf, drv);
    DeleteDriver1001Files11CC(inf, drv);
    AddLogLine("Delete Driver completed\r\n");
    return true;
}

// Erases every known package's registry keys and files, after asking for confirmation.
void CDlgDriverInstall::ClearDrivers() {
    // The user's No leaves everything as it is and says so.
    if (MessageBox(nullptr, "Do you really want to ERASE all USB FILES ?", nullptr, MB_YESNO) != IDYES) {
        AddLogLine("Delete Driver cancelled\r\n");
        Finish("   OPERATION  CANCELLED");
        return;
    }
    // On failure, DeleteInstalledDrivers has already set the status, so the run stops here.
    if (!DeleteInstalledDrivers()) return;
    m_strStatus =
        m_nFailure ? "Qir USB Driver  - Failed trying to Delete the driver" : "Delete Driver completed";
    m_bStatusVisible = true;
    Finish(m_nFailure ? "   DELETE  DRIVERS  NOT  COMPLETED   *** see Qir_USBinstall.txt ***"
                      : "   DELETE  DRIVERS  COMPLETED     *** PLEASE restart PC ***");
}

// The older package is checked before anything is removed, so a failed check leaves the installed
// drivers in place.
void CDlgDriverInstall::RestoreOlderDriver() {
    if (MessageBox(nullptr, "Do you really want to RESTORE Old Driver 5.22 ?", nullptr, MB_YESNO) != IDYES) {
        AddLogLine("Restore Driver cancelled\r\n");
        Finish("   OPERATION  CANCELLED");
        return;
    }
    // The working drivers are removed only when the old package is there to replace them.
    if (!OlderPackageComplete()) {
        m_strStatus = "Failed trying to install the driver";
        m_bStatusVisible = true;
        Finish("   RESTORE  DRIVER  FAILED     *** see Qir_USBinstall.txt ***");
        return;
    }
    // A failed deletion stops here with the status already set by DeleteInstalledDrivers.
    if (!DeleteInstalledDrivers()) return;
    m_strCaption = "   Retore   USB Driver 5.22-0471   for :";
    InstallDriver522For0471(m_app.m_nOsFamily);
    m_strStatus = m_nFailure ? "Failed trying to install the driver" : "Installation completed succesfully";
    m_bStatusVisible = true;
    m_view.Refresh();
    Finish(m_nFailure ? "   RESTORE  DRIVER  FAILED     *** see Qir_USBinstall.txt ***"
                      : "   RESTORE  DRIVER  COMPLETED     *** PLEASE restart PC ***");
}

// The deletions and the driver-signing setting come before any install. Packages run in a fixed
// order, and packageDue records whether any was chosen. The check after 10.01-0471 also sees
// failures of the packages installed before it in this run, because m_nFailure only accumulates.
// Such a failure closes the dialog and returns false, so no report follows.
bool CDlgDriverInstall::InstallChosenPackages(bool& packageDue) {
    const std::string& inf = m_app.m_strInfDir;
    const std::string& drv = m_app.m_strDriversDir;
    if (m_app.m_bDel522) {
        DeleteWdUsbFiles(inf, drv);
        DeleteDriver522Files(inf, drv);
    }
    if (m_app.m_bDel603) DeleteDriver603Files0471(inf, drv);
    SetDriverSigningPolicy();
    if (m_app.m_bInst522_0471) {
        packageDue = true;
        InstallDriver522For0471(m_app.m_nOsFamily);
        m_view.Refresh();
    }
    if (m_app.m_bInst522_11CC) {
        packageDue = true;
        m_strCaption = "   Install   USB Driver 5.22-11CC   for :";
        InstallDriver522For11CC(m_app.m_nOsFamily);
        m_view.Refresh();
    }
    if (m_app.m_bInst603_0471) {
        packageDue = true;
        InstallDriver603For0471(m_app.m_nOsFamily);
        m_view.Refresh();
    }
    if (m_app.m_bInst1001_0471) {
        packageDue = true;
        InstallDriver1001For0471(m_app.m_nOsFamily);
        m_view.Refresh();
        if (m_nFailure) {
            AfxMessageBox(
                " ABHORT of Qir USB-Driver Installation!\r\n USE \"MAINTENANCE\" Program to Restore USB");
            m_view.EndDialog(IDOK);
            return false;
        }
    }
    if (m_app.m_bInst1001_11CC) {
        packageDue = true;
        m_strCaption = " Install  Qir USB Driver 10.01-11CC for :";
        InstallDriver1001For11CC(m_app.m_nOsFamily);
        m_view.Refresh();
    }
    return true;
}

// The status is chosen as follows. With two packages, one succeeded and one failed (success 1,
// failure 1), the status is "did not completely succeed". With success 0 and failure 1, it is
// "Failed". A run with nothing to install and no failure succeeds. The final message depends only
// on the app's mode.
void CDlgDriverInstall::ReportInstallation(bool packageDue) {
    m_bExitVisible = true;
    m_bStartVisible = false;
    m_bCancelVisible = false;
    m_view.Refresh();
    // A run with only deletions to do succeeds when nothing failed.
    const bool succeeded = (m_nSuccess || !packageDue) && !m_nFailure;
    if (succeeded) {
        m_strStatus = "Installation completed succesfully";
        m_app.m_bDone = 1;
    } else if (!m_nSuccess) {
        m_strStatus = "Failed trying to install the driver";
    } else {
        m_strStatus = "Installation process did not completely succeed";
    }
    m_bStatusVisible = true;
    m_view.Refresh();
    m_view.ScrollLog(20);
    const char* final = m_app.m_nMode == ExpertTool ? "  OPERATION  COMPLETED     *** PLEASE restart PC ***"
                        : m_app.m_nMode == FromSetup
                            ? "  After KESTROM INSTALLATION  RESTART PC then CONNECT USB CABLE"
                            : "    OPERATION  COMPLETED     *** PLEASE restart PC ***";
    Finish(final);
}

} // namespace drevix
