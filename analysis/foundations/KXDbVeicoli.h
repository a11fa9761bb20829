/*
 * Instantiates the lookup record-set template for vehicle rows with their CODICE_VEICOLO and
 * NOME_VEICOLO members, on kTabVeicoli, with the table's bracketed name as its SQL.
 */
#pragma once
// Record set of TAB_VEICOLI, the vehicles.
#include "analysis/foundations/KXDbLookupTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbVeicoli
    : public CKXDbLookupTableT<tagVEICOLO_DB, &tagVEICOLO_DB::CODICE_VEICOLO, &tagVEICOLO_DB::NOME_VEICOLO> {
public:
    explicit CKXDbVeicoli(CDatabase* pDatabase) : CKXDbLookupTableT(pDatabase, kTabVeicoli) {}
    std::string GetDefaultSQL() override { return Bracketed(Table().name); }
};

} // namespace trelvo
