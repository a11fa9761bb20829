/*
 * Builds frame windows on Qt widgets. CFrameWnd makes a QMainWindow for main windows: menu actions
 * send WM_COMMAND, and the enabled and checked states of commands are refreshed by UpdateCommandUI
 * whenever a menu opens and on a 250 ms timer, with OnCmdMsg routing from the active view to the
 * frame and then to the application. CMDIFrameWnd adds a QMdiArea workspace and turns its
 * activation signal into WM_MDIACTIVATE messages to the child frames. CMDIChildWnd lives in a
 * QMdiSubWindow of that workspace and tracks its normal rectangle. LoadFrame makes the window,
 * then sends WM_CREATE and calls OnCreate, which makes the view from the creation context.
 */
#include "platform/ui/frames/Frame.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/frames/AppServices.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/frames/MdiWorkspace.h"
#include "platform/ui/windows/DialogTemplates.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/WinThread.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

using namespace platform::ui;

namespace {

// Recurses into submenus and hands each leaf action that is not a separator to fn; the submenu
// entries themselves are skipped.
void ForEachMenuAction(const QList<QAction*>& actions, const std::function<void(QAction*)>& fn) {
    for (QAction* a : actions) {
        if (a->menu())
            ForEachMenuAction(a->menu()->actions(), fn);
        else if (!a->isSeparator())
            fn(a);
    }
}

// Marks a child frame's window while it is not in its normal state (from the moment it is told
// it is being maximised or minimised until it is told it is normal again), so that the
// geometry changes of the way there and back never count as its normal rectangle.
constexpr char kOutOfNormalState[] = "fennoOutOfNormalState";

class NormalStateWatch : public QObject {
public:
    // Parented to the watched window, so it is destroyed together with it.
    explicit NormalStateWatch(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The property is true while the window is maximised or minimised and false once it is
        // back to normal; the filter never consumes the event.
        if (event->type() == QEvent::WindowStateChange && watched == parent()) {
            auto* w = static_cast<QWidget*>(watched);
            w->setProperty(kOutOfNormalState,
                           (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != 0);
        }
        return false;
    }
};

} // namespace

// --- Frame.

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    // The idle timer has no Qt parent, so it is deleted here.
    delete m_pIdleTimer;
}

QWidget* CFrameWnd::MakeFrameWidget(CWnd* parent) {
    QWidget* loaded = nullptr;
    (void)parent;
    return loaded;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, CWnd* parent, CCreateContext* context) {
    // A frame's window is made only once; a second LoadFrame fails.
    if (GetSafeHwnd()) return FALSE;
    QWidget* w = MakeFrameWidget(parent);
    if (!w && dynamic_cast<CMDIChildWnd*>(this)) return FALSE; // no workspace to live in
    if (!w) {
        // A main window, from the template with this id when there is one (its menu bar).
        std::string name = DialogTemplateName(resourceId);
        // An empty template name, or a template that does not load as a QMainWindow, gives a plain
        // QMainWindow, and any other loaded widget is deleted.
        QWidget* loaded = name.empty() ? nullptr : LoadDialogTemplate(name, nullptr);
        auto* main = qobject_cast<QMainWindow*>(loaded);
        if (!main) {
            delete loaded;
            main = new QMainWindow();
        }
        // A central widget from the template is discarded, so the view can take that place.
        if (main->centralWidget()) {
            delete main->takeCentralWidget();
        }
        w = main;
    }
    AttachOwned(w);
    SetDlgCtrlID(static_cast<int>(resourceId));
    MINMAXINFO minMax;
    OnGetMinMaxInfo(&minMax);
    // A minimum is applied only if it is positive on some axis, and negative values are clamped: a
    // minimum of (300, -5) sets 300 by 0.
    if (minMax.ptMinTrackSize.x > 0 || minMax.ptMinTrackSize.y > 0)
        w->setMinimumSize(std::max(0L, static_cast<long>(minMax.ptMinTrackSize.x)),
                          std::max(0L, static_cast<long>(minMax.ptMinTrackSize.y)));
    if (auto* main = qobject_cast<QMainWindow*>(w)) {
        QMenuBar* bar = main->menuBar();
        // The lambdas hold a weak token instead of this, so signals that arrive after the frame is
        // gone do nothing.
        std::weak_ptr<WndAlive> alive = AliveToken();
        QObject::connect(bar, &QMenuBar::triggered, Hook(), [alive](QAction* a) {
            QVariant id = a->property(kCommandIdProperty);
            // Actions without a command id property send nothing; the id goes in the low word of
            // wParam, with notify code 0.
            if (auto p = alive.lock(); p && p->wnd && id.isValid())
                p->wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id.toUInt()), 0), 0);
        });
        // Menus show the state their commands have at that moment.
        for (QMenu* m : bar->findChildren<QMenu*>())
            QObject::connect(m, &QMenu::aboutToShow, Hook(), [alive] {
                if (auto p = alive.lock(); p && p->wnd)
                    if (auto* f = dynamic_cast<CFrameWnd*>(p->wnd)) f->UpdateCommandUI();
            });
        // The program becoming active or inactive, as the platform tells its top-level windows.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(
                gui, &QGuiApplication::applicationStateChanged, Hook(), [alive](Qt::ApplicationState state) {
                    if (auto p = alive.lock(); p && p->wnd)
                        p->wnd->SendMessage(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
                });
        // Toolbars are brought up to date while the program is idle.
        m_pIdleTimer = new QTimer();
        QObject::connect(m_pIdleTimer, &QTimer::timeout, [alive] {
            if (auto p = alive.lock(); p && p->wnd)
                if (auto* f = dynamic_cast<CFrameWnd*>(p->wnd)) f->UpdateCommandUI();
        });
        m_pIdleTimer->start(250);
    }
    // Creation fails if a WM_CREATE handler returns -1 or OnCreate does; the half-made window is
    // then destroyed and FALSE returned.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(context)) == static_cast<LRESULT>(-1) ||
        OnCreate(context) == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

