// The Lap split analysis view: its windows, hints and the building of its table.
#include "analysis/views/ViewFormIstotempi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/XTabCtrlLapTabs.h"
#include "platform/RegisteredMessages.h"
#include "platform/Text.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/TreeGrid.h"

namespace trelvo {

// Registers the view for the framework's creation by runtime class, with CFormView as its base.
IMPLEMENT_DYNCREATE(CViewFormIstotempi, CFormView)

namespace {

// Upper bound on split columns: a run's split count is clipped to this many positions, so the
// table never gets more split columns than CQirGestioneZOZrunlap has positions.
constexpr int kMaxSplits = CQirGestioneZOZrunlap::kPositions;

// Seconds as the table shows them, with the language's decimal separator.
std::string Seconds(float v) {
    // Three decimals and the unit: 1.5 becomes "1.500 [s]", with the decimal point replaced by the
    // language's separator.
    return platform::FormatTypedNumber("%.3f", static_cast<double>(v)) + " [s]";
}

// The same three-decimal number without the unit, for the statistics rows under the split columns,
// whose labels already say what each value is.
std::string Plain3(float v) {
    return platform::FormatTypedNumber("%.3f", static_cast<double>(v));
}

// Milliseconds of a time in seconds, rounded to the nearest (times in float
// seconds lie a little either side of their millisecond); negative and huge
// values stay in range.
DWORD RoundMs(double seconds) {
    // Adding 0.5 before truncating rounds positive values to the nearest millisecond: 0.0996 s
    // gives 99.6 + 0.5 = 100.1, truncated to 100 ms.
    const double ms = std::trunc(seconds * 1000.0 + 0.5);
    // The negated test sends zero, negative values and NaN alike to 0.
    if (!(ms > 0)) return 0;
    // Anything at or above the largest DWORD is clamped to it, so the cast cannot overflow.
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

// Lap-time statistics in whole milliseconds: the shortest and longest lap
// are laps' own times; average and sample standard deviation are computed in
// double and rounded to the nearest millisecond. Shown only when the times
// differ (deviation above 0).
struct LapTimeStats {
    // All four stay 0 and shown stays false when the constructor returns early.
    DWORD minimum = 0, maximum = 0, average = 0, deviation = 0;
    bool shown = false;
    explicit LapTimeStats(const std::vector<DWORD>& times) {
        // With no lap or a single lap there is no spread to show.
        if (times.size() < 2) return;
        minimum = *std::min_element(times.begin(), times.end());
        maximum = *std::max_element(times.begin(), times.end());
        double sum = 0.0;
        for (DWORD t : times)
            sum += static_cast<double>(t);
        const double mean = sum / static_cast<double>(times.size());
        double variance = 0.0;
        for (DWORD t : times)
            variance += (static_cast<double>(t) - mean) * (static_cast<double>(t) - mean);
        // Sample variance, divided by n-1: laps of 60000 and 62000 ms give mean 61000 and squared
        // deviations summing to 2000000, so variance 2000000 and a deviation of 1414 ms.
        variance /= static_cast<double>(times.size() - 1);
        average = static_cast<DWORD>(std::llround(mean));
        deviation = static_cast<DWORD>(std::llround(std::sqrt(variance)));
        // A zero mean or identical times (variance 0) leave the statistics rows empty.
        shown = mean != 0.0 && variance != 0.0;
    }
};

// Running minimum, maximum and sum of one split column's values; the extreme start values are
// replaced by the first Take, and with no Take they stay as they are.
struct Stats {
    float minimum = 1e15f, maximum = -1e15f, sum = 0.0f, average = 0.0f, deviation = 0.0f;
    int count = 0;
    // Average and sample standard deviation of the values taken.
    void Finish(const std::vector<float>& values) {
        // With no value taken the average is 0 rather than a division by zero.
        average = count ? sum / static_cast<float>(count) : 0.0f;
        float variance = 0.0f;
        // Finish recomputes the variance from the values vector but divides by count, so the
        // caller must push into the vector exactly the values it passes to Take; with one value
        // the deviation stays 0.
        if (count >= 2) {
            for (float v : values)
                variance += (v - average) * (v - average);
            variance /= static_cast<float>(count - 1);
        }
        deviation = std::sqrt(variance);
    }
    void Take(float v) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        sum += v;
        ++count;
    }
};

// Rolling-best rows are shown for a run that has splits and a rolling-best
// lap; a run of one lap has splits but no such lap.
bool ShowsRollingBestLap(const CQirGestioneZOZrunlap& data, int run) {
    // The data accessors take a WORD run index.
    const WORD r = static_cast<WORD>(run);
    // A first rolling lap of 0xFFFF is how the data reports that no rolling-best lap exists.
    return data.GetRunRollingFlag(r) != 0 && data.GetRollingBestFirstLap(r) != 0xFFFF;
}

} // namespace

// Row and column counts, font height, split logic (1 selects cumulative split times below),
// colours and bold flags are read from the settings once, here; the fill methods use these members
// and do not read the settings again.
CViewFormIstotempi::CViewFormIstotempi()
    : CFormView("IDD_VIEW_FORM_ISTOTEMPI"), m_nRowsPerPage(CLapTimeAnalysisSettings::GetRowsPerPage()),
      m_nColsPerPage(CLapTimeAnalysisSettings::GetColsPerPage()),
      m_nFontHeight(CLapTimeAnalysisSettings::GetFontHeight()), m_nLogic(CLapTimeAnalysisSettings::GetLogic()),
      m_crBestLap(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetBestLapColor())),
      m_bBestLapBold(CLapTimeAnalysisSettings::GetBestLapBold()),
      m_crBestSplit(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetBestSplitColor())),
      m_bBestSplitBold(CLapTimeAnalysisSettings::GetBestSplitBold()),
      m_crBestDone(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetBestDoneColor())),
      m_crStatistics(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetStatisticsColor())),
      m_crHistoBackground(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetIstoBackgroundColor())),
      m_crHistoPositive(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetIstoPositiveColor())),
      m_crHistoNegative(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetIstoNegativeColor())),
      m_crHistoStatistics(static_cast<COLORREF>(CLapTimeAnalysisSettings::GetIstoStatisticsColor())) {
    // Without an application object the list keeps its own default character set.
    if (CTrelvoApp* app = GetTrelvoApp()) m_list.m_charSet = app->Core().m_nFontCharset;
    // Commands are routed to member handlers through lambdas capturing this.
    OnCommandId(ID_FILE_PRINT, [this] { OnPrintCommand(); });
    OnCommandId(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreviewCommand(); });
    OnCommandId(ID_SPLIT_SETTINGS, [this] { OnSplitSettings(); });
    OnCommandId(ID_DATA_UNLOAD, [this] { OnUnload(); });
    OnCommandId(ID_ENABLE_LAPS, [this] { OnEnableLaps(); });
    OnCommandId(ID_EXPORT_EXCEL, [this] { OnExportExcel(); });
    // Unload and Enable laps share one enabling rule, IsSingleRunCommandEnabled.
    for (UINT id : {ID_DATA_UNLOAD, ID_ENABLE_LAPS})
        OnUpdateCommandId(id, [this](CCmdUI* ui) { ui->Enable(IsSingleRunCommandEnabled()); });
    // Every WM_NOTIFY goes to OnNotify, which picks out tab changes, table clicks and header
    // end-track.
    OnMessageId(WM_NOTIFY, [this](WPARAM id, LPARAM header) { return OnNotify(id, header); });
    // The close-tab message carries the index of the tab being closed in WPARAM.
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCloseTab), [this](WPARAM tab, LPARAM) {
        OnCloseTab(static_cast<int>(tab));
        return LRESULT(0);
    });
    // Apply in the lap enable dialog: the table, and the other run views, follow the boxes.
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgDlgEnabDisabLapsApply), [this](WPARAM, LPARAM) {
        // This view redraws its own table first; the update below passes this view as sender with
        // kHintCurrentRunChanged for the other views.
        RefreshTable();
        if (CDocument* document = GetDocument()) document->UpdateAllViews(this, kHintCurrentRunChanged);
        return LRESULT(1);
    });
}

