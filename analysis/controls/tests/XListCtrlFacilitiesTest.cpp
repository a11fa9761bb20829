// The extended list's facilities no list of the program uses: combo cells
// with their drop-down list, cell tips, cell pictures, push-button cells,
// border lines, disabled rows, header check boxes and turned header texts.
// Screenshots of a list showing them all go to ui-output/.
#include <gtest/gtest.h>

#include "analysis/controls/XComboList.h"
#include "analysis/controls/XListCtrl.h"
#include "analysis/controls/tests/ControlsTestSupport.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Input.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/UiOutput.h"

using trelvo::CTrelvoGlobals;
using trelvo::CXComboList;
using trelvo::CXListCtrl;
using Op = CRecordingDC::Op;

namespace {

// Filters a recorded drawing to one kind of operation, such as "fill", "line", "drawtext", "text"
// or "image", keeping their order.
std::vector<Op> OpsOf(const std::vector<Op>& ops, const char* kind) {
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

// Five choices, so a combo showing 3 rows needs a scroll bar.
const std::vector<std::string> kChoices = {"Generic testing", "Qualifying", "Warm-up", "Heat race", "Race"};

class XListFacilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is a 5-column report list of 4 rows; column 1 holds check boxes, off in rows
        // 0 and 2 and on in rows 1 and 3, and column 4 holds a note.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(4, 4, 516, 276),
                                &parent, 1300));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertColumn(0, "Lap", LVCFMT_LEFT, 70);
        list.InsertColumn(1, "All", LVCFMT_CENTER, 70);
        list.InsertColumn(2, "Event", LVCFMT_LEFT, 130);
        list.InsertColumn(3, "Action", LVCFMT_CENTER, 90);
        list.InsertColumn(4, "Note", LVCFMT_LEFT, 130);
        for (int r = 0; r < 4; ++r) {
            list.InsertItem(r, "Lap " + std::to_string(r + 1));
            list.SetCheckbox(r, 1, r % 2);
            list.SetItemText(r, 4, "note " + std::to_string(r + 1));
        }
        parent.ShowWindow(SW_SHOW);
    }
    // Paints one cell into a recording DC and returns the operations, so colours and rectangles
    // can be checked without a screen.
    std::vector<Op> Paint(int row, int column, CRect rect = CRect(0, 0, 120, 18)) {
        CRecordingDC dc;
        list.PaintCell(dc, row, column, rect);
        return dc.Ops();
    }
    // Runs the list's pending drop-down timer as its 50 ms would.
    void RunComboTimers() {
        // Each drop-down timer that is set is checked for the shared interval and then fired
        // directly.
        for (UINT_PTR id : {trelvo::kComboFollowTimer, trelvo::kComboCancelTimer, trelvo::kComboEndTimer})
            if (list.HasTimer(id)) {
                EXPECT_EQ(list.GetTimerElapse(id), trelvo::kComboTimerMs);
                list.OnTimer(id);
            }
    }
    std::vector<std::pair<WPARAM, LPARAM>> Selections() const {
        return parent.Of(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlComboSelection));
    }
    // Records the button, check-box and combo-selection messages the list sends to its parent.
    controlstest::CRecordingParent parent{{RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown),
                                           RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlCheckboxClicked),
                                           RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlComboSelection)},
                                          CRect(0, 0, 520, 280)};
    CXListCtrl list;
};

