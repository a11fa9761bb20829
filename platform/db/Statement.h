#pragma once
// A prepared SQLite statement owned for its lifetime: bind, step, read the row.
// Errors throw CDBException. Used inside the database layer only.
#include <string>
#include <vector>

#include "platform/db/DBVariant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Statement {
public:
    // Prepares exactly one statement; text after it other than blanks and
    // comments is refused (42000), so bound text can never add a statement.
    Statement(sqlite3* db, const std::string& sql);
    // Prepares the next statement of a script and advances *tail past it.
    // Empty (false) when only blanks or comments were left.
    Statement(sqlite3* db, const char* sql, const char** tail);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }
    // True when the statement writes nothing to the database.
    bool IsReadOnly() const;

    // Binds the '?' parameters in order; their number must match (07002).
    void Bind(const std::vector<CDBVariant>& params);
    void Bind(int index, const CDBVariant& value); // 1-based
    // TRUE while there is a row; false when the statement is done.
    bool Step();
    // The current row's values.
    std::vector<CDBVariant> Row() const;
    int ColumnCount() const;
    // Ready to run again (bindings cleared).
    void Reset();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// True when text holds only blanks, ';' and comments.
bool IsBlankSql(const char* text);

} // namespace platform
