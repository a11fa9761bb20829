#pragma once
// The four unit record sets of the configuration database (display-unit sets,
// base units, display units, base-unit conversions) and the loaders that copy
// display units and conversions into the sensor cache's arrays.
#include <memory>
#include <vector>

#include "analysis/rundata/ConfigRows.h"
#include "analysis/rundata/KXRecSetFwConversioniUnitaBase.h"
#include "analysis/rundata/KXRecSetFwUnitaBase.h"
#include "analysis/rundata/KXRecSetFwUnitaMisuraVisualiz.h"
#include "analysis/rundata/KXRecSetSetUnitaMisuraVisualiz.h"

class CDatabase;

namespace trelvo {

class CQirUnitSetCache {
public:
    // Creates the four record sets on the database; with none they stay null.
    explicit CQirUnitSetCache(CDatabase* pDatabase);
    ~CQirUnitSetCache();
    CQirUnitSetCache(const CQirUnitSetCache&) = delete;
    CQirUnitSetCache& operator=(const CQirUnitSetCache&) = delete;

    // Copy every row (at most table.size(), in the database's order) into
    // table and set count. 1 when loaded; 300 when the record set cannot be
    // opened (count 0).
    int LoadDisplayUnits(std::vector<tagFW_UNITA_VISUALIZ>& table, int& count);
    int LoadConversions(std::vector<tagFW_CONV_UNITA>& table, int& count);

    CKXRecSetSetUnitaMisuraVisualiz* UnitSets() { return m_unitSets.get(); }
    CKXRecSetFwUnitaBase* BaseUnits() { return m_baseUnits.get(); }
    CKXRecSetFwUnitaMisuraVisualiz* DisplayUnits() { return m_displayUnits.get(); }
    CKXRecSetFwConversioniUnitaBase* Conversions() { return m_conversions.get(); }

private:
    std::unique_ptr<CKXRecSetSetUnitaMisuraVisualiz> m_unitSets;
    std::unique_ptr<CKXRecSetFwUnitaBase> m_baseUnits;
    std::unique_ptr<CKXRecSetFwUnitaMisuraVisualiz> m_displayUnits;
    std::unique_ptr<CKXRecSetFwConversioniUnitaBase> m_conversions;
};

} // namespace trelvo
