#pragma once
// Record set on SET_UNITAMISURA_VISUALIZ: named sets of up to 10 display units
// (the download program's ETICHETTA_LOGGER column is not bound).
#include <array>
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetSetUnitaMisuraVisualiz : public CKXNewRecSet {
public:
    explicit CKXRecSetSetUnitaMisuraVisualiz(CDatabase* pDatabase);
    ~CKXRecSetSetUnitaMisuraVisualiz() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryBySetId(LONG setId);
    int GetRow(tagSET_UNITA& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(SetUnitaMisuraVisualiz)

    const std::string m_strSelect;
};

} // namespace trelvo
