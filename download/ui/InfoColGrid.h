#pragma once
// One column of the run grid as the column chooser sees it: its number, its
// title and whether it is shown; and the map of these records by column.
#include <string>

#include "download/foundations/ValueObj_Zkt.h"
#include "download/foundations/XMap_Zkt.h"

namespace scarvon {

class CInfoColGrid : public BaseObj_Zkt {
public:
    static constexpr LONG kTypeId = 11;
    static constexpr LONG kVersion = 0x60210;

    CInfoColGrid(int column, std::string title, BOOL visible)
        : m_nColumn(column), m_strTitle(std::move(title)), m_bVisible(visible) {}

    IntObj_Zkt GetTypeId() const override { return IntObj_Zkt(kTypeId); }
    IntObj_Zkt GetBaseTypeId() const override { return IntObj_Zkt(1); }
    StringObj_Zkt GetClassName() const override { return StringObj_Zkt("CInfoColGrid"); }
    IntObj_Zkt GetVersion() const override { return IntObj_Zkt(kVersion); }
    BaseObj_Zkt* GetThis() override { return this; }
    BufferObj_Zkt ToBuffer() const override; // the four bytes of the column number
    StringObj_Zkt ToString() const override { return StringObj_Zkt(m_strTitle.c_str()); }
    // By column number; neither greater nor less than an object of another type.
    BoolObj_Zkt IsGreater(const BaseObj_Zkt& other) const override;
    BoolObj_Zkt IsLess(const BaseObj_Zkt& other) const override;
    void Reset() override {}

    int m_nColumn;
    std::string m_strTitle;
    BOOL m_bVisible;
};

// Column records by column number. Ends the map only; the records stay with their owner.
class XMapInfoColGrid : public XMap_Zkt {
public:
    ~XMapInfoColGrid() override = default;
    CInfoColGrid* Get(LONG column) const {
        auto it = m_mapItems.find(column);
        return it == m_mapItems.end() ? nullptr : static_cast<CInfoColGrid*>(it->second);
    }
};

} // namespace scarvon
