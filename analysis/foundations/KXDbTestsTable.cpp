/*
 * Implements the shared record-set base: one bound value per schema column, exchanged by the
 * column's type, plus opening, navigation, and adding, deleting and rewriting rows by code. Each
 * of these closes the set, installs a filter through SetFilter and reopens through OpenTable, so
 * the filter and sort in place when the set opens decide which rows are seen. OpenTable keeps the
 * last error text, and AddWithNextCode and UpdateByCode also set it. Subclasses pass fill and
 * copy-out lambdas over the typed accessors, and these methods call them once a row is in place.
 */
#include "analysis/foundations/KXDbTestsTable.h"

#include <new>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Raised inside the code-rule transaction when the record set cannot be opened.
struct SOpenFailed {};

} // namespace

// m_values and m_bracketed are both indexed by column number, one entry per column; m_nFields must
// equal the number of columns that DoFieldExchange binds.
CKXDbTestsTable::CKXDbTestsTable(CDatabase* pDatabase, const STestsDbTable& table)
    : CRecordset(pDatabase), m_table(table), m_values(table.columns.size()) {
    m_bracketed.reserve(table.columns.size());
    for (const STestsDbColumn& column : table.columns)
        m_bracketed.push_back(Bracketed(column.name));
    m_nFields = static_cast<UINT>(table.columns.size());
    m_nDefaultType = dynaset;
}

CKXDbTestsTable::~CKXDbTestsTable() = default;

std::string CKXDbTestsTable::GetDefaultConnect() {
    return "ODBC;DSN=Database di Microsoft Access";
}

// Binds every column in schema order to the SValue member for its type; Counter columns bind as
// longs, and texts bind with kTestsDbTextBytesMax as their limit.
void CKXDbTestsTable::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
        const char* name = m_bracketed[i].c_str();
        SValue& v = m_values[i];
        switch (m_table.columns[i].type) {
        case ETestsDbType::Counter:
        case ETestsDbType::Long:
            RFX_Long(pFX, name, v.l);
            break;
        case ETestsDbType::Text:
            RFX_Text(pFX, name, v.s, static_cast<int>(kTestsDbTextBytesMax));
            break;
        case ETestsDbType::Date:
            RFX_Date(pFX, name, v.t);
            break;
        case ETestsDbType::YesNo:
            RFX_Bool(pFX, name, v.b);
            break;
        case ETestsDbType::Single:
            RFX_Single(pFX, name, v.f);
            break;
        }
    }
}

// If the database name cannot be read, the text is built with an empty name; detail is appended
// unchanged.
std::string CKXDbTestsTable::FormatOpenError(const char* detail) const {
    std::string name;
    try {
        if (m_pDatabase) name = m_pDatabase->GetDatabaseName();
    } catch (const CDBException&) {
    }
    std::string text = "ERROR opening recordset in QIR Database '" + name + ".mdb'.";
    if (detail) text += detail;
    return text;
}

int CKXDbTestsTable::OpenTable(BOOL showErrors) {
    m_lastError.clear();
    try {
        // Closes and reopens instead of requerying, so a filter or sort set since the last open
        // takes effect.
        if (IsOpen()) Close();
        const std::string sql = Bracketed(m_table.name);
        // Without a sort, rows come in the table's own order: the order they
        // were added in, which the counter keeps.
        const std::string sort = m_strSort;
        if (sort.empty()) m_strSort = Bracketed(m_table.CounterColumn());
        try {
            Open(dynaset, sql.c_str(), none);
        } catch (...) { // restored, then passed on as it is
            m_strSort = sort;
            throw;
        }
        // The caller's sort, even an empty one, is put back on both paths, so the counter sort
        // lasts for this open only.
        m_strSort = sort;
        return 1;
    } catch (const CDBException& e) {
        std::string name;
        try {
            if (m_pDatabase) name = m_pDatabase->GetDatabaseName();
        } catch (const CDBException&) {
        }
        m_lastError = platform::Format(
            "ERROR opening recordset in QIR Database '%s.mdb'.\nReturn code: %d\n%s\n%s", name.c_str(),
            static_cast<int>(e.m_nRetCode), e.m_strError.c_str(), e.m_strStateNativeOrigin.c_str());
    } catch (const std::bad_alloc& e) {
        // The memory-failure text is cut to 255 bytes by TruncateUtf8 before it is appended.
        m_lastError = FormatOpenError(("\n\n" + platform::TruncateUtf8(e.what(), 255)).c_str());
    }
    // Both handled failure kinds end here; m_lastError is kept whether or not the message box is
    // shown.
    if (showErrors) AfxMessageBox(m_lastError, MB_OK | MB_SYSTEMMODAL);
    return 0;
}

