#pragma once
// Moves of a record set that never let a database failure out: the move
// helpers both programs' record-set bases give their callers.
#include <string>

#include "platform/db/Recordset.h"

namespace platform {

enum class SafeMove { First, Next, Prev, Last };

// Where the first and last moves refuse, besides a closed record set. Next
// always refuses at the end mark and previous at the beginning mark.
enum class SafeMoveGuard {
    // First and last refuse only an empty result: from either mark the first
    // or the last row is still reached.
    EmptyResult,
    // First refuses at the beginning mark and last at the end mark (an empty
    // result has both marks set).
    PositionMarks,
};

// 1 when the record set moved; 0 without moving when it is closed or the
// guard refuses, and 0 when the move raised a database failure (its error
// text in failure, when given: a row that could not be read is not the end).
int SafeMoveRecordset(CRecordset& rs, SafeMove move, SafeMoveGuard guard, std::string* failure = nullptr);

} // namespace platform
