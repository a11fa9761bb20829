/*
 * Keeps an ordered std::map of keys to untyped pointers plus a cursor iterator. Every cursor move
 * ends in Current, which copies the entry under the cursor into the single pair object the map
 * hands out.
 */
#include "download/foundations/XMap_Zkt.h"

#include <climits>

namespace scarvon {

XMapPair_Zkt* XMap_Zkt::Current() {
    if (m_itCursor != m_mapItems.end()) {
        m_pairCurrent.key = m_itCursor->first;
        m_pairCurrent.value = m_itCursor->second;
    } else {
        // At the end the pair resets to key 0 and a null value.
        m_pairCurrent = XMapPair_Zkt{};
    }
    return &m_pairCurrent;
}

XMapPair_Zkt* XMap_Zkt::First() {
    m_itCursor = m_mapItems.begin();
    return Current();
}

XMapPair_Zkt* XMap_Zkt::Last() {
    if (m_mapItems.empty()) {
        m_itCursor = m_mapItems.end();
        return Current();
    }
    // Goes through Find so the cursor lands on the highest key.
    return Find(m_mapItems.rbegin()->first);
}

XMapPair_Zkt* XMap_Zkt::Next() {
    if (m_bRestart) {
        m_bRestart = 0;
        return First();
    }
    if (m_itCursor != m_mapItems.end()) ++m_itCursor;
    return Current();
}

XMapPair_Zkt* XMap_Zkt::Prev() {
    // On an empty map, begin equals end, so the cursor stays at the end.
    if (m_itCursor == m_mapItems.begin())
        m_itCursor = m_mapItems.end();
    else
        --m_itCursor;
    return Current();
}

XMapPair_Zkt* XMap_Zkt::Find(LONG key) {
    m_itCursor = m_mapItems.find(key);
    return Current();
}

void XMap_Zkt::Add(LONG key, void* value) {
    Find(key);
    // A key present with a null value is overwritten; only a non-null value blocks Add.
    if (m_itCursor != m_mapItems.end() && m_itCursor->second != nullptr) return;
    m_mapItems[key] = value;
    if (key > m_nMaxKey) m_nMaxKey = key;
}

int XMap_Zkt::Remove(LONG key) {
    auto it = m_mapItems.find(key);
    if (it == m_mapItems.end()) return 0;
    if (it == m_itCursor) m_itCursor = m_mapItems.end();
    m_mapItems.erase(it);
    return 1;
}

void** XMap_Zkt::Append(void* value) {
    // After Add(5) and Add(3) the mark is 5, so Append stores under 6; after Clear the next Append
    // uses 1.
    if (m_nMaxKey == INT_MAX) return nullptr;
    ++m_nMaxKey;
    void*& slot = m_mapItems[m_nMaxKey];
    slot = value;
    return &slot;
}

void XMap_Zkt::Clear() {
    m_mapItems.clear();
    m_itCursor = m_mapItems.end();
    m_pairCurrent = XMapPair_Zkt{};
    m_nMaxKey = 0;
    m_bRestart = 0;
}

bool XMap_Zkt::HoldsValue(LONG key) const {
    auto it = m_mapItems.find(key);
    return it != m_mapItems.end() && it->second != nullptr;
}

} // namespace scarvon
