/*
 * Implements the open, update, delete and move routines that both record-set bases share. Each
 * routine catches the database exception, and Report turns it into a result of 0. When asked, it
 * also shows a system-modal message built by FailureText, and for opens only it remembers the
 * cause. The safe moves pass their failure text to NoteFailure too, which keeps only the first
 * cause until ClearFailure.
 */
#include "download/foundations/RecordSetBase_Zkt.h"

#include <exception>
#include <new>

#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/db/SafeMoves.h"

namespace scarvon {

CRecordSetCommon_Zkt::CRecordSetCommon_Zkt(CDatabase* db) : CRecordset(db) {
    // New record sets default to dynaset, the type OpenRecordset passes to Open.
    m_nDefaultType = dynaset;
}

std::string CRecordSetCommon_Zkt::DatabaseName() const {
    // The database name only feeds the message, so an exception while asking for it gives an empty
    // name instead of escaping from the error path.
    try {
        return m_pDatabase && m_pDatabase->IsOpen() ? m_pDatabase->GetDatabaseName() : std::string();
    } catch (const CDBException&) {
        return {};
    }
}

std::string CRecordSetCommon_Zkt::FailureText(const char* operation, const std::string& name,
                                              const std::string& database,
                                              const std::exception_ptr& failure) {
    const std::string head = platform::Format("ERROR %s recordset %s in QIR Database '%s.mdb'.", operation,
                                              name.c_str(), database.c_str());
    try {
        // Rethrowing the captured failure lets the catch clauses pick the text by its type. A
        // database error adds its return code and error texts, a bad_alloc adds its what() cut to
        // 255 bytes, and anything else adds only the head.
        std::rethrow_exception(failure);
    } catch (const CDBException& e) {
        return head + platform::Format("\nReturn code: %d\n%s\n%s", static_cast<int>(e.m_nRetCode),
                                       e.m_strError.c_str(), e.m_strStateNativeOrigin.c_str());
    } catch (const std::bad_alloc& e) {
        return head + "\n\n" + platform::TruncateUtf8(e.what(), 255);
    } catch (...) {
        return head + "\n\n";
    }
}

void CRecordSetCommon_Zkt::NoteFailure(const std::string& cause) {
    // Only the first cause is kept, and an empty cause becomes a fixed text so that GetFailure is
    // never empty after a failure.
    if (m_strFailure.empty()) m_strFailure = cause.empty() ? std::string("unknown database error") : cause;
}

int CRecordSetCommon_Zkt::Report(const char* operation, BOOL showMessage, const std::exception_ptr& failure) {
    // A read that failed (an open) is kept for the caller; a refused change
    // is told by its own result.
    if (std::string(operation) == "opening") {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            NoteFailure(e.what());
        } catch (...) {
            NoteFailure(std::string());
        }
    }
    if (showMessage)
        AfxMessageBox(FailureText(operation, GetRecordsetName(), DatabaseName(), failure),
                      MB_OK | MB_SYSTEMMODAL);
    return 0;
}

int CRecordSetCommon_Zkt::OpenRecordset(BOOL showMessage) {
    try {
        const std::string statement = GetDefaultSQL();
        // If Open returns false without throwing, the result is 0 with no message and nothing
        // noted.
        return Open(dynaset, statement.c_str(), none) ? 1 : 0;
    } catch (const CDBException&) {
        return Report("opening", showMessage, std::current_exception());
    }
}

int CRecordSetCommon_Zkt::UpdateRecordset(BOOL showMessage, BOOL requery) {
    try {
        Update();
        if (requery) {
            m_strFilter.clear();
            m_strSort.clear();
            m_filterParams.clear();
            // MoveLast runs only when the requery left rows, as moving in an empty result would
            // fail.
            if (Requery() && !IsEOF()) MoveLast();
        }
        return 1;
    } catch (const CDBException&) {
        // The failure is captured before CancelUpdate, which may throw and replace the current
        // exception; a failure of the cancel itself is dropped.
        const std::exception_ptr failure = std::current_exception();
        try {
            CancelUpdate();
        } catch (const CDBException&) {
        }
        return Report("updating", showMessage, failure);
    }
}

int CRecordSetCommon_Zkt::DeleteRecordset(BOOL showMessage) {
    try {
        Delete();
        // A throw from either Delete or the following move is reported as a deleting failure.
        MoveNext();
        return 1;
    } catch (const CDBException&) {
        return Report("deleting", showMessage, std::current_exception());
    }
}

int CRecordSetCommon_Zkt::CloseIfOpen() {
    if (!IsOpen()) return 0;
    Close();
    return 1;
}

// First refuses at the beginning mark and last at the end mark, as an empty
// result has both.
int CRecordSetCommon_Zkt::SafeMoveFirst() {
    std::string failure;
    const int moved = platform::SafeMoveRecordset(*this, platform::SafeMove::First,
                                                  platform::SafeMoveGuard::PositionMarks, &failure);
    // A move with no failure text leaves any earlier noted cause as it was.
    if (!failure.empty()) NoteFailure(failure);
    return moved;
}

int CRecordSetCommon_Zkt::SafeMoveNext() {
    std::string failure;
    const int moved = platform::SafeMoveRecordset(*this, platform::SafeMove::Next,
                                                  platform::SafeMoveGuard::PositionMarks, &failure);
    if (!failure.empty()) NoteFailure(failure);
    return moved;
}

int CRecordSetCommon_Zkt::SafeMoveLast() {
    std::string failure;
    const int moved = platform::SafeMoveRecordset(*this, platform::SafeMove::Last,
                                                  platform::SafeMoveGuard::PositionMarks, &failure);
    if (!failure.empty()) NoteFailure(failure);
    return moved;
}

namespace NS_OldRec020627 {

int CRecordSetBase_Zkt::OpenRecordset(BOOL showMessage) {
    // The name is set before the open so that a failure message carries it.
    SetName();
    return CRecordSetCommon_Zkt::OpenRecordset(showMessage);
}

} // namespace NS_OldRec020627

} // namespace scarvon
