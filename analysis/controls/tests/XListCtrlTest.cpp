/*
 * Exercises the list control's cell model, its click handling with the messages it sends its
 * parent, and how it paints each cell kind and its header. The fixture builds five columns whose
 * widths and alignments later expectations rely on, inside a parent that records the messages and
 * notifications it receives. Paint draws a single cell into a fresh recording DC, and OpsOf keeps
 * the recorded operations of one kind in drawing order, which is why the tests read fills and
 * texts by index. Clicks are simulated at cell centres taken from GetCellRect.
 */
#include <gtest/gtest.h>

#include "analysis/controls/XListCtrl.h"
#include "analysis/controls/tests/ControlsTestSupport.h"
#include "analysis/foundations/QirGestioneColori.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/drawing/Dc.h"
#include "tests/support/UiOutput.h"

using trelvo::CTrelvoGlobals;
using trelvo::CXListCtrl;

namespace {

class XListCtrlTest : public ::testing::Test {
protected:
    // Widths 60, 60, 110, 110 and 110 add up to the 450-pixel span row checked later;
    // LVS_SHOWSELALWAYS lets a selection paint while the list lacks the focus.
    void SetUp() override {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(4, 4, 476, 236),
                                &parent, 1300));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertColumn(0, "Lap", LVCFMT_CENTER, 60);
        list.InsertColumn(1, "Shown", LVCFMT_CENTER, 60);
        list.InsertColumn(2, "Time", LVCFMT_RIGHT, 110);
        list.InsertColumn(3, "Progress", LVCFMT_LEFT, 110);
        list.InsertColumn(4, "Gap", LVCFMT_LEFT, 110);
    }
    // Centre of the cell's whole bounds, the point used for simulated clicks.
    CPoint CellCentre(int row, int column) {
        CRect r;
        EXPECT_TRUE(list.GetCellRect(row, column, LVIR_BOUNDS, &r));
        return r.CenterPoint();
    }
    static std::vector<CRecordingDC::Op> OpsOf(const std::vector<CRecordingDC::Op>& ops, const char* kind) {
        std::vector<CRecordingDC::Op> out;
        for (const auto& op : ops)
            if (op.kind == kind) out.push_back(op);
        return out;
    }
    // The default 100 x 18 rectangle is the one the box, bar and text positions below are worked
    // out from.
    std::vector<CRecordingDC::Op> Paint(int row, int column, CRect rect = CRect(0, 0, 100, 18)) {
        CRecordingDC dc;
        list.PaintCell(dc, row, column, rect);
        return dc.Ops();
    }
    // Registered under the same names the list uses, so the message ids compared in the tests
    // match what it sends.
    controlstest::CRecordingParent parent{{RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown),
                                           RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlCheckboxClicked),
                                           RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlClickSelected)},
                                          CRect(0, 0, 480, 240)};
    CXListCtrl list;
};

