/*
 * Reads named sensor sets from SET_SENSORI. The constructor builds the SELECT text and the field
 * count from the bound column names. QueryBySetId runs the text with an ID filter, and GetRow
 * copies the current row, including the array of sensor codes.
 */
#include "analysis/rundata/KXRecSetSetSensori.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

// Fails the build unless the bound SENSORE array has exactly kSetSensorCount elements.
static_assert(std::tuple_size_v<decltype(CKXRecSetSetSensori::m_SENSORE)> == kSetSensorCount);

CKXRecSetSetSensori::CKXRecSetSetSensori(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(ColumnNames(), "[SET_SENSORI]")) {
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetSetSensori::~CKXRecSetSetSensori() = default;

std::string CKXRecSetSetSensori::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetSetSensori::GetDefaultSQL() {
    return "[SET_SENSORI]";
}

void CKXRecSetSetSensori::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetSetSensori::QueryBySetId(unsigned setId) {
    // setId 5 gives the filter "ID_SET_SENSORI = 5".
    return RunConfigQuery(*this, m_strSelect, platform::Format("ID_SET_SENSORI = %u", setId), "");
}

int CKXRecSetSetSensori::GetRow(tagSET_SENSORI& row) const {
    row.ID_SET_SENSORI = m_ID_SET_SENSORI;
    row.DESCRIZIONE_SET = m_DESCRIZIONE_SET;
    row.SENSORE = m_SENSORE;
    return 1;
}

} // namespace trelvo
