#pragma once
// The download program's main dialog (template 102, "Download"): waits for a
// logger, polling the USB device every 500 ms (timer 32165), and opens the
// download dialog the logger's model asks for; when that closes, the main
// dialog closes and the program ends. In recovery mode it offers "Load IMD
// File" instead. A memory card whose root holds "pippo.mmc" opens the run
// list on that card.
#include <functional>
#include <string>
#include <vector>

#include "download/link/LoggerInfo.h"
#include "download/ui/TqBusyProgressCtrl.h"
#include "download/ui/XButton_Zkt.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace scarvon {

constexpr int IDD_SCARVON_DIALOG = 102;
constexpr int IDC_LOAD_IMD = 1000;
constexpr int IDC_STATIC_LOOKING = 1001;
constexpr int IDC_SELECT_MMC = 1013;
constexpr int IDC_STATIC_BUSY = 1015;
constexpr UINT kDetectTimer = 32165;
constexpr UINT kDetectPollMs = 500;
constexpr UINT kDetectIdleMs = 1000;

class CScarvonDlg;

// The run list dialog (models of dialog kind 4 and memory cards) as the main
// dialog opens it: on a source path (a card's root, or empty for the logger on
// USB), with the logger's record or none. The opener runs the dialog through
// the main dialog's RunDownloadDialog (owner null: on its own). Installed by
// the program; without one the main dialog says that no download window fits.
class IRunListOpener {
public:
    virtual ~IRunListOpener() = default;
    virtual INT_PTR OpenRunList(CScarvonDlg* owner, const std::string& source,
                                const tagZOZ_LOGGERINFO* record) = 0;
};
void SetRunListOpener(IRunListOpener* opener);

// The roots of the drives a memory card may sit in: the mount points of the
// machine's file systems (real devices only).
std::vector<std::string> ListDriveRoots();

// Brings the running main dialog forward: the running copy's answer to the
// instance message of a second start. Any thread; the dialog does it on the
// interface thread. Nothing happens while no main dialog is open.
void BringMainDialogForward();

class CScarvonDlg : public CDialog {
public:
    explicit CScarvonDlg(CWnd* parent = nullptr);
    ~CScarvonDlg() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override { OnCancelButton(); }
    void OnDestroy() override;

    void OnCancelButton();
    void OnLoadImdFile();
    void OnSelectMmc();
    LRESULT OnInstanceQuery();
    // Restores and raises the window the user works in: the download dialog
    // this dialog opened while it runs, else this dialog.
    void BringForward();
    int BroughtForwardCount() const { return m_nBroughtForward; }
    // 1 and the first drive root holding "pippo.mmc"; else 0.
    int FindMarkerDrive(std::string& drive) const;
    void OpenRunList(const std::string& source, const tagZOZ_LOGGERINFO* record);
    // Runs a download dialog (or the run list) modally over this one, as the
    // window a second start brings forward.
    INT_PTR RunDownloadDialog(CDialog& dlg);

    // The drive roots FindMarkerDrive looks at (ListDriveRoots by default).
    void SetDriveRoots(std::vector<std::string> roots) { m_driveRoots = std::move(roots); }
    const tagZOZ_LOGGERINFO& LoggerInfo() const { return m_loggerInfo; }
    bool IsDone() const { return m_bDone; }
    bool IsUsbMode() const { return m_bUsbMode; }
    bool IsBusy() const { return m_bBusy; }
    const CQirProgressCtrl& BusyBar() const { return m_busyBar; }
    // The dialog kind the last found logger (or loaded image) asked for; -1 none yet.
    LONG LastDialogKind() const { return m_nLastKind; }
private:
    friend struct ScarvonDlgTestAccess;

    void StartBusy();
    void StopBusy();
    // Opens the download dialog of a dialog kind (the table of the USB road).
    void OpenDownloadDialog(LONG kind);
    // After a search that found no logger to open: the first search of a
    // busy spell tells the user that another program holds the logger.
    void NoteLoggerBusy(bool busy);

    std::string m_strImagePath;
    tagZOZ_LOGGERINFO m_loggerInfo;
    bool m_bDone = false;
    CFont m_font;
    XButton_Zkt m_btnLoadImd, m_btnCancel, m_btnSelectMmc;
    CQirProgressCtrl m_busyBar;
    bool m_bUsbMode = false;
    bool m_bBusy = false;
    bool m_bNormalMode = true;
    LONG m_nLastKind = -1;
    CWnd* m_pOpenDialog = nullptr; // the download dialog running modally over this one
    int m_nBroughtForward = 0;
    int m_nSearches = 0;        // searches for a logger on USB so far (one per detection tick)
    bool m_bBusySpell = false; // the logger is held by another program since the last search that told it
    std::vector<std::string> m_driveRoots;
};

} // namespace scarvon
