/*
 * Maps the four name tables onto the tests-database manager's per-table calls, so callers pick a
 * table by its LookupTable code rather than by row struct. Reading a whole table does a first
 * read, then next reads, until a read does not return 1. Finding, adding, renaming and deleting
 * each make one call. The test helpers select TAB_PROVE rows by the table's code column and
 * rewrite them. An unknown table reads nothing, finds nothing and makes each write call return 0.
 */
#include "download/ui/LookupTables.h"

#include "download/foundations/QirGestioneDBProveFenno.h"

namespace scarvon {

namespace {

// The test-row read mode of a table's code column.
int TestModeOf(LookupTable table) {
    // kNone for any other table makes ReadTestsUsing return no rows without reading.
    switch (table) {
    case kLookupVehicles:
        return read_mode::kByVehicle;
    case kLookupDrivers:
        return read_mode::kByDriver;
    case kLookupChampionships:
        return read_mode::kByChampionship;
    case kLookupTracks:
        return read_mode::kByTrack;
    default:
        return read_mode::kNone;
    }
}

// One read of a table through the manager: mode, code, name -> row.
int ReadRow(CQirGestioneDBProveFenno& db, LookupTable table, int mode, LONG code, const std::string& name,
            LookupRow& out) {
    // r starts at 0, so an unknown table reads as "no row" and leaves out unchanged.
    int r = 0;
    switch (table) {
    case kLookupVehicles: {
        tagVEICOLO_DB row;
        r = db.ReadVehicle(&row, mode, code, name);
        // out is overwritten after every read, even a failed one; ReadLookupRows keeps it only
        // when the read returned 1.
        out = {row.NOME_VEICOLO, row.CODICE_VEICOLO};
        break;
    }
    case kLookupDrivers: {
        tagPILOTA_DB row;
        r = db.ReadDriver(&row, mode, code, name);
        out = {row.NOME_PILOTA, row.CODICE_PILOTA};
        break;
    }
    case kLookupChampionships: {
        tagCAMPIONATO_DB row;
        r = db.ReadChampionship(&row, mode, code, name);
        out = {row.NOME_CAMPIONATO, row.CODICE_CAMPIONATO};
        break;
    }
    case kLookupTracks: {
        tagPISTA_DB row;
        r = db.ReadTrack(&row, mode, code, name);
        out = {row.NOME_PISTA, row.CODICE_PISTA};
        break;
    }
    default:
        break;
    }
    return r;
}

} // namespace

// An exact, case-sensitive comparison.
LookupTable LookupTableOfName(const std::string& tableName) {
    if (tableName == "TAB_VEICOLI") return kLookupVehicles;
    if (tableName == "TAB_PILOTI") return kLookupDrivers;
    if (tableName == "TAB_CAMPIONATI") return kLookupChampionships;
    if (tableName == "TAB_PISTE") return kLookupTracks;
    return kLookupNone;
}

std::vector<LookupRow> ReadLookupRows(CQirGestioneDBProveFenno& db, LookupTable table) {
    std::vector<LookupRow> rows;
    if (!db.IsOpen()) return rows;
    LookupRow row;
    // Code -1 and an empty name go with kFirst and kNext, which select by neither.
    for (int r = ReadRow(db, table, read_mode::kFirst, -1, std::string(), row); r == 1;
         r = ReadRow(db, table, read_mode::kNext, -1, std::string(), row))
        rows.push_back(row);
    return rows;
}

bool FindLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, const std::string& name, LookupRow& row) {
    // An empty name returns false without reading. A failed read may still have overwritten row.
    return db.IsOpen() && !name.empty() && ReadRow(db, table, read_mode::kByName, -1, name, row) == 1;
}

// Only the name is filled in; every other field keeps the row struct's default. The result is
// whatever the manager's add call returns.
int AddLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, const std::string& name) {
    switch (table) {
    case kLookupVehicles: {
        tagVEICOLO_DB row;
        row.NOME_VEICOLO = name;
        return db.AddVehicle(row);
    }
    case kLookupDrivers: {
        tagPILOTA_DB row;
        row.NOME_PILOTA = name;
        return db.AddDriver(row);
    }
    case kLookupChampionships: {
        tagCAMPIONATO_DB row;
        row.NOME_CAMPIONATO = name;
        return db.AddChampionship(row);
    }
    case kLookupTracks: {
        tagPISTA_DB row;
        row.NOME_PISTA = name;
        return db.AddTrack(row);
    }
    default:
        return 0;
    }
}

int RenameLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, LONG code, const std::string& name) {
    switch (table) {
    case kLookupVehicles:
        // Rename and delete select the row by code; the name is the new name here and empty for
        // delete.
        return db.RenameVehicle(tagVEICOLO_DB{code, name});
    case kLookupDrivers:
        return db.RenameDriver(tagPILOTA_DB{code, name});
    case kLookupChampionships:
        return db.RenameChampionship(tagCAMPIONATO_DB{code, name});
    case kLookupTracks:
        return db.RenameTrack(tagPISTA_DB{code, name});
    default:
        return 0;
    }
}

int DeleteLookupRow(CQirGestioneDBProveFenno& db, LookupTable table, LONG code) {
    switch (table) {
    case kLookupVehicles:
        return db.DeleteVehicle(tagVEICOLO_DB{code, {}});
    case kLookupDrivers:
        return db.DeleteDriver(tagPILOTA_DB{code, {}});
    case kLookupChampionships:
        return db.DeleteChampionship(tagCAMPIONATO_DB{code, {}});
    case kLookupTracks:
        return db.DeleteTrack(tagPISTA_DB{code, {}});
    default:
        return 0;
    }
}

std::vector<tagPROVA_DB> ReadTestsUsing(CQirGestioneDBProveFenno& db, LookupTable table, LONG code) {
    std::vector<tagPROVA_DB> rows;
    const int mode = TestModeOf(table);
    // A negative code or a table without a test mode returns no rows without reading.
    if (!db.IsOpen() || code < 0 || mode == read_mode::kNone) return rows;
    tagPROVA_DB row;
    // The first read selects by the table's mode and code; each kNext read continues that
    // selection until one does not return 1.
    for (int r = db.ReadTest(&row, mode, -1, std::string(), std::string(), code); r == 1;
         r = db.ReadTest(&row, read_mode::kNext, -1))
        rows.push_back(row);
    return rows;
}

int ResetTestsUsing(CQirGestioneDBProveFenno& db, LookupTable table, LONG code) {
    int rewritten = 0;
    // Read first, then rewrite each by its code: the rewrite changes the selection.
    for (tagPROVA_DB row : ReadTestsUsing(db, table, code)) {
        // ReadTestsUsing returns no rows for a table without a test mode, so the default case is
        // never reached with a row.
        switch (table) {
        case kLookupVehicles:
            row.CODICE_VEICOLO = 0;
            break;
        case kLookupDrivers:
            row.CODICE_PILOTA = 0;
            break;
        case kLookupChampionships:
            row.CODICE_CAMPIONATO = 0;
            break;
        case kLookupTracks:
            row.CODICE_PISTA = 0;
            break;
        default:
            break;
        }
        // Only rewrites that return 1 are counted.
        if (db.UpdateTest(row, TRUE) == 1) ++rewritten;
    }
    return rewritten;
}

} // namespace scarvon
