#pragma once
// The record-set base of the tests database's six tables. It binds one member
// per column of its table, in the table's order, from the shared schema, and
// carries what the six record sets have in common: opening with the error
// texts, the navigation codes of FindRecord, adding a row with the next code,
// deleting and rewriting a row by code.
//
// Results shared by the family: 1 done or row found; 0 no (further) row, or
// the database refused the change; -1 bad input, a code the table does not
// list, or no such row; -2 the record set cannot be opened.
//
// Texts from outside (names, file names, folders) reach the database only as
// bound filter parameters.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/db/Recordset.h"
#include "suite/TestsDatabaseSchema.h"

namespace trelvo {

// Navigation codes of FindRecord.
namespace find_code {
inline constexpr int kFilter = 0;   // the caller's filter text, first row
inline constexpr int kCurrent = -1; // copy the current row
inline constexpr int kFirst = -2;   // first row of the table
inline constexpr int kLast = -3;    // last row of the table
inline constexpr int kNext = -4;    // next row
inline constexpr int kPrev = -13;   // previous row
// -5 to -12: the table's searches (first row of the search).
} // namespace find_code

class CKXDbTestsTable : public CRecordset {
public:
    CKXDbTestsTable(CDatabase* pDatabase, const STestsDbTable& table);
    ~CKXDbTestsTable() override;

    std::string GetDefaultConnect() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    // Opens a dynaset on the table with the current filter, sort and
    // parameters: 1 when open, else 0 with the error text kept (and shown in a
    // system-modal message box when showErrors is non-zero).
    int OpenTable(BOOL showErrors);
    void CloseIfOpen();
    // The text of the last failure to open (or to rewrite a row), empty after a good open.
    const std::string& GetLastErrorText() const { return m_lastError; }

    const STestsDbTable& Table() const { return m_table; }

protected:
    // A filter with its bound parameters.
    struct SFilter {
        std::string text;
        std::vector<CDBVariant> params;
    };
    // Builds the search filter for code (-5 and below) from the caller's row
    // record; false when the table has no search with that code.
    using SearchBuilder = std::function<bool(int code, SFilter& out)>;

    // The navigation of FindRecord. callerFilter is the filter text of code 0
    // (program text, never outside input). sort is stored as the codes ask
    // when touchSort is set (lookup tables). copyOut copies the current row
    // into the caller's record.
    int Navigate(int code, const char* callerFilter, bool touchSort, const char* sort,
                 const SearchBuilder& search, const std::function<void()>& copyOut);

    // Inserts a row with the next code of the table: fill sets the members of
    // every column but the counter and the code. newCode (may be null)
    // receives the code written.
    int AddWithNextCode(const std::function<void()>& fill, LONG* newCode);
    // Deletes the row with code.
    int DeleteByCode(LONG code);
    // Rewrites the row with code (setFilter non-zero) or the current row
    // (setFilter 0): fill sets the members of every column but the counter and
    // the code.
    int UpdateByCode(LONG code, BOOL setFilter, const std::function<void()>& fill);

    // The bound member of column col.
    LONG& Long(int col) { return m_values[col].l; }
    float& Single(int col) { return m_values[col].f; }
    std::string& Text(int col) { return m_values[col].s; }
    std::int64_t& Date(int col) { return m_values[col].t; }
    BOOL& YesNo(int col) { return m_values[col].b; }
    // Sets a text member, cut to the column's limit on a character boundary.
    void SetText(int col, const std::string& value);
    // A row member into, or out of, the bound member of col by the column's
    // kind (a LONG-sized member is a yes/no or a long column); texts are cut
    // as SetText cuts them.
    void Put(int col, LONG value);
    void Put(int col, std::int64_t value) { Date(col) = value; }
    void Put(int col, const std::string& value) { SetText(col, value); }
    void Get(int col, LONG& out);
    void Get(int col, std::int64_t& out) { out = Date(col); }
    void Get(int col, std::string& out) { out = Text(col); }

    const char* ColumnName(int col) const { return m_table.columns[col].name; }
    void SetFilter(std::string text, std::vector<CDBVariant> params = {});
    // "<CODE COLUMN> = <code>"
    std::string CodeFilter(LONG code) const;

private:
    struct SValue {
        LONG l = 0;
        float f = 0.0f;
        std::string s;
        std::int64_t t = 0;
        BOOL b = 0;
    };

    std::string FormatOpenError(const char* detail) const;

    const STestsDbTable& m_table;
    std::vector<std::string> m_bracketed; // "[COLUMN]" per column
    std::vector<SValue> m_values;
    std::string m_lastError;
};

} // namespace trelvo
