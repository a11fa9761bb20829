/*
 * Runs start-up: the command line chooses a mode, a named lock allows only one running instance,
 * and the mode decides which dialogs come before the main driver-install dialog. The dialogs
 * change m_bQuit and m_bWork on this object, and the flow reads both after each dialog to stop
 * early or go on. Detection fills the file-name table and the folders, sets the Has flags from
 * files found without regard to case, and derives the Del and Inst flags from them for each OS
 * family.
 */
#include "installer/DriverInstallApp.h"

#include "installer/DriverKit.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace drevix {

// The whole command line is compared with each automation switch. On a match it returns 1 before
// the lock is taken or any dialog runs.
int CDriverInstallApp::InitInstance(const std::string& commandLine, IInstallerDialogs& dialogs,
                                    ILoggerPresence& logger) {
    // The class library's parser: the automation switches end start-up at once.
    for (const char* sw : {"/Embedding", "-Embedding", "/Automation", "-Automation"})
        if (platform::CompareNoCase(commandLine, sw) == 0) return 1;
    m_strCmdLine = commandLine;
    return RunInstallFlow(dialogs, logger);
}

// Returns 1 only when a dialog before the main one sets m_bQuit, which also sets m_bDone. Every
// other end returns 0: a second instance, no work to do, or completion of the main dialog. A
// command line other than DEBUG, FROMINSTALL or empty skips the mode block and goes on with
// m_bWork as it stands.
int CDriverInstallApp::RunInstallFlow(IInstallerDialogs& dialogs, ILoggerPresence& logger) {
    logger.SetNewDriverFlag(1);
    m_bQuit = 0;
    // The lock is kept in a member, so it stays held for the object's lifetime and a second
    // process fails Acquire while this one runs.
    m_instanceEvent = std::make_unique<platform::NamedLock>("Qir_USB_Automatic_Install");
    if (m_instanceEvent->Acquire() != platform::NamedLock::Result::Acquired) {
        MessageBox(nullptr, kSecondInstanceText, nullptr, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
        return 0;
    }
    m_nOsType = GetOsType();
    m_nOsFamily = OsFamilyOf(m_nOsType);

    // In DEBUG mode the expert dialog chooses the work. m_bWork is set to 1 afterwards unless that
    // dialog quit, whatever was chosen.
    if (m_strCmdLine == "DEBUG") {
        m_nMode = ExpertTool;
        InitDriverFileNames();
        dialogs.SelectDriverUSB(*this);
        if (m_bQuit) {
            m_bDone = 1;
            return 1;
        }
        m_bWork = 1;
    } else if (m_strCmdLine == "FROMINSTALL") {
        m_nMode = FromSetup;
        DetectInstalledDrivers();
        // FROMINSTALL ends with 0 before any dialog when detection finds nothing to do.
        if (!m_bWork) return 0;
        dialogs.InstallType(*this);
        if (m_bQuit) {
            m_bDone = 1;
            return 1;
        }
    } else if (m_strCmdLine.empty()) {
        m_nMode = Maintenance;
        DetectInstalledDrivers();
        dialogs.MaintenanceDialog(*this);
        if (m_bQuit) {
            m_bDone = 1;
            return 1;
        }
    }
    if (!m_bWork) return 0;
    // When a logger answers with 1, its devices are closed and the disconnect dialog is shown
    // before the main dialog.
    if (logger.OpenLoggerAnyDriver() == 1) {
        logger.CloseLoggerDevices();
        dialogs.Disconn(*this);
        if (m_bQuit) {
            m_bDone = 1;
            return 1;
        }
    }
    dialogs.DriverInstall(*this);
    return 0;
}

void CDriverInstallApp::InitDriverFileNames() {
    m_strWdUsb522Inf = "WdUsb522.inf";
    m_strWd522_11CCInf = "Wd522_11CC.inf";
    m_strWdVirtualInf = "Wd_virtual.inf";
    m_strWindrvrSys = "Windrvr.sys";
    m_strWdpnpSys = "wdpnp.sys";
    m_strUsb603Inf = "USB_603_0.inf";
    m_strWindrvr6Inf = "Windrvr6.inf";
    m_strWindrvr6Sys = "Windrvr6.sys";
    m_strQirUsbDrv471Inf = "Qir_USBdrv471.inf";
    m_strQirUsbDrv11CCInf = "Qir_USBdrv11CC.inf";
    m_strQirUsbDrvDelInf = "Qir_USBdrvDEL.inf";
    m_strUsb471DrvDelInf = "USB471drvDEL.inf";
    m_strVirtualDrvDelInf = "VirtualDrvDEL.inf";
    // Every Has, Del and Inst flag is reset. m_bClear is not reset here, so its value still counts
    // toward m_bWork in DetectInstalledDrivers.
    m_bHas522_0471 = m_bHas522_11CC = m_bHas603 = m_bHas1001_0471 = m_bHas1001_11CC = 0;
    m_bDel522 = m_bDel522_11CC = m_bDel603 = 0;
    m_bInst522_0471 = m_bInst522_11CC = m_bInst603_0471 = m_bInst1001_0471 = m_bInst1001_11CC = 0;
    m_bWork = 0;
    // The Windows folder is cut to 255 bytes of UTF-8 before both paths are built on it.
    const std::string windows = platform::TruncateUtf8(platform::WindowsFolder(), 255);
    m_strInfDir = windows + "/inf/";
    m_strDriversDir = windows + "/System32/Drivers/";
}

void CDriverInstallApp::DetectInstalledDrivers() {
    InitDriverFileNames();
    // File names are looked up without regard to case, as on the original system.
    auto exists = [](const std::string& folder, const std::string& name) {
        return !platform::FindFileNoCase(folder, name).empty();
    };
    // This package counts as present when either its driver file or its INF exists.
    m_bHas522_0471 = exists(m_strDriversDir, m_strWindrvrSys) || exists(m_strInfDir, m_strWdUsb522Inf);
    m_bHas522_11CC = exists(m_strInfDir, m_strWd522_11CCInf);
    m_bHas603 = exists(m_strDriversDir, m_strWindrvr6Sys);
    m_bHas1001_0471 = exists(m_strInfDir, m_strQirUsbDrv471Inf);
    m_bHas1001_11CC = exists(m_strInfDir, m_strQirUsbDrv11CCInf);
    // Family 1 gets install flags only. Family 2 gets delete flags for the older packages and
    // install flags for the newer ones. Any other family leaves all of them at 0, so m_bWork then
    // depends only on m_bClear. m_bInst603_0471 is never set here and keeps 0.
    if (m_nOsFamily == 1) {
        m_bInst522_0471 = !m_bHas522_0471;
        m_bInst522_11CC = !m_bHas522_11CC;
    } else if (m_nOsFamily == 2) {
        m_bDel522 = m_bHas522_0471;
        m_bDel522_11CC = m_bHas522_11CC;
        m_bDel603 = m_bHas603;
        m_bInst1001_0471 = !m_bHas1001_0471;
        m_bInst1001_11CC = !m_bHas1001_11CC;
    }
    m_bWork = (m_bDel522 || m_bDel522_11CC || m_bDel603 || m_bInst522_0471 || m_bInst522_11CC ||
               m_bInst603_0471 || m_bInst1001_0471 || m_bInst1001_11CC || m_bClear)
                  ? 1
                  : 0;
    // Set when none of the five Has flags is set.
    m_bNoDriver = !(m_bHas522_0471 || m_bHas522_11CC || m_bHas603 || m_bHas1001_0471 || m_bHas1001_11CC);
}

} // namespace drevix
