#pragma once
// CWndMDIChild: the child frame of every view. It knows the kind of view it
// holds (-1 the Run manager, 3 Run loaded, 4 Run laps, 5 Lap split
// analysis), takes that view's title and icon, remembers its normal position
// and size per kind in "FennoTrelvoChildWindows.ini" of the program folder
// (section "Frames", key "DimFrame <kind>", "x y width height") and opens
// there again, pulled inside the main window's client area; it is never made
// smaller than 300 x 200, has the main menu relabelled at its first
// activation, and closing the Run manager's frame closes the document.
#include <string>

#include "analysis/shell/TrelvoDocInterfaces.h"
#include "platform/ui/frames/Frame.h"

namespace trelvo {

// What a child frame asks of the running application, which implements it:
// the language texts of its title and the relabelling of the main menu.
class IChildFrameHost {
public:
    virtual ~IChildFrameHost() = default;
    // The text of key in section in the current language, or fallback.
    virtual std::string LookupText(const std::string& fallback, const std::string& section,
                                   const std::string& key) = 0;
    // Relabels the main frame's menu (the frame does it once per run).
    virtual void RefreshMainMenuTexts() = 0;
};

class CWndMDIChild : public CMDIChildWnd {
public:
    DECLARE_DYNCREATE(CWndMDIChild)
    static constexpr const char* kSettingsFile = "FennoTrelvoChildWindows.ini";
    static constexpr const char* kSection = "Frames";
    static constexpr int kMinWidth = 300;
    static constexpr int kMinHeight = 200;

    CWndMDIChild();

    // Width, height, x and y of a kind's frame as stored (or the defaults).
    struct FrameRect {
        int width = 450;
        int height = 400;
        int x = 50;
        int y = 50;
    };
    FrameRect ReadFrameRect(SHORT kind) const;
    void SaveFramePlacement();
    const std::string& GetSettingsFile() const { return m_strSettingsFile; }
    BOOL IsMenuRelabelled() const { return m_bMenuRelabelled; }
    // The title key, English default and icon of a view kind.
    static void TitleOf(SHORT kind, const char** key, const char** fallback, UINT* icon);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(CCreateContext* context) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd) override;

    SHORT m_nViewKind = kViewKindRunManager;

private:
    std::string m_strSettingsFile;
    BOOL m_bMenuRelabelled = FALSE;
};

} // namespace trelvo