int CFrameWnd::OnCreate(CCreateContext* context) {
    if (context && context->m_pNewViewClass) {
        // A view that cannot be made fails the whole frame creation.
        if (!CreateView(context)) return -1;
    }
    return 0;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* o = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(o);
    if (!view) {
        delete o;
        return nullptr;
    }
    view->m_bAutoDelete = TRUE;
    if (!view->Create(this, id, context)) {
        // The view object is deleted directly when its Create fails.
        delete view;
        return nullptr;
    }
    PlaceView(view);
    // The first view made becomes the active one; later views do not replace it.
    if (!m_pViewActive) m_pViewActive = view;
    return view;
}

void CFrameWnd::PlaceView(CView* view) {
    // A main window shows its view as the central widget; the MDI classes override this placement.
    if (auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd())) main->setCentralWidget(view->GetSafeHwnd());
}

CMenu* CFrameWnd::GetMenu() const {
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    if (!main) return nullptr;
    // The CMenu wrapper is made on first use and attached again to the current menu bar on every
    // call.
    if (!m_menu) m_menu = std::make_unique<CMenu>();
    m_menu->AttachWidget(main->menuBar());
    return m_menu.get();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* old = m_pViewActive;
    // Setting the view that is already active sends no notifications.
    if (old == view) return;
    m_pViewActive = view;
    if (notify) {
        // The old view hears of its deactivation before the new view hears of its activation.
        if (old) old->OnActivateView(FALSE, view, old);
        if (view) view->OnActivateView(TRUE, view, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    // Every view of this frame gets its first update.
    if (doc)
        for (CView* v : std::vector<CView*>(doc->Views()))
            if (v->GetParentFrame() == this) v->OnInitialUpdate();
    // A frame that asked for no document name in its title keeps its own.
    if (doc && (m_dwFrameStyle & FWS_ADDTOTITLE) && !doc->GetTitle().empty()) SetWindowText(doc->GetTitle());
    if (makeVisible) ActivateFrame();
}

void CFrameWnd::ActivateFrame(int cmdShow) {
    // -1 stands for the default, SW_SHOW.
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
}

void CFrameWnd::ShowControlBar(CToolBar* bar, BOOL show, BOOL) {
    if (bar) bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The layout is recalculated even when bar is null.
    RecalcLayout();
}

BOOL CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    QWidget* w = GetSafeHwnd();
    if (!w || !placement) return FALSE;
    // Top-level windows report their normal geometry, so a maximised main window still gives its
    // restored rectangle. QRect's right and bottom are inclusive, hence the +1: a 100-pixel-wide
    // window at 0 gives left 0 and right 100.
    const QRect r = w->isWindow() ? w->normalGeometry() : w->geometry();
    placement->rcNormalPosition = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

void CFrameWnd::RemoveToolBar(CToolBar* bar) {
    m_toolBars.erase(std::remove(m_toolBars.begin(), m_toolBars.end(), bar), m_toolBars.end());
}

void CFrameWnd::SetMinTrackSize(CSize size) {
    if (GetSafeHwnd()) GetSafeHwnd()->setMinimumSize(size.cx, size.cy);
}

CCmdUI CFrameWnd::QueryCommandUI(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    // When m_bAutoMenuEnable is set, a command that no handler answers is disabled; otherwise the
    // CCmdUI keeps whatever the handler set.
    if (!OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui) && m_bAutoMenuEnable) ui.m_bEnabled = FALSE;
    return ui;
}

void CFrameWnd::UpdateCommandUI() {
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    if (!main) return;
    ForEachMenuAction(main->menuBar()->actions(), [this](QAction* a) {
        QVariant id = a->property(kCommandIdProperty);
        // Actions with no command id, or with id 0, are left untouched.
        if (!id.isValid() || id.toUInt() == 0) return;
        CCmdUI ui = QueryCommandUI(id.toUInt());
        a->setEnabled(ui.m_bEnabled);
        // Only actions that are checked now or were already checkable become checkable, and the
        // text changes only when a handler set new text.
        if (ui.m_nCheck || a->isCheckable()) {
            a->setCheckable(true);
            a->setChecked(ui.m_nCheck != 0);
        }
        if (ui.m_bTextChanged) a->setText(ToQ(ui.m_strText));
    });
    for (CToolBar* bar : m_toolBars) {
        auto* tb = qobject_cast<QToolBar*>(bar->GetSafeHwnd());
        if (!tb) continue;
        for (QAction* a : tb->actions()) {
            QVariant id = a->property(kCommandIdProperty);
            if (!id.isValid() || id.toUInt() == 0) continue;
            CCmdUI ui = QueryCommandUI(id.toUInt());
            a->setEnabled(ui.m_bEnabled);
            // Unlike menu items, toolbar buttons always get the checked state written, and their
            // text is never changed.
            a->setCheckable(ui.m_nCheck != 0 || a->isCheckable());
            a->setChecked(ui.m_nCheck != 0);
        }
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    // Routing order: the active view (and through it the document), then the frame's own handlers,
    // then the application when m_bRouteToApp is set.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, ui)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    if (m_bRouteToApp)
        if (CWinThread* app = AfxGetThread()) return app->OnCmdMsg(id, code, ui);
    return FALSE;
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // The active document can veto closing this frame.
    if (doc && !doc->CanCloseFrame(this)) return;
    if (AfxGetMainWnd() == this) {
        // Closing the main window closes every document first.
        if (platform::ui::IAppServices* app = platform::ui::AppServices()) app->CloseAllDocuments(FALSE);
        // Documents are closed before the main window goes, while their frames still exist.
        DestroyWindow();
        return;
    }
    if (doc) {
        // The document's only frame: the document closes (and its frames with it).
        bool other = false;
        for (CView* v : doc->Views())
            if (v->GetParentFrame() != this) other = true;
        // When every view of the document is in this frame, closing the document also closes this
        // frame; otherwise only this frame is destroyed.
        if (!other) {
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    CWinThread* app = AfxGetThread();
    // Destroying the main window clears the thread's pointer to it and ends the Qt event loop.
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        if (QCoreApplication::instance()) QCoreApplication::quit();
    }
}

// --- MDI frame.

CMDIFrameWnd::CMDIFrameWnd() = default;

QWidget* CMDIFrameWnd::MakeFrameWidget(CWnd*) {
    return nullptr; // a main window; the workspace goes in below
}

QMdiArea* CMDIFrameWnd::MdiArea() const {
    auto* main = qobject_cast<QMainWindow*>(GetSafeHwnd());
    if (!main) return nullptr;
    // The workspace is made once; later calls find the existing one and connect nothing.
    if (QMdiArea* area = MdiWorkspaceOf(main, false)) return area;
    // The workspace: a tab per child window over free child windows.
    QMdiArea* area = MdiWorkspaceOf(main, true);
    std::weak_ptr<WndAlive> alive = AliveToken();
    // Workspace activation changes become OnSubWindowActivated calls, and a sub-window not wrapped
    // by a child frame is passed as null.
    QObject::connect(area, &QMdiArea::subWindowActivated, Hook(), [alive](QMdiSubWindow* sub) {
        if (auto p = alive.lock(); p && p->wnd)
            if (auto* f = dynamic_cast<CMDIFrameWnd*>(p->wnd))
                f->OnSubWindowActivated(dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(sub)));
    });
    return area;
}

void CMDIFrameWnd::PlaceView(CView*) {}

void CMDIFrameWnd::GetMDIClientRect(CRect* rect) const {
    if (!rect) return;
    QMdiArea* area = MdiArea();
    // Measured as laid out now, also just after the main window was shown or resized.
    if (QLayout* layout = area ? area->window()->layout() : nullptr) layout->activate();
    QWidget* w = area ? area->viewport() : nullptr;
    *rect = w ? CRect(0, 0, w->width(), w->height()) : CRect();
}

int CMDIFrameWnd::OnCreate(CCreateContext* context) {
    // Without a workspace the MDI frame fails creation.
    if (!MdiArea()) return -1;
    return CFrameWnd::OnCreate(context);
}

void CMDIFrameWnd::OnSubWindowActivated(CMDIChildWnd* child) {
    CMDIChildWnd* old = m_pLastActive;
    // The previous child may be gone already.
    auto children = GetChildFrames();
    // A last-active child that is no longer in the workspace counts as none, so no message goes to
    // a frame that is gone.
    if (std::find(children.begin(), children.end(), old) == children.end()) old = nullptr;
    if (old == child) return;
    m_pLastActive = child;
    // Both frames get the same message, with wParam the deactivated child and lParam the activated
    // one, as CMDIChildWnd::WindowProc reads them.
    if (old) old->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    if (child)
        child->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    QMdiArea* area = MdiArea();
    QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
    // When no sub-window is active, the current one stands in, as long as the workspace has any.
    if (!sub && area && !area->subWindowList().isEmpty()) sub = area->currentSubWindow();
    auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(sub));
    // maximized is true only when there is a child frame and its sub-window is maximised.
    if (maximized) *maximized = child && sub->isMaximized();
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
    QMdiArea* area = MdiArea();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child ? child->GetSafeHwnd() : nullptr); area && sub)
        area->setActiveSubWindow(sub);
}

