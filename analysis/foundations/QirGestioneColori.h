#pragma once
// Colour conversion between Windows colour values (0x00BBGGRR) and hue,
// luminance and saturation on the 0..240 scale of the colour dialog, in integer
// arithmetic. Used to derive paler shades of cell colours.
#include "platform/WinTypes.h"

class CWnd;

namespace trelvo {

class CQirGestioneColori {
public:
    static constexpr int HLSMAX = 240;                   // hue, luminance and saturation scale
    static constexpr int RGBMAX = 255;                   // channel scale
    static constexpr int UNDEFINED_HUE = HLSMAX * 2 / 3; // hue given to greys (160)

    virtual ~CQirGestioneColori() = default;

    static void RgbToHls(COLORREF color, WORD& hue, WORD& luminance, WORD& saturation);
    static COLORREF HlsToRgb(WORD hue, WORD luminance, WORD saturation);
    // One channel on 0..240 from the two magic values and a hue (may lie outside 0..240 by one turn).
    static int HueToRgb(int magic1, int magic2, int hue);
    // Raises the luminance by step; with halve set, a step that does not fit is
    // halved up to three times before the luminance goes to full white.
    static COLORREF Brighten(COLORREF color, WORD step, BOOL halve);
    // The colour chosen in the colour dialog opened in its full form, or the initial colour when cancelled.
    static COLORREF PickColor(COLORREF initial, CWnd* parent = nullptr);
};

} // namespace trelvo
