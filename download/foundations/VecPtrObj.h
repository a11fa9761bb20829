#pragma once
// A vector of value-object pointers, each with a payload word (for example
// the grid row a sort key belongs to), and a current index. The grids sort
// their rows with it. It does not own the objects.
#include <vector>

#include "download/foundations/ValueObj_Zkt.h"
#include "platform/WinTypes.h"

namespace scarvon {

struct VecPtrItem {
    BaseObj_Zkt* pObj = nullptr;
    LONG nData = 0;
};

class VecPtrObj {
public:
    VecPtrObj() = default;
    virtual ~VecPtrObj() = default;

    // The item at index (it becomes current); a null item out of range.
    virtual VecPtrItem& GetAt(VecPtrItem& out, LONG index);
    virtual VecPtrItem& First(VecPtrItem& out);
    // The current index moves on by one (also past the end), then GetAt.
    virtual VecPtrItem& Next(VecPtrItem& out);
    // Appends; the new item is current; gives its index.
    virtual LONG PushBack(BaseObj_Zkt* obj, LONG data);
    // In front of index (0 <= index < count) or appended (index = count).
    virtual bool InsertAt(LONG index, BaseObj_Zkt* obj, LONG data);
    virtual bool SetAt(LONG index, BaseObj_Zkt* obj, LONG data);
    // The first item with this object and payload; the search moves the current index.
    virtual bool Find(BaseObj_Zkt* obj, LONG data, LONG& index);
    // 0 <= index < count; a valid index becomes current.
    virtual bool IsValidIndex(LONG index);
    virtual bool RemoveAt(LONG index);
    virtual bool Remove(BaseObj_Zkt* obj, LONG data);
    virtual void RemoveAll();
    virtual LONG GetCount() const { return static_cast<LONG>(m_items.size()); }
    // Stable insertion sort by the objects: ascending puts the smallest
    // first (IsGreater), descending the greatest (IsLess); equal objects, and
    // objects of other types, keep their order. The current index becomes 0.
    virtual void Sort(bool ascending);

    LONG m_nCurrent = 0;

private:
    std::vector<VecPtrItem> m_items;
};

} // namespace scarvon
