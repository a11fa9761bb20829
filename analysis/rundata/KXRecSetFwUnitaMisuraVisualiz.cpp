#include "analysis/rundata/KXRecSetFwUnitaMisuraVisualiz.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetFwUnitaMisuraVisualiz::CKXRecSetFwUnitaMisuraVisualiz(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase),
      m_strSelect(
          BuildConfigSelect({"CONTATORE", "CODICE_UNITA_VISUALIZZATA", "NOME_CODICE_UNITA_VISUALIZZ",
                             "CODE_UNITAMISURA_BASE", "NUM_DECIMALI", "STRINGA_FORMATO", "DESCRIZIONE"},
                            "[FW_UNITAMISURA_VISUALIZ]")) {
    m_nFields = 7;
}

CKXRecSetFwUnitaMisuraVisualiz::~CKXRecSetFwUnitaMisuraVisualiz() = default;

std::string CKXRecSetFwUnitaMisuraVisualiz::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetFwUnitaMisuraVisualiz::GetDefaultSQL() {
    return "[FW_UNITAMISURA_VISUALIZ]";
}

void CKXRecSetFwUnitaMisuraVisualiz::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[CONTATORE]", m_CONTATORE);
    RFX_Long(pFX, "[CODICE_UNITA_VISUALIZZATA]", m_CODICE_UNITA_VISUALIZZATA);
    RFX_Text(pFX, "[NOME_CODICE_UNITA_VISUALIZZ]", m_NOME_CODICE_UNITA_VISUALIZZ, 255, SQL_VARCHAR);
    RFX_Byte(pFX, "[CODE_UNITAMISURA_BASE]", m_CODE_UNITAMISURA_BASE);
    RFX_Byte(pFX, "[NUM_DECIMALI]", m_NUM_DECIMALI);
    RFX_Text(pFX, "[STRINGA_FORMATO]", m_STRINGA_FORMATO, 255, SQL_VARCHAR);
    RFX_Text(pFX, "[DESCRIZIONE]", m_DESCRIZIONE, 255, SQL_VARCHAR);
}

int CKXRecSetFwUnitaMisuraVisualiz::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwUnitaMisuraVisualiz::QueryByCode(LONG displayUnitCode) {
    return RunConfigQuery(
        *this, m_strSelect,
        platform::Format("CODICE_UNITA_VISUALIZZATA = %d", static_cast<int>(displayUnitCode)), "");
}

int CKXRecSetFwUnitaMisuraVisualiz::GetRow(tagFW_UNITA_VISUALIZ& row) const {
    row.CODICE_UNITA_VISUALIZZATA = m_CODICE_UNITA_VISUALIZZATA;
    row.NOME_CODICE_UNITA_VISUALIZZ = m_NOME_CODICE_UNITA_VISUALIZZ;
    row.CODE_UNITAMISURA_BASE = m_CODE_UNITAMISURA_BASE;
    row.NUM_DECIMALI = m_NUM_DECIMALI;
    row.STRINGA_FORMATO = m_STRINGA_FORMATO;
    row.DESCRIZIONE = m_DESCRIZIONE;
    return 1;
}

} // namespace trelvo