// Frees the lap statistics of every slot, including slots with no run loaded.
CViewFormIstotempi::~CViewFormIstotempi() {
    // The per-lap statistics of the runs are the view's to free.
    if (CTrelvoDocSlots* doc = Doc())
        for (int slot = 0; slot < CTrelvoDocSlots::kSlots; ++slot)
            doc->Slot(slot).FreeLapStatistics();
}

// From here on Services returns this copy and no longer looks at the application or the document.
void CViewFormIstotempi::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    m_injected = services;
    m_bInjected = true;
}

// Built fresh on each call: the application core when an application exists and the slots when the
// document is a CTrelvoDoc; otherwise those fields keep their defaults, and callers check Doc()
// before use.
tagRUN_MANAGER_SERVICES CViewFormIstotempi::Services() {
    if (m_bInjected) return m_injected;
    tagRUN_MANAGER_SERVICES services;
    if (CTrelvoApp* app = GetTrelvoApp()) services.app = &app->Core();
    if (auto* doc = dynamic_cast<CTrelvoDoc*>(GetDocument())) services.doc = doc->GetSlots();
    return services;
}

// Looks the key up in kSplitTextTable of the current language; without an application core the
// English fallback is returned as is.
std::string CViewFormIstotempi::Text(const char* fallback, const char* key) {
    CTrelvoAppCore* app = Services().app;
    return app ? app->m_languages.LookupText(fallback, kSplitTextTable, key) : fallback;
}

// Guard used before any slot access: a document, a slot index in [0, kSlots) and a run loaded
// there.
bool CViewFormIstotempi::IsLoaded(int slot) {
    CTrelvoDocSlots* doc = Doc();
    return doc && slot >= 0 && slot < CTrelvoDocSlots::kSlots && doc->HasRun(slot);
}

// Indices of the enabled laps inside the run's lap range, in ascending order; empty when the slot
// isn't loaded, the run doesn't fit a SHORT or the range lookup fails. Rows are built and filled
// from separate calls to this, so they line up only because it returns the same list each time.
std::vector<int> CViewFormIstotempi::EnabledLaps(int slot, int run) {
    std::vector<int> laps;
    if (!IsLoaded(slot)) return laps;
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    int first = 0, last = 0;
    if (run < 0 || run > 0x7FFF || !data.GetRunLapRange(static_cast<SHORT>(run), TRUE, &first, &last))
        return laps;
    // The range's last lap is also bounded by the lap vector, so an overlong range cannot index
    // past it.
    for (int lap = first; lap <= last && lap < static_cast<int>(data.GetRunData().laps.size()); ++lap)
        if (data.GetRunData().laps[static_cast<std::size_t>(lap)].enabled) laps.push_back(lap);
    return laps;
}

// Runs flagged shown in their summary, limited to the shorter of the summary and run vectors so
// that both can be indexed with the same r.
std::vector<int> CViewFormIstotempi::ShownRuns(int slot) {
    std::vector<int> runs;
    if (!IsLoaded(slot)) return runs;
    const auto& summaries = Doc()->Slot(slot).GetRunSummaries();
    const std::size_t count = std::min(summaries.size(), Doc()->Slot(slot).GetRunData().runs.size());
    for (std::size_t r = 0; r < count; ++r)
        if (summaries[r].shown) runs.push_back(static_cast<int>(r));
    return runs;
}

// Rows outside the key vector get a default key, as rows added by AddColouredRow do unless
// FillRolling sets theirs.
tagSPLIT_ROW CViewFormIstotempi::GetRowKey(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowKeys.size()) return {};
    return m_rowKeys[static_cast<std::size_t>(row)];
}

// --- Windows.

BOOL CViewFormIstotempi::Create(CWnd* parent, UINT id, CCreateContext* context) {
    // The base class creates the form from its dialog template; the two children are then created
    // inside it.
    if (!CFormView::Create(parent, id, context)) return FALSE;
    // The tab strip first, so the table lies above it.
    if (!m_tabs.Create(0, CRect(), this, IDC_SPLIT_TABS)) return FALSE;
    // Report list without a column header: the headings are an ordinary first row of the table
    // (AddHeadingRow).
    if (!m_list.Create(LVS_REPORT | LVS_NOCOLUMNHEADER | WS_VISIBLE, CRect(), this, IDC_SPLIT_TABLE)) return FALSE;
    return TRUE;
}

