// The owner-drawn report list: rows and columns, selection by clicks and
// keys, hit tests, notifications to the parent (reflected first), owner
// drawing of the visible rows, image lists and the in-place cell edit.
#include "platform/ui/windows/TreeGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Menu.h"
#include "tests/support/UiTestSupport.h"

namespace {

// Stands in for the dialog that owns the list: it keeps every WM_NOTIFY code it receives in
// arrival order, plus a copy of each HDN_ENDTRACK header so its fields can be read after the
// handler returns.
class Parent : public CWnd {
public:
    Parent() {
        OnMessageId(WM_NOTIFY, [this](WPARAM, LPARAM header) {
            // The LPARAM is read as an NMHDR first; only when the code is HDN_ENDTRACK is the same
            // pointer read as the larger NMHEADER and copied whole.
            const auto* hdr = reinterpret_cast<NMHDR*>(header);
            codes.push_back(hdr->code);
            if (hdr->code == HDN_ENDTRACK) endTracks.push_back(*reinterpret_cast<const NMHEADER*>(hdr));
            return LRESULT(0);
        });
    }
    std::vector<int> codes;
    std::vector<NMHEADER> endTracks;
};

// Owner-drawn list for the tests: it records which rows DrawItem was asked for and which
// notification codes came back to it by reflection.
class List : public CGridListCtrl {
public:
    void DrawItem(DRAWITEMSTRUCT* draw) override {
        drawn.push_back(static_cast<int>(draw->itemID));
        // Selected rows are filled with RGB(0, 0, 200) and all others with light grey; the
        // painting test reads that blue back from a pixel of row 1.
        draw->pDC->FillSolidRect(draw->rcItem,
                                 (draw->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(230, 230, 230));
        draw->pDC->TextOut(draw->rcItem.left + 4, draw->rcItem.top,
                           GetItemText(static_cast<int>(draw->itemID), 0));
    }
    BOOL OnNotifyReflect(NMHDR* header, LRESULT* result) override {
        *result = 0;
        reflected.push_back(header->code);
        // Every code is recorded, but only NM_DBLCLK returns TRUE, so the expected parent list
        // further down lacks the double click while keeping every other code.
        return header->code == NM_DBLCLK; // handled here, the parent does not see it
    }
    std::vector<int> drawn;
    std::vector<int> reflected;
};

// Each test starts with a 400x200 parent holding a report list with id 77, a 150-pixel
// left-aligned "Name" column and a 100-pixel right-aligned "Value" column, and 30 rows whose text
// is "row i", value i*10 and item data 1000+i.
class TreeGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateChild(nullptr, CRect(0, 0, 400, 200), 0));
        // LVS_SHOWSELALWAYS keeps the selection painted when the list does not have the focus,
        // which the painting test depends on.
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
        // Offsets of 5 and 2 pixels put the point inside the cell rather than on its top-left
        // border, where a hit test could land on the neighbour.
        return CPoint(r.left + 5, r.top + 2);
    }
    Parent parent;
    List list;
};

TEST_F(TreeGridTest, ClicksSelectAndNotifyAfterReflection) {
    // A plain click selects row 2 alone and makes it both the focused row and the anchor for later
    // shift-clicks.
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, Cell(2, 1));
    EXPECT_EQ(list.GetNextSelected(-1), 2);
    EXPECT_EQ(list.GetFocusedRow(), 2);
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, Cell(4, 0));
    // Control-click on row 4 moved the anchor there, so shift-click on row 6 selects 4 to 6 and
    // drops row 2, giving three rows.
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Cell(6, 0));
    EXPECT_EQ(list.GetSelectedCount(), 3u) << "4..6 from the anchor";
    // A control-click on an already selected row toggles it off, leaving rows 4 and 6.
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, Cell(5, 0));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    // Single selection keeps one row.
    list.ModifyStyle(0, LVS_SINGLESEL);
    // Turning on single selection trims the two selected rows to one at once, without any click.
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    list.UserMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, Cell(7, 0));
    list.UserMouse(WM_RBUTTONDOWN, MK_RBUTTON, Cell(7, 1));
    list.UserKey(VK_DELETE);
    list.UserHeaderClick(1);
    // The four clicks above each gave NM_CLICK; the double click, right click, Delete key and
    // header click follow in order, and every one is reflected to the list before any reaches the
    // parent.
    const std::vector<int> reflected = {NM_CLICK,  NM_CLICK,  NM_CLICK,    NM_CLICK,
                                         NM_DBLCLK, NM_RCLICK, LVN_KEYDOWN, LVN_COLUMNCLICK};
    EXPECT_EQ(list.reflected, reflected);
    const std::vector<int> atParent = {NM_CLICK,  NM_CLICK,    NM_CLICK,       NM_CLICK,
                                        NM_RCLICK, LVN_KEYDOWN, LVN_COLUMNCLICK};
    EXPECT_EQ(parent.codes, atParent);
    // Below the last row: the selection goes.
    list.UserMouse(WM_LBUTTONDOWN, MK_LBUTTON, CPoint(5, 10000));
    // A click below the last row hits no item and clears the whole selection.
    EXPECT_EQ(list.GetSelectedCount(), 0u);
}

