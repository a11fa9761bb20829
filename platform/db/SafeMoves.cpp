/*
 * Moves a record set only after checking that it is open and that its BOF and EOF marks allow the
 * move, so a move the record set would reject as already past an end is refused without being
 * tried. A CDBException raised by the move itself gives 0 and, when asked, its error text.
 */
#include "platform/db/SafeMoves.h"

#include "platform/db/DBException.h"

namespace platform {

namespace {

bool SafeMoveRefused(const CRecordset& rs, SafeMove move, SafeMoveGuard guard) {
    const bool empty = rs.IsBOF() && rs.IsEOF();
    switch (move) {
    case SafeMove::First:
        // With EmptyResult, MoveFirst from the end mark still runs unless both marks are set; with
        // PositionMarks the beginning mark alone refuses it.
        return guard == SafeMoveGuard::EmptyResult ? empty : rs.IsBOF() != FALSE;
    case SafeMove::Last:
        return guard == SafeMoveGuard::EmptyResult ? empty : rs.IsEOF() != FALSE;
    case SafeMove::Next:
        return rs.IsEOF() != FALSE;
    case SafeMove::Prev:
        return rs.IsBOF() != FALSE;
    }
    return true;
}

} // namespace

int SafeMoveRecordset(CRecordset& rs, SafeMove move, SafeMoveGuard guard, std::string* failure) {
    try {
        if (!rs.IsOpen() || SafeMoveRefused(rs, move, guard)) return 0;
        switch (move) {
        case SafeMove::First:
            rs.MoveFirst();
            break;
        case SafeMove::Next:
            rs.MoveNext();
            break;
        case SafeMove::Prev:
            rs.MovePrev();
            break;
        case SafeMove::Last:
            rs.MoveLast();
            break;
        }
        return 1;
    } catch (const CDBException& e) {
        if (failure) *failure = e.m_strError;
        return 0;
    }
}

} // namespace platform