// Binds both member controls to their control ids in the form.
void CViewFormIstotempi::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SPLIT_TABS, m_tabs);
    DDX_Control(pDX, IDC_SPLIT_TABLE, m_list);
}

void CViewFormIstotempi::Layout() {
    // Layout can run from OnSize before the children exist, so it returns until both have windows.
    if (!m_tabs.GetSafeHwnd() || !m_list.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // The tab strip covers the whole client area; the list is placed over its page area.
    m_tabs.MoveWindow(client, FALSE);
    // The table below the tab row: 22 pixels down, or lower when the tab font makes the row higher.
    CRect page = client;
    m_tabs.AdjustRect(FALSE, &page);
    // Example with the client top at 0: a page top of 25 gives the list top 26; a page top of 18
    // still gives 22.
    const LONG top = std::max(client.top + 22, page.top + 1);
    // Two-pixel margins left, right and bottom, with widths and heights clamped at 0 for a very
    // small window.
    m_list.MoveWindow(client.left + 2, top, std::max(LONG(0), client.Width() - 4),
                      std::max(LONG(0), client.bottom - 2 - top));
}

// Grid lines are added to the list's extended style after the base class's initial update.
void CViewFormIstotempi::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    Layout();
    // Existing extended style bits are kept and grid lines are only added to them.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES);
}

void CViewFormIstotempi::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    Layout();
}

// Only the load, unload and current-run hints change this view; any other hint is ignored, and
// nothing happens without a document.
void CViewFormIstotempi::OnUpdate(CView*, LPARAM hint, CObject*) {
    if (!Doc()) return;
    switch (hint) {
    case kHintRunsLoaded:
    case kHintRunsUnloaded:
        RebuildTabs();
        break;
    case kHintCurrentRunChanged:
        // The document's tab index counts run tabs only; adding m_nTabOffset skips the "Run
        // compare" tab, e.g. run tab 2 is tab 3 when the compare tab exists.
        m_tabs.SetCurSel(Doc()->m_nCurrentTab + m_nTabOffset);
        RefreshTable();
        break;
    default:
        break;
    }
}

// Shows the split analysis toolbar while the view is active and hides it when the view is
// deactivated.
void CViewFormIstotempi::OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) {
    if (CTrelvoApp* app = GetTrelvoApp())
        if (CMainFrame* frame = app->MainFrame()) frame->ShowSplitAnalysisToolBar(activate);
    CFormView::OnActivateView(activate, activateView, deactivateView);
}

void CViewFormIstotempi::RebuildTabs() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    // All tabs go first; the document then inserts the run tabs again through the adapter.
    m_tabs.DeleteAllItems();
    CXTabCtrlLapTabs tabs(m_tabs);
    doc->SyncLapTabs(tabs, 0, -1);
    // Three runs give three run tabs, so "Run compare" becomes tab 0 and the runs move to tabs 1
    // to 3, which m_nTabOffset = 1 records.
    if (m_tabs.GetItemCount() >= 2) {
        m_tabs.InsertItem(0, Text("Run compare", "MSG_RUN_COMPARE"), 0);
        m_nTabOffset = 1;
    } else {
        m_nTabOffset = 0;
    }
    // The tab shown names the run the table shows.
    doc->SelectCurrentLapTab(tabs, m_nTabOffset);
    Layout(); // the tab row comes with the first tab and goes with the last
    RefreshTable();
}

// The notification is handled by its sender id and code; every case, and every code the view does
// not know, returns 0.
LRESULT CViewFormIstotempi::OnNotify(WPARAM id, LPARAM lparam) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (!header) return 0;
    // A finished column resize (HDN_ENDTRACK from id 0) repaints the whole view so the drawn cells
    // follow the new widths.
    if (header->code == HDN_ENDTRACK && id == 0) {
        RedrawWindow();
        return 0;
    }
    if (id == IDC_SPLIT_TABS && header->code == TCN_SELCHANGE) {
        OnTabChanged();
        return 0;
    }
    // A click in the table passes the click point from the item-activate data to OnTableClick.
    if (id == IDC_SPLIT_TABLE && header->code == NM_CLICK) {
        OnTableClick(reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction);
        return 0;
    }
    return 0;
}

// --- Table rows.

void CViewFormIstotempi::ClearTable() {
    // List rows and row keys are cleared together, so key k keeps describing row k.
    m_list.DeleteAllItems();
    m_rowKeys.clear();
}

// Every refresh drops all columns and rebuilds them: 0 labels, 1 lap time, 2 the "Set..." cells of
// the single-run table, 3 the lap time histogram, 4 the difference to the previous lap, then one
// column per split from kFirstSplitColumn on.
void CViewFormIstotempi::SetupColumns(int splits) {
    while (m_list.GetColumnCount() > 0)
        m_list.DeleteColumn(0);
    // Widths for the toolkit's list font, wider than the classic dialog font:
    // a lap time, a bold split time and "maximum value" fit.
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "", LVCFMT_CENTER, 84);
    m_list.InsertColumn(2, "", LVCFMT_CENTER, 46);
    m_list.InsertColumn(3, "", LVCFMT_CENTER, 150);
    m_list.InsertColumn(4, "", LVCFMT_CENTER, 180);
    for (int j = 0; j < splits; ++j)
        m_list.InsertColumn(kFirstSplitColumn + j, "", LVCFMT_CENTER, kSplitColumnWidth);
}

// Appends a row and stores its key at the row's index, growing the key vector first when the list
// returned an index beyond it.
int CViewFormIstotempi::AddRow(const std::string& text, tagSPLIT_ROW key) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), text);
    if (row >= 0) {
        if (m_rowKeys.size() <= static_cast<std::size_t>(row)) m_rowKeys.resize(static_cast<std::size_t>(row) + 1);
        m_rowKeys[static_cast<std::size_t>(row)] = key;
    }
    return row;
}

// Grows the key vector for the new row but stores no key, so statistics and best rows keep a
// default key.
int CViewFormIstotempi::AddColouredRow(const std::string& text, COLORREF textColor, COLORREF background) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), text, textColor, background);
    if (row >= 0 && m_rowKeys.size() <= static_cast<std::size_t>(row))
        m_rowKeys.resize(static_cast<std::size_t>(row) + 1);
    return row;
}

