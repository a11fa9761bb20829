/*
 * Binds the installer's pages to real dialog windows. Each window class builds its dialog from a
 * named template, owns a page that holds the state and the logic, and routes button clicks, OK,
 * Cancel and the blink timer to the page's handlers. The page calls back through the view
 * interface (Refresh, ScrollLog, SetBlinkTimer, EndDialog), and Refresh copies the page's texts
 * and visibility flags onto the controls. CInstallerWindows shows each flow dialog modally and
 * passes its logger to the pages that need one.
 */
#include "installer/ui/InstallerWindows.h"

#include <algorithm>

#include "installer/ui/InstallerPictures.h"
#include "platform/Shell.h"

namespace drevix {

namespace {

// A control missing from the template is skipped, so the shared refresh code works for any dialog.
void ShowItem(CWnd& dlg, int id, bool visible) {
    if (CWnd* w = dlg.GetDlgItem(id)) w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

void EnableItem(CWnd& dlg, int id, bool enabled) {
    if (CWnd* w = dlg.GetDlgItem(id)) w->EnableWindow(enabled);
}

// Writes a text only when it differs, so that a blink tick leaves the others alone.
void SetItemText(CWnd& dlg, int id, const std::string& text) {
    if (CWnd* w = dlg.GetDlgItem(id); w && w->GetWindowText() != text) w->SetWindowText(text);
}

// The installer's icon as the dialog's big and small icon.
void SetInstallerIcon(CDialog& dlg) {
    // The same image bytes serve as both the big and the small icon.
    const std::vector<std::uint8_t> icon = InstallerIcon(IDI_INSTALLER_ICON);
    dlg.SetIcon(icon, TRUE);
    dlg.SetIcon(icon, FALSE);
}

} // namespace

BOOL CDlgInstallerAbout::OnInitDialog() {
    CDialog::OnInitDialog();
    // The About box gets only the big icon, and a different image from the other dialogs.
    SetIcon(InstallerIcon(IDI_ABOUT_ICON), TRUE);
    return TRUE;
}

// Drops each CR that is directly followed by LF and keeps lone CRs: "a\r\nb\r" becomes "a\nb\r".
std::string LabelText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// --- Main dialog.

CDlgDriverInstallWnd::CDlgDriverInstallWnd(CDriverInstallApp& app)
    : CDialog("IDD_DRIVERINSTALL_DIALOG"), m_page(app, *this) {
    // Handlers are registered in the constructor, so they are in place before the modal loop
    // starts.
    OnNotification(BN_CLICKED, IDC_START, [this] { m_page.OnStart(); });
    OnMessageId(kSysCommandMessage, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The low four bits of a system command are reserved for the system, so they are masked
        // before comparing; every other command goes to default handling, so move and close keep
        // working.
        if ((wParam & 0xFFF0) != kIdmAbout) return DefWindowProc(kSysCommandMessage, wParam, lParam);
        // Counts the About boxes shown, for AboutBoxesShown.
        ++m_nAbout;
        CDlgInstallerAbout about;
        about.DoModal();
        return 0;
    });
}

BOOL CDlgDriverInstallWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    // The About item in the system menu.
    std::string about;
    // A separator and the About item are appended only when the string loads and is not empty.
    if (LoadInstallerString(IDS_ABOUTBOX, about) && !about.empty())
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, kIdmAbout, about);
        }
    SetInstallerIcon(*this);
    // The page is initialised after the menu and icon are set, and its first Refresh needs the
    // window to exist.
    m_page.InitInstallPage();
    return TRUE;
}

void CDlgDriverInstallWnd::OnTimer(UINT_PTR id) {
    // Other timer ids are ignored; the timer is killed before the page runs, so each arming gives
    // one tick, and the page re-arms through SetBlinkTimer when it wants another.
    if (id != kBlinkTimerId) return;
    KillTimer(kBlinkTimerId);
    m_page.OnBlinkTimer();
}

