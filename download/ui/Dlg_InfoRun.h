#pragma once
// The run list dialog (dialog 255): the runs held in a logger, ticked in a
// grid, downloaded through the progress control and saved each as a run file
// with a copy of its memory image and a row in the tests database. The
// run-list file "dwld.irf" keeps the saved runs between sessions.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/link/LoggerInfo.h"
#include "download/logger/InfoRun.h"
#include "download/logger/InfoRunId.h"
#include "download/logger/LoggerRun.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/logger/XMapInfoRun.h"
#include "download/logger/XMapInfoRunId.h"
#include "download/ui/GridInfoRun.h"
#include "download/ui/XButton_Zkt.h"
#include "download/ui/ZozNameComposer.h"
#include "platform/File.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace scarvon {

class XQirWinApp_Zkt;

constexpr UINT IDD_DLG_INFO_RUN = 255;
constexpr int IDC_IR_SELECT_ALL = 1000;
constexpr int IDC_IR_CHOOSE_FOLDER = 1001;
constexpr int IDC_IR_GRID = 1002;
constexpr int IDC_IR_UNSELECT_ALL = 1003;
constexpr int IDC_IR_DOWNLOAD_SEL = 1004;
constexpr int IDC_IR_ERASE_SEL = 1005;
constexpr int IDC_IR_REMOVE_SAVED = 1008;
constexpr int IDC_IR_ZOZ_NAME = 1009;
constexpr int IDC_IR_SORT_LABEL = 1010;
constexpr int IDC_IR_SORT = 1012;
constexpr int IDC_IR_FOLDER = 1016;
constexpr int IDC_IR_PROGRESS = 1369;
constexpr int IDC_IR_NAME_PATTERN = 1376;
constexpr int IDC_IR_PERCENT = 1383;
constexpr int IDC_IR_STATUS = 1384;
constexpr int IDC_IR_ICON = 1874;
constexpr int IDC_IR_FIELD = 1879;

// The switches of the application the dialog follows.
struct InfoRunAppFlags {
    int normalMode = 1; // 0: image-recovery mode
    int controlMode = 0;
    int doNotErase = 0;
    int newDriver = 1;
    int fromKx = 0;
};

class CDlg_InfoRun : public CDialog, public IDownloadRelayHost {
public:
    // sourcePath: empty for a logger on USB, a drive's path for a memory card.
    // worker: the download worker the progress control starts (the real one
    // when empty); status: the status record it polls (the process's when null).
    explicit CDlg_InfoRun(std::string sourcePath, CWnd* parent = nullptr, DownloadWorkerProc worker = {},
                          CThreadDwldMsg* status = nullptr);
    ~CDlg_InfoRun() override;

    void SetLoggerInfo(const tagZOZ_LOGGERINFO* info);
    void SetAppFlags(const InfoRunAppFlags& flags) { m_flags = flags; }
    void SetAppFlags(const XQirWinApp_Zkt& app);
    // The runs the logger holds, with their run-table entries. Each run's
    // record is made now, and its logger run id (saved flag clear) is keyed
    // by that record's number: the run map (keyed by the ids' keys) and the
    // grid (which finds a row's record by its number) then find the same run.
    // Called before DoModal.
    void SetLoggerRuns(const std::vector<tagLOGGER_RUN>& entries);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;

    // Set-up steps and the rules behind the buttons.
    void LoadRunFile();
    void BuildRows();
    void RefreshNames();
    void SelectAllRuns(BOOL select);
    void Layout();
    // The status of a download that starts now: in progress, at 0 %.
    void ShowDownloadStarting();
    void OnDownloadSelected();
    void OnEraseSelected();
    void OnChooseFolder();
    void OnNamingDialog();
    // Why a naming list cannot be taken: the first name it gives a run of the
    // list that does not fit its run file's name field (empty when all fit).
    std::string ComposedNameRefusal(const ZozNameComposer& composer) const;
    void OnSortChange();
    int SaveSelectedRuns();
    void AppendSavedRuns();
    LRESULT OnDownloadUpdate(WPARAM percent, LPARAM index);
    LRESULT OnDownloadResult(WPARAM code, LPARAM);

    // IDownloadRelayHost.
    bool OwnerExists() override { return GetSafeHwnd() != nullptr; }
    LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        return SendMessage(message, wParam, lParam);
    }
    void SetTimer(UINT id, UINT elapseMs) override { CWnd::SetTimer(id, elapseMs); }
    void KillTimer(UINT id) override { CWnd::KillTimer(id); }
    void SetBarPosition(int percent) override;

    // State, for the owner and the tests.
    XMapInfoRun& Runs() { return m_runs; }
    XMapInfoRunId& LoggerRunIds() { return m_loggerIds; }
    XMapInfoRunId& SavedRunIds() { return m_savedIds; }
    XMapInfoRun& SavedRuns() { return m_savedRuns; }
    CGridInfoRun& Grid() { return m_grid; }
    CScaricoDatiProcess& Process() { return m_process; }
    ZozNameComposer& Composer() { return m_composer; }
    std::string& RunFolder() { return m_strRunFolder; }
    const std::string& StatusText() const { return m_strStatus; }
    const std::string& PercentText() const { return m_strPercent; }
    BOOL NothingToSave() const { return m_bNothingToSave; }
    CQirGestioneDBProveFenno& TestsDb() { return m_db; }
    std::string RunListPath() const;
    std::string BuildRunName(const CInfoRun& run) const;

private:
    void ShowTexts();
    void Enable(int id, BOOL on);
    void CloseDb();
    void OpenTestsDb();
    template <class Map> void DeleteRecords(Map& map);

    std::string m_strSourcePath;
    CFile m_runFile;
    CFont m_font;
    BOOL m_bFirstLayout = FALSE;
    BOOL m_bInitialized = FALSE;
    XMapInfoRun m_runs;
    XMapInfoRunId m_loggerIds;
    XMapInfoRunId m_savedIds;
    XMapInfoRun m_savedRuns;
    // The supplied runs by their ids' keys: the run-table entry and the record
    // the row builder fills from it (moved to the run map when listed).
    struct SuppliedRun {
        tagLOGGER_RUN entry;
        std::unique_ptr<CInfoRun> record;
    };
    std::map<LONG, SuppliedRun> m_supplied;
    std::string m_strNamePattern;
    std::string m_strRunFolder;
    std::string m_strStatus = "Download in progress...";
    std::string m_strPercent = "0 %";
    BOOL m_bNothingToSave = 0;
    CQirGestioneDBProveFenno m_db;
    std::string m_dbRefusal; // why the tests database did not open: a save is refused with it
    tagZOZ_LOGGERINFO m_loggerInfo{};
    ZozNameComposer m_composer;
    InfoRunAppFlags m_flags;
    XButton_Zkt m_btnSelectAll, m_btnUnselectAll, m_btnDownload, m_btnErase, m_btnOk, m_btnCancel,
        m_btnZozName, m_btnFolder;
    CThreadDwldMsg* m_status;
    CScaricoDatiProcess m_process;
    CGridInfoRun m_grid;
};

} // namespace scarvon
