#pragma once
// The mode dialogs and the disconnect question of the installer as pages: the
// state and handlers of each dialog, shown by a window (or driven by a test)
// through IInstallPageView.
#include <array>
#include <string>

#include "installer/DlgDriverInstall.h"
#include "installer/DriverInstallApp.h"

namespace drevix {

// The blinking prompt of the mode dialogs (timer 22): 100 ms to the first
// showing, then 600 ms shown and 300 ms cleared; phase 128 closes the dialog.
struct BlinkPrompt {
    unsigned char phase = 0;
    std::string text;  // the prompt
    std::string shown; // what the prompt control shows now
    void Start(IInstallPageView& view, std::string prompt);
    // One tick; true when the dialog is to close now.
    bool Tick(IInstallPageView& view);
};

// The expert tool (dialog 104).
class CDlg_SelectDriverUSB {
public:
    static constexpr std::array<int, 6> kChoices = {1009, 1020, 1021, 1034, 1035, 1036};
    CDlg_SelectDriverUSB(CDriverInstallApp& app, IInstallPageView& view) : m_app(app), m_view(view) {}
    void OnInitDialog();
    void OnChoice(int id);
    void OnStart(); // IDOK
    void OnExit();  // IDCANCEL
    bool IsChecked(int id) const;
    bool IsVisible(int id) const;

private:
    int Index(int id) const;
    CDriverInstallApp& m_app;
    IInstallPageView& m_view;
    std::array<bool, 6> m_checked{};
    std::array<bool, 6> m_visible{true, true, true, true, true, true};
};

// The disconnect question (dialog 132).
class CDlgDisconn {
public:
    CDlgDisconn(CDriverInstallApp& app, IInstallPageView& view, ILoggerPresence& logger)
        : m_app(app), m_view(view), m_logger(logger) {}
    void OnInitDialog();
    void OnChoice(int id); // 1037 DISCONNECT, 1034 ABANDON
    void OnOK();
    bool m_bDisconnect = true;
    bool m_bAbandon = false;

private:
    CDriverInstallApp& m_app;
    IInstallPageView& m_view;
    ILoggerPresence& m_logger;
};

// The first-installation notice (dialog 133).
class CDlgInstallType {
public:
    CDlgInstallType(CDriverInstallApp& app, IInstallPageView& view) : m_app(app), m_view(view) {}
    void OnInitDialog();
    void OnTimer();
    void OnStart();
    void OnCancel();
    std::string m_strExplanation; // 1010
    BlinkPrompt m_prompt;         // 1040

private:
    CDriverInstallApp& m_app;
    IInstallPageView& m_view;
};

// The maintenance dialog (dialog 134).
class CDlgMaintenance {
public:
    CDlgMaintenance(CDriverInstallApp& app, IInstallPageView& view, ILoggerPresence& logger)
        : m_app(app), m_view(view), m_logger(logger) {}
    void OnInitDialog();
    void OnTimer();
    void OnRestore(); // 1039
    void OnErase();   // 1043
    void OnStart();   // IDOK
    void OnCancel();
    std::string m_strOsLine;      // 1038
    std::string m_strExplanation; // 1041
    BlinkPrompt m_prompt;         // 1040
    bool m_bStartVisible = true, m_bRestoreVisible = true, m_bEraseVisible = true;

private:
    void HideButtons();
    CDriverInstallApp& m_app;
    IInstallPageView& m_view;
    ILoggerPresence& m_logger;
};

// The long question shown when leaving before any driver is installed.

} // namespace drevix
