/*
 * Converts Windows colour values to hue, luminance and saturation on the 0..240 scale and back, in
 * integer arithmetic that rounds each division by first adding half the divisor. Brighten converts
 * a colour with RgbToHls, raises only its luminance and converts back with HlsToRgb, which builds
 * each channel through HueToRgb. PickColor passes a colour through the colour dialog.
 */
#include "analysis/foundations/QirGestioneColori.h"

#include <algorithm>

#include "platform/ui/windows/Seams.h"

namespace trelvo {

namespace {

constexpr int kSixth = CQirGestioneColori::HLSMAX / 6; // 40
constexpr int kThird = CQirGestioneColori::HLSMAX / 3; // 80

BYTE ToChannel(int value) {
    return static_cast<BYTE>(std::clamp(value, 0, CQirGestioneColori::RGBMAX));
}

} // namespace

void CQirGestioneColori::RgbToHls(COLORREF color, WORD& hue, WORD& luminance, WORD& saturation) {
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});

    // Rounded midpoint of the largest and smallest channel, scaled to 0..240; pure red (255,0,0)
    // gives (510*240/2+255)/510 rounded down, 120.
    const int l = ((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    luminance = static_cast<WORD>(l);
    // Equal channels are a grey: saturation 0, and hue left at UNDEFINED_HUE, which HlsToRgb
    // ignores when saturation is 0.
    if (cMax == cMin) {
        saturation = 0;
        hue = UNDEFINED_HUE;
        return;
    }

    const int range = cMax - cMin;
    int s;
    if (l <= HLSMAX / 2)
        s = (range * HLSMAX + (cMax + cMin) / 2) / (cMax + cMin);
    else
        s = (range * HLSMAX + (2 * RGBMAX - cMax - cMin) / 2) / (2 * RGBMAX - cMax - cMin);

    // Distance of each channel below the largest, in sixths of the hue circle; for pure red rd is
    // 0, gd and bd are 40, so h = 40 - 40 = 0.
    const int rd = ((cMax - r) * kSixth + range / 2) / range;
    const int gd = ((cMax - g) * kSixth + range / 2) / range;
    const int bd = ((cMax - b) * kSixth + range / 2) / range;
    int h;
    if (r == cMax)
        h = bd - gd;
    else if (g == cMax)
        h = kThird + rd - bd;
    else
        h = 2 * kThird + gd - rd;
    // With red largest and green below blue, bd - gd is negative and is wrapped into 0..240.
    if (h < 0) h += HLSMAX;
    if (h > HLSMAX) h -= HLSMAX;

    hue = static_cast<WORD>(h);
    saturation = static_cast<WORD>(s);
}

int CQirGestioneColori::HueToRgb(int magic1, int magic2, int hue) {
    if (hue < 0) hue += HLSMAX;
    if (hue > HLSMAX) hue -= HLSMAX;
    // Ramps from magic1 up to magic2 over the first sixth, holds magic2 to half the circle, then
    // ramps back down to magic1 by two thirds.
    if (hue < kSixth) return magic1 + ((magic2 - magic1) * hue + kSixth / 2) / kSixth;
    if (hue < HLSMAX / 2) return magic2;
    if (hue < 2 * kThird) return magic1 + ((magic2 - magic1) * (2 * kThird - hue) + kSixth / 2) / kSixth;
    return magic1;
}

COLORREF CQirGestioneColori::HlsToRgb(WORD hue, WORD luminance, WORD saturation) {
    const int h = hue;
    const int l = luminance;
    const int s = saturation;
    if (s == 0) {
        const BYTE grey = ToChannel(l * RGBMAX / HLSMAX);
        return RGB(grey, grey, grey);
    }
    int magic2;
    if (l <= HLSMAX / 2)
        magic2 = (l * (HLSMAX + s) + HLSMAX / 2) / HLSMAX;
    else
        magic2 = l + s - (l * s + HLSMAX / 2) / HLSMAX;
    // magic1 and magic2 lie symmetrically around the luminance.
    const int magic1 = 2 * l - magic2;

    // Values outside 0..240 cannot come from RgbToHls; the channels are kept in
    // 0..255 so such input never wraps into an unrelated colour.
    const int r = (HueToRgb(magic1, magic2, h + kThird) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int g = (HueToRgb(magic1, magic2, h) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int b = (HueToRgb(magic1, magic2, h - kThird) * RGBMAX + HLSMAX / 2) / HLSMAX;
    return RGB(ToChannel(r), ToChannel(g), ToChannel(b));
}

COLORREF CQirGestioneColori::Brighten(COLORREF color, WORD step, BOOL halve) {
    WORD h = 0, l = 0, s = 0;
    RgbToHls(color, h, l, s);
    // "Fits" means the raised luminance stays below full white. Counted in int,
    // so a step larger than the scale never wraps into a huge luminance.
    auto fits = [&](int st) { return static_cast<int>(l) + st < HLSMAX; };
    // With l = 200 and step 60, 260 does not fit; with halve set, 30 gives 230, which fits, while
    // without halve the luminance goes to 240, which is white.
    if (fits(step)) {
        l = static_cast<WORD>(l + step);
    } else {
        bool done = false;
        if (halve) {
            int st = step;
            for (int i = 0; i < 3 && !done; ++i) {
                st /= 2;
                if (fits(st)) {
                    l = static_cast<WORD>(l + st);
                    done = true;
                }
            }
        }
        if (!done) l = HLSMAX;
    }
    return HlsToRgb(h, l, s);
}

} // namespace trelvo

namespace trelvo {

COLORREF CQirGestioneColori::PickColor(COLORREF initial, CWnd* parent) {
    COLORREF chosen = initial;
    // A cancelled dialog leaves the initial colour.
    if (!platform::ui::CommonDialogs().ChooseColor(parent, initial, TRUE, chosen)) return initial;
    return chosen;
}

} // namespace trelvo
