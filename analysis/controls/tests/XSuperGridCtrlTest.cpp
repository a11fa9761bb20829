// The tree grid: rows of the visible items, expansion and collapse, clicks on
// the box and on cells, in-place editing, drag-and-drop of a subtree, the
// drawing of a row and a screenshot.
#include "tests/support/UiOutput.h"
#include "analysis/controls/XSuperGridCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/frames/WinApp.h"

namespace {

using namespace trelvo;
using Item = CXSuperGridCtrl::CTreeItem;
using Info = CXSuperGridCtrl::CItemInfo;

// A grid that copies infos on a drop, answers the info's image and can refuse expansion.
class TestGrid : public CXSuperGridCtrl {
public:
    Info* CloneItemInfo(Info* info) override {
        auto* copy = new Info;
        copy->CopyFrom(*info);
        return copy;
    }
    int GetRowImage(Item* item) const override {
        return item->m_lpNodeInfo && item->m_lpNodeInfo->m_iImage >= 0 ? item->m_lpNodeInfo->m_iImage : 0;
    }
    BOOL CanExpand(Item* item, int row) override {
        return allowExpand && CXSuperGridCtrl::CanExpand(item, row);
    }
    void OnCellClick(UINT flags, CPoint point, const LVHITTESTINFO& hit) override {
        ++cellClicks;
        Item* item = GetTreeItem(hit.iItem);
        if (hit.iSubItem > 0 && item && item->m_lpNodeInfo &&
            item->m_lpNodeInfo->GetControlType(hit.iSubItem - 1) == Info::combobox) {
            ShowComboInCell(hit.iItem, hit.iSubItem, *item->m_lpNodeInfo->GetComboEntries(hit.iSubItem - 1));
            return;
        }
        if (editOnClick) CXSuperGridCtrl::OnCellClick(flags, point, hit);
    }
    bool allowExpand = true;
    bool editOnClick = false;
    int cellClicks = 0;
};

Info* MakeInfo(const std::string& text, std::vector<std::string> subs = {}, int image = 0) {
    auto* info = new Info;
    info->SetItemText(text);
    for (const auto& s : subs)
        info->AddSubItemText(s);
    info->m_iImage = image;
    return info;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_parent.CreateChild(nullptr, CRect(0, 0, 640, 400), 0));
        ASSERT_TRUE(m_grid.Create(0, CRect(0, 0, 640, 400), &m_parent, 1451));
        m_images.Create(16, 16);
        m_images.AddPainted(4, [](CDC& dc, int i) {
            dc.FillSolidRect(CRect(2, 2, 14, 14), i % 2 ? RGB(200, 120, 0) : RGB(0, 120, 200));
        });
        m_grid.SetImageList(&m_images, LVSIL_SMALL);
        m_grid.m_cxImage = 16;
        m_grid.m_cyImage = 16;
        m_grid.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
        m_grid.InsertColumn(1, "Date", LVCFMT_RIGHT, 120);
        m_grid.InsertColumn(2, "Type", LVCFMT_LEFT, 120);
        m_grid.InsertColumn(3, "Notes", LVCFMT_LEFT, 120);
        m_grid.InsertColumn(4, "Path", LVCFMT_LEFT, 120);
        // A (a1 (a1x, a1y), a2), B (b1), C
        A = m_grid.InsertRootItem(MakeInfo("A", {"dA"}));
        a1 = m_grid.InsertChildItem(A, MakeInfo("a1", {"d1", "t1"}), FALSE);
        a1x = m_grid.InsertChildItem(a1, MakeInfo("a1x"), FALSE);
        a1y = m_grid.InsertChildItem(a1, MakeInfo("a1y"), FALSE);
        a2 = m_grid.InsertChildItem(A, MakeInfo("a2"), FALSE);
        B = m_grid.InsertRootItem(MakeInfo("B"));
        b1 = m_grid.InsertChildItem(B, MakeInfo("b1"), FALSE);
        C = m_grid.InsertRootItem(MakeInfo("C"));
        m_parent.ShowWindow(SW_SHOW);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < m_grid.GetItemCount(); ++r) {
            out.push_back(m_grid.GetItemText(r, 0));
            EXPECT_EQ(m_grid.GetTreeItem(r)->m_nIndex, r) << "stored row of " << out.back();
        }
        return out;
    }
    // Every row shows the item the tree puts there: the visible items in
    // pre-order, each with its stored row; an item without a row keeps none.
    void ExpectRowsMatchTree() const {
        std::vector<Item*> visible;
        std::function<void(Item*, bool)> walk = [&](Item* node, bool shown) {
            if (shown)
                visible.push_back(node);
            else
                EXPECT_EQ(node->m_nIndex, -1) << node->m_lpNodeInfo->GetItemText() << " has no row";
            for (Item* child : node->m_listChild)
                walk(child, shown && !node->m_bHideChildren);
        };
        for (Item* root : {A, B, C})
            walk(root, true);
        ASSERT_EQ(m_grid.GetItemCount(), static_cast<int>(visible.size()));
        for (int r = 0; r < m_grid.GetItemCount(); ++r) {
            Item* item = visible[static_cast<std::size_t>(r)];
            SCOPED_TRACE(item->m_lpNodeInfo->GetItemText());
            EXPECT_EQ(m_grid.GetTreeItem(r), item);
            EXPECT_EQ(m_grid.GetItemText(r, 0), item->m_lpNodeInfo->GetItemText());
            EXPECT_EQ(item->m_nIndex, r);
            EXPECT_EQ(m_grid.GetRowOfItem(item), r);
        }
    }
    CPoint CellPoint(int row, int column) const {
        CRect r;
        m_grid.GetSubItemRect(row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &r);
        return CPoint(r.left + 8, r.top + r.Height() / 2);
    }
    CPoint BoxPoint(Item* item) const {
        CRect bounds;
        m_grid.GetItemRect(item->m_nIndex, &bounds, LVIR_BOUNDS);
        return m_grid.SignBox(item, bounds).CenterPoint();
    }

    CWnd m_parent;
    TestGrid m_grid;
    CGridImageList m_images;
    Item *A = nullptr, *a1 = nullptr, *a1x = nullptr, *a1y = nullptr, *a2 = nullptr, *B = nullptr,
         *b1 = nullptr, *C = nullptr;
};

