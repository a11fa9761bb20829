#pragma once
// The analysis program's process-wide values: its registered window messages
// (names and ids), the names of its subfolders, files and list keys, and the
// order in which its settings singletons are released at exit.
#include <cstddef>

#include "platform/WinTypes.h"
#include "suite/InstanceMessages.h"

namespace trelvo {

class CTrelvoGlobals {
public:
    // Exception texts shown in messages are cut to this many bytes.
    static constexpr std::size_t kExceptionMessageMax = 255;

    // Registered message names. Exact texts: the GUID letters' case included.
    static constexpr const char* kMsgAltraIstanza = kAnalysisInstanceMessage;
    static constexpr const char* kMsgAltraIstanzaDownload = kDownloadInstanceMessage;
    static constexpr const char* kMsgCambiataSelezioneCampCirc =
        "WM_CAMBIATA_SELEZIONE_CAMPCIRC-{4CAB9A77-BD29-4e0b-AB41-3AEF32F3067E}";
    static constexpr const char* kMsgXListCtrlGiriRunLapShownChanged =
        "WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED-{CBE5B25B-03E6-4e5f-AE69-FEA5A46A4B02}";
    static constexpr const char* kMsgDlgEnabDisabLapsApply =
        "WM_DLGENABDISABLAPS_APPLY-{A4DD5D16-E258-4727-A18A-0C66C3E46C45}";
    static constexpr const char* kMsgXTabCtrlCloseTab =
        "WM_XTABCTRL_CLOSETAB-{75B956B2-B2BB-4a03-956B-7A7104C35E77}";
    static constexpr const char* kMsgXTabCtrlCambiatoTab =
        "WM_XTABCTRL_CAMBIATOTAB-{FC4E1BD9-C4E0-4aef-9FFD-69D73295D917}";
    static constexpr const char* kMsgWndChooseColorColorChanged =
        "WM_WNDCHOOSECOLOR_COLORCHANGED-{E450E4DA-DAA6-44a3-91A7-5C866AC1BAB8}";
    static constexpr const char* kMsgOnLogoClick = "WM_ON_LOGO_CLICK-{63D1FB51-0AF0-466d-843B-7672E7ECB329}";
    static constexpr const char* kMsgXButtonCliccato =
        "WM_XBUTTON_CLICCATO-{BB644504-0241-4ba6-B82A-949C1C292A66}";
    static constexpr const char* kMsgRunHistoryApriProva =
        "WM_RUNHISTORY_APRIPROVA-{16E0BB55-9065-4523-B3E3-277167826AEA}";
    static constexpr const char* kMsgXComboListVkReturn = "WM_XCOMBOLIST_VK_RETURN";
    static constexpr const char* kMsgXComboListVkEscape = "WM_XCOMBOLIST_VK_ESCAPE";
    static constexpr const char* kMsgXComboListKeyDown = "WM_XCOMBOLIST_KEYDOWN";
    static constexpr const char* kMsgXComboListLButtonUp = "WM_XCOMBOLIST_LBUTTONUP";
    static constexpr const char* kMsgXListCtrlComboSelection = "WM_XLISTCTRL_COMBO_SELECTION";
    static constexpr const char* kMsgXListCtrlCheckboxClicked = "WM_XLISTCTRL_CHECKBOX_CLICKED";
    static constexpr const char* kMsgXListCtrlBtnLButtonDown = "WM_XLISTCTRL_BTN_LBUTTONDOWN";
    static constexpr const char* kMsgXListCtrlClickSelected = "WM_XLISTCTRL_CLICK_SELECTED";

    // Message ids, registered while the program is statically initialised
    // (before main), then fixed for the process.
    static UINT WM_ALTRA_ISTANZA;
    static UINT WM_ALTRA_ISTANZA_DOWNLOAD;
    static UINT WM_CAMBIATA_SELEZIONE_CAMPCIRC;
    static UINT WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED;
    static UINT WM_DLGENABDISABLAPS_APPLY;
    static UINT WM_XTABCTRL_CLOSETAB;
    static UINT WM_XTABCTRL_CAMBIATOTAB;
    static UINT WM_WNDCHOOSECOLOR_COLORCHANGED;
    static UINT WM_ON_LOGO_CLICK;
    static UINT WM_XBUTTON_CLICCATO;
    static UINT WM_RUNHISTORY_APRIPROVA;
    static UINT WM_XCOMBOLIST_VK_RETURN;
    static UINT WM_XCOMBOLIST_VK_ESCAPE;
    static UINT WM_XCOMBOLIST_KEYDOWN;
    static UINT WM_XCOMBOLIST_LBUTTONUP;
    static UINT WM_XLISTCTRL_COMBO_SELECTION;
    static UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
    static UINT WM_XLISTCTRL_BTN_LBUTTONDOWN;
    static UINT WM_XLISTCTRL_CLICK_SELECTED;

    // Files and list keys.
    static constexpr const char* kMathChannelsFile = "Qir_KXMATH_2.QMC";
    static constexpr const char* kMathChannelsDefaultFile = "Qir_KXMATH_DEF.QMC";
    static constexpr const char* kMathChannelsFolder = "/MATHCHANNELS";
    static constexpr const char* kListCountKey = "NFILES";
    static constexpr const char* kListPathStem = "PATH";
    static constexpr const char* kListNameStem = "NAME";
    static constexpr const char* kListSection = "GENERAL";
    static constexpr const char* kRunListFile = "FileRD.kjs";

    // Subfolders, each appended to the program folder (which has no trailing separator).
    static constexpr const char* kFolderData = "/DATA";
    static constexpr const char* kFolderTracks = "/TRACKS";
    static constexpr const char* kFolderWindowsStatus = "/WINDOWSSTATUS";
    static constexpr const char* kFolderChanReport = "/CHANREPORT";
    static constexpr const char* kFolderSplitReport = "/SPLITREPORT";
    static constexpr const char* kFolderEngineAnalysis = "/ENGINEANALYSIS";
    static constexpr const char* kFolderXY = "/XY";
    static constexpr const char* kFolderDashboard = "/DASHBOARD";
    static constexpr const char* kFolderCarSetup = "/CARSETUP";
    static constexpr const char* kFolderTimeCompare = "/TIMECOMPARE";
    static constexpr const char* kFolderSuspAnalysis = "/SUSP_ANALYSIS";
    static constexpr const char* kFolderHelp = "/HELP";
    static constexpr const char* kFolderQirProducts = "/QIR_PRODUCTS";
    static constexpr const char* kFolderAcrobatReader = "/ACROBATREADER";
    static constexpr const char* kFolderContactUs = "/CONTACT_US";
    static constexpr const char* kFolderColors = "/COLORS";
    static constexpr const char* kFolderDatabase = "/DATABASE";
    static constexpr const char* kFolderLanguages = "/LANGUAGES";
    static constexpr const char* kFolderPictures = "/PICTURES";

    // Registers every message, in the program's start-up order (the instance
    // and selection messages first, the control messages last). Runs during
    // static initialisation, in the file that defines the ids, so every
    // program that uses an id has them all before its main runs.
    static void RegisterMessages();

    // Program exit, after the last window is gone (the application's
    // ExitInstance): the lap-time analysis settings are written back and
    // deleted (when they were used), then the shared settings accessor is
    // deleted. The application object goes after. FALSE when the lap-time
    // analysis settings could not all be written.
    static BOOL ReleaseAtExit();
};

} // namespace trelvo