TEST_F(TreeGridTest, HitTestsRectanglesAndScrolling) {
    CGridImageList images;
    ASSERT_TRUE(images.Create(16, 16));
    // AddPainted draws three 16x16 pictures in shades of red and returns the index of the first
    // one added, 0 for an empty list.
    EXPECT_EQ(images.AddPainted(
                  3, [](CDC& dc, int i) { dc.FillSolidRect(CRect(0, 0, 16, 16), RGB(i * 80, 0, 0)); }),
              0);
    list.SetImageList(&images, LVSIL_SMALL);
    // Indenting row 3 by 2 moves its icon to x 32, which equals 2 times the 16-pixel image width;
    // the label starts one image later at 48 and ends at column 0's 150-pixel edge.
    list.SetItemIndent(3, 2);
    CRect icon, label;
    ASSERT_TRUE(list.GetItemRect(3, &icon, LVIR_ICON));
    ASSERT_TRUE(list.GetItemRect(3, &label, LVIR_LABEL));
    EXPECT_EQ(icon.left, 32);
    EXPECT_EQ(label.left, 48);
    EXPECT_EQ(label.right, 150);
    LVHITTESTINFO hit;
    // x 40 lies inside the icon's 32..48 span, so the hit reports the icon rather than the label.
    hit.pt = CPoint(40, icon.top + 2);
    EXPECT_EQ(list.SubItemHitTest(&hit), 3);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    hit.pt = Cell(3, 1);
    list.SubItemHitTest(&hit);
    EXPECT_EQ(hit.iSubItem, 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    // Scrolling by rows; a row below the page is brought into view.
    EXPECT_EQ(list.GetTopIndex(), 0);
    // After scrolling row 29 into view it is the last fully visible row: top index plus rows per
    // page minus one equals 29.
    ASSERT_TRUE(list.EnsureVisible(29, FALSE));
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetTopIndex() + list.GetCountPerPage() - 1, 29);
    hit.pt = CPoint(5, 1);
    // A point near the top of the client area now hits the first visible row, not row 0, so hit
    // tests follow the scroll position.
    EXPECT_EQ(list.SubItemHitTest(&hit), list.GetTopIndex());
    list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    // Autosizing fits the widest value text, so the column becomes wider than a bare 12 pixels.
    EXPECT_GT(list.GetColumnWidth(1), 12);
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
    EXPECT_TRUE(list.DeleteColumn(0));
    // Deleting column 0 shifts the values into index 0, so row 5 now reads "50" (5 * 10).
    EXPECT_EQ(list.GetItemText(5, 0), "50");
}

TEST_F(TreeGridTest, PaintsOnlyVisibleRowsAndNotWhileRedrawIsOff) {
    CImageDC dc(400, 200);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // Only the 400x200 area is painted, so rows lying below it must never reach DrawItem.
    list.PaintRows(&dc, CRect(0, 0, 400, 200));
    ASSERT_FALSE(list.drawn.empty());
    EXPECT_EQ(list.drawn.front(), 0);
    EXPECT_LT(list.drawn.size(), 30u) << "rows below the area are not drawn";
    // Row 0 fills the area from its top, so a point two pixels into row 1 must show the blue of a
    // selected row.
    EXPECT_EQ(dc.GetPixel(2, list.GetRowHeight() + 2), RGB(0, 0, 200)) << "selection shown always";
    // A picture through a recording device is an image primitive, clipped and blended on request.
    CGridImageList images;
    images.Create(16, 16);
    images.AddPainted(1, [](CDC& d, int) { d.FillSolidRect(CRect(0, 0, 16, 16), RGB(0, 200, 0)); });
    CRecordingDC rec;
    // Drawing picture 0 at (3, 4) limited to 10 pixels wide gives the rectangle 3,4 to 13,20: 10
    // wide and the picture's full 16 high.
    EXPECT_TRUE(images.Draw(&rec, 0, CPoint(3, 4), 10, TRUE));
    ASSERT_EQ(rec.Ops().size(), 1u);
    EXPECT_EQ(rec.Ops()[0].kind, "image");
    EXPECT_EQ(rec.Ops()[0].rect, CRect(3, 4, 13, 20));
    // Index 5 does not exist in a list holding one picture, so Draw reports failure.
    EXPECT_FALSE(images.Draw(&rec, 5, CPoint(0, 0)));
    testsupport::Screenshot(parent, "grid-list");
}

