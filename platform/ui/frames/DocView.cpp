/*
 * Keeps documents and views linked both ways. A view joins its document when it is created with a
 * context, and leaves it on destruction or window teardown; a document that loses its last view
 * closes itself when m_bAutoDelete is set. Closing a document asks each frame that shows one of
 * its views to close, and title changes reach those frames through IDocumentFrame, found by
 * walking up a view's parent widgets. PrintPages drives OnPrepareDC and OnPrint page by page, both
 * for real printing and for the preview dialog. Templates keep their documents in a list, and each
 * document removes itself from that list when it is destroyed.
 */
#include "platform/ui/frames/DocView.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "platform/ui/frames/AppServices.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/windows/Seams.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

using namespace platform::ui;

namespace {

// The frame a view sits in, as CWnd::GetParentFrame finds it.
IDocumentFrame* FrameOf(const CView* view) {
    // Walks up from the view's parent; the nearest ancestor window whose wrapper is an
    // IDocumentFrame wins, and null is returned when there is none or the view has no window.
    QWidget* w = view->GetSafeHwnd();
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* f = dynamic_cast<IDocumentFrame*>(CWnd::FromHandle(p))) return f;
    return nullptr;
}

} // namespace

// --- Document.

CDocument::CDocument() = default;

// Unregisters from the template and clears each remaining view's document pointer, so no view
// keeps pointing at this object.
CDocument::~CDocument() {
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
    for (CView* v : m_views)
        v->SetDocument(nullptr);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // m_bClosing blocks re-entry: closing a frame removes its views, and removing the last view
    // calls OnChangedViewList, which would call OnCloseDocument again.
    if (m_bClosing) return;
    m_bClosing = true;
    // Close every frame that shows this document (each view's frame once).
    for (;;) {
        IDocumentFrame* frame = nullptr;
        for (CView* v : m_views)
            if ((frame = FrameOf(v))) break;
        if (!frame) break;
        frame->CloseForDocument();
    }
    DeleteContents();
    // When m_bAutoDelete is set the object is gone after this, so callers must not touch the
    // document again.
    if (m_bAutoDelete)
        delete this;
    else
        m_bClosing = false;
}

void CDocument::OnChangedViewList() {
    if (m_views.empty() && m_bAutoDelete) OnCloseDocument();
}

void CDocument::AddView(CView* view) {
    // Null and already listed views are ignored, so a view appears at most once.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->SetDocument(this);
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    // Removing the last view of an auto-deleting document closes and deletes the document inside
    // this call.
    m_views.erase(it);
    view->SetDocument(nullptr);
    OnChangedViewList();
}

CView* CDocument::GetNextView(POSITION& pos) const {
    // POSITION is the 1-based index of the next view. With 3 views a walk yields positions 1, 2,
    // 3, and pos is set to 0 after the third. An out-of-range position ends the walk with null.
    if (pos <= 0 || pos > static_cast<POSITION>(m_views.size())) {
        pos = 0;
        return nullptr;
    }
    CView* v = m_views[static_cast<std::size_t>(pos - 1)];
    pos = pos < static_cast<POSITION>(m_views.size()) ? pos + 1 : 0;
    return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    // A view may go away while the others are told: walk a copy, skip the gone.
    std::vector<CView*> views = m_views;
    for (CView* v : views) {
        if (v == sender || std::find(m_views.begin(), m_views.end(), v) == m_views.end()) continue;
        v->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::SetTitle(std::string_view title) {
    m_strTitle = std::string(title);
    for (CView* v : m_views)
        if (IDocumentFrame* f = FrameOf(v)) f->ShowDocumentTitle(m_strTitle);
}

void CDocument::SetPathName(std::string_view path) {
    m_strPathName = std::string(path);
    // The title is the part after the last slash or backslash: /home/x/a.txt gives a.txt, and a
    // path with neither keeps the whole path.
    std::size_t slash = m_strPathName.find_last_of("/\\");
    SetTitle(slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1));
}

// --- View.

CView::CView() = default;

CView::~CView() {
    // Also done in PostNcDestroy; RemoveView clears m_pDocument, so whichever call runs second
    // does nothing.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::Create(CWnd* parent, UINT id, CCreateContext* context) {
    // A view whose window already exists fails, so Create succeeds at most once per view.
    if (GetSafeHwnd()) return FALSE;
    auto* w = new QWidget(parent ? parent->GetSafeHwnd() : nullptr);
    w->setAutoFillBackground(true);
    w->setPalette(QPalette(Qt::white));
    AttachOwned(w);
    SetDlgCtrlID(static_cast<int>(id));
    // The document is joined last, so AddView sees a view whose window already exists.
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return TRUE;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate();
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
    // A printout of unknown length stops after its first page unless the view says otherwise.
    if (info) info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    // Screen painting passes no print info, so OnPrepareDC can tell it is not printing.
    OnPrepareDC(&dc, nullptr);
    OnDraw(&dc);
}

void CView::PostNcDestroy() {
    // Leaving the document here may close and delete it when this was its last view.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    // Commands go first to the view's own handlers, then to its document.
    return m_pDocument ? m_pDocument->OnCmdMsg(id, code, ui) : FALSE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
    if (!info) return FALSE;
    if (info->m_bPreview) return TRUE; // the preview has its own printer
    if (!info->m_pPrinter) return FALSE;
    // The printer dialog's result decides whether printing goes on.
    return CommonDialogs().ChoosePrinter(this, *info->m_pPrinter);
}

int CView::PrintPages(QPrinter& printer, CPrintInfo& info) {
    QPainter painter;
    // Returns 0 pages when the painter cannot start on the printer.
    if (!painter.begin(&printer)) return 0;
    // Device units are printer dots, at the printer's resolution on both axes.
    CPainterDC dc(&painter, printer.resolution(), printer.resolution());
    dc.m_bPrinting = TRUE;
    info.m_bContinuePrinting = TRUE;
    OnBeginPrinting(&dc, &info);
    int printed = 0;
    const UINT from = info.GetFromPage();
    // Example: from page 1 with the unknown maximum 0xFFFF, to becomes min(65535, 10000) = 10000.
    const UINT to = std::min<UINT>(info.GetToPage(), from + 9999); // never an endless printout
    for (UINT page = from; page <= to; ++page) {
        info.m_nCurPage = page;
        // The mapping is reset before each page, so a mode or origin the view set for the previous
        // page does not carry over.
        dc.SetMapMode(MM_TEXT);
        dc.SetWindowOrg(0, 0);
        dc.SetViewportOrg(0, 0);
        OnPrepareDC(&dc, &info);
        // OnPrepareDC decides whether this page exists; leaving the loop here still reaches
        // OnEndPrinting below.
        if (!info.m_bContinuePrinting) break;
        // A new sheet is started only between pages, so there is no blank leading page.
        if (printed > 0) printer.newPage();
        QRect page_px = printer.pageLayout().paintRectPixels(printer.resolution());
        CRect draw(0, 0, page_px.width(), page_px.height());
        // The printable area is converted into the view's logical units under the mapping that
        // OnPrepareDC just set.
        dc.DPtoLP(&draw);
        info.m_rectDraw = draw;
        OnPrint(&dc, &info);
        ++printed;
    }
    OnEndPrinting(&dc, &info);
    painter.end();
    return printed;
}

void CView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    if (IAppServices* app = AppServices()) app->ApplyPrinterSetup(printer); // the Print setup choice
    CPrintInfo info;
    info.m_pPrinter = &printer;
    // OnPreparePrinting may show the printer dialog; a FALSE return ends the command without
    // printing.
    if (!OnPreparePrinting(&info)) return;
    PrintPages(printer, info);
}

