// The busy bar: the step sequences of its styles, what it paints in each
// mode, no division by zero, and a thread that always ends with the control.
#include <gtest/gtest.h>

#include "download/ui/TqBusyProgressCtrl.h"
#include "download/ui/XButton_Zkt.h"
#include "download/ui/tests/fixture/DownloadUiFixture.h"
#include "platform/ui/drawing/Dc.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/UiOutput.h"

using namespace scarvon;

namespace {

class BusyBarTest : public dlui::ProgramFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateChild(nullptr, CRect(0, 0, 330, 40), 0));
        host.ShowWindow(SW_SHOW);
    }
    // Blocks painted filled (by their fill colour) in order.
    static std::vector<int> Filled(CTqBusyProgressCtrl& bar, COLORREF filled) {
        CRecordingDC dc(96, 96, CSize(400, 100));
        bar.PaintBar(dc);
        std::vector<int> out;
        int block = 0;
        for (const auto& op : dc.Ops()) {
            if (op.kind != "rect") continue;
            if (op.fillColor == filled) out.push_back(block);
            ++block;
        }
        return out;
    }
    CWnd host;
};

TEST_F(BusyBarTest, StylesStepThroughTheBlocksAsGiven) {
    struct Case {
        int style;
        std::vector<int> positions; // after each step
    };
    std::vector<int> bounce, forward, backward;
    for (int i = 1; i <= 14; ++i)
        bounce.push_back(i);
    for (int i = 13; i >= 0; --i)
        bounce.push_back(i);
    bounce.push_back(1);
    for (int i = 1; i <= 14; ++i)
        forward.push_back(i);
    forward.insert(forward.end(), {0, 1});
    for (int i = 14; i >= 0; --i)
        backward.push_back(i);
    backward.push_back(14);
    for (const Case& c : {Case{BUSY_STYLE_BOUNCE, bounce}, Case{BUSY_STYLE_WRAP_FORWARD, forward},
                          Case{BUSY_STYLE_WRAP_BACKWARD, backward}}) {
        SCOPED_TRACE(c.style);
        CTqBusyProgressCtrl bar(15, 0);
        ASSERT_TRUE(bar.Create(CRect(0, 0, 330, 30), &host, 1015));
        bar.SendMessage(BUSYM_SETBUSYSTYLE, c.style);
        bar.SendMessage(BUSYM_RESET);
        if (c.style == BUSY_STYLE_WRAP_BACKWARD) EXPECT_EQ(bar.GetPosition(), 15);
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            bar.SendMessage(BUSYM_STEP);
            seen.push_back(bar.GetPosition());
        }
        EXPECT_EQ(seen, c.positions);
    }
}

TEST_F(BusyBarTest, PaintingFillsSingleProportionalAndProgressShares) {
    CTqBusyProgressCtrl bar(15, 0);
    ASSERT_TRUE(bar.Create(CRect(0, 0, 330, 30), &host, 1015));
    const COLORREF filled = RGB(190, 220, 255);
    bar.SendMessage(BUSYM_SETPOS, 4);
    EXPECT_EQ(Filled(bar, filled), std::vector<int>{4});
    // Proportional: 75 positions; at 7 one block is full and the next gets 2/5.
    bar.SendMessage(BUSYM_SETFILLSTYLE, FILL_STYLE_PROPORTIONAL);
    EXPECT_EQ(bar.GetStepTotal(), 75);
    bar.SendMessage(BUSYM_SETPOS, 7);
    EXPECT_EQ(Filled(bar, filled), std::vector<int>{0});
    CRecordingDC dc(96, 96, CSize(400, 100));
    bar.PaintBar(dc);
    const int partial = static_cast<int>(0.4 * bar.GetBlockWidth() + 1e-9);
    bool sawPartial = false;
    for (const auto& op : dc.Ops())
        if (op.kind == "fill" && op.fillColor == filled && op.rect.Width() == partial) sawPartial = true;
    EXPECT_TRUE(sawPartial);
    // Progress mode: half of 0..100 fills the first half; 0 of -100..100 fills none.
    bar.SendMessage(BUSYM_SETMODE, BUSY_MODE_PROGRESS);
    bar.SendMessage(BUSYM_SETPOS, 50);
    EXPECT_EQ(Filled(bar, filled).size(), 7u);
    bar.SendMessage(BUSYM_SETRANGE, static_cast<WPARAM>(-100), 100);
    bar.SendMessage(BUSYM_SETPOS, 0);
    EXPECT_TRUE(Filled(bar, filled).empty());
    // An empty range and no blocks divide by nothing.
    bar.SendMessage(BUSYM_SETRANGE, 5, 5);
    EXPECT_TRUE(Filled(bar, filled).empty());
    bar.SendMessage(BUSYM_SETBLOCKCOUNT, 0);
    EXPECT_EQ(bar.GetBlockWidth(), 0.0);
    EXPECT_TRUE(Filled(bar, filled).empty());
    // Start in progress mode starts no thread; a mode outside 1 and 2 changes nothing.
    bar.SendMessage(BUSYM_START);
    EXPECT_FALSE(bar.IsAnimating());
}