TEST_F(TreeGridTest, CellEditReportsCharactersAndFocusLossOnce) {
    struct Edit : CGridInPlaceEdit {
        // Return ends the edit by calling OnKillFocus itself, the same path a real loss of focus
        // takes.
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
    // The edit starts with the text "ab" and takes id 4660, the id that is looked up after it has
    // gone.
    ASSERT_TRUE(edit->Create(&list, CRect(10, 10, 100, 30), 4660, LVCFMT_LEFT, "ab"));
    edit->UserChar('c');
    // The typed 'c' lands before "ab", which shows that the caret starts at position 0 and not at
    // the end.
    EXPECT_EQ(edit->GetWindowText(), "cab") << "the caret starts at the beginning";
    edit->UserChar(VK_RETURN);
    EXPECT_EQ(edit->kills, 1);
    // A focus loss that arrives after Close must not call OnKillFocus again, so the count stays at
    // one.
    edit->OnFocusChanged(FALSE); // focus lost while closing: no second report
    EXPECT_EQ(edit->kills, 1);
    EXPECT_EQ(edit->chars, (std::vector<UINT>{'c', VK_RETURN}));
    // The edit was made with new and is never deleted here; its own destruction is deferred until
    // pending events are processed.
    platform::ui::ProcessPendingEvents(); // the edit destroys and deletes itself
    EXPECT_EQ(list.GetDlgItem(4660), nullptr);
}

TEST_F(TreeGridTest, PopupMenuTrackerAnswersInTests) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 501, "One");
    // The replacement tracker answers without showing a menu: it returns the first item's id only
    // when the point has x 7, otherwise 0 as if the menu were cancelled.
    SetPopupMenuTracker([](CMenu& m, CPoint p) { return p.x == 7 ? m.GetMenuItemID(0) : 0u; });
    EXPECT_EQ(TrackPopupMenuAt(menu, &list, CPoint(7, 1)), 501u);
    EXPECT_EQ(TrackPopupMenuAt(menu, &list, CPoint(8, 1)), 0u);
    // Clearing the tracker keeps the stub from answering for later code that tracks menus.
    SetPopupMenuTracker(nullptr);
}

// The last image primitive of a painting of the rows, or an empty rectangle.
CRect LastImage(List& list) {
    CRecordingDC rec;
    list.PaintRows(&rec, CRect(0, 0, 400, 200));
    // The operations are searched backwards because the drag picture is drawn after, and therefore
    // over, the rows.
    for (auto op = rec.Ops().rbegin(); op != rec.Ops().rend(); ++op)
        if (op->kind == "image") return op->rect;
    return CRect();
}

TEST_F(TreeGridTest, DragPictureFollowsThePointOverTheRowsUntilItLeaves) {
    CGridImageList images;
    // Two 60x18 pictures, so index 1 exists and index 2 does not.
    images.Create(60, 18);
    images.AddPainted(2, [](CDC& d, int i) { d.FillSolidRect(CRect(0, 0, 60, 18), RGB(0, 0, i * 200)); });
    EXPECT_FALSE(list.DragEnter(images, 2, CPoint(0, 0), CPoint(10, 10))) << "no such picture";
    EXPECT_TRUE(LastImage(list).IsRectEmpty());
    // Hot spot (5, 4) at point (30, 40) places the picture at 25,36 to 85,54: the point minus the
    // hot spot, extended by the 60x18 picture size.
    ASSERT_TRUE(list.DragEnter(images, 1, CPoint(5, 4), CPoint(30, 40)));
    // Remaking the caller's list at 8x8 leaves the dragged rectangle at 60x18, which shows the
    // list copied the picture when the drag began.
    images.Create(8, 8); // the list drags its own copy
    EXPECT_EQ(list.GetDragPictureRect(), CRect(25, 36, 85, 54));
    EXPECT_EQ(LastImage(list), CRect(25, 36, 85, 54)) << "drawn after (over) the rows";
    list.DragMove(CPoint(100, 120));
    // Moving to (100, 120) keeps the hot-spot offset: 95,116 to 155,134.
    EXPECT_EQ(LastImage(list), CRect(95, 116, 155, 134));
    list.DragShowNolock(FALSE);
    EXPECT_TRUE(LastImage(list).IsRectEmpty());
    // The position still follows moves while the picture is hidden, so it reappears at 45,56
    // instead of at its last shown place.
    list.DragMove(CPoint(50, 60)); // moves while hidden
    list.DragShowNolock(TRUE);
    EXPECT_EQ(LastImage(list), CRect(45, 56, 105, 74));
    list.DragLeave();
    // Leaving ends the drag; the picture is no longer painted and its rectangle is empty.
    EXPECT_TRUE(LastImage(list).IsRectEmpty());
    EXPECT_TRUE(list.GetDragPictureRect().IsRectEmpty());
    list.DragMove(CPoint(1, 1)); // nothing to move
    EXPECT_TRUE(LastImage(list).IsRectEmpty());
}

