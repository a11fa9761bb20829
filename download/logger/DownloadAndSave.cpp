#include "download/logger/DownloadAndSave.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "download/link/UsbTransport.h"
#include "download/logger/ConverterType6.h"
#include "download/logger/DownloadTexts.h"
#include "download/logger/ModelTables.h"
#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMD.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/QirGestioneKVTSL.h"
#include "download/logger/RunFileNames.h"
#include "download/logger/SaveMarker.h"
#include "download/logger/ThreadScarico.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/HeldFile.h"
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

// The tests database folder of an open tests database, absolute; empty for none.
std::string DatabaseFolderOf(CQirGestioneDBProveFenno* db) {
    if (!db || !db->IsOpen()) return std::string();
    const std::string file = db->m_dbMain.GetDatabasePath();
    if (file.empty()) return std::string();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) return std::string();
    return absolute.lexically_normal().parent_path().string();
}

// The file of an open tests database, absolute; empty for none.
std::string DatabaseFileOf(CQirGestioneDBProveFenno* db) {
    const std::string folder = DatabaseFolderOf(db);
    return folder.empty() ? std::string() : platform::JoinPath(folder, db->GetDbName() + ".mdb");
}

// Removes what a save made that a kill left: the run file being written,
// and unless its test is recorded, the run file and the copy too; each only
// when it is the very file the marker recorded (a run file renamed from its
// ".part" is the same file). A file recorded without its birth time (a file
// system that keeps none, a marker of an earlier kind) stays: nothing tells
// it from a file of the user's own made later at its inode. False when one
// of those very files is still there (its removal refused: a folder this
// user may not change, another user's file in a sticky folder).
bool RemoveWhatTheSaveMade(const std::string& dir, const SaveMarker& marker, bool recorded) {
    const std::string part = RunFilePartName(marker.runName);
    bool allGone = true;
    for (const std::string& name : {marker.runName, part, marker.copyName}) {
        if (recorded && name != part) continue;
        for (const auto& [madeName, identity] : marker.made) {
            const bool sameName = madeName == name || (name == marker.runName && madeName == part);
            if (!sameName || !identity.bornNs) continue;
            // The run file renamed from its ".part" is that file, whatever size it then had.
            platform::FileIdentity anySize = identity;
            if (madeName != name) anySize.size = -1;
            if (platform::RemoveIfSameFile(dir + name, anySize)) break;
            if (platform::IsSameFileAs(dir + name, anySize)) allGone = false;
        }
    }
    return allGone;
}

// The program folder's tests database, opened when it is there and whole.
// One that cannot be opened is not told here: the markers wait, and the
// save that needs the database tells why, naming it, once.
bool OpenProgramTestsDb(CQirGestioneDBProveFenno& db) {
    const std::string databaseFolder = AppFolder() + "DATABASE";
    if (!FileExists(platform::JoinPath(databaseFolder, db.GetDbName() + ".mdb"))) return false;
    std::string error;
    return db.OpenDb(databaseFolder, error) != 0;
}

// A read of the tests database that failed stops the save that needed it:
// told once, naming the file and the cause, before anything is written; the
// database is closed, so that the next attempt opens it again and checks it
// whole. True when the save stops.
bool StoppedByReadFault(CQirGestioneDBProveFenno* db) {
    if (!db || !db->IsOpen()) return false;
    const std::string fault = db->ReadFault();
    if (fault.empty()) return false;
    AfxMessageBox(TestsDbReadFailedText(db->DatabaseFile(), fault), MB_ICONERROR);
    db->Close();
    return true;
}

// The folder a target path's run file goes to, with its trailing "/".
// in its normal form, never cut.
std::string TargetFolderOf(const std::string& targetPath, const std::string& defaultFolder) {
    const platform::PathParts parts = platform::SplitPath(targetPath);
    return NormalFolder(parts.dir.empty() ? defaultFolder : parts.drive + parts.dir);
}

