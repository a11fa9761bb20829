#pragma once
// Base of the record sets opened on a connection owned by someone else (the
// language tables, the configuration database). It keeps its own SQL text
// (as a rule "[<table>]"), opens as a dynaset, and wraps opening, moving,
// updating and deleting in guards that turn database and memory failures into
// a result of 0 and, on request, a system-modal message.
#include <exception>
#include <string>

#include "platform/WinTypes.h"
#include "platform/db/Recordset.h"

namespace trelvo {

class CKXNewRecSet : public CRecordset {
public:
    explicit CKXNewRecSet(CDatabase* pDatabase);
    ~CKXNewRecSet() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    // Opens as a dynaset on the SQL text: 1 when open, 0 on failure.
    int OpenRecordset(BOOL showMessage);
    // Writes the edited or added row: 1, or 0 on failure.
    int UpdateRecordset(BOOL showMessage);
    // Deletes the current row and moves to the next: 1, or 0 on failure.
    int DeleteRecordset(BOOL showMessage);
    // 1 when the record set was open and is now closed; 0 when it was not open.
    int CloseIfOpen();

    // Moves that never throw: 1 when moved, 0 when there is nowhere to go or
    // the move failed. First and last refuse only an empty result; next refuses
    // at the end mark, previous at the beginning mark.
    int SafeMoveFirst();
    int SafeMoveNext();
    int SafeMovePrev();
    int SafeMoveLast();

    // True when the result has no rows (beginning and end marks both set).
    bool IsEmpty() const;
    // Number of rows (the record set is left at the end mark); 0 on failure.
    int CountRows();
    // Moves to row n (counted from 1); gives n, or 0 when there is no such row.
    int MoveToRow(WORD n);

    // The SQL text the record set opens with; empty after construction.
    std::string m_strSQL;

    // The connect text of a record set opened without a connection.
    static constexpr const char* kDefaultConnect = "ODBC;DSN=Database di Microsoft Access";

private:
    enum class Operation { open, update, remove };
    void ReportFailure(Operation op, BOOL showMessage, const std::exception_ptr& failure) const;
    std::string DatabaseNameForMessages() const;
};

} // namespace trelvo