TEST_F(GridTest, RowsFollowExpansionAndCollapseAtEveryDepth) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Rows(), (V{"A", "B", "C"}));
    EXPECT_EQ(m_grid.GetRowOfItem(a1), -1);
    EXPECT_EQ(m_grid.GetRowOfItem(C), 2);
    EXPECT_EQ(m_grid.ExpandItem(A, 0), 2);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a2", "B", "C"}));
    EXPECT_EQ(m_grid.GetItemText(1, 1), "d1");
    EXPECT_EQ(m_grid.GetItemText(1, 2), "t1");
    EXPECT_EQ(m_grid.GetItemIndent(1), 2);
    // Expanding an expanded item inserts nothing and answers its row.
    EXPECT_EQ(m_grid.ExpandItem(A, 0), 0);
    EXPECT_EQ(m_grid.ExpandItem(a1, 1), 3);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a1x", "a1y", "a2", "B", "C"}));
    EXPECT_EQ(m_grid.GetRowOfItem(a1y), 3);
    m_grid.CollapseItem(A);
    EXPECT_EQ(Rows(), (V{"A", "B", "C"}));
    EXPECT_TRUE(a1->m_bHideChildren) << "hidden items with children are collapsed";
    m_grid.ExpandItem(A, 0);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a2", "B", "C"}));
    // Selecting a nested item opens its path.
    m_grid.CollapseItem(A);
    EXPECT_EQ(m_grid.SelectTreeItem(a1x), 2);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a1x", "a1y", "a2", "B", "C"}));
    EXPECT_EQ(m_grid.GetSelectedRow(), 2);
    // A walk of a subtree.
    std::vector<std::string> walked;
    Item* cur = A;
    for (;;) {
        Item* next = m_grid.NextInSubtree(A, cur, TRUE, FALSE);
        if (next == cur || !m_grid.IsInSubtree(A, next)) break;
        walked.push_back(next->m_lpNodeInfo->GetItemText());
        cur = next;
    }
    EXPECT_EQ(walked, (V{"a1", "a1x", "a1y", "a2"}));
}

// Items without a row (below a collapsed item) are left alone by the
// operations that need their row: the rows keep matching the tree.
TEST_F(GridTest, ItemsWithoutARowLeaveTheRowsAlone) {
    // A child made below a2, which lies hidden below the collapsed A.
    Item* a2z = m_grid.InsertChildItem(a2, MakeInfo("a2z"), TRUE);
    ASSERT_NE(a2z, nullptr);
    ExpectRowsMatchTree();
    m_grid.CollapseItem(a2);
    ExpectRowsMatchTree();
    m_grid.ExpandItem(a2, m_grid.GetRowOfItem(a2));
    ExpectRowsMatchTree();
    // Opening A shows its children only; a2 opens by itself afterwards.
    m_grid.ExpandItem(A, 0);
    ExpectRowsMatchTree();
    EXPECT_EQ(m_grid.GetItemCount(), 5);
    m_grid.ExpandItem(a2, m_grid.GetRowOfItem(a2));
    m_grid.ExpandItem(a1, m_grid.GetRowOfItem(a1));
    ExpectRowsMatchTree();
    EXPECT_EQ(m_grid.GetItemCount(), 8);

    // Collapsed again, the hidden items' texts change without touching any row.
    m_grid.CollapseItem(A);
    ExpectRowsMatchTree();
    std::unique_ptr<Info> previous(a1->m_lpNodeInfo); // the grid takes the new info only
    m_grid.AttachItemInfo(a1, MakeInfo("a1 renamed"), TRUE);
    ExpectRowsMatchTree();
    EXPECT_EQ(m_grid.GetItemText(1, 0), "B");
}

