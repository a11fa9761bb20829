/*
 * Runs a logger download and saves it as a test. The constructor reads the mode flags, tries to
 * open the tests database (keeping the refusal in m_dbRefusal) and binds the progress and result
 * messages the download posts. OnInitDialog proposes a time-stamped name beside the last run file
 * and fills the four lookup boxes; in normal mode it starts the download, and in other modes the
 * data counts as ready from the start. Progress messages update the percentage, the result message
 * enables saving or ends the dialog, and OK or Save writes the run file and may clear the logger
 * memory. OK and Cancel leave through EndWith, which stops the timers and closes the database.
 */
#include "download/ui/DlgPargaraNew.h"

#include "download/foundations/PathHelpers.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/LoggerProtocol.h"
#include "download/link/UsbTransport.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunFileNames.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/ui/DialogLook.h"
#include "download/ui/DialogSupport.h"
#include "download/ui/DlgClearMemoryReq.h"
#include "download/ui/DlgModifTabDB.h"
#include "download/ui/DownloadModeFlags.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Seams.h"

namespace scarvon {

namespace {

// Maps the lookup to the table name that CDlg_ModifTabDB::SetTable accepts; any other value gives
// an empty name, which leaves the editor without a table, so it cancels.
const char* TableNameOf(LookupTable table) {
    switch (table) {
    case kLookupVehicles:
        return "TAB_VEICOLI";
    case kLookupDrivers:
        return "TAB_PILOTI";
    case kLookupChampionships:
        return "TAB_CAMPIONATI";
    case kLookupTracks:
        return "TAB_PISTE";
    default:
        return "";
    }
}

std::string FolderOf(const std::string& path) {
    std::string drive, folder, title, extension;
    SplitPath(path, drive, folder, title, extension);
    return drive + folder;
}

std::string TitleOf(const std::string& path) {
    std::string drive, folder, title, extension;
    SplitPath(path, drive, folder, title, extension);
    return title;
}

// A failed download named as the command line names it.
std::string DownloadFaultText(LONG code) {
    return DownloadEndedText(code, kDownloadStopWaitMs);
}

} // namespace

CDlg_PargaraNew::CDlg_PargaraNew(CWnd* parent) : CDialog("IDD_PARGARA_NEW", parent) {
    const DownloadModeFlags flags = CurrentModeFlags();
    m_bNormalMode = flags.normalMode;
    m_bDoNotErase = flags.doNotErase;
    // Outside normal mode there is nothing to download, so the data counts as ready from the
    // start.
    if (!m_bNormalMode) m_process.m_bDataReady = TRUE;
    if (flags.fromKx) m_db.SetDbName("ZozTest_DB_20000");
    // Without it the dialog downloads all the same; its save is refused.
    OpenTestsDbForSave(m_db, m_dbRefusal);
    // The message ids are set up on first use, so the two OnMessageId bindings below get real ids.
    if (g_uMsgScaricoUpdate == 0) InitScarvonGlobals();
    OnMessageId(g_uMsgScaricoUpdate, [this](WPARAM w, LPARAM l) { return OnDownloadUpdate(w, l); });
    OnMessageId(g_uMsgScaricoResult, [this](WPARAM w, LPARAM) { return OnDownloadResult(w); });
    OnNotification(EN_CHANGE, IDC_EDIT_NAME, [this] { OnChangeName(); });
    // EN_UPDATE comes before the edit is redrawn, so refused path characters are removed before
    // they show.
    OnNotification(EN_UPDATE, IDC_EDIT_PATH, [this] { FilterPathText(m_editPath); });
    OnNotification(EN_CHANGE, IDC_EDIT_PATH, [this] { OnChangePath(); });
    OnNotification(EN_KILLFOCUS, IDC_EDIT_PATH, [this] { OnKillFocusPath(); });
    OnNotification(EN_KILLFOCUS, IDC_EDIT_COMMENTS, [this] { UpdateData(TRUE); });
    OnNotification(BN_CLICKED, IDC_BROWSE, [this] { OnBrowse(); });
    OnNotification(BN_CLICKED, IDC_SAVE, [this] { SaveTest(); });
    // The load button has no action; OnInitDialog hides it.
    OnNotification(BN_CLICKED, IDC_LOAD_IMD_223, [] {});
    OnNotification(BN_CLICKED, IDC_MODIFY_VEHICLE, [this] { OnAddModify(kLookupVehicles); });
    OnNotification(BN_CLICKED, IDC_MODIFY_TRACK, [this] { OnAddModify(kLookupTracks); });
    OnNotification(BN_CLICKED, IDC_MODIFY_DRIVER, [this] { OnAddModify(kLookupDrivers); });
    OnNotification(BN_CLICKED, IDC_MODIFY_CHAMPIONSHIP, [this] { OnAddModify(kLookupChampionships); });
    OnNotification(CBN_SELCHANGE, IDC_COMBO_CHAMPIONSHIP, [this] { ReadSelections(); });
    OnNotification(CBN_SELCHANGE, IDC_COMBO_DRIVER, [this] { ReadSelections(); });
    OnNotification(CBN_SELCHANGE, IDC_COMBO_TRACK, [this] { ReadSelections(); });
    OnNotification(CBN_SELCHANGE, IDC_COMBO_VEHICLE, [this] { ReadSelections(); });
}

CDlg_PargaraNew::~CDlg_PargaraNew() {
    // A dialog destroyed with its download still running stops it first (bounded).
    if (m_process.IsRunning()) m_process.CancelDownload();
    CloseDb();
}

// DDX_Control attaches the members on the first exchange; DDX_Text moves the five strings in the
// direction UpdateData's argument gives.
void CDlg_PargaraNew::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_EDIT_PATH, m_editPath);
    DDX_Control(pDX, IDC_EDIT_NAME, m_editName);
    DDX_Control(pDX, IDC_EDIT_COMMENTS, m_editComments);
    DDX_Control(pDX, IDC_CHECK_CLEAR, m_checkClear);
    DDX_Control(pDX, IDC_PROGRESS1, m_progress);
    DDX_Control(pDX, IDC_COMBO_VEHICLE, m_listVehicle);
    DDX_Control(pDX, IDC_COMBO_TRACK, m_listTrack);
    DDX_Control(pDX, IDC_COMBO_DRIVER, m_listDriver);
    DDX_Control(pDX, IDC_COMBO_CHAMPIONSHIP, m_listChampionship);
    DDX_Text(pDX, IDC_EDIT_COMMENTS, m_strComments);
    DDX_Text(pDX, IDC_EDIT_NAME, m_strName);
    DDX_Text(pDX, IDC_STATIC_PERCENT, m_strPercent);
    DDX_Text(pDX, IDC_STATIC_PROGRESS, m_strProgress);
    DDX_Text(pDX, IDC_EDIT_PATH, m_strPath);
}