void CMDIFrameWnd::MDINext() {
    if (QMdiArea* area = MdiArea()) area->activateNextSubWindow();
}

void CMDIFrameWnd::MDICascade() {
    CascadeWorkspace(MdiArea());
}

void CMDIFrameWnd::MDITile(BOOL vertical) {
    // Tile vertically: the windows side by side; horizontally: one above another.
    TileWorkspace(MdiArea(), vertical != FALSE);
}

void CMDIFrameWnd::MDIIconArrange() {
    ArrangeMinimisedWindows(MdiArea());
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
    std::vector<CMDIChildWnd*> out;
    QMdiArea* area = MdiArea();
    if (!area) return out;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(sub))) out.push_back(c);
    return out;
}

std::vector<std::string> CMDIFrameWnd::GetTabTexts() const {
    std::vector<std::string> out;
    if (QTabBar* tabs = WorkspaceTabs(MdiArea()))
        for (int i = 0; i < tabs->count(); ++i)
            out.push_back(FromQ(tabs->tabText(i)));
    return out;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    // With no active child, the MDI frame itself is the active frame.
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    // The active child (its view and document) first.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, ui)) return TRUE;
    switch (id) {
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
    case ID_WINDOW_ARRANGE:
        if (code == CN_UPDATE_COMMAND_UI) {
            // The four window arrangement commands are enabled only while a child is active.
            if (ui) ui->Enable(MDIGetActive() != nullptr);
        } else if (id == ID_WINDOW_CASCADE) {
            MDICascade();
        } else if (id == ID_WINDOW_ARRANGE) {
            MDIIconArrange();
        } else {
            // Vertical tiling for ID_WINDOW_TILE_VERT, horizontal for ID_WINDOW_TILE_HORZ.
            MDITile(id == ID_WINDOW_TILE_VERT);
        }
        return TRUE;
    case ID_APP_EXIT:
        if (code == CN_UPDATE_COMMAND_UI) {
            if (ui) ui->Enable(TRUE);
        } else {
            // Exit is posted as WM_CLOSE, so OnClose and its document checks run later rather than
            // inside the command handler.
            PostMessage(WM_CLOSE);
        }
        return TRUE;
    default:
        break;
    }
    return CFrameWnd::OnCmdMsg(id, code, ui);
}