TEST_F(GridTest, ClicksOnTheBoxToggleWithoutSelectingAndOtherClicksSelect) {
    using V = std::vector<std::string>;
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, BoxPoint(A));
    EXPECT_EQ(Rows(), (V{"A", "a1", "a2", "B", "C"}));
    EXPECT_EQ(m_grid.GetSelectedCount(), 0u);
    EXPECT_EQ(m_grid.cellClicks, 0);
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(3, 2));
    EXPECT_EQ(m_grid.GetSelectedRow(), 3);
    EXPECT_EQ(m_grid.m_nCurrentColumn, 2);
    EXPECT_EQ(m_grid.cellClicks, 1);
    // Below the last row: nothing, not even the selection.
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(30, m_grid.GetRowHeight() * 20));
    EXPECT_EQ(m_grid.GetSelectedRow(), 3);
    EXPECT_EQ(m_grid.cellClicks, 1);
    // A box click on an expanded item collapses it.
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, BoxPoint(A));
    EXPECT_EQ(Rows(), (V{"A", "B", "C"}));
    // Refused expansion: an ordinary click on the row.
    m_grid.allowExpand = false;
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, BoxPoint(B));
    EXPECT_EQ(Rows(), (V{"A", "B", "C"}));
    EXPECT_EQ(m_grid.GetSelectedRow(), 1);
    EXPECT_EQ(m_grid.cellClicks, 2);
    // A double click toggles the selected item.
    m_grid.allowExpand = true;
    m_grid.UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, CellPoint(1, 1));
    EXPECT_EQ(Rows(), (V{"A", "B", "b1", "C"}));
}

TEST_F(GridTest, InPlaceEditStoresTextOnReturnAndKeepsItOnEscape) {
    m_grid.editOnClick = true;
    m_grid.ExpandItem(A, 0);
    // Column 4 of a1 whose info holds two sub-item texts: the array grows.
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(1, 4));
    auto* edit = dynamic_cast<CListEditCtrl*>(m_grid.GetDlgItem(IDC_GRID_EDIT_CELL));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->m_iItem, 1);
    EXPECT_EQ(edit->m_iSubItem, 4);
    for (char ch : std::string("/data/run"))
        edit->UserChar(static_cast<UINT>(ch));
    edit->UserChar(VK_RETURN);
    EXPECT_EQ(a1->m_lpNodeInfo->GetSubItemCount(), 4);
    EXPECT_EQ(a1->m_lpNodeInfo->GetSubItemText(3), "/data/run");
    EXPECT_EQ(a1->m_lpNodeInfo->GetSubItemText(2), "");
    EXPECT_EQ(m_grid.GetItemText(1, 4), "/data/run");
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_grid.GetDlgItem(IDC_GRID_EDIT_CELL), nullptr) << "the edit closes itself";

    // Escape: the notification carries no text and nothing changes.
    EXPECT_GT(m_grid.GetScrollX(), 0) << "the clicked column was scrolled into view";
    m_grid.Scroll(CSize(-m_grid.GetScrollX(), 0));
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(0, 0));
    auto* label = dynamic_cast<CListEditCtrl*>(m_grid.GetDlgItem(IDC_GRID_EDIT_LABEL));
    ASSERT_NE(label, nullptr);
    label->UserChar('x');
    label->UserChar(VK_ESCAPE);
    EXPECT_EQ(A->m_lpNodeInfo->GetItemText(), "A");
    EXPECT_EQ(m_grid.GetItemText(0, 0), "A");
    platform::ui::ProcessPendingEvents();

    // Typing past the edge widens the edit up to the grid's right edge only.
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(1, 4));
    edit = dynamic_cast<CListEditCtrl*>(m_grid.GetDlgItem(IDC_GRID_EDIT_CELL));
    ASSERT_NE(edit, nullptr);
    CRect before;
    edit->GetClientRect(&before);
    for (int i = 0; i < 200; ++i)
        edit->UserChar('W');
    CRect after, client;
    edit->GetClientRect(&after);
    m_grid.GetClientRect(&client);
    EXPECT_GT(after.Width(), before.Width());
    EXPECT_LE(edit->GetPositionInList().x + after.Width(), client.right);
    edit->UserChar(VK_ESCAPE);
    platform::ui::ProcessPendingEvents();
}