void CDlgDriverInstallWnd::Refresh() {
    // The page may call Refresh while the window does not exist, and then nothing is touched.
    if (!IsWindow()) return;
    SetItemText(*this, IDC_OSNAME, m_page.m_strOsName);
    SetItemText(*this, IDC_STATUS, m_page.m_strStatus);
    SetItemText(*this, IDC_PROMPT, LabelText(m_page.m_strPrompt));
    SetItemText(*this, IDC_PACKAGE_CAPTION, m_page.m_strCaption);
    SetItemText(*this, IDC_START, m_page.m_strStartText);
    // Comparing with a cached copy instead of reading the control back keeps a long log from being
    // rewritten on each refresh.
    if (m_page.m_strLog != m_strShownLog) {
        m_strShownLog = m_page.m_strLog;
        if (CWnd* log = GetDlgItem(IDC_LOGVIEW)) log->SetWindowText(m_strShownLog);
    }
    ShowItem(*this, IDC_START, m_page.m_bStartVisible);
    EnableItem(*this, IDC_START, m_page.m_bStartEnabled);
    ShowItem(*this, IDOK, m_page.m_bExitVisible);
    // The exit button's enabled state follows its visibility.
    EnableItem(*this, IDOK, m_page.m_bExitVisible);
    ShowItem(*this, IDCANCEL, m_page.m_bCancelVisible);
    ShowItem(*this, IDC_LOGVIEW, m_page.m_bLogVisible);
    EnableItem(*this, IDC_LOGVIEW, m_page.m_bLogEnabled);
    ShowItem(*this, IDC_STATUS, m_page.m_bStatusVisible);
}

void CDlgDriverInstallWnd::ScrollLog(int lines) {
    // Remembers the request for ScrolledLines, even when there is no log control.
    m_nScrolled = lines;
    // A new text puts the view back at its first line: scrolling down by the
    // count of texts, and never less than the lines there are, shows the last line.
    if (auto* log = GetDlgItemAs<CEdit>(IDC_LOGVIEW)) log->LineScroll(std::max(lines, log->GetLineCount()));
}

void CDlgDriverInstallWnd::SetBlinkTimer(unsigned ms) {
    // The timer is armed only while the window exists, unlike the inline SetBlinkTimer of the
    // other dialogs.
    if (IsWindow()) SetTimer(kBlinkTimerId, ms);
}

// --- Expert tool.

CDlg_SelectDriverUSBWnd::CDlg_SelectDriverUSBWnd(CDriverInstallApp& app)
    : CDialog("IDD_SELECTDRIVERUSB"), m_page(app, *this) {
    // One handler per choice, capturing its id, so the page learns which box was clicked.
    for (int id : CDlg_SelectDriverUSB::kChoices)
        OnNotification(BN_CLICKED, id, [this, id] { m_page.OnChoice(id); });
}

BOOL CDlg_SelectDriverUSBWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetInstallerIcon(*this);
    m_page.OnInitDialog();
    return TRUE;
}

void CDlg_SelectDriverUSBWnd::Refresh() {
    if (!IsWindow()) return;
    for (int id : CDlg_SelectDriverUSB::kChoices) {
        ShowItem(*this, id, m_page.IsVisible(id));
        // Each refresh sets every box's check from the page, so the page alone decides the state.
        if (auto* box = GetDlgItemAs<CButton>(id))
            box->SetCheck(m_page.IsChecked(id) ? BST_CHECKED : BST_UNCHECKED);
    }
}

// --- Disconnect question.

CDlgDisconnWnd::CDlgDisconnWnd(CDriverInstallApp& app, ILoggerPresence& logger)
    : CDialog("IDD_DISCONN"), m_page(app, *this, logger) {
    // Both answers go to the same page handler with their id.
    for (int id : {IDC_DISCONNECT, IDC_ABANDON})
        OnNotification(BN_CLICKED, id, [this, id] { m_page.OnChoice(id); });
}

BOOL CDlgDisconnWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetInstallerIcon(*this);
    m_page.OnInitDialog();
    return TRUE;
}

