/*
 * Record set of the tracks lookup table, binding tagPISTA_DB's code and name members; its default
 * SQL is the bracketed table name.
 */
#pragma once
// Record set of TAB_PISTE, the tracks.
#include "analysis/foundations/KXDbLookupTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbPiste
    : public CKXDbLookupTableT<tagPISTA_DB, &tagPISTA_DB::CODICE_PISTA, &tagPISTA_DB::NOME_PISTA> {
public:
    explicit CKXDbPiste(CDatabase* pDatabase) : CKXDbLookupTableT(pDatabase, kTabPiste) {}
    std::string GetDefaultSQL() override { return Bracketed(Table().name); }
};

} // namespace trelvo
