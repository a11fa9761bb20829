#include "download/ui/Dlg_InfoRun.h"

#include <cstdio>
#include <functional>
#include <type_traits>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XQirWinApp_Zkt.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/QirGestioneUtility.h"
#include "download/ui/DialogLook.h"
#include "download/ui/Dlg_NamingZoz.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/MessageBox.h"
#include "platform/ui/frames/WinApp.h"

namespace scarvon {

namespace {
constexpr char kRunListFile[] = "dwld.irf";

// A failed download named as the command line names it (the worker is
// waited for at most 10 s).
std::string RunListFaultText(LONG code) {
    return DownloadEndedText(code, 10000);
}
} // namespace

CDlg_InfoRun::CDlg_InfoRun(std::string sourcePath, CWnd* parent, DownloadWorkerProc worker,
                           CThreadDwldMsg* status)
    : CDialog("IDD_DLG_INFO_RUN", parent), m_strSourcePath(std::move(sourcePath)),
      m_status(status ? status : &g_threadDwldMsg), m_process(*this, m_status, std::move(worker)) {
    OnNotification(BN_CLICKED, IDC_IR_SELECT_ALL, [this] {
        SelectAllRuns(TRUE);
        m_grid.FillRows();
    });
    OnNotification(BN_CLICKED, IDC_IR_UNSELECT_ALL, [this] {
        SelectAllRuns(FALSE);
        m_grid.FillRows();
    });
    OnNotification(BN_CLICKED, IDC_IR_DOWNLOAD_SEL, [this] { OnDownloadSelected(); });
    OnNotification(BN_CLICKED, IDC_IR_ERASE_SEL, [this] { OnEraseSelected(); });
    OnNotification(BN_CLICKED, IDC_IR_CHOOSE_FOLDER, [this] { OnChooseFolder(); });
    OnNotification(BN_CLICKED, IDC_IR_ZOZ_NAME, [this] { OnNamingDialog(); });
    OnNotification(CBN_SELCHANGE, IDC_IR_SORT, [this] { OnSortChange(); });
    OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM l) -> LRESULT {
        auto* nm = reinterpret_cast<NM_GRIDVIEW*>(l);
        if (!nm || nm->idFrom != static_cast<UINT_PTR>(IDC_IR_GRID)) return 0;
        if (nm->code == GVN_SELCHANGED)
            m_grid.OnSelChanged(nm->iRow, nm->iColumn);
        else if (nm->code == NM_RCLICK)
            m_grid.OnHeaderRightClick(nm->iRow, nm->iColumn);
        else if (nm->code == NM_CLICK)
            m_grid.OnHeaderClick(nm->iRow, nm->iColumn);
        return 0;
    });
    OnMessageId(g_uMsgScaricoResult, [this](WPARAM w, LPARAM l) { return OnDownloadResult(w, l); });
    OnMessageId(g_uMsgScaricoUpdate, [this](WPARAM w, LPARAM l) { return OnDownloadUpdate(w, l); });
}

template <class Map> void CDlg_InfoRun::DeleteRecords(Map& map) {
    for (const auto& [key, value] : map.GetItems()) {
        using Record = std::conditional_t<std::is_same_v<Map, XMapInfoRun>, CInfoRun, CInfoRunId>;
        delete static_cast<Record*>(value);
    }
    map.Clear();
}

CDlg_InfoRun::~CDlg_InfoRun() {
    // A worker still running is asked to stop; it downloads its own copy of
    // the runs, so these go now even while it hangs in a transfer.
    m_process.CancelDownload();
    m_grid.SetRecordMap(nullptr);
    CScaricoDatiProcess::ClearDownloadQueue();
    DeleteRecords(m_runs);
    DeleteRecords(m_loggerIds);
    DeleteRecords(m_savedIds);
    DeleteRecords(m_savedRuns);
    m_runFile.Abort();
    CloseDb();
}

// The tests database; when it cannot be opened the runs are listed all the
// same and a save is refused with why.
void CDlg_InfoRun::OpenTestsDb() {
    if (m_db.IsOpen()) return;
    if (m_flags.fromKx) m_db.SetDbName("ZozTest_DB_20000");
    OpenTestsDbForSave(m_db, m_dbRefusal);
}

