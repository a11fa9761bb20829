#pragma once
// The analysis program's windows: the application object (CTrelvoApp), the
// one document with its four run slots (CTrelvoDoc), the MDI main frame with
// its menu, toolbars, tab workspace and global commands (CMainFrame) and,
// until the views exist, a small Run manager view that lists the loaded run
// files. The child frame of every view is CWndMDIChild (WndMDIChild.h).
//
// The window-free work is done by CTrelvoAppCore and CTrelvoDocSlots; these
// classes own them and connect them to the window layer.
#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/shell/RunInfoDialogs.h"
#include "analysis/controls/BitmapButtonLogo.h"
#include "analysis/shell/TrelvoAppCore.h"
#include "analysis/shell/TrelvoDocInterfaces.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/shell/WndMDIChild.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/frames/WinApp.h"

namespace platform {
class InstanceListener;
}

namespace trelvo {

class CMainFrame;

// Command ids of the menu and the toolbars.
inline constexpr UINT ID_DATA_LOAD = 32772;
inline constexpr UINT ID_DATA_UNLOAD = 32773;
inline constexpr UINT ID_DOWNLOAD = 32778;
inline constexpr UINT ID_VIEW_RUN_LOADED = 32813;
inline constexpr UINT ID_PREFERENCES = 32815;
inline constexpr UINT ID_VIEW_RUN_MANAGER = 32841;
inline constexpr UINT ID_VIEW_RUN_LAPS = 32880;
inline constexpr UINT ID_VIEW_SPLIT_ANALYSIS = 32881;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT kFrameTimer = 1;
inline constexpr UINT kFrameTimerMs = 200;

// Registers the program's Designer templates (the menu of frame 128).
void RegisterAnalysisUiTemplates();

class CTrelvoDoc : public CDocument, public ITrelvoDocViews {
public:
    DECLARE_DYNCREATE(CTrelvoDoc)
    CTrelvoDoc();
    ~CTrelvoDoc() override;

    // The path only names the document: it is attached to the main frame.
    BOOL OnOpenDocument(const char* path) override;
    BOOL OnNewDocument() override;
    // Unloads the runs (saving changed ones while the databases are open).
    void OnCloseDocument() override;
    // Closing a frame that closes the document (the main frame, the Run
    // manager's) first saves the changed runs; when one cannot be written the
    // user chooses between keeping it loaded (FALSE: nothing closes) and
    // closing without its changes. Run views' frames close freely.
    BOOL CanCloseFrame(CFrameWnd* frame) override;

    CTrelvoDocSlots& Slots() { return *m_slots; }
    // The slots, or null once the document is closing.
    CTrelvoDocSlots* GetSlots() { return m_slots.get(); }
    int GetLoadedCount() const { return m_slots ? m_slots->GetLoadedCount() : 0; }
    int GetTotalLapCount() const { return m_slots ? m_slots->GetTotalLapCount() : 0; }
    BOOL LoadRun(const std::string& path, int runId) { return m_slots->LoadRun(path, runId); }
    void UnloadRun(UINT slot, int runId) { m_slots->UnloadRun(slot, runId); }
    // The close mark of a run tab: unloads the run of that tab.
    int UnloadRunOfTab(const ILapTabControl& tabs, int tabIndex, int leadingTabs) {
        return m_slots ? m_slots->UnloadRunOfTab(tabs, tabIndex, leadingTabs) : 0;
    }

    // --- ITrelvoDocViews --------------------------------------------------
    using CDocument::UpdateAllViews;
    void UpdateAllViews(LPARAM hint) override;
    // Opens the run view of a kind (3, 4, 5) in a new child frame unless the
    // document shows one already; false when none was made (no class set).
    bool EnsureRunView(SHORT kind) override;
    // Closes the frames of the run views (all but the Run manager's).
    void CloseRunViews() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    void Attach(bool attach);
    // View menu: Run loaded, Run laps, Lap split analysis.
    void OnRunViewCommand(SHORT kind);
    void OnUpdateRunViewCommand(SHORT kind, CCmdUI* ui);
    std::unique_ptr<CRunInfoDialogs> m_runInfoDialogs; // before the slots, which use it
    std::unique_ptr<CTrelvoDocSlots> m_slots;
    std::unique_ptr<CWaitCursor> m_wait;
};

// The Run manager until the views' own: the loaded run files, one per slot,
// and the Unload command (the last loaded slot). On hint 50 it loads the
// files the download program handed over in "FileToOpen.kjs".
class CRunManagerListView : public CView {
public:
    DECLARE_DYNCREATE(CRunManagerListView)
    CRunManagerListView();
    ~CRunManagerListView() override;
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) override;
    // The lines shown: one per slot ("1: name" or "1: (empty)").
    std::vector<std::string> Lines();

private:
    CTrelvoDoc* Doc() { return dynamic_cast<CTrelvoDoc*>(GetDocument()); }
};

