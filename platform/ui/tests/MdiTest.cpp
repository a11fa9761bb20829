#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/frames/MdiWorkspace.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"

namespace {

constexpr UINT ID_VIEW_FIRST = 32841, ID_VIEW_SECOND = 32813, ID_VIEW_NOBODY = 32839;

class CSampleDoc : public CDocument {
    DECLARE_DYNCREATE(CSampleDoc)
public:
    CSampleDoc() {
        ++alive;
        OnCommandId(ID_VIEW_SECOND, [this] { ++commands; });
        OnUpdateCommandId(ID_VIEW_SECOND, [](CCmdUI* ui) { ui->SetCheck(1); });
    }
    ~CSampleDoc() override { --alive; }
    static inline int alive = 0;
    int commands = 0;
};
IMPLEMENT_DYNCREATE(CSampleDoc, CDocument)

// Draws a framed box and the page number in hundredths of a millimetre.
class CSampleView : public CView {
    DECLARE_DYNCREATE(CSampleView)
public:
    CSampleView() {
        OnCommandId(ID_VIEW_FIRST, [this] { ++commands; });
        OnCommandId(ID_FILE_PRINT, [this] { OnFilePrint(); });
    }
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(static_cast<int>(hint)); }
    void OnActivateView(BOOL activate, CView*, CView*) override {
        activations += activate ? 1 : 0;
        if (!activate) ++deactivations;
    }
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        info->SetMaxPage(2);
        return DoPreparePrinting(info);
    }
    void OnDraw(CDC* dc) override {
        dc->SetMapMode(MM_HIMETRIC);
        CPen pen(PS_SOLID, 50, RGB(0, 90, 160));
        CBrush brush(RGB(220, 235, 250));
        dc->SelectObject(&pen);
        dc->SelectObject(&brush);
        dc->Rectangle(2000, -2000, 12000, -7000);
        CFont font;
        font.CreateFont(-600, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        CRect box(2000, -2000, 12000, -7000);
        dc->DrawText(title.empty() ? std::string("Sample view") : title, &box,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->MoveTo(2000, -8000);
        dc->LineTo(12000, -8000);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        pagesPrinted.push_back(static_cast<int>(info->m_nCurPage));
        title = platform::Format("Page %u of %u", info->m_nCurPage, info->GetMaxPage());
        OnDraw(dc);
    }
    std::vector<int> hints;
    std::vector<int> pagesPrinted;
    int commands = 0;
    int activations = 0;
    static inline int deactivations = 0; // of every view, also of the ones gone
    std::string title;
};
IMPLEMENT_DYNCREATE(CSampleView, CView)

// A child frame that keeps a minimum size, as the programs' child frames do.
class CSampleChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CSampleChild)
public:
    void OnGetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = CPoint(300, 200); }
};
IMPLEMENT_DYNCREATE(CSampleChild, CMDIChildWnd)

// A child frame with a title of its own and a style without FWS_ADDTOTITLE.
class CTitledChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTitledChild)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        return CMDIChildWnd::PreCreateWindow(cs);
    }
    int OnCreate(CCreateContext* context) override {
        if (CMDIChildWnd::OnCreate(context) == -1) return -1;
        SetWindowText("Own title");
        return 0;
    }
};
IMPLEMENT_DYNCREATE(CTitledChild, CMDIChildWnd)

class CSampleMainFrame : public CMDIFrameWnd {
public:
    int OnCreate(CCreateContext* context) override {
        if (CMDIFrameWnd::OnCreate(context) == -1) return -1;
        if (!m_bar.Create(this)) return -1;
        const UINT buttons[] = {ID_FILE_PRINT, ID_SEPARATOR, ID_VIEW_FIRST, ID_VIEW_NOBODY};
        m_bar.SetButtons(buttons, 4);
        m_bar.SetButtonText(0, "Print");
        m_bar.SetButtonText(2, "First");
        m_bar.SetButtonText(3, "Nobody");
        SetMinTrackSize(CSize(650, 480));
        return 0;
    }
    CToolBar m_bar;
};

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new CSampleMainFrame;
        m_frame->m_bAutoDelete = TRUE;
        ASSERT_TRUE(m_frame->LoadFrame(9200));
        m_app.m_pMainWnd = m_frame;
        m_app.AddDocTemplate(new CMultiDocTemplate(9300, RUNTIME_CLASS(CSampleDoc),
                                                   RUNTIME_CLASS(CSampleChild), RUNTIME_CLASS(CSampleView)));
        m_frame->MoveWindow(0, 0, 800, 520);
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(CSampleDoc::alive, 0);
    }
    CSampleView* ViewOf(CDocument* doc) { return dynamic_cast<CSampleView*>(doc->Views().front()); }
    CWinApp m_app{"Sample"};
    CSampleMainFrame* m_frame = nullptr;
};

