/*
 * Tests for CDatabase over SQLite. They cover the connect-string forms that open a file, how
 * opening fails, read-only and WAL behaviour, the catalogue, bound parameters and scripts,
 * transactions, next-code inserts, two writers at once, damaged files, the quick check, read
 * batches, busy time-outs and schema read on first use. Each test gets a fresh people.mdb in its
 * own temporary folder from the fixture. Results are checked through the connection under test and
 * also through Column, which takes the file path rather than a connection. The fixture's data has
 * five rows, and the first row read by PeopleSet is named Carla.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/db/ConnectString.h"
#include "platform/db/Database.h"
#include "platform/db/FileDsn.h"
#include "platform/db/Recordset.h"
#include "platform/db/tests/DbFixture.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/TempDir.h"

using dbtest::Column;
using dbtest::MakeDb;
using dbtest::PeopleSet;
using Names = std::vector<std::string>;

namespace {

// Replaces every occurrence of from with to. The search resumes after the inserted text, so a to
// that contains from is not rescanned. For example, Replace("%F/a;%F", "%F", "/tmp") gives
// "/tmp/a;/tmp".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each test starts with its own temporary folder and a newly built people database, so no test
// sees another's writes.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("people.mdb");
        // The schema and rows are concatenated into one script, and MakeDb runs it against the new
        // path.
        MakeDb(path, std::string(dbtest::kPeopleSchema) + dbtest::kPeopleRows);
    }
    testsupport::TempDir dir;
    std::string path;
};

TEST_F(DatabaseTest, OpensFromEveryFormOfConnectString) {
    // Writes a data source file for the forms below that name people.dsn by absolute path.
    ASSERT_TRUE(platform::WriteFileDsn(dir.File("people.dsn"), path));
    // A data source naming its database relative to itself.
    dir.Write("sub/relative.dsn", "[ODBC]\nDRIVER=SQLite3\nDBQ=../people.mdb\n");
    // Every form must resolve to the same file. The forms cover DBQ with any key case, DefaultDir
    // with DATABASE, FileDSN given absolute or relative to DefaultDir (whose own DBQ is relative
    // to the .dsn), braced values with an escaped '}}', and Windows separators.
    const char* forms[] = {
        "DBQ=%F/people.mdb",
        "ODBC;dbq=%F/people.mdb;UID=admin",
        "DefaultDir=%F;DATABASE=people.mdb",
        "DATABASE=%F/people.mdb",
        "FileDSN=%F/people.dsn",
        "FileDSN=sub/relative.dsn;DefaultDir=%F",
        "DBQ={%F/people.mdb};Extra={a;b}}c}",
        // The shape the analysis program builds, with Windows separators.
        "FileDSN=%F\\people.dsn;SERVER=%F;UID=sa;DATABASE=people.mdb;DefaultDir=%F;DBQ=%F\\people.mdb",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        // %F stands for the temporary folder in the forms above. Replace substitutes the real path
        // before opening.
        std::string connect = Replace(form, "%F", dir.Path());
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(connect, CDatabase::noOdbcDialog));
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(db.GetDatabaseName(), "people");
        EXPECT_EQ(db.GetDatabasePath(), path);
        // Whatever form was given, the connect text the connection reports begins with the "ODBC;"
        // prefix.
        EXPECT_EQ(db.GetConnect().rfind("ODBC;", 0), 0u);
        PeopleSet rs(&db);
        rs.Open();
        EXPECT_EQ(rs.m_name, "Carla");
    }
    CDatabase older;
    // The older Open signature takes no DSN name and a full connect string. Without a read-only
    // flag, the connection can update.
    ASSERT_TRUE(older.Open(nullptr, FALSE, FALSE, ("ODBC;DBQ=" + path).c_str()));
    EXPECT_TRUE(older.CanUpdate());
}

// A path is opened as it is: characters that mean something in a connect
// string are part of the name, and the connect text reports it braced.
TEST_F(DatabaseTest, OpenFileTakesThePathAsItIs) {
    // The folder name itself contains ";DBQ=", the fixture's path and braces. If it were parsed as
    // connect-string syntax, it would point at the other file.
    const std::string folder = dir.Path() + "/x;DBQ=" + path + ";{y}";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string inside = folder + "/people.mdb";
    ASSERT_TRUE(platform::CopyFile(path, inside, true));
    CDatabase db;
    ASSERT_TRUE(db.OpenFile(inside));
    EXPECT_EQ(db.GetDatabasePath(), inside);
    // substr(5) drops the "ODBC;" prefix. Resolving the rest gives back the exact path, which
    // shows the name was braced so its ';' and '{}' stay literal.
    EXPECT_EQ(platform::ResolveDatabasePath(db.GetConnect().substr(5)), inside);
    EXPECT_TRUE(db.CanUpdate());
    // Reopening the same object with openReadOnly replaces the writable connection, and CanUpdate
    // follows the new options.
    ASSERT_TRUE(db.OpenFile(inside, CDatabase::openReadOnly));
    EXPECT_FALSE(db.CanUpdate());
    std::filesystem::remove(inside);
    // Once the file is gone, opening fails with 08001. The object is left closed, and opening does
    // not create the file again.
    try {
        db.OpenFile(inside);
        ADD_FAILURE() << "a missing file opened";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.GetState(), "08001");
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(inside));
}

TEST_F(DatabaseTest, OpeningFailsCleanlyAndNeverCreatesAFile) {
    // The text is long enough to fill a header, so the file is refused for its content and not for
    // being short.
    dir.Write("notes.mdb", "this is not a database, just text long enough to fill a header........");
    dir.Write("empty.dsn", "[ODBC]\nDRIVER=SQLite3\n");
    struct Case {
        std::string connect;
        const char* state;
        std::string mentions;
    };
    // 08001 covers a named file or folder that cannot be opened as a database. IM002 covers
    // connect text that names no database at all, including a missing or key-less .dsn and an
    // empty string. The mentions field is text the error message must contain.
    const Case cases[] = {
        {"DBQ=" + dir.File("missing.mdb"), "08001", dir.File("missing.mdb")},
        {"DefaultDir=" + dir.Path() + ";DATABASE=missing.mdb", "08001", "missing.mdb"},
        {"DBQ=" + dir.File("notes.mdb"), "08001", "notes.mdb"},
        {"DBQ=" + dir.Path(), "08001", dir.Path()}, // a folder
        {"DSN=Somewhere", "IM002", "no database"},
        {"FileDSN=" + dir.File("missing.dsn"), "IM002", "no database"},
        {"FileDSN=" + dir.File("empty.dsn"), "IM002", "no database"},
        {"", "IM002", "no database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase db;
        try {
            db.OpenEx(c.connect);
            ADD_FAILURE() << "opened";
        } catch (const CDBException& e) {
            // Every refusal reports SQL_ERROR as its return code, in addition to the state.
            EXPECT_EQ(e.m_nRetCode, SQL_ERROR);
            EXPECT_EQ(e.GetState(), c.state) << e.m_strError;
            EXPECT_NE(e.m_strError.find(c.mentions), std::string::npos) << e.m_strError;
        }
        EXPECT_FALSE(db.IsOpen());
        // Close on an object that never opened must not throw.
        db.Close(); // harmless
    }
    // None of the failed opens may create the missing file.
    EXPECT_FALSE(platform::PathIsFile(dir.File("missing.mdb")));
    CDatabase dsnOnly;
    // Open with only a data source name and no connect string has nothing to resolve, so it
    // throws.
    EXPECT_THROW(dsnOnly.Open("Somewhere"), CDBException);
}

TEST_F(DatabaseTest, ReadOnlyConnectionReadsAndRefusesWrites) {
    CDatabase db;
    // A read-only connection still reads normally, but both the record set and ExecuteSQL refuse
    // changes by throwing.
    db.OpenEx("DBQ=" + path, CDatabase::openReadOnly);
    EXPECT_FALSE(db.CanUpdate());
    PeopleSet rs(&db);
    rs.Open();
    EXPECT_EQ(rs.m_name, "Carla");
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_THROW(rs.AddNew(), CDBException);
    EXPECT_THROW(db.ExecuteSQL("DELETE FROM PEOPLE"), CDBException);
    // The file keeps its journal mode: nothing was written to it.
    EXPECT_EQ(Column(path, "PRAGMA journal_mode"), Names{"delete"});

    // A writable connection switches the file to WAL.
    CDatabase writer;
    // Opening writable is enough to switch the file to WAL. The next line checks this before any
    // write.
    writer.OpenEx("DBQ=" + path);
    EXPECT_EQ(Column(path, "PRAGMA journal_mode"), Names{"wal"});
}

// Read-only connections leave nothing beside the file, in either journal mode,
// and still see what a live writer has committed.
TEST_F(DatabaseTest, ReadOnlyConnectionCreatesNoFileBesideTheDatabase) {
    // Lists whether each of the three companion files (WAL log, shared memory, rollback journal)
    // exists next to the database.
    auto besides = [&] {
        return std::vector<bool>{platform::PathIsFile(path + "-wal"), platform::PathIsFile(path + "-shm"),
                                 platform::PathIsFile(path + "-journal")};
    };
    const std::vector<bool> none = {false, false, false};
    // Mode 0 reads the untouched rollback-journal file. Mode 1 first leaves the file in WAL mode
    // through a writable connection that is destroyed at once.
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 1) { // a copy switched to WAL by an earlier writable connection
            CDatabase writer;
            writer.OpenEx("DBQ=" + path);
        }
        // In mode 1 the writer has already closed, so even a WAL-mode file has no companions when
        // the reader opens.
        ASSERT_EQ(besides(), none);
        {
            CDatabase db;
            db.OpenEx("DBQ=" + path, CDatabase::openReadOnly);
            EXPECT_FALSE(db.CanUpdate());
            // Reading inside an explicit transaction must also create no companion file.
            db.BeginTrans(); // a read transaction
            EXPECT_EQ(db.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 5);
            db.CommitTrans();
            EXPECT_EQ(besides(), none) << "mode " << mode;
        }
        EXPECT_EQ(Column(path, "PRAGMA journal_mode"), Names{mode == 0 ? "delete" : "wal"});
    }
    // A writer that stays connected keeps its log: readers then share it and
    // see each commit.
    CDatabase writer;
    // The DELETE with WHERE 0 removes nothing, but it is a write. It leaves the -wal log in place
    // while this writer stays open.
    writer.OpenEx("DBQ=" + path);
    writer.ExecuteSQL("DELETE FROM PEOPLE WHERE 0");
    ASSERT_TRUE(platform::PathIsFile(path + "-wal"));
    CDatabase reader;
    reader.OpenEx("DBQ=" + path, CDatabase::openReadOnly);
    // The reader opened before this delete still sees it: five rows become four.
    writer.ExecuteSQL("DELETE FROM PEOPLE WHERE NAME = 'Carla'");
    EXPECT_EQ(reader.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 4);
}

// A connection opened to switch at its first write reads without touching the
// file or its folder; each kind of write (statement, record set, transaction,
// next code) switches it to WAL first.
TEST_F(DatabaseTest, WalOnFirstWriteLeavesTheFileAloneUntilItWrites) {
    namespace fs = std::filesystem;
    auto besides = [&] {
        return std::vector<bool>{platform::PathIsFile(path + "-wal"), platform::PathIsFile(path + "-shm"),
                                 platform::PathIsFile(path + "-journal")};
    };
    const std::vector<bool> none = {false, false, false};
    // Removes the database and any companions, then rebuilds it, so each write kind starts from a
    // rollback-journal file.
    auto fresh = [&] {
        for (const char* tail : {"", "-wal", "-shm", "-journal"})
            fs::remove(path + tail);
        MakeDb(path, std::string(dbtest::kPeopleSchema) + dbtest::kPeopleRows);
    };
    // Backdating by ten seconds makes any write that touches the file show up as a changed
    // modification time.
    const auto stamp = fs::last_write_time(path) - std::chrono::seconds(10);
    const auto size = fs::file_size(path);
    // One entry per kind of write. The second passes an empty parameter list and changes no rows.
    // The fourth is an empty transaction. The fifth gives a no-op inserter to InsertWithNextCode.
    const std::function<void(CDatabase&)> writes[] = {
        [](CDatabase& db) { db.ExecuteSQL("DELETE FROM PEOPLE WHERE NAME = 'Carla'"); },
        [](CDatabase& db) { db.ExecuteSQL("UPDATE PEOPLE SET SCORE = SCORE WHERE 0", {}); },
        [](CDatabase& db) {
            PeopleSet rs(&db);
            rs.Open();
            rs.Edit();
            rs.m_level += 1;
            rs.Update();
        },
        [](CDatabase& db) {
            ASSERT_TRUE(db.BeginTrans());
            db.CommitTrans();
        },
        [](CDatabase& db) { db.InsertWithNextCode("PEOPLE", "CODE", [](LONG) {}); },
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(i);
        fresh();
        // The stamp is reapplied after fresh(), because rebuilding the file gives it a new
        // modification time.
        fs::last_write_time(path, stamp);
        CDatabase db;
        db.OpenFile(path, CDatabase::openWalOnFirstWrite);
        EXPECT_TRUE(db.CanUpdate());
        PeopleSet rs(&db);
        rs.Open();
        EXPECT_EQ(rs.m_name, "Carla");
        rs.Close();
        // Record-set reads and queries before the first write must leave no companion file and the
        // same time and size.
        EXPECT_EQ(db.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 5);
        EXPECT_EQ(besides(), none);
        EXPECT_EQ(fs::last_write_time(path), stamp);
        EXPECT_EQ(fs::file_size(path), size);
        writes[i](db);
        // The write itself must switch the connection to WAL, even when it changed nothing.
        EXPECT_EQ(db.Query("PRAGMA journal_mode")[0][0].GetString(), "wal");
        db.Close();
        // After close, the file stays in WAL mode, as seen from a separate open.
        EXPECT_EQ(Column(path, "PRAGMA journal_mode"), Names{"wal"});
    }
    // Closed without a write: the file as it was.
    fresh();
    fs::last_write_time(path, stamp);
    {
        // With reads only, closing leaves the file in rollback-journal mode with its stamp
        // unchanged.
        CDatabase db;
        db.OpenFile(path, CDatabase::openWalOnFirstWrite);
        EXPECT_EQ(db.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 5);
    }
    EXPECT_EQ(besides(), none);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_EQ(Column(path, "PRAGMA journal_mode"), Names{"delete"});
}

// A WAL file left by a writer in a folder this user cannot write: a writable
// connection asked for opens read-only and reads it, creating nothing.
TEST_F(DatabaseTest, AWriteProtectedWalFileOpensReadOnlyForAWriter) {
    // Root ignores file permissions, so the read-only fallback could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    namespace fs = std::filesystem;
    {
        CDatabase writer;
        writer.OpenEx("DBQ=" + path);
        writer.ExecuteSQL("DELETE FROM PEOPLE WHERE NAME = 'Carla'");
        ASSERT_EQ(writer.Query("PRAGMA journal_mode")[0][0].GetString(), "wal");
    }
    // The WAL file is left in WAL mode, but the writer's close removed its -wal log.
    ASSERT_FALSE(platform::PathIsFile(path + "-wal")); // the writer's close took its log along
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Both the file and its folder lose write permission, so no log or shared-memory file can be
    // created beside the file.
    fs::permissions(path, write, fs::perm_options::remove);
    fs::permissions(dir.Path(), write, fs::perm_options::remove);
    {
        CDatabase db;
        db.OpenFile(path, CDatabase::openWalOnFirstWrite);
        // Asked for writable-on-first-write, the connection falls back to read-only, and CanUpdate
        // reports false.
        EXPECT_FALSE(db.CanUpdate());
        // Four rows means the earlier delete is visible.
        EXPECT_EQ(db.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 4);
        EXPECT_THROW(db.ExecuteSQL("DELETE FROM PEOPLE"), CDBException);
    }
    EXPECT_FALSE(platform::PathIsFile(path + "-wal"));
    EXPECT_FALSE(platform::PathIsFile(path + "-shm"));
    // Restores the write permissions taken away above.
    fs::permissions(dir.Path(), write, fs::perm_options::add);
    fs::permissions(path, write, fs::perm_options::add);
}

TEST_F(DatabaseTest, FileDsnWritesDriverAndDatabaseAndKeepsOtherKeys) {
    const std::string dsn = dir.Write("x.dsn", "[ODBC]\nUID=admin\nDRIVER=Something Else\n");
    // The backslash path is stored with forward slashes. DRIVER is replaced, and UID is kept.
    ASSERT_TRUE(platform::WriteFileDsn(dsn, "data\\x.mdb"));
    const std::string text = testsupport::TempDir::Read(dsn);
    EXPECT_NE(text.find("DRIVER=SQLite3"), std::string::npos) << text;
    EXPECT_NE(text.find("DBQ=data/x.mdb"), std::string::npos) << text;
    EXPECT_NE(text.find("UID=admin"), std::string::npos) << text;
    EXPECT_EQ(text.find("Something Else"), std::string::npos) << text;
    // A relative DBQ is resolved from the folder holding the .dsn.
    EXPECT_EQ(platform::ReadFileDsn(dsn), dir.File("data/x.mdb")); // relative: from the .dsn's folder
    ASSERT_TRUE(platform::WriteFileDsn(dsn, "/abs/x.mdb"));
    EXPECT_EQ(platform::ReadFileDsn(dsn), "/abs/x.mdb");
    // A .dsn that does not exist gives an empty path rather than an error.
    EXPECT_EQ(platform::ReadFileDsn(dir.File("none.dsn")), "");
}

TEST_F(DatabaseTest, CatalogueListsTablesAndColumns) {
    // MakeDb runs against the existing people database and adds a view and a second table whose
    // name contains a space.
    MakeDb(
        path,
        "CREATE VIEW V_ACTIVE AS SELECT NAME FROM PEOPLE WHERE ACTIVE = 1;"
        "CREATE TABLE [a table] (K INTEGER NOT NULL, T VARCHAR(40), D DOUBLE, B BLOB, F FLOAT, S SMALLINT);");
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    auto tables = db.GetTableCatalog();
    std::vector<std::string> listed;
    for (const auto& t : tables) {
        listed.push_back(t.type + ":" + t.name);
        // The qualifier is the database path without its extension.
        EXPECT_EQ(t.qualifier, dir.File("people"));
    }
    // The list is ordered by type, then by name without regard to case, which puts 'a table' ahead
    // of 'PEOPLE'.
    EXPECT_EQ(listed,
              (Names{"SYSTEM TABLE:sqlite_sequence", "TABLE:a table", "TABLE:PEOPLE", "VIEW:V_ACTIVE"}));

    struct Expected {
        const char* column;
        const char* typeName;
        short dataType;
        short nullable;
    };
    // Expected mapping from declared types: INTEGER to SQL_INTEGER, TEXT to SQL_VARCHAR, REAL to
    // SQL_REAL. Only ID, declared NOT NULL, reports SQL_NO_NULLS.
    const Expected people[] = {
        {"ID", "INTEGER", SQL_INTEGER, SQL_NO_NULLS},     {"CODE", "INTEGER", SQL_INTEGER, SQL_NULLABLE},
        {"NAME", "TEXT", SQL_VARCHAR, SQL_NULLABLE},      {"SCORE", "REAL", SQL_REAL, SQL_NULLABLE},
        {"ACTIVE", "INTEGER", SQL_INTEGER, SQL_NULLABLE}, {"BORN", "INTEGER", SQL_INTEGER, SQL_NULLABLE},
        {"LEVEL", "INTEGER", SQL_INTEGER, SQL_NULLABLE},  {"GRADE", "INTEGER", SQL_INTEGER, SQL_NULLABLE},
    };
    auto columns = db.GetColumnCatalog("[people]"); // any case, bracketed
    ASSERT_EQ(columns.size(), std::size(people));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(people[i].column);
        EXPECT_EQ(columns[i].tableName, "PEOPLE");
        EXPECT_EQ(columns[i].columnName, people[i].column);
        EXPECT_EQ(columns[i].typeName, people[i].typeName);
        EXPECT_EQ(columns[i].dataType, people[i].dataType);
        EXPECT_EQ(columns[i].nullable, people[i].nullable);
    }
    // An integer column reports precision 10, and text with no declared length reports 255.
    EXPECT_EQ(columns[0].precision, 10);
    EXPECT_EQ(columns[2].precision, 255);

    // In the second table, VARCHAR(40) gives precision 40, DOUBLE and FLOAT both map to
    // SQL_DOUBLE, BLOB maps to SQL_LONGVARBINARY and SMALLINT maps to SQL_SMALLINT.
    auto other = db.GetColumnCatalog("a table");
    ASSERT_EQ(other.size(), 6u);
    EXPECT_EQ(other[0].nullable, SQL_NO_NULLS);
    EXPECT_EQ(other[1].dataType, SQL_VARCHAR);
    EXPECT_EQ(other[1].precision, 40);
    EXPECT_EQ(other[2].dataType, SQL_DOUBLE);
    EXPECT_EQ(other[3].dataType, SQL_LONGVARBINARY);
    EXPECT_EQ(other[4].dataType, SQL_DOUBLE);
    EXPECT_EQ(other[5].dataType, SQL_SMALLINT);
    EXPECT_EQ(db.GetTableColumns("V_ACTIVE"), Names{"NAME"});
    EXPECT_TRUE(db.GetColumnCatalog("NOPE").empty());
    // A name made to look like SQL is looked up as a plain name, so it matches nothing.
    EXPECT_TRUE(db.GetColumnCatalog("x') ; DROP TABLE PEOPLE; --").empty());
    // PEOPLE still has all eight columns after the odd lookup above.
    EXPECT_EQ(db.GetTableColumns("PEOPLE").size(), 8u);
}

TEST_F(DatabaseTest, StatementsBindParametersAndRunOneAtATime) {
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    // The quote in O'Neil needs no escaping because it is bound. The return value 2 is the number
    // of rows changed.
    EXPECT_EQ(db.ExecuteSQL("UPDATE PEOPLE SET NAME = ? WHERE CODE >= ?", {std::string("O'Neil"), 40}), 2);
    EXPECT_EQ(Column(path, "SELECT NAME FROM PEOPLE WHERE CODE >= 40"), (Names{"O'Neil", "O'Neil"}));
    // The bound text is compared as a literal name, so the OR inside it matches nothing.
    auto rows = db.Query("SELECT CODE FROM PEOPLE WHERE NAME = ?", {std::string("x' OR '1'='1")});
    EXPECT_TRUE(rows.empty());
    // With parameters only one statement runs: text cannot append another.
    EXPECT_THROW(db.ExecuteSQL("DELETE FROM PEOPLE WHERE CODE = ?; DELETE FROM PEOPLE", {10}), CDBException);
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"5"});
    // Without parameters a script runs every statement.
    db.ExecuteSQL(
        "-- a script\nDELETE FROM PEOPLE WHERE CODE = 10;; /* and */ DELETE FROM PEOPLE WHERE CODE = 20;");
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"3"});
}

