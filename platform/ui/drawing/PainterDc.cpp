/*
 * Draws through a QPainter in the device-context style of the suite. CPainterDC turns device-unit
 * calls for lines, rectangles, ellipses, polygons, fills, text and pictures into QPainter calls.
 * It sets the current pen, brush, font and colours on the painter just before each one. Each
 * drawing call returns at once when no painter is held. The free functions measure text from a
 * LOGFONT alone, with no device. CPaintDC borrows the painter of a window's running paint event.
 * CImageDC owns a white off-screen image and its painter; its save, export and pixel methods end
 * the painter before reading the image and begin it again afterwards, so drawing can go on.
 */
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdint>

#include "platform/ByteOrder.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Picture.h"
#include "platform/ui/drawing/QtText.h"

using platform::ui::ToQ;

namespace {

QColor ToColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The face defaults to "Sans Serif" when empty. lfHeight is used as a pixel size only when
// positive; zero or negative heights give 13 pixels. A weight of 0 keeps the font's default, 600
// and up is bold, and 1 to 599 is normal (700 gives Bold, 400 gives Normal).
QFont DeviceQFont(const LOGFONT& lf) {
    QFont f(ToQ(lf.lfFaceName.empty() ? std::string("Sans Serif") : lf.lfFaceName));
    f.setPixelSize(lf.lfHeight > 0 ? lf.lfHeight : 13);
    if (lf.lfWeight > 0) f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

// Centre wins over right when both are set. Vertical alignment is honoured only for single-line
// text; multi-line text is always top-aligned. Mnemonics show unless DT_NOPREFIX is given, so
// "&File" draws with F underlined. For example, DT_CENTER|DT_VCENTER|DT_SINGLELINE gives
// AlignHCenter|AlignVCenter|TextSingleLine|TextShowMnemonic.
int QtTextFlags(UINT format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    return flags;
}

} // namespace

namespace platform::ui {

// No paint device is given, so the metrics are the font's on the default screen. Width is the
// text's advance; height is the font's line height.
CSize ToolkitTextExtent(const LOGFONT& font, std::string_view text) {
    const QFontMetrics fm(DeviceQFont(font));
    return CSize(fm.horizontalAdvance(ToQ(text)), fm.height());
}

int ToolkitAscent(const LOGFONT& font) {
    return QFontMetrics(DeviceQFont(font)).ascent();
}

CSize ToolkitTextBlock(const LOGFONT& font, std::string_view text, int width, UINT format) {
    const QFontMetrics fm(DeviceQFont(font));
    // The box is 1<<20 (1048576) pixels tall so that its height never limits the text, and only
    // the width wraps. Vertical centring and bottom alignment are dropped, so the text is laid out
    // from the top of the box.
    const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20),
                                    QtTextFlags(format) & ~Qt::AlignVCenter & ~Qt::AlignBottom, ToQ(text));
    return CSize(r.width(), r.height());
}

} // namespace platform::ui

// A dpi of 0 or less means "ask the painter's device" (see DeviceDpiX).
CPainterDC::CPainterDC(QPainter* painter, int dpiX, int dpiY)
    : m_pPainter(painter), m_dpiX(dpiX), m_dpiY(dpiY) {}

// An explicit dpi wins. Otherwise the device's logical dpi is used, and 96 when there is no
// painter or device.
int CPainterDC::DeviceDpiX() const {
    if (m_dpiX > 0) return m_dpiX;
    return (m_pPainter && m_pPainter->device()) ? m_pPainter->device()->logicalDpiX() : 96;
}

int CPainterDC::DeviceDpiY() const {
    if (m_dpiY > 0) return m_dpiY;
    return (m_pPainter && m_pPainter->device()) ? m_pPainter->device()->logicalDpiY() : 96;
}

CSize CPainterDC::DeviceSize() const {
    if (!m_pPainter || !m_pPainter->device()) return {};
    return CSize(m_pPainter->device()->width(), m_pPainter->device()->height());
}

