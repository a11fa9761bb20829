/*
 * Reads and writes the run-list record of a run key: two letters, the format version and five
 * 32-bit values. The key itself orders the objects and forms their buffer, but it is not written
 * to the record, and neither is m_saved.
 */
#include "download/logger/InfoRunId.h"

#include "download/logger/InfoRun.h"
#include "platform/ByteOrder.h"

namespace scarvon {

namespace {

// Loops because Read may return fewer bytes than asked; zero means end of file, and a file
// exception also counts as failure.
bool ReadExactly(CFile& file, BYTE* buffer, UINT count) {
    try {
        UINT total = 0;
        while (total < count) {
            UINT n = file.Read(buffer + total, count - total);
            if (n == 0) return false;
            total += n;
        }
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

// The other object as a run key when it reports this type id (and is one).
const CInfoRunId* AsInfoRunId(const BaseObj_Zkt& other) {
    if (other.GetTypeId().GetValue() != CInfoRunId::kTypeId) return nullptr;
    return dynamic_cast<const CInfoRunId*>(&other);
}

} // namespace

BufferObj_Zkt CInfoRunId::ToBuffer() const {
    BYTE b[4];
    platform::le::PutU32(b, 0, static_cast<std::uint32_t>(m_key));
    return BufferObj_Zkt(b, IntObj_Zkt(4));
}

BoolObj_Zkt CInfoRunId::IsGreater(const BaseObj_Zkt& other) const {
    const CInfoRunId* o = AsInfoRunId(other);
    return BoolObj_Zkt::FromFlag(o && m_key > o->m_key);
}

BoolObj_Zkt CInfoRunId::IsLess(const BaseObj_Zkt& other) const {
    const CInfoRunId* o = AsInfoRunId(other);
    return BoolObj_Zkt::FromFlag(o && m_key < o->m_key);
}

BOOL CInfoRunId::WriteTo(CFile& file) const {
    BYTE r[kInfoRunIdRecordSize] = {};
    r[0] = 'R';
    r[1] = 'I';
    platform::le::PutU32(r, 2, kRunListFormatVersion);
    // The five values sit at offsets 6, 10, 14, 18 and 22, ending at byte 25 of the 26-byte
    // record.
    for (int i = 0; i < 5; ++i)
        platform::le::PutU32(r, 6 + 4 * i, static_cast<std::uint32_t>(m_values[i]));
    try {
        file.Write(r, sizeof r);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CInfoRunId::ReadFrom(CFile& file) {
    BYTE r[kInfoRunIdRecordSize] = {};
    if (!ReadExactly(file, r, 2) || r[0] != 'R' || r[1] != 'I') return FALSE;
    if (!ReadExactly(file, r + 2, 4)) return FALSE;
    // An old version returns TRUE after six bytes with m_values untouched. Otherwise m_values is
    // written only once the whole record has been read.
    if (static_cast<std::uint32_t>(platform::le::I32(r, 2)) <= kRunListOldestUnreadVersion) return TRUE;
    if (!ReadExactly(file, r + 6, kInfoRunIdRecordSize - 6)) return FALSE;
    for (int i = 0; i < 5; ++i)
        m_values[i] = platform::le::I32(r, 6 + 4 * i);
    return TRUE;
}

} // namespace scarvon