// Only the first cell takes the colours given to InsertItem; the other cells get the system window
// colours.
TEST_F(XListCtrlTest, RowsGetACellArrayWithTheirColoursInTheFirstCellOnly) {
    EXPECT_EQ(list.GetColumnCount(), 5);
    EXPECT_EQ(list.InsertItem(0, "1", RGB(200, 0, 0), RGB(0, 0, 90)), 0);
    EXPECT_EQ(list.GetCellTextColor(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(list.GetCellBackground(0, 0), RGB(0, 0, 90));
    EXPECT_EQ(list.GetCellTextColor(0, 1), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(list.GetCellBackground(0, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(list.InsertItem(-1, "x"), -1);
    // A negative index is refused with -1, while index 7 in a one-row list appends at 1.
    EXPECT_EQ(list.InsertItem(7, "2"), 1); // past the end appends

    // Out of range: nothing happens, the bracketed results come back.
    EXPECT_FALSE(list.SetBold(0, 5, TRUE));
    EXPECT_FALSE(list.SetBold(2, 0, TRUE));
    EXPECT_EQ(list.GetCheckbox(0, 9), -1);
    EXPECT_EQ(list.GetRowData(5), 0u);
    CRect r;
    EXPECT_FALSE(list.GetCellRect(0, -1, LVIR_BOUNDS, &r));

    // SetItemText with null text changes only the colours; -1 pressed colours follow the resolved ones.
    list.SetItemText(1, 2, "01.02.345");
    // The -1 background resolves to the window colour, and the pressed pair, not passed, then
    // copies RGB(1, 2, 3) and that window colour; the null text leaves 01.02.345 in place.
    EXPECT_TRUE(list.SetItemText(1, 2, nullptr, RGB(1, 2, 3), static_cast<COLORREF>(-1)));
    EXPECT_EQ(list.GetItemText(1, 2), "01.02.345");
    const trelvo::tagLIST_CELL* cell = list.GetCell(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->crText, RGB(1, 2, 3));
    EXPECT_EQ(cell->crBackground, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(cell->crPressedText, RGB(1, 2, 3));
    EXPECT_EQ(cell->crPressedBackground, GetSysColor(COLOR_WINDOW));

    EXPECT_TRUE(list.SetRowData(1, 77));
    EXPECT_EQ(list.GetRowData(1), 77u);
    // Column 0's rectangle ends where column 1 begins.
    CRect c0, c1;
    ASSERT_TRUE(list.GetCellRect(0, 0, LVIR_BOUNDS, &c0));
    ASSERT_TRUE(list.GetCellRect(0, 1, LVIR_BOUNDS, &c1));
    EXPECT_EQ(c0.right, c1.left);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(XListCtrlTest, ClicksOnCheckBoxesToggleAndNotifyInOrder) {
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, std::to_string(row + 1));
        list.SetCheckbox(row, 1, row == 2 ? 2 : 1, FALSE, row != 1); // row 1 not clickable, row 2 third state
    }
    const UINT down = RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlBtnLButtonDown);
    const UINT checked = RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlCheckboxClicked);
    const UINT clicked = RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlClickSelected);
    struct Case {
        int row;
        int stateAfter;
        bool checkMessage;
    } cases[] = {{0, 0, true}, {1, 1, false}, {2, 2, true}};
    // A click unchecks row 0; row 1 ignores it and sends no checkbox message; row 2 keeps its
    // third state yet still sends one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        parent.received.clear();
        platform::ui::SimulateClick(&list, CellCentre(c.row, 1));
        EXPECT_EQ(list.GetCheckbox(c.row, 1), c.stateAfter);
        std::vector<UINT> order;
        for (const auto& r : parent.received)
            if (r.message != WM_NOTIFY) order.push_back(r.message);
        std::vector<UINT> expected =
            c.checkMessage ? std::vector<UINT>{down, checked, clicked} : std::vector<UINT>{down, clicked};
        EXPECT_EQ(order, expected);
        // Both messages carry the row as wParam and column 1 as lParam.
        EXPECT_EQ(parent.Of(down).at(0), (std::pair<WPARAM, LPARAM>(static_cast<WPARAM>(c.row), 1)));
        EXPECT_EQ(parent.Of(clicked).at(0), (std::pair<WPARAM, LPARAM>(static_cast<WPARAM>(c.row), 1)));
        // The default handling selected the row; NM_CLICK still reached the parent.
        EXPECT_TRUE(list.GetItemState(c.row, LVIS_SELECTED));
        EXPECT_EQ(parent.NotifyCodes(), std::vector<int>{NM_CLICK});
        // The click also records the current cell.
        EXPECT_EQ(list.m_nCurrentRow, c.row);
        EXPECT_EQ(list.m_nCurrentColumn, 1);
    }
}

TEST_F(XListCtrlTest, APressOnAnEmptyListIsSwallowed) {
    // With no rows the press reaches neither the parent nor the button-down flag.
    platform::ui::SimulateClick(&list, CPoint(100, 60));
    EXPECT_TRUE(parent.received.empty());
    EXPECT_FALSE(list.m_bLeftButtonDown);
    // Below the rows of a filled list: a click selected nothing.
    list.InsertItem(0, "1");
    parent.received.clear();
    // y = 200 lies below the only row, so the click-selected message carries -1 for both row and
    // column.
    platform::ui::SimulateClick(&list, CPoint(100, 200));
    EXPECT_EQ(parent.Of(RegisterWindowMessageA(CTrelvoGlobals::kMsgXListCtrlClickSelected)),
              (std::vector<std::pair<WPARAM, LPARAM>>{{static_cast<WPARAM>(-1), -1}}));
}

TEST_F(XListCtrlTest, CheckBoxRendererPlacesTheBoxAndDrawsTheMarkByState) {
    list.InsertItem(0, "");
    list.SetCheckbox(0, 1, 1);
    // Empty text: the box is centred; 18 high cell -> box 17 x 17.
    auto ops = Paint(0, 1, CRect(0, 0, 100, 18));
    const auto fills = OpsOf(ops, "fill");
    ASSERT_GE(fills.size(), 2u);
    // The box side is the cell height minus one, 17; centred in 100 pixels it runs from 50 - 8 - 1
    // = 41 to 58. fills[0] is the cell background.
    EXPECT_EQ(fills[1].rect, CRect(100 / 2 - 17 / 2 - 1, 0, 100 / 2 - 17 / 2 - 1 + 17, 17));
    EXPECT_EQ(OpsOf(ops, "line").size(), 4u + 7u); // the sunken edge and seven strokes
    // With text the box starts 9 pixels in and the text 4 pixels after the box.
    list.SetItemText(0, 1, "Lap 1");
    ops = Paint(0, 1, CRect(0, 0, 100, 18));
    // With text the box runs from 9 to 26 and the text starts at 30.
    EXPECT_EQ(OpsOf(ops, "fill")[1].rect.left, 9);
    const auto texts = OpsOf(ops, "drawtext");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rect.left, 9 + 17 + 4);
    // Unchecked: no mark; third state: the box grey.
    list.SetCheckbox(0, 1, 0);
    // Unchecked: only the four lines of the sunken edge remain.
    EXPECT_EQ(OpsOf(Paint(0, 1), "line").size(), 4u);
    list.SetCheckbox(0, 1, 2);
    ops = Paint(0, 1);
    bool grey = false;
    for (const auto& f : OpsOf(ops, "fill"))
        grey = grey || f.fillColor == RGB(0xC8, 0xC8, 0xC8);
    EXPECT_TRUE(grey);
}