void CView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    if (IAppServices* app = AppServices()) app->ApplyPrinterSetup(printer); // pages laid out as they will print
    CPrintInfo info;
    info.m_bPreview = TRUE;
    info.m_pPrinter = &printer;
    if (!OnPreparePrinting(&info)) return;
    QPrintPreviewDialog preview(&printer, GetTopLevelParent() ? GetTopLevelParent()->GetSafeHwnd() : nullptr);
    // info is captured by value, and each repaint of the preview prints from a fresh copy, so page
    // state such as m_nCurPage starts over every time.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [this, info](QPrinter* p) {
        CPrintInfo copy = info;
        copy.m_pPrinter = p;
        PrintPages(*p, copy);
    });
    // Wide enough for its whole tool bar in any language, so that no command
    // hides behind the bar's extension button, and high enough for a page.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        QSize size = preview.size().expandedTo(preview.sizeHint());
        const int margin = bar->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        size.setWidth(std::max(size.width(), bar->sizeHint().width() + 2 * margin));
        // Example: a width of 800 gives a height of at least 600.
        size.setHeight(std::max(size.height(), size.width() * 3 / 4)); // room for a page
        preview.resize(size);
    }
    // The hooks bracket the preview; OnEndPrintPreview runs once ShowPrintPreview returns.
    OnBeginPrintPreview();
    CommonDialogs().ShowPrintPreview(preview);
    OnEndPrintPreview();
}

// --- Form view.

CFormView::CFormView(std::string_view templateName) : m_strTemplate(templateName) {}

BOOL CFormView::Create(CWnd* parent, UINT id, CCreateContext* context) {
    // The base makes the white widget and joins the document before the form is put in.
    if (!CView::Create(parent, id, context)) return FALSE;
    std::string error;
    QWidget* form = LoadDialogTemplate(m_strTemplate, nullptr, &error);
    if (!form) return TRUE; // an empty view; the template's absence shows at once
    auto* layout = new QVBoxLayout(GetSafeHwnd());
    layout->setContentsMargins(0, 0, 0, 0);
    // The form's window flags go: it lives inside the view.
    form->setWindowFlags(Qt::Widget);
    layout->addWidget(form);
    PrepareTemplateLabels(form);
    WrapChildControls();
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    // Controls are filled from the view's data before the first OnUpdate.
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        // A CUserException thrown during the exchange gives FALSE; any other exception propagates.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// --- Document template.

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() {
    // On destruction, auto-deleting documents delete themselves, while the others are only dropped
    // from the list.
    CloseAllDocuments(TRUE);
}

void CDocTemplate::AddDocument(CDocument* doc) {
    // Duplicates are not added, but the document's template pointer is set either way.
    if (std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) m_docs.push_back(doc);
    doc->SetDocTemplate(this);
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    // Erase-remove drops every copy; the document's destructor calls this.
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
}

CDocument* CDocTemplate::CreateNewDocument() {
    // A null class, or one whose object is not a CDocument, gives null, and that stray object is
    // deleted.
    CObject* o = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(o);
    if (!doc) {
        delete o;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // An auto-deleting document's destructor removes it from m_docs, so the list shrinks on each
    // pass.
    while (!m_docs.empty()) {
        CDocument* doc = m_docs.back();
        std::size_t before = m_docs.size();
        doc->OnCloseDocument();
        // A document that is not auto-deleted stays alive: leave it to its owner.
        if (m_docs.size() == before) m_docs.pop_back();
    }
}
