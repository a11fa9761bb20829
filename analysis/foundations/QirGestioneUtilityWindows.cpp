// The window helpers of CQirGestioneUtility: the Japanese interface font and the folder browser.
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Seams.h"

namespace trelvo {

int CQirGestioneUtility::CreateDefaultFont(CFont& font) {
    if (font.IsCreated()) return 0;
    return font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

std::string CQirGestioneUtility::BrowseForFolder(const std::string& title, CWnd* owner) {
    return platform::ui::CommonDialogs().BrowseForFolder(owner, title);
}

} // namespace trelvo
