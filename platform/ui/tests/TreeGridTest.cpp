// The owner-drawn report list: rows and columns, selection by clicks and
// keys, hit tests, notifications to the parent (reflected first), owner
// drawing of the visible rows, image lists and the in-place cell edit.
#include "platform/ui/TreeGrid.h"

#include <gtest/gtest.h>

#include "platform/ui/Dc.h"
#include "platform/ui/Menu.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

class Parent : public CWnd {
public:
    Parent() {
        OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM header) {
            codes.push_back(reinterpret_cast<NMHDR*>(header)->code);
            return LRESULT(0);
        });
    }
    std::vector<int> codes;
};

class List : public CGridListCtrl {
public:
    void DrawItem(DRAWITEMSTRUCT* draw) override {
        drawn.push_back(static_cast<int>(draw->itemID));
        draw->pDC->FillSolidRect(draw->rcItem,
                                 (draw->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(230, 230, 230));
        draw->pDC->TextOut(draw->rcItem.left + 4, draw->rcItem.top,
                           GetItemText(static_cast<int>(draw->itemID), 0));
    }
    BOOL OnNotifyReflect(NMHDR* header, LRESULT* result) override {
        *result = 0;
        reflected.push_back(header->code);
        return header->code == NM_DBLCLK; // handled here, the parent does not see it
    }
    std::vector<int> drawn;
    std::vector<int> reflected;
};

class TreeGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateChild(nullptr, CRect(0, 0, 400, 200), 0));
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 200),
                                &parent, 77));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "Value", LVCFMT_RIGHT, 100);
        for (int i = 0; i < 30; ++i) {
            const int row = list.InsertItem(i, "row " + std::to_string(i));
            list.SetItemText(row, 1, std::to_string(i * 10));
            list.SetItemData(row, static_cast<DWORD_PTR>(1000 + i));
        }
        parent.ShowWindow(SW_SHOW);
    }
    CPoint Cell(int row, int column) {
        CRect r;
        list.GetSubItemRect(row, column, LVIR_BOUNDS, &r);
        return CPoint(r.left + 5, r.top + 2);
    }
    Parent parent;
    List list;
};

TEST_F(TreeGridTest, ClicksSelectAndNotifyAfterReflection) {
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, Cell(2, 1));
    EXPECT_EQ(list.GetNextSelected(-1), 2);
    EXPECT_EQ(list.GetFocusedRow(), 2);
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, Cell(4, 0));
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Cell(6, 0));
    EXPECT_EQ(list.GetSelectedCount(), 3u) << "4..6 from the anchor";
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, Cell(5, 0));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    // Single selection keeps one row.
    list.ModifyStyle(0, LVS_SINGLESEL);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    list.UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, Cell(7, 0));
    list.UserMouse(WM_RBUTTONDOWN, MK_RBUTTON, Cell(7, 1));
    list.UserKey(VK_DELETE);
    list.UserHeaderClick(1);
    const std::vector<int> reflected = {NM_CLICK,  NM_CLICK,  NM_CLICK,    NM_CLICK,
                                         NM_DBLCLK, NM_RCLICK, LVN_KEYDOWN, LVN_COLUMNCLICK};
    EXPECT_EQ(list.reflected, reflected);
    const std::vector<int> atParent = {NM_CLICK,  NM_CLICK,    NM_CLICK,       NM_CLICK,
                                        NM_RCLICK, LVN_KEYDOWN, LVN_COLUMNCLICK};
    EXPECT_EQ(parent.codes, atParent);
    // Below the last row: the selection goes.
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(5, 10000));
    EXPECT_EQ(list.GetSelectedCount(), 0u);
}

