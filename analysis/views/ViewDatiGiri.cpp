/*
 * A run laps view: a tab strip with one tab per loaded run, a lap list on the left and one or two
 * histograms on the right, all reading the document's run slots. The constructor binds commands
 * and messages. On load or unload, OnUpdate rebuilds the tabs and the compare combo boxes, and
 * SwitchMode lays out and refills for the current mode. Compare mode is m_nCurrentSlot == -1: both
 * combo boxes and the second chart show, and each combo box chooses one side of the document's
 * compare pair. Services come from the running application unless SetServices injected them, and
 * ShareDocument hands their document to the list and charts. Printing draws the same charts
 * between a page header and a team footer.
 */
#include "analysis/views/ViewDatiGiri.h"

#include <algorithm>
#include <array>

#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/XTabCtrlLapTabs.h"
#include "analysis/views/QirGestionePrintout.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/windows/ControlCreation.h"
#include "platform/ui/drawing/UiTypes.h"

namespace trelvo {

namespace {

// This view's texts come from their own language table, not the Run manager's.
constexpr const char* kTextTable = "VIEW_LAPS_HISTOGRAM";
constexpr int kListWidth = 226;
// The list's width beyond the sum of its column widths. For example, columns summing 300 ask for a
// list 311 wide in Layout.
constexpr int kListFrame = kListWidth - 215; // beside the 5 + 210 of the columns
constexpr int kComboHeight = 22;

// A compare combo box as the document's item parser reads it.
class CComboLapItems : public ILapComboBox {
public:
    // Only a reference is held, so the wrapper is built per call and must not outlive the combo
    // box.
    explicit CComboLapItems(const CComboBox& combo) : m_combo(combo) {}
    int GetCount() const override { return m_combo.GetCount(); }
    std::string GetItemText(int index) const override { return m_combo.GetLBText(index); }

private:
    const CComboBox& m_combo;
};

// True only for a slot index within the slot count whose run file is loaded.
bool HoldsRun(const CTrelvoDocSlots& doc, int slot) {
    return slot >= 0 && slot < CTrelvoDocSlots::kSlots && doc.Slot(slot).GetLoaded();
}

// The run record of run index j of a slot, or null.
const tagZOZ_RUN* RunOf(const CTrelvoDocSlots& doc, int slot, int j) {
    // A negative run index, such as the -1 of an unset compare side, gives null, as does a slot
    // without a loaded run.
    if (!HoldsRun(doc, slot) || j < 0) return nullptr;
    const auto& runs = doc.Slot(slot).GetRunData().runs;
    // An index past the end of the slot's run list gives null too.
    return static_cast<std::size_t>(j) < runs.size() ? &runs[static_cast<std::size_t>(j)] : nullptr;
}

// A -1 in any of the four fields means that side is not chosen yet; RefreshHistograms then leaves
// both charts as they are.
bool ComparePairsSet(const CTrelvoDocSlots& doc) {
    return doc.m_nCompareSlotA >= 0 && doc.m_nCompareRunA >= 0 && doc.m_nCompareSlotB >= 0 &&
           doc.m_nCompareRunB >= 0;
}

} // namespace

IMPLEMENT_DYNCREATE(CViewDatiGiri, CView)

CViewDatiGiri::CViewDatiGiri() {
    // The histogram settings command has an empty handler: it is routed and enabled as the switch
    // decides, but does nothing.
    OnCommandId(ID_DATA_UNLOAD, [this] { OnUnload(); });
    OnCommandId(ID_LAPS_SHOW_ALL, [this] { m_listLaps.ShowAllLaps(1); });
    OnCommandId(ID_LAPS_HIDE_ALL, [this] { m_listLaps.ShowAllLaps(0); });
    OnCommandId(ID_LAPS_HISTOGRAM_SETTINGS, [] {});
    OnCommandId(ID_LAPS_ENABLE, [this] { OnEnableLaps(); });
    OnCommandId(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommandId(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreview(); });
    // The five data commands take their enable state from IsCommandEnabled; the two print commands
    // get no update handler here.
    for (UINT id : {ID_DATA_UNLOAD, ID_LAPS_SHOW_ALL, ID_LAPS_HIDE_ALL, ID_LAPS_HISTOGRAM_SETTINGS, ID_LAPS_ENABLE})
        OnUpdateCommandId(id, [this, id](CCmdUI* ui) { ui->Enable(IsCommandEnabled(id)); });

    // Only a selection change of this view's own tab strip is acted on, and the message returns 0
    // either way.
    OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->idFrom == IDC_RUN_LAPS_TABS && hdr->code == TCN_SELCHANGE) OnTabSelChange();
        return LRESULT(0);
    });
    // Both combo boxes share one handler, told which side changed.
    OnNotification(CBN_SELCHANGE, IDC_RUN_LAPS_COMBO_A, [this] { OnComboChange(true); });
    OnNotification(CBN_SELCHANGE, IDC_RUN_LAPS_COMBO_B, [this] { OnComboChange(false); });
    // The close cross of a run tab: that tab's run is unloaded (this view may
    // be closed with it, so nothing of the view is used afterwards).
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCloseTab), [this](WPARAM wParam, LPARAM) {
        // wParam is the closed tab's index. The tab offset lets the document skip the compare tab
        // when mapping it to a run.
        if (CTrelvoDocSlots* doc = Doc()) {
            const CXTabCtrlLapTabs tabs(m_tabs);
            doc->UnloadRunOfTab(tabs, static_cast<int>(wParam), m_nTabOffset);
        }
        return LRESULT(0);
    });
    // A lap shown or hidden in the list only refills the charts; the list itself already changed.
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlGiriRunLapShownChanged),
                [this](WPARAM, LPARAM) {
                    RefreshHistograms();
                    return LRESULT(0);
                });
    // Apply in the lap enable dialog: the list and the charts follow the boxes,
    // and the other run views redraw their laps as well.
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgDlgEnabDisabLapsApply), [this](WPARAM, LPARAM) {
        SwitchMode();
        if (CDocument* document = GetDocument()) document->UpdateAllViews(this, kHintCurrentRunChanged);
        return LRESULT(0);
    });
}

