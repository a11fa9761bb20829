#include "download/logger/DownloadAndSave.h"

#include <cerrno>
#include <cstdio>

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/UsbTransport.h"
#include "download/logger/ConverterType6.h"
#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/QirGestioneKVTSL.h"
#include "download/logger/RunFileNames.h"
#include "download/logger/SaveMessages.h"
#include "download/logger/ThreadScarico.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace scarvon {

namespace {

// A language text with its "%s" placeholders replaced in order by args (the
// text is never used as a format).
std::string AppMessage(const std::string& key, const std::string& defaultText) {
    if (CGestioneLingue* language = GetLanguageManager(4))
        return language->GetText(defaultText, "CONF_APP_MESSAGES", key);
    return defaultText;
}

std::string WithoutApostrophes(std::string text) {
    std::erase(text, '\'');
    return text;
}

// The row of name in one lookup table: looked up, added when missing (a
// non-empty name), else the table's first row. The row's code and name.
template <typename Row, typename Read, typename Add>
void ResolveLookup(std::string& name, LONG& code, Read read, Add add, std::string Row::*nameField,
                   LONG Row::*codeField) {
    code = -1;
    Row row;
    if (!name.empty()) {
        if (read(&row, read_mode::kByName, name) != 1) {
            Row added;
            added.*nameField = name;
            add(added);
        }
        if (read(&row, read_mode::kByName, name) == 1) {
            code = row.*codeField;
            return;
        }
    }
    Row first;
    if (read(&first, read_mode::kFirst, std::string()) == 1) {
        code = first.*codeField;
        name = first.*nameField;
    }
}

enum class LoggerOnBus { Gone, Free, Busy };

// Where the logger is now: gone from the bus, there, or held by another program.
LoggerOnBus LookAtLogger() {
    CloseLoggerDevice();
    GetUsbLinkState().busy = 0;
    const bool open = CheckUsbDriver() != nullptr;
    const bool busy = GetUsbLinkState().busy != 0;
    GetUsbLinkState().busy = 0;
    CloseLoggerDevice();
    return open ? LoggerOnBus::Free : busy ? LoggerOnBus::Busy : LoggerOnBus::Gone;
}

// Whether the logger is (still) on the bus: its device opens, or another
// program holds it.
bool LoggerStillThere() {
    return LookAtLogger() != LoggerOnBus::Gone;
}

std::string LoggerBusyText() {
    return AppMessage("IDS_MSGAPP_DOWNLOAD_LOGGER_BUSY",
                      "Another program is using the logger: close it and try again.");
}

} // namespace

std::string FirstFreeNumberedTitle(const std::string& folder, const std::string& title) {
    std::string base = title;
    unsigned counter = 0;
    if (title.size() >= 4 && title[title.size() - 4] == '_') {
        const std::string digits = title.substr(title.size() - 3);
        int n = 0;
        if (std::sscanf(digits.c_str(), "%d", &n) == 1 && n >= 0 && platform::Format("%03d", n) == digits) {
            base = title.substr(0, title.size() - 4);
            counter = static_cast<unsigned>(n);
        }
    }
    std::string candidate = title;
    while (FileExists(folder + candidate + ".zoz")) {
        ++counter;
        candidate = platform::Format("%s_%03u", base.c_str(), counter);
    }
    return candidate;
}

bool SaveFamilyOfDialogKind(LONG kind, SaveFamily& family) {
    switch (kind) {
    case 1:
    case 3:
        family = SaveFamily::MemoryImage;
        return true;
    case 5:
        family = SaveFamily::PageFile;
        return true;
    default:
        return false;
    }
}

