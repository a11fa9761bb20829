#pragma once
// The record sets of the four lookup tables (championships, drivers, tracks,
// vehicles): three columns (counter, code, name), searched by name (-5) or
// by code (-6), with a sort text the navigation stores.
#include <map>
#include <string>

#include "analysis/foundations/KXDbTestsTable.h"

namespace trelvo {

class CKXDbLookupTable : public CKXDbTestsTable {
public:
    CKXDbLookupTable(CDatabase* pDatabase, const STestsDbTable& table) : CKXDbTestsTable(pDatabase, table) {}

    // Fills map with code -> name of every row: 1, or -2 when the table cannot
    // be opened.
    int LoadCodeNameMap(std::map<LONG, std::string>& map);

protected:
    // The operations on a code and a name; the typed record sets below wrap them.
    int FindCodeName(LONG& code, std::string& name, int navigation, const char* filter, const char* sort);
    int AddCodeName(const std::string& name);
    int UpdateCodeName(LONG code, const std::string& name, BOOL setFilter);
};

// A lookup-table record set over its code-and-name record Row.
template <class Row, LONG Row::*Code, std::string Row::*Name>
class CKXDbLookupTableT : public CKXDbLookupTable {
public:
    using CKXDbLookupTable::CKXDbLookupTable;

    // Inserts the row's name with the next code (the row's code is not used);
    // -1 for an empty name.
    int AddRecord(const Row& row) { return AddCodeName(row.*Name); }
    // Deletes the row with the record's code; -1 when there is none.
    int DeleteRecord(const Row& row) { return DeleteByCode(row.*Code); }
    // Renames the row with the record's code (setFilter non-zero) or the
    // current row (setFilter 0).
    int UpdateRecord(const Row& row, BOOL setFilter) {
        return UpdateCodeName(row.*Code, row.*Name, setFilter);
    }
    // Navigation code (find_code, -5 by name, -6 by code); the row is read for
    // the searches and receives the row found. filter is the filter text of
    // code 0; sort the sort text.
    int FindRecord(Row* row, int navigation, const char* filter, const char* sort = "") {
        if (!row) return -1;
        return FindCodeName(row->*Code, row->*Name, navigation, filter, sort);
    }
};

} // namespace trelvo
