/*
 * Holds at most one decoded QImage; a null pointer means nothing is loaded. Each load releases the
 * old picture first, so a failed load leaves the Picture empty. Files are decoded by their content
 * through the toolkit's reader, and memory through DecodeImageBytes. FitPictureRect places a
 * picture's size proportionally and centred in a rectangle.
 */
#include "platform/ui/drawing/Picture.h"

#include <QImage>
#include <QImageReader>
#include <cmath>

#include "platform/ui/drawing/ImageBytes.h"
#include "platform/ui/drawing/QtText.h"

namespace platform::ui {

Picture::Picture() = default;
Picture::~Picture() = default;

bool Picture::LoadFromFile(const std::string& path) {
    Release();
    if (path.empty()) return false;
    QImageReader reader(ToQ(path));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return false;
    m_image = std::make_unique<QImage>(std::move(image));
    return true;
}

bool Picture::LoadFromMemory(const std::vector<std::uint8_t>& bytes) {
    Release();
    if (bytes.empty()) return false;
    QImage image;
    if (!DecodeImageBytes(bytes.data(), bytes.size(), image)) return false;
    m_image = std::make_unique<QImage>(std::move(image));
    return true;
}

void Picture::Release() {
    m_image.reset();
}

bool Picture::IsLoaded() const {
    return m_image != nullptr;
}

CSize Picture::PixelSize() const {
    return m_image ? CSize(m_image->width(), m_image->height()) : CSize();
}

CSize Picture::HimetricSize() const {
    if (!m_image) return {};
    // Dots per metre from the file; 96 dpi (3780 per metre) when it has none.
    auto himetric = [](int pixels, int dotsPerMeter) {
        // 3779.527559 dots per metre is 96 dpi. For example, 96 pixels at 3780 per metre gives 96
        // × 100000 / 3780 ≈ 2539.7, which rounds to 2540 hundredths of a millimetre (one inch).
        double dpm = dotsPerMeter > 0 ? dotsPerMeter : 3779.527559;
        return static_cast<LONG>(std::lround(pixels * 100000.0 / dpm));
    };
    return CSize(himetric(m_image->width(), m_image->dotsPerMeterX()),
                 himetric(m_image->height(), m_image->dotsPerMeterY()));
}

const QImage& Picture::Image() const {
    static const QImage empty;
    return m_image ? *m_image : empty;
}

CRect FitPictureRect(CSize picture, const CRect& rect) {
    if (rect.IsRectNull()) return CRect(0, 0, picture.cx, picture.cy);
    if (picture.cx <= 0 || picture.cy <= 0) return CRect(rect.left, rect.top, rect.left, rect.top);
    const double W = rect.right - rect.left;
    const double H = rect.bottom - rect.top;
    const double w = picture.cx;
    const double h = picture.cy;
    const double sign = H > 0 ? 1.0 : -1.0;
    double scale;
    // A rectangle proportionally narrower than the picture is fitted by width, otherwise by
    // height. For example, a 200×100 picture in (0,0,100,100): 1 < 2, so the scale is 0.5, giving
    // 100×50 at x = 50 - 50 = 0 and y = 50 - 25 = 25, that is (0,25,100,75).
    if (H != 0 && std::fabs(W / H) < std::fabs(w / h))
        scale = std::fabs(W / w);
    else
        scale = std::fabs(H / h);
    const LONG dw = static_cast<LONG>(w * scale);
    const LONG dh = static_cast<LONG>(h * scale * sign);
    const LONG x = rect.left + static_cast<LONG>(W) / 2 - dw / 2;
    const LONG y = rect.top + static_cast<LONG>(H) / 2 - dh / 2;
    return CRect(x, y, x + dw, y + dh);
}

} // namespace platform::ui