TEST_F(GridTest, ComboCellStoresTheChosenEntryAndSendsNothingWithoutAChoice) {
    A->m_lpNodeInfo->SetControlType(1, Info::combobox);
    A->m_lpNodeInfo->SetComboEntries(1, {"Qualifying", "Race"});
    A->m_lpNodeInfo->SetSubItemText(1, "Race");
    m_grid.RefreshRowTexts(A);
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(0, 2));
    auto* combo = dynamic_cast<CComboInListView*>(m_grid.GetDlgItem(IDC_GRID_COMBO));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), 1) << "the cell's text is selected";
    EXPECT_EQ(combo->GetCount(), 2);
    combo->UserPick(0);
    EXPECT_EQ(A->m_lpNodeInfo->GetSubItemText(1), "Qualifying");
    EXPECT_EQ(m_grid.GetItemText(0, 2), "Qualifying");
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(m_grid.GetDlgItem(IDC_GRID_COMBO), nullptr);
    // A text that is no entry: no selection, and closing sends nothing.
    A->m_lpNodeInfo->SetSubItemText(1, "Warm-up");
    m_grid.RefreshRowTexts(A);
    m_grid.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CellPoint(0, 2));
    combo = dynamic_cast<CComboInListView*>(m_grid.GetDlgItem(IDC_GRID_COMBO));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), -1);
    combo->UserKey(VK_RETURN);
    EXPECT_EQ(A->m_lpNodeInfo->GetSubItemText(1), "Warm-up");
    platform::ui::ProcessPendingEvents();
    // The grids of the Run manager never set control types: plain cells stay plain.
    EXPECT_EQ(B->m_lpNodeInfo->GetControlType(0), Info::edit);
}

TEST_F(GridTest, DropMovesASubtreeAndRefusesInvalidTargets) {
    using V = std::vector<std::string>;
    m_grid.ExpandItem(A, 0);
    m_grid.ExpandItem(B, m_grid.GetRowOfItem(B));
    ASSERT_EQ(Rows(), (V{"A", "a1", "a2", "B", "b1", "C"}));
    auto drag = [&](int from, int to) {
        m_grid.UserBeginDrag(from, CellPoint(from, 0));
        m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(to, 1));
        m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(to, 1));
    };
    // Invalid: on its own parent, on itself, a root.
    drag(1, 0);
    drag(1, 1);
    drag(0, 3);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a2", "B", "b1", "C"}));
    // a1 (with its collapsed children) below the expanded B: a row there.
    drag(1, 3);
    EXPECT_EQ(Rows(), (V{"A", "a2", "B", "b1", "a1", "C"}));
    Item* moved = B->m_listChild.back();
    EXPECT_EQ(moved->m_lpNodeInfo->GetItemText(), "a1");
    EXPECT_EQ(moved->m_lpNodeInfo->GetSubItemText(1), "t1");
    ASSERT_EQ(moved->m_listChild.size(), 2u);
    EXPECT_EQ(moved->m_listChild[0]->m_lpNodeInfo->GetItemText(), "a1x");
    EXPECT_TRUE(moved->m_bHideChildren);
    EXPECT_EQ(m_grid.GetSelectedRow(), 2);
    EXPECT_EQ(A->m_listChild.size(), 1u);
    // Onto a descendant of itself: refused. b1 below the collapsed C: no row.
    m_grid.ExpandItem(moved, 4);
    drag(2, 5);
    EXPECT_EQ(m_grid.GetItemText(2, 0), "B");
    drag(3, 7); // b1 onto C, which has no children and so is not collapsed: a row
    EXPECT_EQ(Rows(), (V{"A", "a2", "B", "a1", "a1x", "a1y", "C", "b1"}));
    EXPECT_EQ(C->m_listChild.size(), 1u);
    EXPECT_FALSE(C->m_bHideChildren);
    EXPECT_TRUE(B->m_listChild.size() == 1u);
    // Into a collapsed target: no row.
    m_grid.CollapseItem(moved);
    ASSERT_EQ(Rows(), (V{"A", "a2", "B", "a1", "C", "b1"}));
    drag(5, 3);
    EXPECT_EQ(Rows(), (V{"A", "a2", "B", "a1", "C"}));
    EXPECT_EQ(moved->m_listChild.size(), 3u);
    const int before = m_grid.GetItemCount();
    // A right button during the move ends the drag without a drop.
    m_grid.UserBeginDrag(1, CellPoint(1, 0));
    m_grid.UserMouse(WM_MOUSEMOVE, MK_RBUTTON, CellPoint(4, 1));
    m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(4, 1));
    EXPECT_EQ(m_grid.GetItemCount(), before);
}

