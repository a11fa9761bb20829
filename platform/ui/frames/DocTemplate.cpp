/*
 * Builds a document together with its MDI child frame and view. OpenDocumentFile makes the
 * document from the template's run-time class, then CreateNewFrame loads the frame with a creation
 * context that carries the view class and the document, so the frame's new view joins that
 * document. The document is opened or initialised only after the frame exists. On any failure the
 * frame and the document are torn down and null is returned.
 */
#include "platform/ui/frames/DocTemplate.h"

#include "platform/ui/windows/WinThread.h"

CFrameWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
    CObject* o = FrameClass() ? FrameClass()->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(o);
    if (!frame) {
        delete o;
        return nullptr;
    }
    CCreateContext context;
    context.m_pNewViewClass = ViewClass();
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    frame->m_bAutoDelete = TRUE;
    // The main window is given as the parent; a child frame looks for its MDI workspace through
    // it.
    if (!frame->LoadFrame(GetResourceId(), AfxGetMainWnd(), &context)) {
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
        else
            delete frame;
        return nullptr;
    }
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    if (frame) frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    // Until the frame is up the document must not close itself for lack of views.
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    BOOL opened = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
    if (!opened) {
        // Cleared so that destroying the frame, which removes the last view, does not make the
        // document delete itself before the explicit delete below.
        doc->m_bAutoDelete = FALSE;
        frame->DestroyWindow();
        delete doc;
        return nullptr;
    }
    if (path)
        doc->SetPathName(path);
    else
        doc->SetTitle("Untitled");
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
