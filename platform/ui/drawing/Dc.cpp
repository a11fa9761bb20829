/*
 * Keeps the logical drawing state of a device context: mapping mode, origins, current position,
 * the selected pen, brush and font, colours and text alignment. Each drawing call is turned into
 * device coordinates and handed to a Dev* primitive that a derived device supplies. Logical
 * lengths become pixels through the mode's units per inch and the device's DPI, and y is flipped
 * in the metric and English modes. SaveDC pushes a snapshot of the state and RestoreDC pops back
 * to one. CRecordingDC is one such device: it records each primitive as an Op with the current
 * pen, brush, text colour and device font, measuring text with the toolkit or with a fixed
 * estimate.
 */
#include "platform/ui/drawing/Dc.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui/drawing/Picture.h"

namespace {

// a * b / c rounded half away from zero, in 64 bits.
LONG MulDivRound(long long a, long long b, long long c) {
    // A zero divisor gives 0 instead of dividing.
    if (c == 0) return 0;
    long long n = a * b;
    // Rounds on magnitudes and puts the sign back afterwards: 7 * 1 / 2 gives 4 and -7 * 1 / 2
    // gives -4.
    long long q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<LONG>(((n < 0) != (c < 0)) ? -q : q);
}

} // namespace

// One SaveDC snapshot; the selected objects are kept as pointers, so they must outlive it.
struct CDC::Saved {
    int mapMode;
    CPoint windowOrg, viewportOrg, pos;
    CPen* pen;
    CBrush* brush;
    CFont* font;
    COLORREF textColor, bkColor;
    int bkMode;
    UINT textAlign;
};

CDC::CDC() {
    // Marked BS_NULL once, so FillRect, FrameRect and Base treat it as no fill.
    m_nullBrush.m_nStyle = BS_NULL;
}

CDC::~CDC() = default;

// 0 for any mode not listed, which the conversions treat as one logical unit per pixel with no y
// flip.
int CDC::UnitsPerInch() const {
    switch (m_nMapMode) {
    case MM_LOMETRIC:
        return 254;
    case MM_HIMETRIC:
        return 2540;
    case MM_LOENGLISH:
        return 100;
    case MM_HIENGLISH:
        return 1000;
    case MM_TWIPS:
        return 1440;
    default:
        return 0;
    }
}

int CDC::SetMapMode(int mode) {
    int old = m_nMapMode;
    // Modes outside MM_TEXT..MM_TWIPS are ignored, though the current mode is still returned.
    if (mode >= MM_TEXT && mode <= MM_TWIPS) m_nMapMode = mode;
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
    CPoint old = m_windowOrg;
    m_windowOrg = CPoint(x, y);
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    CPoint old = m_viewportOrg;
    m_viewportOrg = CPoint(x, y);
    return old;
}

int CDC::LengthToDevice(int logical, bool vertical) const {
    int upi = UnitsPerInch();
    if (upi == 0) return logical;
    // At 96 dpi in MM_LOMETRIC (254 units per inch), 100 units become 100*96/254 = 37.8, which
    // rounds to 38 pixels.
    return MulDivRound(logical, vertical ? DeviceDpiY() : DeviceDpiX(), upi);
}

int CDC::LengthToLogical(int device, bool vertical) const {
    int upi = UnitsPerInch();
    if (upi == 0) return device;
    // In reverse, 38 pixels at 96 dpi give 38*254/96 = 100.5, which rounds to 101, so a round trip
    // may drift by a unit.
    return MulDivRound(device, upi, vertical ? DeviceDpiY() : DeviceDpiX());
}

void CDC::LPtoDP(CPoint* points, int count) const {
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        // The window origin is taken off in logical units before scaling, and the viewport origin
        // is added afterwards in pixels.
        LONG dx = LengthToDevice(p.x - m_windowOrg.x, false);
        LONG dy = LengthToDevice(p.y - m_windowOrg.y, true);
        // Metric and English modes have y growing upward.
        if (UnitsPerInch() != 0) dy = -dy;
        p = CPoint(dx + m_viewportOrg.x, dy + m_viewportOrg.y);
    }
}