// Any table other than the three named falls to the track box, kLookupNone included.
CComboBox& CDlg_PargaraNew::ListOf(LookupTable table) {
    switch (table) {
    case kLookupVehicles:
        return m_listVehicle;
    case kLookupDrivers:
        return m_listDriver;
    case kLookupChampionships:
        return m_listChampionship;
    default:
        return m_listTrack;
    }
}

BOOL CDlg_PargaraNew::OnInitDialog() {
    CDialog::OnInitDialog(); // attaches the controls (the strings are still empty)
    // No erase has been done for this dialog yet; ClearLoggerMemory checks this flag.
    m_nMemoryCleared = 0;

    // The download settings: names, and the last run file beside which the new one goes.
    m_choices = ReadInitialChoices(m_db.IsOpen() ? &m_db : nullptr, m_loggerInfo.LoggerId(), AppFolder());
    std::string lastRun;
    CQirGestioneINI::ReadLastZozFile(lastRun, AppDir() + "/DATA/NEW.ZOZ", TRUE, AppFolder());
    // Only the last run file's folder is kept, as the target folder for the new file.
    m_strTargetFolder = FolderOf(lastRun);
    // The default name is a local time stamp, so each download proposes its own file title.
    m_strName = platform::FormatLocalTime(platform::Clock().NowSeconds(), "test_%Y%b%d_%I%M%S%p");
    m_strPath = m_strTargetFolder + m_strName + ".zoz";
    m_strComments.clear();
    m_editName.SetLimitBytes(kNameChars);
    m_editComments.SetLimitBytes(kCommentChars);

    // Icon buttons: OK on green, Cancel on red, both with white text.
    SetupButton(m_btnOk, *this, IDOK, 172, true, RGB(0, 175, 0));
    SetupButton(m_btnCancel, *this, IDCANCEL, 158, true, RGB(220, 0, 0));
    SetupButton(m_btnBrowse, *this, IDC_BROWSE, 162);
    SetupButton(m_btnLoadImd, *this, IDC_LOAD_IMD_223, 162);
    SetupButton(m_btnSave, *this, IDC_SAVE, 163);
    SetupButton(m_btnVehicle, *this, IDC_MODIFY_VEHICLE, 159);
    SetupButton(m_btnTrack, *this, IDC_MODIFY_TRACK, 159);
    SetupButton(m_btnDriver, *this, IDC_MODIFY_DRIVER, 159);
    SetupButton(m_btnChampionship, *this, IDC_MODIFY_CHAMPIONSHIP, 159);
    if (UsesJapaneseUiFont())
        ApplyJapaneseUiFont(*this, m_font,
                            {IDC_EDIT_PATH, IDC_EDIT_NAME, IDC_EDIT_COMMENTS, IDOK, IDCANCEL, IDC_BROWSE,
                             IDC_SAVE, IDC_LOAD_IMD_223, IDC_MODIFY_VEHICLE, IDC_MODIFY_TRACK,
                             IDC_MODIFY_DRIVER, IDC_MODIFY_CHAMPIONSHIP});
    TranslateDownloadDialog(*this, "IDD_PARGARA_NEW", "IDD_PARGARA_NEW", IDD_PARGARA_NEW);
    SetWindowText(DownloadTitle(GetWindowText(), RecoverWord()));

    // Clear is checked unless the mode forbids erasing; the box is read again when the test is
    // saved.
    m_checkClear.SetCheck(m_bDoNotErase ? 0 : 1);
    // OK and Save start disabled; the success result, a name change or a browse enables them once
    // data is ready.
    EnableSave(false);
    if (CWnd* save = GetDlgItem(IDC_SAVE)) save->ShowWindow(SW_HIDE);
    m_progress.SetRange(0, 100);
    if (!m_bNormalMode) {
        m_strProgress = Family() == SaveFamily::PageFile ? "DAT file loaded" : "IMD file loaded";
        m_strPercent = "100 %";
        m_progress.SetPos(100);
    } else {
        m_strProgress = AppMessageText("IDS_MSGAPP_380_IN_PROGRESS", "Download in progress") + "...";
        m_strPercent = "0 %";
        m_progress.SetPos(0);
    }

    // Each box is first selected by its held name, then the held code chooses again; a code that
    // is not found falls back to the first entry.
    if (m_db.IsOpen()) {
        for (LookupTable t : {kLookupChampionships, kLookupDrivers, kLookupTracks, kLookupVehicles})
            FillList(t);
        SelectByCode(m_listVehicle, m_choices.vehicleCode);
        SelectByCode(m_listDriver, m_choices.driverCode);
        SelectByCode(m_listTrack, m_choices.trackCode);
        SelectByCode(m_listChampionship, m_choices.championshipCode);
    }
    // Without a tests database there is nothing to choose from: each lookup
    // box goes with its label and its button.
    ShowLookupBoxes(m_db.IsOpen());
    UpdateData(FALSE);
    // While names come from the logger, the driver and track choices stay disabled; the success
    // result enables them again.
    if (m_nNamesFromLogger)
        for (int id : {IDC_COMBO_DRIVER, IDC_COMBO_TRACK, IDC_MODIFY_DRIVER, IDC_MODIFY_TRACK})
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);

    // Outside normal mode there is no download: the boxes and OK are enabled at once, overriding
    // the lock above.
    if (!m_bNormalMode) {
        for (int id : {IDC_COMBO_DRIVER, IDC_COMBO_TRACK, IDC_MODIFY_DRIVER, IDC_MODIFY_TRACK, IDOK})
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(TRUE);
    } else {
        // In normal mode the download starts here and reports through the two registered messages.
        m_process.StartDownload(TRUE);
    }
    for (int id : {IDC_ICON_EXTRA, IDC_EDIT_EXTRA, IDC_LOAD_IMD_223})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    m_editName.SetFocus();
    m_editName.SetSel(0, -1);
    // FALSE keeps the focus that was set on the name field.
    return FALSE;
}

