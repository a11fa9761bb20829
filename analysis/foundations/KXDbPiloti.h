/*
 * Record set of the drivers lookup table, binding tagPILOTA_DB's code and name members; its
 * default SQL is the bracketed table name.
 */
#pragma once
// Record set of TAB_PILOTI, the drivers.
#include "analysis/foundations/KXDbLookupTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbPiloti
    : public CKXDbLookupTableT<tagPILOTA_DB, &tagPILOTA_DB::CODICE_PILOTA, &tagPILOTA_DB::NOME_PILOTA> {
public:
    explicit CKXDbPiloti(CDatabase* pDatabase) : CKXDbLookupTableT(pDatabase, kTabPiloti) {}
    std::string GetDefaultSQL() override { return Bracketed(Table().name); }
};

} // namespace trelvo
