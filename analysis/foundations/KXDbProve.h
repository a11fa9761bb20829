#pragma once
// Record set of TAB_PROVE, the tests (one row per run file).
#include "analysis/foundations/KXDbTestsTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbProve : public CKXDbTestsTable {
public:
    explicit CKXDbProve(CDatabase* pDatabase);

    std::string GetDefaultSQL() override;

    // Inserts the row with the next CODICE_PROVA (the row's code is not
    // used); -1 when the test name, file name or folder is empty.
    int AddRecord(const tagPROVA_DB& row);
    // Deletes the row with the record's CODICE_PROVA; -1 when there is none.
    int DeleteRecord(const tagPROVA_DB& row);
    // Rewrites the row with the record's CODICE_PROVA (setFilter non-zero) or
    // the current row (setFilter 0).
    int UpdateRecord(const tagPROVA_DB& row, BOOL setFilter);
    // Navigation code (find_code, or a search built from the row record):
    // -5 by NOME_FILE and PATH_FILE (the folder matches whatever separators
    // it was stored with, with or without its trailing one), -6 by NOME_MAPPA,
    // -7 CODICE_PISTA, -8 CODICE_VEICOLO, -9 CODICE_PILOTA, -10
    // CODICE_CAMPIONATO, -11 CODICE_PROVA, -12 CODICE_PISTA and
    // CODICE_CAMPIONATO. filter is the filter text of code 0.
    int FindRecord(tagPROVA_DB* row, int navigation, const char* filter);

private:
    void FillFrom(const tagPROVA_DB& row);
    void CopyTo(tagPROVA_DB& row);
};

} // namespace trelvo
