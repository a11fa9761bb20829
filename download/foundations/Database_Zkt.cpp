/*
 * Opens a database file read-only over ODBC through a file data source, which it writes into the
 * folder when absent, and can then list the database's tables and each table's columns. Both lists
 * are maps of raw pointers keyed by ordinal. The maps own their entries and are emptied with
 * DeleteAll before each refill.
 */
#include "download/foundations/Database_Zkt.h"

#include <memory>

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "download/foundations/XFileIni_Zkt.h"
#include "platform/db/FileDsn.h"

namespace scarvon::NS_Db060203 {

// The map holds untyped pointers, so each entry is cast back to its real type before delete; Clear
// then drops the dangling entries.
void XMapColonne::DeleteAll() {
    for (auto& [key, value] : m_mapItems)
        delete static_cast<tagCOLONNA_INFO*>(value);
    Clear();
}

void XMapTabelle::DeleteAll() {
    for (auto& [key, value] : m_mapItems)
        delete static_cast<tagTABELLA_INFO*>(value);
    Clear();
}

CDatabase_Zkt::~CDatabase_Zkt() {
    try {
        Close();
    } catch (...) {
    }
}

void CDatabase_Zkt::WriteDsnFile(const std::string& folder, const std::string& dsnName) {
    XFileIni_Zkt ini;
    ini.SetFile(folder, dsnName);
    // An existing data source file is left untouched, so any settings already in it are kept.
    if (FileExists(ini.m_strPath)) return;
    // The data source names the driver only; the connection text gives the
    // database and its folder.
    ini.SetSection("ODBC");
    ini.WriteString("ODBC", "DRIVER", platform::kSqliteDriverName);
    ini.WriteString("ODBC", "UID", "admin");
    ini.WriteString("ODBC", "UserCommitSync", "Yes");
    ini.WriteInt("Threads", 3);
    ini.WriteInt("SafeTransactions", 0);
    ini.WriteInt("PageTimeout", 5);
    ini.WriteInt("MaxScanRows", 8);
    ini.WriteInt("MaxBufferSize", 2048);
    ini.WriteString("ODBC", "FIL", "MS Access");
    ini.WriteInt("DriverId", 25);
}

// Returns 0 when the file is missing or the open fails, 1 otherwise. Tables are read only when
// readTables is set, and their columns only when readColumns is set too.
int CDatabase_Zkt::Connect(const std::string& folder, const std::string& file, BOOL readTables,
                           BOOL readColumns) {
    WriteDsnFile(folder, g_strDsnFileName);
    const std::string dir = AddTrailingBackslash(folder);
    if (!FileExists(dir + file)) return 0;
    const std::string connect = "FileDSN=" + dir + g_strDsnFileName + ";SERVER=" + dir + ";UID=sa" +
                                ";DATABASE=" + file + ";DefaultDir=" + dir + ";DBQ=" + dir + file;
    // The language and configuration databases are only read: a read-only
    // connection creates nothing beside them in the program folder.
    if (!OpenEx(connect, CDatabase::openReadOnly)) return 0;
    if (readTables) ReadTableCatalog(readColumns);
    return 1;
}

int CDatabase_Zkt::ReadTableCatalog(BOOL readColumns) {
    m_mapTables.DeleteAll();
    LONG number = 0;
    for (const platform::TableCatalogRow& row : GetTableCatalog()) {
        // Every catalog row is counted, views included, so table keys can have gaps: rows TABLE,
        // VIEW, TABLE give keys 1 and 3.
        ++number;
        if (row.type != "TABLE") continue;
        // If ReadColumnCatalog throws, unique_ptr frees the table; the map takes ownership only at
        // release.
        auto table = std::make_unique<tagTABELLA_INFO>();
        table->name = row.name;
        if (readColumns) ReadColumnCatalog(*table);
        m_mapTables.Add(number, table.release());
    }
    return 1;
}

int CDatabase_Zkt::ReadColumnCatalog(tagTABELLA_INFO& table) {
    table.columns.DeleteAll();
    LONG ordinal = 0;
    for (const platform::ColumnCatalogRow& row : GetColumnCatalog(table.name)) {
        auto column = std::make_unique<tagCOLONNA_INFO>();
        column->name = row.columnName;
        column->typeName = row.typeName;
        column->sqlType = row.dataType;
        table.columns.Add(++ordinal, column.release());
    }
    return 1;
}

} // namespace scarvon::NS_Db060203