TEST_F(GridTest, HoveringOverACollapsedItemExpandsItOnTheTimer) {
    using V = std::vector<std::string>;
    m_grid.ExpandItem(A, 0);
    m_grid.UserBeginDrag(2, CellPoint(2, 0));                    // a2
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(3, 1)); // over B
    EXPECT_TRUE(m_grid.HasTimer(kGridDragTimer));
    EXPECT_EQ(m_grid.GetTimerElapse(kGridDragTimer), kGridDragTimerMs);
    m_grid.OnTimer(kGridDragTimer);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a2", "B", "b1", "C"}));
    EXPECT_EQ(m_grid.m_nDragRow, 2);
    m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(3, 1));
    EXPECT_EQ(Rows(), (V{"A", "a1", "B", "b1", "a2", "C"}));
}

// The rectangle of the drag picture painted over the rows (the last picture
// wider than a row image), or an empty one.
CRect LastPicture(CXSuperGridCtrl& grid) {
    CRecordingDC rec;
    grid.PaintRows(&rec, CRect(0, 0, 640, 400));
    for (auto op = rec.Ops().rbegin(); op != rec.Ops().rend(); ++op)
        if (op->kind == "image") return op->rect.Width() > grid.m_cxImage ? op->rect : CRect();
    return CRect();
}

TEST_F(GridTest, DragPictureFollowsTheCursorAndLeavesWithTheDrag) {
    m_grid.ExpandItem(A, 0);
    const int width = m_grid.GetColumnWidth(0);
    const int height = m_grid.GetRowHeight();
    const CPoint start = CellPoint(1, 0);
    m_grid.UserBeginDrag(1, start); // a1
    ASSERT_TRUE(m_grid.m_bDragging);
    EXPECT_EQ(LastPicture(m_grid), CRect(start.x, start.y, start.x + width, start.y + height))
        << "enters at the drag start, hot spot at its top left";
    const CPoint over = CellPoint(3, 1);
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, over);
    EXPECT_EQ(LastPicture(m_grid), CRect(over.x, over.y, over.x + width, over.y + height));
    // While a hover expands B the picture is hidden, then shown again at the cursor.
    m_grid.OnTimer(kGridDragTimer);
    EXPECT_EQ(LastPicture(m_grid), CRect(over.x, over.y, over.x + width, over.y + height));
    ASSERT_TRUE(m_grid.m_bDragging) << "still dragging after the hover";
    m_grid.UserMouse(WM_LBUTTONUP, 0, over);
    EXPECT_TRUE(LastPicture(m_grid).IsRectEmpty()) << "gone after the drop";
    EXPECT_TRUE(m_grid.GetDragPictureRect().IsRectEmpty());
    // A row without a picture: MakeDragImage answers none and no drag starts.
    m_grid.UserBeginDrag(m_grid.GetItemCount(), start);
    EXPECT_FALSE(m_grid.m_bDragging);
    EXPECT_TRUE(LastPicture(m_grid).IsRectEmpty());
}

TEST_F(GridTest, EscapeEndsADragWithoutADrop) {
    using V = std::vector<std::string>;
    m_grid.ExpandItem(A, 0);
    m_grid.ExpandItem(B, m_grid.GetRowOfItem(B));
    const V rows{"A", "a1", "a2", "B", "b1", "C"};
    ASSERT_EQ(Rows(), rows);
    // Escape held down: the next move ends the drag.
    m_grid.UserBeginDrag(1, CellPoint(1, 0));
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(3, 1));
    EXPECT_TRUE(m_grid.GetItemState(3, LVIS_DROPHILITED));
    m_grid.ForgetHeldKeys();
    m_grid.UserKeyDown(VK_ESCAPE);
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(3, 1));
    EXPECT_FALSE(m_grid.m_bDragging);
    EXPECT_FALSE(m_grid.HasCapture());
    EXPECT_FALSE(m_grid.GetItemState(3, LVIS_DROPHILITED));
    EXPECT_TRUE(m_grid.GetDragPictureRect().IsRectEmpty());
    m_grid.UserKeyUp(VK_ESCAPE);
    m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(3, 1));
    EXPECT_EQ(Rows(), rows) << "no drop after Escape";
    // A press of Escape alone ends it at once, with the hover timer.
    m_grid.UserBeginDrag(1, CellPoint(1, 0));
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(0, 1));
    m_grid.UserKey(VK_ESCAPE);
    EXPECT_FALSE(m_grid.m_bDragging);
    EXPECT_FALSE(m_grid.HasTimer(kGridDragTimer));
    EXPECT_TRUE(m_grid.GetDragPictureRect().IsRectEmpty());
    m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(3, 1));
    EXPECT_EQ(Rows(), rows);
    // Escape without a drag is an ordinary key.
    m_grid.UserKey(VK_ESCAPE);
    EXPECT_EQ(Rows(), rows);
}