void CDlgDisconnWnd::Refresh() {
    if (!IsWindow()) return;
    // Each box mirrors its page flag on every refresh.
    if (auto* b = GetDlgItemAs<CButton>(IDC_DISCONNECT))
        b->SetCheck(m_page.m_bDisconnect ? BST_CHECKED : BST_UNCHECKED);
    if (auto* b = GetDlgItemAs<CButton>(IDC_ABANDON))
        b->SetCheck(m_page.m_bAbandon ? BST_CHECKED : BST_UNCHECKED);
}

// --- First-installation notice.

CDlgInstallTypeWnd::CDlgInstallTypeWnd(CDriverInstallApp& app)
    : CDialog("IDD_INSTALLTYPE"), m_page(app, *this) {}

BOOL CDlgInstallTypeWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetInstallerIcon(*this);
    m_page.OnInitDialog();
    return TRUE;
}

void CDlgInstallTypeWnd::OnTimer(UINT_PTR id) {
    if (id != kBlinkTimerId) return;
    KillTimer(kBlinkTimerId);
    m_page.OnTimer();
}

void CDlgInstallTypeWnd::Refresh() {
    if (!IsWindow()) return;
    SetItemText(*this, IDC_EXPLANATION_TYPE, m_page.m_strExplanation);
    // The blink label shows the prompt's current text, with CR LF turned into plain line breaks.
    SetItemText(*this, IDC_BLINK, LabelText(m_page.m_prompt.shown));
}

// --- Maintenance dialog.

CDlgMaintenanceWnd::CDlgMaintenanceWnd(CDriverInstallApp& app, ILoggerPresence& logger)
    : CDialog("IDD_MAINTENANCE"), m_page(app, *this, logger) {
    OnNotification(BN_CLICKED, IDC_RESTORE, [this] { m_page.OnRestore(); });
    OnNotification(BN_CLICKED, IDC_ERASE, [this] { m_page.OnErase(); });
}

BOOL CDlgMaintenanceWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    SetInstallerIcon(*this);
    m_page.OnInitDialog();
    return TRUE;
}

void CDlgMaintenanceWnd::OnTimer(UINT_PTR id) {
    if (id != kBlinkTimerId) return;
    KillTimer(kBlinkTimerId);
    m_page.OnTimer();
}

void CDlgMaintenanceWnd::Refresh() {
    if (!IsWindow()) return;
    SetItemText(*this, IDC_OSLINE, m_page.m_strOsLine);
    SetItemText(*this, IDC_EXPLANATION_MAINT, m_page.m_strExplanation);
    SetItemText(*this, IDC_BLINK, LabelText(m_page.m_prompt.shown));
    // Here the OK button is START, and its visibility follows the page's flag.
    ShowItem(*this, IDOK, m_page.m_bStartVisible);
    ShowItem(*this, IDC_RESTORE, m_page.m_bRestoreVisible);
    ShowItem(*this, IDC_ERASE, m_page.m_bEraseVisible);
}

// --- The flow's dialogs.

void CInstallerWindows::SelectDriverUSB(CDriverInstallApp& app) {
    // Each call builds a fresh window and page; DoModal returns once the page ends the dialog, and
    // the results remain in app.
    CDlg_SelectDriverUSBWnd dlg(app);
    dlg.DoModal();
}

void CInstallerWindows::InstallType(CDriverInstallApp& app) {
    CDlgInstallTypeWnd dlg(app);
    dlg.DoModal();
}

void CInstallerWindows::MaintenanceDialog(CDriverInstallApp& app) {
    CDlgMaintenanceWnd dlg(app, m_logger);
    dlg.DoModal();
}

void CInstallerWindows::Disconn(CDriverInstallApp& app) {
    CDlgDisconnWnd dlg(app, m_logger);
    dlg.DoModal();
}

void CInstallerWindows::DriverInstall(CDriverInstallApp& app) {
    CDlgDriverInstallWnd dlg(app);
    dlg.DoModal();
}

} // namespace drevix
