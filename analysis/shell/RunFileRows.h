#pragma once
// A run file and its TAB_RUN rows in the tests database change together or
// not at all. The rows change inside one transaction of the database (which
// takes its write lock first, so a database held by another program is met
// before anything is written); the run file is then replaced whole (a
// temporary file renamed over it), and the transaction commits only once the
// file is in place. Any failure on the way rolls the rows back.
//
// A kill between the rename and the commit leaves the new file and the old
// rows: the run file is the authority, and SyncRunRowsWithFile, run when the
// file is loaded, rewrites from it the rows that differ.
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
// back (fileWritten) is told as holding the changes; rowsFollowAtLoad says
// whether the next load brings the rows along (TAB_RUN rows) or not (a
// test's row, which no load rewrites: the user is asked to save again).
std::string RunRowsFailureText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, bool rowsFollowAtLoad = true);

// "The changes to run file '...' could not be saved." and the lines of
// RunRowsFailureText.
std::string RunWriteFailedText(CQirGestioneLingue& languages, const CQirGestioneZOZrunlap& run,
                               const tagRUN_ROWS_WRITE& result, bool rowsFollowAtLoad = true);

// After a run file is loaded: its rows that differ from its run records are
// rewritten from them, in one transaction (nothing is written when they all
// agree). A row's text agrees with the file when the file's bytes read as it
// in the run's code page or in the other one the suite writes; a differing
// text is rewritten only with a text that gives the file's bytes again (an
// empty one empties the row). Rows whose run number names no run record are
// left alone; a row the database refuses is skipped, the others are written.
// The number of rows rewritten, or -1 when the database could not be
// written (the next load tries again). Nothing is shown.
int SyncRunRowsWithFile(CQirGestioneDBProveTrelvo& db, const CQirGestioneZOZrunlap& run);

} // namespace trelvo
