#pragma once
// Test-side database builders: SQLite files made from SQL text with the
// project's SQL builder (the tool the build uses for the shipped databases),
// independently of the code under test.
#include <string>
#include <vector>

#include "tests/support/ShippedSql.h"

namespace dltest {

// Builds the database file at path from the SQL texts, run in order.
// Gives false (with the builder's message on stderr) when a statement fails.
bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts);
// Fresh copies of the shipped databases, shared with the other suites.
using testsupport::BuildShippedDatabase;
using testsupport::ShippedSqlFiles;
// A whole file as text; empty when unreadable.
std::string ReadText(const std::string& path);

} // namespace dltest