CViewDatiGiri::~CViewDatiGiri() = default;

// Injected services replace the running application's from then on, and the new document reaches
// the list and charts at once.
void CViewDatiGiri::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    m_injected = services;
    m_bInjected = true;
    ShareDocument();
}

// Without injection, the core and the slots are looked up on each call. A document that is not a
// CTrelvoDoc gives a null doc.
tagRUN_MANAGER_SERVICES CViewDatiGiri::Services() {
    if (m_bInjected) return m_injected;
    tagRUN_MANAGER_SERVICES services;
    if (CTrelvoApp* app = GetTrelvoApp()) services.app = &app->Core();
    if (auto* doc = dynamic_cast<CTrelvoDoc*>(GetDocument())) services.doc = doc->GetSlots();
    return services;
}

// Layout and OnUpdate also call this first, so the children follow any change of the document the
// services give.
void CViewDatiGiri::ShareDocument() {
    CTrelvoDocSlots* doc = Doc();
    m_listLaps.SetDocument(doc);
    m_histogram1.SetRunData(doc);
    m_histogram2.SetRunData(doc);
}

// Without an application core, the fallback text is shown as given.
std::string CViewDatiGiri::Text(const char* fallback, const char* key) {
    CTrelvoAppCore* app = Services().app;
    return app ? app->m_languages.LookupText(fallback, kTextTable, key) : fallback;
}

// The children are created at placeholder rectangles that Layout replaces. The second chart and
// both combo boxes start hidden, as in single-run mode.
BOOL CViewDatiGiri::Create(CWnd* parent, UINT id, CCreateContext* context) {
    if (!CView::Create(parent, id, context)) return FALSE;
    // The lists and charts in the program's character set; the tab strip stays ANSI.
    if (CTrelvoAppCore* app = Services().app) {
        // The character set is set before the child windows below are created.
        m_listLaps.m_charSet = app->m_nFontCharset;
        m_histogram1.m_nCharSet = app->m_nFontCharset;
        m_histogram2.m_nCharSet = app->m_nFontCharset;
    }
    const CRect area(0, 0, 1000, 100);
    if (!m_tabs.Create(0, area, this, IDC_RUN_LAPS_TABS)) return FALSE;
    if (!m_histogram1.Create(this, area, IDC_RUN_LAPS_HISTOGRAM1)) return FALSE;
    if (!m_histogram2.Create(this, area, IDC_RUN_LAPS_HISTOGRAM2)) return FALSE;
    if (!m_listLaps.Create(0, CRect(300, 300, 400, 400), this, IDC_RUN_LAPS_LIST)) return FALSE;
    if (!CreateDropDownList(m_comboA, this, CRect(), IDC_RUN_LAPS_COMBO_A)) return FALSE;
    if (!CreateDropDownList(m_comboB, this, CRect(), IDC_RUN_LAPS_COMBO_B)) return FALSE;
    m_histogram2.ShowWindow(SW_HIDE);
    m_comboA.ShowWindow(SW_HIDE);
    m_comboB.ShowWindow(SW_HIDE);
    ShareDocument();
    return TRUE;
}

