/*
 * Holds one platform picture object. Loading reads the bytes of a file or of an "IMAGE" resource
 * and hands them to the picture's memory loader. Pixel sizes come from the picture's HIMETRIC
 * extent through the context's resolution, and DrawFitted first reduces the target rectangle to
 * the image's proportions and then draws through Draw.
 */
#include "analysis/foundations/QirPicture.h"

#include "platform/File.h"
#include "platform/Resources.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Picture.h"

namespace trelvo {

CQirPicture::CQirPicture() : m_picture(std::make_unique<platform::ui::Picture>()) {}
CQirPicture::~CQirPicture() = default;

int CQirPicture::LoadFromFile(const std::string& path) {
    // The picture is released before reading, so an empty path or a failed read leaves the holder
    // with no picture.
    m_picture->Release();
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !platform::ReadWholeFile(path, bytes)) return 0;
    return LoadFromBytes(bytes);
}

int CQirPicture::LoadFromResource(UINT id) {
    m_picture->Release();
    std::vector<std::uint8_t> bytes;
    if (!platform::LoadBinaryResource("IMAGE", id, bytes)) return 0;
    return LoadFromBytes(bytes);
}

int CQirPicture::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
    return m_picture->LoadFromMemory(bytes) ? 1 : 0;
}

bool CQirPicture::HasPicture() const {
    return m_picture->IsLoaded();
}

void CQirPicture::GetHimetricSize(LONG& width, LONG& height) const {
    CSize s = m_picture->HimetricSize();
    width = s.cx;
    height = s.cy;
}

CSize CQirPicture::GetImageSize(const CDC* dc) const {
    if (!HasPicture()) return CSize(0, 0);
    CSize s = m_picture->HimetricSize();
    // HIMETRIC to device pixels at the context's resolution.
    const int dpiX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
    const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // HIMETRIC is 0.01 mm, so 2540 units make an inch; adding 1270 rounds half up, and the 64-bit
    // product cannot overflow. Example: 5000 units at 96 dpi give (480000 + 1270) / 2540 = 189
    // pixels.
    return CSize(static_cast<LONG>((static_cast<long long>(s.cx) * dpiX + 1270) / 2540),
                 static_cast<LONG>((static_cast<long long>(s.cy) * dpiY + 1270) / 2540));
}

int CQirPicture::Draw(CDC& dc, const CRect& rect, const CRect*) {
    if (!HasPicture()) return 1;
    CRect r = rect;
    // A rectangle of all zeros means the picture's own pixel size placed at the origin.
    if (r.IsRectNull()) {
        CSize s = GetImageSize(&dc);
        r = CRect(0, 0, s.cx, s.cy);
    }
    dc.DrawPicture(*m_picture, r);
    return 1;
}

int CQirPicture::DrawFitted(CDC& dc, LONG left, LONG top, LONG right, LONG bottom, const CRect* bounds) {
    if (!HasPicture()) return 1;
    CRect fitted = platform::ui::FitPictureRect(GetImageSize(&dc), CRect(left, top, right, bottom));
    return Draw(dc, fitted, bounds);
}

} // namespace trelvo
