/*
 * Creates the four unit record sets on a database and copies display-unit and conversion rows into
 * caller-sized tables through one shared helper, CopyRows.
 */
#include "analysis/rundata/QirUnitSetCache.h"

#include "analysis/rundata/SensorHelpers.h"

namespace trelvo {

namespace {

// Copies the rows of an open record set into table, at most table.size() of them.
template <class Recordset, class Row>
int CopyRows(Recordset* recordset, std::vector<Row>& table, int& count) {
    // Reset first, so every failure path leaves count at 0.
    count = 0;
    // A null record set (cache built without a database) counts as a failed query.
    if (recordset == nullptr || !recordset->QueryAll()) return kConfigQueryFailed;
    if (!recordset->SafeMoveFirst()) return kConfigOk; // no rows
    // Rows beyond table.size() are not copied; the caller sizes the table.
    while (!recordset->IsEOF() && count < static_cast<int>(table.size())) {
        recordset->GetRow(table[count]);
        ++count;
        // A failed move ends the copy but keeps the rows already read.
        if (!recordset->SafeMoveNext()) break;
    }
    return kConfigOk;
}

} // namespace

CQirUnitSetCache::CQirUnitSetCache(CDatabase* pDatabase) {
    if (pDatabase == nullptr) return;
    m_unitSets = std::make_unique<CKXRecSetSetUnitaMisuraVisualiz>(pDatabase);
    m_baseUnits = std::make_unique<CKXRecSetFwUnitaBase>(pDatabase);
    m_displayUnits = std::make_unique<CKXRecSetFwUnitaMisuraVisualiz>(pDatabase);
    m_conversions = std::make_unique<CKXRecSetFwConversioniUnitaBase>(pDatabase);
}

CQirUnitSetCache::~CQirUnitSetCache() = default;

int CQirUnitSetCache::LoadDisplayUnits(std::vector<tagFW_UNITA_VISUALIZ>& table, int& count) {
    return CopyRows(m_displayUnits.get(), table, count);
}

int CQirUnitSetCache::LoadConversions(std::vector<tagFW_CONV_UNITA>& table, int& count) {
    return CopyRows(m_conversions.get(), table, count);
}

} // namespace trelvo
