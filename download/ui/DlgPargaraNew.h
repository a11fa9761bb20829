#pragma once
// The test information dialog (template 223): one download of a logger
// becomes one saved test. It starts the download through its progress
// control when it opens, shows progress and the result, and on OK saves the
// run file, the image copy beside it and the TAB_PROVE row, then clears the
// logger's memory when asked to.
//
// The KVT family's twin (CDlg_PargaraNew_KVT) is the same dialog on the page
// file with the page loggers' writer.
#include <memory>
#include <string>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/link/LoggerInfo.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/LookupTables.h"
#include "download/ui/XButton_Zkt.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace scarvon {

constexpr int IDD_PARGARA_NEW = 223;
constexpr int IDC_LOAD_IMD_223 = 1000;
constexpr int IDC_EDIT_NAME = 1003;
constexpr int IDC_EDIT_COMMENTS = 1004;
constexpr int IDC_STATIC_NAME = 1111;
constexpr int IDC_STATIC_VEHICLE = 1112;
constexpr int IDC_STATIC_TRACK = 1113;
constexpr int IDC_STATIC_DRIVER = 1114;
constexpr int IDC_STATIC_COMMENTS = 1115;
constexpr int IDC_STATIC_CHAMPIONSHIP = 1116;
constexpr int IDC_COMBO_DRIVER = 1176;
constexpr int IDC_COMBO_TRACK = 1177;
constexpr int IDC_COMBO_CHAMPIONSHIP = 1178;
constexpr int IDC_MODIFY_VEHICLE = 1250;
constexpr int IDC_MODIFY_TRACK = 1251;
constexpr int IDC_MODIFY_DRIVER = 1252;
constexpr int IDC_MODIFY_CHAMPIONSHIP = 1253;
constexpr int IDC_COMBO_VEHICLE = 1340;
constexpr int IDC_PROGRESS1 = 1369;
constexpr int IDC_BROWSE = 1372;
constexpr int IDC_SAVE = 1373;
constexpr int IDC_CHECK_CLEAR = 1374;
constexpr int IDC_EDIT_PATH = 1376;
constexpr int IDC_STATIC_PERCENT = 1383;
constexpr int IDC_STATIC_PROGRESS = 1384;
constexpr int IDC_ICON_EXTRA = 1874;
constexpr int IDC_EDIT_EXTRA = 1879;

// The test name and the comments hold at most this many bytes of the run
// file's code page (a kanji takes two, an umlaut one under Windows-1252).
constexpr std::size_t kNameChars = 39;
constexpr std::size_t kCommentChars = 199;
// Waiting for a download to stop is bounded: at most this long.
constexpr DWORD kDownloadStopWaitMs = 10000;

class CDlg_PargaraNew : public CDialog {
public:
    explicit CDlg_PargaraNew(CWnd* parent = nullptr);
    ~CDlg_PargaraNew() override;