// Title rows are black on white with a bold first cell and get a default key.
int CViewFormIstotempi::AddTitleRow(const std::string& text) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), text, kColorBlack, kColorWhite, TRUE);
    if (row >= 0) {
        if (m_rowKeys.size() <= static_cast<std::size_t>(row)) m_rowKeys.resize(static_cast<std::size_t>(row) + 1);
        m_list.SetBold(row, 0, TRUE);
    }
    return row;
}

// Gives the cell the system button colours and a SetCheckbox state; used for the split columns'
// "histo" heading cells and the per-lap "Set..." cells.
void CViewFormIstotempi::SetHeadingButton(int row, int column, const std::string& text) {
    m_list.SetItemText(row, column, text.c_str(), kColorBlack, GetSysColor(COLOR_BTNFACE), 0xFF0000,
                       GetSysColor(COLOR_BTNHIGHLIGHT));
    m_list.SetCheckbox(row, column, 0, TRUE, TRUE);
}

// One heading row: labels in columns 0, 1, 3 and 4 (column 2 has none) and a "histo" button over
// each split column.
void CViewFormIstotempi::AddHeadingRow(int splits) {
    const int row = AddRow("");
    const std::pair<int, std::string> headings[] = {{0, Text("Run/Lap", "MSG_RUN_LAP")},
                                                    {1, Text("Lap Time", "MSG_LAPTIME")},
                                                    {3, Text("Lap Time Histogram", "MSG_LAPTIME_HISTOGRAM")},
                                                    {4, Text("Differences previous lap", "MSG_DIFF_PREV_LAP")}};
    for (const auto& [column, text] : headings) {
        m_list.SetItemText(row, column, text.c_str(), kColorBlack, kColorWhite);
        m_list.SetBold(row, column, TRUE);
    }
    const std::string histo = Text("histo", "MSG_HISTO");
    for (int j = 0; j < splits; ++j)
        SetHeadingButton(row, kFirstSplitColumn + j, histo);
}

// Adds one row per enabled lap, in EnabledLaps order, and returns the first row's index;
// FillLapTimeCells and FillSplitCells then write lap i on that row plus i.
int CViewFormIstotempi::AddLapRows(int slot, int run, bool single) {
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    // fastestLapIndex is compared with the lap index itself, not with the lap number shown in the
    // label.
    const WORD best = data.GetRunSummaries()[static_cast<std::size_t>(run)].fastestLapIndex;
    const std::string bestWord = Text("best", "MSG_BEST");
    const int firstRow = m_list.GetItemCount();
    for (int lap : EnabledLaps(slot, run)) {
        const tagZOZ_LAP& record = data.GetRunData().laps[static_cast<std::size_t>(lap)];
        const bool isBest = lap == best;
        char label[96];
        // Run id 3, lap number 7 gives " 3 / 7" in the single-run table and " 3/ 7" in the compare
        // table.
        std::snprintf(label, sizeof label, single ? " %d / %d" : " %d/ %d", record.runId, record.number);
        std::string text = label;
        if (isBest) text += " (" + bestWord + ")";
        const int row = AddRow(text, {tagSPLIT_ROW::kLap, slot, run, lap});
        const COLORREF color = isBest ? m_crBestLap : kColorBlack;
        const BOOL bold = isBest && m_bBestLapBold ? TRUE : FALSE;
        m_list.SetItemText(row, 0, text.c_str(), color, kColorWhite);
        m_list.SetItemText(row, 1, data.FormatLapTime(lap).c_str(), color, kColorWhite);
        m_list.SetBold(row, 0, bold);
        m_list.SetBold(row, 1, bold);
        // Only the single-run table has the "Set..." cell in column 2.
        if (single) SetHeadingButton(row, 2, "Set...");
    }
    return firstRow;
}

// --- Refresh.

void CViewFormIstotempi::RefreshTable() {
    // A current slot in [0, kSlots) shows that slot's current run; any other value shows the
    // compare table.
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    const int slot = static_cast<int>(doc->m_nCurrentSlot);
    if (slot >= 0 && slot < CTrelvoDocSlots::kSlots)
        RefreshSingle(slot);
    else
        RefreshCompare();
    // The widths above suit the English texts: longer ones widen their column.
    m_list.FitColumnsToTexts();
}

