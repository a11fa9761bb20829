#pragma once
// Drawing objects: pens, brushes and fonts as value records the device
// contexts turn into the toolkit's own when drawing. Colours are COLORREF.
#include <string>
#include <string_view>

#include "platform/ui/drawing/UiTypes.h"

class QFont;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
// Brush styles.
constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;
// Font weights and character sets.
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DEFAULT_PITCH = 0;

// Device capabilities (GetDeviceCaps).
constexpr int HORZSIZE = 4; // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8; // pixels
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int RASTERCAPS = 38;
// Raster capabilities.
constexpr int RC_BITBLT = 1; // the device can take pictures

namespace platform::ui {
// What a font given in points needs of the device it is made for: the
// device's resolution (LOGPIXELSY) and its mapping of lengths. CDC is one.
class IFontDevice {
public:
    virtual int GetDeviceCaps(int index) const = 0;
    virtual int LengthToLogical(int device, bool vertical) const = 0;

protected:
    ~IFontDevice() = default;
};
} // namespace platform::ui

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    // Whether the object holds a created pen, brush or font.
    BOOL IsCreated() const { return m_bCreated; }
    void DeleteObject() { m_bCreated = FALSE; }

protected:
    BOOL m_bCreated = FALSE;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) {
        m_nStyle = style;
        m_nWidth = width;
        m_color = color;
        m_bCreated = TRUE;
        return TRUE;
    }
    int m_nStyle = PS_SOLID;
    int m_nWidth = 0; // logical units; 0 is one device pixel
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) {
        m_nStyle = BS_SOLID;
        m_color = color;
        m_bCreated = TRUE;
        return TRUE;
    }
    int m_nStyle = BS_SOLID;
    COLORREF m_color = RGB(255, 255, 255);
};

struct LOGFONT {
    LONG lfHeight = 0; // logical units: negative the character height, positive the cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
    BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
    BYTE lfQuality = DEFAULT_QUALITY;
    BYTE lfPitchAndFamily = DEFAULT_PITCH;
    std::string lfFaceName;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, std::string_view faceName);
    BOOL CreateFontIndirect(const LOGFONT& font);
    // A font of pointSize tenths of a point (120 = 12 pt). With a device context
    // the height is converted to its logical units, else to screen pixels.
    // In tenths of a point, for the device (a CDC) or, without one, the screen.
    BOOL CreatePointFont(int pointSize, std::string_view faceName, const platform::ui::IFontDevice* dc = nullptr);
    int GetLogFont(LOGFONT* out) const {
        if (!m_bCreated || !out) return 0;
        *out = m_logFont;
        return 1;
    }
    const LOGFONT& Log() const { return m_logFont; }
    // The toolkit's font; the height is taken in device pixels through dc
    // (its mapping mode), or as pixels when dc is null.
    QFont ToQFont() const; // the height in pixels

private:
    LOGFONT m_logFont;
};

// Stock objects for SelectStockObject.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