int PrepareTargetPath(const std::string& targetPath, const std::string& defaultFolder, RunTarget& out,
                      int& nameRefused) {
    std::string drive, folder, title, extension;
    SplitPath(targetPath, drive, folder, title, extension);
    // A run file is always ".zoz": the tests database names it so, and the
    // image copy beside it (".imd", ".dat") never takes its name.
    extension = ".zoz";
    if (folder.empty()) folder = AddTrailingBackslash(defaultFolder);
    // A title from a user's text stays a plain name inside the folder.
    title = SanitizeRunFileTitle(title);

    if (!CreateTargetFolder(folder)) {
        AfxMessageBox("Please check the path of file,\nsystem cannot create specified path.", MB_OK);
        return 0;
    }

    const std::string given = title;
    title = FirstFreeNumberedTitle(folder, title);
    const std::string path = folder + title + extension;
    nameRefused = 0;
    // The name, or the number a taken name gets now, may not fit the run file's name field.
    if (const std::string tooLong = TestNameTooLongText(title); !tooLong.empty()) {
        AfxMessageBox(tooLong, MB_ICONWARNING);
        nameRefused = 1;
        return 0;
    }
    if (title != given) {
        const std::string question = platform::FillPlaceholders(
            AppMessage("IDS_MSGAPP_413_TEST_EXISTS",
                       "Test %s already exists.%s Click YES to modify the name in %s.%s Click NO "
                       "to set new name manually."),
            {given, "\n", title, "\n"});
        if (AfxMessageBox(question, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
            nameRefused = 1;
            return 0;
        }
    }
    out.path = path;
    out.folder = folder;
    out.title = title;
    out.extension = extension;
    return 1;
}

int CopyImageBesideRun(const std::string& source, const RunTarget& target, SaveFamily family,
                       std::string& copyPath, bool* diskFull) {
    if (diskFull) *diskFull = false;
    const bool page = family == SaveFamily::PageFile;
    copyPath = target.folder + target.title + (page ? ".dat" : ".imd");
    // The copy and the run file of one save are two files.
    if (copyPath == target.path) {
        AfxMessageBox("The downloaded data cannot be kept under the name of its run file\n" + copyPath,
                      MB_ICONERROR);
        return 0;
    }
    if (!FileExists(source)) {
        AfxMessageBox(
            page ? "DAT file not found, it is impossible to create the ZOZ file.\nTry to download data "
                   "from your logger again."
                 : "IMD file not found, it is impossible to create the ZOZ file.\nTry to download data "
                   "from your logger again.",
            MB_ICONWARNING);
        return 0;
    }
    // The copy's result counts: a test whose image is not kept beside it is not saved.
    if (!platform::CopyFile(source, copyPath, false)) {
        // A failed copy leaves no part of itself; the downloaded data stays where it was downloaded.
        if (errno == ENOSPC) {
            if (diskFull) *diskFull = true;
            AfxMessageBox(NoSpaceLeftText(target.folder, source), MB_ICONERROR);
            return 0;
        }
        AfxMessageBox("The downloaded data could not be copied to\n" + copyPath, MB_ICONERROR);
        return 0;
    }
    return 1;
}

SaveTestChoices ReadInitialChoices(CQirGestioneDBProveFenno* db, DWORD loggerId,
                                   const std::string& programFolder) {
    SaveTestChoices c;
    CQirGestioneINI::ReadLastTrackChampionship(c.track, std::string(), c.championship, std::string(),
                                               programFolder);
    CQirGestioneINI::ReadPilotVehicle(loggerId, c.driver, c.vehicle, std::string(), std::string(),
                                      programFolder);
    c.driver = WithoutApostrophes(c.driver);
    c.track = WithoutApostrophes(c.track);
    c.vehicle = WithoutApostrophes(c.vehicle);
    if (!db || !db->IsOpen()) return c;
    ResolveLookup<tagVEICOLO_DB>(
        c.vehicle, c.vehicleCode,
        [&](tagVEICOLO_DB* r, int mode, const std::string& n) { return db->ReadVehicle(r, mode, -1, n); },
        [&](const tagVEICOLO_DB& r) { return db->AddVehicle(r); }, &tagVEICOLO_DB::NOME_VEICOLO,
        &tagVEICOLO_DB::CODICE_VEICOLO);
    ResolveLookup<tagPILOTA_DB>(
        c.driver, c.driverCode,
        [&](tagPILOTA_DB* r, int mode, const std::string& n) { return db->ReadDriver(r, mode, -1, n); },
        [&](const tagPILOTA_DB& r) { return db->AddDriver(r); }, &tagPILOTA_DB::NOME_PILOTA,
        &tagPILOTA_DB::CODICE_PILOTA);
    ResolveLookup<tagPISTA_DB>(
        c.track, c.trackCode,
        [&](tagPISTA_DB* r, int mode, const std::string& n) { return db->ReadTrack(r, mode, -1, n); },
        [&](const tagPISTA_DB& r) { return db->AddTrack(r); }, &tagPISTA_DB::NOME_PISTA,
        &tagPISTA_DB::CODICE_PISTA);
    ResolveLookup<tagCAMPIONATO_DB>(
        c.championship, c.championshipCode,
        [&](tagCAMPIONATO_DB* r, int mode, const std::string& n) {
            return db->ReadChampionship(r, mode, -1, n);
        },
        [&](const tagCAMPIONATO_DB& r) { return db->AddChampionship(r); }, &tagCAMPIONATO_DB::NOME_CAMPIONATO,
        &tagCAMPIONATO_DB::CODICE_CAMPIONATO);
    return c;
}

void ApplyLoggerNames(CQirGestioneDBProveFenno* db, const tagZOZ_LOGGERINFO& logger,
                      const std::string& imagePath, SaveTestChoices& choices) {
    const LONG method = GetModelDownloadMethod(static_cast<LONG>(logger.ModelCode()));
    if (method != 5 && method != 6) return;
    CQirConverterType6 reader;
    tagINFO_PROVA stored;
    if (reader.ReadTestNames(imagePath, stored) != 1) return;
    const bool open = db && db->IsOpen();
    if (!stored.driver.empty()) {
        choices.driver = stored.driver;
        choices.driverCode = -1;
        if (open) {
            tagPILOTA_DB row;
            if (db->ReadDriver(&row, read_mode::kByName, -1, stored.driver) != 1) {
                tagPILOTA_DB added;
                added.NOME_PILOTA = stored.driver;
                db->AddDriver(added);
            }
            if (db->ReadDriver(&row, read_mode::kByName, -1, stored.driver) == 1)
                choices.driverCode = row.CODICE_PILOTA;
        }
    }
    if (!stored.track.empty()) {
        choices.track = stored.track;
        choices.trackCode = -1;
        if (open) {
            tagPISTA_DB row;
            if (db->ReadTrack(&row, read_mode::kByName, -1, stored.track) != 1) {
                tagPISTA_DB added;
                added.NOME_PISTA = stored.track;
                db->AddTrack(added);
            }
            if (db->ReadTrack(&row, read_mode::kByName, -1, stored.track) == 1)
                choices.trackCode = row.CODICE_PISTA;
        }
    }
}

SaveTestResult SaveDownloadedTest(const std::string& targetPath, const std::string& defaultFolder,
                                  const SaveTestChoices& choices, const tagZOZ_LOGGERINFO& logger,
                                  SaveFamily family, CQirGestioneDBProveFenno* db, RunTarget& target,
                                  std::string& copyPath, int& nameRefused) {
    const std::string program = AppFolder();
    const bool page = family == SaveFamily::PageFile;
    const std::string image = platform::JoinPath(AppDir(), page ? kPageFileName : kImageFileName);

    tagINFO_PROVA info;
    info.vehicle = choices.vehicle;
    info.track = choices.track;
    info.driver = choices.driver;
    info.comment = choices.comment;
    info.championship = choices.championship;

    if (!PrepareTargetPath(targetPath, defaultFolder, target, nameRefused))
        return nameRefused ? SaveTestResult::NameRefused : SaveTestResult::NoFolder;
    info.testName = target.title;
    info.runName = target.title + target.extension;

    bool diskFull = false;
    if (!CopyImageBesideRun(image, target, family, copyPath, &diskFull))
        return diskFull            ? SaveTestResult::DiskFull
               : FileExists(image) ? SaveTestResult::CopyFailed
                                   : SaveTestResult::ImageMissing;

    CQirGestioneINI settings;
    settings.WriteLastZozFile(target.path, program);
    settings.WriteLastTrackChampionship(choices.track, choices.championship, program);
    settings.WritePilotVehicle(logger.LoggerId(), choices.driver, choices.vehicle, program);

    // The run file, by the family's writer.
    LONG laps = 0, bestLap = 0, bestTime = 0;
    if (page) {
        CQirGestioneKVTSLChild writer;
        writer.SetZozPath(target.path);
        writer.SetImageFile(image);
        // The page file is already copied beside the run file; the writer makes no copy of its own.
        writer.SetImagePath(std::string());
        writer.SetTestTexts(choices.vehicle, choices.track, choices.driver, target.title, choices.comment);
        if (writer.CreateZozFromImage(12) != 1) return SaveTestResult::BuildFailed;
        laps = writer.GetLapCount();
        bestLap = static_cast<LONG>(writer.GetBestLapRunId()) * 1000000 + writer.GetBestLapIndex();
        bestTime = static_cast<LONG>(writer.GetBestLapTime());
    } else {
        CQirGestioneIMDtoZOZ builder;
        // A full disk is told with the place of the copy, which is whole and stays.
        builder.SetImageCopyPath(copyPath);
        if (builder.CreateZozFromImd(image, target.path, info) != kZozBuildOk)
            return builder.FoundDiskFull() ? SaveTestResult::DiskFull : SaveTestResult::BuildFailed;
        laps = builder.GetLapCount();
    }

    // The test's row. Without a tests database the run file and its copy are
    // saved all the same; only the row is missing, and the user is told.
    if (!db || !db->IsOpen()) {
        AfxMessageBox("The test was saved as\n" + target.path +
                          "\nbut the tests database is not open: the test was not recorded in it.",
                      MB_ICONWARNING);
        return SaveTestResult::SavedNotRecorded;
    }
    tagPROVA_DB row;
    row.NOME_PROVA = target.title;
    row.NOME_FILE = target.title + target.extension;
    row.PATH_FILE = target.folder;
    row.DATAORA_FILE = row.DATAORA_PROVA = platform::Clock().NowSeconds();
    row.IS_IMPORTATO = 0;
    row.CODICE_TIPOPROVA = 0;
    row.CODICE_VEICOLO = choices.vehicleCode;
    row.CODICE_PILOTA = choices.driverCode;
    row.CODICE_CAMPIONATO = choices.championshipCode;
    row.CODICE_PISTA = choices.trackCode;
    row.COMMENTO = choices.comment;
    row.NUMERO_GIRI_PROVA = laps;
    row.NUMERO_GIRO_BEST = bestLap;
    row.TEMPO_GIRO_BEST = bestTime;
    if (db->AddTest(row) != 1) {
        AfxMessageBox("The tests database did not accept the test " + target.title + ".", MB_ICONERROR);
        return SaveTestResult::RowNotWritten;
    }
    return SaveTestResult::Saved;
}

std::string RefusedCharactersText(const std::string& text) {
    return platform::RefusedCharactersMessage(
        AppMessage("IDS_MSGAPP_CHARACTERS_NOT_IN_CODE_PAGE",
                   "\"%s\" cannot be saved in this language: the files cannot hold %s."),
        text, platform::FileCodePage());
}

std::string DownloadResultText(LONG code) {
    switch (code) {
    case kDwldWorkerNotStarted:
        return "Failure on starting download operation.";
    case kDwldRequestUnanswered:
    case kDwldTimeout:
        return "TIME  OUT  ERROR\n\nPlease:\nunplug the USB-cable from PC,\nswitch your Logger OFF,\nwait 3 "
               "sec,\nreplug the USB-cable to PC,\nswitch your Logger ON.";
    case kDwldMemoryEmpty:
        return "Logger memory is empty.";
    case kDwldFailed:
        return "Error on download operation.";
    case kDwldNoLogger:
        return "Logger is not connected.";
    case kDwldFirmwareTooOld:
        return "Download operation requires firmware release 13.14 or later.\nPlease firmup your gauge.";
    default:
        return std::string();
    }
}

std::string DownloadFailureText(LONG code, int workerResult, bool loggerStillThere) {
    switch (code) {
    case kDwldWorkerNotStarted:
    case kDwldMemoryEmpty:
    case kDwldFirmwareTooOld:
        return DownloadResultText(code);
    default:
        break;
    }
    if (!loggerStillThere)
        return AppMessage("IDS_MSGAPP_DOWNLOAD_UNPLUGGED",
                          "The logger was disconnected during the download.");
    if (code != kDwldFailed && code != kDwldNoLogger) {
        const std::string text = DownloadResultText(code);
        return text.empty() ? platform::Format("Download ended with code %ld.", static_cast<long>(code))
                            : text;
    }
    // The logger is still there: say which step of the download failed.
    std::string cause;
    switch (workerResult) {
    case kWorkerNoLogger:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_NO_IDENTIFICATION",
                           "The logger did not answer with its identification when the download started.");
        break;
    case kWorkerStartFailed:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_START_REFUSED",
                           "The logger did not accept the command that starts the download.");
        break;
    case kWorkerBlockReadFailed:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_READ_FAILED",
                           "A read from the logger failed or came back short.");
        break;
    case kWorkerBlockRequestFailed:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_REQUEST_REFUSED",
                           "The logger did not accept a request for its memory.");
        break;
    case kWorkerFailed:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_MEMORY_NOT_READ", "The logger's memory could not be read.");
        break;
    case kWorkerNotSaved:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_IMAGE_NOT_SAVED",
                           "The downloaded data could not be written to the program folder.");
        break;
    case kWorkerNoDownload:
    case kWorkerMethodNotHandled:
        cause = AppMessage("IDS_MSGAPP_DOWNLOAD_NO_METHOD", "This logger model has no download.");
        break;
    default:
        break;
    }
    const std::string text = DownloadResultText(kDwldFailed);
    return cause.empty() ? text : text + "\n" + cause;
}

