#pragma once
// What the configuration record sets share: the SELECT text of their bound
// columns and the way every query (re)opens them.
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/foundations/KXNewRecSet.h"

namespace trelvo {

// "select <c1>, <c2>, ... from <bracketed table>".
std::string BuildConfigSelect(std::initializer_list<const char*> columns, const char* bracketedTable);
std::string BuildConfigSelect(const std::vector<std::string>& columns, const char* bracketedTable);

// Closes the record set if it is open, sets its filter and sort text, opens it
// on selectText without a message. Gives what OpenRecordset gives (1 open, 0 not).
int RunConfigQuery(CKXNewRecSet& recordset, const std::string& selectText, std::string filter,
                   std::string sort);

} // namespace trelvo
