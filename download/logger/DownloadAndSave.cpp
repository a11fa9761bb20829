#include "download/logger/DownloadAndSave.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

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
#include "download/logger/DownloadTexts.h"
#include "download/logger/ThreadScarico.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace scarvon {

namespace {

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

std::function<void(SaveStep)>& SaveStepObserver() {
    static std::function<void(SaveStep)> observer;
    return observer;
}

void ReachedStep(SaveStep step) {
    if (const auto& observer = SaveStepObserver()) observer(step);
}

// A marker is three short lines; anything longer is not one of ours.
constexpr std::int64_t kSaveMarkerMaxBytes = 4096;

// The marker of a save: run file name, copy name, the folder as the row records it.
// false with errno set when it cannot be written.
bool WriteSaveMarker(const std::string& path, const std::string& runName, const std::string& copyName,
                     const std::string& folder) {
    const std::string text = runName + "\n" + copyName + "\n" + folder + "\n";
    CFileException error;
    if (platform::AtomicRewrite(path, text.data(), text.size(), &error)) return true;
    errno = error.m_cause == CFileException::diskFull ? ENOSPC : static_cast<int>(error.m_lOsError);
    return false;
}

// What a marker of title in folder says, checked: its run file and copy are
// title's own (".zoz", then ".imd" or ".dat"), plain names of the folder, and
// its recorded folder is that folder. False for anything else.
bool ReadSaveMarker(const std::string& path, const std::string& folder, const std::string& title,
                    std::string& runName, std::string& copyName, std::string& recordedFolder) {
    const std::int64_t size = platform::FileSize(path);
    if (size <= 0 || size > kSaveMarkerMaxBytes) return false;
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.size() > static_cast<std::size_t>(kSaveMarkerMaxBytes))
        return false;
    std::vector<std::string> lines(1);
    for (const unsigned char c : bytes) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(c));
    }
    if (lines.size() != 4 || !lines[3].empty()) return false;
    runName = lines[0];
    copyName = lines[1];
    recordedFolder = lines[2];
    const auto plain = [](const std::string& name) {
        return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
               name.find("..") == std::string::npos;
    };
    if (!plain(runName) || !plain(copyName) || runName != title + ".zoz" ||
        (copyName != title + ".imd" && copyName != title + ".dat"))
        return false;
    return !recordedFolder.empty() && platform::IsSameFile(recordedFolder, folder);
}

// The program folder's tests database, opened when it is there.
bool OpenProgramTestsDb(CQirGestioneDBProveFenno& db) {
    const std::string databaseFolder = AppFolder() + "DATABASE";
    if (!FileExists(platform::JoinPath(databaseFolder, db.GetDbName() + ".mdb"))) return false;
    std::string error;
    if (db.OpenDb(databaseFolder, error)) return true;
    AfxMessageBox(error, MB_ICONERROR);
    return false;
}

// The folder a target path's run file goes to, with its trailing "/".
std::string TargetFolderOf(const std::string& targetPath, const std::string& defaultFolder) {
    std::string drive, folder, title, extension;
    SplitPath(targetPath, drive, folder, title, extension);
    return folder.empty() ? AddTrailingBackslash(defaultFolder) : folder;
}

} // namespace

void SetSaveStepObserver(std::function<void(SaveStep)> observer) {
    SaveStepObserver() = std::move(observer);
}

int FinishInterruptedSaves(const std::string& folder, CQirGestioneDBProveFenno* db) {
    if (!db || !db->IsOpen() || folder.empty()) return 0;
    const std::string dir = AddTrailingBackslash(folder);
    namespace fs = std::filesystem;
    std::vector<std::string> titles;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        std::error_code typeError;
        if (name.extension() == kSaveMarkerExtension && it->symlink_status(typeError).type() == fs::file_type::regular)
            titles.push_back(name.stem().string());
    }
    int removed = 0;
    for (const std::string& title : titles) {
        const std::string marker = dir + title + kSaveMarkerExtension;
        std::string runName, copyName, recordedFolder;
        if (ReadSaveMarker(marker, dir, title, runName, copyName, recordedFolder)) {
            tagPROVA_DB row;
            const int found = db->ReadTest(&row, read_mode::kByFileAndFolder, -1, runName, recordedFolder);
            if (found < 0) continue; // the lookup failed: nothing is known, nothing changes
            // Without its row the save did not finish: its files go.
            if (found == 0) {
                for (const std::string& name : {runName, copyName}) {
                    const fs::path file = dir + name;
                    std::error_code statError;
                    if (fs::symlink_status(file, statError).type() == fs::file_type::regular)
                        platform::DeleteFile(file.string());
                }
            }
        }
        if (platform::DeleteFile(marker)) ++removed;
    }
    return removed;
}

