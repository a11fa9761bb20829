#include "platform/db/Database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/db/ConnectString.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqliteError.h"
#include "platform/db/Statement.h"

namespace {

// True when the database file's header names WAL journaling (bytes 18 and 19
// are 2) and no "-wal" log lies beside it.
bool IsWalFileWithoutLog(const std::string& path) {
    unsigned char header[20] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (got != sizeof header || header[18] != 2 || header[19] != 2) return false;
    std::error_code ec;
    return !std::filesystem::exists(path + "-wal", ec);
}

// A path as the path of a "file:" URI: every byte but letters, digits and
// "/-._~" percent-encoded.
std::string UriPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Milliseconds a connection waits for another connection's lock unless told
// otherwise: kBusyTimeoutMs, or FENNO_DB_BUSY_TIMEOUT_MS (a whole number of
// milliseconds, 0 to refuse a held database at once), for tests that hold a
// database on purpose.
int DefaultBusyTimeoutMs() {
    const char* text = std::getenv("FENNO_DB_BUSY_TIMEOUT_MS");
    if (!text || !*text) return CDatabase::kBusyTimeoutMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0 || ms > std::numeric_limits<int>::max()) return CDatabase::kBusyTimeoutMs;
    return static_cast<int>(ms);
}

} // namespace

// The system's file layer as one connection sees it: every call goes to
// SQLite's own default layer unchanged, and the connection's sleeps are
// counted. SQLite's busy time-out (sqlite3_busy_timeout) waits for another
// connection's lock by sleeping through the connection's layer, so each
// sleep is one wait, whatever SQLite's own schedule of waits is.
struct CDatabase::WaitCountingVfs {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::atomic<long>* waits = nullptr;
    std::string name;
    bool inUse = false; // a connection through it may still be open

    static sqlite3_vfs* Real(sqlite3_vfs* p) { return static_cast<WaitCountingVfs*>(p->pAppData)->real; }
    static int Open(sqlite3_vfs* p, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        return Real(p)->xOpen(Real(p), name, file, flags, outFlags);
    }
    static int Delete(sqlite3_vfs* p, const char* name, int syncDir) {
        return Real(p)->xDelete(Real(p), name, syncDir);
    }
    static int Access(sqlite3_vfs* p, const char* name, int flags, int* result) {
        return Real(p)->xAccess(Real(p), name, flags, result);
    }
    static int FullPathname(sqlite3_vfs* p, const char* name, int size, char* out) {
        return Real(p)->xFullPathname(Real(p), name, size, out);
    }
    static void* DlOpen(sqlite3_vfs* p, const char* name) { return Real(p)->xDlOpen(Real(p), name); }
    static void DlError(sqlite3_vfs* p, int size, char* out) { Real(p)->xDlError(Real(p), size, out); }
    static void (*DlSym(sqlite3_vfs* p, void* handle, const char* symbol))(void) {
        return Real(p)->xDlSym(Real(p), handle, symbol);
    }
    static void DlClose(sqlite3_vfs* p, void* handle) { Real(p)->xDlClose(Real(p), handle); }
    static int Randomness(sqlite3_vfs* p, int size, char* out) {
        return Real(p)->xRandomness(Real(p), size, out);
    }
    static int Sleep(sqlite3_vfs* p, int microseconds) {
        ++*static_cast<WaitCountingVfs*>(p->pAppData)->waits;
        return Real(p)->xSleep(Real(p), microseconds);
    }
    static int CurrentTime(sqlite3_vfs* p, double* now) { return Real(p)->xCurrentTime(Real(p), now); }
    static int GetLastError(sqlite3_vfs* p, int size, char* out) {
        return Real(p)->xGetLastError ? Real(p)->xGetLastError(Real(p), size, out) : 0;
    }
    static int CurrentTimeInt64(sqlite3_vfs* p, sqlite3_int64* now) {
        return Real(p)->xCurrentTimeInt64(Real(p), now);
    }
    static int SetSystemCall(sqlite3_vfs* p, const char* name, sqlite3_syscall_ptr call) {
        return Real(p)->xSetSystemCall(Real(p), name, call);
    }
    static sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* p, const char* name) {
        return Real(p)->xGetSystemCall(Real(p), name);
    }
    static const char* NextSystemCall(sqlite3_vfs* p, const char* name) {
        return Real(p)->xNextSystemCall(Real(p), name);
    }

    // Registered under a name of its own (not as the default); false when
    // SQLite has no default layer or refuses it.
    bool Register(std::atomic<long>& counter) {
        static std::atomic<unsigned long> serial{0};
        real = sqlite3_vfs_find(nullptr);
        if (!real) return false;
        waits = &counter;
        name = "fenno-wait-count-" + std::to_string(++serial);
        vfs.iVersion = std::min(real->iVersion, 3);
        vfs.szOsFile = real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = name.c_str();
        vfs.pAppData = this;
        vfs.xOpen = &Open;
        vfs.xDelete = &Delete;
        vfs.xAccess = &Access;
        vfs.xFullPathname = &FullPathname;
        vfs.xDlOpen = &DlOpen;
        vfs.xDlError = &DlError;
        vfs.xDlSym = &DlSym;
        vfs.xDlClose = &DlClose;
        vfs.xRandomness = &Randomness;
        vfs.xSleep = &Sleep;
        vfs.xCurrentTime = &CurrentTime;
        vfs.xGetLastError = &GetLastError;
        if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = &CurrentTimeInt64;
        if (vfs.iVersion >= 3) {
            vfs.xSetSystemCall = &SetSystemCall;
            vfs.xGetSystemCall = &GetSystemCall;
            vfs.xNextSystemCall = &NextSystemCall;
        }
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }
};