TEST_F(GridTest, FontIsMadeInTheGridsCharacterSet) {
    EXPECT_EQ(m_grid.GetCharset(), ANSI_CHARSET);
    EXPECT_EQ(m_grid.GetGridFont().Log().lfCharSet, ANSI_CHARSET);
    const LONG height = m_grid.GetGridFont().Log().lfHeight;
    m_grid.SetCharset(SHIFTJIS_CHARSET);
    EXPECT_EQ(m_grid.GetGridFont().Log().lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(m_grid.GetGridFont().Log().lfHeight, height) << "only the character set changes";
    ASSERT_NE(m_grid.GetFont(), nullptr);
    EXPECT_EQ(m_grid.GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET) << "the window uses the new font";
    // Set before the window exists, the character set holds for the created grid.
    TestGrid japanese;
    japanese.SetCharset(SHIFTJIS_CHARSET);
    ASSERT_TRUE(japanese.Create(0, CRect(0, 0, 100, 100), &m_parent, 1452));
    EXPECT_EQ(japanese.GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
}

TEST_F(GridTest, RowDrawingLinesBoxFocusCellAndEllipsis) {
    m_grid.ExpandItem(A, 0);
    m_grid.SetColumnWidth(2, 40);
    a2->m_lpNodeInfo->SetSubItemText(1, "a text much too wide for forty pixels");
    m_grid.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_grid.m_nCurrentColumn = 1;
    auto drawRow = [&](int row, CRecordingDC& dc, UINT state) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTVIEW;
        draw.itemID = static_cast<UINT>(row);
        draw.itemData = m_grid.GetItemData(row);
        draw.pDC = &dc;
        draw.itemState = state;
        m_grid.GetItemRect(row, &draw.rcItem, LVIR_BOUNDS);
        draw.rcClip = CRect(0, 0, 2000, 2000);
        m_grid.DrawItem(&draw);
    };
    auto lines = [](const CRecordingDC& dc) {
        int n = 0;
        for (const auto& op : dc.Ops())
            if (op.kind == "line" && op.penColor == RGB(192, 192, 192)) ++n;
        return n;
    };
    CRecordingDC root;
    drawRow(3, root, 0); // B: a root with children, collapsed
    bool plus = false;
    for (const auto& op : root.Ops())
        if (op.kind == "line" && op.penColor == RGB(0, 0, 0) && op.points[0].x == op.points[1].x) plus = true;
    EXPECT_TRUE(plus) << "collapsed box shows a plus";
    EXPECT_EQ(lines(root), 0) << "a root has no connector lines";

    CRecordingDC middle, last;
    drawRow(1, middle, 0);          // a1: a junction (two lines)
    drawRow(2, last, ODS_SELECTED); // a2: the corner (two strokes of one path)
    EXPECT_GE(lines(middle), 2);
    EXPECT_GE(lines(last), 2);
    bool red = false, shortened = false;
    for (const auto& op : last.Ops()) {
        if (op.kind == "fill" && op.fillColor == RGB(192, 0, 0)) red = true;
        if (op.kind == "drawtext" && op.text.size() > 3 && op.text.substr(op.text.size() - 3) == "...") {
            shortened = true;
            EXPECT_EQ(op.format & (DT_RIGHT | DT_CENTER), 0u) << "shortened texts are left-aligned";
            EXPECT_EQ(op.text.substr(0, 1), "a");
        }
    }
    EXPECT_TRUE(red) << "focus cell of the selected row";
    EXPECT_TRUE(shortened);

    // Without a small image list nothing is drawn.
    TestGrid bare;
    ASSERT_TRUE(bare.Create(0, CRect(0, 0, 100, 100), &m_parent, 7));
    bare.InsertColumn(0, "x", LVCFMT_LEFT, 100);
    bare.InsertRootItem(MakeInfo("r"));
    CRecordingDC none;
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_LISTVIEW;
    draw.itemData = bare.GetItemData(0);
    draw.pDC = &none;
    bare.GetItemRect(0, &draw.rcItem, LVIR_BOUNDS);
    bare.DrawItem(&draw);
    EXPECT_TRUE(none.Ops().empty());

    CDC* unused = nullptr;
    (void)unused;
    CImageDC fit(10, 10);
    EXPECT_EQ(m_grid.FitTextWithEllipsis(&fit, "W", 1, 2), "W...") << "keeps at least one character";
    EXPECT_EQ(m_grid.FitTextWithEllipsis(&fit, "", 1, 2), "");
}

TEST_F(GridTest, SortOrdersRootsAndChildrenAndKeepsRowsInStep) {
    using V = std::vector<std::string>;
    C->m_lpNodeInfo->SetItemText("0-first");
    a1->m_lpNodeInfo->SetItemText("z1");
    m_grid.ExpandItem(A, 0);
    m_grid.SortRoots(TRUE);
    EXPECT_EQ(Rows(), (V{"0-first", "A", "a2", "z1", "B"}));
    m_grid.SortRoots(FALSE);
    EXPECT_EQ(Rows(), (V{"0-first", "A", "a2", "z1", "B"}));
}

TEST_F(GridTest, ExpandAllPreviousWalkAndNodeCount) {
    using V = std::vector<std::string>;
    // Node counts: of the whole tree, of a subtree, and of what has rows.
    struct Count {
        Item* top;
        BOOL visibleOnly;
        int nodes;
    };
    for (const Count& c : {Count{nullptr, FALSE, 8}, Count{nullptr, TRUE, 3}, Count{A, FALSE, 5},
                           Count{A, TRUE, 1}, Count{a1, FALSE, 3}, Count{C, FALSE, 1}})
        EXPECT_EQ(m_grid.CountNodes(c.top, c.visibleOnly), c.nodes);
    // The previous item in a subtree; the top itself and an outsider answer themselves.
    m_grid.ExpandItem(A, 0);
    struct Prev {
        Item *top, *current;
        BOOL visibleOnly;
        Item* expected;
    };
    for (const Prev& c : {Prev{A, a2, FALSE, a1y}, Prev{A, a2, TRUE, a1}, Prev{A, a1x, FALSE, a1},
                          Prev{A, a1, FALSE, A}, Prev{A, A, FALSE, A}, Prev{A, b1, FALSE, b1},
                          Prev{a1, a1y, FALSE, a1x}})
        EXPECT_EQ(m_grid.PrevInSubtree(c.top, c.current, c.visibleOnly), c.expected)
            << c.current->m_lpNodeInfo->GetItemText();
    // Expanding all below A opens a1 too; with no item, every root.
    m_grid.CollapseItem(A);
    m_grid.ExpandAll(A);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a1x", "a1y", "a2", "B", "C"}));
    m_grid.CollapseItem(A);
    m_grid.ExpandAll(nullptr);
    EXPECT_EQ(Rows(), (V{"A", "a1", "a1x", "a1y", "a2", "B", "b1", "C"}));
    EXPECT_EQ(m_grid.CountNodes(nullptr, TRUE), 8);
    // An item without a row is not expanded from.
    m_grid.CollapseItem(A);
    m_grid.ExpandAll(a1);
    EXPECT_EQ(Rows(), (V{"A", "B", "b1", "C"}));
}

TEST_F(GridTest, SingleItemDeletionTakesItsRowsAndTheAccessorsFindTheirItems) {
    using V = std::vector<std::string>;
    EXPECT_EQ(m_grid.GetRootAt(1), B);
    EXPECT_EQ(m_grid.GetRootAt(3), nullptr);
    EXPECT_EQ(m_grid.GetRootAt(-1), nullptr);
    EXPECT_EQ(m_grid.GetFirstRoot(), A);
    EXPECT_EQ(m_grid.GetLastRoot(), C);
    EXPECT_EQ(m_grid.GetNextRoot(B), C);
    EXPECT_EQ(m_grid.GetNextRoot(C), nullptr);
    EXPECT_EQ(m_grid.GetNextRoot(a1), nullptr);
    EXPECT_EQ(CXSuperGridCtrl::GetFirstChild(A), a1);
    EXPECT_EQ(CXSuperGridCtrl::GetLastChild(A), a2);
    EXPECT_EQ(CXSuperGridCtrl::GetLastChild(C), nullptr);
    EXPECT_EQ(CXSuperGridCtrl::GetNextChild(a1), a2);
    EXPECT_EQ(CXSuperGridCtrl::GetNextChild(a2), nullptr);
    EXPECT_EQ(CXSuperGridCtrl::GetChildCount(a1), 2);

    m_grid.ExpandAll(nullptr);
    // A shown subtree leaves with all its rows; a hidden one leaves the rows alone.
    EXPECT_TRUE(m_grid.DeleteTreeItem(a1));
    EXPECT_EQ(Rows(), (V{"A", "a2", "B", "b1", "C"}));
    EXPECT_EQ(CXSuperGridCtrl::GetChildCount(A), 1);
    m_grid.CollapseItem(B);
    EXPECT_TRUE(m_grid.DeleteTreeItem(b1));
    EXPECT_EQ(Rows(), (V{"A", "a2", "B", "C"}));
    EXPECT_FALSE(CXSuperGridCtrl::ItemHasChildren(B));
    EXPECT_TRUE(m_grid.DeleteTreeItem(A)); // a root with its shown child
    EXPECT_EQ(Rows(), (V{"B", "C"}));
    EXPECT_EQ(m_grid.GetFirstRoot(), B);
    // Items of no tree of this grid are refused.
    Item stray;
    EXPECT_FALSE(m_grid.DeleteTreeItem(&stray));
    EXPECT_FALSE(m_grid.DeleteTreeItem(nullptr));
    EXPECT_EQ(Rows(), (V{"B", "C"}));
}

TEST_F(GridTest, ChildAdderAndChildMarker) {
    using V = std::vector<std::string>;
    // A subtree made outside the grid enters below a shown parent: its row
    // comes, its own children stay collapsed and its levels follow.
    auto* n = new Item;
    n->m_lpNodeInfo = MakeInfo("n", {"dn"});
    auto* nn = new Item;
    nn->m_lpNodeInfo = MakeInfo("nn");
    ASSERT_TRUE(m_grid.AddChild(n, nn));
    m_grid.ExpandItem(B, 1);
    ASSERT_TRUE(m_grid.AddChild(B, n));
    EXPECT_EQ(Rows(), (V{"A", "B", "b1", "n", "C"}));
    EXPECT_EQ(m_grid.GetItemText(3, 1), "dn");
    EXPECT_EQ(n->m_nIndent, 2);
    EXPECT_EQ(nn->m_nIndent, 3);
    EXPECT_TRUE(n->m_bHideChildren);
    EXPECT_EQ(m_grid.ExpandItem(n, 3), 4);
    EXPECT_EQ(Rows(), (V{"A", "B", "b1", "n", "nn", "C"}));
    // Below a collapsed parent no row is made.
    auto* hidden = new Item;
    hidden->m_lpNodeInfo = MakeInfo("h");
    ASSERT_TRUE(m_grid.AddChild(a1, hidden));
    EXPECT_EQ(Rows(), (V{"A", "B", "b1", "n", "nn", "C"}));
    EXPECT_EQ(CXSuperGridCtrl::GetLastChild(a1), hidden);
    // An item already in a tree, a root, or a parent below the child is refused.
    struct Refused {
        Item *parent, *child;
    };
    auto outside = std::make_unique<Item>();
    auto* below = new Item;
    ASSERT_TRUE(m_grid.AddChild(outside.get(), below));
    for (const Refused& c : {Refused{C, a1x}, Refused{C, B}, Refused{nn, n}, Refused{nullptr, C},
                             Refused{below, outside.get()}, Refused{C, nullptr}})
        EXPECT_FALSE(m_grid.AddChild(c.parent, c.child));
    EXPECT_EQ(CXSuperGridCtrl::GetChildCount(C), 0);
    EXPECT_EQ(outside->m_pParent, nullptr);

    // The child marker: C counts as having children and shows its box; expanding shows nothing.
    CXSuperGridCtrl::SetChildMarker(C, 1);
    EXPECT_TRUE(CXSuperGridCtrl::ItemHasChildren(C));
    C->m_bHideChildren = TRUE;
    const int row = m_grid.GetRowOfItem(C);
    EXPECT_EQ(m_grid.ExpandItem(C, row), row);
    EXPECT_FALSE(C->m_bHideChildren);
    CXSuperGridCtrl::SetChildMarker(C, -1);
    EXPECT_FALSE(CXSuperGridCtrl::ItemHasChildren(C));
}

TEST_F(GridTest, ScreenshotWhileDragging) {
    m_grid.ExpandItem(A, 0);
    m_grid.UserBeginDrag(2, CellPoint(2, 0)); // a2
    m_grid.UserMouse(WM_MOUSEMOVE, MK_LBUTTON, CellPoint(4, 1));
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(m_parent.SavePicture(testsupport::UiOutputFolder() + "/tree-grid-dragging.png"));
    m_grid.UserMouse(WM_LBUTTONUP, 0, CellPoint(4, 1));
}

TEST_F(GridTest, Screenshot) {
    m_grid.SelectTreeItem(a1x);
    m_grid.ExpandItem(B, m_grid.GetRowOfItem(B));
    platform::ui::ProcessPendingEvents();
    const std::string path = testsupport::UiOutputFolder() + "/tree-grid.png";
    ASSERT_TRUE(m_parent.SavePicture(path));
    EXPECT_GT(m_grid.m_nPaintCount, 0);
}

} // namespace
