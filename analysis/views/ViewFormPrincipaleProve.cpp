/*
 * Hosts the run report grid in a form view and keeps it fed from the document. The grid receives
 * the run-manager services whenever the view is created, sized, first updated or told of a report
 * change. Those services are either the ones set through SetServices or ones built fresh from the
 * application and the document. Only hints accepted by IsReportHint make the grid rebuild. The two
 * run commands edit the run under the grid's current column. Printing takes its page count from
 * the grid and draws each page as a header from the document's compared slots, a grid page and a
 * footer, while a preview counter from the document is raised before a preview and given back
 * after it.
 */
#include "analysis/views/ViewFormPrincipaleProve.h"

#include <algorithm>
#include <exception>

#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/QirGestionePrintout.h"

namespace trelvo {

// Lets the framework create this view from its runtime class.
IMPLEMENT_DYNCREATE(CViewFormPrincipaleProve, CFormView)

namespace {

// OnUpdate rebuilds the report only for these hints; every other hint is dropped before the grid
// is touched.
bool IsReportHint(LPARAM hint) {
    switch (hint) {
    case kHintRunsLoaded:
    case kHintRunsUnloaded:
    case 66: // rebuilt like 67 and 69, though no one sends it
    case kHintWeatherChanged:
    case 68: // likewise
    case kHintGeneralInfoChanged:
        return true;
    default:
        return false;
    }
}

// The run record index of a loaded slot, or null.
const tagZOZ_RUN* LoadedRun(CTrelvoDocSlots& doc, LONG slot, LONG index) {
    // An out-of-range slot, a negative index or a slot without a run gives null before the run
    // list is read; so does an index past the end, e.g. with three runs index 3 gives null and
    // index 2 the last run.
    if (slot < 0 || slot >= CTrelvoDocSlots::kSlots || index < 0 || !doc.HasRun(slot)) return nullptr;
    const auto& runs = doc.Slot(slot).GetRunData().runs;
    return static_cast<std::size_t>(index) < runs.size() ? &runs[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace

// Both run commands share one enable rule, while the print commands go through wrappers that catch
// exceptions.
CViewFormPrincipaleProve::CViewFormPrincipaleProve() : CFormView("IDD_VIEW_FORM_PRINCIPALE_PROVE") {
    OnCommandId(ID_OPTIONS_RUN_INFORMATION, [this] { OnRunInformation(); });
    OnCommandId(ID_OPTIONS_WEATHER_CONDITIONS, [this] { OnWeatherConditions(); });
    for (UINT id : {ID_OPTIONS_RUN_INFORMATION, ID_OPTIONS_WEATHER_CONDITIONS})
        OnUpdateCommandId(id, [this](CCmdUI* ui) { ui->Enable(IsRunCommandEnabled()); });
    OnCommandId(ID_FILE_PRINT, [this] { OnFilePrintCommand(); });
    OnCommandId(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreviewCommand(); });
}

CViewFormPrincipaleProve::~CViewFormPrincipaleProve() = default;

// From here on Services returns these, so App and Doc no longer look at the application or the
// document; the grid is handed them at once.
void CViewFormPrincipaleProve::SetServices(const tagRUN_MANAGER_SERVICES& services) {
    m_injected = services;
    m_bInjected = true;
    RefreshGridServices();
}

// Without injected services a fresh set is built on every call, so App and Doc follow the current
// application and document; a member keeps its default value when there is no application or the
// document is not a CTrelvoDoc.
tagRUN_MANAGER_SERVICES CViewFormPrincipaleProve::Services() {
    if (m_bInjected) return m_injected;
    tagRUN_MANAGER_SERVICES services;
    if (CTrelvoApp* app = GetTrelvoApp()) services.app = &app->Core();
    if (auto* doc = dynamic_cast<CTrelvoDoc*>(GetDocument())) services.doc = doc->GetSlots();
    return services;
}

void CViewFormPrincipaleProve::RefreshGridServices() {
    m_gridReport.SetServices(Services());
}

std::string CViewFormPrincipaleProve::Text(const char* fallback, const char* key) {
    CTrelvoAppCore* app = App();
    // Without an application the fallback text is returned unchanged.
    return app ? app->m_languages.LookupText(fallback, kRunLoadedTextTable, key) : fallback;
}

BOOL CViewFormPrincipaleProve::Create(CWnd* parent, UINT id, CCreateContext* context) {
    // The grid gets its services and character set before it is made; a failed grid still leaves
    // the view open, with m_bGridCreated FALSE so layout, updates, commands and printing skip it.
    if (!CFormView::Create(parent, id, context)) return FALSE;
    RefreshGridServices();
    // The report's font (and its printout's) in the program's character set.
    if (CTrelvoAppCore* app = App()) m_gridReport.SetCharset(app->m_nFontCharset);
    m_bGridCreated = m_gridReport.Create(0, CRect(), this, IDC_REPORT_GRID);
    return TRUE;
}

void CViewFormPrincipaleProve::Layout() {
    if (!m_bGridCreated || !m_gridReport.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // The grid fills the client area less one pixel on the left, right and bottom; std::max keeps
    // a window narrower than two pixels from giving a negative size, e.g. width 1 gives 0.
    m_gridReport.MoveWindow(client.left + 1, client.top, std::max(LONG(0), client.Width() - 2),
                            std::max(LONG(0), client.Height() - 1));
    m_gridReport.ShowWindow(SW_SHOW);
}

void CViewFormPrincipaleProve::OnSize(UINT type, int cx, int cy) {
    // OnSize can arrive before the grid exists; Layout then returns early.
    CFormView::OnSize(type, cx, cy);
    RefreshGridServices();
    Layout();
}

void CViewFormPrincipaleProve::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    RefreshGridServices();
    Layout();
}

void CViewFormPrincipaleProve::OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) {
    // The run-loaded toolbar shows while this view is active and hides when it is deactivated.
    if (CTrelvoApp* app = GetTrelvoApp())
        if (CMainFrame* frame = app->MainFrame()) frame->ShowRunLoadedToolBar(activate);
    CFormView::OnActivateView(activate, activateView, deactivateView);
}

void CViewFormPrincipaleProve::OnUpdate(CView*, LPARAM hint, CObject*) {
    if (!IsReportHint(hint)) return;
    // Services are refreshed before the checks below, so the grid sees the current document even
    // when it is not rebuilt.
    RefreshGridServices();
    // A document that is closing has no slots left to show.
    if (!m_bGridCreated || !Doc()) return;
    m_gridReport.RebuildReport();
}

// --- Commands --------------------------------------------------------------------

BOOL CViewFormPrincipaleProve::IsRunCommandEnabled() const {
    if (!m_bGridCreated) return FALSE;
    // With column 0 current the commands act on column 1, so they are then enabled only while the
    // grid has fewer than three columns: two columns enable them, four disable them until another
    // column is chosen.
    return m_gridReport.m_nCurrentColumn != 0 || m_gridReport.GetColumnCount() < 3;
}

void CViewFormPrincipaleProve::EditRunCommand(UINT id) {
    CTrelvoDocSlots* doc = Doc();
    if (!doc || !m_bGridCreated) return;
    const int column = m_gridReport.m_nCurrentColumn != 0 ? m_gridReport.m_nCurrentColumn : 1;
    const auto* entry = m_gridReport.ColumnEntry(column);
    // A column whose entry has slot or run -1 holds no run, and the command does nothing.
    if (!entry || entry->slot == -1 || entry->run == -1) return;
    if (id == ID_OPTIONS_RUN_INFORMATION)
        doc->EditGeneralInfo(entry->slot, entry->run, -1);
    else
        doc->EditWeatherConditions(entry->slot, entry->run, -1);
}

// --- Printing --------------------------------------------------------------------

void CViewFormPrincipaleProve::OnFilePrintCommand() {
    try {
        OnFilePrint();
    } catch (...) {
        // An exception from printing goes to ExceptionToText with a message and the function name
        // instead of leaving the command handler.
        CQirGestioneUtility::ExceptionToText("The Run Report could not be printed.", "OnFilePrint",
                                             std::current_exception());
    }
}

void CViewFormPrincipaleProve::OnFilePrintPreviewCommand() {
    if (!m_previewCount.Begin(Doc())) return; // one preview at a time
    try {
        OnFilePrintPreview();
    } catch (...) {
        CQirGestioneUtility::ExceptionToText("The Run Report could not be previewed.", "OnFilePrintPreview",
                                             std::current_exception());
    }
    // A preview that never started (or broke off) does not end through
    // OnEndPrintPreview: the count is given back here, so the program can
    // still be closed.
    m_previewCount.End();
}

void CViewFormPrincipaleProve::OnEndPrintPreview() {
    // The base class closes the preview first; the counter is given back after it.
    CFormView::OnEndPrintPreview();
    m_previewCount.End();
}

void CViewFormPrincipaleProve::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    CFormView::OnPrepareDC(dc, info);
    // MM_HIMETRIC makes each logical unit a hundredth of a millimetre, with y growing upward, for
    // every page drawn in OnPrint.
    if (dc) dc->SetMapMode(MM_HIMETRIC);
}

BOOL CViewFormPrincipaleProve::OnPreparePrinting(CPrintInfo* info) {
    try {
        if (!info) return FALSE;
        // The page count comes from the grid, or 1 without a grid; returning FALSE, also after an
        // exception, cancels the job.
        info->SetMaxPage(static_cast<UINT>(m_bGridCreated ? m_gridReport.CountPrintPages() : 1));
        return DoPreparePrinting(info);
    } catch (...) {
        CQirGestioneUtility::ExceptionToText("The Run Report could not be prepared for printing.",
                                             "OnPreparePrinting", std::current_exception());
        return FALSE;
    }
}

void CViewFormPrincipaleProve::OnPrint(CDC* dc, CPrintInfo* info) {
    if (!dc || !info) return;
    CTrelvoAppCore* app = App();
    CTrelvoDocSlots* doc = Doc();
    // The application's character set is preferred; without an application the grid's is used.
    CQirGestionePrintout printout(app ? app->m_nFontCharset : m_gridReport.GetCharset());
    CRect header, body, footer;
    CQirGestionePrintout::ComputePageLayout(info->m_rectDraw, &header, &body, &footer);

    tagPRINT_HEADER head;
    head.pDC = dc;
    head.SetRect(header);
    if (doc) {
        const LONG slotA = doc->m_nCompareSlotA;
        const LONG slotB = doc->m_nCompareSlotB;
        // Null for a slot out of range or without a run.
        auto fileOf = [&](LONG slot) -> const CQirGestioneZOZrunlap* {
            return slot >= 0 && slot < CTrelvoDocSlots::kSlots && doc->HasRun(slot) ? &doc->Slot(slot)
                                                                                    : nullptr;
        };
        // A current slot of -1 means two runs are compared, A from compare slot A and B from
        // compare slot B; otherwise only run A is filled, still from compare slot A and its run,
        // and only when the current slot holds a run.
        const bool compare = doc->m_nCurrentSlot == -1;
        const CQirGestioneZOZrunlap* fileA = fileOf(slotA);
        if (compare || fileOf(doc->m_nCurrentSlot)) {
            head.pRunA = LoadedRun(*doc, slotA, doc->m_nCompareRunA);
            if (fileA) {
                head.testNameA = fileA->GetTestName();
                head.pTestInfoA = &fileA->GetRunData().testInfo;
                head.pTestInfoExtA = &fileA->GetRunData().testInfoExt;
            }
        }
        if (compare) {
            head.pRunB = LoadedRun(*doc, slotB, doc->m_nCompareRunB);
            if (const CQirGestioneZOZrunlap* fileB = fileOf(slotB)) {
                head.testNameB = fileB->GetTestName();
                head.pTestInfoB = &fileB->GetRunData().testInfo;
                head.pTestInfoExtB = &fileB->GetRunData().testInfoExt;
            }
        }
    }
    head.programName = GetProgramName();
    head.title = Text("Run Report", "MSG_RUN_REPORT");
    GetDefaultLogoPath(head.logoPath);
    GetProductLogoPath(head.productLogoPath);
    printout.DrawPageHeader(head);

    // The grid prints the framework's current page, counted from 1.
    if (m_bGridCreated) m_gridReport.PrintReportPage(dc, body, static_cast<int>(info->m_nCurPage));

    // Frames are drawn after the contents, so they lie over anything reaching the edges.
    for (const CRect& r : {header, body, footer})
        CQirGestionePrintout::DrawFrame(dc, r);

    // Without an application the footer gets a null language table.
    printout.DrawTeamFooter(dc, footer, app ? &app->m_languages : nullptr);
}

CViewFormPrincipaleProve::tagTHREE_VALUES CViewFormPrincipaleProve::InitThreeValues(LONG first, LONG second,
                                                                                   LONG third) {
    return tagTHREE_VALUES{first, second, third};
}

std::array<COLORREF, 10> CViewFormPrincipaleProve::InitBlueToCyanColors() {
    std::array<COLORREF, 10> colors{};
    // Green rises in integer steps of i*255/9 while blue stays full: i=0 gives green 0, i=1 gives
    // 28, i=4 gives 113, i=9 gives 255.
    for (int i = 0; i < 10; ++i)
        colors[static_cast<std::size_t>(i)] = RGB(0, i * 255 / 9, 255);
    return colors;
}

} // namespace trelvo
