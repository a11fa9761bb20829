#pragma once
// A picture read from a file or from memory (JPEG, BMP, GIF, PNG, icons: what
// the toolkit's image readers know), with its size in pixels and in HIMETRIC
// units (hundredths of a millimetre, from the file's resolution, 96 dpi when
// it gives none). Drawn through CDC::DrawPicture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawing/UiTypes.h"

class QImage;

namespace platform::ui {

class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Any picture held is released first; false when the data is no picture.
    bool LoadFromFile(const std::string& path);
    bool LoadFromMemory(const std::vector<std::uint8_t>& bytes);
    void Release();
    bool IsLoaded() const;
    CSize PixelSize() const;
    CSize HimetricSize() const;
    const QImage& Image() const;

private:
    std::unique_ptr<QImage> m_image;
};

// The rectangle a picture of size w x h takes when fitted into rect with its
// proportions kept and centred; a rectangle of height below 0 flips the
// vertical direction as the rectangle does. All four coordinates 0: the picture's own size at (0, 0).
CRect FitPictureRect(CSize picture, const CRect& rect);

} // namespace platform::ui
