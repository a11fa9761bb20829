/*
 * An MDI child frame for the analysis views whose caption, icon and placement depend on its view
 * kind. The placement of each kind is kept in the settings file under "DimFrame <kind>". It is
 * read in PreCreateWindow and pulled inside the main window's client area. It is written back on
 * every move and on destroy, but only when it differs from what the file gives. Closing the frame
 * of a negative kind (the Run manager) closes the whole document once CanCloseFrame agrees. The
 * first activation of each frame asks the host to relabel the main menu.
 */
#include "analysis/shell/WndMDIChild.h"

#include <cstdio>

#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Profile.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Input.h"

namespace trelvo {

namespace {

// The running application, when it is one that hosts child frames.
IChildFrameHost* Host() {
    // Null when the application is no IChildFrameHost; callers then use the English title and skip
    // the menu refresh.
    return dynamic_cast<IChildFrameHost*>(AfxGetApp());
}

} // namespace

IMPLEMENT_DYNCREATE(CWndMDIChild, CMDIChildWnd)

CWndMDIChild::CWndMDIChild() : m_strSettingsFile(CQirGestioneUtility::GetExeFolderFile(kSettingsFile)) {
    // Sent to bring the frame forward (the View commands, the Run manager's
    // front hint): it becomes the active child.
    OnMessageId(WM_CHILDACTIVATE, [this](WPARAM, LPARAM) {
        MDIActivate();
        return LRESULT(0);
    });
}

void CWndMDIChild::TitleOf(SHORT kind, const char** key, const char** fallback, UINT* icon) {
    // Any kind other than the three named here gets the Run Manager title and icon.
    switch (kind) {
    case kViewKindRunLoaded:
        *key = "TITLE_RUN_LOADED", *fallback = "Run Loaded", *icon = IDI_RUN_LOADED;
        break;
    case kViewKindRunLaps:
        *key = "TITLE_RUN_LAPS", *fallback = "Run Laps", *icon = IDI_RUN_LAPS;
        break;
    case kViewKindSplitAnalysis:
        *key = "TITLE_LAP_TIMES", *fallback = "Lap Times Analysis", *icon = IDI_LAP_TIMES;
        break;
    default:
        *key = "TITLE_RUN_MANAGER", *fallback = "Run Manager", *icon = IDI_RUN_MANAGER;
        break;
    }
}

CWndMDIChild::FrameRect CWndMDIChild::ReadFrameRect(SHORT kind) const {
    char buffer[50] = {};
    const std::string key = platform::Format("DimFrame %d", static_cast<int>(kind));
    // A missing key yields the default "50 50 450 400"; the 50-character buffer limits what is
    // read.
    GetPrivateProfileString(kSection, key.c_str(), "50 50 450 400", buffer, sizeof buffer,
                            m_strSettingsFile.c_str());
    FrameRect r;
    const int scanned = std::sscanf(buffer, "%d %d %d %d", &r.x, &r.y, &r.width, &r.height);
    // A text under 10 characters or with fewer than four numbers falls back to FrameRect's
    // defaults, cascaded by kind. For example, kind 2 is placed at 70,70 and kind -1 at 40,40.
    if (std::string(buffer).size() < 10 || scanned < 4) {
        r = FrameRect();
        r.x = r.y = kind * 10 + 50;
    }
    return r;
}

void CWndMDIChild::SaveFramePlacement() {
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(&placement)) return;
    // rcNormalPosition is the restored rectangle, so a minimized or maximized frame stores its
    // normal place.
    const CRect& n = placement.rcNormalPosition;
    // A place the file already gives (stored, or the default when none is)
    // is not written again: a start where the user moves nothing writes nothing.
    const FrameRect known = ReadFrameRect(m_nViewKind);
    // Because of this check, the calls on every move and on destroy only write when the place
    // really changed.
    if (known.x == n.left && known.y == n.top && known.width == n.Width() && known.height == n.Height()) return;
    const std::string key = platform::Format("DimFrame %d", static_cast<int>(m_nViewKind));
    const std::string value =
        platform::Format("%d %d %d %d", static_cast<int>(n.left), static_cast<int>(n.top),
                         static_cast<int>(n.Width()), static_cast<int>(n.Height()));
    WritePrivateProfileString(kSection, key.c_str(), value.c_str(),
                              m_strSettingsFile.c_str()); // failures ignored
}

BOOL CWndMDIChild::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
    // This replaces whatever style the first base call set.
    cs.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const FrameRect r = ReadFrameRect(m_nViewKind);
    cs.x = r.x, cs.y = r.y, cs.cx = r.width, cs.cy = r.height;
    // Inside the main window's client area; the size stays.
    CRect client;
    if (CWnd* main = AfxGetMainWnd()) {
        if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(main))
            mdi->GetMDIClientRect(&client);
        else
            main->GetClientRect(&client);
        // For example, with client right at 800, x 500 and cx 450, x becomes 350. A frame wider
        // than the client area ends at the left edge, because the left check runs second.
        if (cs.x + cs.cx > client.right) cs.x = client.right - cs.cx;
        if (cs.x < client.left) cs.x = client.left;
        if (cs.y + cs.cy > client.bottom) cs.y = client.bottom - cs.cy;
        if (cs.y < client.top) cs.y = client.top;
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

int CWndMDIChild::OnCreate(CCreateContext* context) {
    if (CMDIChildWnd::OnCreate(context) == -1) return -1;
    const char* key = nullptr;
    const char* fallback = nullptr;
    UINT icon = 0;
    TitleOf(m_nViewKind, &key, &fallback, &icon);
    IChildFrameHost* host = Host();
    // The caption comes from the host's text table, or stays the English fallback when there is no
    // host.
    SetWindowText(host ? host->LookupText(fallback, "APPLICATION_WISE", key) : std::string(fallback));
    std::vector<std::uint8_t> bytes;
    // When the icon resource cannot be loaded, the frame keeps its default icon.
    if (platform::LoadBinaryResource("ICON", icon, bytes)) SetIcon(bytes, TRUE);
    return 0;
}

void CWndMDIChild::OnGetMinMaxInfo(MINMAXINFO* info) {
    // This is the smallest size the user can drag the frame to.
    info->ptMinTrackSize = CPoint(kMinWidth, kMinHeight);
    CMDIChildWnd::OnGetMinMaxInfo(info);
}

void CWndMDIChild::OnMove(int x, int y) {
    CMDIChildWnd::OnMove(x, y);
    SaveFramePlacement();
}

void CWndMDIChild::OnDestroy() {
    CMDIChildWnd::OnDestroy();
    SaveFramePlacement();
}

void CWndMDIChild::OnClose() {
    // Non-negative kinds close only this frame.
    if (m_nViewKind >= 0) {
        CMDIChildWnd::OnClose();
        return;
    }
    // The Run manager's frame closes only together with the document and all its views.
    CView* view = GetActiveView();
    CDocument* doc = view ? view->GetDocument() : nullptr;
    if (doc && !doc->CanCloseFrame(this)) return; // a changed run could not be written and stays
    // Closing the document takes all its views and frames with it; without a document this frame
    // closes alone.
    if (doc)
        doc->OnCloseDocument();
    else
        CMDIChildWnd::OnClose();
}

void CWndMDIChild::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) {
    CMDIChildWnd::OnMDIActivate(activate, activateWnd, deactivateWnd);
    // This happens once per frame: the flag is set even without a host, so later activations never
    // relabel again.
    if (activate && !m_bMenuRelabelled) {
        if (IChildFrameHost* host = Host()) host->RefreshMainMenuTexts();
        m_bMenuRelabelled = TRUE;
    }
}

} // namespace trelvo
