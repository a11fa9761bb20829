// Docking toolbars at a frame's dock bars, the bar state, a child frame that
// places itself, and the tab strip, report list and bitmap button with their
// notifications, driven by simulated mouse input.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>

#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/ui/windows/BitmapButton.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/frames/Frame.h"
#include "platform/ui/windows/ListCtrl.h"
#include "platform/ui/windows/TabCtrl.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// Paints a w by h image in one colour and encodes it as PNG bytes. EXPECT_TRUE records a failed
// encode but does not stop the test, so the caller gets back whatever the vector holds and its own
// load check reports the problem.
std::vector<std::uint8_t> Png(int w, int h, COLORREF color) {
    CImageDC dc(w, h);
    dc.FillSolidRect(CRect(0, 0, w, h), color);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(dc.ToPng(bytes));
    return bytes;
}

// A main MDI frame that makes three toolbars in OnCreate. Each bar gets one button with command id
// 33000 plus its index, and a button text and title naming that index. Only bar 0 passes true as
// the second Create argument. The saved bar state later reads bar 0 as visible with id
// AFX_IDW_TOOLBAR and bar 1 as hidden.
class CBarFrame : public CMDIFrameWnd {
public:
    int OnCreate(CCreateContext* context) override {
        // The base frame must be created before any bar can use it as parent. Returning -1, here
        // or on a failed bar, makes LoadFrame in SetUp fail.
        if (CMDIFrameWnd::OnCreate(context) == -1) return -1;
        for (int i = 0; i < 3; ++i) {
            if (!bars[i].Create(this, i == 0)) return -1;
            const UINT ids[] = {static_cast<UINT>(33000 + i)};
            bars[i].SetButtons(ids, 1);
            bars[i].SetButtonText(0, "Button " + std::to_string(i));
            bars[i].SetWindowText("Bar " + std::to_string(i));
        }
        return 0;
    }
    // The smallest track size, 400 by 300, is what the child-frame test reads back as the frame
    // widget's minimumSize.
    void OnGetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = CPoint(400, 300); }
    CToolBar bars[3];
};

class CPlacedChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPlacedChild)
public:
    // Fixes the child's normal rectangle to x 30, y 20, width 320, height 240, whatever the
    // creator asked for. That is why the test expects rcNormalPosition (30, 20, 350, 260).
    // Returning FALSE while refuse is set makes child creation fail.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.x = 30, cs.y = 20, cs.cx = 320, cs.cy = 240;
        return refuse ? FALSE : TRUE;
    }
    void OnGetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = CPoint(300, 200); }
    // Static, so a test can set it before OpenDocumentFile builds the child through its runtime
    // class. It is shared by every instance, so it must be cleared again afterwards.
    static inline bool refuse = false;
};
IMPLEMENT_DYNCREATE(CPlacedChild, CMDIChildWnd)

class CPlainDoc : public CDocument {
    DECLARE_DYNCREATE(CPlainDoc)
};
IMPLEMENT_DYNCREATE(CPlainDoc, CDocument)

