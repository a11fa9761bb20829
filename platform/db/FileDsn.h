#pragma once
// File data sources (.dsn): an "[ODBC]" section naming the SQLite driver and
// the database file (DBQ), read and written with the profile functions.
#include <string>

namespace platform {

// The DRIVER value written into file data sources.
inline constexpr const char* kSqliteDriverName = "SQLite3";

// Writes (or updates) the "ODBC" section of dsnPath: DRIVER = the SQLite
// driver, DBQ = databasePath written with "/". Other keys are kept.
bool WriteFileDsn(const std::string& dsnPath, const std::string& databasePath);

// The database file a data source names: its DBQ, else DefaultDir joined with
// DATABASE; a relative path is taken from the .dsn file's folder. Empty when
// the file is missing or names no database.
std::string ReadFileDsn(const std::string& dsnPath);

} // namespace platform
