#pragma once
// Record set on SET_SENSORI: named sets of up to 50 sensor codes.
#include <array>
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigColumns.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetSetSensori : public CKXNewRecSet {
public:
    explicit CKXRecSetSetSensori(CDatabase* pDatabase);
    ~CKXRecSetSetSensori() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryBySetId(unsigned setId);
    int GetRow(tagSET_SENSORI& row) const;

    // The bound columns: members m_<column>, ColumnNames, ExchangeColumns.
    FENNO_CONFIG_RECORDSET_COLUMNS(SetSensori)

    const std::string m_strSelect;
};

} // namespace trelvo