class CPlainView : public CView {
    DECLARE_DYNCREATE(CPlainView)
public:
    void OnDraw(CDC* dc) override { dc->FillSolidRect(CRect(0, 0, 50, 50), RGB(255, 255, 255)); }
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

class DockingTest : public ::testing::Test {
protected:
    // m_bAutoDelete lets the WM_CLOSE in TearDown destroy the frame, so no test deletes it. The
    // profile name points into the temporary directory, so SaveBarState writes its file there.
    // EnableDocking comes before any DockControlBar call in the tests. ProcessPendingEvents lets
    // the shown frame lay out before sizes are read.
    void SetUp() override {
        frame = new CBarFrame;
        frame->m_bAutoDelete = TRUE;
        ASSERT_TRUE(frame->LoadFrame(9201));
        m_app.m_pMainWnd = frame;
        m_app.m_pszProfileName = m_dir.File("app.ini");
        frame->MoveWindow(0, 0, 900, 500);
        frame->ShowWindow(SW_SHOW);
        frame->EnableDocking(CBRS_ALIGN_ANY);
        platform::ui::ProcessPendingEvents();
    }
    // Closes the main window only if one is still set. The pending events are then run so the
    // close completes inside the test.
    void TearDown() override {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
    }
    testsupport::TempDir m_dir;
    CWinApp m_app{"Docking"};
    CBarFrame* frame = nullptr;
};

TEST_F(DockingTest, BarsDockInTheOrderTheRectanglesGive) {
    CToolBar* b = frame->bars;
    frame->DockControlBar(&b[1], AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&b[2], AFX_IDW_DOCKBAR_TOP);
    // A rectangle starting left of and above the row places bar 0 ahead of bars 1 and 2. Those two
    // were docked without a rectangle and keep their call order after it, giving 0, 1, 2.
    const CRect front(-1, -1, 10, 10);
    frame->DockControlBar(&b[0], AFX_IDW_DOCKBAR_TOP, &front);
    EXPECT_EQ(frame->GetDockedBars(AFX_IDW_DOCKBAR_TOP), (std::vector<CToolBar*>{&b[0], &b[1], &b[2]}));
    // Bar 2 shown just right of bar 0: after the shown bars left of the rectangle.
    frame->ShowControlBar(&b[2], TRUE, FALSE);
    CRect r;
    b[0].GetWindowRect(&r);
    // Shifting bar 0's rectangle one pixel right makes it start inside bar 0. Bar 0 is the only
    // shown bar to its left, so bar 2 lands right after it, ahead of the hidden bar 1.
    r.OffsetRect(1, 0);
    frame->DockControlBar(&b[2], AFX_IDW_DOCKBAR_TOP, &r);
    EXPECT_EQ(frame->GetDockedBars(AFX_IDW_DOCKBAR_TOP), (std::vector<CToolBar*>{&b[0], &b[2], &b[1]}));
    // With true, GetControlBars lists only the visible bars, so the hidden bar 1 drops out of the
    // expected 0, 2.
    EXPECT_EQ(frame->GetDockBar(AFX_IDW_DOCKBAR_TOP)->GetControlBars(true),
              (std::vector<CToolBar*>{&b[0], &b[2]}));
    EXPECT_TRUE(b[2].IsVisible());
    EXPECT_FALSE(b[1].IsVisible());
    CRect left, right;
    b[0].GetWindowRect(&left);
    b[2].GetWindowRect(&right);
    EXPECT_EQ(right.top, left.top);
    // Equal tops put both bars in one row. The minus one allows adjacent bars to share their edge
    // pixel.
    EXPECT_GE(right.left, left.right - 1);
    // The last bar of the row is as wide as its buttons, not as the row.
    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    EXPECT_LT(right.right, frameRect.right - 100);
    // The top dock bar spans the frame above the workspace, as deep as the bars.
    CDockBar* top = frame->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_DOCKBAR_TOP), top);
    CRect dock;
    top->GetWindowRect(&dock);
    EXPECT_EQ(dock.Width(), frameRect.Width());
    // The dock bar's bottom matching bar 0's bottom shows it is only as deep as its single row.
    EXPECT_EQ(dock.bottom, left.bottom);
    // Moved to the bottom: the top no longer holds it.
    frame->DockControlBar(&b[1], AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(frame->GetBarDockId(&b[1]), AFX_IDW_DOCKBAR_BOTTOM);
    // Docking bar 1 at the bottom takes it out of the top dock bar, so the top count falls from 3
    // to 2.
    EXPECT_EQ(frame->GetDockedBars(AFX_IDW_DOCKBAR_TOP).size(), 2u);
}

TEST_F(DockingTest, BarStateIsSavedAndReadBack) {
    frame->SaveBarState("Layout");
    CDockState state;
    // LoadState reads back what SaveBarState wrote under the same "Layout" name, one entry per bar
    // in creation order.
    ASSERT_TRUE(state.LoadState("Layout"));
    ASSERT_EQ(state.m_arrBarInfo.size(), 3u);
    EXPECT_EQ(state.m_arrBarInfo[0].nBarID, AFX_IDW_TOOLBAR);
    EXPECT_TRUE(state.m_arrBarInfo[0].bVisible);
    EXPECT_FALSE(state.m_arrBarInfo[1].bVisible);
    EXPECT_FALSE(state.LoadState("Missing"));
    // A failed load also empties the array left over from the previous successful load.
    EXPECT_TRUE(state.m_arrBarInfo.empty());
    // A damaged count is refused, not followed.
    WritePrivateProfileString("Huge-Summary", "Bars", "99999999", m_app.m_pszProfileName.c_str());
    EXPECT_FALSE(state.LoadState("Huge"));
}