TEST_F(TreeGridTest, HeldKeysAreKnownUntilReleasedOrTheFocusLeaves) {
    list.UserKeyDown(VK_ESCAPE);
    EXPECT_TRUE(list.IsKeyDown(VK_ESCAPE));
    EXPECT_FALSE(list.IsKeyDown(VK_RETURN));
    // Pressing and holding a key still sends LVN_KEYDOWN to the parent, like any key press.
    EXPECT_EQ(parent.codes.back(), LVN_KEYDOWN) << "a held key is also pressed";
    list.UserKeyUp(VK_ESCAPE);
    EXPECT_FALSE(list.IsKeyDown(VK_ESCAPE));
    list.UserKeyDown(VK_RETURN);
    // Forgetting drops every held key at once, as when the focus leaves the list, so no key stays
    // marked down without a release.
    list.ForgetHeldKeys();
    EXPECT_FALSE(list.IsKeyDown(VK_RETURN));
}

TEST_F(TreeGridTest, DividerDragEndsWithEndTrackFromHeaderIdZero) {
    // A resize made through the list reports a single HDN_ENDTRACK whose sender is the list itself
    // and whose id is 0, with the column index and new width 140.
    list.UserResizeColumn(1, 140);
    ASSERT_EQ(parent.endTracks.size(), 1u);
    EXPECT_EQ(parent.endTracks[0].hdr.idFrom, 0u);
    EXPECT_EQ(parent.endTracks[0].hdr.hwndFrom, &list);
    EXPECT_EQ(parent.endTracks[0].iItem, 1);
    EXPECT_EQ(parent.endTracks[0].cxy, 140);
    EXPECT_EQ(list.GetColumnWidth(1), 140);
    // Through the header itself: a click on a caption tells nothing, a divider
    // dragged tells once, at the release.
    auto* header = list.GetSafeHwnd()->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    QWidget* area = header->viewport();
    // Builds and sends a mouse event halfway down the header; presses and releases name the left
    // button as the one changing, while moves name none and only report the held buttons.
    auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF local(x, header->height() / 2);
        QMouseEvent e(type, local, area->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &e);
    };
    // x 60 lies inside column 0's caption, well away from its divider at 150, so the press and
    // release are a plain click and report no end of tracking.
    send(QEvent::MouseButtonPress, 60, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 60, Qt::NoButton);
    EXPECT_EQ(parent.endTracks.size(), 1u);
    // Pressing at 149 grabs the divider between column 0 (150 wide) and column 1, so the moves
    // that follow widen column 0.
    send(QEvent::MouseButtonPress, 149, Qt::LeftButton);
    send(QEvent::MouseMove, 170, Qt::LeftButton);
    send(QEvent::MouseMove, 190, Qt::LeftButton);
    EXPECT_EQ(parent.endTracks.size(), 1u) << "nothing while the divider moves";
    send(QEvent::MouseButtonRelease, 190, Qt::NoButton);
    ASSERT_EQ(parent.endTracks.size(), 2u);
    EXPECT_EQ(parent.endTracks[1].iItem, 0);
    EXPECT_GT(list.GetColumnWidth(0), 150);
    // The width reported at release equals the column's final width after the drag.
    EXPECT_EQ(parent.endTracks[1].cxy, list.GetColumnWidth(0));
}

} // namespace
