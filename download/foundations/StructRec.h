#pragma once
// The value-record base: one row of a table held in memory. Each concrete
// record names its own key column (the column by whose value its table map
// keys it) and reads its integer columns through one typed accessor, so no
// caller ever reinterprets one column as another.
#include "platform/WinTypes.h"

namespace scarvon {

class CStructRec {
public:
    CStructRec() = default;
    virtual ~CStructRec() = default;

    // An operation that does nothing in every record class.
    virtual void Prepare(void* /*unused*/) {}
    // Copies every column value from a record of the same class; the key
    // column stays this record's own and the save flag is not touched. False,
    // with nothing copied, for a record of another class.
    virtual bool Assign(const CStructRec& /*other*/) { return false; }

    // The value of the record's key column (-1 for a bare record).
    virtual LONG GetKey() const { return -1; }
    // The column at position index (0 = first) as a 32-bit integer when it is
    // an integer, byte or yes/no column; -1 for a text or real column and
    // for a position the record does not have.
    virtual LONG GetLongColumn(int /*index*/) const { return -1; }
    LONG GetSecondKey() const { return GetLongColumn(1); }
    LONG GetCode() const { return GetLongColumn(2); }
    LONG GetFourthKey() const { return GetLongColumn(3); }

    // Tested before a record is written back; nothing sets it.
    BOOL m_bSave = 0;

protected:
    // Copies carry the column values only: a copy starts with the save flag
    // clear, and an assignment leaves it as it was.
    CStructRec(const CStructRec&) : m_bSave(0) {}
    CStructRec& operator=(const CStructRec&) { return *this; }
};

} // namespace scarvon
