#pragma once
// The program FennoTrelvo as its main runs it: the views installed, the
// application object started with the command line, the event loop while the
// main window lives, and the program's exit (ExitInstance with the exit order
// of the settings singletons). Tests start the program through the same
// steps.
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"

namespace trelvo {

class CTrelvoProgram {
public:
    // The arguments after the program name.
    explicit CTrelvoProgram(std::vector<std::string> arguments = {});
    // A program object that goes while its main window is still open (its
    // start-up stopped half-way) destroys the window and runs the exit.
    ~CTrelvoProgram();
    CTrelvoProgram(const CTrelvoProgram&) = delete;
    CTrelvoProgram& operator=(const CTrelvoProgram&) = delete;

    // Start-up: FALSE when the program ends before its event loop (a running
    // copy was brought forward, a database could not be opened); Exit still
    // follows then.
    BOOL Start();
    // The event loop while the main window lives, then Exit; the exit code.
    int Run();
    // The program's exit without the event loop: ExitInstance; its result.
    int Exit();

    CTrelvoApp& App() { return m_app; }

private:
    CTrelvoApp m_app;
    bool m_bExited = false;
};

// main: the toolkit session, Start, and Run (or Exit when the start ends the
// program: code 0 when a running copy took the run files over, else 1).
// Started with the crash notice's arguments (--crash-notice <caption>
// <text>, by a faulting copy) it shows that notice only and ends with 0.
int RunTrelvoProgram(int argc, char** argv);

} // namespace trelvo
