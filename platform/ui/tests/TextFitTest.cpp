#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/TextFit.h"
#include "platform/ui/windows/Wnd.h"

namespace {

// IDD_FIT_SAMPLE (tests/ui): a label and a check box in a layout that may
// grow, a push button held to 60 pixels, a word-wrapped label held to
// 200 x 40, a group box held to 120 pixels, and a hidden label.
class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.BuildWindow()); }
    void TearDown() override { m_dlg.DestroyWindow(); }
    std::vector<platform::ui::ControlTextFit> Measure() {
        m_dlg.ShowWindow(SW_SHOW);
        platform::ui::ProcessPendingEvents();
        return platform::ui::MeasureControlTexts(m_dlg);
    }
    static const platform::ui::ControlTextFit& Of(const std::vector<platform::ui::ControlTextFit>& fits, int id) {
        auto it = std::find_if(fits.begin(), fits.end(), [id](const auto& f) { return f.id == id; });
        EXPECT_NE(it, fits.end()) << id;
        return *it;
    }
    CDialog m_dlg{"IDD_FIT_SAMPLE"};
};

TEST_F(TextFitTest, ShortTextsFitAndHiddenControlsAreLeftOut) {
    const auto fits = Measure();
    ASSERT_EQ(fits.size(), 5u);
    for (const auto& f : fits) {
        EXPECT_TRUE(f.Fits()) << f.name << " needs " << f.needed.cx << "x" << f.needed.cy << " has " << f.has.cx
                              << "x" << f.has.cy;
        EXPECT_GT(f.needed.cx, 0) << f.name;
        EXPECT_GT(f.needed.cy, 0) << f.name;
    }
    EXPECT_EQ(Of(fits, 3).name, "IDC_FIXED");
    EXPECT_EQ(Of(fits, 3).text, "OK");
    EXPECT_EQ(Of(fits, 3).has, CSize(60, 24));
}

TEST_F(TextFitTest, LongTextsInFixedControlsAreCutAndLaidOutOnesGrow) {
    const std::string longText = "A much longer text than the control was made for";
    for (int id : {1, 2, 3, 5})
        m_dlg.SetDlgItemText(id, longText);
    m_dlg.SetDlgItemText(4, longText + " and then some more words to wrap onto a third and fourth line");
    const auto fits = Measure();
    EXPECT_TRUE(Of(fits, 1).Fits()) << "the layout widens the dialog for a free label";
    EXPECT_TRUE(Of(fits, 2).Fits());
    EXPECT_FALSE(Of(fits, 3).Fits());
    EXPECT_GT(Of(fits, 3).needed.cx, 60);
    EXPECT_FALSE(Of(fits, 4).Fits()) << "wrapped lines higher than 40 pixels";
    EXPECT_LE(Of(fits, 4).needed.cx, 200) << "each word alone fits the width";
    EXPECT_GT(Of(fits, 4).needed.cy, 40);
    EXPECT_FALSE(Of(fits, 5).Fits());
    // Mnemonics take no room and are not reported.
    m_dlg.SetDlgItemText(3, "&OK");
    EXPECT_EQ(Of(platform::ui::MeasureControlTexts(m_dlg), 3).text, "OK");
    EXPECT_TRUE(Of(platform::ui::MeasureControlTexts(m_dlg), 3).Fits());
}

TEST_F(TextFitTest, AWordLongerThanAWrappedLabelIsCut) {
    m_dlg.SetDlgItemText(4, "Donaudampfschifffahrtsgesellschaftskapitänsmützenabzeichen");
    const auto fits = Measure();
    const auto& wrapped = Of(fits, 4);
    EXPECT_GT(wrapped.needed.cx, 200);
    EXPECT_FALSE(wrapped.Fits());
}