TEST_F(DatabaseTest, TransactionsCommitAndRollBack) {
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    // CommitTrans without an open transaction returns false. A second BeginTrans also returns
    // false while one is open.
    EXPECT_FALSE(db.CommitTrans());
    ASSERT_TRUE(db.BeginTrans());
    EXPECT_FALSE(db.BeginTrans());
    db.ExecuteSQL("DELETE FROM PEOPLE");
    ASSERT_TRUE(db.Rollback());
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"5"});
    db.BeginTrans();
    db.ExecuteSQL("DELETE FROM PEOPLE WHERE CODE = 10");
    db.CommitTrans();
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"4"});
    // Closing with an open transaction rolls it back.
    db.BeginTrans();
    db.ExecuteSQL("DELETE FROM PEOPLE");
    // Close rolls back the open delete, so the four rows committed earlier remain.
    db.Close();
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"4"});
}

// Adds one row with the given code through a record set, as the callers do.
void AddPerson(CDatabase& db, LONG code, const std::string& name) {
    PeopleSet rs(&db);
    // The appendOnly record set is opened only to add the row.
    rs.Open(CRecordset::dynaset, nullptr, CRecordset::appendOnly);
    rs.AddNew();
    rs.m_code = code;
    rs.m_name = name;
    rs.Update();
}

