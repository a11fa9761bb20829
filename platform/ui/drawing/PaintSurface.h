#pragma once
// What a paint device context needs of a window: the painter of the paint
// event it is handling (null outside one). CWnd is one, so CPaintDC(this)
// works in any window's OnPaint without the drawing classes knowing windows.
class QPainter;

namespace platform::ui {

class IPaintSurface {
public:
    virtual QPainter* CurrentPainter() const = 0;

protected:
    ~IPaintSurface() = default;
};

} // namespace platform::ui
