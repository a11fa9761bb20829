#include "suite/TestsDatabaseSchema.h"

#include <gtest/gtest.h>

#include "platform/db/ConnectString.h"
#include "platform/db/Database.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

using trelvo::ETestsDbType;

// Builds folder/ZozTest_DB_fenno.mdb from the shipped schema SQL; gives its path.
std::string MakeTestsDb(const std::string& folder) {
    const std::string path = folder + "/" + trelvo::kTestsDbName + trelvo::kTestsDbExtension;
    EXPECT_TRUE(testsupport::BuildShippedDatabase(path, "DATABASE/ZozTest_DB_fenno.mdb"));
    return path;
}

// The SQL type each column kind is declared with.
std::string SqlType(ETestsDbType type) {
    switch (type) {
    case ETestsDbType::Single:
        return "REAL";
    case ETestsDbType::Text:
        return "TEXT";
    default:
        return "INTEGER";
    }
}

// The shipped SQL and the shared column lists name the same tables and
// columns, in the same order, with the same types.
TEST(TestsDatabaseSchema, SqlMatchesTheSharedColumnLists) {
    testsupport::TempDir dir;
    const std::string path = MakeTestsDb(dir.Path());
    CDatabase db;
    db.OpenEx("DBQ=" + path);

    std::vector<std::string> sqlTables;
    for (const auto& row : db.GetTableCatalog())
        if (row.type == "TABLE") sqlTables.push_back(row.name);
    EXPECT_EQ(sqlTables.size(), trelvo::TestsDbTables().size());

    for (const trelvo::STestsDbTable* table : trelvo::TestsDbTables()) {
        SCOPED_TRACE(table->name);
        const auto columns = db.GetColumnCatalog(table->name);
        ASSERT_EQ(columns.size(), table->columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].columnName, table->columns[i].name) << "column " << i + 1;
            EXPECT_EQ(columns[i].typeName, SqlType(table->columns[i].type)) << table->columns[i].name;
        }
        EXPECT_EQ(table->columns[0].type, ETestsDbType::Counter);
    }
    EXPECT_EQ(trelvo::kTabRun.columns.size(), 65u);
    EXPECT_EQ(trelvo::kTabProve.columns.size(), 18u);
    EXPECT_STREQ(trelvo::kTabPiloti.CounterColumn(), "COUNTER_PILOTI");
}

// Each code column refuses a second row with the same code, whoever writes.
TEST(TestsDatabaseSchema, CodeColumnsAreUnique) {
    testsupport::TempDir dir;
    const std::string path = MakeTestsDb(dir.Path());
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    for (const trelvo::STestsDbTable* table : trelvo::TestsDbTables()) {
        SCOPED_TRACE(table->name);
        const std::string insert =
            std::string("INSERT INTO ") + table->name + " (" + table->CodeColumn() + ") VALUES (?)";
        EXPECT_EQ(db.ExecuteSQL(insert, {CDBVariant(5)}), 1);
        try {
            db.ExecuteSQL(insert, {CDBVariant(5)});
            ADD_FAILURE() << "duplicate code accepted";
        } catch (const CDBException& e) {
            EXPECT_EQ(e.GetState(), "23000");
        }
    }
}

TEST(TestsDatabaseSchema, ConnectStringNamesDataSourceFolderAndFile) {
    EXPECT_EQ(trelvo::BuildTestsDbConnect("/opt/fenno/DATABASE", "ZozTest_DB_fenno"),
              "FileDSN=/opt/fenno/DATABASE/ZozTest_DB_fenno.dsn;SERVER=/opt/fenno/DATABASE;UID=sa;"
              "DATABASE=ZozTest_DB_fenno.mdb;DefaultDir=/opt/fenno/DATABASE;"
              "DBQ=/opt/fenno/DATABASE/ZozTest_DB_fenno.mdb");
    // A folder that holds connect-string syntax stays one value.
    for (const std::string folder : {"/opt/a;DBQ=/tmp/other.mdb;", "/opt/{b}};x", " /opt/c "}) {
        SCOPED_TRACE(folder);
        const std::string connect = trelvo::BuildTestsDbConnect(folder, "ZozTest_DB_fenno");
        EXPECT_EQ(platform::ResolveDatabasePath(connect), folder + "/ZozTest_DB_fenno.mdb");
        const platform::ConnectAttributes attributes = platform::ParseConnectString(connect);
        EXPECT_EQ(platform::FindConnectValue(attributes, "DefaultDir"), folder);
        EXPECT_EQ(attributes.size(), 6u);
    }
}

