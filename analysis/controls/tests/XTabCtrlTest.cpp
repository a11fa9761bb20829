/*
 * Tests the owner-drawn tab strip: a closable tab's text gets four leading blanks, per-tab flags
 * move with insertion and deletion, hovering a cross is picked up by a polling timer, a click on
 * the cross selects the tab and then posts a close message, and the cross and text are drawn in
 * different colours. The fixture builds the control on a recording parent and inserts tab 0 as
 * non-closable and tabs 1 and 2 as closable, according to the last argument of InsertItem. The
 * tests send WM_TIMER themselves, so no test has to wait for the poll.
 */
#include <gtest/gtest.h>

#include "analysis/controls/XTabCtrl.h"
#include "analysis/controls/tests/ControlsTestSupport.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/drawing/Dc.h"
#include "tests/support/UiOutput.h"

using trelvo::CTrelvoGlobals;
using trelvo::CXTabCtrl;

namespace {

constexpr UINT kTabId = 1200;

// RegisterWindowMessage gives the same id for the same name within a session, so these calls
// return the ids that the parent is told to record.
UINT CloseMsg() {
    return RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCloseTab);
}
UINT ChangeMsg() {
    return RegisterWindowMessageA(CTrelvoGlobals::kMsgXTabCtrlCambiatoTab);
}

class XTabCtrlTest : public ::testing::Test {
protected:
    // Events are flushed after setup, so each test sees only what it causes itself; the asserts in
    // the tests count on the parent's record being empty here.
    void SetUp() override {
        ASSERT_TRUE(tabs.Create(0, CRect(4, 4, 410, 30), &parent, kTabId));
        EXPECT_EQ(tabs.InsertItem(0, "Run compare", 0), 0);
        EXPECT_EQ(tabs.InsertItem(1, "1-1 - Morning test", 1), 1);
        EXPECT_EQ(tabs.InsertItem(2, "2-3 - Afternoon", 1), 2);
        tabs.SetCurSel(0);
        platform::ui::ProcessPendingEvents();
    }
    // The EXPECT fails the test when the tab has no close zone, but the centre of the unset
    // rectangle is still returned.
    CPoint CloseZoneCentre(int tab) {
        CRect zone;
        EXPECT_TRUE(tabs.GetCloseZone(tab, &zone));
        return zone.CenterPoint();
    }
    // Members are built in declaration order, so the parent window exists before SetUp creates the
    // control on it. It records the two registered messages listed here and the notifications.
    controlstest::CRecordingParent parent{{CloseMsg(), ChangeMsg()}};
    CXTabCtrl tabs;
};

TEST_F(XTabCtrlTest, ClosableTabsCarryThePrefixAndFlagsFollowInsertionAndDeletion) {
    EXPECT_EQ(tabs.GetStyle() & TCS_OWNERDRAWFIXED, TCS_OWNERDRAWFIXED);
    EXPECT_EQ(tabs.GetItemText(0), "Run compare");
    // A closable tab stores its text after four blanks; tab 0 was inserted as non-closable and
    // keeps its text as given.
    EXPECT_EQ(tabs.GetItemText(1), "    1-1 - Morning test");
    // SetItem takes the text without the blanks and adds them again.
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = "1-1 - Renamed";
    EXPECT_TRUE(tabs.SetItem(1, &item));
    EXPECT_EQ(tabs.GetItemText(1), "    1-1 - Renamed");
    // The same call on the non-closable tab 0 stores the text as given.
    item.pszText = "Compare";
    EXPECT_TRUE(tabs.SetItem(0, &item));
    EXPECT_EQ(tabs.GetItemText(0), "Compare");

    // A tab inserted in the middle takes its flags with it.
    EXPECT_EQ(tabs.InsertItem(1, "plain", 0), 1);
    // Inserting at index 1 moves the former tab 1 and its closable flag to index 2; deleting it
    // moves both back.
    EXPECT_FALSE(tabs.IsTabClosable(1));
    EXPECT_TRUE(tabs.IsTabClosable(2));
    EXPECT_TRUE(tabs.DeleteItem(1));
    EXPECT_TRUE(tabs.IsTabClosable(1));
    EXPECT_EQ(tabs.GetItemText(1), "    1-1 - Renamed");
    EXPECT_TRUE(tabs.IsTabEnabled(2));
    EXPECT_FALSE(tabs.IsTabEnabled(3)); // past the flags
    EXPECT_FALSE(tabs.IsTabEnabled(-1));

    // Without close mode nothing gets the prefix.
    tabs.m_closeMode = 0;
    EXPECT_EQ(tabs.InsertItem(3, "3-1 - Evening", 1), 3);
    EXPECT_EQ(tabs.GetItemText(3), "3-1 - Evening");

    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetItemCount(), 0);
    EXPECT_FALSE(tabs.IsTabEnabled(0));
    EXPECT_TRUE(parent.received.empty()); // changes made by the program tell nobody
}

