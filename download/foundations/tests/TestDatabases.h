#pragma once
// The test-side database builders of tests/support, and reading a whole file.
#include <string>
#include <vector>

#include "tests/support/ShippedSql.h"

namespace dltest {

using testsupport::BuildDatabase;
using testsupport::BuildShippedDatabase;
using testsupport::ShippedSqlFiles;
// A whole file as text; empty when unreadable.
std::string ReadText(const std::string& path);
// resources/sql/ of the source folder, with a trailing slash.
inline std::string ResourcesSqlFolder() {
    return testsupport::SourceFolder() + "/resources/sql/";
}

} // namespace dltest
