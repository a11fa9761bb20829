/*
 * Paints an owner-drawn push button. The colour helpers convert between RGB and a hue, luminance
 * and saturation scale of 0 to 240, so lighter and darker shades of the face colour can be made.
 * OnPaint turns the window's enabled, pressed and focus state into ODS_ flags for DrawItem.
 * DrawItem picks the face and caption colours, paints either a rounded shaded face or a flat one,
 * then the glyph icon, the centred caption, the edge and the focus frame. DrawItem stores the
 * current colours in members that DrawIconGlyph reads, so it must run first, and OnFocusChanged
 * keeps the focus flag both of them read.
 */
#include "download/ui/XButton_Zkt.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/windows/ButtonWindows.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"

namespace scarvon {

// Luminance is the rounded mean of the largest and smallest channel on the 0..240 scale: pure red,
// RGB(255,0,0), gives (255·240+255)/510 = 120.
void ColourToHls(COLORREF colour, int& hue, int& luminance, int& saturation) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    luminance = ((hi + lo) * 240 + 255) / 510;
    // Equal channels are grey: no saturation and a fixed hue of 160.
    if (hi == lo) {
        saturation = 0;
        hue = 160;
        return;
    }
    // Saturation divides the channel spread by the channels' sum at or below mid luminance and by
    // its complement above; for pure red it is (255·240+127)/255 = 240.
    if (luminance <= 120)
        saturation = ((hi - lo) * 240 + (hi + lo) / 2) / (hi + lo);
    else
        saturation = ((hi - lo) * 240 + (510 - hi - lo) / 2) / (510 - hi - lo);
    const int span = hi - lo;
    // Each channel's distance from the largest is scaled to 0..40, a sixth of the hue circle; for
    // pure red gd and bd are both 40, so h = 0.
    const int rd = ((hi - r) * 40 + span / 2) / span;
    const int gd = ((hi - g) * 40 + span / 2) / span;
    const int bd = ((hi - b) * 40 + span / 2) / span;
    int h;
    // The largest channel picks the sector: red near 0, green offset by 80, blue by 160.
    if (r == hi)
        h = bd - gd;
    else if (g == hi)
        h = 80 + rd - bd;
    else
        h = 160 + gd - rd;
    // The hue is an unsigned 16-bit value: a negative difference wraps.
    hue = static_cast<std::uint16_t>(h) % 240;
}

namespace {

// Gives one channel level from a hue on the 0..240 scale: it rises from m1 to m2 over the first
// 40, stays at m2 until 120, falls back to m1 by 160 and stays there. Values above 240 lose 240
// once.
int HueValue(int m1, int m2, int h) {
    unsigned hu = static_cast<std::uint16_t>(h);
    if (hu > 240) hu -= 240;
    const int hh = static_cast<int>(hu);
    if (hh < 40) return m1 + ((m2 - m1) * hh + 20) / 40;
    if (hh < 120) return m2;
    if (hh < 160) return m1 + ((m2 - m1) * (160 - hh) + 20) / 40;
    return m1;
}

BYTE Component(int v) {
    // Maps 0..240 to 0..255 with rounding and clamping, so 240 becomes 255.
    return static_cast<BYTE>(std::clamp((v * 255 + 120) / 240, 0, 255));
}

} // namespace

COLORREF HlsToColour(int hue, int luminance, int saturation) {
    if (saturation == 0) {
        // Grey keeps the luminance scaled by 17/16: 240 gives 255, 120 gives 127.
        BYTE v = static_cast<BYTE>(std::clamp(luminance * 17 / 16, 0, 255));
        return RGB(v, v, v);
    }
    // m2 and m1 are the top and bottom channel levels; pure red, luminance 120 and saturation 240,
    // gives m2 240 and m1 0, and the three HueValue calls return 240, 0 and 0, so RGB(255,0,0)
    // comes back.
    int m2 = luminance <= 120 ? (luminance * (240 + saturation) + 120) / 240
                              : luminance + saturation - (luminance * saturation + 120) / 240;
    int m1 = 2 * luminance - m2;
    return RGB(Component(HueValue(m1, m2, hue + 80)), Component(HueValue(m1, m2, hue)),
               Component(HueValue(m1, m2, hue - 80)));
}