// Pen width 0 means one device pixel. Other widths are logical lengths converted by LengthToDevice
// and kept at least 1. Styles other than dash, dot and dash-dot draw solid. The brush is set only
// when withBrush is true and the brush is not BS_NULL, so open shapes pass false and are never
// filled.
void CPainterDC::ApplyPenBrush(bool withBrush) const {
    const CPen& pen = CurrentPen();
    if (pen.m_nStyle == PS_NULL) {
        m_pPainter->setPen(Qt::NoPen);
    } else {
        QPen qp(ToColor(pen.m_color));
        qp.setWidth(pen.m_nWidth == 0 ? 1 : std::max(1, LengthToDevice(pen.m_nWidth, false)));
        switch (pen.m_nStyle) {
        case PS_DASH:
            qp.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            qp.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            qp.setStyle(Qt::DashDotLine);
            break;
        default:
            qp.setStyle(Qt::SolidLine);
            break;
        }
        m_pPainter->setPen(qp);
    }
    const CBrush& brush = CurrentBrush();
    if (withBrush && brush.m_nStyle != BS_NULL)
        m_pPainter->setBrush(ToColor(brush.m_color));
    else
        m_pPainter->setBrush(Qt::NoBrush);
}

// The pen is replaced by the text colour because QPainter draws text with its pen; this overrides
// any pen ApplyPenBrush set earlier.
void CPainterDC::ApplyFont() const {
    m_pPainter->setFont(DeviceQFont(DeviceFont()));
    m_pPainter->setPen(ToColor(GetTextColor()));
}

void CPainterDC::DevLine(CPoint from, CPoint to) {
    if (!m_pPainter) return;
    ApplyPenBrush(false);
    m_pPainter->drawLine(from.x, from.y, to.x, to.y);
}

void CPainterDC::DevRect(const CRect& rect) {
    if (!m_pPainter) return;
    ApplyPenBrush(true);
    // The platform's rectangle excludes its right and bottom edge.
    m_pPainter->drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
}

void CPainterDC::DevEllipse(const CRect& rect) {
    if (!m_pPainter) return;
    ApplyPenBrush(true);
    // The same right-and-bottom exclusion applies: rect (0,0,10,10) becomes drawEllipse(0,0,9,9).
    m_pPainter->drawEllipse(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
}

void CPainterDC::DevPolyline(const std::vector<CPoint>& points, bool closed) {
    if (!m_pPainter) return;
    QPolygon poly;
    for (const CPoint& p : points)
        poly << QPoint(p.x, p.y);
    // A closed shape is drawn as a polygon filled with the brush; an open one is a polyline with
    // no brush.
    ApplyPenBrush(closed);
    if (closed)
        m_pPainter->drawPolygon(poly);
    else
        m_pPainter->drawPolyline(poly);
}

void CPainterDC::DevFill(const CRect& rect, COLORREF color) {
    if (!m_pPainter) return;
    // fillRect has no outline pen, so it takes the full width and height: rect (0,0,10,10) fills
    // 10×10 pixels.
    m_pPainter->fillRect(rect.left, rect.top, rect.Width(), rect.Height(), ToColor(color));
}

void CPainterDC::DevFrame(const CRect& rect, COLORREF color) {
    if (!m_pPainter) return;
    // The frame ignores the current pen and brush. It uses a one-pixel pen of the given colour
    // with no fill.
    m_pPainter->setPen(ToColor(color));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
}

// topLeft is the top of the text, but QPainter::drawText(x, y) takes the baseline, so the font's
// ascent is added to y.
void CPainterDC::DevText(CPoint topLeft, std::string_view text) {
    if (!m_pPainter) return;
    ApplyFont();
    QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
    const LONG escapement = DeviceFont().lfEscapement;
    // Multiples of 3600 (whole turns, including 0) draw unturned. Qt turns clockwise for positive
    // angles, hence the minus: an escapement of 900 rotates by -90 and the text runs upward.
    // save/restore keeps the rotation from reaching later calls.
    if (escapement % 3600 != 0) {
        // A turned font (tenths of a degree, counter-clockwise) turns the
        // text about its anchor point.
        m_pPainter->save();
        m_pPainter->translate(topLeft.x, topLeft.y);
        m_pPainter->rotate(-escapement / 10.0);
        m_pPainter->drawText(0, fm.ascent(), ToQ(text));
        m_pPainter->restore();
        return;
    }
    m_pPainter->drawText(topLeft.x, topLeft.y + fm.ascent(), ToQ(text));
}

void CPainterDC::DevDrawText(const CRect& rect, std::string_view text, UINT format) {
    if (!m_pPainter) return;
    ApplyFont();
    QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    QString q = ToQ(text);
    // The text is elided to the rectangle's width with the painter's font, so it ends in an
    // ellipsis when too long.
    if (format & DT_END_ELLIPSIS) {
        QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
        q = fm.elidedText(q, Qt::ElideRight, r.width());
    }
    // In OPAQUE mode the background colour fills only the area the text covers, clipped to the
    // rectangle, before the text is drawn over it.
    if (GetBkMode() == OPAQUE) {
        QRect used = m_pPainter->boundingRect(r, QtTextFlags(format), q);
        m_pPainter->fillRect(used.intersected(r), ToColor(GetBkColor()));
    }
    m_pPainter->drawText(r, QtTextFlags(format), q);
}

void CPainterDC::DevImage(const CRect& rect, const platform::ui::Picture& picture) {
    // A picture that is not loaded draws nothing. The image is stretched to the whole rectangle
    // without keeping proportions; FitPictureRect computes a proportional rectangle. save/restore
    // limits the smooth-scaling hint to this one image.
    if (!m_pPainter || !picture.IsLoaded()) return;
    m_pPainter->save();
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_pPainter->drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), picture.Image());
    m_pPainter->restore();
}

