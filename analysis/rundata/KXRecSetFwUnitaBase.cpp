#include "analysis/rundata/KXRecSetFwUnitaBase.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetFwUnitaBase::CKXRecSetFwUnitaBase(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase),
      m_strSelect(BuildConfigSelect(
          {"CONTATORE", "CODICE_UNITA_BASE", "ETICHETTA_CODICE_UNITBASE", "STRINGA_UNITAMISURA"},
          "[FW_UNITABASE]")) {
    m_nFields = 4;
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
    RFX_Long(pFX, "[CONTATORE]", m_CONTATORE);
    RFX_Byte(pFX, "[CODICE_UNITA_BASE]", m_CODICE_UNITA_BASE);
    RFX_Text(pFX, "[ETICHETTA_CODICE_UNITBASE]", m_ETICHETTA_CODICE_UNITBASE, 255, SQL_VARCHAR);
    RFX_Text(pFX, "[STRINGA_UNITAMISURA]", m_STRINGA_UNITAMISURA, 255, SQL_VARCHAR);
}

int CKXRecSetFwUnitaBase::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwUnitaBase::QueryByCode(BYTE baseUnitCode) {
    return RunConfigQuery(*this, m_strSelect,
                          platform::Format("CODICE_UNITA_BASE = %u", static_cast<unsigned>(baseUnitCode)),
                          "");
}

int CKXRecSetFwUnitaBase::GetRow(tagFW_UNITA_BASE& row) const {
    row.CODICE_UNITA_BASE = m_CODICE_UNITA_BASE;
    row.ETICHETTA_CODICE_UNITBASE = m_ETICHETTA_CODICE_UNITBASE;
    row.STRINGA_UNITAMISURA = m_STRINGA_UNITAMISURA;
    return 1;
}

} // namespace trelvo
