#pragma once
// CDC: drawing in logical units over a device. The mapping modes are our own
// conversion (MM_TEXT pixels; MM_HIMETRIC, MM_LOMETRIC, MM_HIENGLISH,
// MM_LOENGLISH, MM_TWIPS with y growing upward), so the device always draws
// with y downward and text is never mirrored. Derived classes give the device:
// CPainterDC (a painter on a widget, image or printer) and CRecordingDC
// (records every primitive in device units, for tests).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/drawing/PaintSurface.h"
#include "platform/ui/drawing/UiTypes.h"

class QPainter;
namespace platform::ui {
class Picture;
// A device font's text measures as the toolkit's painters take them, in
// device pixels (a one-line extent, the ascent, a block at a width).
CSize ToolkitTextExtent(const LOGFONT& font, std::string_view text);
int ToolkitAscent(const LOGFONT& font);
CSize ToolkitTextBlock(const LOGFONT& font, std::string_view text, int width, UINT format);
} // namespace platform::ui

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
// Device capabilities (GetDeviceCaps): Gdi.h.
// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Text alignment.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmAveCharWidth = 0;
    LONG tmExternalLeading = 0;
};

class CDC : public platform::ui::IFontDevice {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // --- Mapping.
    int SetMapMode(int mode); // gives the previous mode
    int GetMapMode() const { return m_nMapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetWindowOrg() const { return m_windowOrg; }
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    void LPtoDP(CPoint* points, int count = 1) const;
    void LPtoDP(CRect* rect) const;
    void DPtoLP(CPoint* points, int count = 1) const;
    void DPtoLP(CRect* rect) const;
    void LPtoDP(CSize* size) const;
    void DPtoLP(CSize* size) const;
    int GetDeviceCaps(int index) const override;
    BOOL IsPrinting() const { return m_bPrinting; }
    BOOL m_bPrinting = FALSE;

    // --- Objects and attributes.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    void SelectStockObject(int index);
    CFont* GetCurrentFont() const { return m_pFont; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_nTextAlign; }
    int SaveDC();
    BOOL RestoreDC(int saved); // -1 the last one saved

    // --- Drawing, in logical units.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(CPoint p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_pos; }
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Polyline(const CPoint* points, int count);
    BOOL Polygon(const CPoint* points, int count);
    void FillSolidRect(const CRect& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
        FillSolidRect(CRect(x, y, x + cx, y + cy), color);
    }
    void FillRect(const CRect& rect, const CBrush* brush);
    void FrameRect(const CRect& rect, const CBrush* brush);
    BOOL TextOut(int x, int y, std::string_view text);
    // Text in a rectangle; gives the height of the text in logical units.
    // With DT_CALCRECT the rectangle's right and bottom are set and nothing is drawn.
    int DrawText(std::string_view text, CRect* rect, UINT format);
    CSize GetTextExtent(std::string_view text) const;
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;
    // A picture stretched into a rectangle (logical units).
    BOOL DrawPicture(const platform::ui::Picture& picture, const CRect& rect);

    // --- Unit conversion helpers: a length along x or y in device pixels.
    int LengthToDevice(int logical, bool vertical) const;
    int LengthToLogical(int device, bool vertical) const override;

protected:
    // The device: pixels per inch and size in pixels.
    virtual int DeviceDpiX() const = 0;
    virtual int DeviceDpiY() const = 0;
    virtual CSize DeviceSize() const = 0;
    // RASTERCAPS: every device of the suite draws pictures.
    virtual int DeviceRasterCaps() const { return RC_BITBLT; }
    // Primitives in device coordinates, with the current pen, brush and font.
    virtual void DevLine(CPoint from, CPoint to) = 0;
    virtual void DevRect(const CRect& rect) = 0;
    virtual void DevEllipse(const CRect& rect) = 0;
    virtual void DevPolyline(const std::vector<CPoint>& points, bool closed) = 0;
    virtual void DevFill(const CRect& rect, COLORREF color) = 0;
    virtual void DevFrame(const CRect& rect, COLORREF color) = 0;
    virtual void DevText(CPoint topLeft, std::string_view text) = 0;
    virtual void DevDrawText(const CRect& rect, std::string_view text, UINT format) = 0;
    virtual void DevImage(const CRect& rect, const platform::ui::Picture& picture) = 0;
    // Text measures in device pixels with the current font.
    virtual CSize DevTextExtent(std::string_view text) const = 0;
    virtual int DevAscent() const = 0;
    virtual CSize DevTextBlock(std::string_view text, int width, UINT format) const = 0;

public:
    // The current state as the devices need it.
    const CPen& CurrentPen() const;
    const CBrush& CurrentBrush() const;
    // The current font with its height converted to device pixels.
    LOGFONT DeviceFont() const;

private:
    int UnitsPerInch() const; // 0 for MM_TEXT
    struct Saved;
    int m_nMapMode = MM_TEXT;
    CPoint m_windowOrg;
    CPoint m_viewportOrg;
    CPoint m_pos;
    CPen* m_pPen = nullptr;
    CBrush* m_pBrush = nullptr;
    CFont* m_pFont = nullptr;
    CPen m_stockPen{PS_SOLID, 0, RGB(0, 0, 0)};
    CBrush m_stockBrush{RGB(255, 255, 255)};
    CPen m_nullPen{PS_NULL, 0, 0};
    CBrush m_nullBrush;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    UINT m_nTextAlign = TA_LEFT | TA_TOP;
    std::vector<std::unique_ptr<Saved>> m_saved;
};

// A device context that records what is drawn, in device units, for tests.
// Its device is a page of the given size and resolution; text measures are
// fixed (each character half the font height wide) so results do not depend
// on installed fonts.
class CRecordingDC : public CDC {
public:
    struct Op {
        std::string kind; // "line", "rect", "ellipse", "polyline", "polygon", "fill", "frame", "text",
                          // "drawtext", "image"
        std::vector<CPoint> points;
        CRect rect;
        std::string text;
        UINT format = 0;
        COLORREF penColor = 0;
        int penWidth = 0; // device pixels
        int penStyle = PS_SOLID;
        COLORREF fillColor = 0;
        bool filled = false;
        COLORREF textColor = 0;
        int fontHeight = 0; // device pixels
        std::string fontFace;
        int fontWeight = 0;
        int fontEscapement = 0; // tenths of a degree, counter-clockwise
    };
    CRecordingDC(int dpiX = 96, int dpiY = 96, CSize size = CSize(800, 600));
    const std::vector<Op>& Ops() const { return m_ops; }
    void Clear() { m_ops.clear(); }
    // Stands for a device with other raster capabilities (a printer without
    // picture transfer: 0).
    void SetRasterCaps(int caps) { m_rasterCaps = caps; }
    // Measures texts with the toolkit's fonts as a painter does, so that what
    // the drawing code fits by measuring is what a page or a screen shows
    // (layout checks); the fixed measures otherwise.
    void SetToolkitTextMeasures(bool on) { m_bToolkitMeasures = on; }

protected:
    int DeviceDpiX() const override { return m_dpiX; }
    int DeviceDpiY() const override { return m_dpiY; }
    CSize DeviceSize() const override { return m_size; }
    int DeviceRasterCaps() const override { return m_rasterCaps; }
    void DevLine(CPoint from, CPoint to) override;
    void DevRect(const CRect& rect) override;
    void DevEllipse(const CRect& rect) override;
    void DevPolyline(const std::vector<CPoint>& points, bool closed) override;
    void DevFill(const CRect& rect, COLORREF color) override;
    void DevFrame(const CRect& rect, COLORREF color) override;
    void DevText(CPoint topLeft, std::string_view text) override;
    void DevDrawText(const CRect& rect, std::string_view text, UINT format) override;
    void DevImage(const CRect& rect, const platform::ui::Picture& picture) override;
    CSize DevTextExtent(std::string_view text) const override;
    int DevAscent() const override;
    CSize DevTextBlock(std::string_view text, int width, UINT format) const override;

private:
    Op Base(const char* kind) const;
    int m_rasterCaps = RC_BITBLT;
    bool m_bToolkitMeasures = false;
    int m_dpiX;
    int m_dpiY;
    CSize m_size;
    std::vector<Op> m_ops;
};

// A device context over a painter (on a widget, an image or a printer).
class CPainterDC : public CDC {
public:
    // dpi 0: the painter's device resolution.
    explicit CPainterDC(QPainter* painter, int dpiX = 0, int dpiY = 0);
    QPainter* Painter() const { return m_pPainter; }

protected:
    int DeviceDpiX() const override;
    int DeviceDpiY() const override;
    CSize DeviceSize() const override;
    void DevLine(CPoint from, CPoint to) override;
    void DevRect(const CRect& rect) override;
    void DevEllipse(const CRect& rect) override;
    void DevPolyline(const std::vector<CPoint>& points, bool closed) override;
    void DevFill(const CRect& rect, COLORREF color) override;
    void DevFrame(const CRect& rect, COLORREF color) override;
    void DevText(CPoint topLeft, std::string_view text) override;
    void DevDrawText(const CRect& rect, std::string_view text, UINT format) override;
    void DevImage(const CRect& rect, const platform::ui::Picture& picture) override;
    CSize DevTextExtent(std::string_view text) const override;
    int DevAscent() const override;
    CSize DevTextBlock(std::string_view text, int width, UINT format) const override;

private:
    void ApplyPenBrush(bool withBrush) const;
    void ApplyFont() const;
    QPainter* m_pPainter;
    int m_dpiX;
    int m_dpiY;
};

// The device context of a window's paint handler (valid inside OnPaint only;
// elsewhere it draws nothing).
class CPaintDC : public CPainterDC {
public:
    explicit CPaintDC(platform::ui::IPaintSurface* wnd); // a window: CPaintDC(this)
};

// Draws into an image of the given size (white at first); SavePng writes it.
class CImageDC : public CPainterDC {
public:
    CImageDC(int width, int height, int dpi = 96);
    ~CImageDC() override;
    bool SavePng(const std::string& path);
    bool SaveBmp(const std::string& path);
    // A JPEG file (quality 0..100), for photographs and drawn pictures alike.
    bool SaveJpeg(const std::string& path, int quality = 90);
    // The picture as PNG file bytes (resources made at run time).
    bool ToPng(std::vector<std::uint8_t>& bytes);
    // The picture as BMP file bytes: no compression to make or undo, for
    // pictures drawn and read back within one run.
    bool ToBmp(std::vector<std::uint8_t>& bytes);
    // The colour of one pixel, for tests.
    COLORREF GetPixel(int x, int y);

private:
    struct Image;
    CImageDC(std::unique_ptr<Image> image, int dpi);
    std::unique_ptr<Image> m_image;
};