// Whether the tests database has a row of run file runName in the folder
// dir, however the row spells it (without its final separator, relative,
// with ".."): the folder it names is compared, not its text. A relative
// folder is taken from the working folder and from the program folder of
// the database (programFolder). -1 when the lookup fails.
int RowOfRunFile(CQirGestioneDBProveFenno* db, const std::string& runName, const std::string& dir,
                 const std::string& programFolder) {
    tagPROVA_DB row;
    int r = db->ReadTest(&row, read_mode::kByFile, -1, runName);
    for (; r == 1; r = db->ReadTest(&row, read_mode::kNext, -1)) {
        const std::string& spelled = row.PATH_FILE;
        if (spelled.empty()) continue;
        if (platform::IsSameFile(spelled, dir)) return 1;
        if (spelled[0] != '/' && !programFolder.empty() &&
            platform::IsSameFile(platform::JoinPath(programFolder, spelled), dir))
            return 1;
    }
    return r < 0 ? -1 : 0;
}

// Why the save of title that a kill left in folder (with its trailing "/")
// was not finished: its marker is there, held by no save in progress, and
// the folder lets this user remove nothing of it (a folder the user may not
// change; a folder with the sticky bit where the files are another user's),
// or the marker names another folder or test, so nothing of it is matched
// here. Empty when there is no such save.
std::string LeftSaveRefusal(const std::string& folder, const std::string& title) {
    const std::string marker = folder + title + kSaveMarkerExtension;
    struct stat markerStat {
    }, folderStat{};
    if (::lstat(marker.c_str(), &markerStat) != 0 || !S_ISREG(markerStat.st_mode) ||
        ::stat(folder.c_str(), &folderStat) != 0)
        return std::string();
    // A save in progress holds its marker: its name is simply taken.
    platform::HeldFile probe;
    if (probe.Take(marker) != platform::HeldFile::TakeOver::Taken) return std::string();
    std::string text;
    SaveMarker saved;
    const bool elsewhere = probe.ReadText(text, kSaveMarkerMaxBytes) &&
                           ReadSaveMarker(text, folder, title, saved) == SaveMarkerReading::NotItsOwn;
    probe.Release();
    const std::string shown = RemoveTrailingBackslash(folder);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return SaveLeftInUnchangeableFolderText(title, shown, errno);
    const uid_t me = ::geteuid();
    if ((folderStat.st_mode & S_ISVTX) && me != 0 && folderStat.st_uid != me && markerStat.st_uid != me) {
        std::string owner = "uid " + std::to_string(markerStat.st_uid);
        struct passwd entry {
        }, *found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(markerStat.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_name && *found->pw_name)
            owner = found->pw_name;
        return SaveLeftInStickyFolderText(title, shown, owner);
    }
    if (elsewhere) return SaveLeftNamingElsewhereText(marker, RemoveTrailingBackslash(saved.recordedFolder));
    return std::string();
}

// Whether an open tests database is the file database.
bool IsDatabaseOf(CQirGestioneDBProveFenno* db, const std::string& database) {
    return db && db->IsOpen() && platform::IsSameFile(database, db->m_dbMain.GetDatabasePath());
}

} // namespace

void SetSaveStepObserver(std::function<void(SaveStep)> observer) {
    SaveStepObserver() = std::move(observer);
}

