#pragma once
// Record set on FW_UNITABASE: the physical base units.
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwUnitaBase : public CKXNewRecSet {
public:
    explicit CKXRecSetFwUnitaBase(CDatabase* pDatabase);
    ~CKXRecSetFwUnitaBase() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryByCode(BYTE baseUnitCode);
    int GetRow(tagFW_UNITA_BASE& row) const;

    LONG m_CONTATORE = 0;
    BYTE m_CODICE_UNITA_BASE = 0;
    std::string m_ETICHETTA_CODICE_UNITBASE;
    std::string m_STRINGA_UNITAMISURA;

    const std::string m_strSelect;
};

} // namespace trelvo
