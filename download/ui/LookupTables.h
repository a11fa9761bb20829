#pragma once
// The four name tables of the tests database (vehicles, drivers,
// championships, tracks) seen alike by the download dialogs: their rows in
// table order, adding, renaming and deleting by code, and the tests that use
// a code. Table codes 1 to 4 as the lookup-table editor numbers them.
#include <string>
#include <vector>

#include "download/foundations/TestsDbRows.h"
#include "platform/WinTypes.h"

namespace scarvon {

class CQirGestioneDBProveFenno;

enum LookupTable : int {
    kLookupNone = -1,
    kLookupVehicles = 1,      // TAB_VEICOLI
    kLookupDrivers = 2,       // TAB_PILOTI
    kLookupChampionships = 3, // TAB_CAMPIONATI
    kLookupTracks = 4,        // TAB_PISTE
};

struct LookupRow {
    std::string name;
    LONG code = -1;
};

// The table code of a table name (exact), kLookupNone for any other.
LookupTable LookupTableOfName(const std::string& tableName);
// The rows from the first to the last (an unopened database gives none).
std::vector<LookupRow> ReadLookupRows(CQirGestioneDBProveFenno& db, LookupTable table);
// The row of a name; false when there is none.
bool FindLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, const std::string& name, LookupRow& row);
int AddLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, const std::string& name);
int RenameLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, LONG code, const std::string& name);
int DeleteLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, LONG code);
// The TAB_PROVE rows that use the code in the table's column.
std::vector<tagPROVA_DB> ReadTestsUsing(CQirGestioneDBProveFenno& db, LookupTable table, LONG code);
// Sets the table's column of every test that uses the code to 0 (the
// default entry); the number of rows rewritten.
int ResetTestsUsing(CQirGestioneDBProveFenno& db, LookupTable table, LONG code);

} // namespace scarvon
