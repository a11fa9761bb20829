#include "analysis/rundata/KXRecSetSetSensori.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

struct SensorColumnNames {
    std::array<std::string, kSetSensorCount> plain;     // "SENSORE_01"
    std::array<std::string, kSetSensorCount> bracketed; // "[SENSORE_01]"
    SensorColumnNames() {
        for (int i = 0; i < kSetSensorCount; ++i) {
            plain[i] = platform::Format("SENSORE_%02d", i + 1);
            bracketed[i] = "[" + plain[i] + "]";
        }
    }
};

const SensorColumnNames& Names() {
    static const SensorColumnNames names;
    return names;
}

std::string BuildSelect() {
    std::string text = "select CONTATORE, ID_SET_SENSORI, DESCRIZIONE_SET";
    for (const std::string& name : Names().plain)
        text += ", " + name;
    return text + " from [SET_SENSORI]";
}

} // namespace

CKXRecSetSetSensori::CKXRecSetSetSensori(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildSelect()) {
    m_nFields = 3 + kSetSensorCount;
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
    RFX_Long(pFX, "[CONTATORE]", m_CONTATORE);
    RFX_Long(pFX, "[ID_SET_SENSORI]", m_ID_SET_SENSORI);
    RFX_Text(pFX, "[DESCRIZIONE_SET]", m_DESCRIZIONE_SET, 255, SQL_VARCHAR);
    for (int i = 0; i < kSetSensorCount; ++i)
        RFX_Long(pFX, Names().bracketed[i].c_str(), m_SENSORE[i]);
}

int CKXRecSetSetSensori::QueryBySetId(unsigned setId) {
    return RunConfigQuery(*this, m_strSelect, platform::Format("ID_SET_SENSORI = %u", setId), "");
}

int CKXRecSetSetSensori::GetRow(tagSET_SENSORI& row) const {
    row.ID_SET_SENSORI = m_ID_SET_SENSORI;
    row.DESCRIZIONE_SET = m_DESCRIZIONE_SET;
    row.SENSORE = m_SENSORE;
    return 1;
}

} // namespace trelvo
