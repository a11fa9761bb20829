/*
 * Implements the guarded record-set base: its SQL text comes from m_strSQL, it binds no columns
 * itself, and each open, update or delete turns a CDBException or bad_alloc into 0, showing a
 * message only on request. ReportFailure receives the captured exception and rethrows it once to
 * choose the layout of the message. Moves are handed to the shared safe-move helper with the
 * empty-result guard, while CountRows and MoveToRow walk from the first row and leave the set
 * where the walk stops.
 */
#include "analysis/foundations/KXNewRecSet.h"

#include <exception>
#include <new>

#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/db/SafeMoves.h"

namespace trelvo {

namespace {

// Follows the order of Operation (open, update, remove); any value past 1 reads as deleting.
const char* OperationVerb(int op) {
    switch (op) {
    case 0:
        return "opening";
    case 1:
        return "updating";
    default:
        return "deleting";
    }
}

} // namespace

CKXNewRecSet::CKXNewRecSet(CDatabase* pDatabase) : CRecordset(pDatabase) {
    m_nDefaultType = dynaset;
}

CKXNewRecSet::~CKXNewRecSet() = default;

std::string CKXNewRecSet::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXNewRecSet::GetDefaultSQL() {
    return m_strSQL;
}

void CKXNewRecSet::DoFieldExchange(CFieldExchange* /*pFX*/) {}

// An empty name is used when there is no connection or the name cannot be read, so a message can
// still be built.
std::string CKXNewRecSet::DatabaseNameForMessages() const {
    try {
        return m_pDatabase ? m_pDatabase->GetDatabaseName() : std::string();
    } catch (const CDBException&) {
        return std::string();
    }
}

void CKXNewRecSet::ReportFailure(Operation op, BOOL showMessage, const std::exception_ptr& failure) const {
    if (!showMessage) return;
    const std::string name = DatabaseNameForMessages();
    const char* verb = OperationVerb(static_cast<int>(op));
    std::string text;
    try {
        // Rethrowing recovers the exception's type; the callers pass only a CDBException or a
        // bad_alloc.
        std::rethrow_exception(failure);
    } catch (const CDBException& e) {
        text = platform::Format("ERROR %s recordset in Qir Database '%s.mdb'.\nReturn code: %d\n%s\n%s", verb,
                                name.c_str(), static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
                                e.m_strStateNativeOrigin.c_str());
    } catch (const std::bad_alloc& e) {
        text = std::string("ERROR ") + verb + " recordset in Qir Database '" + name + ".mdb'.\n\n" +
               platform::TruncateUtf8(e.what(), CTrelvoGlobals::kExceptionMessageMax);
    }
    AfxMessageBox(text, MB_SYSTEMMODAL);
}

int CKXNewRecSet::OpenRecordset(BOOL showMessage) {
    try {
        // An empty SQL text is passed as null rather than as an empty string.
        Open(dynaset, m_strSQL.empty() ? nullptr : m_strSQL.c_str(), none);
        return 1;
    } catch (const CDBException&) {
        ReportFailure(Operation::open, showMessage, std::current_exception());
        return 0;
    } catch (const std::bad_alloc&) {
        ReportFailure(Operation::open, showMessage, std::current_exception());
        return 0;
    }
}

int CKXNewRecSet::UpdateRecordset(BOOL showMessage) {
    try {
        Update(); // an edit that changed nothing is not a failure
        return 1;
    } catch (const CDBException&) {
        ReportFailure(Operation::update, showMessage, std::current_exception());
        return 0;
    } catch (const std::bad_alloc&) {
        ReportFailure(Operation::update, showMessage, std::current_exception());
        return 0;
    }
}

int CKXNewRecSet::DeleteRecordset(BOOL showMessage) {
    try {
        Delete();
        // MoveNext takes the set off the deleted row; if it fails, the delete also returns 0.
        MoveNext();
        return 1;
    } catch (const CDBException&) {
        ReportFailure(Operation::remove, showMessage, std::current_exception());
        return 0;
    } catch (const std::bad_alloc&) {
        ReportFailure(Operation::remove, showMessage, std::current_exception());
        return 0;
    }
}

// The result reports only whether the set was open, not whether Close succeeded.
int CKXNewRecSet::CloseIfOpen() {
    if (!IsOpen()) return 0;
    try {
        Close();
    } catch (const CDBException&) {
        // Closing releases the statement whatever the driver says.
    }
    return 1;
}

// First and last reach their row from either mark; only an empty result refuses them.
int CKXNewRecSet::SafeMoveFirst() {
    return platform::SafeMoveRecordset(*this, platform::SafeMove::First,
                                       platform::SafeMoveGuard::EmptyResult);
}

int CKXNewRecSet::SafeMoveNext() {
    return platform::SafeMoveRecordset(*this, platform::SafeMove::Next, platform::SafeMoveGuard::EmptyResult);
}

int CKXNewRecSet::SafeMovePrev() {
    return platform::SafeMoveRecordset(*this, platform::SafeMove::Prev, platform::SafeMoveGuard::EmptyResult);
}

int CKXNewRecSet::SafeMoveLast() {
    return platform::SafeMoveRecordset(*this, platform::SafeMove::Last, platform::SafeMoveGuard::EmptyResult);
}

bool CKXNewRecSet::IsEmpty() const {
    return IsBOF() && IsEOF();
}

// E.g. three rows: MoveFirst, then three counts, each followed by a MoveNext, the third reaching
// the end mark, so the result is 3 and the set stays at the end mark.
int CKXNewRecSet::CountRows() {
    try {
        if (!IsOpen() || IsEmpty()) return 0;
        MoveFirst();
        int rows = 0;
        while (!IsEOF()) {
            ++rows;
            MoveNext();
        }
        return rows;
    } catch (const CDBException&) {
        return 0;
    }
}

// E.g. n 3 on a two-row set: MoveFirst, MoveNext to row 2, MoveNext to the end mark, so 0; n 2
// gives 2 with the set on row 2, and n 0 is refused.
int CKXNewRecSet::MoveToRow(WORD n) {
    try {
        if (!IsOpen() || IsEmpty() || n == 0) return 0;
        MoveFirst();
        for (WORD row = 1; row < n; ++row) {
            MoveNext();
            if (IsEOF()) return 0;
        }
        return IsEOF() ? 0 : n;
    } catch (const CDBException&) {
        return 0;
    }
}

} // namespace trelvo