TEST_F(XListFacilitiesTest, ComboCellsOpenTheirListAndTakeOrDropTheChoice) {
    // Column 5 does not exist in a 5-column list, so the call fails.
    EXPECT_FALSE(list.SetComboBox(0, 5, TRUE, &kChoices));
    // The last two arguments are 3 visible rows and choice 4, "Race", which the cell shows because
    // it was empty.
    ASSERT_TRUE(list.SetComboBox(1, 2, TRUE, &kChoices, 3, 4));
    EXPECT_EQ(list.GetItemText(1, 2), "Race") << "an empty cell shows the initial choice";
    EXPECT_TRUE(list.IsComboCell(1, 2));

    struct Step {
        const char* what;
        std::vector<UINT> keys; // keys pressed in the open list, then the timers run
        std::string text;       // the cell's text afterwards
        std::size_t selections; // "WM_XLISTCTRL_COMBO_SELECTION" told so far
    };
    // Each step opens the list by a click, presses keys, runs the timers and checks the text and
    // the count of selection messages; text and count carry over between steps. Only Return onto a
    // different choice counts: Return on "Race" and Escape after following the keys add nothing.
    const Step steps[] = {
        {"Enter on the same choice changes nothing", {VK_RETURN}, "Race", 0},
        {"Home then Enter takes the first", {VK_HOME, VK_RETURN}, "Generic testing", 1},
        {"a letter finds the next choice with it", {'W', VK_RETURN}, "Warm-up", 2},
        {"Escape brings the earlier text back", {VK_DOWN, VK_DOWN, VK_ESCAPE}, "Warm-up", 2},
        {"keys past the end stay on the last", {VK_NEXT, VK_NEXT, VK_DOWN, VK_RETURN}, "Race", 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        list.ClickCell(1, 2);
        CXComboList* combo = list.GetOpenCombo();
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(list.GetCell(1, 2)->bComboOpen);
        EXPECT_EQ(combo->GetText(combo->GetCurSel()), list.GetItemText(1, 2)) << "the cell's text is chosen";
        EXPECT_EQ(combo->GetVisibleRows(), 3);
        for (UINT key : step.keys) {
            combo->OnWindowKey(key);
            if (key != VK_RETURN && key != VK_ESCAPE) {
                RunComboTimers(); // the cell follows the keys at once
                EXPECT_EQ(list.GetItemText(1, 2), combo->GetText(combo->GetCurSel()));
            }
        }
        // Return and Escape take effect only when the timers run, which also closes the list.
        RunComboTimers();
        EXPECT_EQ(list.GetOpenCombo(), nullptr);
        EXPECT_FALSE(list.GetCell(1, 2)->bComboOpen);
        EXPECT_EQ(list.GetItemText(1, 2), step.text);
        EXPECT_EQ(Selections().size(), step.selections);
    }
    ASSERT_FALSE(Selections().empty());
    // The selection message carries the cell as row 1 in wParam and column 2 in lParam.
    EXPECT_EQ(Selections().back(), (std::pair<WPARAM, LPARAM>{1, 2}));

    // A click on a choice takes it; a press elsewhere in the list closes unchanged.
    list.ClickCell(1, 2);
    CXComboList* combo = list.GetOpenCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->HasScrollBar());
    // y = 1 + one row height + 4 lies in the second shown row; with "Race" last and shown at the
    // bottom, that row is "Heat race".
    platform::ui::SimulateClick(combo, CPoint(20, 1 + CXComboList::kItemHeight + 4)); // the second shown
    RunComboTimers();
    EXPECT_EQ(list.GetItemText(1, 2), "Heat race");
    list.ClickCell(1, 2);
    ASSERT_NE(list.GetOpenCombo(), nullptr);
    // A click on another cell closes the open list without taking a choice.
    list.ClickCell(3, 4);
    EXPECT_EQ(list.GetOpenCombo(), nullptr);
    EXPECT_EQ(list.GetItemText(1, 2), "Heat race");
    // Turned off, the cell is a text cell and a click opens nothing.
    list.SetComboBox(1, 2, FALSE);
    list.ClickCell(1, 2);
    EXPECT_EQ(list.GetOpenCombo(), nullptr);
}

TEST_F(XListFacilitiesTest, TheComboRendererDrawsOnlyOnASelectedRow) {
    list.SetComboBox(2, 2, TRUE, &kChoices);
    // The drop-down button is an 18 px square fill in the button-face colour at the right end of
    // the 120 x 18 cell, from x 102.
    auto hasButton = [this] {
        for (const Op& op : OpsOf(Paint(2, 2), "fill"))
            if (op.rect == CRect(102, 0, 120, 18) && op.fillColor == GetSysColor(COLOR_BTNFACE)) return true;
        return false;
    };
    EXPECT_FALSE(hasButton());
    // The button is drawn only once row 2 is selected.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(hasButton());
    const auto texts = OpsOf(Paint(2, 2), "drawtext");
    ASSERT_EQ(texts.size(), 1u);
    // With no initial choice given, the cell shows the first choice.
    EXPECT_EQ(texts[0].text, "Generic testing");
    EXPECT_LE(texts[0].rect.right, 102) << "the text keeps clear of the button";
}