// Row order matters here: the four statistics rows must follow the lap rows directly, because
// FillSplitCells writes its statistics on the rows after its last lap row.
void CViewFormIstotempi::RefreshSingle(int slot) {
    CTrelvoDocSlots* doc = Doc();
    if (!IsLoaded(slot)) return;
    CQirGestioneZOZrunlap& data = doc->Slot(slot);
    const int run = static_cast<int>(doc->m_nCurrentRunIndex);
    // An out-of-range current run returns before ClearTable, so the table keeps whatever it showed
    // before.
    if (run < 0 || static_cast<std::size_t>(run) >= data.GetRunData().runs.size() ||
        static_cast<std::size_t>(run) >= data.GetRunSummaries().size())
        return;
    // A run with no lap gets the five fixed columns and a single message row.
    if (data.GetRunLapCount(static_cast<SHORT>(run), TRUE) == 0) {
        ClearTable();
        SetupColumns(0);
        AddTitleRow(Text("The run doesn't have any lap.", "MSG_ANY_LAP"));
        return;
    }
    // The split tables are built before the split count and any best split is read.
    data.BuildSplitTables();
    // Example: a run reporting 40 splits still shows at most kMaxSplits split columns.
    const int splits = static_cast<int>(std::min<DWORD>(data.GetRunSplitCount(static_cast<WORD>(run)), kMaxSplits));
    const bool rolling = ShowsRollingBestLap(data, run);
    const SHORT runId = data.GetRunData().runs[static_cast<std::size_t>(run)].runId;

    ClearTable();
    SetupColumns(splits);
    AddHeadingRow(splits);
    AddRow("");
    AddTitleRow(Text("Absolute split time", "MSG_ABSOLUTE"));
    const int lapRow = AddLapRows(slot, run, true);
    // The four statistics rows start right after the lap rows, in the order minimum, maximum,
    // average, deviation.
    const int statsRow = m_list.GetItemCount();
    for (const auto& [fallback, key] : {std::pair{"minimum value", "MSG_MIN"}, std::pair{"maximum value", "MSG_MAX"},
                                        std::pair{"average value", "MSG_MED"}, std::pair{"std deviation", "MSG_STDEV"}})
        AddColouredRow(Text(fallback, key), m_crStatistics, kColorWhite);

    // Lap-time statistics in column 1 (none for a single lap or equal times).
    const std::vector<int> laps = EnabledLaps(slot, run);
    // The times come from the same EnabledLaps list as the lap rows, so the statistics cover
    // exactly the laps shown.
    std::vector<DWORD> times;
    for (int lap : laps)
        times.push_back(data.GetRunData().laps[static_cast<std::size_t>(lap)].lapTime);
    const LapTimeStats stats(times);
    if (stats.shown) {
        const DWORD shown[4] = {stats.minimum, stats.maximum, stats.average, stats.deviation};
        // Row statsRow + k takes the k-th value, matching the label order above.
        for (int k = 0; k < 4; ++k)
            m_list.SetItemText(statsRow + k, 1, LapTimeText(shown[k]).c_str(), m_crStatistics, kColorWhite);
    }
    AddRow("");

    // -1 marks a block that isn't built, and each fill below runs only when its block exists.
    int bestRow = -1, rollingRow = -1, differenceRow = -1;
    if (splits > 0) {
        AddTitleRow(Text("Theoretical best lap", "MSG_THEORETICAL"));
        bestRow = AddColouredRow(Text("best", "MSG_BEST"), m_crBestSplit, kColorWhite);
        m_list.SetBold(bestRow, 0, m_bBestSplitBold ? TRUE : FALSE);
        // The rolling block has two rows, labelled with the rolling-best first and last lap
        // numbers; FillRolling fills both.
        if (rolling) {
            AddRow("");
            AddTitleRow(Text("Best rolling lap", "MSG_BEST_ROLLING_LAP"));
            char text[64];
            std::snprintf(text, sizeof text, "%d/%d", runId, data.GetRollingBestFirstLapNumber(static_cast<WORD>(run)));
            rollingRow = AddRow(text);
            std::snprintf(text, sizeof text, "%d/%d", runId, data.GetRollingBestLastLapNumber(static_cast<WORD>(run)));
            AddRow(text);
        }
        AddRow("");
        AddTitleRow(Text("Split time differences from best lap within run", "MSG_DIFF"));
        // The difference rows follow the lap order of the lap block, one per enabled lap.
        differenceRow = m_list.GetItemCount();
        const WORD best = data.GetRunSummaries()[static_cast<std::size_t>(run)].fastestLapIndex;
        // When the fastest-lap index lies outside the lap vector, column 1 of the difference rows
        // stays empty.
        const bool bestKnown = best < data.GetRunData().laps.size();
        const DWORD bestTime = bestKnown ? data.GetRunData().laps[best].lapTime : 0;
        const std::string bestWord = Text("best", "MSG_BEST");
        for (int lap : laps) {
            const tagZOZ_LAP& record = data.GetRunData().laps[static_cast<std::size_t>(lap)];
            const bool isBest = lap == best;
            char label[96];
            std::snprintf(label, sizeof label, " %d/ %d", record.runId, record.number);
            std::string text = label;
            if (isBest) text += " (" + bestWord + ")";
            const int row = AddRow(text);
            const COLORREF color = isBest ? m_crBestLap : kColorBlack;
            m_list.SetItemText(row, 0, text.c_str(), color, kColorWhite);
            if (bestKnown) {
                // The DWORD times are subtracted larger minus smaller and the sign added in text:
                // best 61000 and lap 61250 give "00.00.250", lap 60800 gives "-00.00.200".
                const std::string diff = record.lapTime < bestTime ? "-" + LapTimeText(bestTime - record.lapTime)
                                                                   : LapTimeText(record.lapTime - bestTime);
                m_list.SetItemText(row, 1, diff.c_str(), color, kColorWhite);
            }
            const BOOL bold = isBest && m_bBestLapBold ? TRUE : FALSE;
            m_list.SetBold(row, 0, bold);
            m_list.SetBold(row, 1, bold);
        }
    }

    // The histogram ranges of the single-run table come from this run alone.
    const tagRANGES ranges = ComputeRanges({{slot, run}});
    // All rows exist before any cell is filled, so every fill method can address its rows by
    // index.
    FillLapTimeCells(slot, run, lapRow, ranges);
    FillSplitCells(slot, run, lapRow, splits, true);
    if (splits > 0) {
        FillTheoreticalSingle(slot, run, bestRow, splits);
        if (rolling) FillRolling(slot, run, rollingRow, splits);
        FillDifferenceBlock(slot, run, differenceRow, splits);
    }
}

