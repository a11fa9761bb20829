#pragma once
// Record set of TAB_RUN, the runs of each test. Binds all 65 columns; the row
// record carries the run-information columns and the three spare texts, and
// the other spare columns keep their stored values.
#include "analysis/foundations/KXDbTestsTable.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CKXDbRun : public CKXDbTestsTable {
public:
    using tagRUN_DB = trelvo::tagRUN_DB;

    explicit CKXDbRun(CDatabase* pDatabase);

    std::string GetDefaultSQL() override;

    // Inserts the row with the next CODICE_RUN (the row's code is not used),
    // handed back in newCode; -1 when the run name is empty.
    int AddRecord(const tagRUN_DB& row, LONG& newCode);
    // Deletes the row with the record's CODICE_RUN; -1 when there is none.
    int DeleteRecord(const tagRUN_DB& row);
    // Rewrites the row with the record's CODICE_RUN (setFilter non-zero) or
    // the current row (setFilter 0).
    int UpdateRecord(const tagRUN_DB& row, BOOL setFilter);
    // Navigation code (find_code, or a search built from the row record):
    // -5 CODICE_PROVA, -6 CODICE_RUN, -7 CODICE_PROVA and NUMERO_RUN.
    // filter is the filter text of code 0.
    int FindRecord(tagRUN_DB* row, int navigation, const char* filter);

private:
    void FillFrom(const tagRUN_DB& row);
    void CopyTo(tagRUN_DB& row);
};

} // namespace trelvo