void CDC::DPtoLP(CPoint* points, int count) const {
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        LONG dx = p.x - m_viewportOrg.x;
        LONG dy = p.y - m_viewportOrg.y;
        if (UnitsPerInch() != 0) dy = -dy;
        p = CPoint(LengthToLogical(dx, false) + m_windowOrg.x, LengthToLogical(dy, true) + m_windowOrg.y);
    }
}

// Only the two corners are mapped; in a flipped mode top ends below bottom, which the drawing
// calls fix with NormalizeRect.
void CDC::LPtoDP(CRect* rect) const {
    CPoint pts[2] = {rect->TopLeft(), rect->BottomRight()};
    LPtoDP(pts, 2);
    *rect = CRect(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
}

void CDC::DPtoLP(CRect* rect) const {
    CPoint pts[2] = {rect->TopLeft(), rect->BottomRight()};
    DPtoLP(pts, 2);
    *rect = CRect(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
}

// Sizes are scaled without origins or the y flip, so they keep their sign.
void CDC::LPtoDP(CSize* size) const {
    *size = CSize(LengthToDevice(size->cx, false), LengthToDevice(size->cy, true));
}

void CDC::DPtoLP(CSize* size) const {
    *size = CSize(LengthToLogical(size->cx, false), LengthToLogical(size->cy, true));
}

int CDC::GetDeviceCaps(int index) const {
    CSize size = DeviceSize();
    switch (index) {
    case LOGPIXELSX:
        return DeviceDpiX();
    case LOGPIXELSY:
        return DeviceDpiY();
    case HORZRES:
        return size.cx;
    case VERTRES:
        return size.cy;
    case HORZSIZE:
        // Millimetres are pixels times 25.4 over the DPI: 1920 pixels at 96 dpi give 1920*254/960
        // = 508.
        return DeviceDpiX() ? MulDivRound(size.cx, 254, DeviceDpiX() * 10LL) : 0;
    case VERTSIZE:
        return DeviceDpiY() ? MulDivRound(size.cy, 254, DeviceDpiY() * 10LL) : 0;
    case RASTERCAPS:
        return DeviceRasterCaps();
    default:
        return 0;
    }
}

CPen* CDC::SelectObject(CPen* pen) {
    // Before any selection the stock pen stands for the current one, so the value returned can be
    // selected back; a null selection falls back to it through CurrentPen.
    CPen* old = m_pPen ? m_pPen : &m_stockPen;
    m_pPen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_pBrush ? m_pBrush : &m_stockBrush;
    m_pBrush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    // There is no stock font: the first selection returns null, and DeviceFont then uses the
    // device default.
    CFont* old = m_pFont;
    m_pFont = font;
    return old;
}

void CDC::SelectStockObject(int index) {
    switch (index) {
    case NULL_BRUSH:
        m_pBrush = &m_nullBrush;
        break;
    case WHITE_BRUSH:
        // White and black share the one stock brush, which is recoloured in place; the stock pens
        // below work the same way.
        m_stockBrush.CreateSolidBrush(RGB(255, 255, 255)), m_pBrush = &m_stockBrush;
        break;
    case BLACK_BRUSH:
        m_stockBrush.CreateSolidBrush(RGB(0, 0, 0)), m_pBrush = &m_stockBrush;
        break;
    case NULL_PEN:
        m_pPen = &m_nullPen;
        break;
    case WHITE_PEN:
        m_stockPen.CreatePen(PS_SOLID, 0, RGB(255, 255, 255)), m_pPen = &m_stockPen;
        break;
    case BLACK_PEN:
        m_stockPen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0)), m_pPen = &m_stockPen;
        break;
    default:
        break;
    }
}

const CPen& CDC::CurrentPen() const {
    return m_pPen ? *m_pPen : m_stockPen;
}

const CBrush& CDC::CurrentBrush() const {
    return m_pBrush ? *m_pBrush : m_stockBrush;
}

