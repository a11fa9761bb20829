#pragma once
// Record set on FW_UNITAMISURA_VISUALIZ: the units values are shown in.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwUnitaMisuraVisualiz : public CKXNewRecSet {
public:
    explicit CKXRecSetFwUnitaMisuraVisualiz(CDatabase* pDatabase);
    ~CKXRecSetFwUnitaMisuraVisualiz() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryByCode(LONG displayUnitCode);
    int GetRow(tagFW_UNITA_VISUALIZ& row) const;

    LONG m_CONTATORE = 0;
    LONG m_CODICE_UNITA_VISUALIZZATA = 0;
    std::string m_NOME_CODICE_UNITA_VISUALIZZ;
    BYTE m_CODE_UNITAMISURA_BASE = 0;
    BYTE m_NUM_DECIMALI = 0;
    std::string m_STRINGA_FORMATO;
    std::string m_DESCRIZIONE;

    const std::string m_strSelect;
};

} // namespace trelvo
