#include "installer/ui/InstallerPictures.h"

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"

namespace drevix {

namespace {

// A USB plug on a coloured tile: the installer's mark.
std::vector<std::uint8_t> DrawPlugIcon(COLORREF tile) {
    constexpr int kSize = 32;
    CImageDC dc(kSize, kSize);
    dc.FillSolidRect(CRect(0, 0, kSize, kSize), tile);
    const COLORREF white = RGB(255, 255, 255);
    // The cable and the plug's body.
    dc.FillSolidRect(CRect(14, 20, 18, 31), white);
    dc.FillSolidRect(CRect(9, 9, 23, 21), white);
    // The plug's two contacts.
    dc.FillSolidRect(CRect(11, 2, 14, 10), white);
    dc.FillSolidRect(CRect(18, 2, 21, 10), white);
    dc.FillSolidRect(CRect(12, 12, 20, 14), tile);
    std::vector<std::uint8_t> bytes;
    dc.ToBmp(bytes);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> InstallerIcon(UINT id) {
    switch (id) {
    case IDI_ABOUT_ICON:
        return DrawPlugIcon(RGB(31, 78, 140));
    case IDI_INSTALLER_ICON:
        return DrawPlugIcon(RGB(30, 120, 60));
    default:
        return {};
    }
}

bool LoadInstallerString(UINT id, std::string& text) {
    if (id != IDS_ABOUTBOX) return false;
    text = "&Informazioni su Drevix...";
    return true;
}

} // namespace drevix
