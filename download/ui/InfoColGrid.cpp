/*
 * Gives the column chooser's record its byte form and its ordering. Both comparisons go by column
 * number and are false against any object whose type id is not CInfoColGrid's.
 */
#include "download/ui/InfoColGrid.h"

#include "platform/ByteOrder.h"

namespace scarvon {

namespace {

const CInfoColGrid* AsColumn(const BaseObj_Zkt& other) {
    if (other.GetTypeId().GetValue() != CInfoColGrid::kTypeId) return nullptr;
    return dynamic_cast<const CInfoColGrid*>(&other);
}

} // namespace

BufferObj_Zkt CInfoColGrid::ToBuffer() const {
    BYTE b[4];
    // Little-endian, so column 16 becomes the bytes 10 00 00 00.
    platform::le::PutU32(b, 0, static_cast<std::uint32_t>(m_nColumn));
    return BufferObj_Zkt(b, IntObj_Zkt(4));
}

BoolObj_Zkt CInfoColGrid::IsGreater(const BaseObj_Zkt& other) const {
    const CInfoColGrid* o = AsColumn(other);
    return BoolObj_Zkt::FromFlag(o && m_nColumn > o->m_nColumn);
}

BoolObj_Zkt CInfoColGrid::IsLess(const BaseObj_Zkt& other) const {
    const CInfoColGrid* o = AsColumn(other);
    return BoolObj_Zkt::FromFlag(o && m_nColumn < o->m_nColumn);
}

} // namespace scarvon
