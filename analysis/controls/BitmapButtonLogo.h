#pragma once
// CBitmapButtonLogo: the logo button of the main frame. It paints the picture
// file at its picture path fitted into itself (its bitmaps only give it its
// size), sits at the right end of the frame's top dock bar, hides while a
// toolbar of that dock bar covers it, and tells the main window of a press
// with "WM_ON_LOGO_CLICK-..." instead of pressing.
#include <string>

#include "platform/ui/windows/BitmapButton.h"

class CDockBar;

namespace trelvo {

class CBitmapButtonLogo : public CBitmapButton {
public:
    DECLARE_DYNAMIC(CBitmapButtonLogo)
    static constexpr UINT kButtonId = 130;
    static constexpr UINT kBitmapId = 164;

    // Moves the button to the right end of its dock bar and hides it while a
    // toolbar there overlaps it; nothing when its parent is no dock bar.
    virtual void PlaceInDockBar();
    // The parent when it is a dock bar, else null.
    virtual CDockBar* GetDockBar() const;
    CDockBar* GetParentDockBar() const { return GetDockBar(); }

    void SetPicturePath(const std::string& path) { m_strPicturePath = path; }
    const std::string& GetPicturePath() const { return m_strPicturePath; }

    void OnPaint() override;
    BOOL OnMouse(UINT message, UINT keys, CPoint point) override;

private:
    std::string m_strPicturePath;
};

} // namespace trelvo