// A database failure on close is ignored, so callers can always go on to set a new filter and
// reopen.
void CKXDbTestsTable::CloseIfOpen() {
    if (!IsOpen()) return;
    try {
        Close();
    } catch (const CDBException&) {
    }
}

void CKXDbTestsTable::SetText(int col, const std::string& value) {
    m_values[col].s = FitTestsDbText(value);
}

// A LONG goes into the yes/no member for YesNo columns and into the long member for every other
// kind.
void CKXDbTestsTable::Put(int col, LONG value) {
    if (m_table.columns[col].type == ETestsDbType::YesNo)
        YesNo(col) = value;
    else
        Long(col) = value;
}

void CKXDbTestsTable::Get(int col, LONG& out) {
    out = m_table.columns[col].type == ETestsDbType::YesNo ? YesNo(col) : Long(col);
}

void CKXDbTestsTable::SetFilter(std::string text, std::vector<CDBVariant> params) {
    m_strFilter = std::move(text);
    m_filterParams = std::move(params);
}

std::string CKXDbTestsTable::CodeFilter(LONG code) const {
    return platform::Format("%s = %d", m_table.CodeColumn(), static_cast<int>(code));
}

int CKXDbTestsTable::Navigate(int code, const char* callerFilter, bool touchSort, const char* sort,
                              const SearchBuilder& search, const std::function<void()>& copyOut) {
    enum class Move { none, first, last, next, prev };
    Move move = Move::none;
    const std::string sortText = sort ? sort : "";

    // Codes 0, -2, -3 and the searches start from a fresh open with their own filter; -1, -4 and
    // -13 keep an open set where it stands and open it unfiltered only when it is closed. E.g.
    // code -4 on a closed set opens the whole table on its first row, and MoveNext then gives the
    // second row.
    switch (code) {
    case find_code::kFilter:
        if (!callerFilter) return -1;
        CloseIfOpen();
        SetFilter(callerFilter);
        if (touchSort) m_strSort = sortText;
        move = Move::first;
        break;
    case find_code::kFirst:
    case find_code::kLast:
        CloseIfOpen();
        SetFilter({});
        if (touchSort) m_strSort = sortText;
        move = code == find_code::kFirst ? Move::first : Move::last;
        break;
    case find_code::kCurrent:
    case find_code::kNext:
    case find_code::kPrev:
        if (!IsOpen()) {
            SetFilter({});
            if (touchSort) m_strSort = sortText;
        }
        move = code == find_code::kCurrent ? Move::none : code == find_code::kNext ? Move::next : Move::prev;
        break;
    default: {
        SFilter filter;
        // Positive codes, a missing builder or a code the builder refuses all return -1 before the
        // set is closed.
        if (code > find_code::kNext || !search || !search(code, filter)) return -1;
        CloseIfOpen();
        SetFilter(std::move(filter.text), std::move(filter.params));
        if (touchSort) m_strSort = sortText;
        move = Move::first;
        break;
    }
    }

    // OpenTable shows its own message box here; -2 tells the caller that nothing was read.
    if (!IsOpen() && !OpenTable(TRUE)) return -2;

    try {
        // A first (last) move on a set that stands before its first (past its
        // last) row walks on as next (previous) would.
        if (move == Move::first && IsBOF()) move = Move::next;
        if (move == Move::last && IsEOF()) move = Move::prev;
        switch (move) {
        case Move::none:
            break;
        case Move::first:
            MoveFirst();
            break;
        case Move::last:
            MoveLast();
            break;
        case Move::next:
            if (IsEOF()) return 0;
            MoveNext();
            break;
        case Move::prev:
            if (IsBOF()) return 0;
            MovePrev();
            break;
        }
        // When a move runs off either end, the method returns 0 without calling copyOut, so the
        // caller's record keeps its search values.
        if (IsBOF() || IsEOF()) return 0;
    } catch (const CDBException&) {
        return -2;
    }
    copyOut();
    return 1;
}

