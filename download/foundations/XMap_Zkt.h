#pragma once
// The framework's ordered map: 32-bit signed keys to untyped pointers, in
// ascending key order, with a built-in cursor and a copy of the entry under
// it. Every keyed collection of the download program is built on it.
//
// The map does not own its values. Add keeps the first value stored under a
// key (a second Add with the same key is ignored); Append stores under the
// highest key ever added + 1. Operations hand back the map's own current pair,
// valid until the next cursor operation.
#include <cstddef>
#include <map>

#include "platform/WinTypes.h"

namespace scarvon {

struct XMapPair_Zkt {
    LONG key = 0;
    void* value = nullptr;
};

class XMap_Zkt {
public:
    using Items = std::map<LONG, void*>;

    XMap_Zkt() = default;
    virtual ~XMap_Zkt() = default;
    XMap_Zkt(const XMap_Zkt&) = delete;
    XMap_Zkt& operator=(const XMap_Zkt&) = delete;

    // The entry under the cursor; key 0 and value null at the end.
    virtual XMapPair_Zkt* Current();
    // Cursor to the lowest key (the end for an empty map).
    virtual XMapPair_Zkt* First();
    // Cursor to the highest key (the end for an empty map).
    virtual XMapPair_Zkt* Last();
    // With the restart flag set: clears it and gives First. Otherwise one
    // entry forward; after the last entry (and at the end) the cursor stands
    // at the end.
    virtual XMapPair_Zkt* Next();
    // One entry back: from the end to the last entry; from the first entry to the end.
    virtual XMapPair_Zkt* Prev();
    // Cursor to the entry with exactly that key, or to the end.
    virtual XMapPair_Zkt* Find(LONG key);
    // Stores value under key unless the key already holds a non-null value
    // (the first value stays; the new one is neither stored nor freed).
    // Raises the highest-key mark. The cursor stays where Find put it.
    virtual void Add(LONG key, void* value);
    // Removes the entry; 1 when there was one, else 0. A cursor on it goes to the end.
    virtual int Remove(LONG key);
    // Stores value under the highest key ever added + 1 and gives the address
    // of the stored value; null (nothing stored) when no key is left.
    virtual void** Append(void* value);

    // Removes every entry (values not freed), resets the cursor, the current
    // pair, the highest-key mark and the restart flag.
    void Clear();
    std::size_t GetCount() const { return m_mapItems.size(); }
    // The entries for a read-only walk that leaves the cursor alone.
    const Items& GetItems() const { return m_mapItems; }
    LONG GetMaxKey() const { return m_nMaxKey; }
    // True when Add would keep an existing value under key.
    bool HoldsValue(LONG key) const;

    BYTE m_bRestart = 0;

protected:
    Items m_mapItems;
    LONG m_nMaxKey = 0;
    XMapPair_Zkt m_pairCurrent;
    Items::iterator m_itCursor = m_mapItems.end();
};

} // namespace scarvon