TEST_F(BusyBarTest, TheAnimationThreadEndsWithTheControl) {
    {
        CQirProgressCtrl bar;
        ASSERT_TRUE(bar.Create(CRect(0, 0, 330, 30), &host, 1015));
        bar.SendMessage(BUSYM_STOP); // never started: only the flag
        EXPECT_FALSE(bar.IsRunning());
        bar.InitAndStart();
        EXPECT_TRUE(bar.IsAnimating());
        EXPECT_EQ(bar.GetBlockCount(), 15);
        EXPECT_EQ(bar.GetInterval(), 50);
        const int before = bar.GetPosition();
        EXPECT_TRUE(testsupport::EventsUntil("the animation's next step",
                                             [&] { return bar.GetPosition() != before; }));
        platform::ui::ProcessPendingEvents();
        testsupport::Screenshot(bar, "busy-bar");
        bar.StartAnimation(); // a second start ends the first thread
        EXPECT_TRUE(bar.IsAnimating());
        // Destroyed while animating: the thread is joined first (ASan would see it otherwise).
    }
    CTqBusyProgressCtrl bar(10, 0);
    ASSERT_TRUE(bar.Create(CRect(0, 0, 200, 20), &host, 1016));
    bar.SendMessage(BUSYM_SETINTERVAL, 1);
    bar.SendMessage(BUSYM_START);
    bar.SendMessage(BUSYM_STOP);
    bar.SendMessage(BUSYM_STOP);
    EXPECT_FALSE(bar.IsAnimating());
    bar.SendMessage(BUSYM_START);
    bar.SendMessage(BUSYM_SETMODE, BUSY_MODE_BUSY); // a mode change stops the thread
    EXPECT_FALSE(bar.IsAnimating());
}

// --- The owner-drawn button.

TEST(XButtonColours, LuminanceAdjustmentFollowsTheIntegerRule) {
    struct Case {
        COLORREF in;
        int delta;
        COLORREF out;
    };
    for (Case c : {Case{RGB(220, 0, 0), 20, RGB(255, 9, 9)}, Case{RGB(220, 0, 0), -100, RGB(9, 0, 0)},
                   Case{RGB(220, 0, 0), 80, RGB(255, 136, 136)}, Case{RGB(0, 175, 0), 20, RGB(0, 217, 0)},
                   Case{RGB(200, 0, 50), 0, RGB(200, 30, 0)}, Case{RGB(0, 0, 0), 20, RGB(21, 21, 21)},
                   Case{RGB(255, 255, 255), 500, RGB(255, 255, 255)}}) {
        EXPECT_EQ(AdjustLuminance(c.in, c.delta), c.out) << std::hex << c.in << " " << std::dec << c.delta;
    }
    int h, l, s;
    ColourToHls(RGB(220, 0, 0), h, l, s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(l, 104);
    EXPECT_EQ(s, 240);
    ColourToHls(RGB(200, 0, 50), h, l, s);
    EXPECT_EQ(h, 6);
}

class XButtonTest : public BusyBarTest {};

TEST_F(XButtonTest, DrawsTheFaceForEachLook) {
    XButton_Zkt button;
    ASSERT_TRUE(button.CreateChild(&host, CRect(0, 0, 140, 40), 1));
    button.SetWindowText("OK");
    button.SetOwnerDraw();
    button.SetFaceColor(RGB(220, 0, 0));
    button.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
    button.m_hIcon = 158;
    button.m_bShowIcon = 1;
    CImageDC up(140, 40);
    button.DrawItem(up, CRect(0, 0, 140, 40), 0);
    EXPECT_EQ(up.GetPixel(100, 20), RGB(220, 0, 0));
    EXPECT_EQ(button.m_crFaceCurrent, RGB(220, 0, 0));
    CImageDC down(140, 40);
    button.DrawItem(down, CRect(0, 0, 140, 40), ODS_SELECTED);
    EXPECT_EQ(button.m_crFacePressed, RGB(255, 9, 9));
    EXPECT_EQ(down.GetPixel(100, 20), RGB(255, 9, 9));
    // Without the automatic pressed face the down face is what the member holds.
    button.m_bAutoPressedFace = 0;
    button.m_crFacePressed = kSysBtnFace;
    button.DrawItem(down, CRect(0, 0, 140, 40), ODS_SELECTED);
    EXPECT_EQ(button.m_crFaceCurrent, kSysBtnFace);
    // Disabled: the system face and grey text.
    CImageDC off(140, 40);
    button.DrawItem(off, CRect(0, 0, 140, 40), ODS_DISABLED);
    EXPECT_EQ(button.m_crFaceCurrent, kSysBtnFace);
    EXPECT_EQ(button.m_crTextCurrent, kSysGrayText);
    EXPECT_EQ(button.m_nEdge, EDGE_RAISED);
    up.SavePng(testsupport::UiOutputFolder() + "/xbutton-up.png");
    down.SavePng(testsupport::UiOutputFolder() + "/xbutton-down.png");
    // Without an icon the icon size becomes 0 and stays so; borders beyond the radii are cut.
    button.m_bShowIcon = 0;
    button.m_nBorder = 50;
    button.m_nInset = 80;
    CImageDC plain(140, 40);
    button.DrawItem(plain, CRect(0, 0, 140, 40), 0);
    EXPECT_EQ(button.m_nIconSize, 0);
    // Hiding when the focus goes, as the grid's remove button does.
    button.m_bHideOnKillFocus = 1;
    button.ShowWindow(SW_SHOW);
    button.OnFocusChanged(TRUE);
    EXPECT_TRUE(button.m_bFocus);
    button.OnFocusChanged(FALSE);
    EXPECT_FALSE(button.IsWindowVisible());
}

} // namespace
