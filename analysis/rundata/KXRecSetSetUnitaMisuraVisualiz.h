#pragma once
// Record set on SET_UNITAMISURA_VISUALIZ: named sets of up to 10 display units
// (the download program's ETICHETTA_LOGGER column is not bound).
#include <array>
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetSetUnitaMisuraVisualiz : public CKXNewRecSet {
public:
    explicit CKXRecSetSetUnitaMisuraVisualiz(CDatabase* pDatabase);
    ~CKXRecSetSetUnitaMisuraVisualiz() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryBySetId(LONG setId);
    int GetRow(tagSET_UNITA& row) const;

    LONG m_CONTATORE = 0;
    LONG m_ID_SET_UNITA = 0;
    std::string m_DESCRIZIONE_SET;
    std::array<LONG, kSetUnitCount> m_UNITA{}; // UNITA_01 .. UNITA_10

    const std::string m_strSelect;
};

} // namespace trelvo