// The mouse move only starts the poll timer. The hover state is updated when WM_TIMER arrives,
// which is why the test sends it directly.
TEST_F(XTabCtrlTest, ClickOnTheCrossOfAnotherTabSelectsItAndThenPostsItsClose) {
    platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, CloseZoneCentre(2));
    EXPECT_TRUE(tabs.HasTimer(CXTabCtrl::kPollTimer));
    tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    EXPECT_EQ(tabs.GetCloseHoverTab(), 2);
    EXPECT_EQ(tabs.GetHoverTab(), 2);

    // The click is on tab 2 while tab 0 is selected, so it must first select tab 2.
    platform::ui::SimulateClick(&tabs, CloseZoneCentre(2));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    // Selection notifications reach the parent; the click stays with the control.
    EXPECT_EQ(parent.NotifyCodes(), (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(parent.Of(ChangeMsg()), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
    EXPECT_TRUE(parent.Of(CloseMsg()).empty()); // posted, not sent
    // Dispatching the posted events delivers the close message with the tab index as wParam.
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(parent.Of(CloseMsg()), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
    // The close message comes after the change message.
    ASSERT_GE(parent.received.size(), 2u);
    EXPECT_EQ(parent.received.back().message, CloseMsg());
}

TEST_F(XTabCtrlTest, RightEndOfANonClosableTabOrTheMiddleOfAClosableOnePostsNothing) {
    struct Case {
        const char* name;
        int tab;
        bool closeZone;
    } cases[] = {{"non-closable tab, right 12 pixels", 0, true}, {"closable tab, its middle", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is cleared for each case, so each check sees only that case's messages.
        parent.received.clear();
        CRect r;
        ASSERT_TRUE(tabs.GetItemRect(c.tab, &r));
        // GetCloseZone also answers for the non-closable tab 0, so the click lands where a cross
        // would be; tab 1 is clicked in its middle, away from its zone.
        const CPoint at = c.closeZone ? CloseZoneCentre(c.tab) : r.CenterPoint();
        platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, at);
        platform::ui::SimulateClick(&tabs, at);
        platform::ui::ProcessPendingEvents();
        // Tab 0 was already selected and tab 1 becomes selected; in neither case does a close
        // message follow.
        EXPECT_EQ(tabs.GetCurSel(), c.tab);
        EXPECT_TRUE(parent.Of(CloseMsg()).empty());
    }
}

TEST_F(XTabCtrlTest, LeavingTheStripTurnsTheCrossGreyAtTheNextPoll) {
    platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, CloseZoneCentre(1));
    tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    EXPECT_EQ(tabs.GetCloseHoverTab(), 1);
    // The cursor goes elsewhere without a move over the strip: the poll sees it.
    platform::ui::SimulateMouse(&parent, WM_MOUSEMOVE, CPoint(300, 180));
    // A move over the parent does not reach the control, so its hover state stays the same until
    // the next poll.
    EXPECT_EQ(tabs.GetCloseHoverTab(), 1);
    tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    EXPECT_EQ(tabs.GetCloseHoverTab(), -1);
    EXPECT_EQ(tabs.GetHoverTab(), -1);
    EXPECT_TRUE(tabs.HasTimer(CXTabCtrl::kPollTimer)); // it polls on
    // The poll keeps running at its fixed period after the cursor leaves the strip.
    EXPECT_EQ(tabs.GetTimerElapse(CXTabCtrl::kPollTimer), CXTabCtrl::kPollMs);
}

// The cross and the text colours of one tab, drawn on a recording device.
TEST_F(XTabCtrlTest, DrawsTheCrossGreyOrHotAndTheHotSelectedTextRed) {
    // A fixed item rectangle from x 100 to 200 and y 0 to 24 lets the expected cross position be
    // checked against known numbers.
    auto draw = [&](int tab) {
        CRecordingDC dc;
        DRAWITEMSTRUCT dis;
        dis.itemID = static_cast<UINT>(tab);
        dis.pDC = &dc;
        dis.rcItem = CRect(100, 0, 200, 24);
        tabs.DrawItem(&dis);
        std::vector<CRecordingDC::Op> ops = dc.Ops();
        return ops;
    };
    auto polylines = [](const std::vector<CRecordingDC::Op>& ops) {
        std::vector<CRecordingDC::Op> out;
        for (const auto& op : ops)
            if (op.kind == "polyline") out.push_back(op);
        return out;
    };
    // Not hovered: grey outline and light-grey inner line at (right - 13, top + edge).
    auto ops = draw(1);
    auto lines = polylines(ops);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].penColor, RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(lines[1].penColor, RGB(0xC0, 0xC0, 0xC0));
    // With rcItem.right at 200 and top at 0, the first outline point is (188, 3).
    EXPECT_EQ(lines[0].points.front(), CPoint(200 - 13 + 1, 2 + 1));
    EXPECT_EQ(lines[0].points.size(), 19u);
    EXPECT_EQ(lines[1].points.size(), 15u);
    // A non-closable tab has no cross.
    EXPECT_TRUE(polylines(draw(0)).empty());

    // Hovering the cross of the selected tab: black and red cross, red text.
    tabs.SetCurSel(1);
    platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, CloseZoneCentre(1));
    tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    ops = draw(1);
    lines = polylines(ops);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].penColor, RGB(0, 0, 0));
    EXPECT_EQ(lines[1].penColor, RGB(0xFF, 0, 0));
    bool redText = false;
    // Only the last drawtext operation decides the result, since each one overwrites redText.
    for (const auto& op : ops)
        if (op.kind == "drawtext")
            redText = op.textColor == RGB(0xFF, 0, 0) && op.text == "    1-1 - Morning test";
    EXPECT_TRUE(redText);

    // The saved picture shows tab 0 selected and the cross of tab 2 hovered; the EXPECT requires
    // the file to be written.
    tabs.SetCurSel(0);
    platform::ui::SimulateMouse(&tabs, WM_MOUSEMOVE, CloseZoneCentre(2));
    tabs.SendMessage(WM_TIMER, CXTabCtrl::kPollTimer);
    EXPECT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/XTabCtrl.png"));
}

} // namespace
