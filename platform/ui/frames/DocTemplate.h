#pragma once
// CMultiDocTemplate: the document template that makes a document with its
// frame and view by run-time class (each document in an MDI child frame of
// its own). The document list it keeps is CDocTemplate's (DocView.h).
#include "platform/ui/frames/DocView.h"
#include "platform/ui/frames/Frame.h"

class CMultiDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;

    CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other) override;
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE) override;
};