TEST_F(XListFacilitiesTest, DropDownListKeysMouseScrollingAndFocus) {
    // A separate recording window is the drop-down's owner, counting the four notifications it
    // sends.
    controlstest::CRecordingParent owner{{RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListVkReturn),
                                          RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListVkEscape),
                                          RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListKeyDown),
                                          RegisterWindowMessageA(CTrelvoGlobals::kMsgXComboListLButtonUp)},
                                         CRect(0, 0, 200, 200)};
    std::vector<std::string> items;
    for (const char* t : {"Apple", "Banana", "Cherry", "Date", "Elder", "Fig", "Grape", "Avocado"})
        items.push_back(t);
    CXComboList combo(&owner);
    // Eight items with three shown: the height is 3 rows plus 2 px.
    ASSERT_TRUE(combo.Create(&owner, CRect(0, 0, 120, CXComboList::HeightFor(8, 3)), 1, items, 3));
    EXPECT_EQ(CXComboList::HeightFor(8, 3), 3 * CXComboList::kItemHeight + 2);
    // Fewer items than rows asked for size the list to the items: 2 rows, not 10.
    EXPECT_EQ(CXComboList::HeightFor(2, 10), 2 * CXComboList::kItemHeight + 2);
    auto count = [&owner](const char* name) { return owner.Of(RegisterWindowMessageA(name)).size(); };
    struct Case {
        UINT key;
        int selection, top;
        std::size_t keyDowns; // after the key
    };
    // Each case is a key, then the selection, the top row and the key-down count after it; with 3
    // rows shown the top follows the selection. A key that moves nothing sends nothing: Down at
    // the end, 'Z' with no such initial, Up at the start. 'A' from Avocado wraps to Apple, then
    // jumps back to Avocado; a page is 3 rows, as in 1 to 4 and 7 to 4.
    const Case cases[] = {
        {VK_DOWN, 0, 0, 1},  {VK_DOWN, 1, 0, 2}, {VK_NEXT, 4, 2, 3}, {VK_END, 7, 5, 4},
        {VK_DOWN, 7, 5, 4},  {'A', 0, 0, 5},     {'A', 7, 5, 6},     {'Z', 7, 5, 6},
        {VK_PRIOR, 4, 4, 7}, {VK_HOME, 0, 0, 8}, {VK_UP, 0, 0, 8},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(combo.OnWindowKey(c.key));
        EXPECT_EQ(combo.GetCurSel(), c.selection) << c.key;
        EXPECT_EQ(combo.GetTopIndex(), c.top) << c.key;
        EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListKeyDown), c.keyDowns) << c.key;
    }
    // A key the list does not handle returns false.
    EXPECT_FALSE(combo.OnWindowKey(VK_LEFT));
    combo.OnWindowKey(VK_RETURN);
    combo.OnWindowKey(VK_ESCAPE);
    EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListVkReturn), 1u);
    EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListVkEscape), 1u);
    // The scroll bar: the down arrow steps, the track below the thumb pages.
    const int right = 120 - 1 - CXComboList::kScrollWidth / 2;
    // Near the bottom is the down arrow: one row, top 0 to 1.
    platform::ui::SimulateClick(&combo, CPoint(right, CXComboList::HeightFor(8, 3) - 4));
    EXPECT_EQ(combo.GetTopIndex(), 1);
    // Just above the arrow is the track below the thumb: one page of 3, top 1 to 4.
    platform::ui::SimulateClick(&combo, CPoint(right, CXComboList::HeightFor(8, 3) - CXComboList::kScrollWidth - 2));
    EXPECT_EQ(combo.GetTopIndex(), 4);
    EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListLButtonUp), 0u) << "the scroll bar chooses nothing";
    // A click on a text chooses it and tells the press and the release.
    platform::ui::SimulateClick(&combo, CPoint(10, 1 + CXComboList::kItemHeight + 3));
    EXPECT_EQ(combo.GetCurSel(), 5);
    EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListLButtonUp), 2u);
    // From the third loss of the focus on, the list asks to close.
    for (int loss = 1; loss <= 4; ++loss) {
        combo.OnFocusChanged(TRUE);
        combo.OnFocusChanged(FALSE);
        // Losses 1 and 2 send nothing; losses 3 and 4 each add one Escape to the 1 sent earlier.
        EXPECT_EQ(count(CTrelvoGlobals::kMsgXComboListVkEscape), 1u + (loss >= 3 ? loss - 2 : 0)) << loss;
    }
    // Its picture: the texts shown, the selection highlighted, a scroll bar.
    CRecordingDC dc;
    combo.Paint(dc, CRect(0, 0, 120, CXComboList::HeightFor(8, 3)));
    std::vector<std::string> shown;
    for (const Op& op : OpsOf(dc.Ops(), "drawtext")) shown.push_back(op.text);
    // Top index 4 shows items 4 to 6.
    EXPECT_EQ(shown, (std::vector<std::string>{"Elder", "Fig", "Grape"}));
    bool highlight = false;
    for (const Op& op : OpsOf(dc.Ops(), "fill"))
        highlight = highlight || (op.fillColor == GetSysColor(COLOR_HIGHLIGHT) && op.rect.top == 1 + CXComboList::kItemHeight);
    EXPECT_TRUE(highlight);
}