TEST_F(DatabaseTest, NextCodeIsLargestPlusOne) {
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    // An empty table shows where numbering starts.
    db.ExecuteSQL("DELETE FROM PEOPLE");
    auto add = [&](const char* name) {
        return db.InsertWithNextCode("[PEOPLE]", "[CODE]", [&](LONG code) { AddPerson(db, code, name); });
    };
    EXPECT_EQ(add("first"), 1); // an empty table starts at 1
    EXPECT_EQ(add("second"), 2);
    db.ExecuteSQL("INSERT INTO PEOPLE (CODE, NAME) VALUES (7, 'seventh')");
    // The next code follows the largest code present (7 gives 8), not a running counter.
    EXPECT_EQ(add("eighth"), 8);
    db.ExecuteSQL("DELETE FROM PEOPLE WHERE CODE = 8");
    // Deleting code 8 makes it the largest free value again, so it is reused.
    EXPECT_EQ(add("eighth again"), 8); // the largest freed code is given again
    EXPECT_EQ(Column(path, "SELECT NAME FROM PEOPLE WHERE CODE = 8"), Names{"eighth again"});

    // A failing insert rolls back and rethrows; the code is not used up.
    EXPECT_THROW(db.InsertWithNextCode("PEOPLE", "CODE",
                                       [&](LONG code) {
                                           AddPerson(db, code, "half done");
                                           AddPerson(db, code, "duplicate"); // unique index refuses it
                                       }),
                 CDBException);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE WHERE NAME = 'half done'"), Names{"0"});
    // Nine follows the largest surviving code, 8, so the failed attempt used up nothing.
    EXPECT_EQ(add("ninth"), 9);

    // Inside an open transaction the rule runs in a savepoint.
    db.BeginTrans();
    // Within the caller's transaction the insert runs in a savepoint, so the outer transaction
    // stays open. Rolling it back frees code 10 for reuse.
    EXPECT_EQ(add("tenth"), 10);
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(add("tenth again"), 10);

    // Only negative codes: the count starts from 0. No code beyond 32 bits.
    db.ExecuteSQL("DELETE FROM PEOPLE; INSERT INTO PEOPLE (CODE, NAME) VALUES (-1, 'none')");
    // With only code -1 present, counting starts from 0 rather than from the largest code, so the
    // next code is 0 + 1 = 1.
    EXPECT_EQ(add("one"), 1);
    // 2147483647 is the largest 32-bit value. One more cannot be a LONG, so the call throws state
    // 22003 and adds no row, leaving none, one and last.
    db.ExecuteSQL("INSERT INTO PEOPLE (CODE, NAME) VALUES (2147483647, 'last')");
    try {
        add("overflow");
        ADD_FAILURE() << "a code beyond 32 bits was given";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.GetState(), "22003");
    }
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{"3"});
}

