/*
 * Runs the installer's mode pages as plain state plus handlers: each handler reads or writes flags
 * on the shared application object and asks the view to refresh, restart the blink timer or end
 * the dialog. BlinkPrompt is the timer-driven prompt shared by the notice and maintenance pages,
 * and a handler that sets its phase to 128 makes the next tick close the page. The selection page
 * maps its six choice ids, by position, onto six install flags. The disconnect page refuses to
 * continue while a logger can still be opened. The notice and maintenance pages build their
 * explanation texts from driver and system values already recorded on the application, so
 * OnInitDialog must run before any other handler.
 */
#include "installer/InstallerPages.h"

#include "installer/InstallLog.h"
#include "platform/MessageBox.h"

namespace drevix {

namespace {

// Text pieces reused by several pages: the vendor note ends the maintenance listings, the START
// prompt is the maintenance default, and the recommendation line closes every notice text.
constexpr const char* kVidNote = "    (VID = Vendor Identification; Reserved to Qir = 11CC)\r\n";
constexpr const char* kPushStart = "   PUSH  \"START\"  TO  PROCEED";
constexpr const char* kRecommend =
    "   WE  RECCOMAND  TO  FOLLOW  THOROUGH  THE  FOLLOWING  PROCEDURE.\r\n\r\n";

} // namespace

// Also used by the notice page's cancel question when no driver is installed.
std::string NoDriverExitQuestion() {
    return std::string("You have no USB driver installed!!\n\n") +
           "Don't connect any logger to the PC until USB driver is correctly installed.\n\n" +
           "You must install an USB driver, before run Kestrom.\n\n" + "Do you confirm to EXIT ?";
}

void BlinkPrompt::Start(IInstallPageView& view, std::string prompt) {
    text = std::move(prompt);
    // Phase 0 with a 100 ms timer makes the first tick show the text almost at once.
    phase = 0;
    view.SetBlinkTimer(100);
}

bool BlinkPrompt::Tick(IInstallPageView& view) {
    // The close request is checked before the blinking, so it wins on the next tick whatever is
    // shown, and no new timer is set.
    if (phase == 128) return true;
    // Any nonzero phase other than 128 means shown. Example: Start, then 100 ms later shown (phase
    // 1), 600 ms later cleared (phase 0), 300 ms later shown again, and so on.
    if (phase != 0) {
        shown.clear();
        phase = 0;
        view.Refresh();
        view.SetBlinkTimer(300);
        return false;
    }
    shown = text;
    phase = 1;
    view.Refresh();
    view.SetBlinkTimer(600);
    return false;
}

// Linear search of kChoices; -1 for an id that is not a choice, which IsChecked, IsVisible and
// OnChoice treat as not checked, hidden or ignored.
int CDlg_SelectDriverUSB::Index(int id) const {
    for (std::size_t i = 0; i < kChoices.size(); ++i)
        if (kChoices[i] == id) return static_cast<int>(i);
    return -1;
}

bool CDlg_SelectDriverUSB::IsChecked(int id) const {
    const int i = Index(id);
    return i >= 0 && m_checked[static_cast<std::size_t>(i)];
}

bool CDlg_SelectDriverUSB::IsVisible(int id) const {
    const int i = Index(id);
    return i >= 0 && m_visible[static_cast<std::size_t>(i)];
}

void CDlg_SelectDriverUSB::OnInitDialog() {
    m_checked = {};
    m_visible = {true, true, true, true, true, true};
    // On any system type other than 6, 7 and 8, three choices are hidden. Those ids are in
    // kChoices at positions 2, 3 and 4, so Index gives valid positions here.
    if (m_app.m_nOsType != 6 && m_app.m_nOsType != 7 && m_app.m_nOsType != 8)
        for (int id : {1021, 1034, 1035})
            m_visible[static_cast<std::size_t>(Index(id))] = false;
    m_view.Refresh();
}

void CDlg_SelectDriverUSB::OnChoice(int id) {
    const int i = Index(id);
    // Unknown ids and hidden choices are ignored, so a hidden choice can never become the
    // selection.
    if (i < 0 || !m_visible[static_cast<std::size_t>(i)]) return;
    // All are cleared before one is set, so at most one choice is checked, as with radio buttons.
    m_checked = {};
    m_checked[static_cast<std::size_t>(i)] = true;
    m_view.Refresh();
}

void CDlg_SelectDriverUSB::OnStart() {
    // Kept in the same order as kChoices: position i sets flag i. Example: choice 1035, at
    // position 4, sets m_bInst1001_11CC.
    unsigned char* flags[6] = {&m_app.m_bInst522_11CC,  &m_app.m_bInst522_0471,  &m_app.m_bInst603_0471,
                               &m_app.m_bInst1001_0471, &m_app.m_bInst1001_11CC, &m_app.m_bClear};
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        if (m_checked[i]) {
            *flags[i] = 1;
            m_view.EndDialog(IDOK);
            return;
        }
    }
    // With nothing checked the dialog stays open.
    AfxMessageBox("NO SELECTION!\nMAKE A SELECTION OR PUSH -EXIT-", MB_OK);
}

