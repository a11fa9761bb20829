#pragma once
// Record set on FW_SENSORI: one row per sensor definition (the first 28
// columns; the download program's ORDINE_LOGICO is not bound).
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwSensori : public CKXNewRecSet {
public:
    explicit CKXRecSetFwSensori(CDatabase* pDatabase);
    ~CKXRecSetFwSensori() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryBySensorCode(int sensorCode);
    int QueryByLoggerCategory(int loggerCategory);
    int GetRow(tagFW_SENSORE& row) const;
    int GetConversionRow(tagFW_SENSORE_CONV& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(FwSensori)

    const std::string m_strSelect;
};

} // namespace trelvo
