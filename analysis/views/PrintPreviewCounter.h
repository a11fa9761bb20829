#pragma once
// The document counts the print previews that are open so the main frame does
// not close under one. A view counts its preview here: Begin before the preview,
// End when it ends. End is safe to call again, so a preview that never started
// (or broke off) gives its count back by an End after the preview call.
#include "analysis/shell/TrelvoDocSlots.h"

namespace trelvo {

class CPrintPreviewCounter {
public:
    CPrintPreviewCounter() = default;
    CPrintPreviewCounter(const CPrintPreviewCounter&) = delete;
    CPrintPreviewCounter& operator=(const CPrintPreviewCounter&) = delete;
    ~CPrintPreviewCounter() { End(); }

    // False (nothing counted) while a preview of this view is counted already.
    bool Begin(CTrelvoDocSlots* doc) {
        if (m_pDoc) return false;
        if (doc) {
            ++doc->m_nPrintPreviewCount;
            m_pDoc = doc;
        }
        return true;
    }
    void End() {
        if (!m_pDoc) return;
        if (m_pDoc->m_nPrintPreviewCount > 0) --m_pDoc->m_nPrintPreviewCount;
        m_pDoc = nullptr;
    }
    bool IsCounting() const { return m_pDoc != nullptr; }

private:
    CTrelvoDocSlots* m_pDoc = nullptr;
};

} // namespace trelvo
