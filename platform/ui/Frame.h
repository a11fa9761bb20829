#pragma once
// Frames: CFrameWnd (a main window with its menu, toolbars and active view;
// commands are routed active view -> document -> frame -> application, and
// the update-UI pass asks the same targets for each menu item and toolbar
// button; a command nobody handles is shown disabled), CMDIFrameWnd (the
// main window whose client is a tabbed MDI workspace) and CMDIChildWnd (one
// tab of it, holding a view).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DocView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Wnd.h"

class CMDIChildWnd;
class QMdiArea;

class CFrameWnd : public CWnd {
public:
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
    void AddToolBar(CToolBar* bar) { m_toolBars.push_back(bar); }
    void RemoveToolBar(CToolBar* bar);
    void RecalcLayout() {}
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

protected:
    // The widget of the frame (a main window; child frames make an MDI sub-window).
    virtual QWidget* MakeFrameWidget(CWnd* parent);
    virtual void PlaceView(CView* view);
    CView* m_pViewActive = nullptr;
    std::vector<CToolBar*> m_toolBars;
    mutable std::unique_ptr<CMenu> m_menu;
    QTimer* m_pIdleTimer = nullptr;
};

class CMDIFrameWnd : public CFrameWnd {
public:
    DECLARE_DYNAMIC(CMDIFrameWnd)
    CMDIFrameWnd();
    QMdiArea* MdiArea() const;
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDICascade();
    void MDITile(BOOL vertical = FALSE);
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
    CMDIChildWnd* m_pLastActive = nullptr;
    void OnSubWindowActivated(CMDIChildWnd* child);
};

class CMDIChildWnd : public CFrameWnd {
public:
    DECLARE_DYNAMIC(CMDIChildWnd)
    CMDIChildWnd();
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    // Activation of this child in the workspace (WM_MDIACTIVATE).
    virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    void ActivateFrame(int cmdShow = -1) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* MakeFrameWidget(CWnd* parent) override;
    void PlaceView(CView* view) override;
};