// The column count is the largest split count of any run in any loaded slot, shown or not, and
// BuildSplitTables is called for each slot before the counts are read.
void CViewFormIstotempi::RefreshCompare() {
    CTrelvoDocSlots* doc = Doc();
    const int slot = static_cast<int>(doc->m_nCurrentSlot);
    int splits = 0;
    for (int s = 0; s < CTrelvoDocSlots::kSlots; ++s) {
        if (!IsLoaded(s)) continue;
        CQirGestioneZOZrunlap& data = doc->Slot(s);
        data.BuildSplitTables();
        for (std::size_t r = 0; r < data.GetRunData().runs.size(); ++r)
            splits = std::max<int>(splits, static_cast<int>(data.GetRunSplitCount(static_cast<WORD>(r))));
    }
    splits = std::min(splits, kMaxSplits);
    // The cross-run bests are built before the table, for FillSplitCells and
    // FillTheoreticalCompare.
    BuildBestAll(splits);
    ClearTable();
    SetupColumns(splits);
    // Columns are already set when this returns, so a selection outside -1..3 leaves an empty
    // table with its columns.
    if (slot < -1 || slot > 3) return; // no table for a selection of no kind
    AddHeadingRow(splits);
    AddRow("");

    std::vector<tagRUN_REF> runs;
    std::vector<std::pair<tagRUN_REF, int>> lapBlocks;
    for (int s = 0; s < CTrelvoDocSlots::kSlots; ++s) {
        if (!IsLoaded(s)) continue;
        // Each loaded slot opens with a bold title holding its test name, converted with the
        // slot's code page.
        const int title = AddTitleRow("");
        m_list.SetItemText(
            title, 0,
            ZozText(doc->Slot(s).GetRunData().testInfo.testName, doc->Slot(s).GetRunData().codePage).c_str(),
            kColorBlack, kColorWhite);
        AddRow("");
        for (int r : ShownRuns(s)) {
            runs.push_back({s, r});
            // Each lap block is remembered with its run so the cells can be filled once every row
            // exists.
            lapBlocks.push_back({{s, r}, AddLapRows(s, r, false)});
            AddRow("");
        }
        AddRow("");
    }
    int bestRow = -1;
    std::vector<std::pair<tagRUN_REF, int>> rollingRows;
    if (splits > 0) {
        AddTitleRow(Text("Theoretical best lap", "MSG_THEORETICAL"));
        bestRow = AddColouredRow(Text("best", "MSG_BEST"), m_crBestSplit, kColorWhite);
        m_list.SetBold(bestRow, 0, m_bBestSplitBold ? TRUE : FALSE);
        AddRow("");
        // The "Best rolling lap" title appears once, before the first slot that has a run with a
        // rolling-best lap; each slot's group then starts with a blank row.
        bool first = true;
        for (int s = 0; s < CTrelvoDocSlots::kSlots; ++s) {
            std::vector<int> rollingRuns;
            for (int r : ShownRuns(s))
                if (ShowsRollingBestLap(doc->Slot(s), r)) rollingRuns.push_back(r);
            if (rollingRuns.empty()) continue;
            if (first) AddTitleRow(Text("Best rolling lap", "MSG_BEST_ROLLING_LAP"));
            first = false;
            AddRow("");
            const CQirGestioneZOZrunlap& data = doc->Slot(s);
            for (int r : rollingRuns) {
                const SHORT runId = data.GetRunData().runs[static_cast<std::size_t>(r)].runId;
                char text[64];
                std::snprintf(text, sizeof text, "%d/%d", runId, data.GetRollingBestFirstLapNumber(static_cast<WORD>(r)));
                // Only the first of each run's two rolling rows is recorded; FillRolling also
                // writes the row after it.
                rollingRows.push_back({{s, r}, AddRow(text)});
                std::snprintf(text, sizeof text, "%d/%d", runId, data.GetRollingBestLastLapNumber(static_cast<WORD>(r)));
                AddRow(text);
                AddRow("");
            }
        }
    }

    // One range over all shown runs, so the bars of different runs compare on the same scale.
    const tagRANGES ranges = ComputeRanges(runs);
    for (const auto& [ref, row] : lapBlocks) {
        FillLapTimeCells(ref.slot, ref.run, row, ranges);
        // false: split cells are marked against the cross-run bests, and no statistics rows are
        // written.
        FillSplitCells(ref.slot, ref.run, row, splits, false);
    }
    if (splits > 0) {
        FillTheoreticalCompare(bestRow, splits);
        for (const auto& [ref, row] : rollingRows)
            FillRolling(ref.slot, ref.run, row, splits);
    }
}

// --- Cells.

CViewFormIstotempi::tagRANGES CViewFormIstotempi::ComputeRanges(const std::vector<tagRUN_REF>& runs) {
    // Lap-time range with a tenth of the spread as margin on both sides, and a difference range
    // symmetric around 0 at 1.1 times the largest lap-to-lap change in seconds.
    tagRANGES ranges;
    DWORD largest = 0, smallest = 0xFFFFFFFF;
    bool any = false;
    // Both start at 0, so the difference range always contains 0 even when every change has the
    // same sign.
    float maximum = 0.0f, minimum = 0.0f;
    for (const tagRUN_REF& ref : runs) {
        const CQirGestioneZOZrunlap& data = Doc()->Slot(ref.slot);
        bool first = true;
        DWORD previous = 0;
        for (int lap : EnabledLaps(ref.slot, ref.run)) {
            const DWORD t = data.GetRunData().laps[static_cast<std::size_t>(lap)].lapTime;
            largest = std::max(largest, t);
            smallest = std::min(smallest, t);
            any = true;
            // Differences are taken only between consecutive enabled laps of the same run; the
            // first lap of each run has none.
            if (!first) {
                const float d = static_cast<float>((static_cast<double>(t) - static_cast<double>(previous)) / 1000.0);
                maximum = std::max(maximum, d);
                minimum = std::min(minimum, d);
            }
            first = false;
            previous = t;
        }
    }
    if (any) {
        // Example: times from 60000 to 62000 ms give d = 200, upper 62200 and lower 59800.
        const DWORD d = (largest - smallest) / 10;
        ranges.upper = largest + d;
        // The unsigned lower bound cannot drop below zero: smallest 50 with d 100 keeps lower at
        // 50.
        ranges.lower = d < smallest ? smallest - d : smallest;
    }
    maximum *= 1.1f;
    minimum *= 1.1f;
    // Changes of +2.0 s and -1.5 s become 2.2 and -1.65, so the bar range is -2.2 to 2.2.
    const float r = std::max(std::fabs(maximum), std::fabs(minimum));
    ranges.diffMaximum = r;
    ranges.diffMinimum = -r;
    return ranges;
}

// Writes one row per enabled lap starting at row and returns the row after the last one; column 3
// gets a bar in the positive colour for the fastest lap and the negative colour for the others.
int CViewFormIstotempi::FillLapTimeCells(int slot, int run, int row, const tagRANGES& ranges) {
    if (!IsLoaded(slot)) return row;
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    const WORD best = data.GetRunSummaries()[static_cast<std::size_t>(run)].fastestLapIndex;
    bool first = true;
    DWORD previous = 0;
    for (int lap : EnabledLaps(slot, run)) {
        const DWORD t = data.GetRunData().laps[static_cast<std::size_t>(lap)].lapTime;
        const std::string text = data.FormatLapTime(lap);
        m_list.SetItemText(row, 3, text.c_str(), kColorBlack, kColorWhite);
        m_list.SetProgress(row, 3, TRUE, text, lap == best ? m_crHistoPositive : m_crHistoNegative,
                           m_crHistoBackground, static_cast<COLORREF>(-1));
        // Equal lap times leave no range: their bars are full.
        const int percent = ranges.upper > ranges.lower
                                ? static_cast<int>(std::trunc((static_cast<double>(t) - ranges.lower) * 100.0 /
                                                              (static_cast<double>(ranges.upper) - ranges.lower)))
                                : 100;
        m_list.SetProgressPercent(row, 3, percent);
        // Column 4 starts at the second enabled lap: a value bar of the change from the previous
        // lap in seconds.
        if (!first) {
            m_list.SetValueBar(row, 4, ranges.diffMinimum, ranges.diffMaximum, TRUE, "", m_crHistoPositive,
                               m_crHistoNegative, m_crHistoBackground, kColorBlack);
            m_list.SetValueBarValue(
                row, 4, static_cast<float>((static_cast<double>(t) - static_cast<double>(previous)) / 1000.0));
        }
        first = false;
        previous = t;
        ++row;
    }
    return row;
}