LOGFONT CDC::DeviceFont() const {
    LOGFONT lf;
    if (m_pFont && m_pFont->IsCreated()) {
        lf = m_pFont->Log();
        // Height and width are scaled as magnitudes, so a negative height gives the same size as a
        // positive one.
        lf.lfHeight = LengthToDevice(std::abs(lf.lfHeight), true);
        lf.lfWidth = LengthToDevice(std::abs(lf.lfWidth), false);
    } else {
        // The device's own default font: 13 pixels on a 96 dpi screen.
        lf.lfHeight = MulDivRound(13, DeviceDpiY(), 96);
        lf.lfFaceName = "Sans Serif";
    }
    // A created font of zero height gets the default too: 13 pixels at 96 dpi, 20 at 144 dpi
    // (13*144/96 = 19.5, rounded up).
    if (lf.lfHeight == 0) lf.lfHeight = MulDivRound(13, DeviceDpiY(), 96);
    return lf;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    COLORREF old = m_textColor;
    m_textColor = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    COLORREF old = m_bkColor;
    m_bkColor = color;
    return old;
}

int CDC::SetBkMode(int mode) {
    int old = m_nBkMode;
    m_nBkMode = mode;
    return old;
}

UINT CDC::SetTextAlign(UINT align) {
    UINT old = m_nTextAlign;
    m_nTextAlign = align;
    return old;
}

int CDC::SaveDC() {
    m_saved.push_back(
        std::make_unique<Saved>(Saved{m_nMapMode, m_windowOrg, m_viewportOrg, m_pos, m_pPen, m_pBrush,
                                      m_pFont, m_textColor, m_bkColor, m_nBkMode, m_nTextAlign}));
    // The returned number is the stack depth, the value to pass to RestoreDC.
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    // Negative values count back from the top: with three saves, -1 becomes 3 and -3 becomes 1.
    if (saved < 0) saved = static_cast<int>(m_saved.size()) + 1 + saved;
    if (saved < 1 || saved > static_cast<int>(m_saved.size())) return FALSE;
    const Saved& s = *m_saved[static_cast<std::size_t>(saved - 1)];
    m_nMapMode = s.mapMode;
    m_windowOrg = s.windowOrg;
    m_viewportOrg = s.viewportOrg;
    m_pos = s.pos;
    m_pPen = s.pen;
    m_pBrush = s.brush;
    m_pFont = s.font;
    m_textColor = s.textColor;
    m_bkColor = s.bkColor;
    m_nBkMode = s.bkMode;
    m_nTextAlign = s.textAlign;
    // The chosen snapshot and every later one are dropped, so restoring 2 of 3 leaves one on the
    // stack.
    m_saved.resize(static_cast<std::size_t>(saved - 1));
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_pos;
    m_pos = CPoint(x, y);
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    CPoint pts[2] = {m_pos, CPoint(x, y)};
    LPtoDP(pts, 2);
    DevLine(pts[0], pts[1]);
    // The pen position stays in logical units.
    m_pos = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    CRect rect(l, t, r, b);
    LPtoDP(&rect);
    // Normalized because a y-flipped mode reverses top and bottom.
    rect.NormalizeRect();
    DevRect(rect);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    CRect rect(l, t, r, b);
    LPtoDP(&rect);
    rect.NormalizeRect();
    DevEllipse(rect);
    return TRUE;
}

BOOL CDC::Polyline(const CPoint* points, int count) {
    // Fewer than two points draw nothing and give FALSE.
    if (!points || count < 2) return FALSE;
    std::vector<CPoint> dev(points, points + count);
    LPtoDP(dev.data(), count);
    DevPolyline(dev, false);
    return TRUE;
}

BOOL CDC::Polygon(const CPoint* points, int count) {
    if (!points || count < 2) return FALSE;
    std::vector<CPoint> dev(points, points + count);
    LPtoDP(dev.data(), count);
    DevPolyline(dev, true);
    return TRUE;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) {
    CRect r = rect;
    LPtoDP(&r);
    r.NormalizeRect();
    DevFill(r, color);
    // The colour stays as the background colour, so a later OPAQUE TextOut fills with it.
    m_bkColor = color; // as the platform does
}