std::string DownloadEndedText(LONG code, DWORD workerWaitMs) {
    switch (code) {
    case kDwldSuccess:
    case kDwldUnused:
        return std::string();
    case kDwldWorkerNotStarted:
    case kDwldMemoryEmpty:
    case kDwldFirmwareTooOld:
        return DownloadFailureText(code, -1, true); // the code says it all
    default:
        break;
    }
    // The device is looked at only once the worker has let go of it; a worker
    // still stuck in a transfer leaves the logger counted as there. A time-out
    // comes while the worker may hang in its transfer: it is not waited for.
    const bool timedOut = code == kDwldTimeout || code == kDwldRequestUnanswered;
    if (!WaitForDownloadWorker(timedOut ? 0 : workerWaitMs)) return DownloadFailureText(code, -1, true);
    const int workerResult = GetLastWorkerResult();
    switch (LookAtLogger()) {
    case LoggerOnBus::Busy:
        return LoggerBusyText();
    case LoggerOnBus::Gone:
        return DownloadFailureText(code, workerResult, false);
    case LoggerOnBus::Free:
        break;
    }
    return DownloadFailureText(code, workerResult, true);
}

namespace {

// The bytes the run file's name field takes for fileName, in the files' code page.
std::size_t RunFileNameBytes(const std::string& fileName) {
    // A character never takes more bytes in the code page than in UTF-8.
    return platform::Utf8ToCodePage(fileName, platform::FileCodePage(), fileName.size()).size();
}

} // namespace

