/*
 * Record set on FW_CONVERSIONI_UNITABASE. The constructor builds the SELECT text once from the
 * shared column list. Each query reopens the record set with that text and a filter, and GetRow
 * copies the bound members of the current row into a plain row.
 */
#include "analysis/rundata/KXRecSetFwConversioniUnitaBase.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetFwConversioniUnitaBase::CKXRecSetFwConversioniUnitaBase(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[FW_CONVERSIONI_UNITABASE]")) {
    // The field count comes from the same list as the exchange, so the two agree.
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetFwConversioniUnitaBase::~CKXRecSetFwConversioniUnitaBase() = default;

std::string CKXRecSetFwConversioniUnitaBase::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetFwConversioniUnitaBase::GetDefaultSQL() {
    return "[FW_CONVERSIONI_UNITABASE]";
}

void CKXRecSetFwConversioniUnitaBase::DoFieldExchange(CFieldExchange* pFX) {
    // Every column is exchanged as an output column.
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetFwConversioniUnitaBase::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwConversioniUnitaBase::QueryByUnits(BYTE baseUnitIn, BYTE baseUnitOut) {
    // The bytes are cast to unsigned so they print as numbers. For example, 3 and 5 give
    // "CODE_UNITAMIS_BASE_IN =3 AND CODE_UNITAMIS_BASE_OUT =5".
    return RunConfigQuery(*this, m_strSelect,
                          platform::Format("CODE_UNITAMIS_BASE_IN =%u AND CODE_UNITAMIS_BASE_OUT =%u",
                                           static_cast<unsigned>(baseUnitIn),
                                           static_cast<unsigned>(baseUnitOut)),
                          "");
}

// Copies whatever the bound members hold, which is the current row only after a query has opened
// on one.
int CKXRecSetFwConversioniUnitaBase::GetRow(tagFW_CONV_UNITA& row) const {
    row.CODE_CONVERSIONE = m_CODE_CONVERSIONE;
    row.CODE_UNITAMIS_BASE_IN = m_CODE_UNITAMIS_BASE_IN;
    row.CODE_UNITAMIS_BASE_OUT = m_CODE_UNITAMIS_BASE_OUT;
    row.COEFF_A1 = m_COEFF_A1;
    row.COEFF_A0 = m_COEFF_A0;
    return 1;
}

} // namespace trelvo