void CDC::FillRect(const CRect& rect, const CBrush* brush) {
    // A missing or null-style brush draws nothing; only the brush's colour reaches the device.
    if (!brush || brush->m_nStyle == BS_NULL) return;
    CRect r = rect;
    LPtoDP(&r);
    r.NormalizeRect();
    DevFill(r, brush->m_color);
}

void CDC::FrameRect(const CRect& rect, const CBrush* brush) {
    if (!brush || brush->m_nStyle == BS_NULL) return;
    CRect r = rect;
    LPtoDP(&r);
    r.NormalizeRect();
    DevFrame(r, brush->m_color);
}

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    CPoint p(x, y);
    LPtoDP(&p);
    // The extent is in pixels, so the alignment offsets below are pixels too.
    CSize ext = DevTextExtent(text);
    // The anchor point by the alignment flags.
    LONG left = p.x;
    // Centring moves left by half the width and right alignment by the whole width: a 40-pixel
    // text centred at x = 100 starts at 80.
    if ((m_nTextAlign & TA_CENTER) == TA_CENTER)
        left -= ext.cx / 2;
    else if (m_nTextAlign & TA_RIGHT)
        left -= ext.cx;
    LONG top = p.y;
    // Baseline alignment moves up by the ascent and bottom alignment by the text height; top
    // alignment keeps y.
    if ((m_nTextAlign & TA_BASELINE) == TA_BASELINE)
        top -= DevAscent();
    else if (m_nTextAlign & TA_BOTTOM)
        top -= ext.cy;
    // Only OPAQUE mode paints a background box behind the text, and it does so first.
    if (m_nBkMode == OPAQUE) DevFill(CRect(left, top, left + ext.cx, top + ext.cy), m_bkColor);
    DevText(CPoint(left, top), text);
    return TRUE;
}

int CDC::DrawText(std::string_view text, CRect* rect, UINT format) {
    if (!rect) return 0;
    CRect r = *rect;
    LPtoDP(&r);
    r.NormalizeRect();
    // Single-line text is measured against a very wide limit (1 << 20 pixels) so it never wraps;
    // otherwise the rectangle's width sets the wrap.
    CSize block = DevTextBlock(text, (format & DT_SINGLELINE) ? 1 << 20 : r.Width(), format);
    if (format & DT_CALCRECT) {
        // The rectangle grows or shrinks to the text, keeping its top-left corner.
        CRect calc(r.left, r.top, r.left + block.cx, r.top + block.cy);
        // The grown corner goes back to logical units; only right and bottom change, so left and
        // top stay as the caller gave them.
        DPtoLP(&calc);
        rect->right = calc.right;
        rect->bottom = calc.bottom;
        // Both branches return the text height in logical units.
        return LengthToLogical(block.cy, true);
    }
    DevDrawText(r, text, format);
    return LengthToLogical(block.cy, true);
}

CSize CDC::GetTextExtent(std::string_view text) const {
    CSize s = DevTextExtent(text);
    return CSize(LengthToLogical(s.cx, false), LengthToLogical(s.cy, true));
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    // Metrics come from measuring a single x: its width serves as the average character width, and
    // the descent is the height left under the ascent.
    CSize s = DevTextExtent("x");
    int ascent = DevAscent();
    tm->tmHeight = LengthToLogical(s.cy, true);
    tm->tmAscent = LengthToLogical(ascent, true);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmAveCharWidth = LengthToLogical(s.cx, false);
    tm->tmExternalLeading = 0;
    return TRUE;
}

BOOL CDC::DrawPicture(const platform::ui::Picture& picture, const CRect& rect) {
    if (!picture.IsLoaded()) return FALSE;
    CRect r = rect;
    LPtoDP(&r);
    r.NormalizeRect();
    DevImage(r, picture);
    return TRUE;
}

// --- The recording device.

CRecordingDC::CRecordingDC(int dpiX, int dpiY, CSize size) : m_dpiX(dpiX), m_dpiY(dpiY), m_size(size) {}

