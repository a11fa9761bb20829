// The download program: starts, reads its command line, keeps to one copy
// per user, reads its settings and opens its language database, shows its
// main dialog (which waits for a logger) and ends when that closes.
// FENNO_SIMULATED_LOGGER puts a simulated logger on the USB bus in place of a
// real one, for demonstrations; FENNO_SIMULATED_FULL_DISK fills a folder's
// disk; FENNO_SAVE_PAUSE_AT stops a save at one of its steps;
// FENNO_SIMULATED_NETWORK_LOCKS=1 refuses exclusive locks on descriptors not
// open for writing, as a network file system does.
//
// "-download-to [<folder> [<test name>]]" downloads the connected logger
// without a window and saves it as one test (run file, image copy, tests
// database row) into folder (the program folder's DATA when none is given):
// exit status 0 when saved, 1 otherwise, with the reason on stderr.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/foundations/XQirWinApp_Zkt.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadEngineGlobals.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/RunBuildingGlobals.h"
#include "download/logger/SampleRateLookup.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "download/ui/RunListOpener.h"
#include "download/ui/ScarvonApp.h"
#include "download/ui/ScarvonDlg.h"
#include "platform/File.h"
#include "platform/HeldFile.h"
#include "platform/SimulatedDisk.h"
#include "platform/Text.h"
#include "platform/ui/frames/WinApp.h"
#include "tools/simlogger/SimulatedLoggerSetup.h"

