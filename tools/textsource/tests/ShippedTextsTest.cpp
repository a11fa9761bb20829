// The shipped text sources (resources/texts) and the language databases the
// build makes of them.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"
#include "tools/textsource/TextSource.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Every test reads the shipped folder through this one function.
std::string TextsFolder() {
    return testsupport::ShippedTextsFolder();
}

// Every key of english.tsv in every language file that exists, no extra key,
// no empty text, the same printf conversions in the same order. A language
// whose file is not there yet is listed, not failed.
TEST(ShippedTexts, EveryLanguageFileIsCompleteAndKeepsTheConversions) {
    const textsource::TextSet set = textsource::LoadTextFolder(TextsFolder());
    // Load errors are reported without stopping the test, so the language summary is still
    // printed.
    for (const std::string& e : set.errors)
        ADD_FAILURE() << e;
    std::ostringstream summary;
    std::string complete;
    for (const auto& status : set.languages) {
        // status.number indexes Languages(), so the statuses and the language table share one
        // numbering.
        const auto& language = textsource::Languages()[status.number];
        summary << "  " << language.name << ": "
                << (status.complete ? "complete" : status.present ? "INCOMPLETE" : "no file yet") << "\n";
        // Joins the names of complete languages with single spaces and no leading space, e.g. two
        // complete languages give "A B".
        if (status.complete) complete += (complete.empty() ? "" : " ") + std::string(language.name);
    }
    std::cout << set.rows.size() << " texts; languages:\n" << summary.str();
    // The list goes into the test report as a property named complete_languages.
    RecordProperty("complete_languages", complete);
    EXPECT_TRUE(set.languages[textsource::kEnglish].complete);
    // The lower bound catches a folder that loads but holds far fewer texts than shipped.
    EXPECT_GT(set.rows.size(), 400u);
}

// A row for a database that the build does not make would be lost silently.
TEST(ShippedTexts, EveryDatabaseNamedIsAShippedLanguageDatabase) {
    const textsource::TextSet set = textsource::LoadTextFolder(TextsFolder());
    std::set<std::string> databases;
    for (const auto& [key, texts] : set.rows)
        databases.insert(key.database);
    // At least three different database names must appear among the rows.
    EXPECT_GE(databases.size(), 3u);
    for (const std::string& db : databases)
        EXPECT_TRUE(fs::is_directory(fs::path(testsupport::SourceFolder()) / "resources/sql/LANGUAGES" / db)) << db;
}

// One text per language column, indexed the same way as Languages().
struct DbRow {
    std::array<std::string, textsource::kLanguageCount> texts;
};

// Opens the file read-only, lists every table from sqlite_master, then reads CONTROL_ID,
// CONTROL_NAME and one column per language from each table. Rows are keyed by database name,
// table, CONTROL_NAME and CONTROL_ID; a key seen twice fails the test and keeps the first row,
// since emplace does not overwrite.
std::map<textsource::Key, DbRow> ReadDatabase(const std::string& path, const std::string& name) {
    std::map<textsource::Key, DbRow> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    std::string columns = "CONTROL_ID, CONTROL_NAME";
    for (const auto& language : textsource::Languages())
        columns += std::string(", ") + language.column;
    for (const std::string& table : tables) {
        // The brackets quote the table name as an SQLite identifier.
        const std::string sql = "SELECT " + columns + " FROM [" + table + "]";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            textsource::Key key{name, table, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                sqlite3_column_int(stmt, 0)};
            DbRow row;
            for (int n = 0; n < textsource::kLanguageCount; ++n)
                row.texts[n] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2 + n));
            EXPECT_TRUE(rows.emplace(key, row).second) << "twice: " << key.ToString();
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// The build's databases hold exactly the text sources' rows, one row per
// text with its ten language columns (empty for a language without a file).
TEST(ShippedTexts, TheLanguageDatabasesHoldExactlyTheTexts) {
    const textsource::TextSet set = textsource::LoadTextFolder(TextsFolder());
    // Comparing against texts that failed to load would prove nothing, so the test stops here.
    ASSERT_TRUE(set.Ok());
    TempDir dir;
    for (const auto& entry : fs::directory_iterator(fs::path(testsupport::SourceFolder()) / "resources/sql/LANGUAGES")) {
        const std::string name = entry.path().filename().string();
        const std::string path = dir.File(name);
        // Each database is built fresh in the temporary folder from its shipped SQL.
        ASSERT_TRUE(testsupport::BuildShippedDatabase(path, "LANGUAGES/" + name)) << name;
        const auto rows = ReadDatabase(path, name);
        std::size_t expected = 0;
        // Each source row must be found with equal texts; the size check afterwards catches
        // database rows that no source row names.
        for (const auto& [key, texts] : set.rows) {
            if (key.database != name) continue;
            ++expected;
            const auto found = rows.find(key);
            if (found == rows.end()) {
                ADD_FAILURE() << "not in the database: " << key.ToString();
                continue;
            }
            EXPECT_EQ(found->second.texts, texts) << key.ToString();
        }
        EXPECT_EQ(rows.size(), expected) << name;
    }
}

// The build refuses text sources with a problem and leaves the database as it was.
TEST(ShippedTexts, TheBuildFailsOnAnIncompleteLanguageFile) {
    TempDir dir;
    const std::string texts = dir.Path() + "/texts";
    fs::create_directories(texts);
    fs::copy_file(fs::path(TextsFolder()) / "english.tsv", texts + "/english.tsv");
    std::ifstream english(texts + "/english.tsv");
    std::ofstream german(texts + "/german.tsv");
    std::string line;
    bool skipped = false;
    while (std::getline(english, line)) {
        // rfind with position 0 is a starts-with test; only the first matching line is dropped, so
        // german.tsv lacks exactly that one key.
        if (!skipped && line.rfind("LanguageFenno.mdb\tDIALOG_ABOUT\tIDOK\t", 0) == 0) {
            skipped = true;
            continue;
        }
        german << line << "\n";
    }
    german.close();
    // If english.tsv no longer held this key, the build would have nothing to refuse.
    ASSERT_TRUE(skipped);
    const std::string schema =
        (fs::path(testsupport::SourceFolder()) / "resources/sql/LANGUAGES/LanguageFenno.mdb/01-schema.sql").string();
    const std::string output = dir.File("LanguageFenno.mdb");
    const std::string errors = dir.File("errors.txt");
    // The placeholder content shows whether a failed build left the output file untouched.
    dir.Write("LanguageFenno.mdb", "before");
    // Each path is single-quoted for the shell, and standard error goes to errors.txt.
    const std::string command = "'" + testsupport::SqlBuilderPath() + "' '" + output + "' '" + schema + "' --texts '" +
                                texts + "' LanguageFenno.mdb 2>'" + errors + "'";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(TempDir::Read(output), "before");
    EXPECT_NE(TempDir::Read(errors).find("german.tsv: no text for LanguageFenno.mdb\tDIALOG_ABOUT\tIDOK\t1"),
              std::string::npos)
        << TempDir::Read(errors);

    // A table the schema lacks fails as well.
    fs::remove(texts + "/german.tsv");
    // German is gone so that the only remaining problem is english.tsv's single row, which names a
    // table the schema lacks.
    std::ofstream(texts + "/english.tsv") << "LanguageFenno.mdb\tNO_SUCH_TABLE\tKEY\t0\tText\n";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(TempDir::Read(errors).find("cannot take the texts of table NO_SUCH_TABLE"), std::string::npos)
        << TempDir::Read(errors);
    EXPECT_EQ(TempDir::Read(output), "before");
}

} // namespace