// Shifts a colour's luminance by delta, kept within 0..240, with hue and saturation unchanged; the
// face shades and the pressed colour are made this way.
COLORREF AdjustLuminance(COLORREF colour, int delta) {
    int h, l, s;
    ColourToHls(colour, h, l, s);
    return HlsToColour(h, std::clamp(l + delta, 0, 240), s);
}

namespace {

// Fills an ellipse or a rectangle with a colour and no outline.
void FillEllipse(CDC& dc, int l, int t, int r, int b, COLORREF c) {
    CBrush brush(c);
    // The null pen keeps the ellipse from getting a border, so only the brush colour shows.
    CPen pen(PS_NULL, 0, c);
    CBrush* ob = dc.SelectObject(&brush);
    CPen* op = dc.SelectObject(&pen);
    dc.Ellipse(l, t, r, b);
    dc.SelectObject(ob);
    dc.SelectObject(op);
}

void FillBox(CDC& dc, int l, int t, int r, int b, COLORREF c) {
    // Empty or inverted boxes are skipped.
    if (r > l && b > t) dc.FillSolidRect(CRect(l, t, r, b), c);
}

// A rounded rectangle (l, t, r, b) with corner ellipses ew x eh, filled.
void FillRounded(CDC& dc, int l, int t, int r, int b, int ew, int eh, COLORREF c) {
    // The corner sizes are clamped to the box, so the corners are never wider or taller than the
    // shape itself.
    ew = std::max(0, std::min(ew, r - l));
    eh = std::max(0, std::min(eh, b - t));
    // Two crossing boxes fill everything but the corners, and the four ellipses then round them
    // off.
    FillBox(dc, l + ew / 2, t, r - ew / 2, b, c);
    FillBox(dc, l, t + eh / 2, r, b - eh / 2, c);
    if (ew > 0 && eh > 0) {
        FillEllipse(dc, l, t, l + ew, t + eh, c);
        FillEllipse(dc, r - ew, t, r, t + eh, c);
        FillEllipse(dc, l, b - eh, l + ew, b, c);
        FillEllipse(dc, r - ew, b - eh, r, b, c);
    }
}

} // namespace

