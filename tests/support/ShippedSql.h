#pragma once
// The SQL of the shipped databases (resources/sql/<FOLDER>/<FILE>/*.sql) for
// tests and benchmarks that need a fresh copy of a shipped database.
#include <string>
#include <vector>

namespace testsupport {

// The source tree: FENNO_SOURCE_DIR when set (CTest sets it), else the tree
// this library was built from.
std::string SourceFolder();
// The *.sql files of resources/sql/<relativeFolder>/, in name order.
std::vector<std::string> ShippedSqlFiles(const std::string& relativeFolder);
// Builds a new database at path (an existing file is replaced) from the
// shipped SQL of resources/sql/<relativeFolder>/, then the extra SQL texts.
// False when there is no SQL or a statement fails.
bool BuildShippedDatabase(const std::string& path, const std::string& relativeFolder,
                          const std::vector<std::string>& extraSql = {});

} // namespace testsupport
