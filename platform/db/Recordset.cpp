/*
 * Gives a record set over SQLite: Open analyses the SQL and picks a source, RunQuery builds the
 * row list, and moves, edits and deletes then work on that list. A keyset source, a real table
 * readable by rowid, keeps row ids in m_keys; a dynaset rereads each row through m_readStmt when
 * it lands on it, while other types cache the values in m_cache. A materialized source, used for
 * views, tables without row ids and other SQL, keeps every row in m_cache and is read-only. m_gone
 * marks rows deleted or vanished so moves skip them. The derived DoFieldExchange runs for each
 * value transfer, so its bindings must not change while the set is open.
 */
#include "platform/db/Recordset.h"

#include <sqlite3.h>

#include "platform/Text.h"
#include "platform/db/SqlText.h"
#include "platform/db/Statement.h"

namespace {

CDBException Misuse(const char* state, const char* text) {
    return CDBException::Make(state, text);
}

std::string Join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

} // namespace

CRecordset::CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CRecordset::~CRecordset() {
    // Detaches from the database so it keeps no pointer to a destroyed set.
    CRecordset::Close();
}

void CRecordset::CheckOpen() const {
    if (!m_open) throw Misuse("HY010", "The record set is not open.");
}

void CRecordset::Close() {
    // m_attached is cleared after detaching so a second Close does not detach again.
    if (m_attached) m_attached->Detach(this);
    m_attached = nullptr;
    m_readStmt.reset();
    ClearRows();
    m_open = false;
    m_updatable = false;
    m_editMode = EditMode::none;
    m_editValues.clear();
    m_names.clear();
    m_rowidField = -1;
}

void CRecordset::ClearRows() {
    m_keys.clear();
    m_cache.clear();
    m_gone.clear();
    m_row.clear();
    m_pos = -1;
    m_bBOF = m_bEOF = true;
    m_bDeleted = false;
}

BOOL CRecordset::Open(UINT nOpenType, const char* lpszSQL, DWORD dwOptions) {
    if (m_open) throw Misuse("HY010", "The record set is already open.");
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throw Misuse("08003", "The record set has no open database connection.");
    // AFX_DB_USE_DEFAULT_TYPE falls back to m_nDefaultType; a dynamic set is run as a dynaset.
    UINT type = nOpenType == AFX_DB_USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
    if (type > dynamic) throw Misuse("HY024", "Unknown record set type.");
    m_openType = type == dynamic ? static_cast<UINT>(dynaset) : type;
    m_options = dwOptions;
    try {
        OpenQuery(lpszSQL ? std::string(lpszSQL) : GetDefaultSQL());
    } catch (...) {
        CRecordset::Close();
        throw;
    }
    m_open = true;
    // The set is attached only after the query succeeded, so a failed Open never registers with
    // the database.
    m_attached = m_pDatabase;
    m_attached->Attach(this);
    return TRUE;
}

std::vector<CDBVariant> CRecordset::CollectValues(std::vector<CDBVariant>* params) {
    CFieldExchange fx(CFieldExchange::Collect);
    DoFieldExchange(&fx);
    // The count is compared with the names taken at Open so each value still lines up with its
    // column.
    if (fx.m_names.size() != m_names.size())
        throw Misuse("HY000", "The record set's bound columns changed while it was open.");
    if (params) *params = std::move(fx.m_params);
    return std::move(fx.m_values);
}

void CRecordset::LoadMembers(const std::vector<CDBVariant>& row) {
    CFieldExchange fx(CFieldExchange::Load);
    fx.m_row = &row;
    DoFieldExchange(&fx);
}

