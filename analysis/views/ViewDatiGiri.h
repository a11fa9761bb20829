#pragma once
// CViewDatiGiri: the Run laps view (view kind 4). A tab strip with one closable
// tab per shown run and, with two runs or more, a first tab "Run compare"; on
// the left the lap list (each lap a push button that shows or hides it in the
// chart), on the right the lap-time chart of the selected run, or on the
// "Run compare" tab two charts one above the other with two combo boxes
// above the list that choose the two runs. The view keeps no run data: every
// refresh reads the document's selection and run slots again.
#include "analysis/views/PrintPreviewCounter.h"
#include "analysis/views/RunManagerCommon.h"
#include "analysis/views/WndHisto.h"
#include "analysis/views/XListCtrlGiriRun.h"
#include "analysis/controls/XTabCtrl.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/frames/DocView.h"

namespace trelvo {

// Control ids of the view.
inline constexpr UINT IDC_RUN_LAPS_TABS = 1663;
inline constexpr UINT IDC_RUN_LAPS_LIST = 1685;
inline constexpr UINT IDC_RUN_LAPS_HISTOGRAM1 = 1717;
inline constexpr UINT IDC_RUN_LAPS_HISTOGRAM2 = 1718;
inline constexpr UINT IDC_RUN_LAPS_COMBO_A = 1719;
inline constexpr UINT IDC_RUN_LAPS_COMBO_B = 1720;
// Commands of the "Lap Times Chart" toolbar.
inline constexpr UINT ID_LAPS_HISTOGRAM_SETTINGS = 32886;
inline constexpr UINT ID_LAPS_SHOW_ALL = 32889;
inline constexpr UINT ID_LAPS_HIDE_ALL = 32890;
inline constexpr UINT ID_LAPS_ENABLE = 32893;

class CViewDatiGiri : public CView {
public:
    DECLARE_DYNCREATE(CViewDatiGiri)
    CViewDatiGiri();
    ~CViewDatiGiri() override;

    // The view's window with its children (tab strip, charts, lap list, combo boxes).
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) override;
    void OnDraw(CDC* dc) override; // the children show everything

    // Printing: one page in MM_HIMETRIC, the printout page with the chart(s) as body.
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrintPreview() override;

    // For a view without the program around it (tests).
    void SetServices(const tagRUN_MANAGER_SERVICES& services);

    // Places the children in the client rectangle for the current mode.
    void Layout();
    // Deletes the tabs and inserts one per shown run, with "Run compare" first
    // when there are two or more; then switches the mode.
    void RebuildTabs();
    // Shows the single-run or the compare layout, refilling the list and charts.
    void SwitchMode();
    // The same switch for callers that want an answer: always 1.
    LONG SwitchModeEx();
    // Fills the chart(s) for the document's selection.
    void RefreshHistograms();
    // A notification of the lap list by its code: 28 (a lap shown or hidden)
    // refreshes the charts; TRUE when the code was one the view knows.
    BOOL ForwardListNotification(WPARAM code);
    // Both combo boxes: one item per shown run, slot by slot.
    void FillCombos();

    // Commands and notifications.
    void OnTabSelChange();
    void OnComboChange(bool comboA);
    void OnUnload();
    void OnEnableLaps();
    void OnPrintPreview();
    BOOL IsCommandEnabled(UINT id);

    LONG m_nTabOffset = 0; // 1 while the first tab is "Run compare"
    LONG m_nLastComboA = -1;
    LONG m_nLastComboB = -1;
    CXTabCtrl m_tabs{0};
    CWndHistoRunGiri m_histogram1;
    CWndHistoRunGiri m_histogram2;
    CXListCtrlGiriRun m_listLaps;
    CComboBox m_comboA;
    CComboBox m_comboB;

private:
    tagRUN_MANAGER_SERVICES Services();
    CTrelvoDocSlots* Doc() { return Services().doc; }
    // Hands the document to the list and the charts.
    void ShareDocument();
    // The "Run compare" tab's and the printout's texts.
    std::string Text(const char* fallback, const char* key);
    // Selects the tab of the document's current run (tab 0 in compare mode).
    // Prints the page's body: chart 1, or chart 1 above chart 2.
    void PrintBody(CDC* dc, const CRect& body);

    tagRUN_MANAGER_SERVICES m_injected;
    bool m_bInjected = false;
    CPrintPreviewCounter m_previewCount;
};

} // namespace trelvo
