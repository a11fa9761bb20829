#pragma once
// The download program's application class below the program's own: the
// single-instance guard (a per-user lock, and the search for the running
// copy through the instance channel) and the switches of the command line.
#include <functional>
#include <memory>
#include <string>

#include "download/foundations/XWinApp_Zkt.h"
#include "platform/WinTypes.h"
#include "suite/InstanceMessages.h"

namespace platform {
class NamedLock;
class InstanceListener;
} // namespace platform

namespace scarvon {

class XQirWinApp_Zkt : public XWinApp_Zkt {
public:
    // Scopes of MakeInstanceName.
    enum {
        kScopeDesktop = trelvo::kInstanceScopeDesktop,
        kScopeLogon = trelvo::kInstanceScopeLogon,
        kScopeDomainUser = trelvo::kInstanceScopeDomainUser,
    };
    // The running-copy search waits this long for an answer.
    static constexpr DWORD kInstanceTimeoutMs = 200;

    XQirWinApp_Zkt();
    ~XQirWinApp_Zkt() override;

    // Registers the program's messages, guards the single instance, splits
    // the command line and reads the switches. FALSE when another copy runs
    // for this user (it is brought forward); else InitApplication's result.
    BOOL InitInstance() override;
    int ExitInstance() override { return XWinApp_Zkt::ExitInstance(); }

    // Reads the switches from the tokens (the switch table, in order), then
    // sets m_bDoNotErase in control or recovery mode.
    void ScanSwitches();
    // Whether token is one of the switch table's (as ScanSwitches matches
    // it), a numeric switch with its number and nothing else.
    static bool IsKnownSwitch(const std::string& token);
    // The first token of a command line (split as the program splits it)
    // that is no switch of the table; empty when every one is.
    static std::string FirstUnknownSwitch(const std::string& commandLine);

    // The name of the single-instance lock: base + the scope's suffix.
    static std::string MakeInstanceName(const std::string& base, int scope);
    // Sends the instance message to the running copy of this user and
    // domain (the one-copy rule's scope), which brings its window forward;
    // true when one answered.
    static bool BringRunningInstanceToFront();

    // Starts answering the instance message (the main window calls this once
    // it exists; bringForward runs on the listener's thread). False when the
    // channel cannot be opened.
    bool StartInstanceListener(std::function<void()> bringForward);
    void StopInstanceListener();

    std::string m_strSeparator = "[#]";
    int m_bNormalMode = 1;
    int m_bControlMode = 0;
    std::string m_strCallerVersion;
    int m_bDoNotErase = 0;
    int m_bSingleInstance = 1;
    int m_bNewDriver = 1;
    int m_nDisplayMode = 0;
    int m_bFromKx = 0;
    int m_nLanguage = -1;
    int m_nInstallationId = -1;
    int m_bDownload = 0;

private:
    // Held until the process ends (or this object goes).
    std::unique_ptr<platform::NamedLock> m_instanceLock;
    std::unique_ptr<platform::InstanceListener> m_instanceListener;
};

} // namespace scarvon
