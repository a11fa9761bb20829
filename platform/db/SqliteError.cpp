/*
 * Maps a SQLite result code and message to an ODBC-style SQLSTATE and wraps them in a
 * CDBException; ThrowSqlite builds the same exception and throws it.
 */
#include "platform/db/SqliteError.h"

#include <sqlite3.h>

#include "platform/Text.h"

namespace platform {

const char* SqliteState(int resultCode, const std::string& message) {
    // Masking with 0xFF reduces an extended code to its primary code, so a unique-constraint
    // failure still maps to 23000.
    switch (resultCode & 0xFF) {
    case SQLITE_CONSTRAINT:
        return "23000";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "HYT00";
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return "08001";
    case SQLITE_NOMEM:
        return "HY001";
    case SQLITE_RANGE:
        return "07009";
    case SQLITE_TOOBIG:
        return "22001";
    case SQLITE_ERROR:
        // A plain SQLITE_ERROR is told apart only by its message text; for example, "no such
        // table: T" gives S0002.
        if (StartsWithNoCase(message, "no such table")) return "S0002";
        if (StartsWithNoCase(message, "table ") && message.find("already exists") != std::string::npos)
            return "S0001";
        if (StartsWithNoCase(message, "no such column")) return "S0022";
        if (message.find("syntax error") != std::string::npos || StartsWithNoCase(message, "near \""))
            return "42000";
        return "HY000";
    default:
        return "HY000";
    }
}

CDBException SqliteException(sqlite3* db, int resultCode, const std::string& context) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
    // The connection's extended code is preferred; when it records no error (SQLITE_OK), the code
    // the caller passed is used instead.
    int native = db ? sqlite3_extended_errcode(db) : resultCode;
    if (native == SQLITE_OK) native = resultCode;
    const char* state = SqliteState(native, message);
    // Context "open" with message "no such table: T" gives the text "open: no such table: T"; the
    // state and the native code go into the exception's state text.
    std::string text = context.empty() ? message : context + ": " + message;
    return CDBException(SQL_ERROR, std::move(text), MakeStateText(state, native));
}

void ThrowSqlite(sqlite3* db, int resultCode, const std::string& context) {
    throw SqliteException(db, resultCode, context);
}

} // namespace platform