void CDlg_InfoRun::SetLoggerInfo(const tagZOZ_LOGGERINFO* info) {
    if (info) m_loggerInfo = *info;
}

void CDlg_InfoRun::SetAppFlags(const XQirWinApp_Zkt& app) {
    m_flags.normalMode = app.m_bNormalMode;
    m_flags.controlMode = app.m_bControlMode;
    m_flags.doNotErase = app.m_bDoNotErase;
    m_flags.newDriver = app.m_bNewDriver;
    m_flags.fromKx = app.m_bFromKx;
}

void CDlg_InfoRun::SetLoggerRuns(const std::vector<tagLOGGER_RUN>& entries) {
    DeleteRecords(m_loggerIds);
    m_supplied.clear();
    for (const tagLOGGER_RUN& entry : entries) {
        SuppliedRun supplied{entry, std::make_unique<CInfoRun>()};
        auto* id = new CInfoRunId;
        id->m_key = supplied.record->m_id;
        m_loggerIds.Add(id->m_key, id);
        m_supplied[id->m_key] = std::move(supplied);
    }
}

std::string CDlg_InfoRun::RunListPath() const {
    return AppFolder() + kRunListFile;
}

std::string CDlg_InfoRun::BuildRunName(const CInfoRun& run) const {
    return scarvon::BuildRunName(m_composer, run);
}

void CDlg_InfoRun::CloseDb() {
    if (m_db.IsOpen()) m_db.Close();
}