int FinishInterruptedSaves(const std::string& folder, CQirGestioneDBProveFenno* db) {
    if (folder.empty()) return 0;
    // The folder as saves record it: the one form of its rows and markers.
    const std::string dir = NormalFolder(folder);
    if (!FolderTooLongText(dir).empty()) return 0;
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
        // A save in progress holds its marker (whoever runs it): it is left
        // alone, as is a marker that cannot be locked or that changed hands
        // meanwhile. One whose holder is gone is taken over and finished.
        platform::HeldFile held;
        if (held.Take(marker) != platform::HeldFile::TakeOver::Taken) continue;
        std::string text;
        SaveMarker saved;
        // What is read is the marker held, never the name again.
        const bool read = held.ReadText(text, kSaveMarkerMaxBytes);
        if (!read && platform::FileSize(marker) <= static_cast<std::int64_t>(kSaveMarkerMaxBytes))
            continue; // unreadable now: nothing is known, nothing changes
        const SaveMarkerReading reading =
            read ? ReadSaveMarker(text, dir, title, saved) : SaveMarkerReading::Damaged;
        // A whole marker naming another folder or other files: nothing in it
        // can be matched here, so it stays with whatever it names.
        if (reading == SaveMarkerReading::NotItsOwn) continue;
        if (reading == SaveMarkerReading::Read) {
            // "Recorded or not" is asked of the tests database the save
            // recorded into; one that cannot be asked changes nothing.
            CQirGestioneDBProveFenno named;
            CQirGestioneDBProveFenno* ask = nullptr;
            std::string programFolder;
            if (!saved.namesDatabase) {
                // An older save's marker names no database and no identity:
                // its files are never proven its own, so they stay.
                ask = db && db->IsOpen() ? db : nullptr;
                programFolder = platform::SplitPath(DatabaseFolderOf(db)).dir;
            } else if (!saved.databaseFolder.empty()) {
                programFolder = platform::SplitPath(saved.databaseFolder).dir;
                std::string error;
                if (!saved.databaseName.empty()) named.SetDbName(saved.databaseName);
                const std::string database =
                    platform::JoinPath(saved.databaseFolder, named.GetDbName() + ".mdb");
                if (IsDatabaseOf(db, database))
                    ask = db;
                else if (FileExists(database) && named.OpenDb(saved.databaseFolder, error))
                    ask = &named;
            }
            if (!ask) continue;
            const int found = RowOfRunFile(ask, saved.runName, dir, programFolder);
            named.Close();
            if (found < 0) continue; // the lookup failed: nothing is known, nothing changes
            // Without its row the save did not finish: what it made goes. The
            // run file being written when it stopped goes in either case. A
            // file that could not be removed keeps its marker, for a later
            // start or user that may remove it.
            if (!RemoveWhatTheSaveMade(dir, saved, found == 1)) continue;
        }
        if (held.Remove()) ++removed;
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
    // Without it, the markers that name their own tests database are still finished.
    CQirGestioneDBProveFenno db;
    if (!OpenProgramTestsDb(db)) return FinishInterruptedSaves(folder, nullptr);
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
    nameRefused = 0;
    // The parts whole: a folder or name too long is refused, never cut.
    const platform::PathParts parts = platform::SplitPath(targetPath);
    std::string title = parts.fname;
    // A run file is always ".zoz": the tests database names it so, and the
    // image copy beside it (".imd", ".dat") never takes its name.
    const std::string extension = ".zoz";
    // The folder in the one form its rows and marker record.
    const std::string folder = TargetFolderOf(targetPath, defaultFolder);
    // A title from a user's text stays a plain name inside the folder.
    title = SanitizeRunFileTitle(title);
    if (const std::string tooLong = FolderTooLongText(folder); !tooLong.empty()) {
        AfxMessageBox(tooLong, MB_ICONWARNING);
        return 0;
    }

    if (!CreateTargetFolder(folder)) {
        AfxMessageBox("Please check the path of file,\nsystem cannot create specified path.", MB_OK);
        return 0;
    }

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
        // A killed save's leftovers that were not removed hold the name:
        // told, with why, before the name is asked for.
        if (const std::string left = LeftSaveRefusal(folder, given); !left.empty())
            AfxMessageBox(left, MB_ICONWARNING);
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
    platform::FileIdentity kept;
    const bool sourceThere = platform::GetFileIdentity(source, kept);
    kept.size = -1;
    // "<title>_kept", numbered on while taken: no save ever writes over it,
    // and nothing here replaces a file (a name taken meanwhile is passed by).
    // A name that already holds this very file (an earlier attempt) serves again.
    const std::string base = title + "_kept";
    const auto keepIn = [&](const std::string& dir, bool spaceNeeded) -> std::string {
        for (unsigned n = 0; n <= 999; ++n) {
            const std::string candidate = n == 0 ? base : platform::Format("%s_%03u", base.c_str(), n);
            const std::string path = dir + candidate + extension;
            if (sourceThere && platform::IsSameFileAs(path, kept)) return path;
            if (RunTitleTaken(dir, candidate)) continue;
            // A second name of the downloaded file, or the whole copy beside
            // the run file renamed: neither needs space.
            if (sourceThere && platform::LinkFile(source, path)) return path;
            if (errno == EEXIST) continue;
            if (!wholeCopy.empty() && dir == folder && FileExists(wholeCopy) &&
                platform::MoveFileNoReplace(wholeCopy, path))
                return path;
            if (errno == EEXIST) continue;
            if (!spaceNeeded) return std::string();
            if (sourceThere && platform::CopyFile(source, path, true)) return path;
            if (errno == EEXIST) continue;
            return std::string();
        }
        return std::string();
    };
    // Beside the run file without using space; else in the program folder's
    // DATA (the downloaded file's own disk), where a second name needs none
    // either; else a copy beside the run file, else in DATA.
    const std::string data = AppFolder() + "DATA/";
    const bool dataUsable = NormalFolder(data) != NormalFolder(folder) && CreateTargetFolder(data);
    std::string path = keepIn(folder, false);
    if (path.empty() && dataUsable) path = keepIn(data, false);
    if (path.empty()) path = keepIn(folder, true);
    if (path.empty() && dataUsable) path = keepIn(data, true);
    return path;
}