CRecordingDC::Op CRecordingDC::Base(const char* kind) const {
    Op op;
    op.kind = kind;
    const CPen& pen = CurrentPen();
    op.penColor = pen.m_color;
    op.penStyle = pen.m_nStyle;
    // Width 0 means one pixel in any mode; other widths scale like lengths.
    op.penWidth = pen.m_nWidth == 0 ? 1 : LengthToDevice(pen.m_nWidth, false);
    const CBrush& brush = CurrentBrush();
    op.filled = brush.m_nStyle != BS_NULL;
    op.fillColor = brush.m_color;
    op.textColor = GetTextColor();
    LOGFONT lf = DeviceFont();
    op.fontHeight = lf.lfHeight;
    op.fontFace = lf.lfFaceName;
    op.fontWeight = lf.lfWeight;
    op.fontEscapement = lf.lfEscapement;
    return op;
}

void CRecordingDC::DevLine(CPoint from, CPoint to) {
    Op op = Base("line");
    op.points = {from, to};
    m_ops.push_back(op);
}

void CRecordingDC::DevRect(const CRect& rect) {
    Op op = Base("rect");
    op.rect = rect;
    m_ops.push_back(op);
}

void CRecordingDC::DevEllipse(const CRect& rect) {
    Op op = Base("ellipse");
    op.rect = rect;
    m_ops.push_back(op);
}

void CRecordingDC::DevPolyline(const std::vector<CPoint>& points, bool closed) {
    Op op = Base(closed ? "polygon" : "polyline");
    op.points = points;
    m_ops.push_back(op);
}

void CRecordingDC::DevFill(const CRect& rect, COLORREF color) {
    Op op = Base("fill");
    op.rect = rect;
    // A fill always counts as filled with its given colour, whatever brush is selected.
    op.filled = true;
    op.fillColor = color;
    m_ops.push_back(op);
}

void CRecordingDC::DevFrame(const CRect& rect, COLORREF color) {
    Op op = Base("frame");
    op.rect = rect;
    // A frame's colour goes in penColor, since it outlines the rectangle rather than filling it.
    op.penColor = color;
    m_ops.push_back(op);
}

void CRecordingDC::DevText(CPoint topLeft, std::string_view text) {
    Op op = Base("text");
    op.points = {topLeft};
    op.text = std::string(text);
    CSize ext = DevTextExtent(text);
    // The text op also records the box the text covers, taken from the same extent measure.
    op.rect = CRect(topLeft.x, topLeft.y, topLeft.x + ext.cx, topLeft.y + ext.cy);
    m_ops.push_back(op);
}

void CRecordingDC::DevDrawText(const CRect& rect, std::string_view text, UINT format) {
    Op op = Base("drawtext");
    op.rect = rect;
    op.text = std::string(text);
    op.format = format;
    m_ops.push_back(op);
}

void CRecordingDC::DevImage(const CRect& rect, const platform::ui::Picture&) {
    Op op = Base("image");
    op.rect = rect;
    m_ops.push_back(op);
}

CSize CRecordingDC::DevTextExtent(std::string_view text) const {
    if (m_bToolkitMeasures) return platform::ui::ToolkitTextExtent(DeviceFont(), text);
    int h = DeviceFont().lfHeight;
    // Without the toolkit each byte is half the font height wide: 5 characters at height 13
    // measure 5*6 = 30 by 13.
    return CSize(static_cast<LONG>(text.size()) * (h / 2), h);
}

int CRecordingDC::DevAscent() const {
    if (m_bToolkitMeasures) return platform::ui::ToolkitAscent(DeviceFont());
    // The estimated ascent is four fifths of the height, 10 for a 13-pixel font.
    return DeviceFont().lfHeight * 4 / 5;
}

CSize CRecordingDC::DevTextBlock(std::string_view text, int width, UINT format) const {
    if (m_bToolkitMeasures) return platform::ui::ToolkitTextBlock(DeviceFont(), text, width, format);
    CSize one = DevTextExtent(text);
    // A non-positive width, or text that fits, is one line.
    if (width <= 0 || one.cx <= width) return one;
    // Otherwise the text takes whole lines, rounded up: 30 pixels in a 12-pixel width make 3
    // lines, 39 high at 13 pixels.
    int lines = (one.cx + width - 1) / width;
    return CSize(width, one.cy * lines);
}