void CDlg_InfoRun::Enable(int id, BOOL on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

BOOL CDlg_InfoRun::OnInitDialog() {
    CDialog::OnInitDialog();
    OpenTestsDb();
    ReadNamingSettings(AppFolder(), m_composer, m_strRunFolder);
    LoadRunFile();
    BuildRows();

    for (int id : {IDC_IR_ICON, IDC_IR_FIELD, IDC_IR_SORT_LABEL, IDC_IR_SORT, IDC_IR_REMOVE_SAVED})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    SetupButton(m_btnOk, *this, IDOK, 172, true, RGB(0, 175, 0));
    SetupButton(m_btnCancel, *this, IDCANCEL, 158, true, RGB(220, 0, 0));
    SetupButton(m_btnSelectAll, *this, IDC_IR_SELECT_ALL, 160);
    SetupButton(m_btnUnselectAll, *this, IDC_IR_UNSELECT_ALL, 161);
    SetupButton(m_btnDownload, *this, IDC_IR_DOWNLOAD_SEL, 166);
    SetupButton(m_btnErase, *this, IDC_IR_ERASE_SEL, 165);
    SetupButton(m_btnFolder, *this, IDC_IR_CHOOSE_FOLDER, 162);
    SetupButton(m_btnZozName, *this, IDC_IR_ZOZ_NAME, 163);
    if (UsesJapaneseFont()) {
        CQirGestioneUtility().CreateJapaneseUiFont(m_font);
        for (XButton_Zkt* b : {&m_btnOk, &m_btnCancel, &m_btnSelectAll, &m_btnUnselectAll, &m_btnDownload,
                               &m_btnErase, &m_btnFolder, &m_btnZozName})
            b->SetFont(&m_font);
        for (int id : {IDC_IR_FIELD, IDC_IR_NAME_PATTERN, IDC_IR_FOLDER})
            if (CWnd* w = GetDlgItem(id)) w->SetFont(&m_font);
    }
    RefreshNames();
    SetDlgItemText(IDC_IR_FOLDER, m_strRunFolder);
    if (auto* check = GetDlgItemAs<CButton>(IDC_IR_REMOVE_SAVED))
        check->SetCheck(m_flags.doNotErase ? BST_UNCHECKED : BST_CHECKED);
    Enable(IDOK, FALSE);
    auto* bar = GetDlgItemAs<CProgressCtrl>(IDC_IR_PROGRESS);
    if (bar) bar->SetRange32(0, 100);
    CScaricoDatiProcess::ClearDownloadQueue();
    const std::size_t count = m_runs.GetCount();
    if (!m_flags.normalMode) {
        m_strStatus = "IMD file loaded";
        m_strPercent = "100 %";
        if (bar) bar->SetPos(100);
    } else if (count == 1) {
        ShowDownloadStarting(); // the one run downloads at once
    } else {
        // Nothing downloads until runs are chosen (or ever, without runs).
        m_strStatus = DownloadText("Nothing is being downloaded.", "CONF_APP_MESSAGES",
                                   "IDS_MSGAPP_NOTHING_DOWNLOADING");
        m_strPercent.clear();
        if (bar) bar->SetPos(0);
    }
    for (int id : {IDC_IR_SELECT_ALL, IDC_IR_UNSELECT_ALL, IDC_IR_DOWNLOAD_SEL, IDC_IR_ERASE_SEL})
        Enable(id, count > 1);
    if (count == 1) {
        static_cast<CInfoRun*>(m_runs.GetItems().begin()->second)->m_selected = 1;
        if (m_flags.normalMode) {
            CScaricoDatiProcess::SetRunsToDownload(m_runs);
            m_process.StartDownload(m_flags.normalMode);
        }
    }

    // Title and texts.
    TranslatableWnd texts(*this);
    GetLanguageManager(kDownloadLanguageDb)
        ->TranslateDialog("IDD_DLG_INFO_RUN", "IDD_DLG_INFO_RUN", IDD_DLG_INFO_RUN, texts);
    std::string version = GetCallerVersion();
    std::string title =
        GetWindowText() + " " + (version.empty() ? std::string("2.20.20 build 060330") : version);
    if (m_flags.controlMode) title += " - CONTROL MODE";
    if (!m_flags.normalMode) title += " - IMD RECOVER";
    if (!m_flags.newDriver && !m_flags.fromKx) title += " - NEW DRIVER DISABLED";
    SetWindowText(title);
    m_composer.BuildPreview();
    m_strNamePattern = m_composer.GetPreview();
    RefreshNames();

    SelectAllRuns(TRUE);
    m_grid.SubclassGrid(IDC_IR_GRID, this);
    m_grid.SetRecordMap(&m_runs);
    m_grid.EnableColumnButton(TRUE);
    m_grid.SetupColumns();
    m_grid.SetSortColumn(kRunGridDateColumn);
    if (auto* combo = GetDlgItemAs<CComboBox>(IDC_IR_SORT)) m_grid.FillSortCombo(*combo, kRunGridDateColumn);
    ShowTexts();
    m_bFirstLayout = TRUE;
    Layout();
    m_bInitialized = TRUE;
    return TRUE;
}

void CDlg_InfoRun::ShowTexts() {
    SetDlgItemText(IDC_IR_STATUS, m_strStatus);
    SetDlgItemText(IDC_IR_PERCENT, m_strPercent);
    SetDlgItemText(IDC_IR_NAME_PATTERN, m_strNamePattern);
    SetDlgItemText(IDC_IR_FOLDER, m_strRunFolder);
}

// The run-list file keeps the runs saved by earlier sessions: it is opened
// without emptying it, read up to its first damaged pair, and cut there so
// that the pairs appended later can be read back.
void CDlg_InfoRun::LoadRunFile() {
    DeleteRecords(m_savedIds);
    DeleteRecords(m_savedRuns);
    m_runFile.Abort();
    if (!m_runFile.Open(RunListPath(),
                        CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::typeBinary))
        return;
    try {
        m_runFile.SeekToBegin();
        std::uint64_t good = 0;
        LONG key = 0;
        for (;;) {
            auto id = std::make_unique<CInfoRunId>();
            auto run = std::make_unique<CInfoRun>();
            if (!id->ReadFrom(m_runFile) || !run->ReadFrom(m_runFile)) break;
            good = m_runFile.GetPosition();
            id->m_key = 0;
            id->m_saved = 1;
            m_savedIds.Add(key, id.release());
            m_savedRuns.Add(key, run.release());
            ++key;
        }
        if (m_runFile.GetLength() != good) m_runFile.SetLength(good);
    } catch (const CFileException&) {
        m_runFile.Abort();
    }
}

// One row per logger run not saved yet, keyed by its id's key. A memory card
// (a source path) lists no rows.
void CDlg_InfoRun::BuildRows() {
    if (!m_strSourcePath.empty()) return;
    for (const auto& [key, value] : m_loggerIds.GetItems()) {
        auto* id = static_cast<CInfoRunId*>(value);
        if (!id || id->m_saved) continue;
        tagLOGGER_RUN entry;
        std::unique_ptr<CInfoRun> run;
        auto supplied = m_supplied.find(id->m_key);
        if (supplied != m_supplied.end() && supplied->second.record) {
            entry = supplied->second.entry;
            run = std::move(supplied->second.record);
        } else {
            run = std::make_unique<CInfoRun>(); // an id nobody supplied an entry for
        }
        // A refused date or time leaves that field at its default; the run is listed.
        run->FillFromLoggerRun(entry);
        run->m_selected = 0;
        if (m_runs.HoldsValue(id->m_key)) continue; // two ids under one key: the first is listed
        m_runs.Add(id->m_key, run.release());
    }
}

void CDlg_InfoRun::RefreshNames() {
    SetDlgItemText(IDC_IR_NAME_PATTERN, m_strNamePattern);
    for (const auto& [key, value] : m_runs.GetItems()) {
        auto* run = static_cast<CInfoRun*>(value);
        // The name the run's file gets, shortened where its field is too small.
        run->m_runFileName = ComposeRunTitle(m_composer, *run) + ".zoz";
    }
}

void CDlg_InfoRun::SelectAllRuns(BOOL select) {
    for (const auto& [key, value] : m_runs.GetItems())
        static_cast<CInfoRun*>(value)->m_selected = select ? 1 : 0;
}

void CDlg_InfoRun::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (m_bInitialized) Layout();
}

