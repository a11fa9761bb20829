#pragma once
// Record set on FW_CONVERSIONI_UNITABASE: linear conversions between base units.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwConversioniUnitaBase : public CKXNewRecSet {
public:
    explicit CKXRecSetFwConversioniUnitaBase(CDatabase* pDatabase);
    ~CKXRecSetFwConversioniUnitaBase() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    // Queries: nonzero when the record set is open on the rows.
    int QueryAll();
    int QueryByUnits(BYTE baseUnitIn, BYTE baseUnitOut);
    // Copies the current row; gives 1.
    int GetRow(tagFW_CONV_UNITA& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(FwConversioniUnitaBase)

    // The SELECT text every query opens with.
    const std::string m_strSelect;
};

} // namespace trelvo
