/*
 * Reads the display units from FW_UNITAMISURA_VISUALIZ. The constructor builds the SELECT text and
 * the field count from one list of bound column names. QueryAll and QueryByCode run that text
 * through RunConfigQuery, with no filter or with a code filter. GetRow then copies the six members
 * of the current row into a plain row.
 */
#include "analysis/rundata/KXRecSetFwUnitaMisuraVisualiz.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetFwUnitaMisuraVisualiz::CKXRecSetFwUnitaMisuraVisualiz(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[FW_UNITAMISURA_VISUALIZ]")) {
    // The field count is taken from the same name list as the SELECT text, so each selected column
    // has a bound member.
    m_nFields = static_cast<UINT>(ColumnNames().size());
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
    ExchangeColumns(pFX);
}

int CKXRecSetFwUnitaMisuraVisualiz::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwUnitaMisuraVisualiz::QueryByCode(LONG displayUnitCode) {
    return RunConfigQuery(
        *this, m_strSelect,
        platform::Format("CODICE_UNITA_VISUALIZZATA = %d", static_cast<int>(displayUnitCode)), "");
}

// Always gives 1. The values come from whichever row the last query or move left current.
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
