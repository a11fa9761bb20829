#pragma once
// The map of the value records of one table, keyed by each record's key
// value. It owns its records: they go with DeleteAll or with the map.
#include <functional>
#include <memory>

#include "download/foundations/StructRec.h"
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

class XMapStructRec : public XMap_Zkt {
public:
    XMapStructRec() = default;
    ~XMapStructRec() override { DeleteAll(); }

    // Stores the record under its key and takes it; when the key already
    // holds a record, the map keeps that one and rec stays with the caller
    // (false).
    bool AddRecord(std::unique_ptr<CStructRec>& rec);
    // Destroys every record and empties the map.
    void DeleteAll();
    // The record of a pair of this map.
    virtual CStructRec* GetPairValue(const XMapPair_Zkt* pair) const {
        return pair ? static_cast<CStructRec*>(pair->value) : nullptr;
    }
    // The record under key, without moving the cursor; null when absent.
    const CStructRec* FindRecord(LONG key) const;
    // Every record in key order, without moving the cursor.
    void ForEachRecord(const std::function<void(const CStructRec&)>& visit) const;
};

// The map of one table's records of class R, with typed look-ups.
template <class R> class XMapStructRecOf : public XMapStructRec {
public:
    const R* Find(LONG key) const { return static_cast<const R*>(FindRecord(key)); }
    void ForEach(const std::function<void(const R&)>& visit) const {
        ForEachRecord([&](const CStructRec& r) { visit(static_cast<const R&>(r)); });
    }
    // The first record in key order whose look-up column (the record's
    // FindColumn) equals value; null when none does. Leaves the cursor alone.
    const R* FindFirst(LONG value) const requires(R::kHasFindFirst) {
        for (const auto& [key, value_] : GetItems()) {
            const R* rec = static_cast<const R*>(value_);
            if (rec && rec->FindColumn() == value) return rec;
        }
        return nullptr;
    }
};

} // namespace scarvon