// Writes a value as "x.xxx [s]" with its colours and bold state.
void CViewFormIstotempi::WriteSplitValue(int row, int column, float value, COLORREF text, COLORREF background,
                                         BOOL bold) {
    m_list.SetItemText(row, column, Seconds(value).c_str(), text, background);
    m_list.SetBold(row, column, bold);
}

// For each split column, writes the split (or cumulative, when m_nLogic is 1) value of every
// enabled lap; in the single-run table it also writes the column's four statistics values under
// the lap rows.
void CViewFormIstotempi::FillSplitCells(int slot, int run, int row, int splits, bool statistics) {
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    const BOOL cumulative = m_nLogic == 1 ? TRUE : FALSE;
    const std::vector<int> laps = EnabledLaps(slot, run);
    const std::vector<tagBESTSPLITALL>& all = cumulative ? m_bestCumulativeAll : m_bestSplitAll;
    for (int j = 0; j < splits; ++j) {
        const int column = kFirstSplitColumn + j;
        const float best = cumulative ? data.GetBestCumulative(static_cast<WORD>(run), j)
                                      : data.GetBestSplit(static_cast<WORD>(run), j);
        const WORD rollingLap = data.GetRollingBestSplitLap(static_cast<WORD>(run), j);
        Stats stats;
        std::vector<float> values;
        int r = row;
        for (int lap : laps) {
            const float v = data.GetLapSplitValue(static_cast<WORD>(lap), j, cumulative, FALSE);
            // A negative value is shown as "-o-" and left out of the statistics.
            if (v < 0) {
                m_list.SetItemText(r, column, "-o-", kColorBlack, kColorWhite);
            } else {
                bool marked;
                if (statistics) {
                    // Single-run table: marked when the value equals the run's best split exactly.
                    marked = v == best;
                } else {
                    // Compare table: marked when the value equals the cross-run best and that best
                    // comes from the same slot; the run and lap of the best are not compared.
                    marked = static_cast<std::size_t>(j) < all.size() && all[static_cast<std::size_t>(j)].file == slot &&
                             v == all[static_cast<std::size_t>(j)].time;
                }
                // The lap that holds the run's rolling-best split for this column gets the
                // rolling-best background.
                const COLORREF background = rollingLap == lap ? m_crBestDone : kColorWhite;
                WriteSplitValue(r, column, v, marked ? m_crBestSplit : kColorBlack, background,
                                marked && m_bBestSplitBold ? TRUE : FALSE);
                values.push_back(v);
                stats.Take(v);
            }
            ++r;
        }
        // The compare table has no statistics rows.
        if (!statistics) continue;
        // r has run past the last lap row, so it now points at the first statistics row.
        stats.Finish(values);
        // A column with one value, identical values or an average of 0 leaves its statistics cells
        // empty.
        if (stats.average != 0.0f && stats.deviation != 0.0f) {
            const float shown[4] = {stats.minimum, stats.maximum, stats.average, stats.deviation};
            for (int k = 0; k < 4; ++k)
                m_list.SetItemText(r + k, column, Plain3(shown[k]).c_str(), m_crStatistics, kColorWhite);
        }
    }
}

// The theoretical best row: each split's best value, or an empty cell when it is not positive, and
// in column 1 the run's ideal lap time (best cumulative lap time in cumulative mode) rounded to
// milliseconds.
void CViewFormIstotempi::FillTheoreticalSingle(int slot, int run, int row, int splits) {
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    const bool cumulative = m_nLogic == 1;
    const BOOL bold = m_bBestSplitBold ? TRUE : FALSE;
    for (int j = 0; j < splits; ++j) {
        const float v = cumulative ? data.GetBestCumulative(static_cast<WORD>(run), j)
                                   : data.GetBestSplit(static_cast<WORD>(run), j);
        m_list.SetItemText(row, kFirstSplitColumn + j, v > 0 ? Seconds(v).c_str() : "", m_crBestSplit, kColorWhite);
        m_list.SetBold(row, kFirstSplitColumn + j, bold);
    }
    const float t = cumulative ? data.GetBestCumulativeLapTime(static_cast<WORD>(run))
                               : data.GetIdealLapTime(static_cast<WORD>(run));
    m_list.SetItemText(row, 1, LapTimeText(RoundMs(static_cast<double>(t))).c_str(), m_crBestSplit, kColorWhite);
    m_list.SetBold(row, 1, bold);
}

// Each split with a rolling-best value goes on the first row when its lap is the rolling first lap
// and on the second row otherwise; negative values are skipped.
void CViewFormIstotempi::FillRolling(int slot, int run, int row, int splits) {
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    const WORD first = data.GetRollingBestFirstLap(static_cast<WORD>(run));
    bool secondUsed = false;
    for (int j = 0; j < splits; ++j) {
        const float w = data.GetRollingBestSplit(static_cast<WORD>(run), j);
        if (w < 0) continue;
        const WORD lap = data.GetRollingBestSplitLap(static_cast<WORD>(run), j);
        const int target = lap == first ? row : row + 1;
        secondUsed = secondUsed || target == row + 1;
        m_list.SetItemText(target, kFirstSplitColumn + j, Seconds(w).c_str(), kColorBlack, m_crBestDone);
        // The row's key becomes a rolling key for the lap just written, so after the loop each
        // row's key names the lap of the last split written on it.
        m_rowKeys[static_cast<std::size_t>(target)] = {tagSPLIT_ROW::kRolling, slot, run, lap};
    }
    const float t = data.GetRollingBestLapTime(static_cast<WORD>(run));
    // The rolling lap time goes on the second row when that row has splits, otherwise on the
    // first.
    m_list.SetItemText(secondUsed ? row + 1 : row, 1, LapTimeText(RoundMs(static_cast<double>(t))));
    // A rolling lap within one lap: the second row's label goes.
    if (!secondUsed) m_list.SetItemText(row + 1, 0, "", kColorBlack, kColorWhite);
}