// Compare mode moves the list down 50 pixels, under the combo boxes at top and top + 25, and
// splits the chart area into two halves.
void CViewDatiGiri::Layout() {
    ShareDocument();
    if (!m_tabs.GetSafeHwnd()) return;
    CTrelvoDocSlots* doc = Doc();
    const bool compare = doc && doc->m_nCurrentSlot == -1;
    CRect c;
    GetClientRect(&c);
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    // The strip overlaps the client area by one pixel on every side.
    CRect strip(L - 1, T - 1, R + 1, B + 1);
    m_tabs.MoveWindow(strip);
    // Everything below the tab row: 22 pixels down, or lower when the tab font makes the row higher.
    m_tabs.AdjustRect(FALSE, &strip);
    // With T = 0, a tab row whose inner top is 30 gives top = 31; an inner top of 10 leaves top at
    // 22.
    const int top = std::max(T + 22, static_cast<int>(strip.top) + 1);
    const int listTop = compare ? top + 50 : top;
    // The list is 226 wide, wider when its columns grew for a long test name
    // (at most half the view); the charts take the rest.
    int columns = 0;
    for (int c = 0; c < m_listLaps.GetColumnCount(); ++c)
        columns += m_listLaps.GetColumnWidth(c);
    // Columns summing 300 in an 800-pixel view give min(311, 400) = 311. In a 500-pixel view they
    // give min(311, 250) = 250. Neither falls below 226.
    const int listWidth = std::max(kListWidth, std::min(columns + kListFrame, (R - L) / 2));
    m_listLaps.MoveWindow(L, listTop, listWidth, std::max(0, B - listTop - 1));
    m_comboA.MoveWindow(L, top, listWidth, kComboHeight);
    m_comboB.MoveWindow(L, top + 25, listWidth, kComboHeight);
    // Four pixels separate the list from the charts, which stop 2 pixels short of the right edge.
    const int chartLeft = L + listWidth + 4;
    const int chartWidth = std::max(0, R - chartLeft - 2);
    if (compare) {
        // The midpoint of the chart area. With top 22 and B 600, m = 310, giving charts at 22..307
        // and 313..599 with a 6-pixel gap.
        const int m = (B + top - 1) / 2;
        m_histogram1.MoveWindow(chartLeft, top, chartWidth, std::max(0, m - 3 - top));
        m_histogram2.MoveWindow(chartLeft, m + 3, chartWidth, std::max(0, B - (m + 3) - 1));
    } else {
        // In single mode both charts share one rectangle; SwitchMode hides the second.
        m_histogram1.MoveWindow(chartLeft, top, chartWidth, std::max(0, B - top - 1));
        m_histogram2.MoveWindow(chartLeft, top, chartWidth, std::max(0, B - top - 1));
    }
    // Above the tab strip, which covers the whole view.
    BringWindowToTop(m_listLaps);
    BringWindowToTop(m_histogram1);
    BringWindowToTop(m_histogram2);
}

void CViewDatiGiri::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    Layout();
}

void CViewDatiGiri::OnInitialUpdate() {
    CView::OnInitialUpdate();
    Layout();
    // A view opened beside runs already loaded shows them at once.
    if (CTrelvoDocSlots* doc = Doc(); doc && doc->GetLoadedCount() > 0) OnUpdate(nullptr, kHintRunsLoaded, nullptr);
}

// The view paints nothing itself; its child windows draw everything.
void CViewDatiGiri::OnDraw(CDC*) {}

void CViewDatiGiri::OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) {
    // The main frame's run laps toolbar is switched with this view's activation flag.
    if (CTrelvoApp* app = GetTrelvoApp())
        if (CMainFrame* frame = app->MainFrame()) frame->ShowRunLapsToolBar(activate);
    CView::OnActivateView(activate, activateView, deactivateView);
}