CSize CPainterDC::DevTextExtent(std::string_view text) const {
    // With a painter, the metrics follow its device's resolution; without one, the default
    // screen's.
    QFontMetrics fm(DeviceQFont(DeviceFont()), m_pPainter ? m_pPainter->device() : nullptr);
    return CSize(fm.horizontalAdvance(ToQ(text)), fm.height());
}

int CPainterDC::DevAscent() const {
    QFontMetrics fm(DeviceQFont(DeviceFont()), m_pPainter ? m_pPainter->device() : nullptr);
    return fm.ascent();
}

CSize CPainterDC::DevTextBlock(std::string_view text, int width, UINT format) const {
    QFontMetrics fm(DeviceQFont(DeviceFont()), m_pPainter ? m_pPainter->device() : nullptr);
    QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20),
                              QtTextFlags(format) & ~Qt::AlignVCenter & ~Qt::AlignBottom, ToQ(text));
    return CSize(r.width(), r.height());
}

// A null window, or a window outside a paint event, gives a painter-less context on which every
// drawing call does nothing.
CPaintDC::CPaintDC(platform::ui::IPaintSurface* wnd) : CPainterDC(wnd ? wnd->CurrentPainter() : nullptr) {}

// The image is declared before the painter, so it is built first and destroyed after the painter
// that draws on it. Sizes below 1 become 1. The image starts white and is painted on from
// construction.
struct CImageDC::Image {
    QImage image;
    QPainter painter;
    Image(int w, int h, int dpi) : image(std::max(1, w), std::max(1, h), QImage::Format_RGB32) {
        image.fill(Qt::white);
        // Dots per inch become dots per metre, rounded: 96 / 0.0254 = 3779.5, plus 0.5, gives
        // 3780.
        const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        painter.begin(&image);
    }
};

CImageDC::CImageDC(int width, int height, int dpi)
    : CImageDC(std::make_unique<Image>(width, height, dpi), dpi) {}

// Base classes are initialised before members, so the Image is built by the caller. This lets its
// painter's address reach CPainterDC before m_image takes ownership.
CImageDC::CImageDC(std::unique_ptr<Image> image, int dpi)
    : CPainterDC(&image->painter, dpi, dpi), m_image(std::move(image)) {}

// Painting is ended while the image still exists; the members are destroyed only after this body
// runs.
CImageDC::~CImageDC() {
    if (m_image->painter.isActive()) m_image->painter.end();
}

// Ending the painter finishes what was drawn before the image is written. It is begun again even
// when the save fails, and QPainter::begin resets pen, brush and font. That reset is harmless
// because each drawing call sets them anew.
bool CImageDC::SavePng(const std::string& path) {
    if (m_image->painter.isActive()) m_image->painter.end();
    bool ok = m_image->image.save(ToQ(path), "PNG");
    m_image->painter.begin(&m_image->image);
    return ok;
}

