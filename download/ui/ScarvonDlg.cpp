#include "download/ui/ScarvonDlg.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/DownloadWorker.h"
#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/DialogLook.h"
#include "download/ui/DialogSupport.h"
#include "download/ui/DlgPargaraNew.h"
#include "download/ui/DownloadModeFlags.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"

namespace scarvon {

namespace {

std::atomic<IRunListOpener*> g_pRunListOpener{nullptr};

// The open main dialog, for the instance listener's thread; posted to under the lock.
std::mutex g_mainDlgMutex;
CScarvonDlg* g_pMainDlg = nullptr;
// A bring-forward is posted and not yet handled: requests that come together
// (several starts at once) bring the window forward once.
bool g_bBringForwardPosted = false;
// Private message: bring the main dialog forward (posted by BringMainDialogForward).
constexpr UINT kMsgBringForward = WM_USER + 0x5C1;

void ForgetMainDialog(CScarvonDlg* dlg) {
    std::lock_guard<std::mutex> lock(g_mainDlgMutex);
    if (g_pMainDlg == dlg) {
        g_pMainDlg = nullptr;
        g_bBringForwardPosted = false; // a post to a window that has gone is dropped
    }
}

void ShowNoDownloadWindow() {
    AfxMessageBox("DOWNLOAD WINDOW NOT DETECTED", MB_SYSTEMMODAL | MB_ICONWARNING);
}

// A mount point as /proc/self/mounts writes it ("\040" for a blank ...).
std::string UnescapeMountPath(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string octal = text.substr(i + 1, 3);
            if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

void BringMainDialogForward() {
    std::lock_guard<std::mutex> lock(g_mainDlgMutex);
    if (!g_pMainDlg || g_bBringForwardPosted) return;
    g_bBringForwardPosted = true;
    g_pMainDlg->PostMessage(kMsgBringForward);
}

void SetRunListOpener(IRunListOpener* opener) {
    g_pRunListOpener.store(opener);
}

std::vector<std::string> ListDriveRoots() {
    std::vector<std::string> roots;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point;
        if (!(fields >> device >> point)) continue;
        // Real devices only: a card is a block device (or a fuse mount of one).
        if (device.rfind("/dev/", 0) != 0) continue;
        point = UnescapeMountPath(point);
        if (point.empty() || point.back() != '/') point += '/';
        roots.push_back(point);
    }
    return roots;
}

CScarvonDlg::CScarvonDlg(CWnd* parent) : CDialog("IDD_SCARVON_DIALOG", parent) {
    m_bNormalMode = CurrentModeFlags().normalMode;
    if (g_uMsgOtherInstance == 0) InitScarvonGlobals();
    OnNotification(BN_CLICKED, IDC_LOAD_IMD, [this] { OnLoadImdFile(); });
    OnNotification(BN_CLICKED, IDC_SELECT_MMC, [this] { OnSelectMmc(); });
    OnMessageId(g_uMsgOtherInstance, [this](WPARAM, LPARAM) { return OnInstanceQuery(); });
    OnMessageId(kMsgBringForward, [this](WPARAM, LPARAM) {
        {
            std::lock_guard<std::mutex> lock(g_mainDlgMutex);
            g_bBringForwardPosted = false;
        }
        BringForward();
        return LRESULT(0);
    });
}

CScarvonDlg::~CScarvonDlg() {
    ForgetMainDialog(this);
}

void CScarvonDlg::OnDestroy() {
    ForgetMainDialog(this);
    StopBusy();
}

void CScarvonDlg::BringForward() {
    ++m_nBroughtForward;
    CWnd* front = m_pOpenDialog && m_pOpenDialog->GetSafeHwnd() ? m_pOpenDialog : this;
    if (!front->GetSafeHwnd()) return;
    if (front->IsIconic()) front->ShowWindow(SW_RESTORE);
    front->SetForegroundWindow();
}

INT_PTR CScarvonDlg::RunDownloadDialog(CDialog& dlg) {
    m_pOpenDialog = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_pOpenDialog = nullptr;
    return result;
}

LRESULT CScarvonDlg::OnInstanceQuery() {
    return static_cast<LRESULT>(g_uMsgOtherInstance);
}

BOOL CScarvonDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        // A second start now finds this dialog.
        std::lock_guard<std::mutex> lock(g_mainDlgMutex);
        g_pMainDlg = this;
        g_bBringForwardPosted = false;
    }
    // Icon buttons ("Load IMD File" and "Select MMC" hidden) and the busy bar on static 1015.
    SetupButton(m_btnLoadImd, *this, IDC_LOAD_IMD, 163);
    SetupButton(m_btnCancel, *this, IDCANCEL, 158, true, RGB(220, 0, 0));
    SetupButton(m_btnSelectMmc, *this, IDC_SELECT_MMC, 162);
    m_btnLoadImd.m_bCentreIcon = m_btnCancel.m_bCentreIcon = m_btnSelectMmc.m_bCentreIcon = 0;
    if (CWnd* load = GetDlgItem(IDC_LOAD_IMD)) load->ShowWindow(SW_HIDE);
    if (CWnd* mmc = GetDlgItem(IDC_SELECT_MMC)) mmc->ShowWindow(SW_HIDE);
    if (!m_busyBar.GetSafeHwnd()) m_busyBar.SubclassBar(IDC_STATIC_BUSY, this);
    if (UsesJapaneseUiFont()) ApplyJapaneseUiFont(*this, m_font, {IDC_LOAD_IMD, IDCANCEL, IDC_SELECT_MMC});
    TranslateDownloadDialog(*this, "IDD_SCARVON_DIALOG", "IDD_SCARVON_DIALOG", IDD_SCARVON_DIALOG);
    SetWindowText(DownloadTitle(GetWindowText()));
    StartBusy();
    if (!m_bNormalMode) {
        StopBusy();
        if (CWnd* load = GetDlgItem(IDC_LOAD_IMD)) load->ShowWindow(SW_SHOW);
        return TRUE;
    }
    std::string drive;
    if (FindMarkerDrive(drive)) {
        StopBusy();
        OpenRunList(drive, nullptr);
    } else {
        m_bUsbMode = true;
    }
    SetTimer(kDetectTimer, kDetectPollMs);
    return TRUE;
}