// The template's layout places the controls and keeps the opening size as
// the smallest; the grid's columns follow its width.
void CDlg_InfoRun::Layout() {
    m_bFirstLayout = FALSE;
    m_grid.FitColumnsToWidth(FALSE);
    m_grid.RefreshGrid();
}

void CDlg_InfoRun::OnTimer(UINT_PTR id) {
    m_process.OnTimer(static_cast<UINT>(id));
}

void CDlg_InfoRun::SetBarPosition(int percent) {
    if (auto* bar = GetDlgItemAs<CProgressCtrl>(IDC_IR_PROGRESS)) bar->SetPos(percent);
}

void CDlg_InfoRun::ShowDownloadStarting() {
    m_strStatus =
        DownloadText("Download in progress", "CONF_APP_MESSAGES", "IDS_MSGAPP_380_IN_PROGRESS") + "...";
    m_strPercent = "0 %";
    SetBarPosition(0);
}

void CDlg_InfoRun::OnDownloadSelected() {
    if (!m_flags.normalMode) return;
    ShowDownloadStarting();
    ShowTexts();
    CScaricoDatiProcess::SetRunsToDownload(m_runs);
    m_process.StartDownload(m_flags.normalMode);
}

void CDlg_InfoRun::OnEraseSelected() {
    AfxMessageBox("OnBnClickedButtonEraseSel: WIP", MB_OK);
}

void CDlg_InfoRun::OnChooseFolder() {
    std::string folder = CQirGestioneUtility().BrowseForFolder(
        this, DownloadText("Choose ZOZ folder", "CONF_APP_MESSAGES", "IDS_MSGAPP_426_CHOOSE_ZOZ_FOLDER"));
    if (folder.empty()) return;
    m_strRunFolder = AddTrailingBackslash(RemoveTrailingBackslash(folder));
    SetDlgItemText(IDC_IR_FOLDER, m_strRunFolder);
}

void CDlg_InfoRun::OnNamingDialog() {
    CDlg_NamingZoz naming(this);
    naming.SetComposer(m_composer);
    naming.SetNameCheck([this](const ZozNameComposer& composer) { return ComposedNameRefusal(composer); });
    if (naming.DoModal() != IDOK) return;
    naming.GetComposer(m_composer);
    m_composer.BuildPreview();
    m_strNamePattern = m_composer.GetPreview();
    RefreshNames();
    m_grid.FillRows();
}

std::string CDlg_InfoRun::ComposedNameRefusal(const ZozNameComposer& composer) const {
    for (const auto& [key, value] : m_runs.GetItems()) {
        const std::string name = scarvon::BuildRunName(composer, *static_cast<const CInfoRun*>(value));
        if (name.empty()) continue;
        if (std::string refused = RunFileNameRefusal(AddTrailingBackslash(m_strRunFolder), name);
            !refused.empty())
            return refused;
    }
    return std::string();
}