CDatabase::CDatabase() : m_busyTimeoutMs(DefaultBusyTimeoutMs()) {}

CDatabase::~CDatabase() {
    Close();
    // A connection that could not be closed at once lives on through the
    // layer: it stays registered (a few bytes) rather than be freed under it.
    if (m_vfs && m_vfs->inUse)
        (void)m_vfs.release();
    else if (m_vfs)
        sqlite3_vfs_unregister(&m_vfs->vfs);
}

sqlite3* CDatabase::Handle() const {
    if (!m_db) throw CDBException::Make("08003", "The database connection is not open.");
    return m_db;
}

BOOL CDatabase::OpenEx(const std::string& connect, DWORD options) {
    Close();
    std::string body = connect;
    if (platform::StartsWithNoCase(body, "ODBC;")) body.erase(0, 5);
    std::string path = platform::ResolveDatabasePath(body);
    if (path.empty())
        throw CDBException::Make("IM002",
                                 "Data source name not found: the connect string names no database file.");
    return OpenPath(path, body, options);
}

BOOL CDatabase::OpenFile(const std::string& path, DWORD options) {
    Close();
    if (path.empty())
        throw CDBException::Make("IM002", "Data source name not found: no database file was named.");
    return OpenPath(path, "DBQ=" + platform::ConnectValue(platform::NormalizeSeparators(path)), options);
}

