#pragma once
// Frames: CFrameWnd (a main window with its menu, toolbars and active view;
// commands are routed active view -> document -> frame -> application, and
// the update-UI pass asks the same targets for each menu item and toolbar
// button; a command nobody handles is shown disabled), CMDIFrameWnd (the
// main window whose client is the MDI workspace: a tab per child window over
// free child windows, see MdiWorkspace.h) and CMDIChildWnd (one child window
// of it, holding a view).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/frames/DocView.h"
#include "platform/ui/frames/ToolBar.h"
#include "platform/ui/windows/Menu.h"
#include "platform/ui/windows/Wnd.h"

class CMDIChildWnd;
class CDockBar;
class QMdiArea;

// The frame's dock bars: the strips along its sides that hold its toolbars.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

// Frame window styles.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// The creation values a frame may change before its window exists; -1 leaves
// the position or size to the platform.
struct CREATESTRUCT {
    int x = -1;
    int y = -1;
    int cx = -1;
    int cy = -1;
    DWORD style = 0;
};
// WM_GETMINMAXINFO: the smallest size the user can give the frame.
struct MINMAXINFO {
    CPoint ptMinTrackSize;
    CPoint ptMaxTrackSize;
};
// The frame's normal (restored) rectangle, in its parent's client coordinates.
struct WINDOWPLACEMENT {
    CRect rcNormalPosition;
};

namespace platform::ui {
struct DockLayout;
}

class CFrameWnd : public CWnd, public platform::ui::IDocumentFrame, public platform::ui::IToolBarHost {
public:
    CFrameWnd* AsFrameWnd() override { return this; }
    void CloseForDocument() override { DestroyWindow(); }
    void ShowDocumentTitle(const std::string&) override {} // a main frame keeps the title its kind gave it
    DECLARE_DYNAMIC(CFrameWnd)
    CFrameWnd();
    ~CFrameWnd() override;

    // Builds the frame. A top-level frame gets WM_ACTIVATEAPP (wParam TRUE when
    // the program becomes the active one, FALSE when it stops being). A registered template with this
    // resource id whose top widget is a main window gives the menu bar (actions carry "commandId"). Then
    // WM_CREATE: OnCreate, which makes the context's view. FALSE when OnCreate gives -1 (the window is
    // destroyed).
    virtual BOOL LoadFrame(UINT resourceId, CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual int OnCreate(CCreateContext* context);
    CView* CreateView(CCreateContext* context, UINT id = 0xE900);

    CMenu* GetMenu() const;
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void ActivateFrame(int cmdShow = -1);

    void ShowControlBar(CToolBar* bar, BOOL show, BOOL delay);
    void AddToolBar(CToolBar* bar) override {
        if (std::find(m_toolBars.begin(), m_toolBars.end(), bar) == m_toolBars.end())
            m_toolBars.push_back(bar);
    }
    void RemoveToolBar(CToolBar* bar);
    // Lays the frame out now and brings the dock bars in line with their toolbars.
    void RecalcLayout();
    // Makes the dock bars of the given sides (CBRS_ALIGN_...).
    void EnableDocking(DWORD style);
    // Docks the toolbar at a dock bar (0: the top one). With a rectangle (screen
    // coordinates) the bar goes after the shown bars of that dock bar whose left
    // edge lies left of the rectangle's left edge, else at the end.
    void DockControlBar(CToolBar* bar, UINT dockBarId = 0, const CRect* rect = nullptr);
    CDockBar* GetDockBar(UINT dockBarId) const;
    // The toolbars docked at a dock bar, in order.
    std::vector<CToolBar*> GetDockedBars(UINT dockBarId) const;
    // The dock bar or the first toolbar with this id, or null.
    CWnd* GetControlBar(UINT id) const;
    // The dock bar id a toolbar is docked at (0 when it is not).
    UINT GetBarDockId(const CToolBar* bar) const;
    // Writes the docking state of the toolbars to the program's profile under the section.
    void SaveBarState(const std::string& section) const;
    // Before the window exists (frames that place themselves); FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs) {
        (void)cs;
        return TRUE;
    }
    // At creation: the smallest size the user can give the frame.
    virtual void OnGetMinMaxInfo(MINMAXINFO* info) { (void)info; }
    virtual BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    // The smallest size the user can give the frame.
    void SetMinTrackSize(CSize size);

    // Asks the command targets for the state of every menu item and toolbar button.
    void UpdateCommandUI();
    // The state the update pass gives one command (for tests and menus built later).
    CCmdUI QueryCommandUI(UINT id);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    void OnClose() override;
    void PostNcDestroy() override;
    BOOL m_bAutoMenuEnable = TRUE;
    BOOL m_bRouteToApp = TRUE; // child frames leave the application to the main frame
    // The frame's creation style; without FWS_ADDTOTITLE the document's name
    // is not put into its title.
    DWORD m_dwFrameStyle = FWS_ADDTOTITLE;

protected:
    // The widget of the frame (a main window; child frames make an MDI sub-window).
    virtual QWidget* MakeFrameWidget(CWnd* parent);
    virtual void PlaceView(CView* view);
    CView* m_pViewActive = nullptr;
    std::vector<CToolBar*> m_toolBars;
    mutable std::unique_ptr<CMenu> m_menu;
    QTimer* m_pIdleTimer = nullptr;
    std::unique_ptr<platform::ui::DockLayout> m_dock;

private:
    // Toolbars not docked anywhere yet belong to the top dock bar, where they were made.
    void SyncDockOrder();
};

class CMDIFrameWnd : public CFrameWnd {
public:
    DECLARE_DYNAMIC(CMDIFrameWnd)
    CMDIFrameWnd();
    QMdiArea* MdiArea() const;
    // The client rectangle of the workspace the child frames live in.
    void GetMDIClientRect(CRect* rect) const;
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    // Arrange the child windows that are not minimised, in tab order: cascade;
    // tile vertically (side by side) or horizontally (one above another).
    void MDICascade();
    void MDITile(BOOL vertical = FALSE);
    void MDIIconArrange();
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    // The tab texts of the workspace, in tab order.
    std::vector<std::string> GetTabTexts() const;
    int OnCreate(CCreateContext* context) override; // makes the tab workspace
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

protected:
    QWidget* MakeFrameWidget(CWnd* parent) override;
    void PlaceView(CView* view) override;

private:
    friend class CMDIChildWnd; // tells its going before its window goes
    CMDIChildWnd* m_pLastActive = nullptr;
    void OnSubWindowActivated(CMDIChildWnd* child);
};

class CMDIChildWnd : public CFrameWnd {
public:
    DECLARE_DYNAMIC(CMDIChildWnd)
    CMDIChildWnd();
    CMDIFrameWnd* GetMDIFrame() const;
    void ShowDocumentTitle(const std::string& title) override { SetWindowText(title); }
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    // The active child closing hands over first, as in MDI: the child used
    // before it becomes active (maximised when this one is) and this one's
    // view is deactivated while it still exists; the last child is only
    // deactivated.
    BOOL DestroyWindow() override;
    // Activation of this child in the workspace (WM_MDIACTIVATE).
    virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    void ActivateFrame(int cmdShow = -1) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The normal rectangle: where the frame was placed, moved or sized while not maximised.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const override;

protected:
    QWidget* MakeFrameWidget(CWnd* parent) override;
    void PlaceView(CView* view) override;
    CRect m_normalRect;
};