TEST_F(XListFacilitiesTest, TipsPicturesButtonsBordersAndDisabledRows) {
    // Tips: the cell under a point, and the list's tip while the mouse rests there.
    ASSERT_TRUE(list.SetItemToolTipText(2, 4, "Rain from lap 3"));
    EXPECT_FALSE(list.SetItemToolTipText(9, 0, "x"));
    CRect cell;
    ASSERT_TRUE(list.GetCellRect(2, 4, LVIR_BOUNDS, &cell));
    std::string tip;
    // The tool index is row times column count plus column: 2 * 5 + 4 = 14.
    const int index = list.OnToolHitTest(cell.CenterPoint(), &tip);
    EXPECT_EQ(index, 2 * 5 + 4);
    EXPECT_EQ(tip, "Rain from lap 3");
    EXPECT_EQ(list.OnToolTipText(index), "Rain from lap 3");
    ASSERT_TRUE(list.GetCellRect(1, 4, LVIR_BOUNDS, &cell));
    // A cell without a tip gives -1.
    EXPECT_EQ(list.OnToolHitTest(cell.CenterPoint(), nullptr), -1);
    ASSERT_TRUE(list.GetCellRect(2, 4, LVIR_BOUNDS, &cell));
    platform::ui::SimulateMouse(&list, WM_MOUSEMOVE, cell.CenterPoint());
    EXPECT_EQ(list.GetToolTipText(), "Rain from lap 3");
    ASSERT_TRUE(list.GetCellRect(1, 4, LVIR_BOUNDS, &cell));
    platform::ui::SimulateMouse(&list, WM_MOUSEMOVE, cell.CenterPoint());
    EXPECT_EQ(list.GetToolTipText(), "");

    // Pictures: drawn after the header's spacing, the text after the picture.
    CGridImageList images;
    images.Create(16, 16);
    // Two 16 x 16 pictures: red at index 0, green at index 1.
    images.AddPainted(2, [](CDC& dc, int i) { dc.FillSolidRect(CRect(2, 2, 14, 14), i ? RGB(0, 150, 0) : RGB(200, 0, 0)); });
    ASSERT_TRUE(list.SetItemImage(0, 4, 1));
    EXPECT_EQ(list.GetItemImage(0, 4), 1);
    // A cell without a picture reports -1.
    EXPECT_EQ(list.GetItemImage(0, 3), -1);
    EXPECT_TRUE(OpsOf(Paint(0, 4), "image").empty()) << "no picture list yet";
    // Without a picture list the text starts at x 2.
    EXPECT_EQ(OpsOf(Paint(0, 4), "drawtext").at(0).rect.left, 2);
    list.SetSmallImageList(&images);
    const auto ops = Paint(0, 4);
    ASSERT_EQ(OpsOf(ops, "image").size(), 1u);
    // The picture starts at 6, and the text 2 px after its 16 px width, at 24.
    EXPECT_EQ(OpsOf(ops, "image")[0].rect.left, 6);
    EXPECT_EQ(OpsOf(ops, "drawtext").at(0).rect.left, 6 + 16 + 2);
    list.SetItemImage(0, 4, 7); // no such picture: the text alone
    EXPECT_TRUE(OpsOf(Paint(0, 4), "image").empty());

    // A push button is raised, down while held, and up again on release.
    ASSERT_TRUE(list.SetPushButton(3, 3, TRUE));
    list.SetItemText(3, 3, "Go");
    EXPECT_TRUE(list.GetButtonState(3, 3));
    auto firstLine = [](const std::vector<Op>& o) { return OpsOf(o, "line").at(0).penColor; };
    // The first line drawn sets the bevel: the highlight colour for a raised button.
    EXPECT_EQ(firstLine(Paint(3, 3)), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised: light above and left";
    ASSERT_TRUE(list.GetCellRect(3, 3, LVIR_BOUNDS, &cell));
    platform::ui::SimulateMouse(&list, WM_LBUTTONDOWN, cell.CenterPoint(), MK_LBUTTON);
    // While held, GetButtonState reports false; on release it is true again and the press message
    // carries (row 3, column 3).
    EXPECT_FALSE(list.GetButtonState(3, 3));
    EXPECT_EQ(firstLine(Paint(3, 3)), GetSysColor(COLOR_BTNSHADOW)) << "pressed: shadow above and left";
    platform::ui::SimulateMouse(&list, WM_LBUTTONUP, cell.CenterPoint());
    EXPECT_TRUE(list.GetButtonState(3, 3));
    EXPECT_EQ(parent.Of(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown)).back(), (std::pair<WPARAM, LPARAM>{3, 3}));

    // Border lines along the bottom and the right edge, in the shadow colour.
    EXPECT_FALSE(list.GetBorder(0, 0));
    ASSERT_TRUE(list.SetBorder(0, 0, TRUE));
    EXPECT_TRUE(list.GetBorder(0, 0));
    // The border lines are the bottom edge at y 17 and the right edge at x 69 of a 70 x 18 cell;
    // the right line runs up to y -1.
    const auto lines = OpsOf(Paint(0, 0, CRect(0, 0, 70, 18)), "line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<CPoint>{CPoint(0, 17), CPoint(69, 17)}));
    EXPECT_EQ(lines[1].points, (std::vector<CPoint>{CPoint(69, 17), CPoint(69, -1)}));
    EXPECT_EQ(lines[0].penColor, GetSysColor(COLOR_BTNSHADOW));

    // A disabled row: grey texts, and a press changes nothing and tells nothing.
    EXPECT_TRUE(list.IsRowEnabled(1));
    ASSERT_TRUE(list.EnableRow(1, FALSE));
    EXPECT_FALSE(list.IsRowEnabled(1));
    EXPECT_FALSE(list.EnableRow(8, FALSE));
    EXPECT_EQ(OpsOf(Paint(1, 4), "drawtext").at(0).textColor, GetSysColor(COLOR_GRAYTEXT));
    const std::size_t presses = parent.Of(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown)).size();
    // On the disabled row the check box stays 1 and no press message goes out; once enabled, the
    // same click turns it to 0.
    list.ClickCell(1, 1);
    EXPECT_EQ(list.GetCheckbox(1, 1), 1);
    EXPECT_EQ(parent.Of(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown)).size(), presses);
    list.EnableRow(1, TRUE);
    list.ClickCell(1, 1);
    EXPECT_EQ(list.GetCheckbox(1, 1), 0);
}

