#pragma once
// The main dialog's page and its install engine: the START sequences (erase,
// restore, the normal deletions and package installs), the log view and the
// installation log, the kit calls, and the clean-up of old driver files,
// copied INF files and device registrations. The page keeps the dialog's bound
// texts and control states; a window (or a test) shows them through
// IInstallPageView.
#include <cstdint>
#include <ctime>
#include <string>

#include "installer/DriverInstallApp.h"
#include "platform/Registry.h"

namespace drevix {

// Control ids of the main dialog.
constexpr int IDC_OSNAME = 1001;
constexpr int IDC_START = 1002;
constexpr int IDC_LOGVIEW = 1003;
constexpr int IDC_STATUS = 1005;
constexpr int IDC_PROMPT = 1011;
constexpr int IDC_PACKAGE_CAPTION = 1025;
constexpr int kBlinkTimerId = 22;

// What a window does with the page's state.
class IInstallPageView {
public:
    virtual ~IInstallPageView() = default;
    // The bound texts or a control's state changed: show them now.
    virtual void Refresh() {}
    // The log view got `lines` more texts: scroll down that many lines.
    virtual void ScrollLog(int lines) { (void)lines; }
    // Arms timer 22 after `ms` milliseconds.
    virtual void SetBlinkTimer(unsigned ms) { (void)ms; }
    // Closes the dialog with IDOK or IDCANCEL.
    virtual void EndDialog(int result) { (void)result; }
    // The file-error box of a refused rename.
    virtual void ReportFileError(const std::string& text);
};

class CDlgDriverInstall {
public:
    CDlgDriverInstall(CDriverInstallApp& app, IInstallPageView& view);

    // Bound texts and control states.
    std::string m_strOsName;  // 1001
    std::string m_strLog;     // 1003
    std::string m_strStatus;  // 1005
    std::string m_strPrompt;  // 1011, as the blinking shows it
    std::string m_strCaption; // 1025
    std::string m_strStartText = "START";
    std::string m_strFinalMessage;
    std::string m_strStartPrompt;
    unsigned char m_nBlinkPhase = 0;
    unsigned char m_nBlinkSelector = 0;
    bool m_bStartEnabled = true, m_bStartVisible = true;
    bool m_bExitVisible = false, m_bCancelVisible = true; // Exit is hidden until the normal START shows it
    bool m_bLogEnabled = true, m_bLogVisible = false,
         m_bStatusVisible = true; // the log view shows from START on
    std::uint16_t m_nLogTexts = 0;

    // Engine fields.
    int m_nLastPackageResult = 0;
    int m_nLastCopyResult = 0;
    int m_nSuccess = 0;
    int m_nFailure = 0;
    std::string m_strProgramFolder;
    std::string m_strDriverDelFolder = "DriverDEL/";
    std::string m_strOlderFolder;
    std::string m_strLogName = kInstallLogNameText;
    std::string m_strSeparator = "/";
    std::string m_strWindowsFolder;
    std::string m_strLogPath;

    static constexpr const char* kInstallLogNameText = "Qir_USBinstall.txt";

    // Page set-up (from the dialog's initialisation).
    void InitInstallPage();
    // The blinking prompt's timer tick.
    void OnBlinkTimer();
    // Buttons.
    void OnStart();
    void OnExit();   // IDOK
    void OnCancel(); // IDCANCEL

    // Log view and installation log.
    void AddLogLine(const std::string& text);
    int RunDriverInstallKit(const std::string& name, const std::string& infPath, int action, bool caption);

    // Packages.
    void InstallDriver522For0471(unsigned char family);
    void InstallDriver522For11CC(unsigned char family);
    void InstallDriver603For0471(unsigned char family);
    void InstallDriver1001For0471(unsigned char family);
    void InstallDriver1001For11CC(unsigned char family);
    int CopyDriverFile(const std::string& name, const std::string& from, const std::string& to);
    int GetProgramFolder(std::string& folder);
    void WaitMilliseconds(unsigned ms);

    // Clean-up.
    void DeleteWdUsbFiles(const std::string& infDir, const std::string& drvDir);
    void DeleteDriver522Files(const std::string& infDir, const std::string& drvDir);
    void DeleteDriver603Files0471(const std::string& infDir, const std::string& drvDir);
    void DeleteDriver603Files11CC(const std::string& infDir, const std::string& drvDir);
    void DeleteDriver1001Files0471(const std::string& infDir, const std::string& drvDir);
    void DeleteDriver1001Files11CC(const std::string& infDir, const std::string& drvDir);
    int DeleteDriverFile(const std::string& path);
    void ScanOemInfFiles(int kind, const std::string& infDir);
    void DeleteOemInfCopies(int kind, const std::string& path);
    int DeleteDriverRegistryKeys();
    // false when the rename was refused (the START run then stops).
    bool RenameRemovalInf(const std::string& path, int mode);
    int CountVid0471Keys();
    int ProbeWinDriverRootKey();

    // Whether the oem INF bytes qualify for a kind (the scan of DeleteOemInfCopies).
    static bool OemInfQualifies(int kind, const std::string& bytes);

private:
    // The four copies of an older package on Windows 98 and Me: 0 when all succeeded, else 1.
    int CopyChainA(const std::string& packageInf);
    // Whether the older packages' folder holds the 5.22 package for 0x0471 the
    // restore installs; when not, logs what is missing and sets the failure flag.
    bool OlderPackageComplete();
    // The package's result line, and the success or the failure flag.
    void ReportPackage(const char* successLine, const char* failureLine);
    // The maker's 10.01 package for one vendor id: the older packages' files and
    // its own removed, then the kit install of its INF from the program folder.
    void InstallMakerPackage(const std::string& vid, const std::string& infName,
                             void (CDlgDriverInstall::*deleteOwnFiles)(const std::string&,
                                                                       const std::string&));
    void Finish(const std::string& finalMessage);
    // The phases of a START run: the dialog, the folders and the log's
    // header; then the erase, the restore or the chosen packages (false when
    // a failed 10.01-0471 install ended the dialog); then the final report.
    void BeginRun(std::time_t now);
    // The registry keys, then every package's files; false (with the status
    // shown) when the keys stay or a rename was refused.
    bool DeleteInstalledDrivers();
    void ClearDrivers();
    void RestoreOlderDriver();
    bool InstallChosenPackages(bool& packageDue);
    void ReportInstallation(bool packageDue);
    void StartBlink(unsigned char selector);
    std::string OsName() const;

    CDriverInstallApp& m_app;
    IInstallPageView& m_view;
    bool m_renameRefused = false; // a refused rename ends the current START run
};

// The long question shown when leaving before any driver is installed.
std::string NoDriverExitQuestion();

// Deletes a registry key and notes it in the log: 1 when it existed and was deleted.
int DeleteRegistryKey(HKEY root, const std::string& keyName);
// The driver-signing setting written before installs, in the emulated registry.
void SetDriverSigningPolicy();

} // namespace drevix
