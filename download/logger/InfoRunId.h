#pragma once
// The key of a logger run in the run map, with its run-list file record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/WinTypes.h"

namespace scarvon {

constexpr std::size_t kInfoRunIdRecordSize = 26;

class CInfoRunId {
public:
    CInfoRunId() = default;
    virtual ~CInfoRunId() = default;

    static constexpr int kTypeId = 9;
    int GetTypeId() const { return kTypeId; }
    int GetBaseTypeId() const { return 1; }
    std::string GetClassName() const { return "CInfoRunId"; }
    int GetVersion() const { return 0x60220; }
    std::vector<BYTE> ToBuffer() const; // the four bytes of the key
    std::string ToString() const { return GetClassName(); }
    BOOL IsGreater(const CInfoRunId& other) const { return m_key > other.m_key; }
    BOOL IsLess(const CInfoRunId& other) const { return m_key < other.m_key; }

    BOOL WriteTo(CFile& file) const;
    // FALSE (unchanged) for other letters or a record cut short.
    BOOL ReadFrom(CFile& file);

    std::int32_t m_key = -1;
    BYTE m_saved = 0;
    std::int32_t m_values[5] = {-1, -1, -1, -1, -1};
};

} // namespace scarvon
