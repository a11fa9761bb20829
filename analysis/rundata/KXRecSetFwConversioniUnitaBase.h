#pragma once
// Record set on FW_CONVERSIONI_UNITABASE: linear conversions between base units.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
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

    LONG m_CONTATORE = 0;
    LONG m_CODE_CONVERSIONE = 0;
    BYTE m_CODE_UNITAMIS_BASE_IN = 0;
    BYTE m_CODE_UNITAMIS_BASE_OUT = 0;
    float m_COEFF_A1 = 0.0f;
    float m_COEFF_A0 = 0.0f;

    // The SELECT text every query opens with.
    const std::string m_strSelect;
};

} // namespace trelvo