TEST_F(DatabaseTest, TwoConnectionsInsertingAtOnceNeverShareACode) {
    constexpr int kRows = 200;
    // Each thread keeps its own connection and records an error as text. The checks run after
    // join, on the main thread.
    auto writer = [&](const char* who, std::string* error) {
        try {
            CDatabase db;
            db.OpenEx("DBQ=" + path);
            for (int i = 0; i < kRows; ++i)
                db.InsertWithNextCode("[PEOPLE]", "[CODE]",
                                      [&](LONG code) { AddPerson(db, code, who + std::to_string(i)); });
        } catch (const CDBException& e) {
            *error = e.GetErrorMessage();
        }
    };
    std::string errorA, errorB;
    std::thread a(writer, "a", &errorA);
    std::thread b(writer, "b", &errorB);
    a.join();
    b.join();
    EXPECT_EQ(errorA, "");
    EXPECT_EQ(errorB, "");
    // 5 + 2 * 200 = 405 rows, with each code distinct, so no code was handed out twice.
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE"), Names{std::to_string(5 + 2 * kRows)});
    EXPECT_EQ(Column(path, "SELECT count(DISTINCT CODE) FROM PEOPLE"), Names{std::to_string(5 + 2 * kRows)});
    // The codes run on from the largest without a gap.
    EXPECT_EQ(Column(path, "SELECT max(CODE) FROM PEOPLE"), Names{std::to_string(50 + 2 * kRows)});
    EXPECT_EQ(Column(path, "SELECT count(*) FROM PEOPLE WHERE CODE > 50"), Names{std::to_string(2 * kRows)});
}