// The shared code rule, as the download program would use it on a connection
// of its own: largest + 1, at least 1, never past the 32-bit range.
TEST(TestsDatabaseSchema, SharedCodeRule) {
    testsupport::TempDir dir;
    const std::string path = MakeTestsDb(dir.Path());
    CDatabase db;
    db.OpenEx("DBQ=" + path);
    auto add = [&](const char* name) {
        return trelvo::InsertWithNextTestsDbCode(db, trelvo::kTabPiste, [&](LONG code) {
            db.ExecuteSQL("INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (?, ?)", {code, name});
        });
    };
    EXPECT_EQ(add("Lonato"), 1);
    db.ExecuteSQL("UPDATE TAB_PISTE SET CODICE_PISTA = -3");
    EXPECT_EQ(add("Sarno"), 1); // only codes of 0 or less: the next is 1
    db.ExecuteSQL("INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (2147483647, 'Last')");
    EXPECT_THROW(add("Over"), CDBException);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM TAB_PISTE WHERE NOME_PISTA = 'Over'")[0][0], CDBVariant(0));
}

// The whole check names what keeps a file from being a tests database to
// read and write: no table of it at all, the tables and columns it lacks
// (TAB_RUN's columns only when asked for), and a page that does not read.
TEST(TestsDatabaseSchema, WholeCheckNamesMissingPartsAndUnreadablePages) {
    testsupport::TempDir dir;
    const std::string pristine = MakeTestsDb(dir.Path());
    const auto check = [&](const std::string& path, bool runColumns) {
        CDatabase db;
        db.OpenFile(path);
        return trelvo::CheckTestsDbWhole(db, runColumns);
    };
    const trelvo::STestsDbFaults whole = check(pristine, true);
    EXPECT_TRUE(whole.Whole()) << whole.missing << whole.damage;

    const auto copy = [&](const std::string& name, const std::string& sql) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(testsupport::BuildShippedDatabase(path, "DATABASE/ZozTest_DB_fenno.mdb"));
        if (!sql.empty()) {
            CDatabase db;
            db.OpenFile(path);
            db.ExecuteSQL(sql);
        }
        return path;
    };
    {
        const std::string empty = dir.File("empty.mdb");
        dir.Write("empty.mdb", "");
        const trelvo::STestsDbFaults f = check(empty, false);
        EXPECT_TRUE(f.noTables);
        EXPECT_FALSE(f.Whole());
        EXPECT_EQ(f.damage, "");
    }
    {
        const trelvo::STestsDbFaults f =
            check(copy("lacks.mdb", "DROP TABLE TAB_PISTE;"
                                    "ALTER TABLE TAB_PROVE DROP COLUMN NOME_MAPPA;"
                                    "ALTER TABLE TAB_RUN DROP COLUMN NOME_RUN;"),
                  false);
        EXPECT_FALSE(f.noTables);
        EXPECT_EQ(f.missing, "TAB_PISTE, TAB_PROVE.NOME_MAPPA");
        EXPECT_EQ(check(dir.File("lacks.mdb"), true).missing,
                  "TAB_PISTE, TAB_PROVE.NOME_MAPPA, TAB_RUN.NOME_RUN");
    }
    // One page of each table lost: the file still holds every table and
    // column, and the check finds the page.
    for (const trelvo::STestsDbTable* table : trelvo::TestsDbTables()) {
        SCOPED_TRACE(table->name);
        const std::string path = copy(std::string("damaged_") + table->name + ".mdb", "");
        std::string why;
        ASSERT_TRUE(testsupport::ZeroTableRootPage(path, table->name, &why)) << why;
        const trelvo::STestsDbFaults f = check(path, true);
        EXPECT_FALSE(f.noTables);
        EXPECT_EQ(f.missing, "");
        EXPECT_NE(f.damage, "");
        EXPECT_FALSE(f.Whole());
    }
}

} // namespace