void CScarvonDlg::StartBusy() {
    m_bBusy = true;
    if (m_busyBar.GetSafeHwnd()) m_busyBar.InitAndStart();
}

void CScarvonDlg::StopBusy() {
    m_bBusy = false;
    m_busyBar.Stop();
}

void CScarvonDlg::OnTimer(UINT_PTR id) {
    if (id != kDetectTimer) {
        CDialog::OnTimer(id);
        return;
    }
    m_loggerInfo = tagZOZ_LOGGERINFO();
    KillTimer(kDetectTimer);
    // A download worker that has not ended (one hung in a transfer) still
    // uses the logger device: the search neither closes it nor talks to the
    // logger until the worker is gone, and looks again on the next tick.
    const bool workerGone = WaitForDownloadWorker(0);
    if (workerGone) CloseLoggerDevice();
    if (m_bDone) {
        EndDialog(IDCANCEL);
        return;
    }
    if (!m_bUsbMode) {
        SetTimer(kDetectTimer, kDetectIdleMs);
        return;
    }
    if (!workerGone) {
        SetTimer(kDetectTimer, kDetectPollMs);
        return;
    }
    // The busy flag tells about this search only.
    GetUsbLinkState().busy = 0;
    ++m_nSearches;
    if (!CheckUsbDriver()) {
        NoteLoggerBusy(GetUsbLinkState().busy != 0);
        GetUsbLinkState().busy = 0;
        SetTimer(kDetectTimer, kDetectPollMs);
        return;
    }
    m_bBusySpell = false;
    const DWORD model = ReadLoggerHeader(m_loggerInfo);
    // The download dialog uses the device alone; it opens it again itself.
    CloseLoggerDevice();
    StopBusy();
    if (model == 0) {
        // The device opened but its identification could not be read: the
        // cause is named, as the command line names it, and the program ends.
        m_nLastKind = 0;
        AfxMessageBox(IdentificationFailedText(), MB_SYSTEMMODAL | MB_ICONERROR);
    } else {
        OpenDownloadDialog(GetModelDialogKind(static_cast<LONG>(model)));
    }
    m_bDone = true;
    SetTimer(kDetectTimer, kDetectPollMs);
}