    void SetLoggerInfo(tagZOZ_LOGGERINFO info) { m_loggerInfo = info; }
    void SetNamesFromLogger(int fromLogger) { m_nNamesFromLogger = fromLogger; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override { OnCancel(); }
    void OnTimer(UINT_PTR id) override;

    // Handlers (public for the window layer's notifications and for tests).
    LRESULT OnDownloadUpdate(WPARAM percent, LPARAM runIndex);
    LRESULT OnDownloadResult(WPARAM code);
    void OnChangeName();
    void OnChangePath();
    void OnKillFocusPath();
    void OnBrowse();
    void OnAddModify(LookupTable table);
    // The save sequence: 1 when the test was saved whole (run file, image
    // copy, TAB_PROVE row), else 0.
    int SaveTest();
    // Shows why and answers true when a text for the run file is outside its code page.
    bool RefuseTextsOutsideCodePage();
    // A name whose run file's name field cannot hold it (or the number it
    // would get) is refused with its message before anything is copied or built.
    bool RefuseRunFileNameTooLong();
    // Clears the logger's memory once per dialog: at once, or after the
    // question when asking is allowed. Only after a whole save.
    int ClearLoggerMemory(BOOL clearNow, BOOL askAllowed);

    // State for the main dialog and tests.
    CScaricoDatiProcess& Process() { return m_process; }
    CQirGestioneDBProveFenno& TestsDb() { return m_db; }
    const std::string& TargetPath() const { return m_strPath; }
    const std::string& TestName() const { return m_strName; }
    const std::string& ProgressText() const { return m_strProgress; }
    const std::string& PercentText() const { return m_strPercent; }
    int MemoryCleared() const { return m_nMemoryCleared; }
    SaveTestResult LastSaveResult() const { return m_lastSave; }
    const std::string& ImageCopyPath() const { return m_strImageCopy; }

protected:
    // The family's differences (the KVT twin overrides them).
    virtual SaveFamily Family() const { return SaveFamily::MemoryImage; }
    virtual const char* RecoverWord() const { return "IMD"; }
    virtual bool UsesLoggerNames() const { return true; }

private:
    // The progress control's window half: timers and messages of this dialog.
    class RelayHost : public IDownloadRelayHost {
    public:
        explicit RelayHost(CDlg_PargaraNew& dlg) : m_dlg(dlg) {}
        bool OwnerExists() override { return m_dlg.IsWindow() != FALSE; }
        LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
            return m_dlg.SendMessage(message, wParam, lParam);
        }
        void SetTimer(UINT id, UINT elapseMs) override { m_dlg.CWnd::SetTimer(id, elapseMs); }
        void KillTimer(UINT id) override { m_dlg.CWnd::KillTimer(id); }
        void SetBarPosition(int percent) override { m_dlg.m_progress.SetPos(percent); }

    private:
        CDlg_PargaraNew& m_dlg;
    };

    void FillList(LookupTable table);
    // Shows or hides the four lookup boxes, each with its label and button.
    void ShowLookupBoxes(bool show);
    void SelectByCode(CComboBox& list, LONG code);
    void SelectByText(CComboBox& list, const std::string& text);
    void ReadSelections();
    void EnableSave(bool enable);
    CComboBox& ListOf(LookupTable table);
    void CloseDb();
    void EndWith(int result);
    void ApplyNamesFromImage();

    RelayHost m_host{*this};
    CFont m_font;
    CScaricoDatiProcess m_process{m_host};
    CEdit m_editPath, m_editName, m_editComments;
    CButton m_checkClear;
    CProgressCtrl m_progress;
    CComboBox m_listVehicle, m_listTrack, m_listDriver, m_listChampionship;
    // The owner-drawn icon buttons.
    XButton_Zkt m_btnOk, m_btnCancel, m_btnBrowse, m_btnLoadImd, m_btnSave, m_btnVehicle, m_btnTrack,
        m_btnDriver, m_btnChampionship;

    std::string m_strComments, m_strName, m_strPercent, m_strProgress, m_strPath;
    int m_nNamesFromLogger = 0;
    int m_nCurrentRun = -1;
    CQirGestioneDBProveFenno m_db;
    std::string m_dbRefusal; // why the tests database did not open: a save is refused with it
    int m_nNameRefused = 0;
    int m_nMemoryCleared = 0;
    std::string m_strTargetFolder;
    int m_nNothingToSave = 0;
    std::string m_strImageCopy;
    SaveTestChoices m_choices;
    tagZOZ_LOGGERINFO m_loggerInfo;
    SaveTestResult m_lastSave = SaveTestResult::BuildFailed;
    bool m_bNormalMode = true;
    bool m_bDoNotErase = false;
};

// The KVT family's test information dialog: the page file "OFFXJ3.DAT",
// copied as <name>.dat, built by the page loggers' writer; no names from the logger.
class CDlg_PargaraNew_KVT : public CDlg_PargaraNew {
public:
    explicit CDlg_PargaraNew_KVT(CWnd* parent = nullptr) : CDlg_PargaraNew(parent) {}

protected:
    SaveFamily Family() const override { return SaveFamily::PageFile; }
    const char* RecoverWord() const override { return "DAT"; }
    bool UsesLoggerNames() const override { return false; }
};

} // namespace scarvon
