#pragma once
// The source folder and the test-side SQL-to-database builder: SQLite files
// made from SQL text by the project's SQL builder (tools/sqlbuild, the tool
// the build uses for the shipped databases), independently of the code under
// test, and fresh copies of the shipped databases
// (resources/sql/<FOLDER>/<FILE>/*.sql).
#include <string>
#include <vector>

namespace testsupport {

// The source tree: FENNO_SOURCE_DIR when set (CTest sets it), else the tree
// this library was built from. Every test finds its files through this.
std::string SourceFolder();
// The SQL builder program (fenno_sqlbuild) of this build.
std::string SqlBuilderPath();
// Builds the database file at path (an existing file is replaced, missing
// folders are made) from the SQL texts, run in order. False (with the
// builder's message on stderr) when a statement fails.
bool BuildDatabase(const std::string& path, const std::vector<std::string>& sqlTexts);
// The language text sources (resources/texts).
std::string ShippedTextsFolder();
// The *.sql files of resources/sql/<relativeFolder>/, in name order.
std::vector<std::string> ShippedSqlFiles(const std::string& relativeFolder);
// Builds a new database at path (an existing file is replaced) from the
// shipped SQL of resources/sql/<relativeFolder>/ (for a LANGUAGES folder also
// its rows of the text sources), then the extra SQL texts.
// False when there is no SQL or a statement fails.
bool BuildShippedDatabase(const std::string& path, const std::string& relativeFolder,
                          const std::vector<std::string>& extraSql = {});

// The same without the text sources: a language database with its schema
// only and the test's own rows.
bool BuildShippedSchema(const std::string& path, const std::string& relativeFolder,
                        const std::vector<std::string>& extraSql = {});

} // namespace testsupport
