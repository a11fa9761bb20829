#pragma once
// Documents and views: CDocument (views, update hints, title and path,
// modified flag, closing with its last view), CView (drawing through CDC,
// update hints, printing and print preview), CFormView (a view laid out by a
// dialog template), and the document template's document list (the template
// that also makes the frame and the view is CMultiDocTemplate, DocTemplate.h:
// frames sit above documents and views, and reach them through
// IDocumentFrame).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Wnd.h"

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CDataExchange;
class QPrinter;

using POSITION = std::intptr_t; // 0 ends a walk

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// What a printout asks and tells: the page range and the page being printed.
class CPrintInfo {
public:
    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CRect m_rectDraw; // the page's printable area in logical units, set before OnPrint
    std::string m_strPageDesc;
    UINT m_nFromPage = 0; // 0: from the first page
    UINT m_nToPage = 0;   // 0: to the last page
    QPrinter* m_pPrinter = nullptr;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF; // unknown: pages are printed until m_bContinuePrinting is cleared
};

class CDocument : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CDocument)
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* path);
    // Closes every frame of the document, then deletes it (when m_bAutoDelete).
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual BOOL CanCloseFrame(CFrameWnd* frame) {
        (void)frame;
        return TRUE;
    }
    virtual void OnChangedViewList(); // no view left: the document closes

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const { return m_views.empty() ? 0 : 1; }
    CView* GetNextView(POSITION& pos) const;
    const std::vector<CView*>& Views() const { return m_views; }
    // Calls OnUpdate of every view but the sender.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    void SetTitle(std::string_view title);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetPathName(std::string_view path);
    const std::string& GetPathName() const { return m_strPathName; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
    BOOL IsModified() const { return m_bModified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CDocTemplate* t) { m_pDocTemplate = t; }
    BOOL m_bAutoDelete = TRUE;

private:
    std::vector<CView*> m_views;
    std::string m_strTitle;
    std::string m_strPathName;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
    bool m_bClosing = false;
};

class CView : public CWnd {
public:
    DECLARE_DYNAMIC(CView)
    CView();
    ~CView() override;

    // Makes the view's window in the parent (the frame) and joins the context's document.
    virtual BOOL Create(CWnd* parent, UINT id, CCreateContext* context);
    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* doc) { m_pDocument = doc; }

    virtual void OnDraw(CDC* dc) { (void)dc; }
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView);
    // Before drawing (printInfo null on screen); the default ends an unknown-length printout after page 1.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);

    // Printing: OnFilePrint asks for the printer (common-dialog seam) and prints
    // the pages; OnFilePrintPreview shows them in the toolkit's preview.
    virtual BOOL OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
    BOOL DoPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) { (void)dc, (void)info; }
    virtual void OnPrint(CDC* dc, CPrintInfo* info) { (void)info, OnDraw(dc); }
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) { (void)dc, (void)info; }
    virtual void OnBeginPrintPreview() {}
    virtual void OnEndPrintPreview() {}
    void OnFilePrint();
    void OnFilePrintPreview();
    // Prints every page of the range onto the printer; the page count printed.
    int PrintPages(QPrinter& printer, CPrintInfo& info);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    void PostNcDestroy() override;

protected:
    CDocument* m_pDocument = nullptr;
};

// A view whose controls come from a dialog template; controls are found by id
// and notify the view as they notify a dialog.
class CFormView : public CView {
public:
    DECLARE_DYNAMIC(CFormView)
    explicit CFormView(std::string_view templateName);
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    void OnInitialUpdate() override; // UpdateData(FALSE), then OnUpdate
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
    BOOL WantsPaint() const override { return FALSE; }
    const std::string& GetTemplateName() const { return m_strTemplate; }

private:
    std::string m_strTemplate;
};

// The documents made from one template. Abstract: CMultiDocTemplate
// (DocTemplate.h) makes the frame and the view of each document.
class CDocTemplate : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CDocTemplate)
    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    // A new document with its frame and view. path null: OnNewDocument;
    // otherwise OnOpenDocument(path). Null (and nothing left) on failure.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;
    CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other) = 0;
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE) = 0;
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& Documents() const { return m_docs; }
    void CloseAllDocuments(BOOL endSession);
    UINT GetResourceId() const { return m_nIDResource; }

protected:
    const CRuntimeClass* FrameClass() const { return m_pFrameClass; }
    const CRuntimeClass* ViewClass() const { return m_pViewClass; }

private:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::vector<CDocument*> m_docs;
};

namespace platform::ui {
// A frame as documents see it (CFrameWnd is one): a closing document closes
// the frames of its views, and a new title is shown by the frames that show it.
class IDocumentFrame {
public:
    // The document closed: the frame goes with it.
    virtual void CloseForDocument() = 0;
    // The document's title changed (MDI children take it as their caption).
    virtual void ShowDocumentTitle(const std::string& title) = 0;

protected:
    ~IDocumentFrame() = default;
};
} // namespace platform::ui