// Registers the download program's dialog templates (generated).
void RegisterDownloadUiTemplatesEmbedded();

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");

    // The scan slots of the configuration read the logger layer's sample rates.
    scarvon::InstallSampleRateLookup();
    // The run building's process-wide records, in their start-up state.
    scarvon::InitRunBuildingGlobals();
    if (std::getenv("FENNO_SIMULATED_LOGGER")) simlogger::InstallSimulatedLoggerFactory();
    // "<free bytes>:<folder>": the folder's disk is full once that many bytes more are written.
    if (const char* full = std::getenv("FENNO_SIMULATED_FULL_DISK")) {
        char* end = nullptr;
        const unsigned long long freeBytes = std::strtoull(full, &end, 10);
        if (end && *end == ':' && end[1] != '\0') platform::SimulateFullDisk(end + 1, freeBytes);
    }

    if (const char* network = std::getenv("FENNO_SIMULATED_NETWORK_LOCKS");
        network && std::string(network) == "1")
        platform::SimulateLockRefusal(EBADF, true);

    // "<step>": the save stops at that step (0: its marker written ... 3: its
    // row recorded), says so with the step's digit on descriptor 3 and goes on
    // once descriptor 4 is closed, for demonstrations of a save caught in the
    // middle (another user's download meanwhile, a kill).
    // Only when both descriptors are pipes handed over for it: otherwise 3 or
    // 4 is some file of the program's own (a lock file, a database), and the
    // switch is ignored, saying so.
    const auto isPipe = [](int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    };
    const char* pause = std::getenv("FENNO_SAVE_PAUSE_AT");
    if (pause && *pause >= '0' && *pause <= '3' && (!isPipe(3) || !isPipe(4))) {
        std::fprintf(stderr,
                     "download: FENNO_SAVE_PAUSE_AT is ignored: descriptors 3 and 4 are not both pipes.\n");
        pause = nullptr;
    }
    if (pause && *pause >= '0' && *pause <= '3') {
        const int stopAt = *pause - '0';
        scarvon::SetSaveStepObserver([stopAt](scarvon::SaveStep step) {
            if (static_cast<int>(step) != stopAt) return;
            const char reached = static_cast<char>('0' + stopAt);
            if (::write(3, &reached, 1) != 1) return;
            char ignored;
            while (::read(4, &ignored, 1) > 0) {
            }
        });
    }

    // "-download-to" and at most two words after it (a word beginning with
    // "-" ends them) are the command-line download's; the rest is the
    // program's command line, which then holds the program's switches only:
    // any other argument is refused with the usage, never taken as another.
    bool downloadTo = false;
    std::vector<std::string> downloadArgs;
    std::vector<std::string> programArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-download-to" && !downloadTo) {
            downloadTo = true;
            while (i + 1 < argc && argv[i + 1][0] != '-' && downloadArgs.size() < 2)
                downloadArgs.emplace_back(argv[++i]);
            continue;
        }
        programArgs.push_back(arg);
    }

    // The command line as one text: the arguments after the program's name.
    std::string commandLine;
    for (std::size_t i = 0; i < programArgs.size(); ++i)
        commandLine += (i > 0 ? " " : "") + programArgs[i];
    // Beside "-download-to", its switches only (as the program splits them).
    // The refusal quotes the argument as it was given, never several joined.
    std::string unknownArgument =
        downloadTo ? scarvon::XQirWinApp_Zkt::FirstUnknownSwitch(commandLine) : std::string();
    if (!unknownArgument.empty())
        for (const std::string& arg : programArgs)
            if (!scarvon::XQirWinApp_Zkt::FirstUnknownSwitch(arg).empty()) {
                unknownArgument = arg;
                break;
            }
    const bool unknown = !unknownArgument.empty();

    // The window toolkit, for the dialogs (not needed by the command-line download).
    std::unique_ptr<platform::ui::UiSession> ui;
    if (!downloadTo) {
        ui = std::make_unique<platform::ui::UiSession>(argc, argv);
        RegisterDownloadUiTemplatesEmbedded();
    }

    scarvon::CScarvonApp& app = scarvon::theApp;
    app.SetCommandLine(commandLine);
    // Another copy runs for this user, or uses the program folder: told once
    // by the start-up's own message.
    if (!app.StartUp()) return downloadTo ? 1 : 0;
    // The download status record and the download queue.
    scarvon::InitDownloadEngineGlobals();
    // A later copy finds this one, which brings its main dialog forward.
    app.StartInstanceListener([] { scarvon::BringMainDialogForward(); });

    std::string lastRunFile;
    scarvon::CQirGestioneINI::ReadLastZozFile(lastRunFile, std::string(), FALSE, app.GetAppFolder());
    scarvon::GetLanguageDb(4);

    int status = 0;
    if (unknown) {
        std::fprintf(
            stderr, "download: %s\n",
            platform::FillPlaceholders(
                scarvon::DownloadMessageText(
                    "IDS_MSGAPP_ARGUMENT_UNKNOWN",
                    "The argument \"%s\" is not one the program knows.\nUsage: download [-LINGUA<n>] "
                    "-download-to [<folder> [<test name>]]"),
                {unknownArgument})
                .c_str());
        status = 1;
    } else if (downloadTo) {
        scarvon::DownloadAndSaveRequest request;
        if (!downloadArgs.empty()) request.folder = downloadArgs[0];
        if (downloadArgs.size() > 1) request.testName = downloadArgs[1];
        request.onProgress = [](int percent) {
            std::printf("download: %d %%\n", percent), std::fflush(stdout);
        };
        const scarvon::DownloadAndSaveOutcome outcome = scarvon::DownloadAndSave(request);
        if (outcome.ok) {
            std::printf("download: saved %s\n", outcome.runFile.c_str());
            if (!outcome.note.empty()) std::fprintf(stderr, "download: %s\n", outcome.note.c_str());
        } else {
            // Empty for a fault told already.
            if (!outcome.error.empty()) std::fprintf(stderr, "download: %s\n", outcome.error.c_str());
            status = 1;
        }
    } else {
        // The main dialog waits for a logger; the program ends when it closes.
        // Run-list loggers and memory cards open the run list.
        scarvon::InstallRunListOpener();
        app.RunMainDialog();
    }

    // A download worker that is still stuck in a transfer (a stalled logger
    // whose cancel was not taken over in time) is given a last while; the
    // program then ends without waiting for it.
    const bool workerEnded = scarvon::WaitForDownloadWorker(15000);
    // The order in which the program's shared objects are freed at its end.
    scarvon::CScarvonApp::FreeSharedObjects();
    app.StopInstanceListener();
    const int exitCode = app.ExitInstance();
    if (!workerEnded) {
        std::fflush(nullptr);
        std::_Exit(status != 0 ? status : exitCode);
    }
    scarvon::FreeDownloadEngineGlobals();
    ui.reset();
    return status != 0 ? status : exitCode;
}