void CRecordset::OpenQuery(const std::string& sql) {
    CFieldExchange fx(CFieldExchange::Collect);
    DoFieldExchange(&fx);
    m_names = fx.m_names;
    // A zero m_nFields or m_nParams skips the check.
    if (m_nFields != 0 && m_nFields != m_names.size())
        throw CDBException::Make("HY000",
                                 platform::Format("The record set binds %zu columns but m_nFields is %u.",
                                                  m_names.size(), m_nFields));
    if (m_nParams != 0 && m_nParams != fx.m_params.size())
        throw CDBException::Make("HY000",
                                 platform::Format("The record set binds %zu parameters but m_nParams is %u.",
                                                  fx.m_params.size(), m_nParams));

    platform::SelectShape shape = platform::AnalyseSelect(sql);
    m_table.clear();
    m_columns.clear();
    m_where.clear();
    m_order.clear();
    m_baseSql.clear();
    switch (shape.kind) {
    case platform::SelectShape::NotQuery:
        if (platform::TrimSpaces(sql).empty()) throw Misuse("42000", "The record set has no SQL statement.");
        throw CDBException::Make("42000", "The record set's statement is not a query: " + sql);
    // A bare table name reads the bound columns, quoted and joined with ", ".
    case platform::SelectShape::TableName: {
        if (m_names.empty())
            throw CDBException::Make("07009",
                                     "The record set binds no columns to read from " + shape.table + ".");
        std::vector<std::string> quoted;
        for (const auto& n : m_names)
            quoted.push_back(platform::QuoteIdentifier(n));
        m_table = shape.table;
        m_columns = Join(quoted, ", ");
        break;
    }
    case platform::SelectShape::SingleTable:
        m_table = shape.table;
        m_columns = shape.columns;
        m_where = shape.where;
        m_order = shape.orderBy;
        break;
    // Any other query leaves m_table empty and is run as given, read-only.
    case platform::SelectShape::Other:
        break;
    }

    sqlite3* db = m_pDatabase->Handle();
    m_source = Source::materialized;
    if (!m_table.empty()) {
        // Preparing the plain SELECT reports a missing table or column as it is.
        platform::Statement check(db, "SELECT " + m_columns + " FROM " + m_table);
        // The statement may give more columns than are bound; fewer throws, since Load would run
        // off the row.
        if (static_cast<std::size_t>(check.ColumnCount()) < m_names.size())
            throw CDBException::Make("07009",
                                     platform::Format("The statement gives %d columns but %zu are bound.",
                                                      check.ColumnCount(), m_names.size()));
        // Views and tables without row ids are read once, read-only.
        const bool isTable =
            !m_pDatabase
                 ->Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                         {platform::UnquoteIdentifier(m_table)})
                 .empty();
        sqlite3_stmt* probe = nullptr;
        std::string reader = "SELECT " + m_columns + " FROM " + m_table + " WHERE rowid = ?";
        // A keyset needs a real table, found case-insensitively in sqlite_master, and a statement
        // that can select by rowid; views and tables without row ids fail one of these and are
        // read once through m_baseSql.
        if (isTable && sqlite3_prepare_v2(db, reader.c_str(), -1, &probe, nullptr) == SQLITE_OK && probe) {
            sqlite3_finalize(probe);
            m_readStmt = std::make_unique<platform::Statement>(db, reader);
            m_source = Source::keyset;
        } else {
            sqlite3_finalize(probe);
            m_baseSql = "SELECT " + m_columns + " FROM " + m_table +
                        (m_where.empty() ? "" : " WHERE " + m_where) +
                        (m_order.empty() ? "" : " ORDER BY " + m_order);
        }
    } else {
        m_baseSql = platform::TrimSpaces(sql);
        // Trailing semicolons are dropped because the text may be wrapped in a subquery by
        // RunQuery.
        while (!m_baseSql.empty() && m_baseSql.back() == ';')
            m_baseSql.pop_back();
    }
    // Only keyset sources can be written, and readOnly turns that off.
    m_updatable = m_source == Source::keyset && !(m_options & readOnly);
    if (m_source == Source::keyset) FindRowidField();
    RunQuery();
}

void CRecordset::FindRowidField() {
    m_rowidField = -1;
    // Only a single primary-key column declared INTEGER counts; composite or other keys leave
    // m_rowidField at -1.
    auto pk = m_pDatabase->Query("SELECT name, type FROM pragma_table_info(?) WHERE pk > 0",
                                 {platform::UnquoteIdentifier(m_table)});
    if (pk.size() != 1 || pk[0][1].GetType() != CDBVariant::DBVT_STRING ||
        !platform::EqualsNoCase(pk[0][1].GetString(), "INTEGER"))
        return;
    // The bound position of that column lets Update follow a changed key and let the database fill
    // it on insert.
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (platform::EqualsNoCase(platform::UnquoteIdentifier(m_names[i]), pk[0][0].GetString()))
            m_rowidField = static_cast<int>(i);
}

std::string CRecordset::WhereClause() const {
    if (m_where.empty() && m_strFilter.empty()) return {};
    if (m_where.empty()) return " WHERE " + m_strFilter;
    if (m_strFilter.empty()) return " WHERE " + m_where;
    // Each part is wrapped in parentheses so an OR inside either keeps its meaning.
    return " WHERE (" + m_where + ") AND (" + m_strFilter + ")";
}