void CViewDatiGiri::OnUpdate(CView*, LPARAM hint, CObject*) {
    ShareDocument();
    CTrelvoDocSlots* doc = Doc();
    if (!doc || !m_tabs.GetSafeHwnd()) return; // a closing document has nothing left to show
    switch (hint) {
    case kHintRunsLoaded:
    case kHintRunsUnloaded:
        // Tabs, mode and combo lists are rebuilt together because loading or unloading changes
        // every one of them.
        RebuildTabs();
        SwitchMode();
        FillCombos();
        // The combo boxes preselect the first two items so A and B differ. With a single item, B
        // gets no selection (-1).
        m_comboA.SetCurSel(0);
        m_comboB.SetCurSel(1);
        // The combo boxes show these items now: a choice equal to the other's goes back to them.
        m_nLastComboA = m_comboA.GetCurSel();
        m_nLastComboB = m_comboB.GetCurSel();
        m_histogram1.RedrawWindow();
        m_histogram2.RedrawWindow();
        break;
    case kHintCurrentRunChanged:
        // The document's tab index is shifted by the compare tab, when there is one.
        m_tabs.SetCurSel(doc->m_nCurrentTab + m_nTabOffset);
        SwitchMode();
        break;
    default:
        break;
    }
}

// Tabs are rebuilt from the document. A compare tab goes in at position 0 only when there are at
// least two run tabs, and m_nTabOffset records it for every tab-to-document index conversion.
void CViewDatiGiri::RebuildTabs() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    m_tabs.DeleteAllItems();
    CXTabCtrlLapTabs tabs(m_tabs);
    doc->SyncLapTabs(tabs, 0, -1);
    if (m_tabs.GetItemCount() < 2) {
        m_nTabOffset = 0;
    } else {
        m_tabs.InsertItem(0, Text("Run compare", "MSG_RUN_COMPARE"), 0);
        m_nTabOffset = 1;
    }
    // The tab shown names the run the list and the chart show.
    doc->SelectCurrentLapTab(tabs, m_nTabOffset);
    SwitchMode();
}

// In compare mode, layout runs before and after refilling the list because the list's width
// follows its new columns; the combo boxes are then raised above the strip. In single mode, the
// compare controls are hidden before one final layout.
void CViewDatiGiri::SwitchMode() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc || !m_tabs.GetSafeHwnd()) return;
    if (doc->m_nCurrentSlot == -1) {
        Layout();
        m_listLaps.Refill();
        Layout(); // the list's width follows its columns
        RefreshHistograms();
        m_histogram2.ShowWindow(SW_SHOW);
        m_comboA.ShowWindow(SW_SHOW);
        m_comboB.ShowWindow(SW_SHOW);
        BringWindowToTop(m_comboA);
        BringWindowToTop(m_comboB);
    } else {
        m_listLaps.Refill();
        RefreshHistograms();
        m_comboA.ShowWindow(SW_HIDE);
        m_comboB.ShowWindow(SW_HIDE);
        m_histogram2.ShowWindow(SW_HIDE);
        Layout();
    }
    Invalidate();
    UpdateWindow();
}

// Same as SwitchMode, giving 1 to callers that expect a result.
LONG CViewDatiGiri::SwitchModeEx() {
    SwitchMode();
    return 1;
}

// Only the list's lap-shown code is taken and refreshes the charts. Any other code returns FALSE,
// unhandled.
BOOL CViewDatiGiri::ForwardListNotification(WPARAM code) {
    if (code != CXListCtrlGiriRun::kLapShownCode) return FALSE;
    RefreshHistograms();
    return TRUE;
}

void CViewDatiGiri::RefreshHistograms() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    // Each chart is filled from its side only when all four pair fields are set. A side whose run
    // is no longer found keeps its old chart.
    if (doc->m_nCurrentSlot == -1) {
        if (!ComparePairsSet(*doc)) return;
        const tagZOZ_RUN* a = RunOf(*doc, doc->m_nCompareSlotA, doc->m_nCompareRunA);
        const tagZOZ_RUN* b = RunOf(*doc, doc->m_nCompareSlotB, doc->m_nCompareRunB);
        if (a) m_histogram1.FillFromRun(doc->m_nCompareSlotA, a->runId);
        if (b) m_histogram2.FillFromRun(doc->m_nCompareSlotB, b->runId);
    } else if (HoldsRun(*doc, doc->m_nCurrentSlot)) {
        // Single mode fills only the first chart, from the current slot and run id.
        m_histogram1.FillFromRun(doc->m_nCurrentSlot, doc->m_nCurrentRunId);
    }
}

