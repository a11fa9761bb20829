#pragma once
// CRecordset: a cursor over the rows of one table (or of any query, read-only)
// on a CDatabase that someone else opened and owns.
//
// The statement is GetDefaultSQL() (or Open's argument):
// - a table name, bracketed or bare ("[TAB_PILOTI]"): the record set reads the
//   columns its DoFieldExchange binds: SELECT <columns> FROM [T] WHERE
//   <m_strFilter> ORDER BY <m_strSort>;
// - a "select <columns> from <table> [where ...] [order by ...]" over one
//   table: used as it stands, m_strFilter and m_strSort added;
// - any other query: opened read-only with its rows read at open.
// Columns are matched to the bound members by position.
//
// dynaset: the row ids of the matching rows are taken at open; each row is
// read again when the cursor arrives on it, rows deleted since (here or by
// another connection) are skipped, and a row edited so that it no longer
// matches the filter stays in the set. snapshot and forwardOnly read the
// values once at open; writes through them update what they hold.
//
// '?' in m_strFilter are bound, in order, to the members exchanged as
// CFieldExchange::param and then to m_filterParams: outside text is never
// written into SQL text.
//
// Failures throw CDBException, like moving when already past the end
// (MoveNext at EOF) or before the start (MovePrev at BOF).
// A CDatabase closes the record sets still open on it when it closes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/db/DBException.h"
#include "platform/db/DBVariant.h"
#include "platform/db/Database.h"
#include "platform/db/FieldExchange.h"
#include "platform/db/SqlTypes.h"

namespace platform {
class Statement;
}

class CRecordset : private platform::IConnectionUser {
public:
    enum OpenType { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
    enum OpenOptions : DWORD {
        none = 0x0,
        readOnly = 0x0004,
        appendOnly = 0x0008,         // AddNew only; no Edit or Delete
        skipDeletedRecords = 0x0010, // accepted: deleted rows are always skipped
    };

    explicit CRecordset(CDatabase* pDatabase = nullptr);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    virtual std::string GetDefaultConnect() { return "ODBC;"; }
    virtual std::string GetDefaultSQL() { return {}; }
    virtual void DoFieldExchange(CFieldExchange* /*pFX*/) {}

    // Opens on m_pDatabase and moves to the first row (BOF and EOF both set
    // when there is none). Gives TRUE or throws.
    virtual BOOL Open(UINT nOpenType = AFX_DB_USE_DEFAULT_TYPE, const char* lpszSQL = nullptr,
                      DWORD dwOptions = none);
    virtual void Close();
    BOOL IsOpen() const { return m_open; }

    BOOL IsBOF() const { return m_bBOF; }
    BOOL IsEOF() const { return m_bEOF; }
    // TRUE after Delete until the cursor moves.
    BOOL IsDeleted() const { return m_bDeleted; }

    // MoveNext at EOF and MovePrev at BOF throw (24000); so do MoveFirst and
    // MoveLast on an empty result.
    void MoveNext();
    void MovePrev();
    void MoveFirst();
    void MoveLast();
    // Relative move by n rows (Move(0) reads the current row again).
    void Move(long nRows);

    BOOL CanUpdate() const; // Edit, Delete and AddNew allowed
    BOOL CanAppend() const; // AddNew allowed

    // AddNew clears the members for a new row; Edit starts changing the
    // current row. Update writes: on a new row every bound column except an
    // INTEGER PRIMARY KEY left unset (the database fills it), on an edit only
    // the columns changed since Edit. Update gives FALSE when an edit changed
    // nothing. After adding, the new row joins the end of the set and the
    // members show the row that was current before AddNew.
    void AddNew();
    void Edit();
    BOOL Update();
    void CancelUpdate();
    // Deletes the current row; the caller then moves.
    void Delete();

    // Runs the query again with the current filter, sort and parameters.
    BOOL Requery();

    // Rows in the set not known to be deleted (the whole set is known at open).
    long GetRecordCount() const;
    // The SELECT the record set runs.
    const std::string& GetSQL() const { return m_strSQL; }
    // Row id of the current row (dynaset and snapshot on a table), or 0.
    std::int64_t GetRowId() const;

    CDatabase* m_pDatabase = nullptr;
    std::string m_strFilter;
    std::string m_strSort;
    UINT m_nFields = 0; // bound output columns; checked at open when not 0
    UINT m_nParams = 0; // members exchanged as params; checked at open when not 0
    UINT m_nDefaultType = snapshot;
    // Values of the filter's '?' placeholders after the param members.
    std::vector<CDBVariant> m_filterParams;

private:
    enum class EditMode { none, edit, addNew };

    // The connection closes: this set's own Close, whatever a derived set does.
    void CloseForConnection() override { CRecordset::Close(); }
    enum class Source { keyset, materialized };

    void CheckOpen() const;
    void OpenQuery(const std::string& sql);
    void RunQuery();
    void ClearRows();
    std::vector<CDBVariant> CollectValues(std::vector<CDBVariant>* params = nullptr);
    void LoadMembers(const std::vector<CDBVariant>& row);
    std::size_t RowCount() const;
    bool Fetch(std::size_t index, std::vector<CDBVariant>& row);
    bool ReadRow(std::int64_t rowid, std::vector<CDBVariant>& row);
    void Land(std::size_t index, std::vector<CDBVariant>&& row);
    bool StepForward(long from);
    bool StepBackward(long from);
    void RequireRow() const;
    void RequireWritable(bool append) const;
    std::string WhereClause() const;
    std::string OrderClause() const;
    void FindRowidField();

    bool m_open = false;
    CDatabase* m_attached = nullptr; // the connection this set is registered with
    bool m_bBOF = true;
    bool m_bEOF = true;
    bool m_bDeleted = false;
    UINT m_openType = dynaset;
    DWORD m_options = none;
    Source m_source = Source::keyset;
    bool m_updatable = false;

    std::string m_strSQL;                            // the SELECT as run
    std::string m_baseSql;                           // the statement as given (read-only queries)
    std::string m_table;                             // table text as written ("[T]")
    std::string m_columns;                           // select list text
    std::string m_where;                             // the statement's own WHERE condition
    std::string m_order;                             // the statement's own ORDER BY list
    std::vector<std::string> m_names;                // bound column names as given
    int m_rowidField = -1;                           // bound member that is the INTEGER PRIMARY KEY
    std::unique_ptr<platform::Statement> m_readStmt; // reads one row by row id

    std::vector<std::int64_t> m_keys;             // keyset row ids
    std::vector<std::vector<CDBVariant>> m_cache; // values read at open (not dynaset)
    std::vector<char> m_gone;                     // rows known to be deleted
    long m_pos = -1;                              // -1 before the first row, RowCount() past the last
    std::vector<CDBVariant> m_row;                // the current row's values

    EditMode m_editMode = EditMode::none;
    std::vector<CDBVariant> m_editValues; // member values at Edit / AddNew
};