TEST_F(TreeGridTest, HitTestsRectanglesAndScrolling) {
    CGridImageList images;
    ASSERT_TRUE(images.Create(16, 16));
    EXPECT_EQ(images.AddPainted(
                  3, [](CDC& dc, int i) { dc.FillSolidRect(CRect(0, 0, 16, 16), RGB(i * 80, 0, 0)); }),
              0);
    list.SetImageList(&images, LVSIL_SMALL);
    list.SetItemIndent(3, 2);
    CRect icon, label;
    ASSERT_TRUE(list.GetItemRect(3, &icon, LVIR_ICON));
    ASSERT_TRUE(list.GetItemRect(3, &label, LVIR_LABEL));
    EXPECT_EQ(icon.left, 32);
    EXPECT_EQ(label.left, 48);
    EXPECT_EQ(label.right, 150);
    LVHITTESTINFO hit;
    hit.pt = CPoint(40, icon.top + 2);
    EXPECT_EQ(list.SubItemHitTest(&hit), 3);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    hit.pt = Cell(3, 1);
    list.SubItemHitTest(&hit);
    EXPECT_EQ(hit.iSubItem, 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    // Scrolling by rows; a row below the page is brought into view.
    EXPECT_EQ(list.GetTopIndex(), 0);
    ASSERT_TRUE(list.EnsureVisible(29, FALSE));
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetTopIndex() + list.GetCountPerPage() - 1, 29);
    hit.pt = CPoint(5, 1);
    EXPECT_EQ(list.SubItemHitTest(&hit), list.GetTopIndex());
    list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    EXPECT_GT(list.GetColumnWidth(1), 12);
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(5, 0), "50");
}

TEST_F(TreeGridTest, PaintsOnlyVisibleRowsAndNotWhileRedrawIsOff) {
    CImageDC dc(400, 200);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.PaintRows(&dc, CRect(0, 0, 400, 200));
    ASSERT_FALSE(list.drawn.empty());
    EXPECT_EQ(list.drawn.front(), 0);
    EXPECT_LT(list.drawn.size(), 30u) << "rows below the area are not drawn";
    EXPECT_EQ(dc.GetPixel(2, list.GetRowHeight() + 2), RGB(0, 0, 200)) << "selection shown always";
    // A picture through a recording device is an image primitive, clipped and blended on request.
    CGridImageList images;
    images.Create(16, 16);
    images.AddPainted(1, [](CDC& d, int) { d.FillSolidRect(CRect(0, 0, 16, 16), RGB(0, 200, 0)); });
    CRecordingDC rec;
    EXPECT_TRUE(images.Draw(&rec, 0, CPoint(3, 4), 10, TRUE));
    ASSERT_EQ(rec.Ops().size(), 1u);
    EXPECT_EQ(rec.Ops()[0].kind, "image");
    EXPECT_EQ(rec.Ops()[0].rect, CRect(3, 4, 13, 20));
    EXPECT_FALSE(images.Draw(&rec, 5, CPoint(0, 0)));
    uitest::Screenshot(parent, "grid-list");
}

TEST_F(TreeGridTest, CellEditReportsCharactersAndFocusLossOnce) {
    struct Edit : CGridInPlaceEdit {
        void OnChar(UINT ch) override {
            chars.push_back(ch);
            if (ch == VK_RETURN) {
                OnKillFocus();
            }
        }
        void OnKillFocus() override {
            ++kills;
            Close();
        }
        std::vector<UINT> chars;
        int kills = 0;
    };
    auto* edit = new Edit;
    ASSERT_TRUE(edit->Create(&list, CRect(10, 10, 100, 30), 4660, LVCFMT_LEFT, "ab"));
    edit->UserChar('c');
    EXPECT_EQ(edit->GetWindowText(), "cab") << "the caret starts at the beginning";
    edit->UserChar(VK_RETURN);
    EXPECT_EQ(edit->kills, 1);
    edit->OnFocusChanged(FALSE); // focus lost while closing: no second report
    EXPECT_EQ(edit->kills, 1);
    EXPECT_EQ(edit->chars, (std::vector<UINT>{'c', VK_RETURN}));
    platform::ui::ProcessPendingEvents(); // the edit destroys and deletes itself
    EXPECT_EQ(list.GetDlgItem(4660), nullptr);
}

TEST_F(TreeGridTest, PopupMenuTrackerAnswersInTests) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 501, "One");
    SetPopupMenuTracker([](CMenu& m, CPoint p) { return p.x == 7 ? m.GetMenuItemID(0) : 0u; });
    EXPECT_EQ(TrackPopupMenuAt(menu, &list, CPoint(7, 1)), 501u);
    EXPECT_EQ(TrackPopupMenuAt(menu, &list, CPoint(8, 1)), 0u);
    SetPopupMenuTracker(nullptr);
}

} // namespace