void CDlg_SelectDriverUSB::OnExit() {
    // Leaving sets done and quit as well as clearing work.
    m_app.m_bWork = 0;
    m_app.m_bDone = 1;
    m_app.m_bQuit = 1;
    m_view.EndDialog(IDCANCEL);
}

void CDlgDisconn::OnInitDialog() {
    m_bDisconnect = true;
    m_bAbandon = false;
    m_view.Refresh();
}

void CDlgDisconn::OnChoice(int id) {
    if (id == 1037 || id == 1034) {
        // The two flags are always set as opposites, and ids other than these two leave both
        // unchanged.
        m_bDisconnect = id == 1037;
        m_bAbandon = id == 1034;
        m_view.Refresh();
    }
}

void CDlgDisconn::OnOK() {
    // Abandoning also ends with IDOK, so the caller must look at m_bQuit to tell it from going on.
    if (m_bAbandon) {
        m_app.m_bQuit = 1;
        m_view.EndDialog(IDOK);
        return;
    }
    // A logger that still opens means the cable is connected. The devices are closed again and the
    // dialog stays open so that the user can retry after unplugging.
    if (m_logger.OpenLoggerAnyDriver() == 1) {
        AfxMessageBox("Please Disconnect USB cable", MB_OK);
        m_logger.CloseLoggerDevices();
        return;
    }
    m_view.EndDialog(IDOK);
}

void CDlgInstallType::OnInitDialog() {
    // The prompt is started first, and its first tick comes 100 ms later.
    m_prompt.Start(
        m_view,
        "    DISCONNECT  ANY USB  CABLE!  push \"START\"\r\n    to   start    Qir - DRIVER   INSTALLATION");
    std::string t = "\r\n";
    if (m_app.m_bNoDriver) {
        // With no driver flagged, the older driver's registry keys decide between the
        // unknown-driver line and the first-installation line.
        t += ProbeOldDriverKeys() ? "    UNKNOWN  USB Driver installed with VID=0471!\r\n\r\n"
                                  : "   THIS IS  THE  FIRST INSTALLATION  for Qir USB-DRIVER  .\r\n\r\n";
        t += "   You must install  USB-DRIVER,   before run Kestrom.\r\n\r\n";
        t += "   DO NOT CONNECT any logger to USB, until USB-DRIVER is installed.\r\n\r\n";
        t += kRecommend;
        t += "   You will  CONNECT  the logger to USB,  ONLY  AFTER  THE  INSTALLATION.";
    } else if (m_app.m_nOsFamily == 2) {
        t += "   OLD  Qir USB-DRIVER  Installed\r\n   THE  Qir  USB-DRIVERS  INSTALLATION  WILL  "
             "FOLLOW:\r\n\r\n";
        t += "   ver. 10.01  VID = 0471 (first  VID)\r\n";
        t += "   ver. 10.01  VID = 11CC (Qir    VID)\r\n\r\n";
        t += "   (VID = Vendor Identification; Reserved to Qir = 11CC)\r\n\r\n";
        t += kRecommend;
    } else {
        t += "   OLD  Qir USB-DRIVER  Installed\r\n   THE  USB-DRIVER  INSTALLATION  WILL  FOLLOW:\r\n\r\n";
        t += "   ver. 5.22  VID = 11CC (Qir VID)\r\n\r\n";
        t += "   (VID = Vendor Identification;  Reserved to Qir = 11CC)\r\n\r\n";
        t += kRecommend;
    }
    m_strExplanation = t;
    m_view.Refresh();
}