std::string CRecordset::OrderClause() const {
    // Without a sort, rows come in the table's own order (the order they were
    // added), not in whatever order an index the planner picks would give.
    if (m_order.empty() && m_strSort.empty()) return " ORDER BY rowid";
    if (m_order.empty()) return " ORDER BY " + m_strSort;
    if (m_strSort.empty()) return " ORDER BY " + m_order;
    return " ORDER BY " + m_order + ", " + m_strSort;
}

void CRecordset::RunQuery() {
    ClearRows();
    m_editMode = EditMode::none;
    std::vector<CDBVariant> params;
    CollectValues(&params);
    // Parameters bound by the members come first, then m_filterParams, matching the '?' order.
    params.insert(params.end(), m_filterParams.begin(), m_filterParams.end());

    sqlite3* db = m_pDatabase->Handle();
    // A dynaset fetches only row ids; a snapshot over a table fetches the rowid followed by the
    // bound columns in one pass.
    const bool dynasetKeys = m_source == Source::keyset && m_openType == dynaset;
    std::string query;
    if (m_source == Source::keyset) {
        // m_strSQL shows the query as it would read the columns, not the key query actually run.
        m_strSQL = "SELECT " + m_columns + " FROM " + m_table + WhereClause() + OrderClause();
        query = (dynasetKeys ? "SELECT rowid FROM " : "SELECT rowid, " + m_columns + " FROM ") + m_table +
                WhereClause() + OrderClause();
    } else {
        // A filter or sort wraps the base SQL, so filter "x > 1" gives "SELECT * FROM (base) WHERE
        // x > 1".
        query = m_strFilter.empty() && m_strSort.empty()
                    ? m_baseSql
                    : "SELECT * FROM (" + m_baseSql + ")" +
                          (m_strFilter.empty() ? "" : " WHERE " + m_strFilter) +
                          (m_strSort.empty() ? "" : " ORDER BY " + m_strSort);
        m_strSQL = query;
    }
    platform::Statement stmt(db, query);
    if (m_source == Source::materialized && static_cast<std::size_t>(stmt.ColumnCount()) < m_names.size())
        throw CDBException::Make("07009",
                                 platform::Format("The statement gives %d columns but %zu are bound.",
                                                  stmt.ColumnCount(), m_names.size()));
    stmt.Bind(params);
    while (stmt.Step()) {
        std::vector<CDBVariant> row = stmt.Row();
        if (m_source == Source::keyset) {
            // A rowid that is not an integer is stored as 0.
            m_keys.push_back(row[0].GetType() == CDBVariant::DBVT_LONG ? row[0].GetInt64() : 0);
            if (!dynasetKeys) m_cache.emplace_back(row.begin() + 1, row.end());
        } else {
            m_cache.push_back(std::move(row));
        }
    }
    // Every row starts present, and StepForward(-1) lands on the first row or sets EOF when there
    // are none.
    m_gone.assign(RowCount(), 0);
    StepForward(-1);
}

std::size_t CRecordset::RowCount() const {
    return m_source == Source::keyset ? m_keys.size() : m_cache.size();
}

bool CRecordset::ReadRow(std::int64_t rowid, std::vector<CDBVariant>& row) {
    // Resetting before binding keeps a previous step from leaving stale bindings in use.
    m_readStmt->Reset();
    m_readStmt->Bind(1, CDBVariant(rowid));
    bool found = m_readStmt->Step();
    if (found) row = m_readStmt->Row();
    m_readStmt->Reset(); // no statement stays active between calls
    return found;
}

bool CRecordset::Fetch(std::size_t index, std::vector<CDBVariant>& row) {
    // Rows already marked gone are never reread.
    if (m_gone[index]) return false;
    bool found = true;
    if (m_source == Source::keyset && m_openType == dynaset)
        found = ReadRow(m_keys[index], row);
    else
        row = m_cache[index];
    // A dynaset row missing on reread is marked gone so later moves skip it.
    if (!found) m_gone[index] = 1;
    return found;
}

void CRecordset::Land(std::size_t index, std::vector<CDBVariant>&& row) {
    m_pos = static_cast<long>(index);
    m_row = std::move(row);
    m_bBOF = m_bEOF = m_bDeleted = false;
    // Copies the row into the members, so the derived DoFieldExchange sees the new current row.
    LoadMembers(m_row);
}

bool CRecordset::StepForward(long from) {
    std::vector<CDBVariant> row;
    // Scans past gone rows; with none left the position stops one past the end, with EOF set.
    for (long i = from + 1; i < static_cast<long>(RowCount()); ++i)
        if (Fetch(static_cast<std::size_t>(i), row)) {
            Land(static_cast<std::size_t>(i), std::move(row));
            return true;
        }
    m_pos = static_cast<long>(RowCount());
    m_bEOF = true;
    m_bDeleted = false;
    return false;
}

