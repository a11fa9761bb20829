/*
 * Gives each dock bar its toolbars in the order that the frame's shared DockLayout keeps under the
 * dock bar's id. Shapes the dock bar's mask from its shown children, and loads saved docking state
 * from the program's profile file, which is found through the program object's services.
 */
#include "platform/ui/frames/DockBar.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegion>
#include <QToolBar>
#include <algorithm>

#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/ui/frames/AppServices.h"
#include "platform/ui/frames/ToolBar.h"
#include "platform/ui/windows/UiInternal.h"

IMPLEMENT_DYNAMIC(CDockBar, CWnd)

using namespace platform::ui;

std::vector<CToolBar*> CDockBar::GetControlBars(bool visibleOnly) const {
    std::vector<CToolBar*> out;
    if (!m_pLayout) return out;
    auto it = m_pLayout->order.find(m_nId);
    // A dock bar with no entry in the order map holds no toolbars.
    if (it == m_pLayout->order.end()) return out;
    for (CToolBar* bar : it->second)
        if (!visibleOnly || bar->IsVisible()) out.push_back(bar);
    return out;
}

void CDockBar::UpdateMask() {
    QWidget* w = GetSafeHwnd();
    if (!w) return;
    QRegion region;
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) region += child->geometry();
    // A region outside the dock bar: nothing of it shows or takes the mouse.
    w->setMask(region.isEmpty() ? QRegion(-2, -2, 1, 1) : region);
}

BOOL CDockState::LoadState(const std::string& section) {
    m_arrBarInfo.clear();
    const std::string file = ProgramProfileFile();
    if (file.empty()) return FALSE;
    const int count = static_cast<int>(GetPrivateProfileInt(section + "-Summary", "Bars", 0, file));
    // A missing summary reads as 0 and gives FALSE; more than 256 bars is refused.
    if (count <= 0 || count > 256) return FALSE;
    for (int i = 0; i < count; ++i) {
        // Each bar's section is the base name plus -Bar and its index: section Main with index 2
        // gives Main-Bar2.
        const std::string s = platform::Format("%s-Bar%d", section.c_str(), i);
        BarInfo info;
        info.nBarID = GetPrivateProfileInt(s, "BarID", 0, file);
        // Visible defaults to shown, and the other keys default to 0.
        info.bVisible = GetPrivateProfileInt(s, "Visible", 1, file) ? TRUE : FALSE;
        info.bFloating = GetPrivateProfileInt(s, "Floating", 0, file) ? TRUE : FALSE;
        info.nDockBarID = GetPrivateProfileInt(s, "DockBarID", 0, file);
        m_arrBarInfo.push_back(info);
    }
    return TRUE;
}

namespace platform::ui {

std::string ProgramProfileFile() {
    IAppServices* app = AppServices();
    return app ? app->ProfileFile() : std::string();
}

} // namespace platform::ui
