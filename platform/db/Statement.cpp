/*
 * Wraps one prepared SQLite statement. The constructors prepare it, Bind sets positional values
 * from CDBVariants, and Step advances, resetting the statement itself at the end or on an error.
 * Row copies the current row into CDBVariants, and the destructor finalizes. Callers bind, then
 * call Step repeatedly, reading Row after each true result. Because Step resets on completion, the
 * statement can run again with the same bindings, whereas Reset also clears them.
 */
#include "platform/db/Statement.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "platform/Text.h"
#include "platform/db/SqliteError.h"

namespace platform {

// True when the rest holds only spaces, semicolons and comments; a null pointer counts as blank,
// and an unclosed block comment does not.
bool IsBlankSql(const char* p) {
    while (p && *p) {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end) return false;
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

Statement::Statement(sqlite3* db, const std::string& sql) : m_db(db) {
    // sqlite3_prepare_v2 takes the length as an int, so longer text is refused before the cast.
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        throw CDBException::Make("HY090", "The statement is too long.");
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc);
    // Text holding only spaces or comments prepares with OK but gives no statement; it is rejected
    // here.
    if (!m_stmt) throw CDBException::Make("42000", "The statement is empty.");
    // tail points just after the first statement; anything other than blank text after it is a
    // second statement. The prepared one is finalized here because a throwing constructor runs no
    // destructor.
    if (!IsBlankSql(tail)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw CDBException::Make("42000", "Only one statement may be run here.");
    }
}

// This form reads up to the NUL and hands back through tail where the next statement starts;
// m_stmt is null when the text is blank.
Statement::Statement(sqlite3* db, const char* sql, const char** tail) : m_db(db) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, tail);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc);
}

Statement::~Statement() {
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void Statement::Bind(const std::vector<CDBVariant>& params) {
    // The count must match exactly: a filter with two '?' and three values throws 07002 before
    // anything is bound.
    int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<std::size_t>(expected) != params.size())
        throw CDBException::Make("07002", Format("The statement has %d parameters but %zu values were given.",
                                                 expected, params.size()));
    // SQLite numbers parameters from 1.
    for (std::size_t i = 0; i < params.size(); ++i)
        Bind(static_cast<int>(i + 1), params[i]);
}

void Statement::Bind(int index, const CDBVariant& v) {
    int rc = SQLITE_OK;
    switch (v.GetType()) {
    case CDBVariant::DBVT_NULL:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case CDBVariant::DBVT_LONG:
        rc = sqlite3_bind_int64(m_stmt, index, v.GetInt64());
        break;
    case CDBVariant::DBVT_DOUBLE:
        rc = sqlite3_bind_double(m_stmt, index, v.GetDouble());
        break;
    case CDBVariant::DBVT_STRING:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the variant may change or go away
        // before Step.
        rc = sqlite3_bind_text64(m_stmt, index, v.GetString().data(), v.GetString().size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    case CDBVariant::DBVT_BINARY:
        rc = sqlite3_bind_blob64(m_stmt, index, v.GetBinary().data(), v.GetBinary().size(), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) ThrowSqlite(m_db, rc);
}

bool Statement::IsReadOnly() const {
    return !m_stmt || sqlite3_stmt_readonly(m_stmt) != 0;
}

bool Statement::Step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    // On completion the statement is reset, so a later Step runs it again from the start; the
    // bindings stay.
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return false;
    }
    // The exception is built before the reset, while the connection's error text still describes
    // the failed step.
    CDBException e = SqliteException(m_db, rc);
    sqlite3_reset(m_stmt);
    throw e;
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(m_stmt);
}

std::vector<CDBVariant> Statement::Row() const {
    const int n = sqlite3_column_count(m_stmt);
    std::vector<CDBVariant> row;
    row.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Each value becomes the variant for its storage class in this row, so one column's type
        // can differ from row to row; NULL gives an empty variant.
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
            int bytes = sqlite3_column_bytes(m_stmt, i);
            // A null text pointer gives an empty string.
            row.emplace_back(std::string(text ? text : "", text ? static_cast<std::size_t>(bytes) : 0));
            break;
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, i));
            int bytes = sqlite3_column_bytes(m_stmt, i);
            // A zero-length blob can come back as a null pointer, which gives an empty vector.
            row.emplace_back(data ? std::vector<unsigned char>(data, data + bytes)
                                  : std::vector<unsigned char>());
            break;
        }
        default:
            row.emplace_back();
            break;
        }
    }
    return row;
}

void Statement::Reset() {
    // sqlite3_clear_bindings sets every parameter to NULL, so Bind must run again before the
    // statement is reused with values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

} // namespace platform