// IDD_OVERLAP_SAMPLE (tests/ui): two buttons placed by hand on one spot, one
// reaching past the window's right edge; a check box inside a group box is not
// an overlap.
TEST(TextFit, OverlapsAndControlsPastTheEdgeAreFound) {
    CDialog dlg("IDD_OVERLAP_SAMPLE");
    ASSERT_TRUE(dlg.BuildWindow());
    dlg.ShowWindow(SW_SHOW);
    platform::ui::ProcessPendingEvents();
    const auto overlaps = platform::ui::FindOverlappingControls(dlg);
    ASSERT_EQ(overlaps.size(), 2u);
    EXPECT_EQ(overlaps[0].first, "IDC_FIRST");
    EXPECT_EQ(overlaps[0].second, "IDC_SECOND");
    EXPECT_EQ(overlaps[0].shared, CRect(60, 20, 110, 40));
    EXPECT_EQ(overlaps[1].first, "IDC_EDGE");
    EXPECT_EQ(overlaps[1].second, "");
    // Only the part inside the window counts as the control's room.
    const auto fits = platform::ui::MeasureControlTexts(dlg);
    auto edge = std::find_if(fits.begin(), fits.end(), [](const auto& f) { return f.id == 3; });
    ASSERT_NE(edge, fits.end());
    EXPECT_EQ(edge->has, CSize(50, 30));
    EXPECT_FALSE(edge->Fits());
    dlg.DestroyWindow();
}

} // namespace

namespace {

// Texts drawn into a recording device that measures with the toolkit's
// fonts: each case draws some texts and fills, and names the problems found
// (text and kind), in order.
TEST(DrawnTextFit, CutOutsideOverlappingAndCoveredTextsAreFound) {
    struct Case {
        const char* name;
        void (*draw)(CDC& dc);
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"fits",
         [](CDC& dc) {
             CRect r(10, 10, 300, 40);
             dc.DrawText("Lap Time", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
         },
         {}},
        {"too narrow",
         [](CDC& dc) {
             CRect r(150, 10, 180, 40);
             dc.DrawText("minimum value", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
         },
         {"minimum value cut"}},
        {"too low",
         [](CDC& dc) {
             CRect r(10, 10, 300, 14);
             dc.DrawText("Lap", &r, DT_LEFT | DT_SINGLELINE);
         },
         {"Lap cut"}},
        {"a mnemonic takes no room",
         [](CDC& dc) {
             CRect r(10, 10, 10 + dc.GetTextExtent("Save").cx + 1, 40);
             dc.DrawText("&Save", &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
         },
         {}},
        {"past the area",
         [](CDC& dc) { dc.TextOut(390, 10, "00.00.000"); },
         {"00.00.000 outside"}},
        {"on each other", // (an opaque background would cover it as well)
         [](CDC& dc) {
             dc.SetBkMode(TRANSPARENT);
             dc.TextOut(20, 20, "-12.000");
             dc.TextOut(30, 22, "average");
         },
         {"-12.000 on"}},
        {"a bar over a text",
         [](CDC& dc) {
             dc.TextOut(20, 20, "-12.000");
             dc.FillSolidRect(CRect(0, 18, 60, 40), RGB(0, 200, 0));
         },
         {"-12.000 covered"}},
        {"a fill before its text",
         [](CDC& dc) {
             dc.FillSolidRect(CRect(0, 18, 60, 40), RGB(0, 200, 0));
             dc.TextOut(20, 20, "-12.000");
         },
         {}},
    };
    for (const Case& c : cases) {
        CRecordingDC dc;
        dc.SetToolkitTextMeasures(true);
        c.draw(dc);
        std::vector<std::string> found;
        for (const auto& p : platform::ui::FindDrawnTextProblems(dc, CRect(0, 0, 400, 300)))
            found.push_back(p.text + " " + p.problem);
        EXPECT_EQ(found, c.problems) << c.name;
    }
}

// The toolkit's measures follow the font: a bold, taller font needs more room.
TEST(DrawnTextFit, ToolkitMeasuresFollowTheFont) {
    CRecordingDC dc;
    dc.SetToolkitTextMeasures(true);
    const CSize plain = dc.GetTextExtent("Differences previous lap");
    CFont bold;
    bold.CreateFont(24, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    dc.SelectObject(&bold);
    const CSize big = dc.GetTextExtent("Differences previous lap");
    EXPECT_GT(plain.cx, 0);
    EXPECT_GT(big.cx, plain.cx);
    EXPECT_GT(big.cy, plain.cy);
}

} // namespace
