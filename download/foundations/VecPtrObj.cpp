/*
 * Implements the non-owning vector of object pointers with payload words and one current index
 * that most methods move. GetAt is the single read path, used by First, Next and Find, so every
 * read updates the current index. Removal and sorting reset the current index to 0. Sort rebuilds
 * the list by insertion into a fresh vector.
 */
#include "download/foundations/VecPtrObj.h"

namespace scarvon {

VecPtrItem& VecPtrObj::GetAt(VecPtrItem& out, LONG index) {
    // Cleared first, so an out-of-range index gives a null item and leaves the current index as it
    // was.
    out = VecPtrItem{};
    if (index >= 0 && index < GetCount()) {
        m_nCurrent = index;
        out = m_items[static_cast<std::size_t>(index)];
    }
    return out;
}

VecPtrItem& VecPtrObj::First(VecPtrItem& out) {
    return GetAt(out, 0);
}

VecPtrItem& VecPtrObj::Next(VecPtrItem& out) {
    // The index stops at the count. With 3 items and current 2, Next gives index 3 and a null
    // item, and later calls stay at 3.
    if (m_nCurrent < GetCount()) ++m_nCurrent;
    return GetAt(out, m_nCurrent);
}

LONG VecPtrObj::PushBack(BaseObj_Zkt* obj, LONG data) {
    m_items.push_back(VecPtrItem{obj, data});
    m_nCurrent = GetCount() - 1;
    return m_nCurrent;
}

bool VecPtrObj::InsertAt(LONG index, BaseObj_Zkt* obj, LONG data) {
    if (index >= 0 && index < GetCount()) {
        // Inserting inside the list leaves the current index unchanged, while appending makes the
        // new item current.
        m_items.insert(m_items.begin() + index, VecPtrItem{obj, data});
        return true;
    }
    if (index == GetCount()) {
        PushBack(obj, data);
        return true;
    }
    return false;
}

bool VecPtrObj::SetAt(LONG index, BaseObj_Zkt* obj, LONG data) {
    if (index < 0 || index >= GetCount()) return false;
    m_items[static_cast<std::size_t>(index)] = VecPtrItem{obj, data};
    return true;
}

bool VecPtrObj::Find(BaseObj_Zkt* obj, LONG data, LONG& index) {
    VecPtrItem item;
    for (LONG i = 0; i < GetCount(); ++i) {
        // Going through GetAt leaves the current index at the match, or at the last item when
        // nothing matches.
        GetAt(item, i);
        if (item.pObj == obj && item.nData == data) {
            index = i;
            return true;
        }
    }
    return false;
}

bool VecPtrObj::IsValidIndex(LONG index) {
    if (index < 0 || index >= GetCount()) return false;
    m_nCurrent = index;
    return true;
}

bool VecPtrObj::RemoveAt(LONG index) {
    if (!IsValidIndex(index)) return false;
    m_items.erase(m_items.begin() + index);
    m_nCurrent = 0;
    return true;
}

bool VecPtrObj::Remove(BaseObj_Zkt* obj, LONG data) {
    LONG index = 0;
    if (!Find(obj, data, index)) return false;
    m_items.erase(m_items.begin() + index);
    m_nCurrent = 0;
    return true;
}

void VecPtrObj::RemoveAll() {
    m_items.clear();
    m_nCurrent = 0;
}

void VecPtrObj::Sort(bool ascending) {
    std::vector<VecPtrItem> sorted;
    sorted.reserve(m_items.size());
    for (const VecPtrItem& item : m_items) {
        auto at = sorted.begin();
        for (; at != sorted.end(); ++at) {
            // A null object compares as neither greater nor less.
            if (!at->pObj || !item.pObj) continue;
            bool holds =
                ascending ? at->pObj->IsGreater(*item.pObj).IsTrue() : at->pObj->IsLess(*item.pObj).IsTrue();
            // The item goes in front of the first strictly greater one, so it lands after equal
            // ones. Ascending, 5 into [3,5,7] gives [3,5,5new,7].
            if (holds) break;
        }
        sorted.insert(at, item);
    }
    m_items = std::move(sorted);
    m_nCurrent = 0;
}

} // namespace scarvon
