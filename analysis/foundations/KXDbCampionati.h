/*
 * Record set of the championships lookup table, binding tagCAMPIONATO_DB's code and name members
 * to the generic lookup operations, with the inherited default SQL.
 */
#pragma once
// Record set of TAB_CAMPIONATI, the championships.
#include "analysis/foundations/KXDbLookupTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbCampionati : public CKXDbLookupTableT<tagCAMPIONATO_DB, &tagCAMPIONATO_DB::CODICE_CAMPIONATO,
                                                 &tagCAMPIONATO_DB::NOME_CAMPIONATO> {
public:
    explicit CKXDbCampionati(CDatabase* pDatabase) : CKXDbLookupTableT(pDatabase, kTabCampionati) {}
};

} // namespace trelvo