BOOL CDatabase::OpenPath(std::string path, const std::string& connect, DWORD options) {
    path = std::filesystem::path(platform::NormalizeSeparators(path)).lexically_normal().string();
    if (!platform::PathIsFile(path))
        throw CDBException::Make(
            "08001", platform::Format(platform::NameTaken(path)
                                          ? "Could not open the database file '%s': it is not a file."
                                          : "Could not open the database file '%s': the file does not exist.",
                                      path.c_str()));

    const bool readOnly = (options & openReadOnly) != 0;
    sqlite3* db = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // A read-only connection creates nothing beside the file: a WAL file
    // without a log (no writer is connected) is read as immutable, since
    // SQLite would otherwise create its shared-memory file, or fail in a
    // write-protected folder.
    std::string name = path;
    // A file this user cannot write opens read-only whatever was asked: then
    // the same holds, and a start from a write-protected folder reads a WAL
    // file that an earlier writer left behind.
    const bool writeProtected = !readOnly && ::access(path.c_str(), W_OK) != 0;
    if ((readOnly || writeProtected) && IsWalFileWithoutLog(path)) {
        flags = SQLITE_OPEN_READONLY;
        name = "file:" + UriPath(path) + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    // Through a file layer of this connection's own, which counts its waits.
    if (!m_vfs) {
        m_vfs = std::make_unique<WaitCountingVfs>();
        if (!m_vfs->Register(m_lockWaits)) m_vfs.reset();
    }
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, m_vfs ? m_vfs->name.c_str() : nullptr);
    if (m_vfs) m_vfs->inUse = true;
    if (rc != SQLITE_OK) {
        CDBException e = platform::SqliteException(
            db, rc, platform::Format("Could not open the database file '%s'", path.c_str()));
        if (sqlite3_close(db) == SQLITE_OK && m_vfs) m_vfs->inUse = false;
        throw e;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Reading the schema proves the file is a database; reading the header's
    // schema version proves as much of it without parsing the table definitions.
    rc = sqlite3_exec(
        db, (options & openSchemaOnFirstUse) ? "PRAGMA schema_version" : "SELECT count(*) FROM sqlite_master",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        CDBException e = platform::SqliteException(
            db, rc, platform::Format("Could not open the database file '%s'", path.c_str()));
        e.m_strStateNativeOrigin = platform::MakeStateText("08001", rc);
        if (sqlite3_close(db) == SQLITE_OK && m_vfs) m_vfs->inUse = false;
        throw e;
    }
    // Two programs write the tests database at once: WAL lets readers and one
    // writer work side by side. A write-protected file keeps its journal mode;
    // so does one opened to switch at its first write, until then.
    const bool writable = !sqlite3_db_readonly(db, "main");
    m_walOnFirstWrite = writable && (options & openWalOnFirstWrite) != 0;
    if (writable && !m_walOnFirstWrite)
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);

    m_db = db;
    m_path = path;
    m_connect = connect;
    return TRUE;
}

BOOL CDatabase::Open(const char* dsn, BOOL /*exclusive*/, BOOL readOnly, const char* connect,
                     BOOL /*useCursorLib*/) {
    std::string text = connect ? connect : "";
    if (platform::StartsWithNoCase(text, "ODBC;")) text.erase(0, 5);
    if (dsn && *dsn && platform::FindConnectValue(platform::ParseConnectString(text), "DSN").empty())
        text = std::string("DSN=") + dsn + (text.empty() ? "" : ";" + text);
    return OpenEx(text, readOnly ? static_cast<DWORD>(openReadOnly) : 0u);
}