// Damaged database files and connect strings: a clean CDBException or valid
// rows, never a crash.
TEST_F(DatabaseTest, DamagedFilesGiveCleanErrors) {
    const std::string pristine = dir.File("small.mdb");
    // A 512-byte page size gives the small file several pages, so random hits land on different
    // pages. The check below requires more than one page.
    MakeDb(pristine, std::string("PRAGMA page_size=512;") + dbtest::kPeopleSchema + dbtest::kPeopleRows);
    std::vector<unsigned char> original;
    ASSERT_TRUE(platform::ReadWholeFile(pristine, original));
    ASSERT_GT(original.size(), 512u);

    // A fixed seed makes every run damage the same bytes.
    std::mt19937 rng(20240611);
    const std::string damaged = dir.File("damaged.mdb");
    int opened = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<unsigned char> bytes = original;
        // One hit plus one per 200 bytes. For example, a 2048-byte file gets 1 + 10 = 11
        // overwritten bytes.
        const std::size_t hits = 1 + bytes.size() / 200;
        for (std::size_t h = 0; h < hits; ++h)
            bytes[rng() % bytes.size()] = static_cast<unsigned char>(rng());
        // Companion files from the previous round are removed so a leftover log is not applied to
        // the new bytes.
        platform::DeleteFile(damaged + "-wal");
        platform::DeleteFile(damaged + "-shm");
        ASSERT_TRUE(platform::AtomicRewrite(damaged, bytes));
        // A round either reads the catalogue and every row, or throws CDBException. Anything else
        // fails the test.
        try {
            CDatabase db;
            db.OpenEx("DBQ=" + damaged);
            db.GetTableCatalog();
            db.GetColumnCatalog("PEOPLE");
            PeopleSet rs(&db);
            rs.Open();
            while (!rs.IsEOF())
                rs.MoveNext();
            ++opened;
        } catch (const CDBException&) {
            ++refused;
        }
    }
    // Each round ends in exactly one of the two outcomes.
    EXPECT_EQ(opened + refused, 150);

    // Three characters of a valid connect string are overwritten with ones drawn from the nine in
    // the literal, which include a NUL. The result may open or throw CDBException, but nothing
    // else.
    for (int round = 0; round < 300; ++round) {
        std::string connect = "FileDSN=" + dir.File("x.dsn") + ";DBQ={" + path + "};DefaultDir=" + dir.Path();
        for (int h = 0; h < 3; ++h)
            connect[rng() % connect.size()] = "=;{} \\/x\0"[rng() % 9];
        try {
            CDatabase db;
            db.OpenEx(connect);
        } catch (const CDBException&) {
        }
    }
}

} // namespace