TEST_F(XListCtrlTest, CheckButtonPressedTakesALighterShadeWhenNoPressedColourIsSet) {
    list.InsertItem(0, "");
    list.SetItemText(0, 1, "On", RGB(0, 0, 0), RGB(40, 90, 160));
    list.SetCheckbox(0, 1, 1, TRUE);
    WORD h = 0, l = 0, s = 0;
    trelvo::CQirGestioneColori::RgbToHls(RGB(40, 90, 160), h, l, s);
    // Lightness rises by 70, or goes to 240 once above 169, so 169 becomes 239 while 170 jumps to
    // 240; hue and saturation stay.
    const COLORREF lighter =
        trelvo::CQirGestioneColori::HlsToRgb(h, l > 169 ? 240 : static_cast<WORD>(l + 70), s);
    // Exactly two fills: the cell background, then the checked button in the lighter shade.
    auto fills = OpsOf(Paint(0, 1), "fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].fillColor, lighter);
    // With a pressed background of its own, that one; unchecked, the background.
    list.SetItemText(0, 1, nullptr, RGB(0, 0, 0), RGB(40, 90, 160), RGB(255, 255, 0), RGB(0, 128, 0));
    // Checked with pressed colours of its own, the button takes the pressed background and its
    // text the pressed text colour.
    EXPECT_EQ(OpsOf(Paint(0, 1), "fill")[1].fillColor, RGB(0, 128, 0));
    auto texts = OpsOf(Paint(0, 1), "drawtext");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].textColor, RGB(255, 255, 0));
    list.SetCheckbox(0, 1, 0, TRUE);
    // Unchecked, the button is filled with the cell's normal background.
    EXPECT_EQ(OpsOf(Paint(0, 1), "fill")[1].fillColor, RGB(40, 90, 160));
}

