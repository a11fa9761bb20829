#pragma once
// Record set on SET_SENSORI: named sets of up to 50 sensor codes.
#include <array>
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetSetSensori : public CKXNewRecSet {
public:
    explicit CKXRecSetSetSensori(CDatabase* pDatabase);
    ~CKXRecSetSetSensori() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryBySetId(unsigned setId);
    int GetRow(tagSET_SENSORI& row) const;

    LONG m_CONTATORE = 0;
    LONG m_ID_SET_SENSORI = 0;
    std::string m_DESCRIZIONE_SET;
    std::array<LONG, kSetSensorCount> m_SENSORE{}; // SENSORE_01 .. SENSORE_50

    const std::string m_strSelect;
};

} // namespace trelvo
