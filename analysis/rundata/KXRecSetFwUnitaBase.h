#pragma once
// Record set on FW_UNITABASE: the physical base units.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwUnitaBase : public CKXNewRecSet {
public:
    explicit CKXRecSetFwUnitaBase(CDatabase* pDatabase);
    ~CKXRecSetFwUnitaBase() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryByCode(BYTE baseUnitCode);
    int GetRow(tagFW_UNITA_BASE& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(FwUnitaBase)

    const std::string m_strSelect;
};

} // namespace trelvo
