// The report list: columns and rows as the platform's list names them, item
// data, cell check boxes toggled by a click, the derived list's click hook
// and the parent's notification.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/ListCtrl.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

// Id carried by the table's controlId property; SubclassDlgItem looks the widget up by it, and the
// parent's NM_CLICK handler listens for it.
constexpr int kListId = 1004;

// Stores each hook call with the check state read inside it, so the test can tell whether the
// toggle came first.
class CCountingList : public CListCtrl {
public:
    std::vector<std::pair<int, int>> clicks;
    std::vector<int> checksSeen;

protected:
    void OnCellClick(int item, int subItem) override {
        clicks.emplace_back(item, subItem);
        checksSeen.push_back(GetCellCheck(item, subItem));
    }
};

class CListParent : public CWnd {
public:
    CListParent() {
        OnNotification(NM_CLICK, kListId, [this] { ++notified; });
    }
    int notified = 0;
};

struct ListFixture {
    CListParent parent;
    CCountingList list;
    // The table gets its id property and a place in the parent before SubclassDlgItem attaches the
    // list to it.
    ListFixture() {
        parent.CreateChild(nullptr, CRect(0, 0, 300, 200), 0, FALSE);
        auto* table = new QTableWidget(parent.GetSafeHwnd());
        table->setProperty("controlId", kListId);
        new QVBoxLayout(parent.GetSafeHwnd());
        parent.GetSafeHwnd()->layout()->addWidget(table);
        EXPECT_TRUE(list.SubclassDlgItem(kListId, &parent));
    }
};

TEST(ListCtrl, ColumnsRowsTextsAndItemData) {
    ListFixture f;
    CListCtrl& list = f.list;
    // InsertColumn returns the index used; an index past the end lands at the end, so 9 becomes 2.
    EXPECT_EQ(list.InsertColumn(0, "", LVCFMT_CENTER, 5), 0);
    EXPECT_EQ(list.InsertColumn(1, "Lap", LVCFMT_CENTER, 20), 1);
    EXPECT_EQ(list.InsertColumn(9, "Time", LVCFMT_RIGHT, 80), 2); // clamped to the end
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(2), 80);
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_CENTER);

    EXPECT_EQ(list.InsertItem(0, "a"), 0);
    // Rows work the same: 5 becomes 1 with one row present, and inserting at 0 pushes the others
    // down, giving c, a, b.
    EXPECT_EQ(list.InsertItem(5, "b"), 1);
    EXPECT_EQ(list.InsertItem(0, "c"), 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "c");
    EXPECT_EQ(list.GetItemText(2, 0), "b");
    // The second argument is the column; row 3 and column 3 lie past the three rows and columns,
    // so those setters return false.
    EXPECT_TRUE(list.SetItemText(2, 2, "01.02.003"));
    EXPECT_EQ(list.GetItemText(2, 2), "01.02.003");
    EXPECT_FALSE(list.SetItemText(3, 0, "x"));
    EXPECT_FALSE(list.SetItemText(0, 3, "x"));
    EXPECT_EQ(list.GetItemText(7, 0), "");
    // Unset item data reads 0, and so does an index outside the rows.
    EXPECT_TRUE(list.SetItemData(1, 0xDEADBEEF));
    EXPECT_EQ(list.GetItemData(1), 0xDEADBEEFu);
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.GetItemData(-1), 0u);

    // Returns the previous style, 0 on a fresh list.
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), "a");
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ListCtrl, CheckBoxCellsToggleOnClickBeforeTheHookRuns) {
    ListFixture f;
    CCountingList& list = f.list;
    list.InsertColumn(0, "", LVCFMT_CENTER, 15);
    list.InsertColumn(1, "", LVCFMT_CENTER, 40);
    list.InsertItem(0, "");
    list.InsertItem(1, "");
    // -1 means the cell has no check box; 0 and 1 are unchecked and checked.
    EXPECT_EQ(list.GetCellCheck(0, 0), -1);
    list.SetCellCheck(0, 0, 1);
    list.SetCellCheck(1, 0, 0);
    EXPECT_EQ(list.GetCellCheck(0, 0), 1);
    EXPECT_EQ(f.parent.notified, 0); // program changes tell nobody

    // A click flips a box, (0,0) from 1 to 0 and (1,0) from 0 to 1; every click in range runs the
    // hook and notifies the parent, box or not.
    list.ClickCell(0, 0);
    list.ClickCell(1, 0);
    list.ClickCell(1, 1); // no box: nothing toggles
    EXPECT_EQ(list.GetCellCheck(0, 0), 0);
    EXPECT_EQ(list.GetCellCheck(1, 0), 1);
    EXPECT_EQ(list.GetCellCheck(1, 1), -1);
    EXPECT_EQ(list.clicks, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(list.checksSeen, (std::vector<int>{0, 1, -1})); // the new state is there for the hook
    EXPECT_EQ(f.parent.notified, 3);
    // The selection mark is the row of the last click inside the rows.
    EXPECT_EQ(list.GetSelectionMark(), 1);

    list.ClickCell(5, 0); // outside the rows
    EXPECT_EQ(list.clicks.size(), 3u);
    // Setting -1 takes the box away again.
    list.SetCellCheck(0, 0, -1);
    EXPECT_EQ(list.GetCellCheck(0, 0), -1);
    // A disabled list ignores the click, so (1,0) stays checked.
    list.EnableWindow(FALSE);
    list.ClickCell(1, 0);
    EXPECT_EQ(list.GetCellCheck(1, 0), 1);
}

TEST(ListCtrl, WithoutAWidgetEverythingFailsQuietly) {
    // Never attached to a widget: each call returns its failure value and ClickCell does nothing.
    CListCtrl list;
    EXPECT_EQ(list.InsertColumn(0, "x"), -1);
    EXPECT_EQ(list.InsertItem(0, "x"), -1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(list.DeleteAllItems());
    EXPECT_EQ(list.GetCellCheck(0, 0), -1);
    list.ClickCell(0, 0);
}

} // namespace