// The set is closed and unfiltered before the shared insert helper runs. The callback gets the
// next code, opens on a filter for that code alone, adds the row, lets fill set the columns, and
// then writes the code over whatever fill left in kCodeColumn.
int CKXDbTestsTable::AddWithNextCode(const std::function<void()>& fill, LONG* newCode) {
    if (!m_pDatabase) return -2;
    CloseIfOpen();
    SetFilter({});
    // reached tells whether a database failure came before the callback (while the next code was
    // being found) or inside it (during the insert).
    bool reached = false;
    try {
        InsertWithNextTestsDbCode(*m_pDatabase, m_table, [&](LONG code) {
            reached = true;
            if (newCode) *newCode = code;
            // Open on no rows: only the new one is written.
            SetFilter(CodeFilter(code));
            if (!OpenTable(TRUE)) throw SOpenFailed{};
            AddNew();
            fill();
            Long(kCodeColumn) = code;
            Update();
            Close();
        });
    } catch (const SOpenFailed&) {
        CloseIfOpen();
        SetFilter({});
        return -2;
    } catch (const CDBException& e) {
        CloseIfOpen();
        SetFilter({});
        // A failure inside the callback, or one with SQL state 22003 before it, returns 0 with no
        // message; any other failure before the callback is shown and returns -2.
        if (!reached && e.GetState() != "22003") {
            // The table could not even be read for its largest code.
            m_lastError = platform::Format(
                "ERROR opening recordset in QIR Database '%s.mdb'.\nReturn code: %d\n%s\n%s",
                m_pDatabase && m_pDatabase->IsOpen() ? m_pDatabase->GetDatabaseName().c_str() : "",
                static_cast<int>(e.m_nRetCode), e.m_strError.c_str(), e.m_strStateNativeOrigin.c_str());
            AfxMessageBox(m_lastError, MB_OK | MB_SYSTEMMODAL);
            return -2;
        }
        return 0;
    }
    // The filter is cleared on every exit, so the next navigation does not inherit the code
    // filter.
    SetFilter({});
    return 1;
}

int CKXDbTestsTable::DeleteByCode(LONG code) {
    CloseIfOpen();
    SetFilter(CodeFilter(code));
    if (!OpenTable(TRUE)) return -2;
    try {
        // Both marks set means no row has this code, which gives -1 rather than a failure.
        if (IsBOF() && IsEOF()) {
            Close();
            return -1;
        }
        Delete();
        // Moves off the deleted row before closing.
        if (!IsEOF()) MoveNext();
        Close();
        return 1;
    } catch (const CDBException&) {
        CloseIfOpen();
        return 0;
    }
}

// With setFilter 0 the row is the one the open set stands on, for example where FindRecord left
// it; a closed or unpositioned set gives -1, and so does a code with no row.
int CKXDbTestsTable::UpdateByCode(LONG code, BOOL setFilter, const std::function<void()>& fill) {
    if (setFilter) {
        CloseIfOpen();
        SetFilter(CodeFilter(code));
        if (!OpenTable(TRUE)) return -2;
    }
    int result = -1;
    if (IsOpen() && !IsBOF() && !IsEOF()) {
        try {
            Edit();
            fill();
            // Nothing changed is still a good write.
            Update();
            result = 1;
        } catch (const CDBException& e) {
            m_lastError = e.m_strError;
            try {
                // CancelUpdate ends the pending edit so the set can be used again; a failure there
                // is ignored, and the result stays 0.
                CancelUpdate();
            } catch (const CDBException&) {
            }
            result = 0;
        }
    }
    // Only a set that this call opened is closed, so with setFilter 0 the caller's position is
    // kept.
    if (setFilter) CloseIfOpen();
    return result;
}

} // namespace trelvo