std::string TestNameTooLongText(const std::string& testName) {
    const std::string fileName = SanitizeRunFileTitle(testName) + ".zoz";
    const std::size_t bytes = RunFileNameBytes(fileName);
    if (bytes <= kRunFileNameMaxBytes) return std::string();
    return platform::FillPlaceholders(
        AppMessage("IDS_MSGAPP_TEST_NAME_TOO_LONG",
                   "The test name %s is too long: its file name %s takes %s bytes, and a run file "
                   "holds a file name of at most %s bytes."),
        {testName, fileName, std::to_string(bytes), std::to_string(kRunFileNameMaxBytes)});
}

std::string RunFileNameRefusal(const std::string& folder, const std::string& testName) {
    const std::string title = SanitizeRunFileTitle(testName);
    const std::string numbered = FirstFreeNumberedTitle(folder, title);
    return TestNameTooLongText(numbered == title ? testName : numbered);
}

std::string TargetPathRefusal(const std::string& targetPath, const std::string& defaultFolder) {
    std::string drive, folder, title, extension;
    SplitPath(targetPath, drive, folder, title, extension);
    if (folder.empty()) folder = AddTrailingBackslash(defaultFolder);
    return RunFileNameRefusal(drive + folder, title);
}

std::string FitRunTitle(const std::string& title) {
    // Room for the number a taken title gets ("_001" ... "_999").
    const auto fits = [](const std::string& t) {
        return RunFileNameBytes(SanitizeRunFileTitle(t + "_000") + ".zoz") <= kRunFileNameMaxBytes;
    };
    std::string out = title;
    while (!out.empty() && !fits(out)) {
        // Cut the last whole character (a UTF-8 sequence), then blanks before it.
        std::size_t at = out.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(out[at]) & 0xC0) == 0x80)
            --at;
        out.erase(at);
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }
    return out;
}

