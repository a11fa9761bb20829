#pragma once
// The installer's windows: each dialog is built from its template in
// resources/ui/installer, owns its page (InstallerPages.h, DlgDriverInstall.h)
// and shows the page's state through IInstallPageView. Clicks, timer 22 and
// the check boxes go to the page's handlers; the pages keep all the logic.
#include <string>

#include "installer/DlgDriverInstall.h"
#include "installer/DriverInstallApp.h"
#include "installer/InstallerPages.h"
#include "platform/ui/windows/Dialog.h"

// Registers the installer's dialog templates (generated from resources/ui/installer).
void RegisterInstallerTemplates();

namespace drevix {

// Control ids of the mode dialogs and the disconnect question.
constexpr int IDC_EXPLANATION_TYPE = 1010;  // dialog 133
constexpr int IDC_DISCONNECT = 1037;        // dialog 132
constexpr int IDC_ABANDON = 1034;           // dialog 132
constexpr int IDC_OSLINE = 1038;            // dialog 134
constexpr int IDC_RESTORE = 1039;           // dialog 134
constexpr int IDC_BLINK = 1040;             // dialogs 133, 134
constexpr int IDC_EXPLANATION_MAINT = 1041; // dialog 134
constexpr int IDC_ERASE = 1043;             // dialog 134
// The system command of the main dialog's About item.
constexpr UINT kSysCommandMessage = WM_SYSCOMMAND;
constexpr UINT kIdmAbout = 16;

// A label shows CR LF line ends as plain line breaks.
std::string LabelText(const std::string& text);

// The About box (dialog 100).
class CDlgInstallerAbout : public CDialog {
public:
    CDlgInstallerAbout() : CDialog("IDD_ABOUTBOX") {}
    BOOL OnInitDialog() override;
};

// The main dialog (102).
class CDlgDriverInstallWnd : public CDialog, public IInstallPageView {
public:
    explicit CDlgDriverInstallWnd(CDriverInstallApp& app);
    CDlgDriverInstall& Page() { return m_page; }
    BOOL OnInitDialog() override;
    void OnOK() override { m_page.OnExit(); }
    void OnCancel() override { m_page.OnCancel(); }
    void OnTimer(UINT_PTR id) override;
    void Refresh() override;
    void ScrollLog(int lines) override;
    void SetBlinkTimer(unsigned ms) override;
    void EndDialog(int result) override { CDialog::EndDialog(result); }
    // The lines the log view was last asked to scroll down.
    int ScrolledLines() const { return m_nScrolled; }
    int AboutBoxesShown() const { return m_nAbout; }

private:
    CDlgDriverInstall m_page;
    std::string m_strShownLog; // the log text the view holds
    int m_nScrolled = 0;
    int m_nAbout = 0;
};

// The expert tool (104).
class CDlg_SelectDriverUSBWnd : public CDialog, public IInstallPageView {
public:
    explicit CDlg_SelectDriverUSBWnd(CDriverInstallApp& app);
    CDlg_SelectDriverUSB& Page() { return m_page; }
    BOOL OnInitDialog() override;
    void OnOK() override { m_page.OnStart(); }
    void OnCancel() override { m_page.OnExit(); }
    void Refresh() override;
    void EndDialog(int result) override { CDialog::EndDialog(result); }

private:
    CDlg_SelectDriverUSB m_page;
};

// The disconnect question (132). OK is the only way on: Escape and the
// window's close button do nothing.
class CDlgDisconnWnd : public CDialog, public IInstallPageView {
public:
    CDlgDisconnWnd(CDriverInstallApp& app, ILoggerPresence& logger);
    CDlgDisconn& Page() { return m_page; }
    BOOL OnInitDialog() override;
    void OnOK() override { m_page.OnOK(); }
    void OnCancel() override {}
    void Refresh() override;
    void EndDialog(int result) override { CDialog::EndDialog(result); }

private:
    CDlgDisconn m_page;
};

// The first-installation notice (133).
class CDlgInstallTypeWnd : public CDialog, public IInstallPageView {
public:
    explicit CDlgInstallTypeWnd(CDriverInstallApp& app);
    CDlgInstallType& Page() { return m_page; }
    BOOL OnInitDialog() override;
    void OnOK() override { m_page.OnStart(); }
    void OnCancel() override { m_page.OnCancel(); }
    void OnTimer(UINT_PTR id) override;
    void Refresh() override;
    void SetBlinkTimer(unsigned ms) override { SetTimer(kBlinkTimerId, ms); }
    void EndDialog(int result) override { CDialog::EndDialog(result); }

private:
    CDlgInstallType m_page;
};

// The maintenance dialog (134).
class CDlgMaintenanceWnd : public CDialog, public IInstallPageView {
public:
    CDlgMaintenanceWnd(CDriverInstallApp& app, ILoggerPresence& logger);
    CDlgMaintenance& Page() { return m_page; }
    BOOL OnInitDialog() override;
    void OnOK() override { m_page.OnStart(); }
    void OnCancel() override { m_page.OnCancel(); }
    void OnTimer(UINT_PTR id) override;
    void Refresh() override;
    void SetBlinkTimer(unsigned ms) override { SetTimer(kBlinkTimerId, ms); }
    void EndDialog(int result) override { CDialog::EndDialog(result); }

private:
    CDlgMaintenance m_page;
};

// The flow's dialogs as windows, each shown modally.
class CInstallerWindows : public IInstallerDialogs {
public:
    explicit CInstallerWindows(ILoggerPresence& logger) : m_logger(logger) {}
    void SelectDriverUSB(CDriverInstallApp& app) override;
    void InstallType(CDriverInstallApp& app) override;
    void MaintenanceDialog(CDriverInstallApp& app) override;
    void Disconn(CDriverInstallApp& app) override;
    void DriverInstall(CDriverInstallApp& app) override;

private:
    ILoggerPresence& m_logger;
};

} // namespace drevix
