#pragma once
// Dock bars: the strips along the sides of a frame that hold its toolbars in
// order. A dock bar is a window of its own over its side of the frame; only
// its shown child windows (such as a logo) take part of the screen and the
// mouse, the rest of it lets the toolbars below through. CFrameWnd::RecalcLayout
// keeps its rectangle in line with its toolbars.
// CDockState reads the docking state a frame saved (CFrameWnd::SaveBarState).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/windows/Wnd.h"

class CFrameWnd;
class CToolBar;
namespace platform::ui {
struct DockLayout;
}

class CDockBar : public CWnd {
public:
    DECLARE_DYNAMIC(CDockBar)
    // A dock bar of the frame, which keeps its toolbars' order in layout.
    CDockBar(CFrameWnd* frame, UINT id, const platform::ui::DockLayout* layout)
        : m_pFrame(frame), m_nId(id), m_pLayout(layout) {}
    UINT GetDockBarId() const { return m_nId; }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }
    // The toolbars docked here, in their order; only the shown ones when visibleOnly.
    std::vector<CToolBar*> GetControlBars(bool visibleOnly) const;
    // Limits the dock bar to its shown child windows (call after moving, showing or hiding one).
    void UpdateMask();

private:
    CFrameWnd* m_pFrame;
    UINT m_nId;
    const platform::ui::DockLayout* m_pLayout;
};

// The saved docking state: one entry per toolbar.
class CDockState {
public:
    struct BarInfo {
        UINT nBarID = 0;
        BOOL bVisible = FALSE;
        BOOL bFloating = FALSE;
        UINT nDockBarID = 0;
    };
    // Reads the state saved under the section of the program's profile; FALSE when there is none.
    BOOL LoadState(const std::string& section);
    std::vector<BarInfo> m_arrBarInfo;
};

namespace platform::ui {
// The frame's dock bars and the order of the toolbars in each.
struct DockLayout {
    std::map<UINT, std::unique_ptr<CDockBar>> bars;
    std::map<UINT, std::vector<CToolBar*>> order;
};
// The profile file of the running program (its profile name), or empty.
std::string ProgramProfileFile();
} // namespace platform::ui