void CScarvonDlg::NoteLoggerBusy(bool busy) {
    // The search goes on silently while the logger stays busy, and the
    // download starts at the first search that finds it free. The box comes
    // from the tick with the timer stopped, so no tick runs under it and
    // Cancel answers as soon as it is closed.
    const bool first = busy && !m_bBusySpell;
    m_bBusySpell = busy;
    if (!first) return;
    AfxMessageBox(AppMessageText("IDS_MSGAPP_LOGGER_BUSY_WAITING",
                                 "Another program is using the logger. The download starts as soon as "
                                 "the logger is free; Cancel stops waiting."),
                  MB_OK | MB_ICONINFORMATION);
}

void CScarvonDlg::OpenDownloadDialog(LONG kind) {
    m_nLastKind = kind;
    switch (kind) {
    case 1: {
        CDlg_PargaraNew dlg;
        dlg.SetLoggerInfo(m_loggerInfo);
        ShowWindow(SW_HIDE);
        RunDownloadDialog(dlg);
        break;
    }
    case 2:
        break;
    case 3: {
        CDlg_PargaraNew dlg;
        dlg.SetNamesFromLogger(1);
        dlg.SetLoggerInfo(m_loggerInfo);
        RunDownloadDialog(dlg);
        break;
    }
    case 4:
        ShowWindow(SW_HIDE);
        RedrawWindow();
        OpenRunList(std::string(), &m_loggerInfo);
        ShowWindow(SW_SHOW);
        RedrawWindow();
        break;
    case 5: {
        CDlg_PargaraNew_KVT dlg;
        dlg.SetNamesFromLogger(0);
        dlg.SetLoggerInfo(m_loggerInfo);
        RunDownloadDialog(dlg);
        break;
    }
    default:
        ShowNoDownloadWindow();
        break;
    }
}

void CScarvonDlg::OnCancelButton() {
    StopBusy();
    m_bDone = true;
    if (!m_bNormalMode) EndDialog(IDCANCEL);
}

void CScarvonDlg::OnLoadImdFile() {
    if (m_bNormalMode) return;
    const std::vector<std::string> chosen = platform::ui::CommonDialogs().GetOpenFileNames(
        this, std::string(), m_strImagePath.empty() ? AppDir() : GetPathFolder(m_strImagePath),
        "File IMD (.imd )|*.imd||", false);
    if (!chosen.empty()) m_strImagePath = chosen.front();
    if (m_strImagePath.empty()) return;
    platform::CopyFile(m_strImagePath, AppFolder() + kImageFileName, false);
    m_loggerInfo = tagZOZ_LOGGERINFO();
    {
        CQirGestioneIMD image;
        if (image.Open(m_strImagePath, CFile::modeRead | CFile::typeBinary) == kImageOk &&
            image.ReadLoggerInfo() == kImageOk)
            m_loggerInfo = image.GetLoggerInfo();
        image.Close();
    }
    const LONG kind = GetModelDialogKind(static_cast<LONG>(m_loggerInfo.ModelCode()));
    m_nLastKind = kind;
    if (kind >= 1 && kind <= 4) {
        CDlg_PargaraNew dlg;
        if (kind != 1) dlg.SetNamesFromLogger(1);
        dlg.SetLoggerInfo(m_loggerInfo);
        if (kind == 1 || kind == 4) ShowWindow(SW_HIDE);
        RunDownloadDialog(dlg);
    } else {
        ShowNoDownloadWindow();
    }
    EndDialog(IDCANCEL);
}

void CScarvonDlg::OnSelectMmc() {
    m_bUsbMode = false;
    StopBusy();
    std::string drive;
    FindMarkerDrive(drive);
    OpenRunList(drive, nullptr);
}

int CScarvonDlg::FindMarkerDrive(std::string& drive) const {
    const std::vector<std::string> roots = m_driveRoots.empty() ? ListDriveRoots() : m_driveRoots;
    for (const std::string& root : roots) {
        if (FileExists(AddTrailingBackslash(root) + "pippo.mmc")) {
            drive = AddTrailingBackslash(root);
            return 1;
        }
    }
    return 0;
}

void CScarvonDlg::OpenRunList(const std::string& source, const tagZOZ_LOGGERINFO* record) {
    if (IRunListOpener* opener = g_pRunListOpener.load())
        opener->OpenRunList(this, source, record);
    else
        ShowNoDownloadWindow();
    m_bDone = true;
}

} // namespace scarvon