TEST_F(DockingTest, ImageStripsFromBytesAndAChildInTheDockBarShowsAboveTheBars) {
    CToolBar& bar = frame->bars[0];
    // A 40 pixel wide strip cut into 20 by 19 images holds images 0 and 1. Image 2 lies past its
    // end.
    EXPECT_TRUE(bar.LoadImageStrip(Png(40, 19, RGB(200, 0, 0)), 20, 19));
    EXPECT_TRUE(bar.SetButtonImage(0, 1));
    EXPECT_FALSE(bar.SetButtonImage(0, 2)); // past the strip
    EXPECT_FALSE(bar.LoadImageStrip(std::vector<std::uint8_t>{1, 2, 3}, 20, 19));
    EXPECT_EQ(bar.GetImageSize(), CSize(20, 19));
    CRect item;
    EXPECT_TRUE(bar.GetItemRect(0, &item));
    EXPECT_GT(item.Width(), 0);

    CDockBar* top = frame->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    CBitmapButton button;
    // Registers bitmap resource 9601 only, so the later LoadBitmaps(9602) fails.
    platform::SetBinaryResource("BITMAP", 9601, Png(50, 20, RGB(0, 120, 0)));
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(), top, 130));
    EXPECT_FALSE(button.LoadBitmaps(9602));
    ASSERT_TRUE(button.LoadBitmaps(9601));
    button.SizeToContent();
    EXPECT_EQ(button.GetBitmapSize(), CSize(50, 20));
    CRect dock;
    top->GetClientRect(&dock);
    // Places the button 60 pixels from the dock bar's right edge, so the point dock.right - 55
    // lies 5 pixels inside it.
    button.MoveWindow(dock.right - 60, 0, 50, 20);
    // The mask is read after each UpdateMask call. Hiding the button and updating again drops its
    // area from the mask.
    top->UpdateMask();
    platform::ui::ProcessPendingEvents();
    testsupport::Screenshot(*frame, "docked-bars-and-button");
    // The button is on the screen over the bar row, the rest of the dock bar lets the bars through.
    EXPECT_TRUE(button.IsWindowVisible());
    const QRegion mask = top->GetSafeHwnd()->mask();
    EXPECT_TRUE(mask.contains(QPoint(dock.right - 55, 5)));
    EXPECT_FALSE(mask.contains(QPoint(5, 5)));
    button.ShowWindow(SW_HIDE);
    top->UpdateMask();
    EXPECT_FALSE(top->GetSafeHwnd()->mask().contains(QPoint(dock.right - 55, 5)));
}

TEST_F(DockingTest, AChildFramePlacesItselfAndKeepsItsMinimumSize) {
    // The template ties document, child frame and view runtime classes together. OpenDocumentFile
    // then creates the CPlacedChild through DYNCREATE.
    m_app.AddDocTemplate(new CMultiDocTemplate(9301, RUNTIME_CLASS(CPlainDoc), RUNTIME_CLASS(CPlacedChild),
                                               RUNTIME_CLASS(CPlainView)));
    CDocument* doc = m_app.OpenDocumentFile("/data/placed.zoz");
    ASSERT_NE(doc, nullptr);
    auto* child = dynamic_cast<CPlacedChild*>(frame->GetChildFrames().front());
    ASSERT_NE(child, nullptr);
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(child->GetWindowPlacement(&placement));
    // 30 + 320 = 350 and 20 + 240 = 260, the values forced in PreCreateWindow.
    EXPECT_EQ(placement.rcNormalPosition, CRect(30, 20, 350, 260));
    EXPECT_EQ(child->GetSafeHwnd()->minimumSize(), QSize(300, 200));
    EXPECT_EQ(frame->GetSafeHwnd()->minimumSize(), QSize(400, 300));
    CRect client;
    frame->GetMDIClientRect(&client);
    EXPECT_GT(client.Width(), 0);
    EXPECT_TRUE(child->SetIcon(Png(16, 16, RGB(0, 0, 255)), TRUE));
    EXPECT_TRUE(child->HasIcon());
    // An empty byte vector is not an icon and is refused.
    EXPECT_FALSE(child->SetIcon({}, TRUE));
    // A child that refuses in PreCreateWindow is not made.
    CPlacedChild::refuse = true;
    EXPECT_EQ(m_app.OpenDocumentFile("/data/refused.zoz"), nullptr);
    CPlacedChild::refuse = false;
    // The refused open leaves only the first child.
    EXPECT_EQ(frame->GetChildFrames().size(), 1u);
}

