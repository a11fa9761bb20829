/*
 * Exercises CQirGestioneDBProveFenno against SQLite databases built from the shipped schema in a
 * temporary program folder. The fixture builds the main database and its data source file, and
 * optionally the older database to import. It reads tables back through its own connections, so
 * each check sees what the class wrote rather than what it reports. Tests cover open failures
 * returned as text, restoring a saved copy, free-code allocation, the four lookup tables, test
 * rows and the one-time import of the older database, including its rollback when it fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "TestDatabases.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;
using testsupport::TempDir;

// Passed as the schema argument of every database build, so main and older databases share one
// schema.
constexpr char kSchemaFolder[] = "DATABASE/ZozTest_DB_fenno.mdb";

class TestsDb : public ::testing::Test {
protected:
    // The DATABASE folder must exist before any database or data source file is written into it.
    void SetUp() override { platform::CreateFolder(Folder()); }
    std::string Folder() const { return m_program.File("DATABASE"); }
    std::string File(const std::string& name) const { return Folder() + "/" + name; }
    // The shared schema, plus the test's rows; and the data source file.
    void BuildMain(const std::string& rows = std::string(), bool withDsn = true) {
        // The test's rows run after the schema, so they can also alter it, as
        // DeleteTakesOneRowOfARepeatedCode does.
        ASSERT_TRUE(dltest::BuildShippedDatabase(File("ZozTest_DB_fenno.mdb"), kSchemaFolder, {rows}));
        // Without this file OpenDb fails before touching the database, which
        // OpenFailuresComeBackAsText relies on.
        if (withDsn) m_program.Write("DATABASE/ZozTest_DB_fenno.dsn", "[ODBC]\nDRIVER=SQLite3\n");
    }
    // Builds the older database whose presence at open time triggers the import.
    void BuildOlder(const std::string& rows) {
        ASSERT_TRUE(dltest::BuildShippedDatabase(File("ZozTest_DB.mdb"), kSchemaFolder, {rows}));
    }
    // Each helper opens its own connection, so it sees committed data independently of the object
    // under test.
    void Sql(const std::string& sql) {
        CDatabase conn;
        conn.OpenEx("DBQ=" + File("ZozTest_DB_fenno.mdb"));
        conn.ExecuteSQL(sql);
    }
    // Maps code to text for every row; a NULL text becomes the string "NULL" so it can be told
    // apart from an empty one.
    std::map<LONG, std::string> Names(const std::string& table, const std::string& code,
                                      const std::string& name) {
        CDatabase conn;
        conn.OpenEx("DBQ=" + File("ZozTest_DB_fenno.mdb"));
        std::map<LONG, std::string> out;
        for (const auto& row : conn.Query("SELECT " + code + ", " + name + " FROM " + table))
            out[static_cast<LONG>(row[0].GetInt64())] = row[1].IsNull() ? "NULL" : row[1].GetString();
        return out;
    }
    long Count(const std::string& table) {
        CDatabase conn;
        conn.OpenEx("DBQ=" + File("ZozTest_DB_fenno.mdb"));
        return static_cast<long>(conn.Query("SELECT COUNT(*) FROM " + table)[0][0].GetInt64());
    }
    void Open(CQirGestioneDBProveFenno& db) {
        std::string error;
        // The trailing slash is added here; OpenFailuresComeBackAsText passes the folder without
        // one and sees it echoed back in the error.
        ASSERT_EQ(db.OpenDb(Folder() + "/", error), 1) << error;
        ASSERT_TRUE(db.IsOpen());
    }
    // A complete test row; CODICE_TIPOPROVA 7 is set so the tests can see it stored as 0.
    static tagPROVA_DB Test(const std::string& name, LONG driver = -1) {
        tagPROVA_DB row;
        row.NOME_PROVA = name;
        row.NOME_FILE = name + ".zoz";
        row.PATH_FILE = "/p/DATA/";
        row.CODICE_PILOTA = driver;
        row.CODICE_TIPOPROVA = 7;
        row.DATAORA_PROVA = 1262304000;
        row.NUMERO_GIRI_PROVA = 12;
        return row;
    }

    TempDir m_program;
    // m_handler is declared after m_boxes, so it is built after and destroyed before the box list
    // it refers to.
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
};

TEST_F(TestsDb, OpenFailuresComeBackAsText) {
    CQirGestioneDBProveFenno db;
    // The name has no extension and is available before any open.
    EXPECT_EQ(db.GetDbName(), "ZozTest_DB_fenno");
    // Close succeeds even when nothing was opened.
    EXPECT_EQ(db.Close(), 1) << "closing what was never opened";
    std::string error;
    // With no data source file, OpenDb returns 0 and fills error instead of showing a box.
    EXPECT_EQ(db.OpenDb(Folder(), error), 0);
    EXPECT_EQ(error, "ERROR opening DSN file ZozTest_DB_fenno.dsn\n in folder " + Folder());

    // A data source without its database: the failed connection is reported.
    m_program.Write("DATABASE/ZozTest_DB_fenno.dsn", "[ODBC]\n");
    EXPECT_EQ(db.OpenDb(Folder(), error), 0);
    // rfind with position 0 is a starts-with check, since the text after the return code can vary.
    EXPECT_EQ(error.rfind("ERROR opening QIR Test Database 'ZozTest_DB_fenno.mdb'\nin folder '" + Folder() +
                              "'.\n\nReturn code: -1\n",
                          0),
              0u)
        << error;
    EXPECT_FALSE(db.IsOpen());
    tagPILOTA_DB driver{-1, "Anna"};
    // After a failed open, writes report 0 and reads report -1 instead of touching a connection.
    EXPECT_EQ(db.AddDriver(driver), 0);
    EXPECT_EQ(db.ReadDriver(&driver, read_mode::kFirst, -1, ""), -1);
    // Every failure above came back as text; none raised a message box.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TestsDb, SavedCopyIsRestored) {
    BuildMain();
    // Leaves only the ".old" copy, which OpenDb must move back into place.
    ASSERT_TRUE(platform::MoveFileReplace(File("ZozTest_DB_fenno.mdb"), File("ZozTest_DB_fenno.old")));
    CQirGestioneDBProveFenno db;
    Open(db);
    EXPECT_TRUE(platform::PathIsFile(File("ZozTest_DB_fenno.mdb")));
    EXPECT_FALSE(platform::PathIsFile(File("ZozTest_DB_fenno.old")));
}

TEST_F(TestsDb, NextFreeCodes) {
    BuildMain();
    struct Case {
        const char* rows;
        LONG expected;
    } cases[] = {
        {"", 1},
        {"INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (3, 'a'), (7, 'b'), (5, 'c');", 8},
        {"DELETE FROM TAB_PISTE; INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (-4, 'a');", 1},
    };
    CQirGestioneDBProveFenno db;
    Open(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // The first case has no SQL and checks an empty table.
        if (*c.rows) Sql(c.rows);
        // The next code is the highest plus one, but never below 1: an empty table and a table
        // holding only -4 both give 1.
        EXPECT_EQ(db.NextFreeTrackCode(), c.expected);
        // Code -1 asks AddTrack to pick the next free code itself, which Names then confirms.
        tagPISTA_DB track{-1, "new"};
        ASSERT_EQ(db.AddTrack(track), 1);
        EXPECT_EQ(Names("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA").at(c.expected), "new");
    }
    // TAB_PROVE is still empty, so its first free code is 1.
    EXPECT_EQ(db.NextFreeTestCode(), 1);
}

// The four lookup tables, each through its own operations.
TEST_F(TestsDb, LookupTablesAddReadRenameDelete) {
    BuildMain();
    CQirGestioneDBProveFenno db;
    Open(db);
    // Adapts the four typed lookup APIs to one shape so the same checks run on each table.
    struct Table {
        const char* name;
        const char* code;
        const char* text;
        std::function<int(const std::string&)> add;
        std::function<int(LONG&, std::string&, int, const std::string&)> read;
        std::function<int(LONG, const std::string&)> rename;
        std::function<int(LONG)> remove;
    } tables[] = {
        {"TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO",
         [&](const std::string& n) {
             return db.AddChampionship({-1, n});
         },
         [&](LONG& c, std::string& n, int m, const std::string& k) {
             // The read lambdas copy code and name into the typed row and back, so a read that
             // finds nothing leaves both as they were.
             tagCAMPIONATO_DB r{c, n};
             int res = db.ReadChampionship(&r, m, -1, k);
             c = r.CODICE_CAMPIONATO;
             n = r.NOME_CAMPIONATO;
             return res;
         },
         [&](LONG c, const std::string& n) {
             return db.RenameChampionship({c, n});
         },
         [&](LONG c) {
             return db.DeleteChampionship({c, ""});
         }},
        {"TAB_PILOTI", "CODICE_PILOTA", "NOME_PILOTA",
         [&](const std::string& n) {
             return db.AddDriver({-1, n});
         },
         [&](LONG& c, std::string& n, int m, const std::string& k) {
             tagPILOTA_DB r{c, n};
             int res = db.ReadDriver(&r, m, -1, k);
             c = r.CODICE_PILOTA;
             n = r.NOME_PILOTA;
             return res;
         },
         [&](LONG c, const std::string& n) {
             return db.RenameDriver({c, n});
         },
         [&](LONG c) {
             return db.DeleteDriver({c, ""});
         }},
        {"TAB_PISTE", "CODICE_PISTA", "NOME_PISTA",
         [&](const std::string& n) {
             return db.AddTrack({-1, n});
         },
         [&](LONG& c, std::string& n, int m, const std::string& k) {
             tagPISTA_DB r{c, n};
             int res = db.ReadTrack(&r, m, -1, k);
             c = r.CODICE_PISTA;
             n = r.NOME_PISTA;
             return res;
         },
         [&](LONG c, const std::string& n) {
             return db.RenameTrack({c, n});
         },
         [&](LONG c) {
             return db.DeleteTrack({c, ""});
         }},
        {"TAB_VEICOLI", "CODICE_VEICOLO", "NOME_VEICOLO",
         [&](const std::string& n) {
             return db.AddVehicle({-1, n});
         },
         [&](LONG& c, std::string& n, int m, const std::string& k) {
             tagVEICOLO_DB r{c, n};
             int res = db.ReadVehicle(&r, m, -1, k);
             c = r.CODICE_VEICOLO;
             n = r.NOME_VEICOLO;
             return res;
         },
         [&](LONG c, const std::string& n) {
             return db.RenameVehicle({c, n});
         },
         [&](LONG c) {
             return db.DeleteVehicle({c, ""});
         }},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Sentinels that show whether a read wrote anything.
        LONG code = 99;
        std::string name = "untouched";
        EXPECT_EQ(t.read(code, name, read_mode::kFirst, ""), 0) << "an empty table";
        EXPECT_EQ(code, 99);
        EXPECT_EQ(name, "untouched");
        // An empty name is refused with -1 and adds no row.
        EXPECT_EQ(t.add(""), -1);
        EXPECT_EQ(Count(t.name), 0);
        // The quote in the name checks that values reach the database as data and are not spliced
        // into the SQL text.
        ASSERT_EQ(t.add("O'Neil"), 1);
        ASSERT_EQ(t.add("Second"), 1);
        // Names with quotes are values, not SQL.
        EXPECT_EQ(t.read(code, name, read_mode::kByName, "O'Neil"), 1);
        // Added rows take codes 1 and 2 in order.
        EXPECT_EQ(code, 1);
        EXPECT_EQ(t.read(code, name, read_mode::kByName, "nobody"), 0);
        // The usual walk: first, then next until 0.
        std::map<LONG, std::string> walked;
        // kFirst opens the walk and each kNext moves on; a result of 0 ends it.
        for (int r = t.read(code, name, read_mode::kFirst, ""); r > 0;
             r = t.read(code, name, read_mode::kNext, ""))
            walked[code] = name;
        EXPECT_EQ(walked, (std::map<LONG, std::string>{{1, "O'Neil"}, {2, "Second"}}));
        // Once the walk is over, further kNext calls keep returning 0.
        EXPECT_EQ(t.read(code, name, read_mode::kNext, ""), 0) << "after the last row";
        EXPECT_EQ(t.read(code, name, read_mode::kNone, ""), 0);

        // Rename changes only an existing row and refuses code -1 and an empty name, each with 0.
        EXPECT_EQ(t.rename(2, "Renamed"), 1);
        EXPECT_EQ(t.rename(42, "Nobody"), 0) << "a code no row has";
        EXPECT_EQ(t.rename(-1, "All"), 0);
        EXPECT_EQ(t.rename(1, ""), 0);
        EXPECT_EQ(Names(t.name, t.code, t.text),
                  (std::map<LONG, std::string>{{1, "O'Neil"}, {2, "Renamed"}}));
        // Delete returns 1 only when a row with that code was removed.
        EXPECT_EQ(t.remove(-1), 0) << "no code, no row deleted";
        EXPECT_EQ(t.remove(42), 0);
        EXPECT_EQ(t.remove(1), 1);
        EXPECT_EQ(Names(t.name, t.code, t.text), (std::map<LONG, std::string>{{2, "Renamed"}}));
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TestsDb, DeleteTakesOneRowOfARepeatedCode) {
    // Dropping the unique index allows two rows with code 4.
    BuildMain("DROP INDEX IX_TAB_VEICOLI_CODICE;"
              "INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (4, 'a'), (4, 'b');");
    CQirGestioneDBProveFenno db;
    Open(db);
    // Only one of the two rows is deleted.
    EXPECT_EQ(db.DeleteVehicle({4, ""}), 1);
    EXPECT_EQ(Count("TAB_VEICOLI"), 1);
}

TEST_F(TestsDb, TestsAreAddedReadAndUpdated) {
    // Row 10 has a NULL file name and row 11 an empty one, for the file-and-folder search below.
    BuildMain("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_TIPOPROVA, "
              "CODICE_PILOTA)"
              " VALUES (10, 'old', NULL, '/p/DATA/', 3, 2), (11, 'old2', '', '/p/DATA/', 3, 5);");
    CQirGestioneDBProveFenno db;
    Open(db);
    // The new test takes code 12, one above the highest existing code 11.
    ASSERT_EQ(db.AddTest(Test("Morning", 2)), 1);
    tagPROVA_DB row;
    // kByCode searches by the row's own CODICE_PROVA, which a default row has as -1, so nothing is
    // found.
    ASSERT_EQ(db.ReadTest(&row, read_mode::kByCode, -1, "", "", -1), 0) << "the row's own code -1";
    row.CODICE_PROVA = 12;
    ASSERT_EQ(db.ReadTest(&row, read_mode::kByCode, -1), 1);
    EXPECT_EQ(row.NOME_PROVA, "Morning");
    // The 7 set by Test() is stored and read back as 0.
    EXPECT_EQ(row.CODICE_TIPOPROVA, 0) << "always written and read as 0";
    EXPECT_EQ(row.NUMERO_GIRI_PROVA, 12);
    EXPECT_EQ(row.DATAORA_PROVA, 1262304000);

    // A search without its value opens nothing.
    tagPROVA_DB untouched = Test("u");
    // Searches whose key is missing return 0 and leave the row untouched.
    EXPECT_EQ(db.ReadTest(&untouched, read_mode::kByChampionship, -1, "", "", -1), 0);
    EXPECT_EQ(untouched.NOME_PROVA, "u");
    EXPECT_EQ(db.ReadTest(&untouched, read_mode::kByMap, -1), 0);
    EXPECT_EQ(db.ReadTest(&untouched, read_mode::kByFileAndFolder, -1), 0);

    // By file and folder: an empty file name finds rows whose name is empty or NULL.
    std::map<LONG, std::string> found;
    // An empty file name with folder "/p/DATA/" matches rows 10 (NULL) and 11 (empty) but not 12,
    // whose file is "Morning.zoz".
    for (int r = db.ReadTest(&row, read_mode::kByFileAndFolder, -1, "", "/p/DATA/"); r > 0;
         r = db.ReadTest(&row, read_mode::kNext, -1))
        found[row.CODICE_PROVA] = row.NOME_PROVA;
    EXPECT_EQ(found, (std::map<LONG, std::string>{{10, "old"}, {11, "old2"}}));

    // Tests of a driver, walked and rewritten in place.
    std::vector<LONG> codes;
    // Tests of driver 2 come back in code order: 10 from the setup, 12 added above.
    for (int r = db.ReadTest(&row, read_mode::kByDriver, -1, "", "", 2); r > 0;
         r = db.ReadTest(&row, read_mode::kNext, -1))
        codes.push_back(row.CODICE_PROVA);
    EXPECT_EQ(codes, (std::vector<LONG>{10, 12}));
    ASSERT_EQ(db.ReadTest(&row, read_mode::kByDriver, -1, "", "", 2), 1);
    row.COMMENTO = "it's wet";
    row.NOME_FILE = "first.zoz";
    // UpdateTest with FALSE rewrites the row the last read positioned on, test 10, so this changed
    // code is ignored.
    row.CODICE_PROVA = 999; // the code is never rewritten
    EXPECT_EQ(db.UpdateTest(row, FALSE), 1);
    EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "COMMENTO").at(10), "it's wet");
    EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "CAST(CODICE_TIPOPROVA AS TEXT)").at(10), "0");

    tagPROVA_DB located = Test("Evening", 5);
    located.CODICE_PROVA = 12;
    // With TRUE the row to rewrite is located by CODICE_PROVA, here 12.
    EXPECT_EQ(db.UpdateTest(located, TRUE), 1);
    EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "NOME_PROVA").at(12), "Evening");
    located.CODICE_PROVA = 50;
    // An unknown code updates nothing, and no row is added either.
    EXPECT_EQ(db.UpdateTest(located, TRUE), 0) << "no such test";
    // Rows 10, 11 and 12 only.
    EXPECT_EQ(Count("TAB_PROVE"), 3);

    // The texts are taken as they are, empty ones too.
    for (int empty = 0; empty < 3; ++empty) {
        SCOPED_TRACE(empty);
        tagPROVA_DB blank = Test("blank" + std::to_string(empty));
        (empty == 0 ? blank.NOME_PROVA : empty == 1 ? blank.NOME_FILE : blank.PATH_FILE).clear();
        // Empty texts are stored as given; the blanks take codes 13, 14 and 15.
        ASSERT_EQ(db.AddTest(blank), 1);
        EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "NOME_PROVA").at(13 + empty), blank.NOME_PROVA);
        EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "NOME_FILE").at(13 + empty), blank.NOME_FILE);
        blank.CODICE_PROVA = 12;
        blank.COMMENTO = "edited " + std::to_string(empty);
        // Each pass rewrites test 12 with the blank's texts, including an empty PATH_FILE on the
        // last pass.
        ASSERT_EQ(db.UpdateTest(blank, TRUE), 1);
        EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "COMMENTO").at(12), blank.COMMENTO);
        EXPECT_EQ(Names("TAB_PROVE", "CODICE_PROVA", "PATH_FILE").at(12), blank.PATH_FILE);
    }
    // Three rows from before plus the three blanks.
    EXPECT_EQ(Count("TAB_PROVE"), 6);
}

// The older database is imported once: names already here are reused,
// codes mapped, tests follow; the file becomes ".old".
TEST_F(TestsDb, OlderDatabaseIsImportedOnce) {
    // The main database already has Bruno as driver 1 and Imola as track 1.
    BuildMain("INSERT INTO TAB_PILOTI (CODICE_PILOTA, NOME_PILOTA) VALUES (1, 'Bruno');"
              "INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (1, 'Imola');");
    // The older tests use driver 9, which has no row, and code 0 and -1 references, to check how
    // unmatched codes are mapped.
    BuildOlder(
        "INSERT INTO TAB_CAMPIONATI (CODICE_CAMPIONATO, NOME_CAMPIONATO) VALUES (0, 'None'), (1, 'Cup'), (2, "
        "'Trophy');"
        "INSERT INTO TAB_PILOTI (CODICE_PILOTA, NOME_PILOTA) VALUES (1, 'Anna'), (2, 'Bruno');"
        "INSERT INTO TAB_PISTE (CODICE_PISTA, NOME_PISTA) VALUES (5, 'Monza');"
        "INSERT INTO TAB_VEICOLI (CODICE_VEICOLO, NOME_VEICOLO) VALUES (3, 'Kart');"
        "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_PILOTA, CODICE_PISTA,"
        " CODICE_CAMPIONATO, CODICE_VEICOLO) VALUES"
        " (7, 'a', 'a.zoz', '/d/', 2, 5, 1, 3),"
        " (8, 'b', 'b.zoz', '/d/', 9, 5, 0, -1),"
        " (9, 'c', '', '/d/', 1, 5, 2, 3),"
        " (10, NULL, NULL, NULL, 0, 0, 0, 0);");
    {
        // The scope closes the database before its contents are checked.
        CQirGestioneDBProveFenno db;
        Open(db);
    }
    // After a successful import the older file is renamed to ".old".
    EXPECT_FALSE(platform::PathIsFile(File("ZozTest_DB.mdb")));
    EXPECT_TRUE(platform::PathIsFile(File("ZozTest_DB.old")));
    // Bruno matches by name and keeps code 1; Anna is new and takes the next free code, 2.
    EXPECT_EQ(Names("TAB_PILOTI", "CODICE_PILOTA", "NOME_PILOTA"),
              (std::map<LONG, std::string>{{1, "Bruno"}, {2, "Anna"}}));
    EXPECT_EQ(Names("TAB_PISTE", "CODICE_PISTA", "NOME_PISTA"),
              (std::map<LONG, std::string>{{1, "Imola"}, {2, "Monza"}}));
    // The championship with code 0 is not copied; Cup and Trophy get codes 1 and 2.
    EXPECT_EQ(Names("TAB_CAMPIONATI", "CODICE_CAMPIONATO", "NOME_CAMPIONATO"),
              (std::map<LONG, std::string>{{1, "Cup"}, {2, "Trophy"}}));
    // Every test comes over, also those without a file name or any text.
    EXPECT_EQ(
        Names("TAB_PROVE", "CODICE_PROVA", "COALESCE(NOME_PROVA, '') || '|' || COALESCE(NOME_FILE, '')"),
        (std::map<LONG, std::string>{{1, "a|a.zoz"}, {2, "b|b.zoz"}, {3, "c|"}, {4, "|"}}));
    // Tests are renumbered 1 to 4 and their references follow the mapping: test 7 had driver 2
    // (Bruno), so it now points to 1, and track 5 (Monza) becomes 2. Driver 9 has no row and
    // becomes -1, while codes 0 and -1 pass through unchanged.
    EXPECT_EQ(
        Names("TAB_PROVE", "CODICE_PROVA",
              "CODICE_PILOTA || ',' || CODICE_PISTA || ',' || CODICE_CAMPIONATO || ',' || CODICE_VEICOLO"),
        (std::map<LONG, std::string>{{1, "1,2,1,1"}, {2, "-1,2,0,-1"}, {3, "2,2,2,1"}, {4, "0,0,0,0"}}));

    // Opening again imports nothing more.
    {
        // The older file now exists only as ".old", so this open imports nothing.
        CQirGestioneDBProveFenno db;
        Open(db);
    }
    EXPECT_EQ(Count("TAB_PROVE"), 4);
    EXPECT_EQ(Count("TAB_PILOTI"), 2);
}

TEST_F(TestsDb, FailedImportChangesNothingAndIsRepeated) {
    BuildMain();
    const std::string rows =
        "INSERT INTO TAB_CAMPIONATI (CODICE_CAMPIONATO, NOME_CAMPIONATO) VALUES (1, 'Cup');"
        "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE) VALUES (1, 'a', 'a.zoz', "
        "'/d/');";
    // Without TAB_VEICOLI the import fails partway, after championships and tests have been read.
    BuildOlder(rows + "DROP TABLE TAB_VEICOLI;");
    {
        CQirGestioneDBProveFenno db;
        std::string error;
        // The failed import makes the whole open fail, with a return code in the error text.
        EXPECT_EQ(db.OpenDb(Folder(), error), 0);
        EXPECT_NE(error.find("Return code"), std::string::npos) << error;
        EXPECT_FALSE(db.IsOpen());
    }
    // The championship already copied was rolled back.
    EXPECT_EQ(Count("TAB_CAMPIONATI"), 0) << "rolled back";
    // The older file keeps its name, so the import is tried again at the next open.
    EXPECT_TRUE(platform::PathIsFile(File("ZozTest_DB.mdb")));
    // Replaced by a complete older database for the retry.
    std::remove(File("ZozTest_DB.mdb").c_str());
    BuildOlder(rows);
    // Opening twice checks that the retried import also runs only once.
    for (int open = 0; open < 2; ++open) {
        CQirGestioneDBProveFenno db;
        Open(db);
    }
    EXPECT_EQ(Count("TAB_CAMPIONATI"), 1);
    EXPECT_EQ(Count("TAB_PROVE"), 1);
}

} // namespace
