#pragma once
// The key of a logger run in the run map, with its run-list file record.
#include <cstddef>
#include <cstdint>

#include "download/foundations/ValueObj_Zkt.h"
#include "platform/File.h"
#include "platform/WinTypes.h"

namespace scarvon {

constexpr std::size_t kInfoRunIdRecordSize = 26;

class CInfoRunId : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 9;
    static constexpr LONG kVersion = 0x60220;

    CInfoRunId() = default;
    ~CInfoRunId() override = default;
    CInfoRunId(const CInfoRunId&) = default;
    CInfoRunId& operator=(const CInfoRunId&) = default;

    // Value-object identity.
    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override { return StringObj_Zkt("CInfoRunId"); }
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // the four bytes of the key
    StringObj_Zkt ToString() const override { return GetClassName(); }
    // Ordered by key; neither greater nor less than an object of another type.
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    BOOL WriteTo(CFile& file) const;
    // FALSE (unchanged) for other letters or a record cut short.
    BOOL ReadFrom(CFile& file);

    std::int32_t m_key = -1;
    BYTE m_saved = 0;
    std::int32_t m_values[5] = {-1, -1, -1, -1, -1};
};

} // namespace scarvon
