// Both programs on one tests database: the download program's manager and
// the analysis program's, each through its own connection, share one code
// rule and read each other's TAB_PROVE rows field by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;

// Each test gets its own temporary program folder, and message boxes go to a scripted handler, so
// any box a manager raises is recorded instead of shown; every test ends by checking that none
// appeared.
class BothPrograms : public ::testing::Test {
protected:
    // The DATABASE folder must exist before BuildMain writes into it or ShippedDatabaseOpensInBoth
    // copies the shipped files into it.
    void SetUp() override { platform::CreateFolder(Folder()); }
    std::string Folder() const { return m_program.File("DATABASE"); }
    std::string File(const std::string& name) const { return Folder() + "/" + name; }
    // The shipped schema and its data source file.
    void BuildMain() {
        // The database is built from the shipped SQL, and a data source file naming the SQLite3
        // driver is written beside it under the same base name.
        ASSERT_TRUE(
            testsupport::BuildShippedDatabase(File("ZozTest_DB_fenno.mdb"), "DATABASE/ZozTest_DB_fenno.mdb"));
        m_program.Write("DATABASE/ZozTest_DB_fenno.dsn", "[ODBC]\nDRIVER=SQLite3\n");
    }
    void Open(CQirGestioneDBProveFenno& download, trelvo::CQirGestioneDBProveTrelvo& analysis) {
        std::string error;
        // The download manager is given the folder with a trailing slash and the analysis manager
        // without one; each reports success as 1.
        ASSERT_EQ(download.OpenDb(Folder() + "/", error), 1) << error;
        ASSERT_EQ(analysis.OpenTestDatabase(Folder(), error), 1) << error;
    }
    // A test of the driver, with a type the download program does not keep.
    static tagPROVA_DB Test(const std::string& name, LONG driver = -1) {
        // The driver code defaults to -1 when none is given; the type is set to 7 so the reads can
        // show it coming back as 0 through the download program's path.
        tagPROVA_DB row;
        row.NOME_PROVA = name;
        row.NOME_FILE = name + ".zoz";
        row.PATH_FILE = "/p/DATA/";
        row.CODICE_PILOTA = driver;
        row.CODICE_TIPOPROVA = 7;
        return row;
    }

    testsupport::TempDir m_program;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_handler{m_boxes};
};