TEST_F(XListCtrlTest, ProgressAndValueBarsFollowTheirRules) {
    list.InsertItem(0, "");
    list.SetProgress(0, 3);
    list.SetProgressPercent(0, 3, 40);
    // The inside of the frame is (1, 0, 98, 17); the bar from left + 2 over 40% of the width - 2.
    auto ops = Paint(0, 3, CRect(0, 0, 100, 18));
    auto fills = OpsOf(ops, "fill");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].fillColor, 0xE0E0E0u);
    // The bar runs from 1 + 2 = 3 to 3 + 95 * 40 / 100 = 41, from top 2; fills[0] is the pale
    // progress background.
    EXPECT_EQ(fills[1].rect, CRect(3, 2, 3 + (98 - 1 - 2) * 40 / 100, 17));
    EXPECT_EQ(fills[1].fillColor, 0x96FFFFu);
    ASSERT_EQ(OpsOf(ops, "drawtext").size(), 1u);
    EXPECT_EQ(OpsOf(ops, "drawtext")[0].text, "40%");
    // SetProgress again resets to 0: frame and background only.
    list.SetProgress(0, 3, TRUE, "%d laps");
    ops = Paint(0, 3);
    // Percent back at 0: no bar, and with the "%d laps" format no text either.
    EXPECT_EQ(OpsOf(ops, "fill").size(), 1u);
    EXPECT_TRUE(OpsOf(ops, "drawtext").empty());

    struct Case {
        float minimum, maximum, value;
        int from, to; // -1: no bar
        COLORREF color;
    };
    const COLORREF pos = RGB(0, 160, 0), neg = RGB(200, 0, 0);
    // L = 3, W = 98 - 3 = 95, S = 47.5 on a range of 2; each product truncated on its own.
    const Case cases[] = {
        {-1.0f, 1.0f, 0.0f, 50, 51, pos}, // zero: a one-pixel line at the zero
        {-1.0f, 1.0f, 0.5f, 50, 3 + 71, pos}, {-1.0f, 1.0f, -0.5f, 3 + 23, 50, neg},
        {2.0f, 4.0f, 3.0f, 3, 50, pos}, // range without zero: from the left
        {-1.0f, 1.0f, 1.5f, -1, -1, 0}, // outside: frame only
        {0.0f, 0.0f, 0.0f, -1, -1, 0},  // an empty range (all values zero): frame only, nothing divides by it
        {5.0f, 5.0f, 5.0f, -1, -1, 0},  // a one-valued range: the same
    };
    // Traced: the zero lies at 3 + trunc(1 * 47.5) = 50; 0.5 ends at 3 + trunc(1.5 * 47.5) = 74;
    // -0.5 starts at 3 + trunc(0.5 * 47.5) = 26; in the range 2 to 4 the value 3 runs from 3 to 3
    // + trunc(1 * 47.5) = 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        list.SetValueBar(0, 4, c.minimum, c.maximum, FALSE, "", pos, neg);
        list.SetValueBarValue(0, 4, c.value);
        fills = OpsOf(Paint(0, 4, CRect(0, 0, 100, 18)), "fill");
        // No bar: the one fill left is the cell background, both for a value outside the range and
        // for a range whose ends are equal.
        if (c.from < 0) {
            EXPECT_EQ(fills.size(), 1u);
            continue;
        }
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[1].rect.left, c.from);
        EXPECT_EQ(fills[1].rect.right, c.to);
        EXPECT_EQ(fills[1].fillColor, c.color);
    }
}