bool CRecordset::StepBackward(long from) {
    std::vector<CDBVariant> row;
    // Mirror of StepForward, stopping at -1 with BOF set.
    for (long i = from - 1; i >= 0; --i)
        if (Fetch(static_cast<std::size_t>(i), row)) {
            Land(static_cast<std::size_t>(i), std::move(row));
            return true;
        }
    m_pos = -1;
    m_bBOF = true;
    m_bDeleted = false;
    return false;
}

void CRecordset::MoveNext() {
    CheckOpen();
    if (m_bEOF) throw Misuse("24000", "Attempt to move past the end of the record set.");
    m_editMode = EditMode::none;
    StepForward(m_pos);
}

void CRecordset::MovePrev() {
    CheckOpen();
    if (m_bBOF) throw Misuse("24000", "Attempt to move before the beginning of the record set.");
    m_editMode = EditMode::none;
    StepBackward(m_pos);
}

void CRecordset::MoveFirst() {
    CheckOpen();
    if (RowCount() == 0) throw Misuse("24000", "The record set has no rows.");
    m_editMode = EditMode::none;
    // Every row gone: the set is empty now.
    if (!StepForward(-1)) m_bBOF = true;
}

void CRecordset::MoveLast() {
    CheckOpen();
    if (RowCount() == 0) throw Misuse("24000", "The record set has no rows.");
    m_editMode = EditMode::none;
    if (!StepBackward(static_cast<long>(RowCount()))) m_bEOF = true;
}

void CRecordset::Move(long nRows) {
    CheckOpen();
    // Move(0) refreshes the current row, rereading it in a dynaset, and flags it deleted when it
    // has vanished.
    if (nRows == 0) {
        RequireRow();
        std::vector<CDBVariant> row;
        if (Fetch(static_cast<std::size_t>(m_pos), row))
            Land(static_cast<std::size_t>(m_pos), std::move(row));
        else
            m_bDeleted = true;
        return;
    }
    if (nRows > 0 && m_bEOF) throw Misuse("24000", "Attempt to move past the end of the record set.");
    if (nRows < 0 && m_bBOF) throw Misuse("24000", "Attempt to move before the beginning of the record set.");
    m_editMode = EditMode::none;
    // Only one loop runs, by the sign of nRows; each stops at the edge, so Move(5) with two rows
    // left lands on EOF after three steps.
    for (long k = 0; k < nRows && StepForward(m_pos); ++k) {
    }
    for (long k = 0; k > nRows && StepBackward(m_pos); --k) {
    }
}

BOOL CRecordset::CanUpdate() const {
    // appendOnly allows AddNew but not Edit or Delete.
    return m_open && m_updatable && !(m_options & appendOnly) && m_pDatabase && m_pDatabase->CanUpdate();
}

BOOL CRecordset::CanAppend() const {
    return m_open && m_updatable && m_pDatabase && m_pDatabase->CanUpdate();
}

void CRecordset::RequireWritable(bool append) const {
    CheckOpen();
    if (!(append ? CanAppend() : CanUpdate())) throw Misuse("HY000", "The record set is read-only.");
}

void CRecordset::RequireRow() const {
    if (m_bBOF || m_bEOF) throw Misuse("24000", "There is no current record.");
    if (m_bDeleted) throw Misuse("24000", "The current record has been deleted.");
}

void CRecordset::Edit() {
    RequireWritable(false);
    RequireRow();
    // The snapshot lets Update write only the columns changed since Edit.
    m_editValues = CollectValues();
    m_editMode = EditMode::edit;
}

void CRecordset::AddNew() {
    RequireWritable(true);
    CFieldExchange fx(CFieldExchange::SetDefault);
    DoFieldExchange(&fx);
    // The snapshot after clearing lets Update tell whether the row-id column was set.
    m_editValues = CollectValues();
    m_editMode = EditMode::addNew;
}

