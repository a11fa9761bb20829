/*
 * Record set of the tests table, mapping tagPROVA_DB to columns through the write and read column
 * visitors and adding, deleting and updating rows by code. FindRecord turns navigation codes -5 to
 * -12 into filter texts, with text values bound as parameters. Navigate then runs the search and
 * copies the row found back into the caller's record.
 */
#include "analysis/foundations/KXDbProve.h"

#include "platform/Text.h"
#include "suite/ProveRowBinding.h"

namespace trelvo {

namespace {

// A folder as the searches compare it: "/" separators, no trailing separator.
std::string FolderKey(const std::string& folder) {
    // For example, "C:\Tests\" becomes "C:/Tests", the same form the -5 filter makes of the stored
    // column.
    std::string key = folder;
    for (char& c : key)
        if (c == '\\') c = '/';
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

CDBVariant TextParam(const std::string& text) {
    return CDBVariant(FitTestsDbText(text));
}

} // namespace

CKXDbProve::CKXDbProve(CDatabase* pDatabase) : CKXDbTestsTable(pDatabase, kTabProve) {}

std::string CKXDbProve::GetDefaultSQL() {
    return Bracketed(Table().name);
}

void CKXDbProve::FillFrom(const tagPROVA_DB& row) {
    VisitProveWriteColumns([&](int col, auto member) { Put(col, row.*member); });
}

void CKXDbProve::CopyTo(tagPROVA_DB& row) {
    VisitProveReadColumns([&](int col, auto member) { Get(col, row.*member); });
}

int CKXDbProve::AddRecord(const tagPROVA_DB& row) {
    // Nothing is inserted without a test name, file name and path; the row's own code is replaced
    // by the next code.
    if (row.NOME_PROVA.empty() || row.NOME_FILE.empty() || row.PATH_FILE.empty()) return -1;
    return AddWithNextCode([&] { FillFrom(row); }, nullptr);
}

int CKXDbProve::DeleteRecord(const tagPROVA_DB& row) {
    return DeleteByCode(row.CODICE_PROVA);
}

int CKXDbProve::UpdateRecord(const tagPROVA_DB& row, BOOL setFilter) {
    return UpdateByCode(row.CODICE_PROVA, setFilter, [&] { FillFrom(row); });
}

int CKXDbProve::FindRecord(tagPROVA_DB* row, int navigation, const char* filter) {
    if (!row) return -1;
    // A copy, because CopyTo overwrites *row with the row found.
    const tagPROVA_DB search = *row;
    auto build = [&](int code, SFilter& out) {
        auto byCode = [&](int column, LONG value) {
            // Codes are written into the filter text as integers, not bound as parameters.
            out.text = platform::Format("%s = %d", ColumnName(column), static_cast<int>(value));
        };
        switch (code) {
        case -5:
            // The folder may have been stored with "\" or "/" and with or
            // without its trailing separator; compare both sides alike.
            out.text = platform::Format("%s = ? AND RTRIM(REPLACE(%s, '\\', '/'), '/') = ?",
                                        ColumnName(prove_col::NOME_FILE), ColumnName(prove_col::PATH_FILE));
            // Both values pass through FitTestsDbText like every text parameter here, so they are
            // compared in the form they were stored.
            out.params = {TextParam(search.NOME_FILE), TextParam(FolderKey(search.PATH_FILE))};
            return true;
        case -6:
            // -6 searches by map name.
            out.text = std::string(ColumnName(prove_col::NOME_MAPPA)) + " = ?";
            out.params = {TextParam(search.NOME_MAPPA)};
            return true;
        case -7:
            byCode(prove_col::CODICE_PISTA, search.CODICE_PISTA);
            return true;
        case -8:
            byCode(prove_col::CODICE_VEICOLO, search.CODICE_VEICOLO);
            return true;
        case -9:
            byCode(prove_col::CODICE_PILOTA, search.CODICE_PILOTA);
            return true;
        case -10:
            byCode(prove_col::CODICE_CAMPIONATO, search.CODICE_CAMPIONATO);
            return true;
        case -11:
            byCode(prove_col::CODICE_PROVA, search.CODICE_PROVA);
            return true;
        case -12:
            // -12 requires both the track and the championship to match.
            out.text = platform::Format("%s = %d AND %s = %d", ColumnName(prove_col::CODICE_PISTA),
                                        static_cast<int>(search.CODICE_PISTA),
                                        ColumnName(prove_col::CODICE_CAMPIONATO),
                                        static_cast<int>(search.CODICE_CAMPIONATO));
            return true;
        // Any other navigation code builds no filter and is left to Navigate.
        default:
            return false;
        }
    };
    // Unlike the lookup tables, no sort text is passed.
    return Navigate(navigation, filter, false, nullptr, build, [&] { CopyTo(*row); });
}

} // namespace trelvo
