#pragma once
// CDatabase: one connection to a SQLite database file, opened from an
// ODBC-style connect string. The file must exist: opening never creates a
// database. Connections use WAL journaling where the file allows it and wait
// up to their busy time-out for a lock, because two programs write the same file.
// Read-only connections (openReadOnly) never change the journal mode and
// create no file beside the database: one in WAL mode without a log is read
// as immutable (for files no program writes, such as the shipped databases).
//
// Failures throw CDBException. Outside text never becomes SQL text: statements
// that carry names, paths or user text bind them as parameters.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/db/DBException.h"
#include "platform/db/DBVariant.h"
#include "platform/db/SqlTypes.h"

struct sqlite3;
class CRecordset;

namespace platform {

// What holds prepared statements of a connection (a record set): the
// connection closes it before it closes itself.
class IConnectionUser {
public:
    virtual void CloseForConnection() = 0;

protected:
    ~IConnectionUser() = default;
};

// One row of the table catalogue.
struct TableCatalogRow {
    std::string qualifier; // the database file's path without its extension
    std::string owner;     // always empty
    std::string name;
    std::string type;    // "TABLE", "SYSTEM TABLE" or "VIEW"
    std::string remarks; // always empty
};

// One row of the column catalogue.
struct ColumnCatalogRow {
    std::string qualifier;
    std::string owner;
    std::string tableName;
    std::string columnName;
    std::string typeName;              // the declared type, upper case ("INTEGER", "TEXT", "REAL", ...)
    short dataType = SQL_UNKNOWN_TYPE; // SQL_INTEGER, SQL_REAL, SQL_VARCHAR, ...
    LONG precision = 0;
    LONG length = 0;
    short scale = 0;
    short radix = 0;
    short nullable = SQL_NULLABLE; // SQL_NO_NULLS or SQL_NULLABLE
};

} // namespace platform

class CDatabase {
public:
    enum DbOpenOptions : DWORD {
        openExclusive = 0x0002, // accepted, no effect
        openReadOnly = 0x0004,
        // A writable connection that leaves the file's journal mode as it is
        // until it first writes, and switches to WAL then: opening and reading
        // write nothing into or beside the file.
        openWalOnFirstWrite = 0x0100,
        // Opening proves only that the file is a database (its header), not
        // its table definitions: those are read at the first statement, and a
        // damaged one fails that statement. For a connection opened at
        // start-up that may not be queried for a while.
        openSchemaOnFirstUse = 0x0200,
        useCursorLib = 0x0008,   // accepted, no effect
        noOdbcDialog = 0x0010,   // accepted, no effect: there is never a dialog
        forceOdbcDialog = 0x0001 // accepted, no effect
    };

    // Milliseconds a statement waits for another connection's lock: the two
    // programs write the same tests database, and on a loaded machine a writer
    // may wait several seconds for its turn before it gives up. A connection
    // starts with it, or with FENNO_DB_BUSY_TIMEOUT_MS when that is set (tests
    // that hold a database on purpose refuse it at once with 0).
    static constexpr int kBusyTimeoutMs = 15000;
    // Another wait for this connection (from now on, and after a reopen).
    void SetBusyTimeout(int ms);
    int GetBusyTimeout() const { return m_busyTimeoutMs; }
    // How many times a statement of this connection has waited for another
    // connection's lock so far (a statement that gives up at once does not
    // count); any thread may ask, also while a statement waits.
    long GetLockWaits() const { return m_lockWaits.load(); }

    CDatabase();
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the database the connect string names: "DBQ=<file>", else
    // "DefaultDir=<folder>" with "DATABASE=<file>", else the DBQ of the
    // "FileDSN=<file.dsn>". Keys are case-insensitive and separated by ';'; a
    // value may be enclosed in braces; "\" in paths is read as "/". Gives TRUE,
    // or throws CDBException (state 08001 when the file is missing or is no
    // database, IM002 when the string names no database). An open connection
    // is closed first.
    virtual BOOL OpenEx(const std::string& connect, DWORD options = 0);
    // Opens the database file at path (no connect-string parsing: the path is
    // used as it is, whatever characters it holds). Failures as OpenEx;
    // GetConnect then gives "ODBC;DBQ=" and the path, braced where needed.
    virtual BOOL OpenFile(const std::string& path, DWORD options = 0);
    // The older form: the connect text ("ODBC;DBQ=...") carries the database;
    // a data source name alone cannot be resolved and throws (IM002).
    virtual BOOL Open(const char* dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                      const char* connect = "ODBC;", BOOL useCursorLib = TRUE);
    // Closes every record set still open on this connection, rolls back an
    // open transaction and closes the connection. Harmless when closed.
    virtual void Close();
    BOOL IsOpen() const { return m_db != nullptr; }