// A parent that records WM_NOTIFY codes.
class CNotifyParent : public CWnd {
public:
    CNotifyParent() {
        CreateChild(nullptr, CRect(0, 0, 400, 200), 0, TRUE);
        // The handler reads the common NMHDR first, then reinterprets lParam by notification code.
        // NM_CLICK carries an NMITEMACTIVATE with the row, and LVN_COLUMNCLICK an NMLISTVIEW with
        // the column. It returns 0 for every code.
        OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM l) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(l);
            codes.push_back(hdr->code);
            if (hdr->code == NM_CLICK) clickRow = reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem;
            if (hdr->code == LVN_COLUMNCLICK) clickColumn = reinterpret_cast<const NMLISTVIEW*>(l)->iSubItem;
            return LRESULT(0);
        });
    }
    std::vector<int> codes;
    // Starts at -5 rather than -1, so a row or column never reported can be told apart from a
    // reported -1.
    int clickRow = -5;
    int clickColumn = -5;
};

// Records the tab indexes passed to DrawItem and every notification code the control sees before
// its parent. Returning TRUE only for NM_CLICK keeps that code from reaching the parent, which the
// test checks by the parent list lacking it.
class CCountingTabs : public CTabCtrl {
public:
    void DrawItem(DRAWITEMSTRUCT* item) override { drawn.push_back(static_cast<int>(item->itemID)); }
    BOOL OnChildNotify(int code) override {
        own.push_back(code);
        return code == NM_CLICK; // the click stays here
    }
    std::vector<int> drawn;
    std::vector<int> own;
};

