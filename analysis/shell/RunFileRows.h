#pragma once
// A run file and its TAB_RUN rows in the tests database change together or
// not at all. The rows change inside one transaction of the database (which
// takes its write lock first, so a database held by another program is met
// before anything is written); the run file is then replaced whole (a
// temporary file renamed over it), and the transaction commits only once the
// file is in place. Any failure on the way rolls the rows back.
//
// A kill between the rename and the commit leaves the new file and the old
// rows: the run file is the authority, and SyncRowsWithFile, run when the
// file is loaded, rewrites from it the rows that differ (its TAB_RUN rows
// and its test's TAB_PROVE row).
#include <functional>
#include <string>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "platform/Text.h"
#include "platform/WinTypes.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CQirGestioneLingue;

// Why a run file and its rows were left as they were.
enum class ERunRowsFailure {
    kNone,
    kDatabaseBusy, // another program holds the tests database
    kDatabase,     // the tests database refused the change
    kRowMissing,   // the edited run has no row while its test has rows
    kFile,         // the run file could not be written
};

struct tagRUN_ROWS_WRITE {
    ERunRowsFailure failure = ERunRowsFailure::kNone;
    LONG fileError = 0;       // the run file's error code (kFile)
    int osError = 0;          // the system's reason the file was not written (kFile), or 0
    std::string databaseText; // the database's own words (kDatabaseBusy, kDatabase)
    bool fileWritten = false; // the file holds the change although the rows refused it (not put back)
    bool Ok() const { return failure == ERunRowsFailure::kNone; }
};

// The steps of WriteRunFileAndRows, in order, as an observer sees them:
// the transaction begun (its write lock taken), the rows changed in it, the
// file kept aside under a second name, the new file in its place, the
// transaction committed. Steps without rows or without a file are not seen.
enum class ERunRowsStep { kTransactionBegun, kRowsWritten, kFileKept, kFileReplaced, kCommitted };
// Tests watch (or stop) the write at each step through this; empty: none.
void SetRunRowsStepObserver(std::function<void(ERunRowsStep)> observer);

// What a note on a file that holds changes its rows do not says of them.
enum class ERowsAhead {
    kRunRows, // the run's TAB_RUN rows: the next load of the file brings them in line
    kTestRow, // the test's TAB_PROVE row: so does the next load of the file
    kNoRow,   // a test's row that was to be added: the file alone holds what was typed
};

// The columns of a TAB_RUN row that the run record holds, copied from it
// (texts read in the run's code page); the other columns keep row's values.
void CopyRunRecordToRow(const tagZOZ_RUN& record, platform::CodePage codePage, tagRUN_DB& row);

// Inside a transaction: rewrites the TAB_RUN rows of the run's test from its
// run records. A file without a test row has no rows to rewrite. With
// requiredRunId >= 0 (the run the user edited), a test that has rows but none
// of that run gives kRowMissing. databaseText receives the database's words.
ERunRowsFailure UpdateRunRows(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run,
                              int requiredRunId, std::string* databaseText);

// Writes run's file (upgraded to version 600) and, in one transaction, what
// rows does in the tests database (run there, before the file is written; its
// result other than kNone stops everything). The file as it was is kept
// aside under a second name before the new one takes its place, and a
// failure after that (the commit refused) puts those very bytes back, so
// that neither changed; fileWritten tells when even that failed (the next
// load then brings the rows in line with the file). A file that cannot be
// kept aside (its folder takes no second name) is refused before anything
// is written (kFile, with the system's reason). Without an open tests
// database only the file is written; without a run (null) only the rows.
// Nothing is shown: the caller tells the user.
tagRUN_ROWS_WRITE WriteRunFileAndRows(CQirGestioneDBProveTrelvo& db, CQirGestioneZOZrunlap* run,
                                      const std::function<ERunRowsFailure(std::string*)>& rows);

// The lines that say why a write failed: the file's error text and the
// system's reason, or what the database answered. A file that could not go
// back (fileWritten) is told as holding the changes, with what becomes of
// the rows (ahead).
std::string RunRowsFailureText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, ERowsAhead ahead = ERowsAhead::kRunRows);

// "The changes to run file '...' could not be saved." and the lines of
// RunRowsFailureText.
std::string RunWriteFailedText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, ERowsAhead ahead = ERowsAhead::kRunRows);

// After a run file is loaded: its rows that differ from it are rewritten
// from it, in one transaction (nothing is written when they all agree): its
// TAB_RUN rows from its run records, and its test's TAB_PROVE row from its
// test information (the test's name, unless the file has none, its comment,
// and the codes of its vehicle, driver, track and championship). A row's text agrees with the
// file when the file's bytes read as it in the run's code page or in the
// other one the suite writes (a test's texts also when they are what saving
// the row's text into the file's field gives: a longer text, cut); a
// differing text is rewritten only with a text that gives the file's bytes
// again (an empty one empties the row). A choice's code is rewritten when
// the lookup row it names is named otherwise than the file's choice and
// another lookup row is named so; when none is (renamed or removed since),
// the code stays. Rows whose run number names no run record are left
// alone; a row the database refuses is skipped, the others are written.
// The number of rows rewritten, or -1 when the database could not be
// written (held by another program: the next load tries again). Nothing is
// shown.
int SyncRowsWithFile(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run);

} // namespace trelvo