int FinishInterruptedSaves(const std::string& folder) {
    // The tests database is opened only for a marker: a start with none
    // writes nothing (a write-protected program folder stays as it is).
    namespace fs = std::filesystem;
    bool marked = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !marked; it.increment(ec))
        marked = it->path().extension() == kSaveMarkerExtension;
    if (!marked) return 0;
    CQirGestioneDBProveFenno db;
    if (!OpenProgramTestsDb(db)) return 0;
    const int removed = FinishInterruptedSaves(folder, &db);
    db.Close();
    return removed;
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

    nameRefused = 0;
    // A name too long for the run file's name field, or taken with a numbered
    // form that would be, is refused with the name as given.
    if (const std::string refused = RunFileNameRefusal(folder, title); !refused.empty()) {
        AfxMessageBox(refused, MB_ICONWARNING);
        nameRefused = 1;
        return 0;
    }
    const std::string given = title;
    title = FirstFreeNumberedTitle(folder, title);
    const std::string path = folder + title + extension;
    if (title != given) {
        const std::string question = platform::FillPlaceholders(
            DownloadMessageText("IDS_MSGAPP_413_TEST_EXISTS",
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

std::string KeepDownloadedData(const std::string& source, const std::string& folder, const std::string& title,
                               SaveFamily family, const std::string& wholeCopy) {
    const std::string extension = family == SaveFamily::PageFile ? ".dat" : ".imd";
    platform::FileStamp kept;
    const bool sourceThere = platform::GetFileStamp(source, kept);
    // "<title>_kept", numbered on while taken: no save ever writes over it. A
    // name that already holds this very file (an earlier attempt) serves again.
    const std::string base = title + "_kept";
    std::string path;
    for (unsigned n = 0; n <= 999 && path.empty(); ++n) {
        const std::string candidate = n == 0 ? base : platform::Format("%s_%03u", base.c_str(), n);
        platform::FileStamp there;
        if (sourceThere && platform::GetFileStamp(folder + candidate + extension, there) &&
            there.device == kept.device && there.inode == kept.inode)
            return folder + candidate + extension;
        if (!RunTitleTaken(folder, candidate)) path = folder + candidate + extension;
    }
    if (path.empty()) return std::string();
    // A second name of the downloaded file needs no space; else the whole
    // copy already beside the run file takes the name; else a copy.
    if (sourceThere && platform::LinkFile(source, path)) return path;
    if (!wholeCopy.empty() && FileExists(wholeCopy) && platform::MoveFileReplace(wholeCopy, path)) return path;
    if (sourceThere && platform::CopyFile(source, path, true)) return path;
    return std::string();
}

int CopyImageBesideRun(const std::string& source, const RunTarget& target, SaveFamily family,
                       std::string& copyPath, bool* diskFull, std::string* keptData) {
    if (diskFull) *diskFull = false;
    if (keptData) keptData->clear();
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
        // A failed copy leaves no part of itself. On a full disk the
        // downloaded data is kept where the run file would have been, under a
        // name no later download takes, and the message names it.
        if (errno == ENOSPC) {
            if (diskFull) *diskFull = true;
            const std::string kept = KeepDownloadedData(source, target.folder, target.title, family);
            if (keptData) *keptData = kept;
            AfxMessageBox(NoSpaceLeftText(target.folder, kept.empty() ? source : kept), MB_ICONERROR);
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
                                  std::string& copyPath, int& nameRefused, std::string* keptData) {
    const std::string program = AppFolder();
    const bool page = family == SaveFamily::PageFile;
    const std::string image = platform::JoinPath(AppDir(), page ? kPageFileName : kImageFileName);

    tagINFO_PROVA info;
    info.vehicle = choices.vehicle;
    info.track = choices.track;
    info.driver = choices.driver;
    info.comment = choices.comment;
    info.championship = choices.championship;

    // A save of this folder that a kill interrupted is finished first, so
    // that its name is free again unless its test is whole.
    FinishInterruptedSaves(TargetFolderOf(targetPath, defaultFolder), db);
    if (!PrepareTargetPath(targetPath, defaultFolder, target, nameRefused))
        return nameRefused ? SaveTestResult::NameRefused : SaveTestResult::NoFolder;
    info.testName = target.title;
    info.runName = target.title + target.extension;

    // The marker of this save, before its first file: a kill from here on is
    // finished by the next start or save (FinishInterruptedSaves).
    const std::string marker = target.folder + target.title + kSaveMarkerExtension;
    if (FileExists(image) &&
        !WriteSaveMarker(marker, target.title + target.extension, target.title + (page ? ".dat" : ".imd"),
                         target.folder)) {
        if (errno == ENOSPC) {
            const std::string kept = KeepDownloadedData(image, target.folder, target.title, family);
            if (keptData) *keptData = kept;
            AfxMessageBox(NoSpaceLeftText(target.folder, kept.empty() ? image : kept), MB_ICONERROR);
            return SaveTestResult::DiskFull;
        }
        AfxMessageBox("The test could not be saved in\n" + target.folder, MB_ICONERROR);
        return SaveTestResult::CopyFailed;
    }
    ReachedStep(SaveStep::MarkerWritten);

    bool diskFull = false;
    if (!CopyImageBesideRun(image, target, family, copyPath, &diskFull, keptData)) {
        platform::DeleteFile(marker);
        return diskFull            ? SaveTestResult::DiskFull
               : FileExists(image) ? SaveTestResult::CopyFailed
                                   : SaveTestResult::ImageMissing;
    }
    ReachedStep(SaveStep::ImageCopied);

    CQirGestioneINI settings;
    settings.WriteLastZozFile(target.path, program);
    settings.WriteLastTrackChampionship(choices.track, choices.championship, program);
    settings.WritePilotVehicle(logger.LoggerId(), choices.driver, choices.vehicle, program);

    // A save that fails from here on takes back what it wrote (the run file
    // and the image copy), so that nothing is left without its row and OK
    // saves again under the same name. On a full disk the downloaded data is
    // kept first, under a name of its own beside them.
    const auto takeBack = [&] {
        platform::DeleteFile(target.path);
        platform::DeleteFile(copyPath);
        platform::DeleteFile(marker);
    };
    const auto keep = [&] {
        const std::string kept = KeepDownloadedData(image, target.folder, target.title, family, copyPath);
        if (keptData) *keptData = kept;
        return kept;
    };

    // The run file, by the family's writer.
    LONG laps = 0, bestLap = 0, bestTime = 0;
    if (page) {
        CQirGestioneKVTSLChild writer;
        writer.SetZozPath(target.path);
        writer.SetImageFile(image);
        // The page file is already copied beside the run file; the writer makes no copy of its own.
        writer.SetImagePath(std::string());
        writer.SetTestTexts(choices.vehicle, choices.track, choices.driver, target.title, choices.comment);
        writer.SetDiskFullKeeper(keep);
        if (writer.CreateZozFromImage(12) != 1) {
            takeBack();
            return writer.FoundDiskFull() ? SaveTestResult::DiskFull : SaveTestResult::BuildFailed;
        }
        laps = writer.GetLapCount();
        bestLap = static_cast<LONG>(writer.GetBestLapRunId()) * 1000000 + writer.GetBestLapIndex();
        bestTime = static_cast<LONG>(writer.GetBestLapTime());
    } else {
        CQirGestioneIMDtoZOZ builder;
        builder.SetDiskFullKeeper(keep);
        if (builder.CreateZozFromImd(image, target.path, info) != kZozBuildOk) {
            takeBack();
            return builder.FoundDiskFull() ? SaveTestResult::DiskFull : SaveTestResult::BuildFailed;
        }
        laps = builder.GetLapCount();
    }

    ReachedStep(SaveStep::RunFileWritten);

    // The test's row. Without a tests database the run file and its copy are
    // saved all the same; only the row is missing, and the user is told.
    if (!db || !db->IsOpen()) {
        platform::DeleteFile(marker);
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
        takeBack();
        AfxMessageBox(TestNotRecordedText(target.title, std::string()), MB_ICONERROR);
        return SaveTestResult::RowNotWritten;
    }
    ReachedStep(SaveStep::RowRecorded);
    platform::DeleteFile(marker);
    return SaveTestResult::Saved;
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
        outcome.error = NoLoggerText(busy, found);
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
    OpenProgramTestsDb(db);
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
        outcome.error = DownloadMessageText("IDS_MSGAPP_TEST_NOT_SAVED", "The test was not saved.");
        break;
    case SaveTestResult::RowNotWritten:
        // Told already: the save took back what it wrote.
        outcome.error = DownloadMessageText("IDS_MSGAPP_TEST_NOT_SAVED", "The test was not saved.");
        outcome.runFile.clear();
        outcome.imageCopy.clear();
        break;
    }
    return outcome;
}

} // namespace scarvon