TEST_F(MdiTest, DocumentsOpenAsTabsWithTheirViews) {
    CDocument* first = m_app.OpenDocumentFile("/data/first.zoz");
    CDocument* second = m_app.OpenDocumentFile("/data/second.zoz");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CSampleDoc::alive, 2);
    EXPECT_EQ(m_frame->GetTabTexts(), (std::vector<std::string>{"first.zoz", "second.zoz"}));
    // Under the tab strip the child windows are free windows, opened at their place.
    EXPECT_EQ(m_frame->MdiArea()->viewMode(), QMdiArea::SubWindowView);
    BOOL maximized = TRUE;
    CMDIChildWnd* active = m_frame->MDIGetActive(&maximized);
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(active->GetActiveDocument(), second);
    EXPECT_EQ(m_frame->GetActiveDocument(), second);
    // The first update of each view is hint 0; later hints reach every view of the document.
    EXPECT_EQ(ViewOf(first)->hints, std::vector<int>{0});
    second->UpdateAllViews(nullptr, 53);
    EXPECT_EQ(ViewOf(second)->hints, (std::vector<int>{0, 53}));
    EXPECT_EQ(ViewOf(first)->hints, std::vector<int>{0});
    // Activating a tab tells the child frames and their views.
    m_frame->MDIActivate(m_frame->GetChildFrames().front());
    EXPECT_EQ(m_frame->GetActiveDocument(), first);
    EXPECT_GE(ViewOf(first)->activations, 1);
}

TEST_F(MdiTest, AFrameWithoutAddToTitleKeepsItsOwnTitle) {
    CDocument* doc = m_app.OpenDocumentFile("/data/first.zoz");
    ASSERT_NE(doc, nullptr);
    auto* child = new CTitledChild;
    child->m_bAutoDelete = TRUE;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSampleView);
    context.m_pCurrentDoc = doc;
    ASSERT_TRUE(child->LoadFrame(9300, m_frame, &context));
    EXPECT_FALSE(child->m_dwFrameStyle & FWS_ADDTOTITLE);
    child->InitialUpdateFrame(doc, TRUE);
    EXPECT_EQ(child->GetWindowText(), "Own title");
    EXPECT_EQ(m_frame->GetTabTexts(), (std::vector<std::string>{"first.zoz", "Own title"}));
}