bool CImageDC::SaveBmp(const std::string& path) {
    if (m_image->painter.isActive()) m_image->painter.end();
    bool ok = m_image->image.save(ToQ(path), "BMP");
    m_image->painter.begin(&m_image->image);
    return ok;
}

bool CImageDC::SaveJpeg(const std::string& path, int quality) {
    if (m_image->painter.isActive()) m_image->painter.end();
    bool ok = m_image->image.convertToFormat(QImage::Format_RGB32).save(ToQ(path), "JPEG", quality);
    m_image->painter.begin(&m_image->image);
    return ok;
}

// The PNG is written into an in-memory buffer, and bytes receives whatever was written, even when
// the writer reports failure.
bool CImageDC::ToPng(std::vector<std::uint8_t>& bytes) {
    if (m_image->painter.isActive()) m_image->painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Stored rather than compressed: these bytes are drawn at start-up and
    // read back in memory, where compressing them costs more than it saves.
    const bool ok = m_image->image.save(&buffer, "PNG", 100);
    bytes.assign(reinterpret_cast<const std::uint8_t*>(data.constData()),
                 reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size());
    m_image->painter.begin(&m_image->image);
    return ok;
}

bool CImageDC::ToBmp(std::vector<std::uint8_t>& bytes) {
    // Written here, 24 bits a pixel from the bottom row up: the toolkit's
    // writer looks through every image-format plugin first.
    if (m_image->painter.isActive()) m_image->painter.end();
    const QImage image = m_image->image.convertToFormat(QImage::Format_RGB32);
    m_image->painter.begin(&m_image->image);
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(0, image.width()));
    const std::uint64_t height = static_cast<std::uint64_t>(std::max(0, image.height()));
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, then (15 + 3) & ~3
    // = 16.
    const std::uint64_t row = (width * 3 + 3) & ~std::uint64_t{3};
    constexpr std::size_t kHeaders = 14 + 40;
    const std::uint64_t total = kHeaders + row * height;
    // The size field is 32 bits, so a total above 0x7FFFFFFF is refused, as is a null image; bytes
    // is cleared and false returned.
    if (image.isNull() || total > 0x7FFFFFFFu) {
        bytes.clear();
        return false;
    }
    bytes.assign(static_cast<std::size_t>(total), 0);
    std::uint8_t* b = bytes.data();
    b[0] = 'B';
    b[1] = 'M';
    // The offsets are: file size 2, pixel-data offset 10, info-header size 14, width 18, height
    // 22, planes 26, bits per pixel 28, image size 34, resolution 38 and 42. The fields not
    // written, including compression at 30, stay 0 from the assign.
    platform::le::PutU32(b, 2, static_cast<std::uint32_t>(total));
    platform::le::PutU32(b, 10, kHeaders);
    platform::le::PutU32(b, 14, 40);
    platform::le::PutU32(b, 18, static_cast<std::uint32_t>(width));
    platform::le::PutU32(b, 22, static_cast<std::uint32_t>(height)); // positive: bottom row first
    platform::le::PutU16(b, 26, 1);
    platform::le::PutU16(b, 28, 24);
    platform::le::PutU32(b, 34, static_cast<std::uint32_t>(row * height));
    platform::le::PutU32(b, 38, static_cast<std::uint32_t>(std::max(0, image.dotsPerMeterX())));
    platform::le::PutU32(b, 42, static_cast<std::uint32_t>(std::max(0, image.dotsPerMeterY())));
    for (std::uint64_t y = 0; y < height; ++y) {
        // Output row y takes source row height-1-y, so the bottom row is written first. Each pixel
        // is stored as blue, green, red, and the row padding stays 0.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(height - 1 - y)));
        std::uint8_t* out = b + kHeaders + y * row;
        for (std::uint64_t x = 0; x < width; ++x) {
            out[3 * x] = static_cast<std::uint8_t>(qBlue(line[x]));
            out[3 * x + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            out[3 * x + 2] = static_cast<std::uint8_t>(qRed(line[x]));
        }
    }
    return true;
}

// The painter is ended so that pending drawing is in the image before the pixel is read, then
// begun again. The pixel's alpha is dropped.
COLORREF CImageDC::GetPixel(int x, int y) {
    if (m_image->painter.isActive()) m_image->painter.end();
    QRgb p = m_image->image.pixel(x, y);
    m_image->painter.begin(&m_image->image);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}