TEST_F(XListFacilitiesTest, HeaderCheckBoxFollowsItsColumnAndSetsItOnAClick) {
    EXPECT_EQ(list.GetHeaderCheckedState(1), 0);
    // Column 7 does not exist, and 3 is outside the states 0, 1 and 2.
    EXPECT_FALSE(list.SetHeaderCheckedState(7, 1));
    EXPECT_FALSE(list.SetHeaderCheckedState(1, 3));
    ASSERT_TRUE(list.SetHeaderCheckedState(1, 1));
    auto column = [this] {
        std::vector<int> states;
        for (int r = 0; r < list.GetItemCount(); ++r) states.push_back(list.GetCheckbox(r, 1));
        return states;
    };
    // A click on the header checks the whole column, the next one clears it.
    CRect section;
    ASSERT_TRUE(list.Header().GetItemRect(1, &section));
    platform::ui::SimulateClick(&list.Header(), section.CenterPoint());
    platform::ui::ProcessPendingEvents();
    // State 2 is a box with the whole column checked, 1 a box with the column not all checked, and
    // 0 no box.
    EXPECT_EQ(list.GetHeaderCheckedState(1), 2);
    EXPECT_EQ(column(), (std::vector<int>{1, 1, 1, 1}));
    platform::ui::SimulateClick(&list.Header(), section.CenterPoint());
    platform::ui::ProcessPendingEvents();
    EXPECT_EQ(list.GetHeaderCheckedState(1), 1);
    EXPECT_EQ(column(), (std::vector<int>{0, 0, 0, 0}));
    // The check-box operations keep it in step: all checked gives 2, one off gives 1.
    for (int r = 0; r < 4; ++r) list.SetCheckbox(r, 1, 1);
    EXPECT_EQ(list.GetHeaderCheckedState(1), 2);
    // A click on a checked cell clears it, so the header drops to 1.
    list.ClickCell(2, 1);
    EXPECT_EQ(list.GetHeaderCheckedState(1), 1);
    // A header without a check box ignores clicks on it.
    ASSERT_TRUE(list.Header().GetItemRect(4, &section));
    platform::ui::SimulateClick(&list.Header(), section.CenterPoint());
    EXPECT_EQ(list.GetHeaderCheckedState(4), 0);

    // Its picture: a white box before the text, a mark when checked.
    CRecordingDC dc;
    list.SetHeaderCheckedState(1, 2);
    list.Header().OnDrawSection(&dc, CRect(0, 0, 70, 20), 1);
    const auto fills = OpsOf(dc.Ops(), "fill");
    ASSERT_GE(fills.size(), 2u);
    // The box is 13 px square from x 6, and the text starts 6 px after its right edge, at 25.
    EXPECT_EQ(fills[1].rect, CRect(6, 3, 19, 16));
    EXPECT_EQ(fills[1].fillColor, RGB(255, 255, 255));
    const auto text = OpsOf(dc.Ops(), "drawtext");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].rect.left, 19 + 6);
    std::size_t blackLines = 0;
    for (const Op& op : OpsOf(dc.Ops(), "line")) blackLines += op.penColor == RGB(0, 0, 0);
    // Six black lines make the check mark in state 2.
    EXPECT_EQ(blackLines, 6u) << "the mark";
}

