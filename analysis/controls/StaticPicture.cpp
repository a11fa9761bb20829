/*
 * Shows a picture file fitted into a control. Setting the path redraws the window when it exists.
 * Each paint fills white, then loads and draws the file, so an empty path or a failed load shows
 * only white.
 */
#include "analysis/controls/StaticPicture.h"

#include "analysis/foundations/QirPicture.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

void CStaticPicture::SetPicturePath(const std::string& path) {
    m_strPath = path;
    if (GetSafeHwnd()) RedrawWindow();
}

void CStaticPicture::Paint(CDC& dc, const CRect& client) const {
    dc.FillSolidRect(client, RGB(255, 255, 255));
    if (m_strPath.empty()) return;
    CQirPicture picture;
    if (picture.LoadFromFile(m_strPath))
        picture.DrawFitted(dc, client.left, client.top, client.right, client.bottom, nullptr);
}

void CStaticPicture::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    Paint(dc, client);
}

} // namespace trelvo