    // The database file's base name without folder and extension ("ZozTest_DB_fenno").
    std::string GetDatabaseName() const;
    // "ODBC;" followed by the connect string the connection was opened with.
    std::string GetConnect() const;
    // The full path of the open database file.
    const std::string& GetDatabasePath() const { return m_path; }
    // FALSE for a read-only connection (asked for, or a write-protected file).
    BOOL CanUpdate() const;
    BOOL CanTransact() const { return IsOpen(); }

    // Runs one or more statements. For the platform and tools: statements
    // that carry outside text use the overload with parameters.
    void ExecuteSQL(const std::string& sql);
    // Runs one statement with its '?' parameters bound in order; gives the
    // number of rows it changed.
    int ExecuteSQL(const std::string& sql, const std::vector<CDBVariant>& params);
    // Runs one query with bound parameters and gives every row.
    std::vector<std::vector<CDBVariant>> Query(const std::string& sql,
                                               const std::vector<CDBVariant>& params = {});

    // Transactions: BeginTrans takes the write lock at once (BEGIN IMMEDIATE),
    // so two writers queue instead of failing later. FALSE when a
    // transaction is already open (BeginTrans) or none is (CommitTrans,
    // Rollback); SQLite failures throw.
    BOOL BeginTrans();
    BOOL CommitTrans();
    BOOL Rollback();
    BOOL InTransaction() const;

    // The code rule shared by every program that writes a table: inside one
    // BEGIN IMMEDIATE transaction (a savepoint when a transaction is already
    // open) compute the largest code of the table (at least 0) + 1, call
    // insert(newCode) - which normally adds the row with a CRecordset on this
    // connection - and commit. On any failure (the callback throws, or the
    // code would pass the 32-bit range) roll back and rethrow. Gives the code.
    // Table and column names come from the program (bracketed or bare).
    LONG InsertWithNextCode(const std::string& table, const std::string& codeColumn,
                            const std::function<void(LONG newCode)>& insert);

    // Tables, system tables and views, ordered by type then name.
    std::vector<platform::TableCatalogRow> GetTableCatalog() const;
    // The columns of one table or view (bracketed or bare name, any case) in
    // their order; empty when there is no such table.
    std::vector<platform::ColumnCatalogRow> GetColumnCatalog(const std::string& table) const;
    // The column names of a table in their order; empty when there is no such table.
    std::vector<std::string> GetTableColumns(const std::string& table) const;

    // SQLite's own quick check of the whole file (every page of every table
    // and index readable, the structure consistent): empty when the file is
    // whole, else the first problem found ("database disk image is malformed",
    // "Tree 4 page 3: ..."). A check that cannot run at all (the file locked
    // beyond the busy time-out, not readable) throws CDBException.
    std::string QuickCheck() const;

private:
    friend class CRecordset;
    friend class CReadBatch;
    sqlite3* Handle() const; // throws 08003 when closed
    void Attach(platform::IConnectionUser* user) { m_recordsets.insert(user); }
    void Detach(platform::IConnectionUser* user) { m_recordsets.erase(user); }
    void Exec(const char* sql);
    // Opens the file at path; connect is what GetConnect reports.
    BOOL OpenPath(std::string path, const std::string& connect, DWORD options);
    // Before the first write of an openWalOnFirstWrite connection: WAL journaling.
    void SwitchToWalBeforeWrite();

    // The connection's file layer: SQLite's own, its sleeps counted.
    struct WaitCountingVfs;

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = kBusyTimeoutMs;
    std::atomic<long> m_lockWaits{0};
    std::unique_ptr<WaitCountingVfs> m_vfs;
    bool m_walOnFirstWrite = false;
    std::string m_path;
    std::string m_connect;
    std::set<platform::IConnectionUser*> m_recordsets;
};

// Several reads under one read lock: begins a transaction when none is open
// on the connection and ends it with the scope. Every statement outside a
// transaction takes and drops the file's lock on its own, so a pass over many
// rows (a dynaset reads each row by itself) pays that once per row without
// it. A transaction already open is left alone; one begun here that is still
// open at the end is committed, or rolled back when that fails.
class CReadBatch {
public:
    explicit CReadBatch(CDatabase& db);
    ~CReadBatch();
    CReadBatch(const CReadBatch&) = delete;
    CReadBatch& operator=(const CReadBatch&) = delete;

private:
    CDatabase& m_db;
    bool m_began = false;
};