TEST_F(XListFacilitiesTest, VerticalHeaderTextsTurnAndShrinkWhenLong) {
    // With m_bVertical set, section texts are drawn turned by 900 tenths of a degree in Arial, in
    // 0xFF0000 as a COLORREF, that is RGB(0, 0, 255).
    list.Header().m_bVertical = TRUE;
    struct Case {
        int column;
        CRect rect;
        int height;
    };
    list.InsertColumn(5, "Differences previous lap", LVCFMT_CENTER, 40);
    // The short "Lap" keeps height 12; the long added title in its 60 px section drops to 8.
    for (const Case& c : {Case{0, CRect(0, 0, 40, 60), 12}, Case{5, CRect(0, 0, 40, 60), 8}}) {
        CRecordingDC dc;
        list.Header().OnDrawSection(&dc, c.rect, c.column);
        const auto texts = OpsOf(dc.Ops(), "text");
        ASSERT_EQ(texts.size(), 1u) << c.column;
        EXPECT_EQ(texts[0].fontEscapement, 900);
        EXPECT_EQ(texts[0].fontFace, "Arial");
        EXPECT_EQ(texts[0].fontHeight, c.height) << c.column;
        EXPECT_EQ(texts[0].textColor, 0xFF0000u);
        // Turned texts use the plain text operation, never the boxed drawtext.
        EXPECT_TRUE(OpsOf(dc.Ops(), "drawtext").empty());
    }
}

// Sets up every facility at once: pictures in column 4, a header box on column 1, combos in rows 0
// and 2, buttons in column 3, borders in column 0, a disabled row 3 and a selected row 0. Three
// screenshots follow: plain, with row 0's combo open, and with turned headers.
TEST_F(XListFacilitiesTest, Screenshots) {
    CGridImageList images;
    images.Create(16, 16);
    images.AddPainted(2, [](CDC& dc, int i) {
        dc.FillSolidRect(CRect(2, 2, 14, 14), i ? RGB(0, 150, 0) : RGB(200, 0, 0));
    });
    list.SetSmallImageList(&images);
    list.SetItemImage(0, 4, 0);
    list.SetItemImage(1, 4, 1);
    list.SetHeaderCheckedState(1, 1);
    list.SetComboBox(0, 2, TRUE, &kChoices, 4, 1);
    list.SetComboBox(2, 2, TRUE, &kChoices, 4, 3);
    for (int r = 0; r < 4; ++r) {
        list.SetPushButton(r, 3, TRUE, r != 2);
        list.SetItemText(r, 3, "Apply");
        list.SetBorder(r, 0, TRUE);
    }
    list.EnableRow(3, FALSE);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/XListCtrl-facilities.png"));
    list.ClickCell(0, 2);
    ASSERT_NE(list.GetOpenCombo(), nullptr);
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/XListCtrl-combo-open.png"));
    // The combo is closed before the header change so the last screenshot shows no open list.
    list.CloseCombo(FALSE);
    list.Header().m_bVertical = TRUE;
    // Invalidate makes the header repaint with turned texts before the picture is saved.
    list.Header().Invalidate();
    platform::ui::ProcessPendingEvents();
    ASSERT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/XListCtrl-vertical-header.png"));
}

} // namespace