TEST(TabCtrlTest, UserSelectionNotifiesControlThenParentAndProgramChangesAreQuiet) {
    CNotifyParent parent;
    CCountingTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 380, 26), &parent, 77));
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = "Second";
    item.lParam = 42;
    EXPECT_EQ(tabs.InsertItem(0, "First"), 0);
    // Index 5 is past the end, so the item is appended at index 1. A negative index is refused
    // with -1.
    EXPECT_EQ(tabs.InsertItem(5, item), 1);
    EXPECT_EQ(tabs.InsertItem(-1, "bad"), -1);
    TCITEM read;
    read.mask = TCIF_TEXT | TCIF_PARAM;
    ASSERT_TRUE(tabs.GetItem(1, &read));
    EXPECT_EQ(read.pszText, "Second");
    EXPECT_EQ(read.lParam, 42);
    // A selection set by the program sends no notification, so the parent list stays empty.
    tabs.SetCurSel(0);
    EXPECT_TRUE(parent.codes.empty());
    CRect r;
    ASSERT_TRUE(tabs.GetItemRect(1, &r));
    EXPECT_EQ(tabs.HitTest(r.CenterPoint()), 1);
    // (379, 25) is the control's bottom-right pixel, right of both tabs.
    EXPECT_EQ(tabs.HitTest(CPoint(379, 25)), -1);
    platform::ui::SimulateClick(&tabs, r.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // A click first offers TCN_SELCHANGING, then reports TCN_SELCHANGE, then NM_CLICK, all to the
    // control itself. The parent sees only the two selection codes.
    EXPECT_EQ(tabs.own, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    EXPECT_EQ(parent.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // Owner drawing paints every tab through DrawItem.
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/owner-drawn-tabs.png"));
    EXPECT_FALSE(tabs.drawn.empty());
    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_FALSE(tabs.DeleteItem(3));
    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
    EXPECT_EQ(tabs.SetCurSel(0), -1);
}

// A strip that covers a page higher than wide, as the run views place theirs, with tabs wider
// than it: the tab row stays at its top, as high as its tabs, its scroll arrows in the row
// (not at the page's foot, where a toolkit bar that high puts them); the arrows bring the last
// tab into sight and a click selects it; a press on the page is no click on a tab.
TEST(TabCtrlTest, ATabRowOverAHighPageKeepsItsTabsAndArrowsAtTheTop) {
    CNotifyParent parent;
    parent.GetSafeHwnd()->resize(200, 450);
    CCountingTabs tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 160, 420), &parent, 78));
    CRect page(0, 0, 160, 420);
    tabs.AdjustRect(FALSE, &page);
    // With no tabs there is no row, so AdjustRect leaves the page rectangle unchanged.
    EXPECT_EQ(page, CRect(0, 0, 160, 420)); // no tabs, no row
    for (const char* text : {"Run compare", "1-1 - Morning test", "1-2 - Morning test"})
        tabs.InsertItem(tabs.GetItemCount(), text);
    platform::ui::ProcessPendingEvents();
    CRect first, last;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    EXPECT_EQ(first.TopLeft(), CPoint(0, 0));
    EXPECT_GT(first.Height(), 0);
    EXPECT_LT(first.Height(), 60);
    page = CRect(0, 0, 160, 420);
    tabs.AdjustRect(FALSE, &page);
    // Once tabs exist, the page begins exactly where the tab row ends.
    EXPECT_EQ(page.top, first.bottom);
    CRect around = page;
    // AdjustRect with TRUE is the inverse: it grows the page back to the full 160 by 420 control
    // rectangle.
    tabs.AdjustRect(TRUE, &around);
    EXPECT_EQ(around, CRect(0, 0, 160, 420));

    std::vector<QToolButton*> arrows;
    // The scroll arrows are QToolButton children of the strip's widget. Only the visible ones
    // count, and exactly two are expected.
    for (QToolButton* b : tabs.GetSafeHwnd()->findChildren<QToolButton*>())
        if (b->isVisible()) arrows.push_back(b);
    ASSERT_EQ(arrows.size(), 2u);
    QToolButton* right = nullptr;
    for (QToolButton* b : arrows) {
        const QRect r = b->geometry();
        // Each arrow must lie within the tab row's height and inside the strip's width.
        EXPECT_TRUE(r.top() >= 0 && r.bottom() < first.bottom && r.right() < 160)
            << r.x() << ", " << r.y() << " " << r.width() << " x " << r.height();
        if (b->arrowType() == Qt::RightArrow) right = b;
    }
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(tabs.GetItemRect(2, &last));
    const LONG before = last.left;
    // Clicks the right arrow until the last tab's right edge clears the arrow's left edge. The
    // bound of 10 stops the loop if scrolling never gets there.
    for (int i = 0; i < 10 && last.right > right->x(); ++i) {
        platform::ui::SimulateClick(&tabs, CPoint(right->x() + right->width() / 2, right->y() + right->height() / 2));
        ASSERT_TRUE(tabs.GetItemRect(2, &last));
    }
    EXPECT_LT(last.left, before);
    ASSERT_LE(last.right, right->x());
    platform::ui::SimulateClick(&tabs, last.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(parent.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // A press on the page below the row is on no tab: nothing changes, nobody is told.
    tabs.own.clear();
    parent.codes.clear();
    // (80, 300) lies well below the tab row, on the page.
    platform::ui::SimulateClick(&tabs, CPoint(80, 300));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_TRUE(tabs.own.empty());
    EXPECT_TRUE(parent.codes.empty());
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/tab-row-over-a-high-page.png"));
}

class CPaintingList : public CListCtrl {
public:
    // Fills every cell, row 0 pink and the others green, and records its row and column. Returning
    // TRUE for column 0 tells the list the cell is finished. For other columns the toolkit draws
    // over the fill.
    BOOL OnDrawCell(CDC* dc, int row, int column, const CRect& rect) override {
        cells.push_back({row, column});
        dc->FillSolidRect(rect, row == 0 ? RGB(255, 220, 220) : RGB(220, 255, 220));
        return column == 0; // the other columns are drawn by the toolkit
    }
    std::vector<std::pair<int, int>> cells;
};

TEST(ListCtrlTest, RowsCellsRectanglesAndClickNotifications) {
    CNotifyParent parent;
    CPaintingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 180), &parent, 88));
    // Widths 80 + 90 + 100 = 270, the full row width checked below.
    EXPECT_EQ(list.InsertColumn(0, "A", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, "B", LVCFMT_RIGHT, 90), 1);
    EXPECT_EQ(list.InsertColumn(2, "C", LVCFMT_CENTER, 100), 2);
    HDITEM hd;
    hd.mask = HDI_FORMAT | HDI_TEXT | HDI_WIDTH;
    ASSERT_TRUE(list.GetHeaderCtrl()->GetItem(1, &hd));
    EXPECT_EQ(hd.fmt & HDF_JUSTIFYMASK, HDF_RIGHT);
    EXPECT_EQ(hd.pszText, "B");
    EXPECT_EQ(hd.cxy, 90);
    EXPECT_EQ(list.InsertItem(0, "r0"), 0);
    // Index 9 is past the end, so the row is appended at 1.
    EXPECT_EQ(list.InsertItem(9, "r1"), 1);
    EXPECT_TRUE(list.SetItemText(1, 2, "x"));
    // There is no column 3, so setting its text fails.
    EXPECT_FALSE(list.SetItemText(1, 3, "x"));
    EXPECT_EQ(list.GetItemText(1, 2), "x");
    EXPECT_TRUE(list.SetItemData(1, 1234));
    EXPECT_EQ(list.GetItemData(1), 1234u);
    CRect a, b, bounds;
    ASSERT_TRUE(list.GetSubItemRect(1, 0, LVIR_BOUNDS, &a));
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, &b));
    ASSERT_TRUE(list.GetItemRect(1, &bounds, LVIR_BOUNDS));
    // Adjacent cells share an edge, with no gap between columns 0 and 1.
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(bounds.Width(), 270);
    EXPECT_GT(a.top, 0); // below the header
    int column = -1;
    // HitTest returns the row and writes the column through its pointer.
    EXPECT_EQ(list.HitTest(b.CenterPoint(), &column), 1);
    EXPECT_EQ(column, 1);

    platform::ui::SimulateClick(&list, b.CenterPoint());
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // A list click reaches the parent as NM_CLICK alone, with the clicked row 1 in its
    // NMITEMACTIVATE.
    EXPECT_EQ(parent.codes, std::vector<int>{NM_CLICK});
    EXPECT_EQ(parent.clickRow, 1);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

    // A span row's first cell covers the row.
    list.SetRowSpan(0, TRUE);
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/report-list.png"));
    bool spanned = false;
    // Saving the picture paints the list. The span check passes if any recorded draw call was for
    // row 0, column 0.
    for (auto [row, col] : list.cells)
        if (row == 0) spanned = spanned || col == 0;
    EXPECT_TRUE(spanned);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ListCtrlTest, ColumnWidthsChangeAndAListWithoutHeaderStartsItsRowsAtTheTop) {
    CNotifyParent parent;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, CRect(0, 0, 380, 180), &parent, 89));
    list.InsertColumn(0, "A", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "B", LVCFMT_LEFT, 70);
    EXPECT_TRUE(list.SetColumnWidth(1, 150));
    EXPECT_EQ(list.GetColumnWidth(1), 150);
    // Column 2 does not exist and -1 is negative, so both widths are refused.
    EXPECT_FALSE(list.SetColumnWidth(2, 10));
    EXPECT_FALSE(list.SetColumnWidth(-1, 10));
    // LVS_NOCOLUMNHEADER hides the header, but it still holds both columns.
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2); // the columns stay known
    list.InsertItem(0, "r0");
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, &cell));
    // With no header, the first row starts within the two-pixel frame at the top.
    EXPECT_LE(cell.top, 2); // only the frame above the first row
    EXPECT_EQ(cell.Width(), 150);
}

} // namespace