TEST_F(XListCtrlTest, SelectedRowsTakeTheSelectionColoursAndAScreenshotIsSaved) {
    const char* times[] = {"00.58.412", "00.57.980", "00.59.104"};
    // Row 0 is the span row; rows 1 to 3 mix check boxes, a bold time, progress of 30, 60 and 90
    // percent and value bars of 0.6, 0.1 and -0.4.
    list.InsertItem(0, "Run 1 - Morning test", RGB(255, 255, 255), RGB(0, 90, 160), TRUE);
    for (int i = 0; i < 3; ++i) {
        const int row = list.InsertItem(i + 1, std::to_string(i + 1));
        list.SetCheckbox(row, 1, i != 1, FALSE);
        list.SetItemText(row, 2, times[i]);
        list.SetBold(row, 2, i == 1);
        list.SetProgress(row, 3);
        list.SetProgressPercent(row, 3, 30 * (i + 1));
        list.SetValueBar(row, 4, -1.0f, 1.0f, TRUE, "%+.2f", RGB(0, 160, 0), RGB(200, 0, 0), -1,
                         RGB(0, 0, 0));
        list.SetValueBarValue(row, 4, 0.6f - 0.5f * static_cast<float>(i));
    }
    // Row 2 is the middle lap; the list never has the focus in this test.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Without the focus, a list that shows its selection always paints it on button face.
    auto texts = OpsOf(Paint(2, 2), "drawtext");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].textColor, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(OpsOf(Paint(2, 2), "fill")[0].fillColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(OpsOf(Paint(1, 2), "fill")[0].fillColor, GetSysColor(COLOR_WINDOW));
    // A span row is drawn across the whole row with its first cell's colours.
    CRect span;
    ASSERT_TRUE(list.GetItemRect(0, &span, LVIR_BOUNDS));
    EXPECT_EQ(span.Width(), 60 + 60 + 110 + 110 + 110);
    // The test fails if the parent's picture cannot be written to the UI output folder.
    EXPECT_TRUE(parent.SavePicture(testsupport::UiOutputFolder() + "/XListCtrl.png"));
}

} // namespace

namespace {

TEST_F(XListCtrlTest, HeaderPaintsBlueCentredTextsWithDividersAndJapaneseGetsItsFont) {
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_EQ(header, &list.Header());
    CRecordingDC dc;
    // The header is the list's own Header object; a section draws its title in 0xFF0000, with 6
    // pixels taken off each side of the 60-pixel section.
    ASSERT_TRUE(list.Header().OnDrawSection(&dc, CRect(0, 0, 60, 20), 0));
    const auto texts = OpsOf(dc.Ops(), "drawtext");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Lap");
    EXPECT_EQ(texts[0].textColor, 0xFF0000u);
    EXPECT_EQ(texts[0].format, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(texts[0].rect, CRect(6, 0, 54, 20)); // narrowed by the spacing
    // A divider after every item but the last.
    dc.Clear();
    list.Header().OnDrawSection(&dc, CRect(0, 0, 60, 20), 0);
    const std::size_t withDivider = OpsOf(dc.Ops(), "line").size();
    dc.Clear();
    list.Header().OnDrawSection(&dc, CRect(0, 0, 60, 20), 4);
    // The last section, index 4, draws two lines fewer than the first, the divider it lacks.
    EXPECT_EQ(OpsOf(dc.Ops(), "line").size() + 2, withDivider);

    // Cell texts take the column's alignment.
    list.InsertItem(0, "1");
    list.SetItemText(0, 2, "00.58.412");
    const auto cell = OpsOf(Paint(0, 2), "drawtext");
    ASSERT_EQ(cell.size(), 1u);
    // Column 2 was inserted right-aligned and column 0 centred, and the cell texts follow.
    EXPECT_EQ(cell[0].format & (DT_CENTER | DT_RIGHT), DT_RIGHT);
    EXPECT_EQ(OpsOf(Paint(0, 0), "drawtext").at(0).format & (DT_CENTER | DT_RIGHT), DT_CENTER);

    // The font is made while a cell is drawn: with the Shift-JIS character set it is 15 high with
    // normal weight.
    list.m_charSet = SHIFTJIS_CHARSET;
    CRecordingDC cellDc;
    list.OnDrawCell(&cellDc, 0, 0, CRect(0, 0, 60, 18));
    ASSERT_NE(list.GetFont(), nullptr);
    EXPECT_EQ(list.GetFont()->Log().lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(list.GetFont()->Log().lfHeight, 15);
    EXPECT_EQ(list.GetFont()->Log().lfWeight, FW_NORMAL);
}

} // namespace
