/*
 * Tests the drawing layer through three pieces. CRecordingDC records each drawing call as an op in
 * device units, so mapping-mode conversion, pen widths, text placement and saved states can be
 * compared as numbers. CImageDC paints into a pixel image that is read back with GetPixel or
 * encoded as PNG or BMP bytes. Picture loads image files or bytes, and FitPictureRect places a
 * picture in a rectangle while keeping its proportions. Each test builds its own devices and
 * shares no state.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Picture.h"
#include "platform/ui/windows/UiInternal.h"
#include "tests/support/UiOutput.h"
#include "tests/support/TempDir.h"

namespace {

using platform::ui::FitPictureRect;
using platform::ui::Picture;

TEST(Drawing, HimetricMapsToDeviceUnitsWithYUpward) {
    CRecordingDC dc(96, 96, CSize(800, 1000));
    dc.SetMapMode(MM_HIMETRIC);
    // One inch is 2540 units: 96 pixels; y grows upward, so the page lies at negative y.
    CPen pen(PS_SOLID, 50, RGB(200, 0, 0)); // half a millimetre
    CBrush brush(RGB(0, 0, 255));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    // In device units 2540 becomes 96 and -1270 becomes 48, giving (0, 0, 96, 48).
    dc.Rectangle(0, 0, 2540, -1270);
    // MoveTo only sets the position and records no op, so three ops result. 254 units is 9.6
    // pixels, rounded to 10.
    dc.MoveTo(254, -254);
    dc.LineTo(2540, -2540);
    // The viewport origin moves only the later ellipse: 1270 becomes 48, plus 10 in x and 20 in y,
    // giving (10, 20, 58, 68).
    dc.SetViewportOrg(10, 20);
    dc.Ellipse(0, 0, 1270, -1270);
    const auto& ops = dc.Ops();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, "rect");
    EXPECT_EQ(ops[0].rect, CRect(0, 0, 96, 48));
    EXPECT_EQ(ops[0].penColor, RGB(200, 0, 0));
    EXPECT_EQ(ops[0].penWidth, 2); // 50 * 96 / 2540 = 1.9 -> 2
    EXPECT_TRUE(ops[0].filled);
    EXPECT_EQ(ops[0].fillColor, RGB(0, 0, 255));
    EXPECT_EQ(ops[1].kind, "line");
    EXPECT_EQ(ops[1].points, (std::vector<CPoint>{{10, 10}, {96, 96}}));
    EXPECT_EQ(ops[2].rect, CRect(10, 20, 58, 68));
}

TEST(Drawing, ConversionsRoundTripAndFollowTheOrigins) {
    struct Case {
        int mode, dpi;
        CPoint logical, device;
    } cases[] = {
        {MM_TEXT, 96, {15, 25}, {15, 25}},
        {MM_HIMETRIC, 96, {2540, -5080}, {96, 192}},
        {MM_HIMETRIC, 600, {1000, -1000}, {236, 236}}, // 236.2 rounds down
        {MM_LOMETRIC, 300, {254, -127}, {300, 150}},
        {MM_LOENGLISH, 200, {100, -50}, {200, 100}},
        {MM_TWIPS, 96, {1440, -720}, {96, 48}},
    };
    for (const Case& c : cases) {
        CRecordingDC dc(c.dpi, c.dpi);
        dc.SetMapMode(c.mode);
        CPoint p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p, c.device) << c.mode << " " << c.dpi;
    }
    CRecordingDC dc(96, 96);
    dc.SetMapMode(MM_HIMETRIC);
    dc.SetWindowOrg(1000, -1000);
    dc.SetViewportOrg(50, 60);
    // Subtracting the window origin leaves (2540, -2540), which is 96 pixels each way. Adding the
    // viewport origin gives (146, 156).
    CPoint p(3540, -3540);
    dc.LPtoDP(&p);
    EXPECT_EQ(p, CPoint(146, 156));
    dc.DPtoLP(&p);
    // Going back can land up to half a pixel off, about 13 units, since one pixel is 26.46 units.
    EXPECT_NEAR(p.x, 3540, 14); // one pixel is 26 units
    EXPECT_NEAR(p.y, -3540, 14);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
    // 800 / 96 inches × 25.4 = 211.7 mm, reported as 212.
    EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 212); // 800 px at 96 dpi
    // Devices draw pictures unless they say otherwise (a printer without picture transfer).
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, RC_BITBLT);
    dc.SetRasterCaps(0);
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, 0);
}

TEST(Drawing, TextAlignmentFontsAndDrawTextInHimetric) {
    CRecordingDC dc(96, 96);
    dc.SetMapMode(MM_HIMETRIC);
    CFont font;
    // 423 × 96 / 2540 = 15.99, rounded to a 16 pixel font.
    font.CreateFont(-423, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"); // 16 px
    dc.SelectObject(&font);
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(2540, -2540, "abcd"); // left top
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(2540, -2540, "abcd");
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.TextOut(2540, -2540, "ab");
    CRect box(0, 0, 2540, -1270);
    dc.DrawText("wrapped", &box, DT_CENTER | DT_WORDBREAK);
    const auto& ops = dc.Ops();
    ASSERT_EQ(ops.size(), 4u);
    // Each character of the recording device is half the font height wide.
    EXPECT_EQ(ops[0].rect, CRect(96, 96, 128, 112));
    EXPECT_EQ(ops[0].fontHeight, 16);
    EXPECT_EQ(ops[0].fontFace, "Arial");
    EXPECT_EQ(ops[0].textColor, RGB(1, 2, 3));
    EXPECT_EQ(ops[1].rect, CRect(64, 80, 96, 96));
    EXPECT_EQ(ops[2].rect.left, 88);
    EXPECT_EQ(ops[2].rect.top, 96 - 12); // ascent of 16 px is 12
    EXPECT_EQ(ops[3].kind, "drawtext");
    EXPECT_EQ(ops[3].rect, CRect(0, 0, 96, 48));
    EXPECT_EQ(ops[3].format, DT_CENTER | DT_WORDBREAK);
    // Measures come back in logical units.
    CSize ext = dc.GetTextExtent("abcd");
    // 32 pixels × 2540 / 96 = 846.7, rounded to 847. The height of 16 pixels is 423.3, rounded to
    // 423.
    EXPECT_EQ(ext.cx, 847); // 32 px
    EXPECT_EQ(ext.cy, 423);
    CRect calc(0, 0, 100000, 0);
    dc.DrawText("abcd", &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, 847);
    // In an upward mode the calculated bottom is the negative height.
    EXPECT_EQ(calc.bottom, -423);
    EXPECT_EQ(dc.Ops().size(), 4u); // measuring draws nothing
}

TEST(Drawing, SaveAndRestoreKeepTheState) {
    CRecordingDC dc;
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&red);
    int saved = dc.SaveDC();
    dc.SetMapMode(MM_HIMETRIC);
    dc.SelectStockObject(NULL_PEN);
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.CurrentPen().m_color, RGB(255, 0, 0));
    // 5 is no saved level, so RestoreDC fails.
    EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(Drawing, PainterDeviceDrawsUprightInHimetric) {
    CImageDC dc(200, 200, 96);
    dc.SetMapMode(MM_HIMETRIC);
    // The top half inch is 48 pixel rows. (50, 20) lies inside the blue band and (50, 60) lies
    // below it on the white background.
    dc.FillSolidRect(CRect(0, 0, 2540, -1270), RGB(0, 0, 255)); // the top half inch
    CFont font;
    font.CreateFont(-1000, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(100, -2000, "T");
    EXPECT_EQ(dc.GetPixel(50, 20), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(50, 60), RGB(255, 255, 255));
    // The letter's bar is its first inked row and its stem the last: the text is not mirrored.
    const int top = 2000 * 96 / 2540;
    std::vector<int> inked;
    for (int y = top; y < top + 60; ++y) {
        int n = 0;
        for (int x = 0; x < 60; ++x)
            n += GetRValue(dc.GetPixel(x, y)) < 128;
        if (n > 0) inked.push_back(n);
    }
    ASSERT_GT(inked.size(), 10u);
    // The T's wide bar must come before its narrow stem. A first inked row more than twice as wide
    // as the last shows the text is not flipped vertically.
    EXPECT_GT(inked.front(), 2 * inked.back());
    EXPECT_TRUE(dc.SavePng(testsupport::UiOutputFolder() + "/himetric-image.png"));
}

TEST(Pictures, LoadsJpegAndBmpAndDrawsFitted) {
    testsupport::TempDir dir;
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    // 3780 dots per metre is about 96 dpi. 200 pixels is then 52.91 mm, or 5291 hundredths of a
    // millimetre.
    red.setDotsPerMeterX(3780);
    red.setDotsPerMeterY(3780);
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("logo.bmp")), "BMP"));
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("logo.jpg")), "JPEG"));
    for (const char* name : {"logo.bmp", "logo.jpg"}) {
        Picture p;
        ASSERT_TRUE(p.LoadFromFile(dir.File(name))) << name;
        EXPECT_EQ(p.PixelSize(), CSize(200, 100));
        EXPECT_NEAR(p.HimetricSize().cx, 5291, 2);
        CImageDC dc(100, 100);
        // 200 by 100 fitted into 100 by 100 becomes (0, 25, 100, 75). The loose colour bounds
        // allow for JPEG's lossy colours.
        dc.DrawPicture(p, FitPictureRect(p.PixelSize(), CRect(0, 0, 100, 100)));
        COLORREF mid = dc.GetPixel(50, 50);
        EXPECT_GT(GetRValue(mid), 200) << name;
        EXPECT_LT(GetGValue(mid), 60) << name;
        EXPECT_EQ(dc.GetPixel(50, 10), RGB(255, 255, 255)) << name; // the margin above stays
    }
    // Not a picture: refused, and a picture held before is gone.
    Picture p;
    ASSERT_TRUE(p.LoadFromFile(dir.File("logo.bmp")));
    // The file is named like a JPEG, but its contents are not a valid image.
    std::string junk = dir.Write("junk.jpg", std::string("\xFF\xD8\xFF\xE0 this is no jpeg"));
    EXPECT_FALSE(p.LoadFromFile(junk));
    // A failed load also drops the picture loaded before it.
    EXPECT_FALSE(p.IsLoaded());
    EXPECT_FALSE(p.LoadFromFile(dir.File("missing.bmp")));
    EXPECT_FALSE(p.LoadFromFile(""));
}

// Pictures drawn at run time go out as PNG or BMP bytes and come back pixel for pixel.
TEST(Pictures, DrawnPicturesRoundTripAsPngAndBmpBytes) {
    CImageDC dc(7, 3);
    dc.FillSolidRect(CRect(0, 0, 7, 3), RGB(10, 20, 30));
    dc.FillSolidRect(CRect(2, 1, 5, 2), RGB(200, 100, 50));
    // Only the top-right pixel is blue. A picture read back with its rows reversed would show it
    // at (6, 2) instead.
    dc.FillSolidRect(CRect(6, 0, 7, 1), RGB(0, 0, 255)); // the top row differs from the bottom one
    for (bool bmp : {false, true}) {
        SCOPED_TRACE(bmp ? "BMP" : "PNG");
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(bmp ? dc.ToBmp(bytes) : dc.ToPng(bytes));
        ASSERT_GE(bytes.size(), 2u);
        // The first byte is the format's signature: 'B' for BMP and 0x89 for PNG.
        EXPECT_EQ(bytes[0], bmp ? 'B' : 0x89);
        Picture p;
        ASSERT_TRUE(p.LoadFromMemory(bytes));
        EXPECT_EQ(p.PixelSize(), CSize(7, 3));
        CImageDC back(7, 3);
        back.DrawPicture(p, CRect(0, 0, 7, 3));
        EXPECT_EQ(back.GetPixel(0, 0), RGB(10, 20, 30));
        EXPECT_EQ(back.GetPixel(3, 1), RGB(200, 100, 50));
        EXPECT_EQ(back.GetPixel(6, 2), RGB(10, 20, 30));
        EXPECT_EQ(back.GetPixel(6, 0), RGB(0, 0, 255));
    }
    // The DC draws on after either.
    dc.FillSolidRect(CRect(0, 0, 1, 1), RGB(1, 2, 3));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(1, 2, 3));
}

TEST(Pictures, FittingKeepsTheProportionsAndCentres) {
    struct Case {
        CSize picture;
        CRect rect, expected;
    } cases[] = {
        {{200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},
        {{100, 200}, {0, 0, 100, 100}, {25, 0, 75, 100}},
        {{100, 100}, {0, 0, 300, 100}, {100, 0, 200, 100}},
        {{64, 32}, {0, 0, 0, 0}, {0, 0, 64, 32}},
        {{200, 100}, {10, 10, 110, 110}, {10, 35, 110, 85}},
        {{200, 100}, {0, 0, 100, -100}, {0, -25, 100, -75}}, // upward rectangle (metric modes)
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPictureRect(c.picture, c.rect), c.expected);
}

} // namespace