LRESULT PollLoopHost::SendOwnerMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == g_uMsgScaricoResult) {
        const LONG code = static_cast<LONG>(wParam);
        if (m_result == 0 && code != kDwldUnused) m_result = code;
    } else if (message == g_uMsgScaricoUpdate) {
        const int percent = static_cast<int>(wParam);
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            if (onProgress) onProgress(percent);
        }
    }
    return 1;
}

void PollLoopHost::SetTimer(UINT id, UINT elapseMs) {
    m_timer = id;
    m_elapseMs = elapseMs;
}

void PollLoopHost::KillTimer(UINT id) {
    if (m_timer == id) m_timer = 0;
}

LONG RunDownloadToEnd(CScaricoDatiProcess& control, PollLoopHost& host) {
    if (g_uMsgScaricoResult == 0) InitScarvonGlobals();
    host.m_result = 0;
    control.StartDownload(TRUE);
    bool workerEnded = false;
    while (host.m_result == 0 && host.m_timer != 0) {
        const UINT id = host.m_timer;
        // A timer's period, cut short when the worker ends first: its end is
        // polled at once, while every tick still counts as one period.
        if (!workerEnded)
            workerEnded = WaitForDownloadWorker(host.m_elapseMs);
        else
            Sleep(host.m_elapseMs);
        control.OnTimer(id);
    }
    if (host.m_result == 0) host.m_result = kDwldFailed; // polling stopped without a code
    if (host.m_result != kDwldSuccess) control.CancelDownload();
    return host.m_result;
}