// Both programs' managers on one file: one code rule, each sees the other's rows.
TEST_F(BothPrograms, AlongsideEachOther) {
    BuildMain();
    CQirGestioneDBProveFenno download;
    trelvo::CQirGestioneDBProveTrelvo analysis;
    Open(download, analysis);

    // Drivers are added in turn through the two connections and are expected to get codes 1, 2 and
    // 3 in that order, so both programs draw from one code sequence rather than each counting its
    // own.
    ASSERT_EQ(download.AddDriver({-1, "Anna"}), 1);
    trelvo::tagPILOTA_DB bruno;
    bruno.NOME_PILOTA = "Bruno";
    ASSERT_EQ(analysis.m_pDbPiloti->AddRecord(bruno), 1);
    ASSERT_EQ(download.AddDriver({-1, "Carla"}), 1);
    std::map<LONG, std::string> drivers;
    ASSERT_EQ(analysis.m_pDbPiloti->LoadCodeNameMap(drivers), 1);
    EXPECT_EQ(drivers, (std::map<LONG, std::string>{{1, "Anna"}, {2, "Bruno"}, {3, "Carla"}}));
    // A name lookup through the download side finds the row the analysis side added, with its code
    // 2.
    tagPILOTA_DB found{-1, ""};
    EXPECT_EQ(download.ReadDriver(&found, read_mode::kByName, -1, "Bruno"), 1);
    EXPECT_EQ(found.CODICE_PILOTA, 2);

    trelvo::tagPROVA_DB theirs;
    theirs.NOME_PROVA = "From analysis";
    theirs.NOME_FILE = "x.zoz";
    theirs.PATH_FILE = "/p/DATA/";
    // The analysis row is added twice around the download one, so the expected codes are 1 and 3
    // for it and 2 for the download row.
    ASSERT_EQ(analysis.m_pDbProve->AddRecord(theirs), 1);
    ASSERT_EQ(download.AddTest(Test("From download", 3)), 1);
    ASSERT_EQ(analysis.m_pDbProve->AddRecord(theirs), 1);
    std::map<LONG, std::string> tests;
    trelvo::tagPROVA_DB row;
    // The walk starts with kFirst and continues with kNext while the result is 1; keying the map
    // by code makes the check independent of the walk's order.
    for (int r = analysis.m_pDbProve->FindRecord(&row, trelvo::find_code::kFirst, ""); r == 1;
         r = analysis.m_pDbProve->FindRecord(&row, trelvo::find_code::kNext, ""))
        tests[row.CODICE_PROVA] = row.NOME_PROVA + "/" + std::to_string(row.CODICE_PILOTA) + "/" +
                                  std::to_string(row.CODICE_TIPOPROVA);
    // The download row's type reads back as 0 although Test set 7, while the analysis rows keep
    // whatever type their struct carried.
    EXPECT_EQ(tests, (std::map<LONG, std::string>{
                         {1, "From analysis/-1/" + std::to_string(theirs.CODICE_TIPOPROVA)},
                         {2, "From download/3/0"},
                         {3, "From analysis/-1/" + std::to_string(theirs.CODICE_TIPOPROVA)}}));
    analysis.CloseTestDatabase();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Every field of a test written by one program reads back alike in the
// other; only the download program's test type differs (always 0).
TEST_F(BothPrograms, EachReadsTheOthersTestFieldByField) {
    BuildMain();
    CQirGestioneDBProveFenno download;
    trelvo::CQirGestioneDBProveTrelvo analysis;
    Open(download, analysis);
    tagPROVA_DB full = Test("Full", 4);
    full.DATAORA_FILE = 1111111111;
    full.DATAORA_PROVA = 1262304000;
    full.NUMERO_GIRI_PROVA = 12;
    full.IS_IMPORTATO = 1;
    full.CODICE_VEICOLO = 5;
    full.CODICE_CAMPIONATO = 6;
    full.CODICE_PISTA = 8;
    full.COMMENTO = "wet, 18 \xC2\xB0"
                    "C";
    full.NUMERO_GIRO_BEST = 9;
    full.TEMPO_GIRO_BEST = 61234;
    full.NOME_MAPPA = "map";
    // Every field is compared except CODICE_PROVA, which is assigned on add, and CODICE_TIPOPROVA,
    // which differs between the programs; both are checked separately.
    auto same = [](const tagPROVA_DB& a, const tagPROVA_DB& b) {
        return std::tie(a.NOME_PROVA, a.NOME_FILE, a.PATH_FILE, a.DATAORA_FILE, a.IS_IMPORTATO,
                        a.CODICE_VEICOLO, a.CODICE_PILOTA, a.CODICE_CAMPIONATO, a.CODICE_PISTA, a.COMMENTO,
                        a.DATAORA_PROVA, a.NUMERO_GIRI_PROVA, a.NUMERO_GIRO_BEST, a.TEMPO_GIRO_BEST,
                        a.NOME_MAPPA) == std::tie(b.NOME_PROVA, b.NOME_FILE, b.PATH_FILE, b.DATAORA_FILE,
                                                  b.IS_IMPORTATO, b.CODICE_VEICOLO, b.CODICE_PILOTA,
                                                  b.CODICE_CAMPIONATO, b.CODICE_PISTA, b.COMMENTO,
                                                  b.DATAORA_PROVA, b.NUMERO_GIRI_PROVA, b.NUMERO_GIRO_BEST,
                                                  b.TEMPO_GIRO_BEST, b.NOME_MAPPA);
    };

    // The download program writes, the analysis program reads.
    ASSERT_EQ(download.AddTest(full), 1);
    tagPROVA_DB read;
    // The lookup is keyed by the code preset here, 1, which is the code the first row of a freshly
    // built database is expected to get.
    read.CODICE_PROVA = 1;
    ASSERT_EQ(analysis.m_pDbProve->FindRecord(&read, -11, ""), 1);
    EXPECT_TRUE(same(read, full));
    EXPECT_EQ(read.CODICE_PROVA, 1);
    EXPECT_EQ(read.CODICE_TIPOPROVA, 0);

    // The analysis program writes, the download program reads.
    tagPROVA_DB other = full;
    // A different file name and best lap time keep the second row distinct from the first while
    // the other fields stay equal to full.
    other.NOME_FILE = "Other.zoz";
    other.TEMPO_GIRO_BEST = 59000;
    ASSERT_EQ(analysis.m_pDbProve->AddRecord(other), 1);
    tagPROVA_DB back;
    back.CODICE_PROVA = 2;
    // The read by code 2 targets the row the analysis side just added.
    ASSERT_EQ(download.ReadTest(&back, read_mode::kByCode, -1), 1);
    EXPECT_TRUE(same(back, other));
    EXPECT_EQ(back.CODICE_PROVA, 2);
    EXPECT_EQ(back.CODICE_TIPOPROVA, 0) << "read as 0 by the download program";
    analysis.CloseTestDatabase();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The tests database and its data source as the build lays them out in the
// program folder: both programs open the same copy.
TEST_F(BothPrograms, ShippedDatabaseOpensInBoth) {
    // The built program folder comes from this environment variable; without it the pointer is
    // null and the test stops here.
    const char* program = std::getenv("FENNO_BUILD_PROGRAM_DIR");
    ASSERT_NE(program, nullptr) << "run through CTest";
    // Both the database and its data source file are copied, so each program opens the same copied
    // file rather than one built by the test.
    for (const char* name : {"ZozTest_DB_fenno.mdb", "ZozTest_DB_fenno.dsn"})
        ASSERT_TRUE(platform::CopyFile(std::string(program) + "/DATABASE/" + name, File(name), false))
            << name << " is missing from the built program folder";

    CQirGestioneDBProveFenno download;
    std::string error;
    ASSERT_EQ(download.OpenDb(Folder() + "/", error), 1) << error;
    ASSERT_EQ(download.AddTest(Test("Shipped")), 1);
    trelvo::CQirGestioneDBProveTrelvo analysis;
    ASSERT_EQ(analysis.OpenTestDatabase(Folder(), error), 1) << error;
    trelvo::tagPROVA_DB row;
    row.NOME_FILE = "Shipped.zoz";
    row.PATH_FILE = "/p/DATA/";
    // The lookup is keyed by the file name and path written through the download side, and the
    // code is expected to be 1, the first code given in that copy.
    ASSERT_EQ(analysis.m_pDbProve->FindRecord(&row, -5, ""), 1);
    EXPECT_EQ(row.CODICE_PROVA, 1);
    analysis.CloseTestDatabase();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
