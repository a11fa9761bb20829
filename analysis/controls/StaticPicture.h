#pragma once
// A static control that shows a picture file fitted into its client area,
// centred on white. The file is read again on every paint; an empty path, a
// missing file or one that is no picture leaves the control white.
#include <string>

#include "platform/ui/windows/Controls.h"

class CDC;

namespace trelvo {

class CStaticPicture : public CStatic {
public:
    explicit CStaticPicture(std::string path = {}) : m_strPath(std::move(path)) {}
    // Stores the path and repaints at once.
    void SetPicturePath(const std::string& path);
    const std::string& GetPicturePath() const { return m_strPath; }
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    // What a paint draws, into any device context, over the rectangle.
    void Paint(CDC& dc, const CRect& client) const;

private:
    std::string m_strPath;
};

} // namespace trelvo
