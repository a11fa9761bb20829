/*
 * Implements the lookup tables' code-and-name operations on the shared tests-table helpers
 * Navigate, AddWithNextCode, UpdateByCode and DeleteByCode, plus a full read into a map.
 */
#include "analysis/foundations/KXDbLookupTable.h"

#include "platform/Text.h"

namespace trelvo {

int CKXDbLookupTable::FindCodeName(LONG& code, std::string& name, int navigation, const char* filter,
                                   const char* sort) {
    // Copied first, because code and name are references that the row found overwrites.
    const LONG searchCode = code;
    const std::string searchName = name;
    return Navigate(
        navigation, filter, true, sort,
        [&](int searchNavigation, SFilter& out) {
            const char* nameColumn = Table().columns[lookup_col::NAME].name;
            // -5 matches the name through a bound parameter and -6 matches the code; any other
            // code returns false and is left to Navigate.
            if (searchNavigation == -5) {
                out.text = std::string(nameColumn) + " = ?";
                out.params = {CDBVariant(FitTestsDbText(searchName))};
                return true;
            }
            if (searchNavigation == -6) {
                out.text = CodeFilter(searchCode);
                return true;
            }
            return false;
        },
        [&] {
            code = Long(lookup_col::CODE);
            name = Text(lookup_col::NAME);
        });
}

int CKXDbLookupTable::AddCodeName(const std::string& name) {
    if (name.empty()) return -1;
    return AddWithNextCode([&] { SetText(lookup_col::NAME, name); }, nullptr);
}

int CKXDbLookupTable::UpdateCodeName(LONG code, const std::string& name, BOOL setFilter) {
    return UpdateByCode(code, setFilter, [&] { SetText(lookup_col::NAME, name); });
}

int CKXDbLookupTable::LoadCodeNameMap(std::map<LONG, std::string>& map) {
    CloseIfOpen();
    SetFilter({});
    // The filter is cleared above so every row is read; -2 when the open fails.
    if (!OpenTable(TRUE)) return -2;
    try {
        while (!IsEOF()) {
            // Entries already in map stay unless a row has the same code, which replaces the name.
            map[Long(lookup_col::CODE)] = Text(lookup_col::NAME);
            MoveNext();
        }
    } catch (const CDBException&) {
        CloseIfOpen();
        return -2;
    }
    CloseIfOpen();
    return 1;
}

} // namespace trelvo