namespace {

// Reads in one batch hold one read lock to the batch's end: another
// connection's write waits for it meanwhile, and nothing stays open after it.
// The quick check finds a page a table cannot be read from, though the
// table is still in the catalogue and the file opens; a whole file passes.
TEST_F(DatabaseTest, QuickCheckFindsAnUnreadableTablePage) {
    {
        CDatabase db;
        db.OpenFile(path);
        // A whole file gives an empty result from QuickCheck.
        EXPECT_EQ(db.QuickCheck(), "");
    }
    std::string why;
    // Damages the root page of PEOPLE while its catalogue entry is kept. why receives the reason
    // if this cannot be done.
    ASSERT_TRUE(testsupport::ZeroTableRootPage(path, "PEOPLE", &why)) << why;
    CDatabase db;
    db.OpenFile(path);
    EXPECT_FALSE(db.GetTableColumns("PEOPLE").empty()) << "the catalogue still names the table";
    const std::string found = db.QuickCheck();
    EXPECT_FALSE(found.empty());
    // The report is non-empty and contains no "ok".
    EXPECT_EQ(found.find("ok"), std::string::npos) << found;
    // What the check found is what a read of the table meets.
    EXPECT_THROW(db.Query("SELECT NAME FROM PEOPLE"), CDBException);
}

TEST_F(DatabaseTest, ReadBatchHoldsOneReadLockForItsScope) {
    CDatabase db;
    db.OpenFile(path, CDatabase::openReadOnly);
    // A raw second connection with a zero busy time-out, so a blocked write returns SQLITE_BUSY at
    // once instead of waiting.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(writer, 0);
    auto write = [&] {
        return sqlite3_exec(writer, "UPDATE PEOPLE SET SCORE = SCORE + 1", nullptr, nullptr, nullptr);
    };

    PeopleSet rs(&db);
    rs.Open();
    rs.MoveNext();
    // The record set is open between reads, but no lock is held there, so the writer commits.
    EXPECT_EQ(write(), SQLITE_OK) << "without a batch every read lets go of its lock";
    {
        // The batch begins a read transaction. The file is still in rollback-journal mode, where a
        // held read lock keeps the writer's commit busy.
        CReadBatch batch(db);
        rs.MoveNext();
        EXPECT_TRUE(db.InTransaction());
        EXPECT_EQ(write(), SQLITE_BUSY);
        rs.MoveNext();
        EXPECT_FALSE(rs.IsEOF());
        {
            // A nested batch finds a transaction already open and leaves it in place when it ends.
            CReadBatch inner(db); // leaves the outer batch's transaction alone
        }
        EXPECT_TRUE(db.InTransaction());
        EXPECT_EQ(write(), SQLITE_BUSY);
    }
    // Leaving the outer batch ends its transaction, and the writer gets through again.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(write(), SQLITE_OK);

    // A transaction the caller began stays the caller's to end.
    ASSERT_TRUE(db.BeginTrans());
    { CReadBatch batch(db); }
    EXPECT_TRUE(db.InTransaction());
    EXPECT_TRUE(db.CommitTrans());

    // Leaving by an exception ends the batch too; a closed connection is left alone.
    EXPECT_THROW(
        {
            CReadBatch batch(db);
            db.Query("SELECT count(*) FROM PEOPLE");
            db.Query("SELECT nothing FROM NOWHERE");
        },
        CDBException);
    // The failing query threw out of the batch's scope, and the batch still ended its transaction.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(write(), SQLITE_OK);
    rs.Close();
    db.Close();
    { CReadBatch batch(db); }
    EXPECT_FALSE(db.InTransaction());
    sqlite3_close(writer);
}

} // namespace

