#pragma once
// Test-side database builders: SQLite files made from SQL text with the
// project's SQL builder (the tool the build uses for the shipped databases),
// independently of the code under test.
#include <string>
#include <vector>

namespace dltest {

// Builds the database file at path from the SQL texts, run in order.
// Gives false (with the builder's message on stderr) when a statement fails.
bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts);
// The *.sql files of resources/sql/<relativeFolder>/ in name order.
std::vector<std::string> ShippedSqlFiles(const std::string& relativeFolder);
// Builds the shipped database of resources/sql/<relativeFolder>/ at path,
// with further SQL texts run after the shipped files.
bool BuildShippedDatabase(const std::string& path, const std::string& relativeFolder,
                          const std::vector<std::string>& extraSql = {});
// A whole file as text; empty when unreadable.
std::string ReadText(const std::string& path);

} // namespace dltest
