/*
 * Owning maps of table records: AddRecord takes records keyed by GetKey, and the look-ups read
 * through GetItems without moving the cursor.
 */
#include "download/foundations/XMapStructRec.h"

namespace scarvon {

bool XMapStructRec::AddRecord(std::unique_ptr<CStructRec>& rec) {
    if (!rec) return false;
    const LONG key = rec->GetKey();
    // A duplicate key returns false before release, so the caller's unique_ptr still owns and
    // frees the rejected record.
    if (HoldsValue(key)) return false;
    Add(key, rec.get());
    rec.release();
    return true;
}

void XMapStructRec::DeleteAll() {
    for (auto& [key, value] : m_mapItems)
        delete static_cast<CStructRec*>(value);
    Clear();
}

const CStructRec* XMapStructRec::FindRecord(LONG key) const {
    auto it = GetItems().find(key);
    return it == GetItems().end() ? nullptr : static_cast<const CStructRec*>(it->second);
}

void XMapStructRec::ForEachRecord(const std::function<void(const CStructRec&)>& visit) const {
    for (const auto& [key, value] : GetItems())
        if (value) visit(*static_cast<const CStructRec*>(value));
}

} // namespace scarvon