// --- MDI child.

CMDIChildWnd::CMDIChildWnd() {
    // Child frames do not pass unhandled commands to the application; the MDI frame does that
    // after trying the active child.
    m_bRouteToApp = FALSE;
}

QWidget* CMDIChildWnd::MakeFrameWidget(CWnd* parent) {
    auto* main = dynamic_cast<CMDIFrameWnd*>(parent);
    if (!main) {
        // Without an MDI parent, the main window's workspace is used; no workspace means no child
        // window.
        main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    }
    QMdiArea* area = main ? main->MdiArea() : nullptr;
    if (!area) return nullptr;
    CREATESTRUCT cs;
    cs.style =
        WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | FWS_ADDTOTITLE;
    // PreCreateWindow may change the style and size, or veto creation.
    if (!PreCreateWindow(cs)) return nullptr;
    m_dwFrameStyle = cs.style;
    auto* sub = new QMdiSubWindow();
    // Qt does not delete the sub-window when it is closed.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    new NormalStateWatch(sub);
    area->addSubWindow(sub);
    AddWorkspaceTab(area, sub);
    if (cs.cx > 0 && cs.cy > 0) {
        // A requested size places the window clamped to non-negative coordinates, but the normal
        // rectangle keeps the unclamped values: x -10 with cx 200 puts the window at 0 and gives a
        // rectangle from -10 to 190.
        sub->setGeometry(std::max(cs.x, 0), std::max(cs.y, 0), cs.cx, cs.cy);
        m_normalRect = CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy);
    } else {
        const QRect g = sub->geometry();
        // Otherwise the normal rectangle is the geometry the workspace gave, with right and bottom
        // made exclusive.
        m_normalRect = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    }
    return sub;
}

