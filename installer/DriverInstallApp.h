#pragma once
// The installer state that every dialog reads and writes, start-up with its
// modes, the driver file-name table and the detection of installed packages.
// The modal dialogs are reached through IInstallerDialogs so that the flow runs
// the same with windows and in tests.
#include <memory>
#include <string>

#include "platform/NamedLock.h"

namespace drevix {

enum InstallerMode : unsigned char { FromSetup = 0, Maintenance = 1, ExpertTool = 2 };

class CDriverInstallApp;

// The dialogs of the flow, each shown modally; they change the installer state.
class IInstallerDialogs {
public:
    virtual ~IInstallerDialogs() = default;
    virtual void SelectDriverUSB(CDriverInstallApp& app) = 0; // expert tool
    virtual void InstallType(CDriverInstallApp& app) = 0;     // first installation notice
    virtual void MaintenanceDialog(CDriverInstallApp& app) = 0;
    virtual void Disconn(CDriverInstallApp& app) = 0;
    virtual void DriverInstall(CDriverInstallApp& app) = 0; // the main dialog
};

// The logger-present test as the flow uses it (the real one talks to USB).
class ILoggerPresence {
public:
    virtual ~ILoggerPresence() = default;
    virtual int OpenLoggerAnyDriver() = 0;
    virtual void CloseLoggerDevices() = 0;
    virtual void SetNewDriverFlag(unsigned char flag) = 0;
};

class CDriverInstallApp {
public:
    // Installer state; every flag holds 0 or 1.
    int m_nOsType = 0;
    unsigned char m_nOsFamily = 0;
    std::string m_strCmdLine;
    unsigned char m_nMode = FromSetup;
    unsigned char m_bQuit = 0;
    unsigned char m_bDone = 0;
    unsigned char m_bWork = 0;
    unsigned char m_bNoDriver = 0;
    unsigned char m_bHas522_0471 = 0;
    unsigned char m_bHas522_11CC = 0;
    unsigned char m_bHas603 = 0;
    unsigned char m_bHas1001_0471 = 0;
    unsigned char m_bHas1001_11CC = 0;
    unsigned char m_bDel522 = 0;
    unsigned char m_bDel522_11CC = 0;
    unsigned char m_bDel603 = 0;
    unsigned char m_bInst522_0471 = 0;
    unsigned char m_bInst522_11CC = 0;
    unsigned char m_bInst603_0471 = 0;
    unsigned char m_bInst1001_0471 = 0;
    unsigned char m_bInst1001_11CC = 0;
    unsigned char m_bClear = 0;
    unsigned char m_bRestore = 0;

    // Driver file-name table.
    std::string m_strWdUsb522Inf, m_strWd522_11CCInf, m_strWdVirtualInf, m_strWindrvrSys, m_strWdpnpSys;
    std::string m_strUsb603Inf, m_strWindrvr6Inf, m_strWindrvr6Sys;
    std::string m_strQirUsbDrv471Inf, m_strQirUsbDrv11CCInf;
    std::string m_strQirUsbDrvDelInf, m_strUsb471DrvDelInf, m_strVirtualDrvDelInf;

    std::string m_strInfDir;     // Windows folder + "/inf/"
    std::string m_strDriversDir; // Windows folder + "/System32/Drivers/"

    // Start-up: the command line after the program name; TRUE only when a
    // dialog before the main dialog was quit.
    int InitInstance(const std::string& commandLine, IInstallerDialogs& dialogs, ILoggerPresence& logger);
    int RunInstallFlow(IInstallerDialogs& dialogs, ILoggerPresence& logger);
    void InitDriverFileNames();
    void DetectInstalledDrivers();

    // The text the last refusal showed (second instance), for tests and logs.
    static constexpr const char* kSecondInstanceText = "Sorry, another Qir-application is running.";

private:
    std::unique_ptr<platform::NamedLock> m_instanceEvent; // held until the process ends
};

} // namespace drevix
