// The driver installer: registers its dialog templates, starts the window
// layer's session and runs the installer's start-up with the real windows and
// the real logger test. The command line is the arguments after the program's
// name, joined by blanks ("FROMINSTALL", empty, "DEBUG"). The exit code is 0
// whatever the flow did.
#include <string>

#include "installer/DriverInstallApp.h"
#include "installer/LoggerPresence.h"
#include "installer/ui/InstallerWindows.h"
#include "platform/ui/frames/WinApp.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    platform::ui::UiSession session(argc, argv);
    RegisterInstallerTemplates();
    drevix::CLoggerPresence logger;
    drevix::CInstallerWindows dialogs(logger);
    drevix::CDriverInstallApp app;
    app.InitInstance(commandLine, dialogs, logger);
    return 0;
}
