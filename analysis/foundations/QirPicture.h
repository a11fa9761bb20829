#pragma once
// The picture holder: one picture (JPEG, BMP, GIF, icon, PNG) read from a file
// or from the program's "IMAGE" resources, drawn stretched into a rectangle or
// fitted with its proportions kept and centred. Its size is kept in HIMETRIC
// units and converted through the target drawing context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CDC;
struct CRect;
struct CSize;
namespace platform::ui {
class Picture;
}

namespace trelvo {

class CQirPicture {
public:
    CQirPicture();
    ~CQirPicture();
    CQirPicture(const CQirPicture&) = delete;
    CQirPicture& operator=(const CQirPicture&) = delete;

    // 1 when loaded; 0 (and no picture) when the file cannot be read or is no picture.
    int LoadFromFile(const std::string& path);
    // The program's resource of type "IMAGE" with this id: 1, or 0.
    int LoadFromResource(UINT id);
    // The whole content of an open stream of bytes: 1, or 0. Any picture held is released first.
    int LoadFromBytes(const std::vector<std::uint8_t>& bytes);
    bool HasPicture() const;

    // Width and height in device units of dc (a screen at 96 dpi when null); (0, 0) without a picture.
    CSize GetImageSize(const CDC* dc) const;
    // The HIMETRIC size; 0 and 0 without a picture.
    void GetHimetricSize(LONG& width, LONG& height) const;
    // Stretched into the rectangle (all four 0: the picture's own size at (0, 0)); 1.
    int Draw(CDC& dc, const CRect& rect, const CRect* bounds = nullptr);
    // Fitted and centred (all four 0: the picture's own size at (0, 0)); 1.
    int DrawFitted(CDC& dc, LONG left, LONG top, LONG right, LONG bottom, const CRect* bounds = nullptr);

private:
    std::unique_ptr<platform::ui::Picture> m_picture;
    LONG m_lastSizeResult = 0;
};

} // namespace trelvo
