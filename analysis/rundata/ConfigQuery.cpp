/*
 * Makes the SELECT text of a record set's columns and reopens a record set on that text with a new
 * filter and sort.
 */
#include "analysis/rundata/ConfigQuery.h"

namespace trelvo {

// An empty column list gives "select  from <table>".
std::string BuildConfigSelect(std::initializer_list<const char*> columns, const char* bracketedTable) {
    std::string text = "select ";
    bool first = true;
    for (const char* column : columns) {
        if (!first) text += ", ";
        text += column;
        first = false;
    }
    text += " from ";
    text += bracketedTable;
    return text;
}

std::string BuildConfigSelect(const std::vector<std::string>& columns, const char* bracketedTable) {
    std::string text = "select ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += (i ? ", " : "") + columns[i];
    return text + " from " + bracketedTable;
}

int RunConfigQuery(CKXNewRecSet& recordset, const std::string& selectText, std::string filter,
                   std::string sort) {
    // Closing first lets the new filter, sort and SQL take effect on the reopen. FALSE is passed
    // to OpenRecordset.
    recordset.CloseIfOpen();
    recordset.m_strFilter = std::move(filter);
    recordset.m_strSort = std::move(sort);
    recordset.m_strSQL = selectText;
    return recordset.OpenRecordset(FALSE);
}

} // namespace trelvo