void CMDIChildWnd::PlaceView(CView* view) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeHwnd())) sub->setWidget(view->GetSafeHwnd());
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeHwnd());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    // The MDI frame is the wrapper of the workspace's top-level window.
    return area ? dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(area->window())) : nullptr;
}

void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIActivate(this);
}

BOOL CMDIChildWnd::DestroyWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeHwnd());
    CMDIFrameWnd* frame = sub ? GetMDIFrame() : nullptr;
    // Only the last-active child hands activation on before it goes.
    if (frame && frame->m_pLastActive == this) {
        HandOverBeforeClose(sub->mdiArea(), sub);
        // If no other child took over, the frame is told that none is active, so m_pLastActive
        // stops naming this frame.
        if (frame->m_pLastActive == this) frame->OnSubWindowActivated(nullptr);
    }
    return CFrameWnd::DestroyWindow();
}

void CMDIChildWnd::ActivateFrame(int cmdShow) {
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    MDIActivate();
}

BOOL CMDIChildWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    // Also while the frame is being destroyed: the last normal rectangle stays known.
    if (!placement || m_normalRect.IsRectNull()) return FALSE;
    placement->rcNormalPosition = m_normalRect;
    return TRUE;
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOVE || message == WM_SIZE) {
        // The normal rectangle follows the frame while it is neither maximised nor minimised.
        if (QWidget* w = GetSafeHwnd();
            w && !w->property(kOutOfNormalState).toBool() && !w->isMaximized() && !w->isMinimized()) {
            const QRect g = w->geometry();
            m_normalRect = CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
        }
    }
    if (message == WM_MDIACTIVATE) {
        auto* deactivated = reinterpret_cast<CWnd*>(wParam);
        auto* activated = reinterpret_cast<CWnd*>(lParam);
        // The same message reaches both the deactivated and the activated frame; this one is
        // active only when it is the activated one.
        bool active = activated == this;
        // Registered handlers see the message too.
        LRESULT r = CFrameWnd::WindowProc(message, wParam, lParam);
        // The handler runs after the base WindowProc, and the base's result is returned.
        OnMDIActivate(active ? TRUE : FALSE, activated, deactivated);
        return r;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*) {
    // The active view is activated or deactivated along with its frame, and names itself on the
    // matching side.
    if (m_pViewActive)
        m_pViewActive->OnActivateView(activate, activate ? m_pViewActive : nullptr,
                                      activate ? nullptr : m_pViewActive);
}
