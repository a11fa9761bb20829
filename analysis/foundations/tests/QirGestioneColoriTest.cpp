#include "analysis/foundations/QirGestioneColori.h"

#include <gtest/gtest.h>

using trelvo::CQirGestioneColori;

namespace {

struct HlsCase {
    COLORREF color;
    WORD h, l, s;
    COLORREF back; // the colour the three values convert back to
};

} // namespace

TEST(QirGestioneColori, RgbToHlsAndBack) {
    const HlsCase cases[] = {
        {0x0000FF, 0, 120, 240, 0x0000FF},   // red
        {0x00FF00, 80, 120, 240, 0x00FF00},  // green
        {0xFF0000, 160, 120, 240, 0xFF0000}, // blue
        {0xFFFFFF, 160, 240, 0, 0xFFFFFF},   // white
        {0x000000, 160, 0, 0, 0x000000},     // black
        {0x808080, 160, 120, 0, 0x7F7F7F},   // grey: the luminance scale is coarser
        {0x4000FF, 230, 120, 240, 0x4000FF}, // red largest, blue above green: hue near the top
    };
    for (const auto& c : cases) {
        WORD h = 999, l = 999, s = 999;
        CQirGestioneColori::RgbToHls(c.color, h, l, s);
        EXPECT_EQ(h, c.h) << std::hex << c.color;
        EXPECT_EQ(l, c.l) << std::hex << c.color;
        EXPECT_EQ(s, c.s) << std::hex << c.color;
        EXPECT_EQ(CQirGestioneColori::HlsToRgb(h, l, s), c.back) << std::hex << c.color;
    }
}

TEST(QirGestioneColori, HlsToRgbOfGivenValues) {
    EXPECT_EQ(CQirGestioneColori::HlsToRgb(160, 240, 0), 0xFFFFFFu);
    EXPECT_EQ(CQirGestioneColori::HlsToRgb(80, 120, 240), 0x00FF00u);
    // Values outside the scale never wrap a channel past 255.
    const COLORREF odd = CQirGestioneColori::HlsToRgb(0, 600, 600);
    EXPECT_EQ(odd & 0xFF000000u, 0u);
}

TEST(QirGestioneColori, Brighten) {
    // A colour with luminance 230: 0xF7F7F7 is a grey at L 232, so build one from HLS.
    const COLORREF pale = CQirGestioneColori::HlsToRgb(0, 230, 240);
    WORD h, l, s;
    CQirGestioneColori::RgbToHls(pale, h, l, s);
    ASSERT_EQ(l, 230);

    // Step 20 does not fit; halved twice (5) it does.
    CQirGestioneColori::RgbToHls(CQirGestioneColori::Brighten(pale, 20, TRUE), h, l, s);
    EXPECT_EQ(l, 235);
    // Without halving the luminance goes to full white.
    EXPECT_EQ(CQirGestioneColori::Brighten(pale, 20, FALSE), 0xFFFFFFu);
    // A step that fits is added as it is.
    CQirGestioneColori::RgbToHls(CQirGestioneColori::Brighten(0x0000FF, 40, FALSE), h, l, s);
    EXPECT_EQ(l, 160);
    EXPECT_EQ(h, 0);
    // A step larger than the whole scale gives white instead of wrapping.
    EXPECT_EQ(CQirGestioneColori::Brighten(0x0000FF, 300, FALSE), 0xFFFFFFu);
    // Halving three times and still not fitting ends at white.
    EXPECT_EQ(CQirGestioneColori::Brighten(pale, 200, TRUE), 0xFFFFFFu);
}
