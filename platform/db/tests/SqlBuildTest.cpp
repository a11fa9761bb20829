/*
 * Runs the SQL builder program through the shell and checks its exit code, its merged output, the
 * database it writes and what stays in the folder. Each test makes its inputs in a TempDir.
 * RunBuilder quotes every argument with Quote and collects the results in a BuilderRun. The built
 * file is read back both with SQLite directly, through Column, and through CDatabase.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/DbFixture.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

using dbtest::Column;
using Names = std::vector<std::string>;

namespace {

struct BuilderRun {
    int exitCode = -1;
    std::string output;
};

// Wraps the argument in single quotes for a POSIX shell; each apostrophe becomes '\'' (close,
// escaped quote, reopen), so "l'altro" becomes 'l'\''altro'.
std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

BuilderRun RunBuilder(const std::vector<std::string>& args) {
    std::string command = Quote(testsupport::SqlBuilderPath());
    for (const auto& a : args)
        command += " " + Quote(a);
    // Sends standard error into the pipe as well, so the builder's error messages land in output.
    command += " 2>&1";
    BuilderRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the run keeps exitCode -1 and empty output, so any test expecting 0, 1 or 2
    // fails.
    if (!pipe) return run;
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    int status = pclose(pipe);
    // A child that did not exit normally, for example one killed by a signal, also reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Sorting keeps comparisons independent of the order the directory is iterated in.
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kSample = testsupport::SourceFolder() + "/platform/db/tests/sample.sql";

TEST(SqlBuildTest, BuildsADatabaseFromSqlFilesInOrder) {
    testsupport::TempDir dir;
    const std::string more =
        dir.Write("more.sql", "\xEF\xBB\xBFINSERT INTO SAMPLE (CODE, NAME) VALUES (3, 'three');");
    const std::string out = dir.File("DATABASE/Sample.mdb"); // the folder is made as needed
    BuilderRun run = RunBuilder({out, kSample, more});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Entries(dir.File("DATABASE")), Names{"Sample.mdb"}); // no temporary file left
    EXPECT_EQ(Column(out, "PRAGMA journal_mode"), Names{"delete"});

    CDatabase db;
    db.OpenEx("DBQ=" + out);
    EXPECT_EQ(db.GetDatabaseName(), "Sample");
    auto rows = db.Query("SELECT CODE, NAME FROM SAMPLE ORDER BY CODE");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].GetString(), "one; still one");
    EXPECT_EQ(rows[1][1].GetString(), "l'altro");
    EXPECT_EQ(rows[2][1].GetString(), "three");

    // Building again replaces the file with a fresh one.
    run = RunBuilder({out, kSample});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Two rows come from sample.sql alone; the third row from more.sql in the first build would
    // make this 3 if the old file were extended instead of replaced.
    EXPECT_EQ(Column(out, "SELECT count(*) FROM SAMPLE"), Names{"2"});
}

TEST(SqlBuildTest, AFailingStatementNamesFileLineAndStatementAndKeepsTheOutput) {
    testsupport::TempDir dir;
    const std::string out = dir.Write("kept.mdb", "previous contents");
    struct Case {
        std::string file;
        std::string text;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"bad.sql",
         "CREATE TABLE A (X INTEGER);\n\n-- then\nINSERT INTO NOPE VALUES (1);\n",
         {"bad.sql:4:", "no such table: NOPE", "INSERT INTO NOPE VALUES (1);"}},
        {"syntax.sql",
         "CREATE TABLE A (X INTEGER);\nCREATE TABEL B (Y);\n",
         {"syntax.sql:2:", "syntax error", "CREATE TABEL B (Y);"}},
        {"dup.sql",
         "CREATE TABLE A (X INTEGER UNIQUE);\nINSERT INTO A VALUES (1), (1);\n",
         {"dup.sql:2:", "UNIQUE constraint failed"}},
        {"open.sql", "BEGIN; CREATE TABLE A (X);", {"open.sql", "transaction is left open"}},
    };
    // Each case runs sample.sql followed by one failing file. It expects exit code 1, messages
    // naming the file and line, an untouched output file, and no leftover files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string sql = dir.Write(c.file, c.text);
        BuilderRun run = RunBuilder({out, kSample, sql});
        EXPECT_EQ(run.exitCode, 1);
        for (const auto& m : c.mentions)
            EXPECT_NE(run.output.find(m), std::string::npos) << run.output;
        EXPECT_EQ(testsupport::TempDir::Read(out), "previous contents");
        // Holding this at 2 relies on the previous case's SQL file being removed at the end of
        // each iteration.
        EXPECT_EQ(Entries(dir.Path()).size(), 2u); // the output and the SQL file only
        std::filesystem::remove(sql);
    }

    BuilderRun missing = RunBuilder({out, dir.File("missing.sql")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("missing.sql: cannot read the file"), std::string::npos) << missing.output;
    // An output path with no SQL files gives exit code 2 and a usage message.
    BuilderRun usage = RunBuilder({out});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("usage:"), std::string::npos);
}

} // namespace