void XButton_Zkt::DrawRoundedFace(CDC& dc, const CRect& rc, COLORREF face, bool raised) {
    const int rx = m_nRadiusX, ry = m_nRadiusY;
    // The bevel can be no wider than either radius, and the inset no wider than the bevel.
    const int border = std::min({m_nBorder, rx, ry});
    const int inset = std::min(m_nInset, border);
    const COLORREF outline = AdjustLuminance(face, -100);
    const COLORREF p80 = AdjustLuminance(face, 80), p60 = AdjustLuminance(face, 60);
    const COLORREF m60 = AdjustLuminance(face, -60), m80 = AdjustLuminance(face, -80);
    const COLORREF m20 = AdjustLuminance(face, -20);
    // Outer region: the outline shows where the regions below leave it.
    FillRounded(dc, rc.left, rc.top, rc.right + 1, rc.bottom + 1, 2 * rx + 2 * inset + 1,
                2 * ry + 2 * inset + 1, outline);
    // A raised face is drawn one pixel up and to the left of a sunken one: a and b swap the extra
    // pixel between the near and far edges.
    const int a = raised ? inset : inset + 1, b = raised ? inset + 1 : inset;
    const CRect r(rc.left + a, rc.top + a, rc.right - b, rc.bottom - b);
    // Later fills paint over earlier ones, so the order is outline, corners, edge strips, then
    // face. A raised face is lit at the top left and shaded at the bottom right; a sunken one
    // swaps them, and the other two corners stay slightly dark.
    FillEllipse(dc, r.left, r.top, r.left + 2 * rx + 1, r.top + 2 * ry + 1, raised ? p80 : m80);
    FillEllipse(dc, r.right - 2 * rx, r.top, r.right + 1, r.top + 2 * ry + 1, m20);
    FillEllipse(dc, r.right - 2 * rx, r.bottom - 2 * ry, r.right + 1, r.bottom + 1, raised ? m80 : p80);
    FillEllipse(dc, r.left, r.bottom - 2 * ry, r.left + 2 * rx + 1, r.bottom + 1, m20);
    FillBox(dc, r.left + rx, r.top, r.right - rx, r.top + ry, raised ? p60 : m60);
    FillBox(dc, r.left, r.top + ry, r.left + rx, r.bottom - ry, raised ? p60 : m60);
    FillBox(dc, r.left + rx, r.bottom - ry, r.right - rx, r.bottom, raised ? m60 : p60);
    FillBox(dc, r.right - rx, r.top + ry, r.right, r.bottom - ry, raised ? m60 : p60);
    // The face colour covers everything but the bevel band, with its corners shrunk by the bevel.
    FillRounded(dc, r.left + border, r.top + border, r.right - border + 1, r.bottom - border + 1,
                2 * rx - 2 * border, 2 * ry - 2 * border, face);
}

// The icons are drawn as simple glyphs in the caption colour: a tick for the
// confirming icon, a cross for the refusing one, a folder for browsing, a
// plus for adding, a page for run files and images, a down arrow for
// downloading, a ticked, an empty or a struck-through box for selecting all,
// none or erasing; a framed square otherwise.
void XButton_Zkt::DrawIconGlyph(CDC& dc, int x, int y) {
    // Pen width and margin scale with the icon size: a 20-pixel icon gets a 2-pixel pen and a
    // 4-pixel margin.
    const int s = m_nIconSize;
    CPen pen(PS_SOLID, std::max(2, s / 10), m_crTextCurrent);
    CPen* op = dc.SelectObject(&pen);
    const int m = s / 5;
    const auto line = [&dc](int x0, int y0, int x1, int y1) {
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
    };
    const auto box = [&](int left, int top, int right, int bottom) {
        line(left, top, right, top);
        line(right, top, right, bottom);
        line(right, bottom, left, bottom);
        line(left, bottom, left, top);
    };
    // The case values are icon identifiers held in m_hIcon; any other value draws the framed
    // square.
    switch (m_hIcon) {
    case 172: // tick
        dc.MoveTo(x + m, y + s / 2);
        dc.LineTo(x + s / 2 - m / 2, y + s - m);
        dc.LineTo(x + s - m, y + m);
        break;
    case 158: // cross
        line(x + m, y + m, x + s - m, y + s - m);
        line(x + s - m, y + m, x + m, y + s - m);
        break;
    case 162: // folder
        box(x + m / 2, y + s / 3, x + s - m / 2, y + s - m);
        dc.MoveTo(x + m / 2, y + s / 3);
        dc.LineTo(x + m / 2, y + m);
        dc.LineTo(x + s / 2 - m / 2, y + m);
        dc.LineTo(x + s / 2, y + s / 3);
        break;
    case 159: // plus
        line(x + s / 2, y + m, x + s / 2, y + s - m);
        line(x + m, y + s / 2, x + s - m, y + s / 2);
        break;
    case 163: // page with lines
        box(x + m, y + m / 2, x + s - m, y + s - m / 2);
        for (int k = 1; k <= 3; ++k)
            line(x + m + m / 2, y + m / 2 + k * s / 5, x + s - m - m / 2, y + m / 2 + k * s / 5);
        break;
    case 166: // down arrow onto a line
        line(x + s / 2, y + m / 2, x + s / 2, y + s - m - m / 2);
        dc.MoveTo(x + m + m / 2, y + s / 2 - m / 2);
        dc.LineTo(x + s / 2, y + s - m - m / 2);
        dc.LineTo(x + s - m - m / 2, y + s / 2 - m / 2);
        line(x + m, y + s - m / 2, x + s - m, y + s - m / 2);
        break;
    case 160: // ticked box
        box(x + m, y + m, x + s - m, y + s - m);
        dc.MoveTo(x + m + m / 2, y + s / 2);
        dc.LineTo(x + s / 2, y + s - m - m / 2);
        dc.LineTo(x + s - m - m / 2, y + m + m / 2);
        break;
    case 161: // empty box
        box(x + m, y + m, x + s - m, y + s - m);
        break;
    case 165: // struck-through box
        box(x + m, y + m, x + s - m, y + s - m);
        line(x + m, y + m, x + s - m, y + s - m);
        break;
    default: {
        // The fallback square is filled with the current face lightened by 40.
        CBrush brush(AdjustLuminance(m_crFaceCurrent, 40));
        CBrush* ob = dc.SelectObject(&brush);
        dc.Rectangle(x + m, y + m, x + s - m, y + s - m);
        dc.SelectObject(ob);
        break;
    }
    }
    dc.SelectObject(op);
}

