#pragma once
// One download saved as one test: the save sequence of the test information
// dialogs (target path and name collisions, the image copy beside the run
// file, the settings, the run file, the TAB_PROVE row), and DownloadAndSave,
// which runs a whole download through the progress control without a window
// and then that same save sequence. The dialogs call the pieces; the download
// program's command line calls DownloadAndSave. The naming rules are
// RunFileNames', the texts of faults and refusals DownloadTexts'.
//
// Messages and questions go through the platform's message boxes, as in the
// dialogs (without a window they are written to stderr and answered with
// their default button).
#include <functional>
#include <string>

#include "download/foundations/TestsDbRows.h"
#include "download/link/LoggerInfo.h"
#include "download/logger/ScaricoDatiProcess.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/WinTypes.h"

namespace scarvon {

class CQirGestioneDBProveFenno;

// The choices of a test: the four lookup names with the codes of their rows
// (-1: none) and the comments.
struct SaveTestChoices {
    std::string vehicle, track, driver, championship, comment;
    LONG vehicleCode = -1, trackCode = -1, driverCode = -1, championshipCode = -1;
};

// The final run-file path, split.
struct RunTarget {
    std::string path;      // folder + title + extension
    std::string folder;    // with its trailing "/"
    std::string title;     // the test name
    std::string extension; // always ".zoz"
};

// How a save ended.
enum class SaveTestResult {
    Saved,           // run file, image copy and TAB_PROVE row are there
    NoTestsDatabase, // no tests database open to record the row in: nothing written
    NameRefused,     // the user declined the proposed name of a colliding test
    NoFolder,        // the target folder cannot be created
    ImageMissing,    // no downloaded image to save
    CopyFailed,      // the image could not be copied beside the run file
    DiskFull,        // no space left in the run file's folder: nothing half-written kept, the data kept told
    BuildFailed,     // the run file was not built (nothing recorded, the copy taken back)
    RowNotWritten,   // the tests database refused the row: run file and copy taken back
};

// Whether a save left the test's run file and image copy in place.
inline bool RunFileSaved(SaveTestResult result) {
    return result == SaveTestResult::Saved;
}

// Which downloaded image a model leaves, and which writer builds its run file.
enum class SaveFamily {
    MemoryImage, // "scaricoDatiTmp.IMD", copied as <name>.imd, built by CreateZozFromImd
    PageFile,    // "OFFXJ3.DAT", copied as <name>.dat, built by the page loggers' writer
};
// The family of a model's test information dialog kind (1 and 3: memory
// image, 5: page file); false for a kind that has no test information dialog.
bool SaveFamilyOfDialogKind(LONG kind, SaveFamily& family);

// The target path: its extension becomes ".zoz" whatever it was, a path
// without a folder goes into defaultFolder; the folder is made absolute and
// normal (NormalFolder) and refused, with its message, when too long to be
// used whole (FolderTooLongText); it is created when
// missing (one level, CreateTargetFolder); a colliding
// name is numbered on ("test" -> "test_001", "test_007" -> "test_008") and the
// new name is asked for (Yes keeps it, No sets nameRefused); a killed save's
// leftovers that hold the name (this user may not remove them, or their
// marker cannot be matched here) are told first, with why. A name (or its
// number) that does not fit the run file's name field is refused with its
// message (nameRefused set). 1, or 0.
int PrepareTargetPath(const std::string& targetPath, const std::string& defaultFolder, RunTarget& out,
                      int& nameRefused);

// Copies the downloaded image (source) beside the run file as title +
// ".imd" or ".dat", a new file: a name already taken (a file, a link) is
// refused with a message naming it. 1; 0 with its message when the source
// is missing, the copy would take the run file's name, or the copy fails (a
// full disk sets diskFull, when given: no part of the copy is left, the
// downloaded data is kept by KeepDownloadedData, keptData gets where, and the
// message names it).
// made, when given, is told the copy's identity as soon as it exists (a
// false answer ends the copy, nothing left).
int CopyImageBesideRun(const std::string& source, const RunTarget& target, SaveFamily family,
                       std::string& copyPath, bool* diskFull = nullptr, std::string* keptData = nullptr,
                       const std::function<bool(const platform::FileIdentity&)>& made = {});

// Keeps downloaded data (source) that a save could not save under a name that
// no later save or download takes: title + "_kept" (numbered on while taken)
// + ".imd" or ".dat", which counts as taken for every later save. In folder
// (with its trailing "/", where the run file would have been) by what needs
// no space: a second name of the same file (the same file system), else
// wholeCopy (a whole copy of it beside the run file) renamed; else in the
// program folder's DATA by a second name (a full disk elsewhere); else a
// copy, in folder or in DATA. Nothing is ever replaced. A name that already
// holds this very file is given again. The path, or empty.
std::string KeepDownloadedData(const std::string& source, const std::string& folder, const std::string& title,
                               SaveFamily family, const std::string& wholeCopy = std::string());

// The program folder's tests database (db's name in its DATABASE folder)
// opened for a save, unless db is open already: true; false with refusal set
// to the message that names the file and why it cannot be opened (missing,
// not a database, a file step the system refused) or written (another
// user's), the save's refusal.
bool OpenTestsDbForSave(CQirGestioneDBProveFenno& db, std::string& refusal);

// The dialogs' opening choices for a logger: names from the settings file
// (apostrophes removed from driver, track and vehicle), each looked up in its
// table, added when missing, else the table's first row.
SaveTestChoices ReadInitialChoices(CQirGestioneDBProveFenno* db, DWORD loggerId,
                                   const std::string& programFolder);
// The codes of the choices' names in db's tables (each added when missing,
// else the table's first row); nothing without an open db.
void ResolveChoices(CQirGestioneDBProveFenno* db, SaveTestChoices& choices);
// The driver and track names the model-301 logger stores, put into the choices
// (and into their tables when new); nothing for other download methods.
void ApplyLoggerNames(CQirGestioneDBProveFenno* db, const tagZOZ_LOGGERINFO& logger,
                      const std::string& imagePath, SaveTestChoices& choices);

// The save sequence once a download has succeeded: target path, image copy,
// settings, run file, TAB_PROVE row, in this order; a failed step ends it with
// its message. A step that fails after the image copy takes back the copy
// and the run file, so that no file is left without its row and the next
// attempt gets the same name; a save killed in between is finished by
// FinishInterruptedSaves, which runs first for the target folder. On a full
// disk the downloaded data is kept (KeepDownloadedData; keptData gets where)
// and the message names it.
// Without an open tests database (db null or closed) nothing is written and
// that is told: a test that cannot be recorded is not saved (NoTestsDatabase).
// copyPath receives the path of the image copy.
SaveTestResult SaveDownloadedTest(const std::string& targetPath, const std::string& defaultFolder,
                                  const SaveTestChoices& choices, const tagZOZ_LOGGERINFO& logger,
                                  SaveFamily family, CQirGestioneDBProveFenno* db, RunTarget& target,
                                  std::string& copyPath, int& nameRefused, std::string* keptData = nullptr);

// A save in progress is marked by "<title>.saving" in its folder, created new
// before its first file, held (locked) by the saving process for the save's
// whole life and removed once its row is recorded (or what it wrote is
// taken back). Its records (SaveMarker.h): the run file's name, the image
// copy's name, the folder as the row records it (PATH_FILE, absolute and
// normal) and the tests database file the row goes to (empty: none; a folder
// alone, as earlier saves wrote it, names its usual database), then one per
// file as the save makes it, with its identity (the copy, the run file's
// ".part" with size -1, the run file once whole). Every name keeps its bytes.
inline constexpr char kSaveMarkerExtension[] = ".saving";
// The saves of folder a kill interrupted, finished one way or the other; a
// marker still held belongs to a save in progress (of any user) and is left
// alone, as is one that cannot be locked or that changed hands between its
// opening and its lock. "Recorded or not" is asked of the tests database
// the marker names (db when it is that one); one that cannot be opened or
// asked leaves the marker and the files alone. A marker whose run file has
// a TAB_PROVE row naming the folder (however spelled) is removed, the test
// is whole; otherwise the files it recorded are deleted with it, each only
// when it is the very file recorded. The run file's ".part" goes in either
// case (the very file too). An older save's marker (no database, no
// identities) is looked up in db and removed, its files kept. A marker that
// is too long or damaged, or names what no save makes (a name with a folder
// in it, ".."), is removed alone. A whole marker whose folder or files cannot
// be matched (another folder, another title's files) stays with them, as
// does one whose files could not all be removed (a folder this user may not
// change, another user's files in a sticky folder). The number of markers
// removed.
int FinishInterruptedSaves(const std::string& folder, CQirGestioneDBProveFenno* db);
// The same for folder with the program folder's tests database, when it is
// there (the download program's start-up, for its DATA folder); without it,
// the markers that name their own tests database are finished all the same.
int FinishInterruptedSaves(const std::string& folder);

// Writes a save's run file at target.path (through "<name>.part", told to
// made as soon as it exists, and taking the final name only while it is
// free), fills the row's lap fields; false when it failed, diskFull set for
// a full disk (keep keeps the downloaded data first and gives where). A run
// file whose ".part" was not told is not the save's: the save refuses it.
using RunFileWriter =
    std::function<bool(tagPROVA_DB& row, bool& diskFull, const std::function<std::string()>& keep,
                       const std::function<bool(const platform::FileIdentity&)>& made)>;
// The marked save step of every save of a downloaded image (the test
// information dialogs, the command line, the run list): interrupted saves of
// the folder finished, the held marker, the image copy (new, never through a
// link), the run file by write, the row (row with its name and folder
// filled in), in this order, each failure taken back with its message; on a
// full disk or a refused row the downloaded data is kept (keptData gets
// where) and the message names it. target comes from PrepareTargetPath or
// the same checks (its folder in normal form).
SaveTestResult SaveMarkedTest(const std::string& image, const RunTarget& target, SaveFamily family,
                              CQirGestioneDBProveFenno* db, tagPROVA_DB row, const RunFileWriter& write,
                              std::string& copyPath, std::string* keptData = nullptr);

// The steps of a save that leave something on disk, in their order, for an
// observer that stops a save between them (the tests' kills).
enum class SaveStep { MarkerWritten, ImageCopied, RunFileWritten, RowRecorded };
void SetSaveStepObserver(std::function<void(SaveStep)> observer);

// A host of the progress control without a window: the timers are served by
// RunDownloadToEnd's loop, progress is handed to onProgress.
class PollLoopHost : public IDownloadRelayHost {
public:
    bool OwnerExists() override { return true; }
    LRESULT SendOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetTimer(UINT id, UINT elapseMs) override;
    void KillTimer(UINT id) override;
    void SetBarPosition(int) override {}