DownloadAndSaveOutcome DownloadAndSave(const DownloadAndSaveRequest& request) {
    DownloadAndSaveOutcome outcome;
    const std::string program = AppFolder();
    const std::string defaultFolder = request.folder.empty() ? program + "DATA" : request.folder;
    // A test name the run file cannot hold is refused before anything is done.
    outcome.error = RefusedCharactersText(request.testName);
    if (!outcome.error.empty()) return outcome;

    // A name too long for the run file's name field is refused before anything
    // is downloaded, as is a name that the numbering of a taken name would make so.
    if (!request.testName.empty()) {
        outcome.error = RunFileNameRefusal(AddTrailingBackslash(defaultFolder), request.testName);
        if (!outcome.error.empty()) return outcome;
    }

    // The logger, as the main dialog finds it: its identification picks the download.
    // A logger held by another program is not waited for.
    tagZOZ_LOGGERINFO logger;
    DWORD model = 0;
    bool found = false, busy = false;
    for (int waited = 0;; waited += 500) {
        CloseLoggerDevice();
        GetUsbLinkState().busy = 0;
        if (CheckUsbDriver()) {
            found = true;
            model = ReadLoggerHeader(logger);
            CloseLoggerDevice();
            break;
        }
        busy = GetUsbLinkState().busy != 0;
        if (busy || waited >= request.loggerWaitMs) break;
        Sleep(500);
    }
    if (model == 0) {
        outcome.downloadCode = kDwldNoLogger;
        if (busy)
            outcome.error = LoggerBusyText();
        else if (found && LoggerStillThere())
            outcome.error = AppMessage("IDS_MSGAPP_DOWNLOAD_IDENTIFICATION_FAILED",
                                       "The logger did not answer with its identification: reading its "
                                       "identification record failed.");
        else
            outcome.error = DownloadResultText(kDwldNoLogger);
        return outcome;
    }
    SaveFamily family;
    if (!SaveFamilyOfDialogKind(GetModelDialogKind(static_cast<LONG>(model)), family)) {
        outcome.error = platform::Format("Logger model %u is not downloaded as one test: its runs are chosen "
                                         "from a run list, or it has no download.",
                                         static_cast<unsigned>(model));
        return outcome;
    }

    // The tests database of the program folder, when it is there.
    CQirGestioneDBProveFenno db;
    const std::string databaseFolder = program + "DATABASE";
    if (FileExists(platform::JoinPath(databaseFolder, db.GetDbName() + ".mdb"))) {
        std::string error;
        if (!db.OpenDb(databaseFolder, error)) AfxMessageBox(error, MB_ICONERROR);
    }
    SaveTestChoices choices = ReadInitialChoices(&db, logger.LoggerId(), program);
    const std::string title =
        request.testName.empty() ? CTime::GetCurrentTime().Format("test_%Y%b%d_%I%M%S%p") : request.testName;

    PollLoopHost host;
    host.onProgress = request.onProgress;
    CScaricoDatiProcess control(host);
    outcome.downloadCode = RunDownloadToEnd(control, host);
    if (outcome.downloadCode != kDwldSuccess) {
        outcome.error = DownloadEndedText(outcome.downloadCode, 30000);
        db.Close();
        return outcome;
    }
    WaitForDownloadWorker(30000);

    if (family == SaveFamily::MemoryImage && GetModelDialogKind(static_cast<LONG>(model)) == 3)
        ApplyLoggerNames(&db, logger, platform::JoinPath(AppDir(), kImageFileName), choices);

    RunTarget target;
    int nameRefused = 0;
    // The test name is a file title: it never leaves the folder.
    outcome.save = SaveDownloadedTest(ComposeRunFilePath(defaultFolder, title, ".zoz"), defaultFolder,
                                      choices, logger, family, &db, target, outcome.imageCopy, nameRefused);
    db.Close();
    outcome.runFile = target.path;
    switch (outcome.save) {
    case SaveTestResult::Saved:
        outcome.ok = true;
        break;
    case SaveTestResult::SavedNotRecorded:
        outcome.ok = true;
        outcome.note = "There is no tests database: the test was not recorded in it.";
        break;
    case SaveTestResult::NameRefused:
        outcome.error = "The test name was refused.";
        break;
    case SaveTestResult::NoFolder:
        outcome.error = "The folder " + defaultFolder + " cannot be created.";
        break;
    case SaveTestResult::ImageMissing:
    case SaveTestResult::CopyFailed:
        outcome.error = "The downloaded data could not be kept beside the run file.";
        break;
    case SaveTestResult::BuildFailed:
        outcome.error = "Error creating zoz file";
        break;
    case SaveTestResult::DiskFull:
        // Its message (the full folder, where the downloaded data is) was told already.
        outcome.error = AppMessage("IDS_MSGAPP_TEST_NOT_SAVED", "The test was not saved.");
        break;
    case SaveTestResult::RowNotWritten:
        outcome.error = "The run file was written but the test was not recorded in the tests database.";
        break;
    }
    return outcome;
}

} // namespace scarvon