TEST_F(MdiTest, CommandsAreRoutedAndUnhandledOnesShowDisabled) {
    CDocument* doc = m_app.OpenDocumentFile("/data/run.zoz");
    auto* view = ViewOf(doc);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_FIRST);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_SECOND);
    EXPECT_EQ(view->commands, 1);
    EXPECT_EQ(static_cast<CSampleDoc*>(doc)->commands, 1);
    EXPECT_TRUE(m_frame->QueryCommandUI(ID_VIEW_FIRST).m_bEnabled);
    EXPECT_EQ(m_frame->QueryCommandUI(ID_VIEW_SECOND).m_nCheck, 1);
    EXPECT_FALSE(m_frame->QueryCommandUI(ID_VIEW_NOBODY).m_bEnabled);
    m_frame->UpdateCommandUI();
    CMenu* menu = m_frame->GetMenu();
    EXPECT_TRUE(menu->GetMenuState(ID_VIEW_NOBODY, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu->GetMenuState(ID_VIEW_SECOND, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu->GetMenuState(ID_VIEW_FIRST, MF_BYCOMMAND) & MF_GRAYED);
    // Menu items and toolbar buttons send their commands along the same route.
    menu->FindAction(ID_VIEW_FIRST, MF_BYCOMMAND)->trigger();
    m_frame->m_bar.PressButton(2);
    EXPECT_EQ(view->commands, 3);
    EXPECT_FALSE(m_frame->m_bar.IsButtonEnabled(3));
    EXPECT_EQ(m_frame->m_bar.CommandToIndex(ID_VIEW_NOBODY), 3);
    EXPECT_EQ(m_frame->m_bar.GetItemID(1), ID_SEPARATOR);
    // Without a document only the frame's own commands are enabled.
    m_app.CloseAllDocuments(FALSE);
    EXPECT_FALSE(m_frame->QueryCommandUI(ID_VIEW_FIRST).m_bEnabled);
    EXPECT_TRUE(m_frame->QueryCommandUI(ID_APP_EXIT).m_bEnabled);
}

TEST_F(MdiTest, MenusByIdAndByPosition) {
    CMenu* menu = m_frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 3);
    EXPECT_EQ(menu->GetMenuItemID(0), kMenuError); // a drop-down menu
    EXPECT_EQ(menu->GetMenuString(0, MF_BYPOSITION), "&File");
    CMenu* file = menu->GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemCount(), 4);
    EXPECT_EQ(file->GetMenuItemID(0), ID_FILE_PRINT);
    EXPECT_EQ(file->GetMenuItemID(2), 0u); // separator
    EXPECT_EQ(menu->GetSubMenu(1)->GetMenuItemID(2), ID_VIEW_FIRST);
    EXPECT_EQ(menu->GetSubMenu(7), nullptr);
    // Relabelled by command (searching the drop-downs) and by position; ids stay.
    EXPECT_TRUE(menu->ModifyMenu(ID_VIEW_FIRST, MF_BYCOMMAND | MF_STRING, ID_VIEW_FIRST, "Gestione prove"));
    EXPECT_TRUE(menu->ModifyMenu(1, MF_BYPOSITION | MF_STRING, 0, "&Vista"));
    EXPECT_TRUE(menu->GetSubMenu(1)->ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_VIEW_NOBODY, "Ingrandisci"));
    EXPECT_EQ(menu->GetMenuString(ID_VIEW_FIRST, MF_BYCOMMAND), "Gestione prove");
    EXPECT_EQ(menu->GetMenuString(1, MF_BYPOSITION), "&Vista");
    EXPECT_EQ(menu->GetSubMenu(1)->GetMenuString(0, MF_BYPOSITION), "Ingrandisci");
    EXPECT_EQ(menu->GetSubMenu(1)->GetMenuItemID(0), ID_VIEW_NOBODY);
    EXPECT_FALSE(menu->ModifyMenu(4711, MF_BYCOMMAND, 4711, "none"));
    // Menus built in code work the same way.
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 100, "One");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING | MF_GRAYED, 101, "Two");
    EXPECT_EQ(popup.GetMenuItemCount(), 3);
    EXPECT_EQ(popup.EnableMenuItem(101, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(popup.CheckMenuItem(100, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_TRUE(popup.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(popup.GetMenuItemID(1), 101u);
}

TEST_F(MdiTest, ClosingTheOnlyFrameOfADocumentClosesTheDocument) {
    CDocument* first = m_app.OpenDocumentFile("/data/first.zoz");
    m_app.OpenDocumentFile("/data/second.zoz");
    ASSERT_EQ(CSampleDoc::alive, 2);
    CMDIChildWnd* child = m_frame->GetChildFrames().back();
    child->SendMessage(WM_CLOSE);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(CSampleDoc::alive, 1);
    EXPECT_EQ(m_frame->GetTabTexts(), std::vector<std::string>{"first.zoz"});
    EXPECT_EQ(m_frame->GetActiveDocument(), first);
    // The tab's own close button goes the same way.
    m_frame->GetChildFrames().front()->GetSafeHwnd()->close();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(CSampleDoc::alive, 0);
    EXPECT_TRUE(m_frame->GetChildFrames().empty());
    EXPECT_EQ(m_frame->MDIGetActive(), nullptr);
}

// Where each child window is (its normal rectangle), in tab order.
std::vector<CRect> Places(CMDIFrameWnd& frame) {
    std::vector<CRect> out;
    for (QMdiSubWindow* sub : platform::ui::SubWindowsInTabOrder(frame.MdiArea())) {
        WINDOWPLACEMENT placement;
        EXPECT_TRUE(dynamic_cast<CFrameWnd*>(CWnd::FromHandle(sub))->GetWindowPlacement(&placement));
        out.push_back(placement.rcNormalPosition);
    }
    return out;
}

TEST(MdiArrangement, TilesAndCascades) {
    const QRect area(0, 0, 900, 500);
    const QSize minimum(300, 200);
    struct Case {
        int count;
        bool sideBySide;
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {0, true, {}},
        {1, false, {QRect(0, 0, 900, 500)}},
        {2, true, {QRect(0, 0, 450, 500), QRect(450, 0, 450, 500)}},
        {2, false, {QRect(0, 0, 900, 250), QRect(0, 250, 900, 250)}},
        // Three fit side by side at the minimum width: two rows, filled evenly.
        {4,
         true,
         {QRect(0, 0, 450, 250), QRect(450, 0, 450, 250), QRect(0, 250, 450, 250),
          QRect(450, 250, 450, 250)}},
        {5,
         true,
         {QRect(0, 0, 300, 250), QRect(300, 0, 300, 250), QRect(600, 0, 300, 250), QRect(0, 250, 450, 250),
          QRect(450, 250, 450, 250)}},
        // Two fit one above another; the third starts a second column.
        {3, false, {QRect(0, 0, 450, 250), QRect(0, 250, 450, 250), QRect(450, 0, 450, 500)}},
        // Uneven division: the widths add up to the area's.
        {3, true, {QRect(0, 0, 300, 500), QRect(300, 0, 300, 500), QRect(600, 0, 300, 500)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ui::TileRects(area, c.count, c.sideBySide, minimum), c.expected)
            << c.count << (c.sideBySide ? " side by side" : " one above another");
    // An area too small for the minimum: one window per row, still inside it.
    EXPECT_EQ(platform::ui::TileRects(QRect(10, 20, 7, 5), 3, true, minimum).back(), QRect(10, 23, 7, 2));

    EXPECT_EQ(platform::ui::CascadeRects(area, 3, 30, minimum),
              (std::vector<QRect>{QRect(0, 0, 840, 440), QRect(30, 30, 840, 440), QRect(60, 60, 840, 440)}));
    // Many windows: the minimum size, and the staircase starts again before it leaves the area.
    const std::vector<QRect> many = platform::ui::CascadeRects(area, 20, 30, minimum);
    ASSERT_EQ(many.size(), 20u);
    EXPECT_EQ(many[0], QRect(0, 0, 330, 200));
    EXPECT_EQ(many[10], QRect(300, 300, 330, 200));
    EXPECT_EQ(many[11], QRect(0, 0, 330, 200));
    for (const QRect& r : many)
        EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y();
}

TEST_F(MdiTest, TheWindowCommandsArrangeTheChildWindowsInTabOrder) {
    for (const char* name : {"/data/a.zoz", "/data/b.zoz", "/data/c.zoz"})
        m_app.OpenDocumentFile(name);
    platform::ui::ProcessPendingEvents();
    CRect client;
    m_frame->GetMDIClientRect(&client);
    ASSERT_GE(client.Width(), 600);
    ASSERT_LT(client.Width(), 900); // two windows of 300 fit side by side, three do not
    const int w = client.Width(), h = client.Height();
    const std::vector<CMDIChildWnd*> children = m_frame->GetChildFrames();
    ASSERT_EQ(children.size(), 3u);
    // A maximised window is restored by the arrangement.
    children[1]->ShowWindow(SW_SHOWMAXIMIZED);

    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    EXPECT_FALSE(children[1]->IsZoomed());
    EXPECT_EQ(Places(*m_frame), (std::vector<CRect>{CRect(0, 0, w / 2, h / 2), CRect(w / 2, 0, w, h / 2),
                                                    CRect(0, h / 2, w, h)}));
    // Two fit one above another at the minimum height, the third goes to a second column.
    ASSERT_LT(h, 600);
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    EXPECT_EQ(Places(*m_frame), (std::vector<CRect>{CRect(0, 0, w / 2, h / 2), CRect(0, h / 2, w / 2, h),
                                                    CRect(w / 2, 0, w, h)}));

    // A minimised window keeps its place at the bottom; the others share the room above it.
    children[2]->ShowWindow(SW_MINIMIZE);
    platform::ui::ProcessPendingEvents();
    const int iconTop = children[2]->GetSafeHwnd()->geometry().top();
    ASSERT_GT(iconTop, h / 2);
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    EXPECT_EQ(Places(*m_frame)[0], CRect(0, 0, w / 2, iconTop));
    EXPECT_EQ(Places(*m_frame)[1], CRect(w / 2, 0, w, iconTop));
    EXPECT_TRUE(children[2]->IsIconic());

    // Arrange icons: the minimised windows in tab order along the bottom from the left, wherever
    // they were moved; the others stay where they are.
    children[0]->ShowWindow(SW_MINIMIZE);
    platform::ui::ProcessPendingEvents();
    children[0]->GetSafeHwnd()->move(40, 30);
    children[2]->GetSafeHwnd()->move(200, 60);
    const QRect open = children[1]->GetSafeHwnd()->geometry();
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_ARRANGE);
    const QRect first = children[0]->GetSafeHwnd()->geometry(),
                third = children[2]->GetSafeHwnd()->geometry();
    EXPECT_TRUE(children[0]->IsIconic() && children[2]->IsIconic());
    EXPECT_EQ(first.topLeft(), QPoint(0, h - first.height()));
    EXPECT_EQ(third.topLeft(), QPoint(first.right() + 1, h - third.height()));
    EXPECT_EQ(children[1]->GetSafeHwnd()->geometry(), open);
    children[0]->ShowWindow(SW_RESTORE);
    children[2]->ShowWindow(SW_RESTORE);

    // Cascade: the same size, one step apart, the active window last and in front.
    m_frame->MDIActivate(children[0]);
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    const std::vector<CRect> cascade = Places(*m_frame);
    const int step = cascade[2].left;
    EXPECT_GT(step, 0);
    EXPECT_EQ(cascade[1].TopLeft(), CPoint(0, 0));
    EXPECT_EQ(cascade[2].TopLeft(), CPoint(step, step));
    EXPECT_EQ(cascade[0].TopLeft(), CPoint(2 * step, 2 * step));
    EXPECT_EQ(cascade[0].BottomRight(), CPoint(w, h));
    EXPECT_EQ(cascade[1].Width(), cascade[0].Width());
    EXPECT_EQ(cascade[1].Height(), cascade[0].Height());
    EXPECT_EQ(m_frame->MDIGetActive(), children[0]);
    EXPECT_EQ(m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), children[0]->GetSafeHwnd());
    // Menu states: arranging needs a child window.
    EXPECT_TRUE(m_frame->QueryCommandUI(ID_WINDOW_TILE_VERT).m_bEnabled);
    m_app.CloseAllDocuments(FALSE);
    EXPECT_FALSE(m_frame->QueryCommandUI(ID_WINDOW_CASCADE).m_bEnabled);
    m_frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ); // nothing to arrange
}

TEST_F(MdiTest, TheTabsFollowTheChildWindows) {
    m_app.OpenDocumentFile("/data/first.zoz");
    m_app.OpenDocumentFile("/data/second.zoz");
    QTabBar* tabs = platform::ui::WorkspaceTabs(m_frame->MdiArea());
    ASSERT_NE(tabs, nullptr);
    const std::vector<CMDIChildWnd*> children = m_frame->GetChildFrames();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // A title given later shows in the tab.
    children[0]->SetWindowText("Renamed");
    EXPECT_EQ(m_frame->GetTabTexts(), (std::vector<std::string>{"Renamed", "second.zoz"}));
    // Choosing a tab activates its window, and activating a window chooses its tab.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(m_frame->MDIGetActive(), children[0]);
    m_frame->MDIActivate(children[1]);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Maximised, the window fills the workspace; a window chosen by its tab fills it in turn,
    // and restored it is back at its place.
    WINDOWPLACEMENT before;
    ASSERT_TRUE(children[1]->GetWindowPlacement(&before));
    children[1]->ShowWindow(SW_SHOWMAXIMIZED);
    platform::ui::ProcessPendingEvents();
    CRect client;
    m_frame->GetMDIClientRect(&client);
    BOOL maximized = FALSE;
    EXPECT_EQ(m_frame->MDIGetActive(&maximized), children[1]);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(children[1]->GetSafeHwnd()->geometry(), QRect(0, 0, client.Width(), client.Height()));
    tabs->setCurrentIndex(0);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_frame->MDIGetActive(&maximized), children[0]);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(children[0]->GetSafeHwnd()->geometry(), QRect(0, 0, client.Width(), client.Height()));
    children[1]->ShowWindow(SW_RESTORE);
    WINDOWPLACEMENT after;
    ASSERT_TRUE(children[1]->GetWindowPlacement(&after));
    EXPECT_EQ(after.rcNormalPosition, before.rcNormalPosition);
    // A minimised window comes back when its tab is chosen.
    children[1]->ShowWindow(SW_MINIMIZE);
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(children[1]->IsIconic());
    EXPECT_EQ(m_frame->MDIGetActive(), children[1]);
    // A tab's close button closes its window, and the tab goes with it.
    emit tabs->tabCloseRequested(0);
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_frame->GetChildFrames().size(), 1u);
    EXPECT_EQ(m_frame->GetTabTexts(), std::vector<std::string>{"second.zoz"});
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(MdiTest, MinimisingAMaximisedChildAmongMaximisedOnesShowsTheNextMaximised) {
    for (const char* name : {"/data/a.zoz", "/data/b.zoz", "/data/c.zoz", "/data/d.zoz"})
        m_app.OpenDocumentFile(name);
    const std::vector<CMDIChildWnd*> children = m_frame->GetChildFrames();
    ASSERT_EQ(children.size(), 4u);
    QTabBar* tabs = platform::ui::WorkspaceTabs(m_frame->MdiArea());
    ASSERT_NE(tabs, nullptr);
    // The first opens maximised, the others become maximised as they are activated.
    children[0]->ShowWindow(SW_SHOWMAXIMIZED);
    for (CMDIChildWnd* c : children)
        m_frame->MDIActivate(c);
    platform::ui::ProcessPendingEvents();
    CRect client;
    m_frame->GetMDIClientRect(&client);
    const QRect full(0, 0, client.Width(), client.Height());
    m_frame->SetForegroundWindow();
    // Minimised one after another, by the window layer and by the window's own minimise
    // command: each one goes, the next one left fills the workspace and its tab is chosen.
    for (std::size_t i = 0; i < children.size(); ++i) {
        CMDIChildWnd* gone = m_frame->MDIGetActive();
        ASSERT_NE(gone, nullptr) << i;
        ASSERT_TRUE(gone->IsZoomed()) << i;
        // The user works in it: its view has the keyboard focus.
        CView* view = gone->GetActiveView();
        ASSERT_NE(view, nullptr);
        view->SetWantsFocus(TRUE);
        view->SetFocus();
        platform::ui::ProcessPendingEvents();
        EXPECT_TRUE(gone->HasFocus()) << i;
        if (i % 2 == 0)
            gone->ShowWindow(SW_MINIMIZE);
        else
            gone->GetSafeHwnd()->showMinimized();
        platform::ui::ProcessPendingEvents();
        EXPECT_TRUE(gone->IsIconic()) << i;
        EXPECT_FALSE(gone->IsZoomed()) << i;
        BOOL maximized = FALSE;
        CMDIChildWnd* next = m_frame->MDIGetActive(&maximized);
        if (i + 1 == children.size()) break;
        ASSERT_NE(next, nullptr) << i;
        EXPECT_NE(next, gone) << i;
        EXPECT_FALSE(next->IsIconic()) << i;
        EXPECT_TRUE(maximized) << i;
        EXPECT_EQ(next->GetSafeHwnd()->geometry(), full) << i;
        EXPECT_EQ(tabs->tabData(tabs->currentIndex()).value<QObject*>(), next->GetSafeHwnd()) << i;
    }
    for (CMDIChildWnd* c : children)
        EXPECT_TRUE(c->IsIconic());
    EXPECT_EQ(tabs->count(), 4);
    testsupport::Screenshot(*m_frame, "mdi-frame-all-minimised");
    // Minimised windows chosen by their tabs come back; one of them minimised again leaves the
    // other active and, as none was maximised, not maximised either.
    tabs->setCurrentIndex(2);
    tabs->setCurrentIndex(3);
    platform::ui::ProcessPendingEvents();
    EXPECT_FALSE(children[2]->IsIconic());
    EXPECT_EQ(m_frame->MDIGetActive(), children[3]);
    children[3]->ShowWindow(SW_MINIMIZE);
    platform::ui::ProcessPendingEvents();
    EXPECT_TRUE(children[3]->IsIconic());
    BOOL maximized = TRUE;
    EXPECT_EQ(m_frame->MDIGetActive(&maximized), children[2]);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(MdiTest, ClosingTheActiveChildHandsOverAsMinimisingDoes) {
    for (const char* name : {"/data/a.zoz", "/data/b.zoz", "/data/c.zoz"})
        m_app.OpenDocumentFile(name);
    std::vector<CMDIChildWnd*> children = m_frame->GetChildFrames();
    ASSERT_EQ(children.size(), 3u);
    children[0]->ShowWindow(SW_SHOWMAXIMIZED);
    for (CMDIChildWnd* c : children)
        m_frame->MDIActivate(c);
    platform::ui::ProcessPendingEvents();
    CRect client;
    m_frame->GetMDIClientRect(&client);
    // Closed by the window layer and by the document: the window used before it takes over,
    // maximised, and the view that goes hears it is no longer active while it still exists.
    for (int round = 0; round < 2; ++round) {
        CMDIChildWnd* gone = m_frame->MDIGetActive();
        ASSERT_TRUE(gone && gone->IsZoomed()) << round;
        const int before = CSampleView::deactivations;
        if (round == 0)
            gone->DestroyWindow();
        else
            gone->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        EXPECT_EQ(CSampleView::deactivations, before + 1) << round;
        BOOL maximized = FALSE;
        CMDIChildWnd* next = m_frame->MDIGetActive(&maximized);
        ASSERT_EQ(next, children[1 - round]) << round;
        EXPECT_TRUE(maximized) << round;
        EXPECT_EQ(next->GetSafeHwnd()->geometry(), QRect(0, 0, client.Width(), client.Height())) << round;
    }
    // The last one goes deactivated as well; an inactive one closing changes nothing.
    m_app.OpenDocumentFile("/data/d.zoz");
    children = m_frame->GetChildFrames();
    ASSERT_EQ(children.size(), 2u);
    m_frame->MDIActivate(children[1]);
    platform::ui::ProcessPendingEvents();
    int before = CSampleView::deactivations;
    children[0]->DestroyWindow();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_frame->MDIGetActive(), children[1]);
    EXPECT_EQ(CSampleView::deactivations, before);
    before = CSampleView::deactivations;
    children[1]->DestroyWindow();
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(CSampleView::deactivations, before + 1);
    EXPECT_EQ(m_frame->MDIGetActive(), nullptr);
}

TEST_F(MdiTest, DraggingAChildWindowsCornerStopsAtItsMinimumSize) {
    m_app.OpenDocumentFile("/data/first.zoz");
    CMDIChildWnd* child = m_frame->GetChildFrames().front();
    child->MoveWindow(20, 10, 420, 330);
    struct Drag {
        int dx, dy;
        CRect expected;
    };
    for (const Drag& d : {Drag{-400, -400, CRect(20, 10, 320, 210)}, Drag{60, 40, CRect(20, 10, 380, 250)},
                          Drag{-70, 5, CRect(20, 10, 320, 255)}}) {
        testsupport::DragBottomRightCorner(*child, d.dx, d.dy);
        WINDOWPLACEMENT placement;
        ASSERT_TRUE(child->GetWindowPlacement(&placement));
        EXPECT_EQ(placement.rcNormalPosition, d.expected) << d.dx << "," << d.dy;
    }
}

TEST_F(MdiTest, ClosingTheMainFrameClosesEveryDocument) {
    m_app.OpenDocumentFile("/data/a.zoz");
    m_app.OpenDocumentFile("/data/b.zoz");
    m_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(CSampleDoc::alive, 0);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST_F(MdiTest, TheMainFrameHearsWhenTheProgramBecomesActive) {
    std::vector<WPARAM> seen;
    struct CActivationFrame : public CFrameWnd {
        explicit CActivationFrame(std::vector<WPARAM>& out) {
            OnMessageId(WM_ACTIVATEAPP, [&out](WPARAM w, LPARAM) {
                out.push_back(w);
                return LRESULT(0);
            });
        }
    } frame(seen);
    ASSERT_TRUE(frame.LoadFrame(0));
    // What the platform signals when the user switches programs.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(gui, nullptr);
    platform::ui::ProcessPendingEvents(); // what the platform itself says first is not counted
    seen.clear();
    emit gui->applicationStateChanged(Qt::ApplicationInactive);
    emit gui->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1})); // delivered at once
    {
        CWaitCursor wait; // shown and restored without a display; nested ones stack
        EXPECT_TRUE(platform::ui::WaitCursorShown());
        {
            CWaitCursor inner;
            inner.Restore();
            EXPECT_TRUE(platform::ui::WaitCursorShown());
        }
        wait.Restore();
        EXPECT_FALSE(platform::ui::WaitCursorShown());
    }
    frame.DestroyWindow();
}