int CopyImageBesideRun(const std::string& source, const RunTarget& target, SaveFamily family,
                       std::string& copyPath, bool* diskFull, std::string* keptData,
                       const std::function<bool(const platform::FileIdentity&)>& made) {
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
    // The copy's result counts: a test whose image is not kept beside it is
    // not saved. It is made new: a link or a file in its name is not written
    // through or over.
    if (platform::IsLink(copyPath) || FileExists(copyPath)) {
        AfxMessageBox(NameInTheWayText(copyPath), MB_ICONERROR);
        return 0;
    }
    if (!platform::CopyFileToNew(source, copyPath, made)) {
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
        AfxMessageBox(errno == EEXIST && !platform::PathIsFolder(copyPath) ? NameInTheWayText(copyPath)
                                      : "The downloaded data could not be copied to\n" + copyPath,
                      MB_ICONERROR);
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
    ResolveChoices(db, c);
    return c;
}

void ResolveChoices(CQirGestioneDBProveFenno* db, SaveTestChoices& c) {
    if (!db || !db->IsOpen()) return;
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

SaveTestResult SaveMarkedTest(const std::string& image, const RunTarget& target, SaveFamily family,
                              CQirGestioneDBProveFenno* db, tagPROVA_DB row, const RunFileWriter& write,
                              std::string& copyPath, std::string* keptData) {
    if (keptData) keptData->clear();
    copyPath.clear();
    // A test the tests database cannot record is not saved: nothing is written.
    if (!db || !db->IsOpen()) {
        AfxMessageBox(TestsDbUnavailableText(AppFolder() + "DATABASE/" +
                                                 (db ? db->GetDbName() : "ZozTest_DB_fenno") + ".mdb",
                                             "The tests database is not open."),
                      MB_ICONERROR);
        return SaveTestResult::NoTestsDatabase;
    }
    if (StoppedByReadFault(db)) return SaveTestResult::NoTestsDatabase;
    // A save of this folder that a kill interrupted is finished first, so
    // that its name is free again unless its test is whole.
    FinishInterruptedSaves(target.folder, db);
    if (StoppedByReadFault(db)) return SaveTestResult::NoTestsDatabase;
    const std::string marker = target.folder + target.title + kSaveMarkerExtension;
    const std::string copyName = target.title + (family == SaveFamily::PageFile ? ".dat" : ".imd");
    const auto keepAs = [&](const std::string& wholeCopy) {
        const std::string kept = KeepDownloadedData(image, target.folder, target.title, family, wholeCopy);
        if (keptData) *keptData = kept;
        return kept;
    };

    // The marker of this save, before its first file, held by this process
    // until the save ends: a kill from here on is finished by the next start
    // or save (FinishInterruptedSaves), and no other save takes it over
    // while this one runs. It names the tests database the row goes to, and
    // each file the save makes is added to it as it is made, with its
    // identity: the recovery removes only those very files.
    platform::HeldFile held;
    if (FileExists(image) && !held.Create(marker, SaveMarkerHead(target.title + target.extension, copyName,
                                                                 target.folder, DatabaseFileOf(db)))) {
        if (errno == ENOSPC || errno == EDQUOT) {
            const std::string kept = keepAs(std::string());
            AfxMessageBox(NoSpaceLeftText(target.folder, kept.empty() ? image : kept), MB_ICONERROR);
            return SaveTestResult::DiskFull;
        }
        AfxMessageBox(errno == EEXIST
                          ? NameInTheWayText(marker)
                          : "The test could not be saved in\n" + target.folder + "\n" + std::strerror(errno),
                      MB_ICONERROR);
        return SaveTestResult::CopyFailed;
    }
    ReachedStep(SaveStep::MarkerWritten);

    // The files this save made, with their identities: what a failure takes
    // back is these very files, never a file that took one of their names.
    std::vector<std::pair<std::string, platform::FileIdentity>> made;
    const auto record = [&](const std::string& path, const platform::FileIdentity& identity) {
        made.emplace_back(path, identity);
        return held.Append(
            SaveMarkerMadeLine(platform::SplitPath(path).fname + platform::SplitPath(path).ext, identity));
    };
    const auto removeMade = [&](const std::string& path) {
        for (const auto& [name, identity] : made)
            if (name == path || (path == target.path && name == RunFilePartName(target.path))) {
                platform::FileIdentity anySize = identity;
                anySize.size = -1;
                platform::RemoveIfSameFile(path, anySize);
            }
    };

    bool diskFull = false;
    const std::function<bool(const platform::FileIdentity&)> copyMade =
        [&](const platform::FileIdentity& identity) { return record(target.folder + copyName, identity); };
    if (!CopyImageBesideRun(image, target, family, copyPath, &diskFull, keptData, copyMade)) {
        held.Remove();
        return diskFull            ? SaveTestResult::DiskFull
               : FileExists(image) ? SaveTestResult::CopyFailed
                                   : SaveTestResult::ImageMissing;
    }
    ReachedStep(SaveStep::ImageCopied);

    // A save that fails from here on takes back what it wrote (the run file
    // and the image copy), so that nothing is left without its row and OK
    // saves again under the same name.
    const auto takeBack = [&] {
        removeMade(target.path);
        removeMade(copyPath);
        held.Remove();
    };
    // The run file is written as "<name>.zoz.part" and renamed: a link or a
    // file of another in either name is refused, not written through.
    const std::string part = RunFilePartName(target.path);
    for (const std::string& name : {target.path, part})
        if (platform::NameTaken(name)) {
            removeMade(copyPath);
            held.Remove();
            AfxMessageBox(NameInTheWayText(name), MB_ICONERROR);
            return SaveTestResult::BuildFailed;
        }
    bool writeDiskFull = false;
    // On a full disk the writer keeps the downloaded data first, under a name
    // of its own, and names it.
    platform::FileIdentity beingWritten;
    const std::function<bool(const platform::FileIdentity&)> partMade =
        [&](const platform::FileIdentity& identity) {
            beingWritten = identity;
            beingWritten.size = -1;
            return record(part, beingWritten);
        };
    if (!write(
            row, writeDiskFull, [&] { return keepAs(copyPath); }, partMade)) {
        takeBack();
        return writeDiskFull ? SaveTestResult::DiskFull : SaveTestResult::BuildFailed;
    }
    // The run file whole, as it is now, its size recorded too: only while its
    // name still names the file this save wrote.
    platform::FileIdentity whole;
    if (!platform::IsSameFileAs(target.path, beingWritten) ||
        !platform::GetFileIdentity(target.path, whole) || !record(target.path, whole)) {
        const bool inTheWay =
            platform::NameTaken(target.path) && !platform::IsSameFileAs(target.path, beingWritten);
        takeBack();
        AfxMessageBox(inTheWay ? NameInTheWayText(target.path)
                               : "The test could not be saved in\n" + target.folder,
                      MB_ICONERROR);
        return SaveTestResult::BuildFailed;
    }
    ReachedStep(SaveStep::RunFileWritten);

    row.NOME_PROVA = target.title;
    row.NOME_FILE = target.title + target.extension;
    row.PATH_FILE = target.folder;
    if (db->AddTest(row) != 1) {
        // The downloaded data lasts under a name of its own (the whole copy
        // renamed), where no later download writes.
        removeMade(target.path);
        const std::string kept = keepAs(copyPath);
        removeMade(copyPath);
        held.Remove();
        AfxMessageBox(TestNotRecordedText(target.title, kept.empty() ? std::string() : DataKeptText(kept)),
                      MB_ICONERROR);
        return SaveTestResult::RowNotWritten;
    }
    ReachedStep(SaveStep::RowRecorded);
    held.Remove();
    return SaveTestResult::Saved;
}

SaveTestResult SaveDownloadedTest(const std::string& targetPath, const std::string& defaultFolder,
                                  const SaveTestChoices& choices, const tagZOZ_LOGGERINFO& logger,
                                  SaveFamily family, CQirGestioneDBProveFenno* db, RunTarget& target,
                                  std::string& copyPath, int& nameRefused, std::string* keptData) {
    const std::string program = AppFolder();
    const bool page = family == SaveFamily::PageFile;
    const std::string image = platform::JoinPath(AppDir(), page ? kPageFileName : kImageFileName);

    // A read of the tests database that failed (its choices, the names the
    // logger stores) stops the save before anything is written.
    if (StoppedByReadFault(db)) return SaveTestResult::NoTestsDatabase;
    // A save of this folder that a kill interrupted is finished first, so
    // that its name is free again unless its test is whole.
    FinishInterruptedSaves(TargetFolderOf(targetPath, defaultFolder), db);
    if (StoppedByReadFault(db)) return SaveTestResult::NoTestsDatabase;
    if (!PrepareTargetPath(targetPath, defaultFolder, target, nameRefused))
        return nameRefused ? SaveTestResult::NameRefused : SaveTestResult::NoFolder;

    tagINFO_PROVA info;
    info.vehicle = choices.vehicle;
    info.track = choices.track;
    info.driver = choices.driver;
    info.comment = choices.comment;
    info.championship = choices.championship;
    info.testName = target.title;
    info.runName = target.title + target.extension;

    tagPROVA_DB row;
    row.DATAORA_FILE = row.DATAORA_PROVA = platform::Clock().NowSeconds();
    row.IS_IMPORTATO = 0;
    row.CODICE_TIPOPROVA = 0;
    row.CODICE_VEICOLO = choices.vehicleCode;
    row.CODICE_PILOTA = choices.driverCode;
    row.CODICE_CAMPIONATO = choices.championshipCode;
    row.CODICE_PISTA = choices.trackCode;
    row.COMMENTO = choices.comment;

    // The run file, by the family's writer.
    const auto write = [&](tagPROVA_DB& r, bool& diskFull, const std::function<std::string()>& keep,
                           const std::function<bool(const platform::FileIdentity&)>& made) {
        CQirGestioneINI settings;
        settings.WriteLastZozFile(target.path, program);
        settings.WriteLastTrackChampionship(choices.track, choices.championship, program);
        settings.WritePilotVehicle(logger.LoggerId(), choices.driver, choices.vehicle, program);
        if (page) {
            CQirGestioneKVTSLChild writer;
            writer.SetZozPath(target.path);
            writer.SetImageFile(image);
            // The page file is already copied beside the run file; the writer makes no copy of its own.
            writer.SetImagePath(std::string());
            writer.SetTestTexts(choices.vehicle, choices.track, choices.driver, target.title, choices.comment);
            writer.SetDiskFullKeeper(keep);
            writer.SetRunFileMadeObserver(made);
            if (writer.CreateZozFromImage(12) != 1) {
                diskFull = writer.FoundDiskFull();
                return false;
            }
            r.NUMERO_GIRI_PROVA = writer.GetLapCount();
            r.NUMERO_GIRO_BEST = static_cast<LONG>(writer.GetBestLapRunId()) * 1000000 + writer.GetBestLapIndex();
            r.TEMPO_GIRO_BEST = static_cast<LONG>(writer.GetBestLapTime());
            return true;
        }
        CQirGestioneIMDtoZOZ builder;
        builder.SetDiskFullKeeper(keep);
        builder.SetRunFileMadeObserver(made);
        if (builder.CreateZozFromImd(image, target.path, info) != kZozBuildOk) {
            diskFull = builder.FoundDiskFull();
            return false;
        }
        r.NUMERO_GIRI_PROVA = builder.GetLapCount();
        r.NUMERO_GIRO_BEST = r.TEMPO_GIRO_BEST = 0;
        return true;
    };
    return SaveMarkedTest(image, target, family, db, row, write, copyPath, keptData);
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

bool OpenTestsDbForSave(CQirGestioneDBProveFenno& db, std::string& refusal) {
    refusal.clear();
    if (db.IsOpen()) return true;
    const std::string databaseFolder = AppFolder() + "DATABASE";
    const std::string database = platform::JoinPath(databaseFolder, db.GetDbName() + ".mdb");
    // A saved copy stands in for a missing file (OpenDb puts it back).
    if (!platform::NameTaken(database) &&
        !platform::NameTaken(platform::JoinPath(databaseFolder, db.GetDbName() + ".old"))) {
        refusal = TestsDbUnavailableText(database, std::strerror(ENOENT));
        return false;
    }
    std::string error;
    if (!db.OpenDb(databaseFolder, error)) {
        refusal = TestsDbUnavailableText(database, error);
        return false;
    }
    // One this user cannot write (another user's, say) records nothing either.
    if (db.m_dbMain.CanUpdate()) return true;
    const int why = ::access(database.c_str(), W_OK) == 0 ? EROFS : errno;
    db.Close();
    refusal =
        TestsDbUnavailableText(database, "The file cannot be written: " + std::string(std::strerror(why)));
    return false;
}

DownloadAndSaveOutcome DownloadAndSave(const DownloadAndSaveRequest& request) {
    DownloadAndSaveOutcome outcome;
    const std::string program = AppFolder();
    // The folder absolute and normal, once, before anything is written: the
    // one form its rows and marker record. One the save cannot use whole is
    // refused before the logger is read.
    const std::string defaultFolder = NormalFolder(request.folder.empty() ? program + "DATA" : request.folder);
    outcome.error = FolderTooLongText(defaultFolder);
    if (!outcome.error.empty()) return outcome;
    // Nor is anything downloaded for a folder that cannot be made or written
    // (made one level deep, in its parent, as the save makes it).
    const std::string parent = platform::SplitPath(RemoveTrailingBackslash(defaultFolder)).dir;
    const bool writable = platform::PathIsFolder(defaultFolder)
                              ? ::access(defaultFolder.c_str(), W_OK | X_OK) == 0
                              : !platform::NameTaken(RemoveTrailingBackslash(defaultFolder)) &&
                                    platform::PathIsFolder(parent) && ::access(parent.c_str(), W_OK | X_OK) == 0;
    if (!writable) {
        outcome.error = platform::FillPlaceholders(
            DownloadMessageText("IDS_MSGAPP_FOLDER_NOT_WRITABLE",
                                "The folder %s cannot be created or written: nothing was downloaded."),
            {defaultFolder});
        return outcome;
    }
    // A test name the run file cannot hold as it stands is refused before
    // anything is done, naming what it holds: it is never changed to fit.
    outcome.error = TestNameRefusal(request.testName);
    if (!outcome.error.empty()) return outcome;
    outcome.error = RefusedCharactersText(request.testName);
    if (!outcome.error.empty()) return outcome;

    // A name too long for the run file's name field is refused before anything
    // is downloaded, as is a name that the numbering of a taken name would make so.
    if (!request.testName.empty()) {
        outcome.error = RunFileNameRefusal(defaultFolder, request.testName);
        if (!outcome.error.empty()) return outcome;
    }

    // The tests database of the program folder: a test it cannot record is
    // not saved, so nothing is downloaded without it.
    CQirGestioneDBProveFenno db;
    if (!OpenTestsDbForSave(db, outcome.error)) return outcome;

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

    // The logger's configuration is read from the configuration database for
    // the page loggers: without all of it nothing is downloaded (its opening
    // has told why, naming the file).
    if (family == SaveFamily::PageFile) {
        CDbQir* config = GetConfigDb();
        if (!config || config->Unreadable()) {
            if (!config)
                outcome.error = ConfigDbUnreadableText(AppDir() + "/DATABASE/" + kConfigDbFileName);
            else if (!config->TakeFailureJustTold())
                outcome.error = config->GetFailureText().empty() ? ConfigDbUnreadableText(config->FilePath())
                                                                 : config->GetFailureText();
            db.Close();
            return outcome;
        }
    }

    SaveTestChoices choices = ReadInitialChoices(&db, logger.LoggerId(), program);
    // A read of the tests database that failed stops the save before the
    // logger's memory is read.
    if (const std::string fault = db.ReadFault(); !fault.empty()) {
        outcome.error = TestsDbReadFailedText(db.DatabaseFile(), fault);
        db.Close();
        return outcome;
    }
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
    case SaveTestResult::NoTestsDatabase:
        // Told already, with the database's file.
        outcome.error = DownloadMessageText("IDS_MSGAPP_TEST_NOT_SAVED", "The test was not saved.");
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
        // Told already: the save took back what it wrote and kept the data.
        outcome.error = DownloadMessageText("IDS_MSGAPP_TEST_NOT_SAVED", "The test was not saved.");
        outcome.runFile.clear();
        outcome.imageCopy.clear();
        break;
    }
    return outcome;
}

} // namespace scarvon
