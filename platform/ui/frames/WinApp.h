#pragma once
// CWinApp: the program object (one per process). RunWinApp starts the toolkit,
// installs the window-backed message boxes and the instance channel on the
// event loop, runs InitInstance, the event loop while the main window lives,
// and ExitInstance.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/frames/AppServices.h"
#include "platform/ui/frames/DocTemplate.h"
#include "platform/ui/windows/Object.h"
#include "platform/ui/windows/WinThread.h"

class CWnd;
class QPrinter;

class CWinApp : public CWinThread, public platform::ui::IAppServices {
public:
    DECLARE_DYNAMIC(CWinApp)
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The event loop; gives the exit code.
    virtual int Run();

    void AddDocTemplate(CDocTemplate* docTemplate); // owned
    const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }
    // Through the first document template.
    virtual CDocument* OpenDocumentFile(const char* path);
    void CloseAllDocuments(BOOL endSession) override;
    void LoadStdProfileSettings(UINT maxRecent = 4) { (void)maxRecent; }
    // The print setup (ID_FILE_PRINT_SETUP: printer, paper and orientation,
    // printing nothing): the dialog starts from the printer chosen before; a
    // confirmed choice is kept for the process and Print and Print preview
    // start from it. Cancel keeps the earlier one.
    void OnFilePrintSetup();
    // Gives the printer the kept choice (printer, output file, page layout,
    // copies, colour, duplex); FALSE, printer untouched, before any choice.
    BOOL ApplyPrinterSetup(QPrinter& printer) const override;
    std::string ProfileFile() const override { return m_pszProfileName; }
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

    std::string m_pszAppName;
    std::string m_pszProfileName;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<QPrinter> m_printer; // the Print setup choice
};

CWinApp* AfxGetApp();

namespace platform::ui {
// Whether a CWaitCursor shows the wait cursor now (any thread may ask).
bool WaitCursorShown();
} // namespace platform::ui

// Shows the wait cursor for its life (nested ones stack).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore(); // ends it early

private:
    bool m_bShown = false;
};

namespace platform::ui {

// The process's interface: the toolkit's application object (made when there
// is none), numbers and times in the C locale, window-backed message boxes and
// the instance channel on the event loop. Tests make one per process.
class UiSession {
public:
    UiSession(int& argc, char** argv);
    ~UiSession(); // restores the stderr message boxes and the channel's own thread
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Runs the program: InitInstance; when it gives TRUE the event loop; then
// ExitInstance (always, as after a failed start). Gives the exit code.
// Started by a faulting copy of itself to tell the user (the crash notice of
// platform/CrashHandler.h), it shows that notice only and the program does
// not start (RunCrashNoticeCall).
int RunWinApp(CWinApp& app, int& argc, char** argv);
// A program started by a faulting copy of itself (platform/CrashHandler.h:
// <program> --crash-notice <caption> <text>) shows that notice and nothing
// else: no main window, no run of its own, no word to a running copy. Each
// program's main asks this first, before its own start-up; it gives the exit
// code when the call was a crash notice (the toolkit started and ended for
// the box alone), and nothing otherwise. Offscreen the notice goes to the
// standard error unless a test records the boxes (MessageBoxesRecorded).
std::optional<int> RunCrashNoticeCall(int& argc, char** argv);
// Shows a crash notice through the message-box seam: a stop box with OK.
int ShowCrashNotice(const std::string& caption, const std::string& text);

// Installs (or with false removes) the instance channel's event-loop driver
// (socket notifiers and a timer), so InstanceListener's server answers on the
// interface thread.
void UseEventLoopInstanceChannel(bool on);

} // namespace platform::ui
