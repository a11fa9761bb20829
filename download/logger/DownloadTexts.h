#pragma once
// What the download program says when something fails or is refused: the
// download's result texts and their causes, the logger that cannot be used,
// the names a run file cannot take and the full disk. The dialogs and the
// command line show the same texts, in the program's language (language
// database 4, table "CONF_APP_MESSAGES", English defaults here).
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

// The text of key in "CONF_APP_MESSAGES" of the download program's language
// database; defaultText without one.
std::string DownloadMessageText(const std::string& key, const std::string& defaultText);

// The message that refuses a typed text holding characters the run file's code
// page (the program's language) does not keep as typed, naming them; empty
// when it keeps them all.
std::string RefusedCharactersText(const std::string& text);

// The one check of a typed test name, for the command line and the test
// information dialog alike: empty when the name is its run file's title as it
// stands (CheckTestName), else the message that refuses it naming what it
// holds; box, when given, is the label of the box that holds the name, and
// heads the message.
std::string TestNameRefusal(const std::string& name, const std::string& box = std::string());

// The text a download result code shows (empty for 1002 and 1004).
std::string DownloadResultText(LONG code);
// What the progress text says once a download has completed.
std::string DownloadCompletedText();
// The question before leaving with downloaded data that is not saved.
std::string DataNotSavedQuestion();

// What the command-line download says about a failed download: the code's
// text, and, where the code folds several causes together, what happened by
// the worker's own result (a failed or short read, a refused command, an
// image not saved). A logger gone from the bus after it was identified was
// unplugged; one still there that the worker could not identify is not
// called "not connected". Empty for a configuration database whose opening
// has just told why it cannot be read: the fault is told once.
std::string DownloadFailureText(LONG code, int workerResult, bool loggerStillThere);

// What a download that ended with code says, in the test information
// dialogs, the run list and on the command line alike: the code's text, or,
// where the code folds several causes together, what happened by the
// worker's own result and where the logger is now (gone, held by another
// program, there). The worker is waited for at most workerWaitMs (not at all
// after a time-out) before the bus is looked at. Empty for a code that is no
// failure (1002, 1004).
std::string DownloadEndedText(LONG code, DWORD workerWaitMs);

// Another program holds the logger.
std::string LoggerBusyText();
// The logger's device opened but its identification record could not be read.
std::string IdentificationFailedText();
// Why no logger could be used: held by another program (busy), found but not
// identified while it is still on the bus (found), else not connected.
std::string NoLoggerText(bool busy, bool found);

// What a full disk says: no space is left on the device of folder, and the
// downloaded data is kept in keptData (nothing about it when empty).
std::string NoSpaceLeftText(const std::string& folder, const std::string& keptData);

// Why a test name cannot become a run file's name: its file name takes more
// than kRunFileNameMaxBytes bytes in the files' code page. Empty when it fits.
std::string TestNameTooLongText(const std::string& testName);
// The refusal of the one check of a run file's name (CheckRunFileName):
// empty when testName can be saved as a run file in folder (with its
// trailing "/"), TestNameTooLongText or RunNameTakenText otherwise.
std::string RunFileNameRefusal(const std::string& folder, const std::string& testName);
// The same for a target path as PrepareTargetPath takes it (a path without a
// folder goes into defaultFolder).
std::string TargetPathRefusal(const std::string& targetPath, const std::string& defaultFolder);
// A taken name whose numbered form would not fit the run file's name field:
// the name given (typed or composed) and the numbered one it would become.
std::string RunNameTakenText(const std::string& given, const std::string& numbered);

// The tests database did not take the test's row (why, when known): what the
// save wrote is taken back, and OK saves again under the same name.
std::string TestNotRecordedText(const std::string& title, const std::string& why);

// The tests database (its file) cannot be opened, for the cause given: no
// test can be recorded, so none is saved and the logger's memory is kept.
std::string TestsDbUnavailableText(const std::string& database, const std::string& cause);

// A read of the tests database (its file) failed while a test was being
// saved, for the cause given (the table and the database's reason): the test
// is not saved and the logger's memory is kept.
std::string TestsDbReadFailedText(const std::string& database, const std::string& cause);

// A read of the tests database (its file) failed, for the cause given, in a
// step that changes its tables (the lookup tables' editor): nothing more is
// changed.
std::string TestsDbNotReadText(const std::string& database, const std::string& cause);

// A download cannot start while the worker of an earlier one still hangs in
// its transfer with the logger.
std::string EarlierDownloadRunningText();

// Why a folder (in its normal form) cannot take a save whole: longer than a
// folder part of a path may be, or a part of it longer than a file system
// name: the message names the folder and its length. Empty when it can.
std::string FolderTooLongText(const std::string& normalFolder);
// A file the save must create new is there already (a link, or a file the
// save did not make): nothing is written through it or over it.
std::string NameInTheWayText(const std::string& path);
// A save of title into folder stopped before it ended, and this user may not
// remove what it left: in a folder with the sticky bit only a file's owner
// (owner) may (SaveLeftInStickyFolderText), or the folder cannot be changed
// at all (SaveLeftInUnchangeableFolderText, the system's error err).
std::string SaveLeftInStickyFolderText(const std::string& title, const std::string& folder,
                                       const std::string& owner);
std::string SaveLeftInUnchangeableFolderText(const std::string& title, const std::string& folder, int err);
// A stopped save's marker (its file marker) names its files in another
// folder (recordedFolder) or another test's: nothing of it can be matched
// here, so it and any files of its name are kept.
std::string SaveLeftNamingElsewhereText(const std::string& marker, const std::string& recordedFolder);
// Another copy of the program (another user's) uses the program folder.
std::string ProgramFolderInUseText(const std::string& folder);
// The program folder could not be held against a second copy, for the
// reason err (an errno value); the program goes on without that hold.
std::string ProgramFolderNotHeldText(const std::string& folder, int err);
// The downloaded data that a save could not save is kept in keptData.
std::string DataKeptText(const std::string& keptData);

} // namespace scarvon