namespace {

// A statement meeting another connection's write lock waits for it up to the
// connection's busy time-out, counted as lock waits; with no time-out it gives
// up at once as busy, without a wait; the lock gone, it goes through.
TEST_F(DatabaseTest, AWaitForAnotherConnectionsLockIsCounted) {
    CDatabase db;
    db.OpenFile(path);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on the second connection and holds it until the
    // ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Sets the busy time-out, tries one update and returns true only for the busy state HYT00.
    auto busyAt = [&](int timeoutMs) {
        db.SetBusyTimeout(timeoutMs);
        try {
            db.ExecuteSQL("UPDATE PEOPLE SET SCORE = SCORE + 1", {});
        } catch (const CDBException& e) {
            return e.GetState() == "HYT00";
        }
        return false;
    };
    EXPECT_EQ(db.GetLockWaits(), 0);
    // A zero time-out gives up at once, so no lock wait is counted.
    EXPECT_TRUE(busyAt(0));
    EXPECT_EQ(db.GetLockWaits(), 0) << "no time-out: no wait";
    // A 30 ms time-out waits, then fails busy. The waits are counted, and the time-out is kept.
    EXPECT_TRUE(busyAt(30));
    const long waits = db.GetLockWaits();
    EXPECT_GT(waits, 0) << "a time-out waits for the lock";
    EXPECT_EQ(db.GetBusyTimeout(), 30);
    ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    // With the lock released, the update succeeds and the wait count stays the same.
    EXPECT_FALSE(busyAt(30));
    EXPECT_EQ(db.GetLockWaits(), waits) << "a free database is not waited for";
    sqlite3_close(holder);
}

// The busy time-out a connection starts with: the product's, or the one
// FENNO_DB_BUSY_TIMEOUT_MS sets (0 refuses a held database at once, without
// a wait); a value that is no whole number of milliseconds is not taken.
TEST_F(DatabaseTest, TheBusyTimeOutAConnectionStartsWith) {
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The database is held for the whole loop, so a zero time-out can be shown to refuse at once.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Only an unsigned whole number of milliseconds that fits is taken. Empty, negative, suffixed
    // and oversized values keep kBusyTimeoutMs, as 99999999999 is beyond 32 bits.
    const struct {
        const char* value;
        int timeout;
    } cases[] = {{nullptr, CDatabase::kBusyTimeoutMs},
                 {"0", 0},
                 {"250", 250},
                 {"", CDatabase::kBusyTimeoutMs},
                 {"-1", CDatabase::kBusyTimeoutMs},
                 {"12ms", CDatabase::kBusyTimeoutMs},
                 {"99999999999", CDatabase::kBusyTimeoutMs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Sets the variable, or unsets it for nullptr, for this pass only.
        testsupport::ScopedEnv env("FENNO_DB_BUSY_TIMEOUT_MS", c.value);
        CDatabase db;
        // The value is fixed when the object is built, before any open, and opening keeps it.
        EXPECT_EQ(db.GetBusyTimeout(), c.timeout);
        db.OpenFile(path);
        EXPECT_EQ(db.GetBusyTimeout(), c.timeout);
        // Only the zero case is tried against the held lock. A non-zero time-out would wait before
        // failing.
        if (c.timeout != 0) continue;
        try {
            db.ExecuteSQL("UPDATE PEOPLE SET SCORE = SCORE + 1", {});
            ADD_FAILURE() << "the held database was written";
        } catch (const CDBException& e) {
            EXPECT_EQ(e.GetState(), "HYT00");
        }
        EXPECT_EQ(db.GetLockWaits(), 0) << "refused at once";
    }
    sqlite3_close(holder);
}

// A connection that reads its table definitions at its first statement still
// refuses, at its opening, a file that is no database; a damaged definition
// fails that first statement instead of the opening.
TEST_F(DatabaseTest, SchemaOnFirstUseStillProvesTheFileAtOpening) {
    // Read-only, with table definitions read at the first statement instead of at opening.
    const DWORD lazy = CDatabase::openReadOnly | CDatabase::openSchemaOnFirstUse;
    {
        CDatabase db;
        db.OpenFile(path, lazy);
        EXPECT_EQ(db.Query("SELECT count(*) FROM PEOPLE")[0][0].GetInt64(), 5);
    }
    // A file of 4096 'x' bytes is no database, and both option sets refuse it at opening.
    dir.Write("text.mdb", std::string(4096, 'x'));
    for (DWORD options : {DWORD{CDatabase::openReadOnly}, lazy}) {
        CDatabase db;
        EXPECT_THROW(db.OpenFile(dir.File("text.mdb"), options), CDBException) << options;
        EXPECT_FALSE(db.IsOpen());
    }

    const std::string damaged = dir.File("damaged.mdb");
    std::filesystem::copy_file(path, damaged);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(damaged.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // writable_schema lets the stored definition of PEOPLE be replaced with text that cannot be
    // parsed. The file itself still opens.
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA writable_schema=ON;"
                           "UPDATE sqlite_master SET sql = 'CREATE TABLE PEOPLE (' WHERE name = 'PEOPLE';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    {
        CDatabase db;
        // Without schema-on-first-use, opening reads the definitions and fails on the bad one.
        EXPECT_THROW(db.OpenFile(damaged, CDatabase::openReadOnly), CDBException);
    }
    CDatabase db;
    // The lazy connection opens, and the bad definition surfaces at the first query and at the
    // record set's opening.
    db.OpenFile(damaged, lazy);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_THROW(db.Query("SELECT count(*) FROM PEOPLE"), CDBException);
    PeopleSet rs(&db);
    EXPECT_THROW(rs.Open(), CDBException);
}

} // namespace