void CDlg_InfoRun::OnSortChange() {
    auto* combo = GetDlgItemAs<CComboBox>(IDC_IR_SORT);
    if (!combo || combo->GetCurSel() < 0) return;
    m_grid.SetSortColumn(static_cast<int>(combo->GetItemData(combo->GetCurSel())));
}

LRESULT CDlg_InfoRun::OnDownloadUpdate(WPARAM percent, LPARAM) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(percent));
    m_strPercent = std::string(buf) + " %";
    ShowTexts();
    return 1;
}

LRESULT CDlg_InfoRun::OnDownloadResult(WPARAM code, LPARAM) {
    switch (static_cast<LONG>(code)) {
    case kDwldWorkerNotStarted:
    case kDwldRequestUnanswered:
    case kDwldTimeout:
    case kDwldFailed:
        // Empty for a fault told already.
        if (const std::string fault = RunListFaultText(static_cast<LONG>(code)); !fault.empty())
            AfxMessageBox(fault, MB_ICONERROR);
        OnCancel();
        break;
    case kDwldSuccess: {
        Enable(IDOK, TRUE);
        m_strStatus = DownloadCompletedText();
        if (auto* bar = GetDlgItemAs<CProgressCtrl>(IDC_IR_PROGRESS)) bar->SetPos(100);
        m_strPercent = "100 %";
        ShowTexts();
        break;
    }
    case kDwldMemoryEmpty:
        AfxMessageBox(RunListFaultText(kDwldMemoryEmpty), MB_OK);
        m_bNothingToSave = 1;
        OnCancel();
        break;
    case kDwldNoLogger:
        AfxMessageBox(RunListFaultText(kDwldNoLogger), MB_OK);
        OnCancel();
        break;
    case kDwldFirmwareTooOld:
        AfxMessageBox(RunListFaultText(kDwldFirmwareTooOld), MB_ICONWARNING);
        m_bNothingToSave = 1;
        OnCancel();
        break;
    default:
        break;
    }
    return 1;
}

// Saves every selected run that is not saved yet; nonzero when each was.
int CDlg_InfoRun::SaveSelectedRuns() {
    // A run the tests database cannot record is not saved. The database is
    // asked again at each OK: one made usable meanwhile saves these runs.
    if (!m_db.IsOpen() && !OpenTestsDbForSave(m_db, m_dbRefusal)) {
        AfxMessageBox(m_dbRefusal, MB_ICONERROR);
        return 0;
    }
    CWaitCursor wait;
    // A save into the folder that a kill interrupted is finished before any
    // run is named, so that its name is free again unless its test is whole.
    FinishInterruptedSaves(NormalFolder(m_strRunFolder.empty() ? AppFolder() + "DATA/" : m_strRunFolder), &m_db);
    int success = 1;
    for (const auto& [key, value] : m_runs.GetItems()) {
        auto* run = static_cast<CInfoRun*>(value);
        if (!run->m_selected) continue;
        // The run's logger run id is the one under the run's key.
        auto idIt = m_loggerIds.GetItems().find(key);
        auto* id = idIt == m_loggerIds.GetItems().end() ? nullptr : static_cast<CInfoRunId*>(idIt->second);
        // A run saved by an earlier OK of this dialog is not saved a second time.
        if (id && id->m_saved) continue;
        ZozTarget target;
        if (!BuildTarget(m_composer, m_strRunFolder, *run, target)) {
            success = 0;
            continue;
        }
        // No file name composed from characters its run file's header cannot hold.
        if (const std::string refused = RefusedCharactersText(target.title); !refused.empty()) {
            AfxMessageBox(refused, MB_ICONWARNING);
            success = 0;
            continue;
        }
        const std::string image = MakeRunImdPath(AppFolder(), *run);
        const RunTarget runTarget{target.Path(), target.drive + target.folder, target.title, target.extension};
        if (!FileExists(image)) {
            AfxMessageBox(
                "IMD file not found, it is impossible to create the ZOZ file.\nTry to download data from "
                "your logger again.",
                MB_ICONWARNING);
            return 0;
        }
        // The run goes through the marked save step of every save: a kill
        // leaves its whole test or nothing, a failure takes back what it
        // wrote, a full disk or a refused row keeps the data under a name of
        // its own and says where.
        tagINFO_PROVA info;
        info.runName = target.title + target.extension;
        info.testName = target.title;
        tagPROVA_DB row;
        row.DATAORA_FILE = row.DATAORA_PROVA = platform::Clock().NowSeconds();
        row.IS_IMPORTATO = 0;
        row.CODICE_TIPOPROVA = row.CODICE_VEICOLO = row.CODICE_PILOTA = row.CODICE_CAMPIONATO =
            row.CODICE_PISTA = 0;
        const auto write = [&](tagPROVA_DB& r, bool& diskFull, const std::function<std::string()>& keep,
                               const std::function<bool(const platform::FileIdentity&)>& made) {
            CQirGestioneIMDtoZOZ builder;
            builder.SetDiskFullKeeper(keep);
            builder.SetRunFileMadeObserver(made);
            if (builder.CreateZozFromImd(image, target.Path(), info) != 1) {
                diskFull = builder.FoundDiskFull();
                return false;
            }
            r.NUMERO_GIRI_PROVA = builder.GetLapCount();
            r.NUMERO_GIRO_BEST = r.TEMPO_GIRO_BEST = 0;
            return true;
        };
        std::string copyPath;
        // A run the tests database does not list is not a saved run. A
        // database that could not be read stops every run's save (told once).
        const SaveTestResult saved =
            SaveMarkedTest(image, runTarget, SaveFamily::MemoryImage, &m_db, row, write, copyPath);
        if (saved == SaveTestResult::NoTestsDatabase) return 0;
        if (saved != SaveTestResult::Saved) {
            success = 0;
            continue;
        }
        if (id) id->m_saved = 1;
    }
    return success;
}

