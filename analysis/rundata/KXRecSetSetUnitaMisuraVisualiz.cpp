/*
 * Reads named sets of display units from SET_UNITAMISURA_VISUALIZ. The constructor builds the
 * SELECT text and the field count from the bound column names. QueryAll and QueryBySetId run the
 * text with no filter or an ID filter, and GetRow copies the current row, including its array of
 * units.
 */
#include "analysis/rundata/KXRecSetSetUnitaMisuraVisualiz.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

// Fails the build unless the bound UNITA array has exactly kSetUnitCount elements.
static_assert(std::tuple_size_v<decltype(CKXRecSetSetUnitaMisuraVisualiz::m_UNITA)> == kSetUnitCount);

CKXRecSetSetUnitaMisuraVisualiz::CKXRecSetSetUnitaMisuraVisualiz(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[SET_UNITAMISURA_VISUALIZ]")) {
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetSetUnitaMisuraVisualiz::~CKXRecSetSetUnitaMisuraVisualiz() = default;

std::string CKXRecSetSetUnitaMisuraVisualiz::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetSetUnitaMisuraVisualiz::GetDefaultSQL() {
    return "[SET_UNITAMISURA_VISUALIZ]";
}

void CKXRecSetSetUnitaMisuraVisualiz::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetSetUnitaMisuraVisualiz::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetSetUnitaMisuraVisualiz::QueryBySetId(LONG setId) {
    // The LONG is cast to int to match %d: setId 4 gives the ID_SET_UNITA condition "= 4".
    return RunConfigQuery(*this, m_strSelect, platform::Format(" ID_SET_UNITA = %d", static_cast<int>(setId)),
                          "");
}

int CKXRecSetSetUnitaMisuraVisualiz::GetRow(tagSET_UNITA& row) const {
    row.ID_SET_UNITA = m_ID_SET_UNITA;
    row.DESCRIZIONE_SET = m_DESCRIZIONE_SET;
    // The whole bound array is copied in one assignment. Always gives 1.
    row.UNITA = m_UNITA;
    return 1;
}

} // namespace trelvo
