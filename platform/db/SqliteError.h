#pragma once
// Turns a SQLite failure into a CDBException with an ODBC-like state.
#include <string>

#include "platform/db/DBException.h"

struct sqlite3;

namespace platform {

// The SQLSTATE for a SQLite result code and message.
const char* SqliteState(int resultCode, const std::string& message);

// Builds the exception from the connection's last error (or from rc alone
// when db is null). context, when given, is put before the driver's text.
CDBException SqliteException(sqlite3* db, int resultCode, const std::string& context = {});
[[noreturn]] void ThrowSqlite(sqlite3* db, int resultCode, const std::string& context = {});

} // namespace platform
