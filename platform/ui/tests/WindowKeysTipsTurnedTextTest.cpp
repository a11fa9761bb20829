// Keys told to windows that draw themselves, window tool tips, and text of a
// turned font (drawn upwards on a picture, its escapement on the recording device).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <climits>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Wnd.h"

namespace {

// Records each key code the window is told, in order.
class CKeyWindow : public CWnd {
public:
    BOOL OnWindowKey(UINT key) override {
        keys.push_back(key);
        return key != VK_LEFT; // one key left to the toolkit
    }
    std::vector<UINT> keys;
};

TEST(WindowKeys, SelfDrawnWindowsHearTheirKeysAsWindowKeyCodes) {
    CKeyWindow wnd;
    ASSERT_TRUE(wnd.CreateChild(nullptr, CRect(0, 0, 100, 60), 0));
    // Asking for focus gives the widget strong focus, and FALSE at the end of the test sets it
    // back to no focus.
    wnd.SetWantsFocus(TRUE);
    EXPECT_EQ(wnd.GetSafeHwnd()->focusPolicy(), Qt::StrongFocus);
    struct Case {
        int qtKey;
        UINT key; // 0: not told
    };
    // Navigation keys map to their virtual key codes, Return and Enter give the same code, and
    // letters and digits give their characters; F1 and Space are not passed on.
    const Case cases[] = {{Qt::Key_Down, VK_DOWN}, {Qt::Key_Up, VK_UP},         {Qt::Key_PageUp, VK_PRIOR},
                          {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Home, VK_HOME}, {Qt::Key_End, VK_END},
                          {Qt::Key_Return, 0x0D},  {Qt::Key_Enter, 0x0D},       {Qt::Key_Escape, 0x1B},
                          {Qt::Key_Q, 'Q'},        {Qt::Key_7, '7'},            {Qt::Key_F1, 0},
                          {Qt::Key_Left, VK_LEFT}, {Qt::Key_Space, 0}};
    for (const Case& c : cases) {
        // Cleared for each case so that every check sees only the codes from one press.
        wnd.keys.clear();
        QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier);
        QApplication::sendEvent(wnd.GetSafeHwnd(), &press);
        // The Qt key is streamed out so a failure names its case.
        EXPECT_EQ(wnd.keys, c.key ? std::vector<UINT>{c.key} : std::vector<UINT>{}) << c.qtKey;
    }
    wnd.SetWantsFocus(FALSE);
    EXPECT_EQ(wnd.GetSafeHwnd()->focusPolicy(), Qt::NoFocus);
}

TEST(WindowTips, TheTipIsTheWidgetsAndEmptyClearsIt) {
    CWnd wnd;
    // Without a widget there is no tip to read.
    EXPECT_EQ(wnd.GetToolTipText(), ""); // no widget: nothing
    ASSERT_TRUE(wnd.CreateChild(nullptr, CRect(0, 0, 100, 60), 0));
    // The non-ASCII dash checks that the text comes back unchanged.
    wnd.SetToolTipText("Rain from lap 3 – wet");
    EXPECT_EQ(wnd.GetToolTipText(), "Rain from lap 3 – wet");
    wnd.SetToolTipText("");
    EXPECT_EQ(wnd.GetToolTipText(), "");
}

TEST(TurnedText, AnEscapementOf900DrawsUpwardsFromTheAnchor) {
    // The dark pixels of a text drawn at (x, y) with a font of the given escapement.
    struct Box {
        // The first dark pixel sets all four edges; right stays -1 when nothing is inked, which
        // the ASSERT_GE checks below catch.
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    };
    auto inked = [](int escapement) {
        CImageDC dc(120, 120);
        dc.FillSolidRect(CRect(0, 0, 120, 120), RGB(255, 255, 255));
        CFont font;
        // Escapement and orientation are in tenths of a degree, so 900 turns the text a quarter
        // turn.
        font.CreateFont(14, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
        dc.SelectObject(&font);
        dc.SetTextColor(RGB(0, 0, 0));
        // Transparent background, so only the glyphs darken the white image.
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(40, 100, "Wide text");
        Box box;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (GetRValue(dc.GetPixel(x, y)) < 128) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    };
    const Box flat = inked(0);
    ASSERT_GE(flat.right, 0);
    EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top) << "a flat text is wide";
    // Flat text is drawn at or below the anchor's y of 100, so the anchor is its top.
    EXPECT_GE(flat.top, 100);
    const Box turned = inked(900);
    ASSERT_GE(turned.right, 0);
    EXPECT_GT(turned.bottom - turned.top, turned.right - turned.left) << "a turned text is tall";
    // Turned text ends at or above y 100 and starts at or right of x 40, so it rises from the
    // anchor.
    EXPECT_LE(turned.bottom, 100) << "it rises from its anchor";
    EXPECT_GE(turned.left, 40);

    // The recording device keeps one operation per call, so the turn is checked as the font
    // escapement stored on the text operation rather than as pixels.
    CRecordingDC rec;
    CFont font;
    font.CreateFont(12, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    rec.SelectObject(&font);
    rec.SetBkMode(TRANSPARENT);
    rec.TextOut(5, 50, "up");
    ASSERT_EQ(rec.Ops().size(), 1u);
    EXPECT_EQ(rec.Ops()[0].kind, "text");
    EXPECT_EQ(rec.Ops()[0].fontEscapement, 900);
}

} // namespace