void XButton_Zkt::DrawItem(CDC& dc, const CRect& rc, UINT state) {
    const int B = m_nBorder, I = m_nInset;
    // The caption sits inside the border and the inset, plus half of what each radius exceeds the
    // border by.
    const int dx = (m_nRadiusX - B) / 2, dy = (m_nRadiusY - B) / 2;
    const bool disabled = (state & ODS_DISABLED) != 0;
    bool down = false;
    // Each paint starts from the normal look; the disabled and pressed branches override it.
    m_nEdge = EDGE_RAISED;
    m_crFaceCurrent = m_crFaceNormal;
    m_crTextCurrent = m_crTextNormal;
    // In the normal look the far sides are one pixel further in, so the caption sits slightly up
    // and to the left.
    int ol = B + I + dx, ot = B + I + dy, orr = B + I + dx + 1, ob = B + I + dy + 1;
    if (disabled) {
        m_crFaceCurrent = kSysBtnFace;
        m_crTextCurrent = kSysGrayText;
        // A disabled button uses the system face and grey text, with the caption inset evenly on
        // all sides.
        orr = B + I + dx;
        ob = B + I + dy;
    } else if ((state & ODS_SELECTED) ||
               (m_bCheckStyle && m_pnCheckState && ((*m_pnCheckState != 0) != (m_bCheckInverted != 0)))) {
        down = true;
        // With an automatic pressed face, the pressed colour is the normal face made 20 lighter,
        // computed again on each paint.
        if (m_bAutoPressedFace) m_crFacePressed = AdjustLuminance(m_crFaceNormal, 20);
        m_crFaceCurrent = m_crFacePressed;
        m_crTextCurrent = m_crTextPressed;
        m_nEdge = EDGE_SUNKEN;
        // Pressing moves the caption one pixel down and to the right.
        ol = B + I + dx + 1;
        ot = B + I + dy + 1;
        orr = B + I + dx;
        ob = B + I + dy;
    }
    CRect c(rc.left + ol, rc.top + ot, rc.right - orr, rc.bottom - ob);
    if (m_bFlat) FillBox(dc, c.left, c.top, c.right, c.bottom, kSysBtnFace);
    if (m_bRounded)
        DrawRoundedFace(dc, rc, m_crFaceCurrent, !down);
    else
        dc.FillSolidRect(rc, m_crFaceCurrent);
    CRect c2(c.left + 1, c.top + 1, c.right - 1, c.bottom - 1);
    if (m_bFlat && !m_bRounded) FillBox(dc, c2.left, c2.top, c2.right, c2.bottom, kSysBtnFace);
    m_strCaption = GetWindowText();
    CFont font;
    CFont* oldFont = nullptr;
    // A font is built only when the font is marked changed or bold is on, and never for a disabled
    // button.
    if (!disabled && (m_bFontDirty || m_bBold)) {
        LOGFONT lf;
        if (CFont* cur = GetFont()) cur->GetLogFont(&lf);
        if (lf.lfHeight == 0) lf.lfHeight = -12;
        // Face names are cut to 31 characters to fit the fixed LOGFONT face buffer.
        if (!m_strFaceName.empty()) lf.lfFaceName = m_strFaceName.substr(0, 31);
        lf.lfWeight = m_bBold ? 700 : 400;
        font.CreateFontIndirect(lf);
        oldFont = dc.SelectObject(&font);
        // The changed mark is cleared after one rebuild; bold still rebuilds the font on every
        // paint.
        m_bFontDirty = 0;
    }
    if (m_bShowIcon && m_hIcon) {
        // When centring is on, the icon is centred vertically in the caption rectangle; otherwise
        // it is aligned with the top.
        int y = ot + (m_bCentreIcon ? (c.bottom - m_nIconSize - c.top) / 2 : 0);
        DrawIconGlyph(dc, rc.left + ol, rc.top + y);
    } else {
        // With no icon shown the icon size is set to zero, so the caption is not shifted right.
        m_nIconSize = 0;
    }
    c.left += m_nIconSize;
    CRect calc = c;
    // DT_CALCRECT only measures the wrapped caption; the height difference then centres it
    // vertically.
    dc.DrawText(m_strCaption, &calc, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    if (c.Height() > calc.Height()) c.top += (c.Height() - calc.Height()) / 2;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crTextCurrent);
    dc.DrawText(m_strCaption, &c, DT_WORDBREAK | DT_CENTER);
    if (oldFont) dc.SelectObject(oldFont);
    if (!m_bRounded) {
        // The plain edge: light top and left when raised, dark when sunken.
        COLORREF lt = m_nEdge == EDGE_RAISED ? RGB(255, 255, 255) : RGB(105, 105, 105);
        COLORREF br = m_nEdge == EDGE_RAISED ? RGB(105, 105, 105) : RGB(255, 255, 255);
        FillBox(dc, rc.left, rc.top, rc.right, rc.top + 1, lt);
        FillBox(dc, rc.left, rc.top, rc.left + 1, rc.bottom, lt);
        FillBox(dc, rc.left, rc.bottom - 1, rc.right, rc.bottom, br);
        FillBox(dc, rc.right - 1, rc.top, rc.right, rc.bottom, br);
    }
    // The focus frame is drawn one pixel inside c2.
    if (m_bFocus) {
        CBrush focus(RGB(0, 0, 0));
        dc.FrameRect(CRect(c2.left + 1, c2.top + 1, c2.right - 1, c2.bottom - 1), &focus);
    }
}

void XButton_Zkt::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    UINT state = 0;
    // These flags mirror the owner-draw states, so DrawItem receives the same input as for a
    // system owner-drawn button.
    if (!IsWindowEnabled()) state |= ODS_DISABLED;
    if (platform::ui::IsButtonDown(*this)) state |= ODS_SELECTED;
    if (m_bFocus) state |= ODS_FOCUS;
    DrawItem(dc, rc, state);
}

void XButton_Zkt::OnFocusChanged(BOOL gained) {
    CButton::OnFocusChanged(gained);
    // Gaining focus repaints the button to show the frame; losing it hides the button only when
    // m_bHideOnKillFocus is set, and does not repaint.
    m_bFocus = gained ? 1 : 0;
    if (gained)
        RedrawWindow();
    else if (m_bHideOnKillFocus)
        ShowWindow(SW_HIDE);
}

} // namespace scarvon