void CDatabase::Close() {
    if (!m_db) return;
    // Record sets hold statements of this connection: close them first.
    while (!m_recordsets.empty())
        (*m_recordsets.begin())->CloseForConnection();
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Closed at once unless a statement of it is still prepared somewhere;
    // then it closes with that statement's end.
    if (sqlite3_close(m_db) == SQLITE_OK) {
        if (m_vfs) m_vfs->inUse = false;
    } else {
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
    m_walOnFirstWrite = false;
    m_path.clear();
    m_connect.clear();
}

std::string CDatabase::GetDatabaseName() const {
    if (m_path.empty()) return {};
    return platform::SplitPath(m_path).fname;
}

std::string CDatabase::GetConnect() const {
    return m_db ? "ODBC;" + m_connect : std::string();
}

BOOL CDatabase::CanUpdate() const {
    return m_db && !sqlite3_db_readonly(m_db, "main");
}

void CDatabase::SwitchToWalBeforeWrite() {
    if (!m_walOnFirstWrite || !m_db || !sqlite3_get_autocommit(m_db)) return;
    m_walOnFirstWrite = false; // one try, as at an opening: writes go on in the old mode if it fails
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

void CDatabase::Exec(const char* sql) {
    int rc = sqlite3_exec(Handle(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) platform::ThrowSqlite(m_db, rc);
}

void CDatabase::ExecuteSQL(const std::string& sql) {
    sqlite3* db = Handle();
    const char* tail = sql.c_str();
    while (tail && *tail) {
        const char* start = tail;
        platform::Statement stmt(db, start, &tail);
        if (!stmt) { // blanks, ';' or comments only
            if (tail == start) break;
            continue;
        }
        if (!stmt.IsReadOnly()) SwitchToWalBeforeWrite();
        while (stmt.Step()) {
        }
    }
}

int CDatabase::ExecuteSQL(const std::string& sql, const std::vector<CDBVariant>& params) {
    platform::Statement stmt(Handle(), sql);
    stmt.Bind(params);
    if (!stmt.IsReadOnly()) SwitchToWalBeforeWrite();
    while (stmt.Step()) {
    }
    return sqlite3_changes(m_db);
}

std::vector<std::vector<CDBVariant>> CDatabase::Query(const std::string& sql,
                                                      const std::vector<CDBVariant>& params) {
    platform::Statement stmt(Handle(), sql);
    stmt.Bind(params);
    if (!stmt.IsReadOnly()) SwitchToWalBeforeWrite();
    std::vector<std::vector<CDBVariant>> rows;
    while (stmt.Step())
        rows.push_back(stmt.Row());
    return rows;
}

void CDatabase::SetBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    if (m_db) sqlite3_busy_timeout(m_db, ms);
}

BOOL CDatabase::InTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

CReadBatch::CReadBatch(CDatabase& db) : m_db(db) {
    // A deferred BEGIN takes no lock yet: the first read takes it, and it holds until the end.
    if (db.m_db && sqlite3_get_autocommit(db.m_db))
        m_began = sqlite3_exec(db.m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

CReadBatch::~CReadBatch() {
    if (!m_began || !m_db.m_db || sqlite3_get_autocommit(m_db.m_db)) return;
    if (sqlite3_exec(m_db.m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

BOOL CDatabase::BeginTrans() {
    if (InTransaction()) return FALSE;
    if (CanUpdate()) SwitchToWalBeforeWrite(); // a writing transaction
    Exec(CanUpdate() ? "BEGIN IMMEDIATE" : "BEGIN");
    return TRUE;
}

BOOL CDatabase::CommitTrans() {
    if (!InTransaction()) return FALSE;
    Exec("COMMIT");
    return TRUE;
}

BOOL CDatabase::Rollback() {
    if (!InTransaction()) return FALSE;
    Exec("ROLLBACK");
    return TRUE;
}

LONG CDatabase::InsertWithNextCode(const std::string& table, const std::string& codeColumn,
                                   const std::function<void(LONG)>& insert) {
    const bool nested = InTransaction();
    if (!nested) SwitchToWalBeforeWrite();
    Exec(nested ? "SAVEPOINT next_code" : "BEGIN IMMEDIATE");
    try {
        auto rows = Query("SELECT MAX(" + platform::QuoteIdentifier(codeColumn) + ") FROM " +
                          platform::QuoteIdentifier(table));
        std::int64_t largest = 0;
        if (!rows.empty() && !rows[0].empty() && rows[0][0].GetType() == CDBVariant::DBVT_LONG)
            largest = std::max<std::int64_t>(0, rows[0][0].GetInt64());
        else if (!rows.empty() && !rows[0].empty() && rows[0][0].GetType() == CDBVariant::DBVT_DOUBLE)
            largest = std::max<std::int64_t>(0, static_cast<std::int64_t>(rows[0][0].GetDouble()));
        if (largest >= std::numeric_limits<LONG>::max())
            throw CDBException::Make("22003",
                                     platform::Format("No code is left in table %s: the largest is %lld.",
                                                      table.c_str(), static_cast<long long>(largest)));
        const LONG code = static_cast<LONG>(largest + 1);
        insert(code);
        Exec(nested ? "RELEASE next_code" : "COMMIT");
        return code;
    } catch (...) {
        if (m_db) {
            if (nested) {
                sqlite3_exec(m_db, "ROLLBACK TO next_code", nullptr, nullptr, nullptr);
                sqlite3_exec(m_db, "RELEASE next_code", nullptr, nullptr, nullptr);
            } else if (!sqlite3_get_autocommit(m_db)) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        throw;
    }
}

namespace {

struct TypeInfo {
    short dataType;
    LONG precision;
    LONG length;
    short scale;
    short radix;
};

// The SQL type of a declared column type: known names first, then SQLite's
// own affinity rules.
TypeInfo TypeForDeclared(const std::string& declared) {
    std::string upper = platform::ToUpperAscii(platform::TrimSpaces(declared));
    std::string base = upper;
    LONG size = 0;
    std::size_t paren = upper.find('(');
    if (paren != std::string::npos) {
        base = platform::TrimSpaces(upper.substr(0, paren));
        size = static_cast<LONG>(std::strtol(upper.c_str() + paren + 1, nullptr, 10));
        if (size < 0) size = 0;
    }
    auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return base == n; });
    };
    if (is({"INTEGER", "INT", "LONG", "MEDIUMINT", "INT4"})) return {SQL_INTEGER, 10, 4, 0, 10};
    if (is({"SMALLINT", "INT2", "SHORT"})) return {SQL_SMALLINT, 5, 2, 0, 10};
    if (is({"TINYINT", "BYTE"})) return {SQL_TINYINT, 3, 1, 0, 10};
    if (is({"BIGINT", "INT8"})) return {SQL_BIGINT, 19, 8, 0, 10};
    if (is({"REAL", "SINGLE", "FLOAT4"})) return {SQL_REAL, 7, 4, 0, 10};
    if (is({"DOUBLE", "DOUBLE PRECISION", "FLOAT", "FLOAT8"})) return {SQL_DOUBLE, 15, 8, 0, 10};
    if (is({"BIT", "BOOLEAN", "BOOL", "YESNO"})) return {SQL_BIT, 1, 1, 0, 0};
    if (is({"DATETIME", "TIMESTAMP"})) return {SQL_TYPE_TIMESTAMP, 19, 16, 0, 0};
    if (is({"DATE"})) return {SQL_TYPE_DATE, 10, 6, 0, 0};
    if (is({"NUMERIC", "DECIMAL"}))
        return {base == "NUMERIC" ? SQL_NUMERIC : SQL_DECIMAL, size ? size : 15, size ? size : 15, 0, 10};
    if (is({"CHAR", "CHARACTER", "NCHAR"})) return {SQL_CHAR, size ? size : 255, size ? size : 255, 0, 0};
    if (is({"MEMO", "CLOB", "LONGTEXT", "LONGCHAR"})) return {SQL_LONGVARCHAR, 1073741823, 1073741823, 0, 0};
    if (is({"BINARY"})) return {SQL_BINARY, size ? size : 255, size ? size : 255, 0, 0};
    if (is({"VARBINARY"})) return {SQL_VARBINARY, size ? size : 255, size ? size : 255, 0, 0};
    if (upper.find("INT") != std::string::npos) return {SQL_INTEGER, 10, 4, 0, 10};
    if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
        upper.find("TEXT") != std::string::npos)
        return {SQL_VARCHAR, size ? size : 255, size ? size : 255, 0, 0};
    if (upper.empty() || upper.find("BLOB") != std::string::npos)
        return {SQL_LONGVARBINARY, 1073741823, 1073741823, 0, 0};
    if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
        upper.find("DOUB") != std::string::npos)
        return {SQL_DOUBLE, 15, 8, 0, 10};
    return {SQL_NUMERIC, 15, 15, 0, 10};
}

std::string QualifierOf(const std::string& path) {
    platform::PathParts parts = platform::SplitPath(path);
    return parts.dir + parts.fname;
}

} // namespace

std::vector<platform::TableCatalogRow> CDatabase::GetTableCatalog() const {
    auto rows = const_cast<CDatabase*>(this)->Query(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view')");
    std::vector<platform::TableCatalogRow> out;
    const std::string qualifier = QualifierOf(m_path);
    for (const auto& row : rows) {
        platform::TableCatalogRow t;
        t.qualifier = qualifier;
        t.name = row[0].GetString();
        if (row[1].GetString() == "view")
            t.type = "VIEW";
        else
            t.type = platform::StartsWithNoCase(t.name, "sqlite_") ? "SYSTEM TABLE" : "TABLE";
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.type != b.type) return a.type < b.type;
        int c = platform::CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

std::vector<platform::ColumnCatalogRow> CDatabase::GetColumnCatalog(const std::string& table) const {
    CDatabase* self = const_cast<CDatabase*>(this);
    auto names = self->Query(
        "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE",
        {platform::UnquoteIdentifier(table)});
    std::vector<platform::ColumnCatalogRow> out;
    if (names.empty()) return out;
    const std::string realName = names[0][0].GetString();
    auto columns =
        self->Query("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid", {realName});
    int pkCount = 0;
    for (const auto& c : columns)
        if (c[3].GetType() == CDBVariant::DBVT_LONG && c[3].GetInt64() > 0) ++pkCount;
    const std::string qualifier = QualifierOf(m_path);
    for (const auto& c : columns) {
        platform::ColumnCatalogRow r;
        r.qualifier = qualifier;
        r.tableName = realName;
        r.columnName = c[0].GetString();
        r.typeName =
            platform::ToUpperAscii(c[1].GetType() == CDBVariant::DBVT_STRING ? c[1].GetString() : "");
        TypeInfo info = TypeForDeclared(r.typeName);
        r.dataType = info.dataType;
        r.precision = info.precision;
        r.length = info.length;
        r.scale = info.scale;
        r.radix = info.radix;
        const bool notNull = c[2].GetType() == CDBVariant::DBVT_LONG && c[2].GetInt64() != 0;
        const bool rowidAlias = pkCount == 1 && c[3].GetType() == CDBVariant::DBVT_LONG &&
                                c[3].GetInt64() == 1 && r.typeName == "INTEGER";
        r.nullable = notNull || rowidAlias ? SQL_NO_NULLS : SQL_NULLABLE;
        out.push_back(std::move(r));
    }
    return out;
}

std::string CDatabase::QuickCheck() const {
    std::vector<std::vector<CDBVariant>> rows;
    try {
        platform::Statement stmt(Handle(), "PRAGMA quick_check(1)");
        while (stmt.Step())
            rows.push_back(stmt.Row());
    } catch (const CDBException& e) {
        // A page the check cannot read at all ends the check with SQLite's
        // corruption codes; any other failure (locked, no access) is no
        // verdict on the file and goes to the caller.
        const std::string& state = e.m_strStateNativeOrigin;
        const std::size_t at = state.find("Native:");
        const int native = at == std::string::npos ? 0 : std::atoi(state.c_str() + at + 7);
        if ((native & 0xff) == SQLITE_CORRUPT || (native & 0xff) == SQLITE_NOTADB) return e.m_strError;
        throw;
    }
    if (rows.empty() || rows[0].empty()) return "the check gave no answer";
    const CDBVariant& first = rows[0][0];
    if (first.GetType() == CDBVariant::DBVT_STRING && first.GetString() == "ok") return std::string();
    return first.GetType() == CDBVariant::DBVT_STRING ? first.GetString() : "the check gave no answer";
}

std::vector<std::string> CDatabase::GetTableColumns(const std::string& table) const {
    std::vector<std::string> names;
    for (const auto& c : GetColumnCatalog(table))
        names.push_back(c.columnName);
    return names;
}
