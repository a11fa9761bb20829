#include "analysis/rundata/KXRecSetSetUnitaMisuraVisualiz.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

CKXRecSetSetUnitaMisuraVisualiz::CKXRecSetSetUnitaMisuraVisualiz(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase),
      m_strSelect(BuildConfigSelect({"CONTATORE", "ID_SET_UNITA", "DESCRIZIONE_SET", "UNITA_01", "UNITA_02",
                                     "UNITA_03", "UNITA_04", "UNITA_05", "UNITA_06", "UNITA_07", "UNITA_08",
                                     "UNITA_09", "UNITA_10"},
                                    "[SET_UNITAMISURA_VISUALIZ]")) {
    m_nFields = 3 + kSetUnitCount;
}

CKXRecSetSetUnitaMisuraVisualiz::~CKXRecSetSetUnitaMisuraVisualiz() = default;

std::string CKXRecSetSetUnitaMisuraVisualiz::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetSetUnitaMisuraVisualiz::GetDefaultSQL() {
    return "[SET_UNITAMISURA_VISUALIZ]";
}

void CKXRecSetSetUnitaMisuraVisualiz::DoFieldExchange(CFieldExchange* pFX) {
    static const char* const kUnitColumns[kSetUnitCount] = {
        "[UNITA_01]", "[UNITA_02]", "[UNITA_03]", "[UNITA_04]", "[UNITA_05]",
        "[UNITA_06]", "[UNITA_07]", "[UNITA_08]", "[UNITA_09]", "[UNITA_10]"};
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, "[CONTATORE]", m_CONTATORE);
    RFX_Long(pFX, "[ID_SET_UNITA]", m_ID_SET_UNITA);
    RFX_Text(pFX, "[DESCRIZIONE_SET]", m_DESCRIZIONE_SET, 255, SQL_VARCHAR);
    for (int i = 0; i < kSetUnitCount; ++i)
        RFX_Long(pFX, kUnitColumns[i], m_UNITA[i]);
}

int CKXRecSetSetUnitaMisuraVisualiz::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetSetUnitaMisuraVisualiz::QueryBySetId(LONG setId) {
    return RunConfigQuery(*this, m_strSelect, platform::Format(" ID_SET_UNITA = %d", static_cast<int>(setId)),
                          "");
}

int CKXRecSetSetUnitaMisuraVisualiz::GetRow(tagSET_UNITA& row) const {
    row.ID_SET_UNITA = m_ID_SET_UNITA;
    row.DESCRIZIONE_SET = m_DESCRIZIONE_SET;
    row.UNITA = m_UNITA;
    return 1;
}

} // namespace trelvo