class CMainFrame : public CMDIFrameWnd {
public:
    DECLARE_DYNAMIC(CMainFrame)
    CMainFrame();
    ~CMainFrame() override;

    int OnCreate(CCreateContext* context) override;
    void OnTimer(UINT_PTR id) override;
    void OnClose() override;
    // After the platform's handling the logo button places itself again.
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    // Docks the toolbar just right of its neighbour, on the neighbour's dock bar.
    void DockControlBarLeftOf(CToolBar* bar, CToolBar* neighbour);
    // TRUE when every control bar of the docking state saved under the section exists.
    BOOL VerifyBarState(const std::string& section);
    // The logo's web link.
    void OnLogoClick();

    void SetDocument(CTrelvoDoc* doc) { m_pDocument = doc; }
    CTrelvoDoc* GetTrelvoDocument() const { return m_pDocument; }

    void ShowRunManagerToolBar(BOOL show) { ShowBar(m_runManagerBar, show); }
    void ShowRunLoadedToolBar(BOOL show) { ShowBar(m_runLoadedBar, show); }
    void ShowRunLapsToolBar(BOOL show) { ShowBar(m_lapChartBar, show); }
    void ShowSplitAnalysisToolBar(BOOL show) { ShowBar(m_lapAnalysisBar, show); }
    // Relabels the menu from the language database once per run; 1 when it did.
    int RefreshMenuTexts();
    // Opens a document with its Run manager, or brings the Run manager forward.
    void ShowRunManager();
    // The instance message came from a second start: come forward.
    void BringForward();
    // A second start handed its run files over: come forward and load them
    // (the files that cannot be opened are named to the user). While a box
    // is showing (whose own loop brings further hand-overs) they wait, and
    // all that came meanwhile are taken together once none shows: a box per
    // hand-over never opens inside another.
    void TakeHandedRunFiles(const std::vector<std::string>& runFiles);
    // Hand-overs waiting for the boxes to close.
    bool HandOversWaiting() const { return m_bHandOverWaiting; }

    CToolBar m_mainBar;
    CToolBar m_runLoadedBar;
    CToolBar m_lapChartBar;
    CToolBar m_lapAnalysisBar;
    CToolBar m_runManagerBar;
    CBitmapButtonLogo m_logoButton;
    int m_nBroughtForward = 0;
    bool m_bClosing = false;

private:
    void ShowBar(CToolBar& bar, BOOL show);
    bool CreateBar(CToolBar& bar, BOOL visible, UINT stripId, const std::vector<UINT>& ids,
                   const std::vector<std::pair<const char*, const char*>>& texts,
                   const std::vector<int>& images, const char* titleKey, const char* titleDefault);
    void OnActivateApp(BOOL active);
    CTrelvoDoc* m_pDocument = nullptr;
    BOOL m_bMenuTranslated = FALSE;
    std::unique_ptr<platform::InstanceListener> m_instanceListener;
    // Takes the waiting hand-overs, unless a box shows or they are being taken.
    void TakeWaitingHandOvers();
    std::vector<std::string> m_waitingRunFiles; // in the order handed, each once
    std::unordered_set<std::string> m_waitingRunFileSet;
    bool m_bHandOverWaiting = false;
    bool m_bTakingHandOvers = false;
};

class CTrelvoApp : public CWinApp, public IChildFrameHost {
public:
    DECLARE_DYNAMIC(CTrelvoApp)
    CTrelvoApp();
    ~CTrelvoApp() override;

    // The command line after the program name. Run files named on it are
    // loaded once the document is open, or handed to a copy already running;
    // a word holding "Zerodizozi" sizes the main window for the manuals'
    // screenshots.
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The exit code of a start that InitInstance ended: 0 when a running copy
    // took the run files over (or there were none), else 1.
    int RefusedStartExitCode() const { return m_core.HandedToRunningCopy() ? 0 : 1; }

    CTrelvoAppCore& Core() { return m_core; }
    // The child frames' texts and the main menu's relabelling.
    std::string LookupText(const std::string& fallback, const std::string& section,
                           const std::string& key) override;
    void RefreshMainMenuTexts() override;
    CMainFrame* MainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
    // The view class of the document template (the Run manager).
    static const CRuntimeClass* s_pRunManagerViewClass;
    // The view class of a run view kind (3 Run loaded, 4 Run laps, 5 Lap split
    // analysis), set by the views library; null: the kind has no view.
    static void SetRunViewClass(SHORT kind, const CRuntimeClass* viewClass);
    static const CRuntimeClass* GetRunViewClass(SHORT kind);

private:
    CTrelvoAppCore m_core;
    std::vector<std::string> m_arguments;
};

// The running application object, or null.
CTrelvoApp* GetTrelvoApp();

} // namespace trelvo