void CDlgInstallType::OnTimer() {
    if (m_prompt.Tick(m_view)) m_view.EndDialog(IDOK);
}

void CDlgInstallType::OnStart() {
    m_view.EndDialog(IDOK);
}

void CDlgInstallType::OnCancel() {
    const std::string text = m_app.m_bNoDriver ? NoDriverExitQuestion()
                                               : std::string("You should UPDATE Qir USB-DRIVER  later!\n\n") +
                                                     "Do you confirm to EXIT ?";
    // The second button is the default, so only an explicit Yes quits; No leaves the dialog open.
    if (MessageBox(nullptr, text, nullptr, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) ==
        IDYES) {
        m_app.m_bQuit = 1;
        m_view.EndDialog(IDCANCEL);
    }
}

void CDlgMaintenance::HideButtons() {
    m_bStartVisible = m_bRestoreVisible = m_bEraseVisible = false;
}

void CDlgMaintenance::OnInitDialog() {
    // Indexed by system type; types 0 to 2 have no name, so the range check below must come before
    // indexing.
    static const char* names[9] = {
        nullptr,        nullptr,     nullptr, "Windows 98", "Windows Me", "Windows NT 4", "Windows 2000 - XP",
        "Windows 2000", "Windows XP"};
    const int os = m_app.m_nOsType;
    // An unknown system hides every button and clears work, so only cancelling or the timer path
    // remain.
    if (os < 3 || os > 8) {
        m_strOsLine = "  OPERATING SYSTEM:     Unknwown Operating System";
        HideButtons();
        m_app.m_bWork = 0;
        m_prompt.Start(m_view, "UNKNOWN  OPERATING  SYSTEM");
        m_view.Refresh();
        return;
    }
    m_strOsLine = std::string("  OPERATING SYSTEM:     ") + names[os];
    HideButtons();
    std::string t = "   It appears to be installed correctly:\r\n\r\n";
    std::string prompt = kPushStart;
    // a and b are the two VID flags of the driver version for the family: 5.22 for family 1, 10.01
    // otherwise.
    const bool a = m_app.m_nOsFamily == 1 ? m_app.m_bHas522_0471 : m_app.m_bHas1001_0471;
    const bool b = m_app.m_nOsFamily == 1 ? m_app.m_bHas522_11CC : m_app.m_bHas1001_11CC;
    if (m_app.m_nOsFamily == 1) {
        // Both installed: only restore and erase are offered, and work is cleared until one of
        // them is pushed.
        if (a && b) {
            m_bRestoreVisible = m_bEraseVisible = true;
            m_app.m_bWork = 0;
            t += std::string("    USB Driver ver. 5.22  VID = 0471\r\n\r\n") +
                 "    USB Driver ver. 5.22  VID = 11CC\r\n\r\n" + kVidNote;
            prompt = " IF  THERE  ARE  TROUBLES  PUSH  A BUTTON";
        } else if (a || b) {
            m_bStartVisible = true;
            t += a ? std::string("    USB  Driver       ver. 5.22  VID = 0471  only\r\n\r\n") +
                         "    must be installed ver. 5.22  VID = 11CC\r\n\r\n"
                   : std::string("    USB  Driver       ver. 5.22  VID = 11CC  only\r\n\r\n") +
                         "    must be installed ver. 5.22  VID = 0471\r\n\r\n";
            t += kVidNote;
        } else {
            m_bStartVisible = true;
            // Assignment, not append: the "appears to be installed" header is replaced.
            t = "    NO USB Driver installed!\r\n\r\n    DO  NOT  CONNECT  USB  CABLE\r\n\r\n     BEFORE  "
                "DRIVER  "
                "INSTALLATION\r\n";
        }
    } else {
        if (a && b) {
            m_bRestoreVisible = m_bEraseVisible = true;
            m_app.m_bWork = 0;
            t += std::string("    Qir  USB Driver ver. 10.01  VID = 0471\r\n\r\n") +
                 "    Qir  USB Driver ver. 10.01  VID = 11CC\r\n\r\n" + kVidNote;
            prompt = " If there are  TROUBLES  push a  Button\r\n then repeat KESTROM Installation";
        } else if (a || b) {
            m_bStartVisible = true;
            t += a ? std::string("    Qir USB  Driver   ver. 10.01  VID = 0471  only\r\n\r\n") +
                         "    must be installed ver. 10.01  VID = 11CC\r\n\r\n"
                   : std::string("    Qir USB  Driver   ver. 10.01  VID = 11CC  only\r\n\r\n") +
                         "    must be installed ver. 10.01  VID = 0471\r\n\r\n";
            t += kVidNote;
        } else if (m_app.m_bHas522_0471 || m_app.m_bHas522_11CC || m_app.m_bHas603) {
            m_bStartVisible = true;
            t = "    Old  USB Driver 5.22 version is  installed!\r\n\r\n    Please install NEW 10.01  "
                "VERSION\r\n";
            prompt = "  DISCONNECT  ANY USB  CABLE\r\n  PUSH  \"START\"  TO  PROCEED";
        } else if (ProbeOldDriverKeys()) {
            m_bStartVisible = true;
            t = "    UNKNOWN Driver installed!\r\n\r\n    DO  NOT  CONNECT  USB  CABLE\r\n\r\n     BEFORE  "
                "DRIVER  "
                "INSTALLATION\r\n";
            prompt = "  DISCONNECT  ANY USB  CABLE\r\n  PUSH  \"START\"  TO  INSTALL  Qir  DRIVER";
        } else {
            m_bStartVisible = true;
            t = "    NO Qir USB Driver installed!\r\n\r\n    DO  NOT  CONNECT  USB  CABLE\r\n\r\n     BEFORE "
                " DRIVER  "
                "INSTALLATION\r\n";
        }
    }
    m_strExplanation = t;
    m_prompt.Start(m_view, prompt);
    m_view.Refresh();
}

void CDlgMaintenance::OnTimer() {
    if (m_prompt.Tick(m_view)) {
        // The dialog ends with IDOK whatever the open returns.
        m_logger.OpenLoggerAnyDriver(); // the device stays open for the next test
        m_view.EndDialog(IDOK);
    }
}

void CDlgMaintenance::OnRestore() {
    HideButtons();
    m_app.m_bRestore = 1;
    m_app.m_bWork = 1;
    // Restore, erase and start only hide the buttons and request closing; the close and the logger
    // open happen on the next timer tick in OnTimer.
    m_prompt.phase = 128;
    m_view.Refresh();
}

void CDlgMaintenance::OnErase() {
    HideButtons();
    m_app.m_bClear = 1;
    m_app.m_bWork = 1;
    m_prompt.phase = 128;
    m_view.Refresh();
}

void CDlgMaintenance::OnStart() {
    HideButtons();
    // Start sets no flag of its own; work keeps the value OnInitDialog left.
    m_prompt.phase = 128;
    m_view.Refresh();
}

void CDlgMaintenance::OnCancel() {
    m_app.m_bWork = 0;
    m_app.m_bQuit = 1;
    m_view.EndDialog(IDCANCEL);
}

} // namespace drevix