BOOL CRecordset::Update() {
    CheckOpen();
    if (m_editMode == EditMode::none) throw Misuse("HY010", "Update without AddNew or Edit.");
    std::vector<CDBVariant> values = CollectValues();
    std::vector<std::string> assignments;
    std::vector<CDBVariant> params;

    if (m_editMode == EditMode::edit) {
        RequireRow();
        std::int64_t rowid = m_keys[static_cast<std::size_t>(m_pos)];
        std::int64_t newRowid = rowid;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Unchanged columns are skipped, so changing only NAME runs "UPDATE t SET "NAME" = ?
            // WHERE rowid = ?" with the new value and the old rowid.
            if (values[i] == m_editValues[i]) continue;
            assignments.push_back(platform::QuoteIdentifier(m_names[i]) + " = ?");
            params.push_back(values[i]);
            // A changed INTEGER primary key changes the rowid, so the key list follows it.
            if (static_cast<int>(i) == m_rowidField) newRowid = values[i].GetInt64();
        }
        // With nothing changed no SQL runs and FALSE is returned.
        if (assignments.empty()) {
            m_editMode = EditMode::none;
            return FALSE;
        }
        params.emplace_back(rowid);
        int changed = m_pDatabase->ExecuteSQL(
            "UPDATE " + m_table + " SET " + Join(assignments, ", ") + " WHERE rowid = ?", params);
        m_editMode = EditMode::none;
        const std::size_t index = static_cast<std::size_t>(m_pos);
        m_keys[index] = newRowid;
        std::vector<CDBVariant> row;
        // The row is treated as deleted when the update touched nothing or it cannot be read back
        // under its new rowid.
        if (changed == 0 || !ReadRow(newRowid, row)) {
            m_gone[index] = 1;
            m_bDeleted = true;
            throw Misuse("HY000", "No rows were affected by the update: the row no longer exists.");
        }
        // Snapshots keep the cache in step; a dynaset rereads on each landing.
        if (m_openType != dynaset) m_cache[index] = row;
        Land(index, std::move(row));
        return TRUE;
    }

    // A new row: every bound column, except a row-id column the caller left
    // unset, which the database fills.
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A row-id column still at its cleared value is left out so the database assigns the
        // rowid.
        if (static_cast<int>(i) == m_rowidField && values[i] == m_editValues[i]) continue;
        columns.push_back(platform::QuoteIdentifier(m_names[i]));
        assignments.push_back("?");
        params.push_back(values[i]);
    }
    // With no column to list, DEFAULT VALUES inserts a row of column defaults.
    std::string sql = columns.empty() ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                      : "INSERT INTO " + m_table + " (" + Join(columns, ", ") + ") VALUES (" +
                                            Join(assignments, ", ") + ")";
    m_pDatabase->ExecuteSQL(sql, params);
    m_editMode = EditMode::none;
    const std::int64_t rowid = sqlite3_last_insert_rowid(m_pDatabase->Handle());
    const bool atEnd = m_bEOF;
    // The new row is appended to the end of the set whatever the sort order.
    m_keys.push_back(rowid);
    m_gone.push_back(0);
    if (m_openType != dynaset) {
        std::vector<CDBVariant> row;
        if (!ReadRow(rowid, row)) m_gone.back() = 1;
        m_cache.push_back(std::move(row));
    }
    // If the set was at EOF the position moves to the new count, so MovePrev lands on the new row.
    if (atEnd) m_pos = static_cast<long>(RowCount());
    // The members show the row that was current before AddNew.
    if (!m_bBOF && !m_bEOF && !m_bDeleted) LoadMembers(m_row);
    return TRUE;
}

void CRecordset::CancelUpdate() {
    if (m_editMode == EditMode::none) return;
    m_editMode = EditMode::none;
    // Restores the members that AddNew or the caller's edits overwrote.
    if (!m_bBOF && !m_bEOF && !m_bDeleted) LoadMembers(m_row);
}

void CRecordset::Delete() {
    RequireWritable(false);
    RequireRow();
    m_editMode = EditMode::none;
    const std::size_t index = static_cast<std::size_t>(m_pos);
    int changed =
        m_pDatabase->ExecuteSQL("DELETE FROM " + m_table + " WHERE rowid = ?", {CDBVariant(m_keys[index])});
    // The row is marked gone before the check, so even when nothing was deleted it stays skipped
    // until Requery.
    m_gone[index] = 1;
    m_bDeleted = true;
    if (changed == 0) throw Misuse("HY000", "No rows were affected by the delete: the row no longer exists.");
}

BOOL CRecordset::Requery() {
    CheckOpen();
    try {
        RunQuery();
    } catch (...) {
        // On failure the set stays open but holds no rows.
        ClearRows();
        throw;
    }
    return TRUE;
}

long CRecordset::GetRecordCount() const {
    // Counts rows not marked gone, including rows appended by AddNew.
    long n = 0;
    for (char gone : m_gone)
        n += gone ? 0 : 1;
    return n;
}

std::int64_t CRecordset::GetRowId() const {
    // Materialized sources and positions at BOF or EOF give 0.
    if (!m_open || m_source != Source::keyset || m_bBOF || m_bEOF) return 0;
    return m_keys[static_cast<std::size_t>(m_pos)];
}