// Both combo boxes get the same items: one per run whose summary marks it shown, in slot then run
// order. A run without a summary entry is left out. Each item's text is the run's tab text, which
// ParseLapComboItem reads back.
void CViewDatiGiri::FillCombos() {
    CTrelvoDocSlots* doc = Doc();
    m_comboA.ResetContent();
    m_comboB.ResetContent();
    if (!doc) return;
    for (int slot = 0; slot < CTrelvoDocSlots::kSlots; ++slot) {
        if (!HoldsRun(*doc, slot)) continue;
        const CQirGestioneZOZrunlap& run = doc->Slot(slot);
        for (std::size_t j = 0; j < run.GetRunData().runs.size(); ++j) {
            if (j >= run.GetRunSummaries().size() || run.GetRunSummaries()[j].shown == 0) continue;
            const std::string text = doc->FormatLapTabText(slot, run.GetRunData().runs[j].runId);
            m_comboA.AddString(text);
            m_comboB.AddString(text);
        }
    }
}

// A tab outside the slot range, such as the compare tab, puts the document in compare mode with
// slot -1. Both combo handlers then apply the combo boxes' current items to the compare pair.
void CViewDatiGiri::OnTabSelChange() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    const CXTabCtrlLapTabs tabs(m_tabs);
    int slot = -1, runId = -1;
    doc->GetSelectedLapTab(tabs, &slot, &runId, m_nTabOffset);
    // The tab's position counted among run tabs only.
    const int position = m_tabs.GetCurSel() - m_nTabOffset;
    if (slot < 0 || slot >= CTrelvoDocSlots::kSlots) {
        doc->SetCurrentLap(-1, -1, -1, position);
        OnComboChange(true);
        OnComboChange(false);
        return;
    }
    int runIndex = -1;
    // The run id becomes the slot's run index. If the slot holds no run, the index stays -1.
    if (HoldsRun(*doc, slot)) doc->Slot(slot).FindRunIndex(static_cast<SHORT>(runId), &runIndex);
    doc->SetCurrentLap(slot, runIndex, runId, position);
}

// Choosing in one combo box the run the other shows is undone. Otherwise the parsed item replaces
// this side of the compare pair, keeping the other side, and becomes the last selection.
void CViewDatiGiri::OnComboChange(bool comboA) {
    CTrelvoDocSlots* doc = Doc();
    CComboBox& combo = comboA ? m_comboA : m_comboB;
    const CComboBox& other = comboA ? m_comboB : m_comboA;
    LONG& last = comboA ? m_nLastComboA : m_nLastComboB;
    const int selection = combo.GetCurSel();
    // A at 0 and B at 1: choosing 1 in A restores 0. Two empty selections (-1) also count as
    // equal.
    if (selection == other.GetCurSel()) {
        // The same run on both sides: back to the previous choice.
        combo.SetCurSel(last);
        return;
    }
    if (doc) {
        int slot = -1, runId = -1, runIndex = -1;
        // Only a parse result of 1 changes the pair; otherwise the selection is still recorded as
        // the last.
        if (doc->ParseLapComboItem(CComboLapItems(combo), selection, &slot, &runId, &runIndex) == 1) {
            if (comboA)
                doc->SetCompareLaps(slot, runIndex, doc->m_nCompareSlotB, doc->m_nCompareRunB);
            else
                doc->SetCompareLaps(doc->m_nCompareSlotA, doc->m_nCompareRunA, slot, runIndex);
        }
    }
    last = selection;
}

// Unload and lap enabling need a single current run. Show all and hide all are always enabled; any
// other id is disabled.
BOOL CViewDatiGiri::IsCommandEnabled(UINT id) {
    CTrelvoDocSlots* doc = Doc();
    switch (id) {
    case ID_DATA_UNLOAD:
    case ID_LAPS_ENABLE:
        return doc && doc->m_nCurrentSlot != -1;
    case ID_LAPS_SHOW_ALL:
    case ID_LAPS_HIDE_ALL:
        return TRUE;
    default:
        return FALSE;
    }
}

void CViewDatiGiri::OnUnload() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc || doc->m_nCurrentSlot == -1) return;
    // This view may be closed with the last run: nothing of it is used afterwards.
    doc->UnloadRun(static_cast<UINT>(doc->m_nCurrentSlot), doc->m_nCurrentRunId);
}

// A loaded current slot and a run index are required; the dialog edits that slot's run in place.
void CViewDatiGiri::OnEnableLaps() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    const int slot = doc->m_nCurrentSlot;
    const int runIndex = doc->m_nCurrentRunIndex;
    if (!HoldsRun(*doc, slot) || runIndex < 0) return;
    CTrelvoAppCore* app = Services().app;
    CDlg_EnableDisableLaps dialog(doc->Slot(slot), static_cast<WORD>(runIndex), 1, this,
                                  app ? &app->m_languages : nullptr);
    // The boxes change the laps at once and Cancel does not undo them: the
    // list and the charts follow whichever way the dialog ends.
    dialog.DoModal();
    SwitchMode();
}

