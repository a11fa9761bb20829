/*
 * Holds the storage of the registered message ids and fills it in one pass: each id starts at 0
 * and takes the value RegisterWindowMessageA gives for its name, and a namespace-scope initialiser
 * in this file runs that pass during static initialisation. At exit, ReleaseAtExit deletes the two
 * settings singletons in a fixed order and reports whether the lap-time settings were written.
 */
#include "analysis/foundations/TrelvoGlobals.h"

#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/TypedIniFile.h"
#include "platform/RegisteredMessages.h"

namespace trelvo {

// Zero until RegisterMessages runs. Code that reads an id during another file's static
// initialisation may still see 0, because the order of initialisation between files is not fixed.
UINT CTrelvoGlobals::WM_ALTRA_ISTANZA = 0;
UINT CTrelvoGlobals::WM_ALTRA_ISTANZA_DOWNLOAD = 0;
UINT CTrelvoGlobals::WM_CAMBIATA_SELEZIONE_CAMPCIRC = 0;
UINT CTrelvoGlobals::WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED = 0;
UINT CTrelvoGlobals::WM_DLGENABDISABLAPS_APPLY = 0;
UINT CTrelvoGlobals::WM_XTABCTRL_CLOSETAB = 0;
UINT CTrelvoGlobals::WM_XTABCTRL_CAMBIATOTAB = 0;
UINT CTrelvoGlobals::WM_WNDCHOOSECOLOR_COLORCHANGED = 0;
UINT CTrelvoGlobals::WM_ON_LOGO_CLICK = 0;
UINT CTrelvoGlobals::WM_XBUTTON_CLICCATO = 0;
UINT CTrelvoGlobals::WM_RUNHISTORY_APRIPROVA = 0;
UINT CTrelvoGlobals::WM_XCOMBOLIST_VK_RETURN = 0;
UINT CTrelvoGlobals::WM_XCOMBOLIST_VK_ESCAPE = 0;
UINT CTrelvoGlobals::WM_XCOMBOLIST_KEYDOWN = 0;
UINT CTrelvoGlobals::WM_XCOMBOLIST_LBUTTONUP = 0;
UINT CTrelvoGlobals::WM_XLISTCTRL_COMBO_SELECTION = 0;
UINT CTrelvoGlobals::WM_XLISTCTRL_CHECKBOX_CLICKED = 0;
UINT CTrelvoGlobals::WM_XLISTCTRL_BTN_LBUTTONDOWN = 0;
UINT CTrelvoGlobals::WM_XLISTCTRL_CLICK_SELECTED = 0;

// Each id depends only on its own name, so the order of these calls changes no value; the grouping
// only follows the start-up order the header describes.
void CTrelvoGlobals::RegisterMessages() {
    // Instance messages and the Run manager's selection message.
    WM_ALTRA_ISTANZA = RegisterWindowMessageA(kMsgAltraIstanza);
    WM_ALTRA_ISTANZA_DOWNLOAD = RegisterWindowMessageA(kMsgAltraIstanzaDownload);
    WM_CAMBIATA_SELEZIONE_CAMPCIRC = RegisterWindowMessageA(kMsgCambiataSelezioneCampCirc);
    // Messages between the program's views and dialogs.
    WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED = RegisterWindowMessageA(kMsgXListCtrlGiriRunLapShownChanged);
    WM_DLGENABDISABLAPS_APPLY = RegisterWindowMessageA(kMsgDlgEnabDisabLapsApply);
    WM_RUNHISTORY_APRIPROVA = RegisterWindowMessageA(kMsgRunHistoryApriProva);
    // List-control, tab, colour, logo and push-button messages.
    WM_XCOMBOLIST_VK_RETURN = RegisterWindowMessageA(kMsgXComboListVkReturn);
    WM_XCOMBOLIST_VK_ESCAPE = RegisterWindowMessageA(kMsgXComboListVkEscape);
    WM_XCOMBOLIST_KEYDOWN = RegisterWindowMessageA(kMsgXComboListKeyDown);
    WM_XCOMBOLIST_LBUTTONUP = RegisterWindowMessageA(kMsgXComboListLButtonUp);
    WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessageA(kMsgXListCtrlComboSelection);
    WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessageA(kMsgXListCtrlCheckboxClicked);
    WM_XLISTCTRL_BTN_LBUTTONDOWN = RegisterWindowMessageA(kMsgXListCtrlBtnLButtonDown);
    WM_XLISTCTRL_CLICK_SELECTED = RegisterWindowMessageA(kMsgXListCtrlClickSelected);
    WM_XTABCTRL_CLOSETAB = RegisterWindowMessageA(kMsgXTabCtrlCloseTab);
    WM_XTABCTRL_CAMBIATOTAB = RegisterWindowMessageA(kMsgXTabCtrlCambiatoTab);
    WM_WNDCHOOSECOLOR_COLORCHANGED = RegisterWindowMessageA(kMsgWndChooseColorColorChanged);
    WM_ON_LOGO_CLICK = RegisterWindowMessageA(kMsgOnLogoClick);
    WM_XBUTTON_CLICCATO = RegisterWindowMessageA(kMsgXButtonCliccato);
}

namespace {
// The program's static initialisation registers its messages; the ids above
// are constant-initialised to 0 first, so their order within this file holds.
const bool g_messagesRegistered = (CTrelvoGlobals::RegisterMessages(), true);
} // namespace

// The lap-time settings are released and written first and the shared accessor after it. The
// accessor is deleted even when that write failed, and the value returned is only the settings'
// result.
BOOL CTrelvoGlobals::ReleaseAtExit() {
    const BOOL written = CLapTimeAnalysisSettings::ReleaseInstance();
    CTypedIniFile::ReleaseInstance();
    return written;
}

} // namespace trelvo