// Appends each saved, selected run to the run-list file; called once, after
// the save that leaves nothing unsaved.
void CDlg_InfoRun::AppendSavedRuns() {
    if (!m_runFile.IsOpen()) return;
    try {
        m_runFile.SeekToEnd();
        for (const auto& [key, value] : m_loggerIds.GetItems()) {
            auto* id = static_cast<CInfoRunId*>(value);
            if (!id->m_saved) continue;
            auto runIt = m_runs.GetItems().find(id->m_key);
            if (runIt == m_runs.GetItems().end()) continue;
            auto* run = static_cast<CInfoRun*>(runIt->second);
            if (!run->m_selected) continue;
            id->WriteTo(m_runFile);
            run->WriteTo(m_runFile);
        }
        m_runFile.Flush();
    } catch (const CFileException&) {
        AfxMessageBox("The list of saved runs could not be written:\n" + RunListPath(), MB_ICONERROR);
    }
}

void CDlg_InfoRun::OnOK() {
    const std::string question = DataNotSavedQuestion();
    const bool finished = m_status->IsFinished() == 1;
    if ((finished && m_process.m_bDataReady && !m_bNothingToSave) || !m_flags.normalMode) {
        // A failed save records nothing: the saved flags keep its runs from
        // being saved again, and the OK that succeeds records them all.
        const unsigned boxesBefore = platform::MessageBoxesShown();
        if (!SaveSelectedRuns()) {
            // One box per fault: the general one only when no run told its cause.
            if (platform::MessageBoxesShown() == boxesBefore)
                AfxMessageBox("Error creating zoz file", MB_ICONERROR | MB_SYSTEMMODAL);
            m_grid.FillRows();
            return;
        }
        AppendSavedRuns();
    } else if (!(finished && (!m_process.m_bDataReady || m_bNothingToSave))) {
        if (AfxMessageBox(question, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_SYSTEMMODAL) == IDNO)
            return;
    }
    if (m_flags.normalMode) WaitForDownloadStop(*m_status);
    CloseDb();
    WriteNamingSettings(AppFolder(), m_composer, m_strRunFolder);
    EndDialog(IDOK);
}

void CDlg_InfoRun::OnCancel() {
    if (!m_flags.normalMode) {
        CloseDb();
        WriteNamingSettings(AppFolder(), m_composer, m_strRunFolder);
        EndDialog(IDCANCEL);
        return;
    }
    if (m_process.m_bDataReady && !m_bNothingToSave &&
        AfxMessageBox(DataNotSavedQuestion(), MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) == IDNO)
        return;
    {
        CWaitCursor wait;
        m_process.CancelDownload();
        CloseDb();
    }
    WriteNamingSettings(AppFolder(), m_composer, m_strRunFolder);
    EndDialog(IDCANCEL);
}

} // namespace scarvon