// --- Printing ------------------------------------------------------------------

void CViewDatiGiri::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    // Printing uses HIMETRIC units of 0.01 mm.
    CView::OnPrepareDC(dc, info);
    dc->SetMapMode(MM_HIMETRIC);
}

BOOL CViewDatiGiri::OnPreparePrinting(CPrintInfo* info) {
    // The laps printout is always one page.
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void CViewDatiGiri::OnPrintPreview() {
    // When Begin refuses, no preview starts and End is not called.
    if (!m_previewCount.Begin(Doc())) return;
    OnFilePrintPreview();
    m_previewCount.End(); // a preview that never started never ends
}

void CViewDatiGiri::OnEndPrintPreview() {
    CView::OnEndPrintPreview();
    // Closing the preview ends the count as well.
    m_previewCount.End();
}

void CViewDatiGiri::PrintBody(CDC* dc, const CRect& body) {
    CTrelvoDocSlots* doc = Doc();
    if (doc && doc->m_nCurrentSlot == -1) {
        // A narrow band between the halves keeps the two scales' end labels apart.
        const LONG middle = body.top + (body.bottom - body.top) / 2;
        const LONG gap = (body.bottom - body.top) / 80;
        m_histogram1.Draw(dc, CRect(body.left, body.top, body.right, middle - gap));
        m_histogram2.Draw(dc, CRect(body.left, middle + gap, body.right, body.bottom));
    } else {
        m_histogram1.Draw(dc, body);
    }
}

void CViewDatiGiri::OnPrint(CDC* dc, CPrintInfo* info) {
    CTrelvoAppCore* app = Services().app;
    CTrelvoDocSlots* doc = Doc();
    // The printout uses the program's character set, or 0 without an application core.
    CQirGestionePrintout printout(app ? app->m_nFontCharset : BYTE(0));
    CRect header, body, footer;
    // The printable area is split into header, body and footer rectangles.
    CQirGestionePrintout::ComputePageLayout(info->m_rectDraw, &header, &body, &footer);

    tagPRINT_HEADER head;
    head.pDC = dc;
    head.SetRect(header);
    GetDefaultLogoPath(head.logoPath);
    GetProductLogoPath(head.productLogoPath);
    head.programName = GetProgramName();
    head.title = Text("Run Laps", "MSG_RUN_LAPS");
    // The run described: the compare pair, or the current run with an empty second run.
    auto describe = [doc](int slot, int runIndex, std::string& name, const tagZOZ_RUN*& run,
                          const tagZOZ_TESTINFO*& test, const tagZOZ_TESTINFO_EXT*& ext) {
        // A side without a run leaves its name and pointers as they were, so the header shows no
        // run there.
        if (!doc || !(run = RunOf(*doc, slot, runIndex))) return;
        const CQirGestioneZOZrunlap& file = doc->Slot(slot);
        name = file.GetTestName();
        test = &file.GetRunData().testInfo;
        ext = &file.GetRunData().testInfoExt;
    };
    // Compare mode describes sides A and B; single mode fills only side A.
    if (doc && doc->m_nCurrentSlot == -1) {
        describe(doc->m_nCompareSlotA, doc->m_nCompareRunA, head.testNameA, head.pRunA, head.pTestInfoA,
                 head.pTestInfoExtA);
        describe(doc->m_nCompareSlotB, doc->m_nCompareRunB, head.testNameB, head.pRunB, head.pTestInfoB,
                 head.pTestInfoExtB);
    } else if (doc) {
        describe(doc->m_nCurrentSlot, doc->m_nCurrentRunIndex, head.testNameA, head.pRunA, head.pTestInfoA,
                 head.pTestInfoExtA);
    }
    printout.DrawPageHeader(head);

    PrintBody(dc, body);
    // The three areas are framed after the body is drawn, so the frames lie over the charts'
    // edges.
    for (const CRect& r : {header, body, footer})
        CQirGestionePrintout::DrawFrame(dc, r);

    // The footer takes its texts from the language database when there is a core.
    printout.DrawTeamFooter(dc, footer, app ? &app->m_languages : nullptr);
}

} // namespace trelvo
