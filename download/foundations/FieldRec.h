#pragma once
// The column list of one table: how many columns, their names and SQL type
// codes in order, and the name of the key column. Each table's list points
// at process-wide arrays made once.
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

class CFieldRec {
public:
    CFieldRec(int count, const std::string* names, const short* types, const std::string* keyName)
        : m_nCount(count), m_pNames(names), m_pTypes(types), m_pKeyName(keyName) {}
    virtual ~CFieldRec() = default;

    virtual int GetCount() const { return m_nCount; }
    // The name of column index; empty outside 0..count-1.
    virtual std::string GetName(int index) const {
        return index >= 0 && index < m_nCount && m_pNames ? m_pNames[index] : std::string();
    }
    // The SQL type code of column index; 0 outside 0..count-1.
    virtual short GetType(int index) const {
        return index >= 0 && index < m_nCount && m_pTypes ? m_pTypes[index] : 0;
    }
    virtual std::string GetKeyName() const { return m_pKeyName ? *m_pKeyName : std::string(); }

protected:
    int m_nCount;
    const std::string* m_pNames;
    const short* m_pTypes;
    const std::string* m_pKeyName;
};

} // namespace scarvon
