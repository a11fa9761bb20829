#pragma once
// CViewFormIstotempi: the "Lap Split Analysis" view (kind 5). One large table
// built from the split tables of the loaded runs: for the current run (or,
// under the "Run compare" tab, for every shown run of every loaded file) each
// enabled lap with its time, a lap-time bar, the difference to the previous
// lap and every split; the best lap, the best splits and the splits of the
// best rolling lap marked; statistics, the theoretical best lap, the best
// rolling lap and the split differences to the run's best lap. Its commands
// choose and close runs, switch split columns to bars, open a lap's settings,
// the split view settings and the lap enable dialog, print the table page by
// page and export it to a spreadsheet or text file.
#include <string>
#include <vector>

#include "analysis/controls/XListCtrl.h"
#include "analysis/controls/XTabCtrl.h"
#include "analysis/views/PrintPreviewCounter.h"
#include "analysis/views/RunManagerCommon.h"
#include "platform/ui/frames/DocView.h"

namespace trelvo {

// Control ids and commands of the view.
inline constexpr UINT IDD_VIEW_FORM_ISTOTEMPI = 179;
inline constexpr UINT IDC_SPLIT_TABS = 1509;
inline constexpr UINT IDC_SPLIT_TABLE = 1451;
inline constexpr UINT ID_SPLIT_SETTINGS = 32883;
inline constexpr UINT ID_ENABLE_LAPS = 32893;
inline constexpr UINT ID_EXPORT_EXCEL = 32896;
inline constexpr int kSplitColumnWidth = 84;  // a split column showing numbers
inline constexpr int kHistoColumnWidth = 150; // a split column showing bars
inline constexpr UINT kLapSettingsTimer = 1;
inline constexpr UINT kLapSettingsTimerMs = 200;
inline constexpr const char* kSplitTextTable = "VIEW_LAP_TIMES_ANALYSIS";

// The best value at one split index over all shown runs.
struct tagBESTSPLITALL {
    WORD file = 0xFFFF; // document slot 0..3
    WORD run = 0;       // run index within that file
    WORD lap = 0;       // lap index within that file
    float time = 1e15f; // seconds
};

// What one row of the table stands for; rows of no lap keep kOther.
struct tagSPLIT_ROW {
    enum Kind { kOther, kLap, kRolling };
    Kind kind = kOther;
    int slot = -1;
    int run = -1;
    int lap = -1;
};

class CViewFormIstotempi : public CFormView {
public:
    DECLARE_DYNCREATE(CViewFormIstotempi)
    CViewFormIstotempi();
    ~CViewFormIstotempi() override;

    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) override;
    void OnTimer(UINT_PTR id) override;

    // Printing: MM_HIMETRIC pages of the printout layout with the table's page in the body.
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrintPreview() override;

    // For a view without the program around it (tests).
    void SetServices(const tagRUN_MANAGER_SERVICES& services);

    // Rebuilds the table from the document's runs.
    void RefreshTable();
    // Rebuilds the tab strip ("Run compare" first when two or more runs are shown), then the table.
    void RebuildTabs();
    void Layout();

    // The commands.
    void OnTabChanged();
    void OnTableClick(CPoint point);
    void SetHistogramColumn(int column, bool on);
    void OnCloseTab(int tab);
    void OnUnload();
    void OnSplitSettings();
    void OnEnableLaps();
    void OnExportExcel();
    void OnPrintCommand();
    void OnPrintPreviewCommand();
    // The Unload and Enable laps commands need a single run.
    BOOL IsSingleRunCommandEnabled();

    // "hh.mm.ss.fff" (an hour or more) or "mm.ss.fff"; without timeOnly the
    // lap and run words and numbers go in front.
    static void FormatLapTimeLabel(std::string& out, DWORD ms, int lap, int run, BOOL timeOnly,
                                   const std::string& lapWord, const std::string& runWord);
    static std::string LapTimeText(DWORD ms);

    // What a row stands for (kOther outside the table).
    tagSPLIT_ROW GetRowKey(int row) const;
    const std::vector<tagBESTSPLITALL>& BestSplitsAll() const { return m_bestSplitAll; }
    LONG GetTabOffset() const { return m_nTabOffset; }
    WORD GetPendingFile() const { return m_nPendingFile; }
    WORD GetPendingLap() const { return m_nPendingLap; }

    CXTabCtrl m_tabs;
    CXListCtrl m_list;

    // The settings copies.
    WORD m_nRowsPerPage;
    WORD m_nColsPerPage;
    LONG m_nFontHeight;
    LONG m_nLogic;
    COLORREF m_crBestLap;
    LONG m_bBestLapBold;
    COLORREF m_crBestSplit;
    LONG m_bBestSplitBold;
    COLORREF m_crBestDone;
    COLORREF m_crStatistics;
    COLORREF m_crHistoBackground;
    COLORREF m_crHistoPositive;
    COLORREF m_crHistoNegative;
    COLORREF m_crHistoStatistics;

private:
    // The split columns follow the lap's own columns.
    static constexpr int kFirstSplitColumn = 5;

    struct tagRANGES {
        DWORD upper = 0;
        DWORD lower = 0;
        float diffMaximum = 0.0f;
        float diffMinimum = 0.0f;
    };
    struct tagRUN_REF {
        int slot;
        int run;
    };

    tagRUN_MANAGER_SERVICES Services();
    CTrelvoDocSlots* Doc() { return Services().doc; }
    std::string Text(const char* fallback, const char* key);
    bool IsLoaded(int slot);
    // The enabled laps of a run, in order.
    std::vector<int> EnabledLaps(int slot, int run);
    std::vector<int> ShownRuns(int slot);

    void ClearTable();
    void SetupColumns(int splits);
    int AddRow(const std::string& text, tagSPLIT_ROW key = {});
    int AddColouredRow(const std::string& text, COLORREF textColor, COLORREF background);
    int AddTitleRow(const std::string& text);
    void SetHeadingButton(int row, int column, const std::string& text);
    void AddHeadingRow(int splits);
    // One row per enabled lap with its label, time and key; the first row.
    int AddLapRows(int slot, int run, bool single);

    void RefreshSingle(int slot);
    void RefreshCompare();
    tagRANGES ComputeRanges(const std::vector<tagRUN_REF>& runs);
    int FillLapTimeCells(int slot, int run, int row, const tagRANGES& ranges);
    void FillSplitCells(int slot, int run, int row, int splits, bool statistics);
    void FillTheoreticalSingle(int slot, int run, int row, int splits);
    void FillRolling(int slot, int run, int row, int splits);
    void FillDifferenceBlock(int slot, int run, int row, int splits);
    void FillTheoreticalCompare(int row, int splits);
    void BuildBestAll(int splits);
    void WriteSplitValue(int row, int column, float value, COLORREF text, COLORREF background, BOOL bold);

    LRESULT OnNotify(WPARAM id, LPARAM header);

    LONG m_nTabOffset = 0;
    std::vector<tagBESTSPLITALL> m_bestSplitAll;
    std::vector<tagBESTSPLITALL> m_bestCumulativeAll;
    WORD m_nPendingFile = 255;
    WORD m_nPendingLap = 255;
    std::vector<tagSPLIT_ROW> m_rowKeys;
    CPrintPreviewCounter m_previewCount;
    tagRUN_MANAGER_SERVICES m_injected;
    bool m_bInjected = false;
};

} // namespace trelvo