// One row per enabled lap in lap-block order: each split's difference value (the TRUE argument) or
// "---" on the fastest lap.
void CViewFormIstotempi::FillDifferenceBlock(int slot, int run, int row, int splits) {
    const CQirGestioneZOZrunlap& data = Doc()->Slot(slot);
    const WORD best = data.GetRunSummaries()[static_cast<std::size_t>(run)].fastestLapIndex;
    const BOOL cumulative = m_nLogic == 1 ? TRUE : FALSE;
    for (int lap : EnabledLaps(slot, run)) {
        for (int j = 0; j < splits; ++j) {
            const std::string text =
                lap == best ? std::string("---")
                            : Seconds(data.GetLapSplitValue(static_cast<WORD>(lap), j, cumulative, TRUE));
            m_list.SetItemText(row, kFirstSplitColumn + j, text.c_str(), kColorBlack, kColorWhite);
        }
        ++row;
    }
}

// For each split, finds over the shown runs with splits of all loaded slots the smallest positive
// best split and, separately, the smallest positive best cumulative, with their slot, run and lap.
void CViewFormIstotempi::BuildBestAll(int splits) {
    m_bestSplitAll.clear();
    m_bestCumulativeAll.clear();
    CTrelvoDocSlots* doc = Doc();
    for (int j = 0; j < splits; ++j) {
        std::optional<tagBESTSPLITALL> split, cumulative;
        for (int s = 0; s < CTrelvoDocSlots::kSlots; ++s) {
            if (!IsLoaded(s)) continue;
            const CQirGestioneZOZrunlap& data = doc->Slot(s);
            for (int r : ShownRuns(s)) {
                const WORD run = static_cast<WORD>(r);
                if (data.GetRunSplitCount(run) == 0) continue;
                const WORD lap = data.GetBestSplitLap(run, j);
                // Both candidates carry the lap from GetBestSplitLap.
                const tagBESTSPLITALL candidates[2] = {
                    {static_cast<WORD>(s), run, lap, data.GetBestSplit(run, j)},
                    {static_cast<WORD>(s), run, lap, data.GetBestCumulative(run, j)}};
                std::optional<tagBESTSPLITALL>* lists[2] = {&split, &cumulative};
                for (int k = 0; k < 2; ++k) {
                    std::optional<tagBESTSPLITALL>& current = *lists[k];
                    tagBESTSPLITALL c = candidates[k];
                    if (!current) {
                        // The first candidate is kept even when it is not positive, with time -1,
                        // so that any later positive candidate replaces it.
                        if (!(c.time > 0)) c.time = -1.0f;
                        current = c;
                    } else if (c.time > 0 && (!(current->time > 0) || c.time < current->time)) {
                        current = c;
                    }
                }
            }
        }
        if (!split) continue; // no run qualifies: no element
        m_bestSplitAll.push_back(*split);
        m_bestCumulativeAll.push_back(*cumulative);
    }
}

// Fills the compare table's theoretical best row from the cross-run bests; non-positive or absent
// entries leave their cell empty.
void CViewFormIstotempi::FillTheoreticalCompare(int row, int splits) {
    const bool cumulative = m_nLogic == 1;
    const std::vector<tagBESTSPLITALL>& all = cumulative ? m_bestCumulativeAll : m_bestSplitAll;
    const BOOL bold = m_bBestSplitBold ? TRUE : FALSE;
    double total = 0.0; // summed in double, rounded to the nearest ms below
    for (int j = 0; j < splits; ++j) {
        const float v = static_cast<std::size_t>(j) < all.size() ? all[static_cast<std::size_t>(j)].time : -1.0f;
        std::string text;
        if (v > 0) {
            text = Seconds(v);
            // Split times are summed; a cumulative value replaces the total, so the last positive
            // one is the lap. Bests of 10.1, 12.3 and 9.8 s give 32.2 s, shown as "00.32.200".
            total = cumulative ? static_cast<double>(v) : total + static_cast<double>(v);
        }
        m_list.SetItemText(row, kFirstSplitColumn + j, text.c_str(), m_crBestSplit, kColorWhite);
        m_list.SetBold(row, kFirstSplitColumn + j, bold);
    }
    m_list.SetItemText(row, 1, LapTimeText(RoundMs(total)).c_str(), m_crBestSplit, kColorWhite);
    m_list.SetBold(row, 1, bold);
}

// --- Lap time texts.

void CViewFormIstotempi::FormatLapTimeLabel(std::string& out, DWORD ms, int lap, int run, BOOL timeOnly,
                                            const std::string& lapWord, const std::string& runWord) {
    // Example: 3723456 ms gives h 1, m 2, s 3, f 456; 75250 ms gives 0, 1, 15, 250.
    const unsigned long h = ms / 3600000UL, m = (ms / 60000UL) % 60, s = (ms / 1000UL) % 60, f = ms % 1000UL;
    char time[64];
    if (h != 0)
        std::snprintf(time, sizeof time, "%02lu.%02lu.%02lu.%03lu", h, m, s, f);
    else
        std::snprintf(time, sizeof time, "%02lu.%02lu.%03lu", m, s, f);
    if (timeOnly) {
        out = time;
        return;
    }
    // Empty words fall back to "lap" and "run", giving for instance "lap 3 run 2  01.15.250", with
    // two spaces before the time.
    char lapText[300], runText[300];
    if (lapWord.empty())
        std::snprintf(lapText, sizeof lapText, "lap %d", lap);
    else
        std::snprintf(lapText, sizeof lapText, "%s %d", lapWord.c_str(), lap);
    if (runWord.empty())
        std::snprintf(runText, sizeof runText, "run %d", run);
    else
        std::snprintf(runText, sizeof runText, "%s %d", runWord.c_str(), run);
    out = std::string(lapText) + " " + runText + "  " + time;
}

// The time alone, without lap and run words: 250 ms gives "00.00.250".
std::string CViewFormIstotempi::LapTimeText(DWORD ms) {
    std::string out;
    FormatLapTimeLabel(out, ms, 0, 0, TRUE, "", "");
    return out;
}

} // namespace trelvo