// A box is answered under the normal cursor: the wait cursors shown when it
// comes (nested ones too) are taken away while it shows, whichever handler
// shows it, and come back once it is answered; one that ends meanwhile does
// not come back; a box shown from within a box brings them back only after
// the outer box.
TEST_F(MdiTest, ABoxIsShownWithoutTheWaitCursor) {
    struct Handler : platform::IMessageBoxHandler {
        std::vector<bool> cursorAtBox, overrideAtBox;
        std::function<void()> during;
        int Show(const platform::MessageBoxRequest&) override {
            cursorAtBox.push_back(platform::ui::WaitCursorShown());
            overrideAtBox.push_back(QGuiApplication::overrideCursor() != nullptr);
            if (auto step = std::exchange(during, nullptr)) step();
            return IDOK;
        }
    } handler;
    platform::ScopedMessageBoxHandler scope(handler);
    {
        CWaitCursor wait;
        CWaitCursor nested;
        AfxMessageBox("held");
        EXPECT_TRUE(platform::ui::WaitCursorShown()) << "back after the box";
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        // One ending while a box shows stays ended; a box within the box.
        handler.during = [&] {
            nested.Restore();
            AfxMessageBox("inner");
            EXPECT_FALSE(platform::ui::WaitCursorShown()) << "not back before the outer box is answered";
        };
        AfxMessageBox("outer");
        EXPECT_TRUE(platform::ui::WaitCursorShown());
        wait.Restore();
        EXPECT_FALSE(platform::ui::WaitCursorShown());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no cursor left over";
    }
    EXPECT_EQ(handler.cursorAtBox, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(handler.overrideAtBox, (std::vector<bool>{false, false, false}));
    AfxMessageBox("no wait cursor");
    EXPECT_FALSE(platform::ui::WaitCursorShown());
}

TEST_F(MdiTest, ScreenshotOfTheFrameWithTabs) {
    m_app.OpenDocumentFile("/data/Morning session.zoz");
    m_app.OpenDocumentFile("/data/Afternoon session.zoz");
    m_frame->UpdateCommandUI();
    EXPECT_GE(m_frame->GetSafeHwnd()->minimumWidth(), 650);
    m_frame->MDITile(TRUE);
    platform::ui::ProcessPendingEvents();
    QImage shot(QString::fromStdString(testsupport::Screenshot(*m_frame, "mdi-frame")));
    EXPECT_EQ(shot.width(), 800);
    m_frame->MDIGetActive()->ShowWindow(SW_SHOWMAXIMIZED);
    platform::ui::ProcessPendingEvents();
    testsupport::Screenshot(*m_frame, "mdi-frame-maximised");
}

// --- Printing through the view.

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::SetCommonDialogs(&m_dialogs);
        ASSERT_TRUE(m_view.Create(nullptr, 1, nullptr));
    }
    void TearDown() override { platform::ui::SetCommonDialogs(nullptr); }
    platform::ui::ScriptedCommonDialogs m_dialogs;
    CSampleView m_view;
};