    UINT m_timer = 0;
    UINT m_elapseMs = 0;
    LONG m_result = 0; // the first result code other than 1002
    int m_lastPercent = -1;
    std::function<void(int percent)> onProgress;
};

// Starts the download through the progress control and serves its timers
// until a result code arrives; on a code other than 1004 the download is
// cancelled (bounded). The code.
LONG RunDownloadToEnd(CScaricoDatiProcess& control, PollLoopHost& host);

// What DownloadAndSave is asked to do.
struct DownloadAndSaveRequest {
    std::string folder;   // where the run file goes; empty: the program folder's DATA
    std::string testName; // the file title; empty: the time of the download ("test_%Y%b%d_%I%M%S%p")
    int loggerWaitMs = 5000;
    std::function<void(int percent)> onProgress;
};

struct DownloadAndSaveOutcome {
    bool ok = false;
    LONG downloadCode = 0;
    SaveTestResult save = SaveTestResult::BuildFailed;
    std::string runFile, imageCopy;
    std::string error; // why it failed
    std::string note;  // what a save that succeeded left out
};

// Waits for a logger, reads its identification, downloads its memory and
// saves it as one test (run file, image copy, TAB_PROVE row). The program's
// process-wide objects must be set up (engine globals, run-building globals,
// sample rates) and the program folder known.
DownloadAndSaveOutcome DownloadAndSave(const DownloadAndSaveRequest& request);

} // namespace scarvon
