/*
 * Reads the physical base units from FW_UNITABASE. The constructor builds the SELECT text from the
 * bound column names. QueryAll runs it with no filter, and QueryByCode runs it with a code filter.
 * GetRow then copies the current row's three members into a plain row.
 */
#include "analysis/rundata/KXRecSetFwUnitaBase.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetFwUnitaBase::CKXRecSetFwUnitaBase(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[FW_UNITABASE]")) {
    // The field count comes from the same name list the SELECT text was built from, so the two
    // always agree.
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetFwUnitaBase::~CKXRecSetFwUnitaBase() = default;

std::string CKXRecSetFwUnitaBase::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetFwUnitaBase::GetDefaultSQL() {
    return "[FW_UNITABASE]";
}

void CKXRecSetFwUnitaBase::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetFwUnitaBase::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwUnitaBase::QueryByCode(BYTE baseUnitCode) {
    // The BYTE is widened to unsigned to match %u: code 7 gives "CODICE_UNITA_BASE = 7".
    return RunConfigQuery(*this, m_strSelect,
                          platform::Format("CODICE_UNITA_BASE = %u", static_cast<unsigned>(baseUnitCode)),
                          "");
}

// Always gives 1. It copies the row the last query left current.
int CKXRecSetFwUnitaBase::GetRow(tagFW_UNITA_BASE& row) const {
    row.CODICE_UNITA_BASE = m_CODICE_UNITA_BASE;
    row.ETICHETTA_CODICE_UNITBASE = m_ETICHETTA_CODICE_UNITBASE;
    row.STRINGA_UNITAMISURA = m_STRINGA_UNITAMISURA;
    return 1;
}

} // namespace trelvo
