#pragma once
// Record set on FW_UNITAMISURA_VISUALIZ: the units values are shown in.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwUnitaMisuraVisualiz : public CKXNewRecSet {
public:
    explicit CKXRecSetFwUnitaMisuraVisualiz(CDatabase* pDatabase);
    ~CKXRecSetFwUnitaMisuraVisualiz() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryByCode(LONG displayUnitCode);
    int GetRow(tagFW_UNITA_VISUALIZ& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(FwUnitaMisuraVisualiz)

    const std::string m_strSelect;
};

} // namespace trelvo