TEST_F(PrintTest, PrintsEveryPageToPdf) {
    std::string pdf = testsupport::UiOutputFolder() + "/printout.pdf";
    std::remove(pdf.c_str());
    m_dialogs.SetPdfOutput(pdf);
    m_view.SendMessage(WM_COMMAND, ID_FILE_PRINT);
    EXPECT_EQ(m_view.pagesPrinted, (std::vector<int>{1, 2}));
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 500u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
    // The pages as pictures, for looking at (when the converter is installed).
    if (std::system("command -v pdftoppm > /dev/null 2>&1") == 0) {
        std::string cmd =
            "pdftoppm -png -r 40 '" + pdf + "' '" + testsupport::UiOutputFolder() + "/printout'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        QImage page(QString::fromStdString(testsupport::UiOutputFolder() + "/printout-1.png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.height(), page.width()); // portrait
    }
}

TEST_F(PrintTest, CancelledPrinterChoicePrintsNothing) {
    m_view.OnFilePrint(); // no output set: the choice is cancelled
    EXPECT_TRUE(m_view.pagesPrinted.empty());
}

TEST_F(PrintTest, PreviewDrawsThePagesWithoutBlocking) {
    m_view.OnFilePrintPreview();
    EXPECT_EQ(m_dialogs.PreviewsShown(), 1);
    ASSERT_FALSE(m_view.pagesPrinted.empty());
    EXPECT_EQ(m_view.pagesPrinted.front(), 1);
    EXPECT_EQ(m_view.pagesPrinted.back(), 2);
}

} // namespace
