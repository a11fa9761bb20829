/*
 * Draws the four weather pictures into an image DC of 192 x 144 pixels and saves them as JPEG
 * files. Each picture starts with Sky, a top-to-bottom gradient over the upper three quarters with
 * grass below. Sun, Cloud and Rain are then layered on it in drawing order, so a later cloud
 * covers an earlier one and the sun behind it.
 */
#include "analysis/controls/SkyPictures.h"

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

namespace {

constexpr int kW = kSkyPictureWidth;
constexpr int kH = kSkyPictureHeight;

// Steps each channel linearly from a (i = 0) toward b (i = n) in integer arithmetic, with i in
// 0..n. Example: red 40 toward 150 at i = 104, n = 108 gives 40 + 110 * 104 / 108 = 145.
COLORREF Blend(COLORREF a, COLORREF b, int i, int n) {
    auto mix = [&](int x, int y) { return static_cast<BYTE>(x + (y - x) * i / n); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// The sky from top to bottom, then a strip of grass.
void Sky(CDC& dc, COLORREF top, COLORREF bottom, COLORREF grass) {
    const int horizon = kH * 3 / 4;
    // Bands of 4 rows: with a horizon of 108 the last band covers rows 104 to 107, so the bottom
    // colour itself is never reached.
    for (int y = 0; y < horizon; y += 4)
        dc.FillSolidRect(CRect(0, y, kW, y + 4), Blend(top, bottom, y, horizon));
    dc.FillSolidRect(CRect(0, horizon, kW, kH), grass);
}

void Sun(CDC& dc, int cx, int cy, int r) {
    CPen rays(PS_SOLID, 4, RGB(255, 196, 0));
    dc.SelectObject(&rays);
    // d and e are the inner and outer ends of the straight rays; k and l scale them by 7/10, close
    // to the cosine of 45 degrees, for the diagonals. With r = 26: d = 34, e = 46, k = 23, l = 32.
    const int d = r + 8, e = r + 20, k = (r + 8) * 7 / 10, l = (r + 20) * 7 / 10;
    const int ends[8][4] = {{d, 0, e, 0},   {-d, 0, -e, 0}, {0, d, 0, e},   {0, -d, 0, -e},
                            {k, k, l, l},   {-k, k, -l, l}, {k, -k, l, -l}, {-k, -k, -l, -l}};
    for (const auto& ray : ends) {
        dc.MoveTo(cx + ray[0], cy + ray[1]);
        dc.LineTo(cx + ray[2], cy + ray[3]);
    }
    CPen rim(PS_SOLID, 2, RGB(240, 160, 0));
    CBrush disc(RGB(255, 214, 40));
    dc.SelectObject(&rim);
    dc.SelectObject(&disc);
    dc.Ellipse(cx - r, cy - r, cx + r, cy + r);
}

// A cloud of overlapping puffs standing on a flat base, width w, top-left (x, y).
void Cloud(CDC& dc, int x, int y, int w, COLORREF fill, COLORREF edge) {
    // The cloud is 5/12 as high as it is wide: 96 wide gives 40 high.
    const int h = w * 5 / 12;
    CPen pen(PS_SOLID, 2, edge);
    CBrush brush(fill);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.Ellipse(x, y + h * 2 / 5, x + w * 2 / 5, y + h);
    dc.Ellipse(x + w * 3 / 5, y + h * 2 / 5, x + w, y + h);
    dc.Ellipse(x + w / 6, y + h / 5, x + w * 3 / 5, y + h);
    dc.Ellipse(x + w * 2 / 5, y, x + w * 5 / 6, y + h * 9 / 10);
    // The base without the puffs' lower outlines.
    CPen none(PS_NULL, 0, fill);
    dc.SelectObject(&none);
    dc.Rectangle(x + w / 8, y + h * 3 / 5, x + w * 7 / 8, y + h - 1);
}

void Rain(CDC& dc, int x0, int x1, int y0, int y1) {
    CPen drop(PS_SOLID, 2, RGB(60, 110, 200));
    dc.SelectObject(&drop);
    int row = 0;
    // Rows are 16 pixels apart, with odd rows shifted 8 to the right; a row is drawn only when its
    // 10-pixel drop ends by y1. For y0 = 72 and y1 = 138, rows start at 72, 88, 104 and 120.
    for (int y = y0; y + 10 <= y1; y += 16, ++row)
        for (int x = x0 + (row % 2) * 8; x <= x1; x += 16) {
            dc.MoveTo(x, y);
            dc.LineTo(x - 4, y + 10);
        }
}

} // namespace

bool WriteSkyPicture(int skyType, const std::string& path) {
    if (skyType < 0 || skyType > 3) return false;
    CImageDC dc(kW, kH);
    switch (skyType) {
    case 0: // sunny
        Sky(dc, RGB(40, 120, 230), RGB(150, 205, 255), RGB(90, 170, 70));
        Sun(dc, kW / 2, kH * 3 / 8, 26);
        break;
    case 1: // partly cloudy
        Sky(dc, RGB(50, 130, 230), RGB(160, 210, 255), RGB(90, 170, 70));
        Sun(dc, kW * 3 / 8, kH / 3, 22);
        Cloud(dc, kW * 2 / 5, kH / 3, 96, RGB(255, 255, 255), RGB(170, 180, 195));
        break;
    case 2: // cloudy
        Sky(dc, RGB(120, 135, 155), RGB(190, 198, 210), RGB(95, 140, 80));
        Cloud(dc, 4, 10, 104, RGB(225, 228, 233), RGB(140, 148, 160));
        Cloud(dc, 78, 34, 108, RGB(240, 242, 245), RGB(150, 158, 170));
        break;
    default: // rainy
        Sky(dc, RGB(80, 90, 110), RGB(150, 158, 172), RGB(80, 120, 70));
        Cloud(dc, 10, 6, 120, RGB(150, 156, 168), RGB(100, 106, 118));
        Cloud(dc, 70, 20, 112, RGB(175, 180, 190), RGB(110, 116, 128));
        Rain(dc, 24, kW - 12, 72, kH - 6);
        break;
    }
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
    return dc.SaveJpeg(path);
}

} // namespace trelvo
