// The download program: starts, reads its command line, keeps to one copy
// per user, reads its settings and opens its language database, and ends
// cleanly. Its windows come with the user-interface layer.
// FENNO_SIMULATED_LOGGER puts a simulated logger on the USB bus in place of a
// real one, for demonstrations.
#include <clocale>
#include <cstdlib>
#include <string>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/foundations/XQirWinApp_Zkt.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");

    // The scan slots of the configuration read the logger layer's sample rates.
    scarvon::InstallSampleRateLookup();
    // The run building's process-wide records, in their start-up state.
    scarvon::InitRunBuildingGlobals();
    if (std::getenv("FENNO_SIMULATED_LOGGER")) simlogger::InstallSimulatedLoggerFactory();

    // The command line as one text: the arguments after the program's name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    scarvon::XQirWinApp_Zkt app;
    app.SetCommandLine(commandLine);
    if (!app.InitInstance()) return 0; // another copy runs for this user
    // The download status record and the download queue.
    scarvon::InitDownloadEngineGlobals();
    // A later copy finds this one; there is no window to raise yet.
    app.StartInstanceListener({});

    std::string lastRunFile;
    scarvon::CQirGestioneINI::ReadLastZozFile(lastRunFile, std::string(), FALSE, app.GetAppFolder());

    scarvon::CGestioneLingue* language = scarvon::GetLanguageManager(4);
    if (language && app.m_nLanguage >= 0) language->m_nLanguageIndex = app.m_nLanguage;
    scarvon::GetLanguageDb(4);

    // The order in which the program's shared objects are freed at its end.
    scarvon::FreeLanguageManagers();
    scarvon::FreeLoggerConfigData();
    scarvon::FreeSlaveConfigData();
    scarvon::FreeConfigDb();
    scarvon::ReleaseConfMemFactory();
    scarvon::FreeDownloadEngineGlobals();
    app.StopInstanceListener();
    return app.ExitInstance();
}