void CDlg_PargaraNew::ShowLookupBoxes(bool show) {
    for (int id : {IDC_STATIC_TRACK, IDC_COMBO_TRACK, IDC_MODIFY_TRACK, IDC_STATIC_VEHICLE, IDC_COMBO_VEHICLE,
                   IDC_MODIFY_VEHICLE, IDC_STATIC_DRIVER, IDC_COMBO_DRIVER, IDC_MODIFY_DRIVER,
                   IDC_STATIC_CHAMPIONSHIP, IDC_COMBO_CHAMPIONSHIP, IDC_MODIFY_CHAMPIONSHIP})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlg_PargaraNew::OnTimer(UINT_PTR id) {
    // Only the download's two timers go to m_process; any other timer goes to the base class.
    if (id == kFirstTickTimer || id == kPollTimer)
        m_process.OnTimer(static_cast<UINT>(id));
    else
        CDialog::OnTimer(id);
}

void CDlg_PargaraNew::FillList(LookupTable table) {
    CComboBox& list = ListOf(table);
    list.ResetContent();
    for (const LookupRow& row : ReadLookupRows(m_db, table)) {
        const int at = list.AddString(row.name);
        list.SetItemData(at, static_cast<DWORD_PTR>(row.code));
    }
    // Any table other than vehicles, drivers and tracks takes the championship name.
    const std::string& name = table == kLookupVehicles  ? m_choices.vehicle
                              : table == kLookupDrivers ? m_choices.driver
                              : table == kLookupTracks  ? m_choices.track
                                                        : m_choices.championship;
    // A name that is not in the list leaves no selection.
    SelectByText(list, name);
}

void CDlg_PargaraNew::SelectByCode(CComboBox& list, LONG code) {
    list.SetCurSel(-1);
    for (int i = 0, n = list.GetCount(); i < n; ++i)
        if (static_cast<LONG>(list.GetItemData(i)) == code) {
            list.SetCurSel(i);
            return;
        }
    // A code that is not found selects the first entry, when there is one.
    if (list.GetCount() > 0) list.SetCurSel(0);
}

void CDlg_PargaraNew::SelectByText(CComboBox& list, const std::string& text) {
    list.SetCurSel(-1);
    for (int i = 0, n = list.GetCount(); i < n; ++i)
        if (list.GetLBText(i) == text) {
            list.SetCurSel(i);
            return;
        }
}

void CDlg_PargaraNew::ReadSelections() {
    UpdateData(TRUE);
    // Without a database the boxes are empty, and m_choices keeps its names and codes.
    if (!m_db.IsOpen()) return;
    auto take = [](CComboBox& list, std::string& name, LONG& code) {
        const int s = list.GetCurSel();
        // An empty selection leaves the held name and code as they were.
        if (s < 0) return;
        name = list.GetLBText(s);
        code = static_cast<LONG>(list.GetItemData(s));
    };
    take(m_listVehicle, m_choices.vehicle, m_choices.vehicleCode);
    take(m_listDriver, m_choices.driver, m_choices.driverCode);
    take(m_listTrack, m_choices.track, m_choices.trackCode);
    take(m_listChampionship, m_choices.championship, m_choices.championshipCode);
}

void CDlg_PargaraNew::EnableSave(bool enable) {
    for (int id : {IDOK, IDC_SAVE})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

void CDlg_PargaraNew::OnChangeName() {
    // The name is a file title: characters a file name cannot hold go at once.
    FilterNameText(m_editName);
    UpdateData(TRUE);
    // The path keeps its folder and takes the name as its title: folder "/runs/" with name "lap1"
    // gives "/runs/lap1.zoz".
    m_strPath = FolderOf(m_strPath) + m_strName + ".zoz";
    if (m_process.m_bDataReady) EnableSave(true);
    UpdateData(FALSE);
}

// A changed path names the test: the name follows its file title.
void CDlg_PargaraNew::OnChangePath() {
    UpdateData(TRUE);
    // The name follows the path's title: "/runs/lap2.zoz" gives "lap2".
    m_strName = TitleOf(m_strPath);
    if (m_process.m_bDataReady) EnableSave(true);
    UpdateData(FALSE);
}

void CDlg_PargaraNew::OnKillFocusPath() {
    UpdateData(TRUE);
    // Leaving the field forces the .zoz extension: "/runs/lap2.txt" becomes "/runs/lap2.zoz".
    m_strPath = FolderOf(m_strPath) + TitleOf(m_strPath) + ".zoz";
    UpdateData(FALSE);
}

void CDlg_PargaraNew::OnBrowse() {
    UpdateData(TRUE);
    // The file type as the language names it; the pattern is the files' own.
    const std::string type = AppMessageText("IDS_MSGAPP_ZOZ_FILE_TYPE", "File ZOZ (.zoz )");
    std::string chosen = platform::ui::CommonDialogs().GetSaveFileName(this, std::string(), m_strPath,
                                                                       type + "|*.zoz||", "zoz");
    if (chosen.empty()) chosen = m_strPath; // cancelled: the path stays
    // A chosen path goes through the same filter as a typed one, and is stored as the last run
    // file even when the file dialog was cancelled.
    chosen = FilterPathChars(chosen);
    CQirGestioneINI().WriteLastZozFile(chosen, AppFolder());
    m_strPath = chosen;
    m_strName = TitleOf(chosen);
    if (m_process.m_bDataReady && !m_strName.empty()) EnableSave(true);
    UpdateData(FALSE);
}

void CDlg_PargaraNew::OnAddModify(LookupTable table) {
    CDlg_ModifTabDB editor;
    editor.SetTable(TableNameOf(table));
    // Text set 6 makes the editor read its messages from CONF_APP_MESSAGES; on Cancel, the box and
    // the held choices stay as they were.
    if (editor.DoModalFor(6, &m_db) != IDOK) return;
    FillList(table);
    CComboBox& list = ListOf(table);
    // The editor's result is a position in its own list, applied to this box refilled from the
    // same table; -1 leaves no selection.
    list.SetCurSel(editor.GetResult());
    const int s = list.GetCurSel();
    // Only the driver and vehicle names are copied here; ReadSelections reads all four boxes, with
    // their codes, when the test is saved.
    if (s >= 0 && table == kLookupDrivers) m_choices.driver = list.GetLBText(s);
    if (s >= 0 && table == kLookupVehicles) m_choices.vehicle = list.GetLBText(s);
}

LRESULT CDlg_PargaraNew::OnDownloadUpdate(WPARAM percent, LPARAM runIndex) {
    UpdateData(TRUE);
    // wParam carries the percentage: 42 shows "42 %".
    m_strPercent = platform::Format("%d", static_cast<int>(percent)) + " %";
    // Once the data is ready the result has set the lists; a late progress leaves them.
    if (runIndex != -1 && !m_process.m_bDataReady) {
        m_nCurrentRun = static_cast<int>(runIndex);
        SelectByText(m_listVehicle, m_choices.vehicle);
        if (m_listVehicle.GetCurSel() < 0 && m_listVehicle.GetCount() > 0) m_listVehicle.SetCurSel(0);
        SelectByText(m_listDriver, m_choices.driver);
        if (m_listDriver.GetCurSel() < 0 && m_listDriver.GetCount() > 0) m_listDriver.SetCurSel(0);
        m_listVehicle.EnableWindow(TRUE);
        m_listDriver.EnableWindow(m_nNamesFromLogger ? FALSE : TRUE);
    }
    UpdateData(FALSE);
    return 1;
}

void CDlg_PargaraNew::ApplyNamesFromImage() {
    SaveTestChoices choices = m_choices;
    // The logger names are applied to a copy, so only a driver or track that changed refills its
    // box.
    ApplyLoggerNames(m_db.IsOpen() ? &m_db : nullptr, m_loggerInfo, AppFolder() + kImageFileName, choices);
    if (choices.driver != m_choices.driver || choices.driverCode != m_choices.driverCode) {
        m_choices.driver = choices.driver;
        m_choices.driverCode = choices.driverCode;
        FillList(kLookupDrivers);
    }
    if (choices.track != m_choices.track || choices.trackCode != m_choices.trackCode) {
        m_choices.track = choices.track;
        m_choices.trackCode = choices.trackCode;
        FillList(kLookupTracks);
    }
}

LRESULT CDlg_PargaraNew::OnDownloadResult(WPARAM code) {
    // Once IsEnded is true, a late result is dropped.
    if (IsEnded()) return 1;
    const LONG result = static_cast<LONG>(code);
    switch (result) {
    case kDwldSuccess:
        UpdateData(TRUE);
        // Save and OK need both a name and a path.
        EnableSave(!m_strName.empty() && !m_strPath.empty());
        m_strProgress = DownloadCompletedText();
        m_progress.SetPos(100);
        m_strPercent = "100 %";
        UpdateData(FALSE);
        if (m_nNamesFromLogger) {
            for (int id : {IDC_COMBO_DRIVER, IDC_COMBO_TRACK, IDC_MODIFY_DRIVER, IDC_MODIFY_TRACK})
                if (CWnd* w = GetDlgItem(id)) w->EnableWindow(TRUE);
            if (UsesLoggerNames()) ApplyNamesFromImage();
        }
        break;
    case kDwldWorkerNotStarted:
    case kDwldRequestUnanswered:
    case kDwldTimeout:
    case kDwldFailed:
        // Empty for a fault told already.
        if (const std::string fault = DownloadFaultText(result); !fault.empty())
            AfxMessageBox(fault, MB_ICONERROR);
        // OnCancel may ask about unsaved data, then cancels the download and ends the dialog.
        OnCancel();
        break;
    case kDwldMemoryEmpty:
        AfxMessageBox(DownloadFaultText(result), MB_OK);
        // An empty memory leaves nothing to save, so OK and Cancel skip the data-not-saved
        // question.
        m_nNothingToSave = 1;
        OnCancel();
        break;
    case kDwldNoLogger:
        AfxMessageBox(DownloadFaultText(result), MB_OK);
        OnCancel();
        break;
    case kDwldFirmwareTooOld:
        AfxMessageBox(DownloadFaultText(result), MB_ICONWARNING);
        m_nNothingToSave = 1;
        OnCancel();
        break;
    default:
        break;
    }
    return 1;
}

int CDlg_PargaraNew::SaveTest() {
    ReadSelections();
    // The name as typed, or refused naming its box: never changed to fit.
    for (const std::string& name : {m_strName, TitleOf(m_strPath)}) {
        const CWnd* label = GetDlgItem(IDC_STATIC_NAME);
        // The name box's label names the field in the refusal text.
        const std::string refused = TestNameRefusal(name, label ? label->GetWindowText() : std::string());
        if (refused.empty()) continue;
        AfxMessageBox(refused, MB_ICONWARNING);
        m_nNameRefused = 1; // told already: no second message
        return 0;
    }
    // The code-page and path-length checks come before SaveDownloadedTest, so a refusal stops
    // before anything is written.
    if (RefuseTextsOutsideCodePage()) return 0;
    if (RefuseRunFileNameTooLong()) return 0;
    // A test the tests database cannot record is not saved, and the logger's
    // memory is kept. The database is asked again at each save: one made
    // usable meanwhile saves this download.
    if (!m_db.IsOpen()) {
        if (!OpenTestsDbForSave(m_db, m_dbRefusal)) {
            AfxMessageBox(m_dbRefusal, MB_ICONERROR);
            m_lastSave = SaveTestResult::NoTestsDatabase;
            return 0;
        }
        // The names the dialog holds get their rows now.
        ResolveChoices(&m_db, m_choices);
    }
    // The wait cursor lasts until the function returns.
    CWaitCursor wait;
    RunTarget target;
    // The comment is added to a copy of the choices, so m_choices never holds it.
    m_lastSave = SaveDownloadedTest(
        m_strPath, m_strTargetFolder,
        [this] {
            SaveTestChoices c = m_choices;
            c.comment = m_strComments;
            return c;
        }(),
        m_loggerInfo, Family(), &m_db, target, m_strImageCopy, m_nNameRefused);
    // A non-empty target path means the save chose a file; the dialog shows it even when the save
    // then failed.
    if (!target.path.empty()) {
        // The dialog shows the name and path the test was given.
        m_strTargetFolder = target.folder;
        m_strName = target.title;
        m_strPath = target.path;
        UpdateData(FALSE);
    }
    if (!RunFileSaved(m_lastSave)) return 0;
    // The logger's memory is cleared only once its test is saved whole.
    if (m_bNormalMode) ClearLoggerMemory(m_checkClear.GetCheck() != 0, m_bDoNotErase ? FALSE : TRUE);
    return 1;
}

bool CDlg_PargaraNew::RefuseTextsOutsideCodePage() {
    // Every text the run file takes, refused with its characters named rather
    // than written with '?' in their place.
    for (const std::string* text : {&m_strName, &m_strComments, &m_choices.vehicle, &m_choices.track,
                                    &m_choices.driver, &m_choices.championship}) {
        const std::string refused = RefusedCharactersText(*text);
        if (refused.empty()) continue;
        AfxMessageBox(refused, MB_ICONWARNING);
        m_nNameRefused = 1; // told already: no second message
        return true;
    }
    return false;
}

bool CDlg_PargaraNew::RefuseRunFileNameTooLong() {
    const std::string refused = TargetPathRefusal(m_strPath, m_strTargetFolder);
    if (refused.empty()) return false;
    AfxMessageBox(refused, MB_ICONWARNING);
    m_nNameRefused = 1; // told already: no second message
    return true;
}

int CDlg_PargaraNew::ClearLoggerMemory(BOOL clearNow, BOOL askAllowed) {
    // Once the memory is cleared, later saves do not erase again.
    if (m_nMemoryCleared) return 1;
    bool clear = clearNow != FALSE;
    // The question is asked only when the box was unchecked and asking is allowed.
    if (!clear && askAllowed) {
        CDlg_ClearMemoryReq question(this);
        clear = question.DoModal() == IDOK;
    }
    if (!clear) return 1;
    // Either failure leaves m_nMemoryCleared at 0, so a later save can try the erase again.
    if (!ReopenLoggerDevice()) {
        AfxMessageBox("The logger memory was not cleared:\nthe logger cannot be reached.", MB_ICONWARNING);
        return 1;
    }
    if (!EraseLoggerMemory()) {
        AfxMessageBox("The logger memory was not cleared:\nthe logger did not complete the erase.",
                      MB_ICONWARNING);
        return 1;
    }
    m_nMemoryCleared = 1;
    return 1;
}

void CDlg_PargaraNew::CloseDb() {
    if (m_db.IsOpen()) m_db.Close();
}

void CDlg_PargaraNew::EndWith(int result) {
    // A dialog that has been left reports no later progress or result.
    KillTimer(kFirstTickTimer);
    KillTimer(kPollTimer);
    CloseDb();
    EndDialog(result);
}

void CDlg_PargaraNew::OnOK() {
    const std::string leave = DataNotSavedQuestion();
    UpdateData(TRUE);
    const bool finished = g_threadDwldMsg.IsFinished() != 0;
    // Saves when the data came from a file, or when the download finished with data, something to
    // save and a name; a finished download with an empty name goes to the question instead.
    if (!m_bNormalMode || (finished && m_process.m_bDataReady && !m_nNothingToSave && !m_strName.empty())) {
        const unsigned boxesBefore = platform::MessageBoxesShown();
        if (!SaveTest()) {
            // One box per fault: the general one only when no step told its cause.
            if (platform::MessageBoxesShown() == boxesBefore)
                AfxMessageBox("Error creating zoz file", MB_ICONERROR | MB_SYSTEMMODAL);
            return;
        }
    } else if (!finished || (m_process.m_bDataReady && !m_nNothingToSave)) {
        if (AfxMessageBox(leave, MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL | MB_DEFBUTTON2) != IDYES) return;
    }
    // The download thread gets up to kDownloadStopWaitMs to stop before the dialog ends.
    if (m_bNormalMode) WaitForDownloadStop(g_threadDwldMsg, kDownloadStopWaitMs);
    EndWith(IDOK);
}

void CDlg_PargaraNew::OnCancel() {
    if (!m_bNormalMode) {
        EndWith(IDCANCEL);
        return;
    }
    // Unsaved data is asked about first; any answer but Yes keeps the dialog and its download
    // running.
    if (m_process.m_bDataReady && !m_nNothingToSave && !RunFileSaved(m_lastSave) &&
        AfxMessageBox(DataNotSavedQuestion(), MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) != IDYES)
        return;
    {
        // The wait cursor covers only the download's cancellation, not the end of the dialog.
        CWaitCursor wait;
        m_process.CancelDownload();
    }
    EndWith(IDCANCEL);
}

} // namespace scarvon
