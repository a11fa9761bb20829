#include "installer/app/DrevixStartUp.h"

#include <cstdlib>
#include <string>

#include "installer/DriverInstallApp.h"
#include "installer/LoggerPresence.h"
#include "installer/ui/InstallerWindows.h"
#include "platform/ui/frames/WinApp.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

namespace drevix {

int RunDrevix(int argc, char** argv) {
    // FENNO_SIMULATED_LOGGER puts a simulated logger on the USB bus in place
    // of a real one, as in the download program.
    if (std::getenv("FENNO_SIMULATED_LOGGER")) simlogger::InstallSimulatedLoggerFactory();

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    platform::ui::UiSession session(argc, argv);
    RegisterInstallerTemplates();
    CLoggerPresence logger;
    CInstallerWindows dialogs(logger);
    CDriverInstallApp app;
    app.InitInstance(commandLine, dialogs, logger);
    return 0;
}

} // namespace drevix
