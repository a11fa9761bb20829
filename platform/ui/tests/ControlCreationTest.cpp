/*
 * Tests for the control-creation helpers. CreatePushButton and CreateDropDownList make a child
 * control under a parent CWnd with the given id, and the parent finds it again through GetDlgItem.
 * User actions on the child reach the handlers the parent registered with OnNotification, while
 * program changes such as SetCurSel send nothing. Both helpers refuse a control that already has a
 * window, and they refuse a null parent. The last two tests cover BringWindowToTop, which changes
 * sibling stacking, and CListCtrl, whose LVS_NOCOLUMNHEADER style hides the table's header.
 */
#include "platform/ui/windows/ControlCreation.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QWidget>

#include "platform/ui/windows/ListCtrl.h"
#include "platform/ui/windows/TreeGrid.h"

namespace {

// A parent that counts its child's clicks.
class CParent : public CWnd {
public:
    // The parent's own window comes first (the rect runs from 0,0 to 100,40). Handlers are keyed
    // by notification code and control id, so only clicks of 1500 and selection changes of 1719
    // are counted.
    CParent() {
        CreateChild(nullptr, CRect(0, 0, 100, 40), 0, FALSE);
        OnNotification(BN_CLICKED, 1500, [this] { ++clicks; });
        OnNotification(CBN_SELCHANGE, 1719, [this] { ++choices; });
    }
    int clicks = 0;
    int choices = 0;
};

TEST(ControlCreation, PushButtonIsAChildWithItsIdAndNotifiesItsParent) {
    CParent parent;
    CButton button;
    ASSERT_TRUE(CreatePushButton(button, "...", &parent, CRect(50, 0, 100, 40), 1500));
    EXPECT_EQ(button.GetDlgCtrlID(), 1500);
    EXPECT_EQ(button.GetWindowText(), "...");
    EXPECT_EQ(button.GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(1500), &button);
    button.Click();
    EXPECT_EQ(parent.clicks, 1);

    // A second create on a control that already has a window gives FALSE, and so does a null
    // parent.
    EXPECT_FALSE(CreatePushButton(button, "again", &parent, CRect(0, 0, 1, 1), 1501)); // has a window
    CButton orphan;
    EXPECT_FALSE(CreatePushButton(orphan, "x", nullptr, CRect(0, 0, 1, 1), 1));
}

TEST(ControlCreation, DropDownListIsAChildWithItsIdAndTellsTheUsersChoice) {
    CParent parent;
    CComboBox combo;
    ASSERT_TRUE(CreateDropDownList(combo, &parent, CRect(0, 10, 90, 32), 1719));
    EXPECT_EQ(combo.GetDlgCtrlID(), 1719);
    EXPECT_EQ(parent.GetDlgItem(1719), &combo);
    CRect r;
    combo.GetClientRect(&r);
    // The client width is the 90 of the rect passed in, from 0 to 90.
    EXPECT_EQ(r.Width(), 90);
    combo.AddString("1-1 - A");
    combo.AddString("1-2 - A");
    combo.SetCurSel(1); // the program's choice tells nothing
    EXPECT_EQ(parent.choices, 0);
    // UserSelect acts as the user: it moves the selection to 0 and sends CBN_SELCHANGE once to the
    // parent's handler for 1719.
    combo.UserSelect(0);
    EXPECT_EQ(parent.choices, 1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_FALSE(CreateDropDownList(combo, &parent, CRect(), 1720)); // has a window
    CComboBox orphan;
    EXPECT_FALSE(CreateDropDownList(orphan, nullptr, CRect(), 1));
}

TEST(ControlCreation, BringWindowToTopRaisesAboveTheSiblings) {
    CParent parent;
    CButton below, above;
    ASSERT_TRUE(CreatePushButton(below, "below", &parent, CRect(0, 0, 50, 20), 1));
    ASSERT_TRUE(CreatePushButton(above, "above", &parent, CRect(0, 0, 50, 20), 2));
    // The later sibling lies on top until the first is raised.
    EXPECT_EQ(CWnd::FromHandle(parent.GetSafeHwnd()->childAt(10, 10)), &above);
    // The point 10,10 lies inside both buttons' 50x20 rects, so childAt names whichever of them is
    // on top.
    BringWindowToTop(below);
    EXPECT_EQ(CWnd::FromHandle(parent.GetSafeHwnd()->childAt(10, 10)), &below);
    CWnd none;
    BringWindowToTop(none); // no window: nothing happens
}

TEST(ControlCreation, ReportListWithoutColumnHeader) {
    CParent parent;
    // The same list is made twice. With plain LVS_REPORT the header shows; with LVS_NOCOLUMNHEADER
    // it is hidden. The list's window is a QTableWidget.
    for (const DWORD style : {DWORD(LVS_REPORT), DWORD(LVS_REPORT | LVS_NOCOLUMNHEADER)}) {
        CListCtrl list;
        ASSERT_TRUE(list.Create(style, CRect(0, 0, 80, 80), &parent, 7));
        auto* table = qobject_cast<QTableWidget*>(list.GetSafeHwnd());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->horizontalHeader()->isHidden(), (style & LVS_NOCOLUMNHEADER) != 0);
    }
}

} // namespace
