// The tests-database manager: opening, closing, its error texts, and the code
// rule with two processes inserting at once.
#include "analysis/foundations/QirGestioneDBProveTrelvo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "TestsDbFixture.h"
#include "tests/support/ChildTestRun.h"

namespace {

using namespace trelvo;

bool HasRecordsets(const CQirGestioneDBProveTrelvo& m) {
    return m.m_pDbProve && m.m_pDbPiloti && m.m_pDbRun && m.m_pDbCampionati && m.m_pDbVeicoli && m.m_pDbPiste;
}
bool HasNoRecordsets(const CQirGestioneDBProveTrelvo& m) {
    return !m.m_pDbProve && !m.m_pDbPiloti && !m.m_pDbRun && !m.m_pDbCampionati && !m.m_pDbVeicoli &&
           !m.m_pDbPiste;
}

// A refused connection leaves the manager closed, with the driver's return
// code, error text and state text in the error text.
TEST(QirGestioneDBProveTrelvo, RefusedConnection) {
    testsupport::TempDir dir;
    dir.Write("garbage/ZozTest_DB_fenno.mdb", std::string(4096, 'x'));
    const std::string folders[] = {dir.Path(), dir.Path() + "/garbage"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        CQirGestioneDBProveTrelvo manager;
        std::string error;
        EXPECT_EQ(manager.OpenTestDatabase(folder, error), 0);
        const std::string head = "ERROR opening QIR Test Database 'ZozTest_DB_fenno.mdb'\nin folder '" +
                                 folder + "'.\n\nReturn code: -1\n";
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        EXPECT_NE(error.find("ZozTest_DB_fenno.mdb", head.size()), std::string::npos) << error;
        EXPECT_NE(error.find("\nState:08001"), std::string::npos) << error;
        EXPECT_FALSE(manager.IsOpened());
        EXPECT_FALSE(manager.IsOpen());
        EXPECT_TRUE(HasNoRecordsets(manager));
        EXPECT_EQ(manager.CloseTestDatabase(), 1);
    }
}

// A program folder whose name holds connect-string syntax opens the database
// inside it, never the file the name points at.
TEST(QirGestioneDBProveTrelvo, FolderNameCannotNameAnotherDatabase) {
    testsupport::TempDir dir;
    const std::string other = testsdb::MakeTestsDb(dir.Path());
    const std::string folder = dir.Path() + "/a;DBQ=" + other + ";";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string inside = testsdb::MakeTestsDb(folder);
    CQirGestioneDBProveTrelvo manager;
    std::string error;
    ASSERT_EQ(manager.OpenTestDatabase(folder, error), 1) << error;
    EXPECT_EQ(manager.GetDatabasePath(), inside);
    manager.CloseTestDatabase();

    // Without the file inside, the open fails rather than taking the other one.
    std::filesystem::remove(inside);
    EXPECT_EQ(manager.OpenTestDatabase(folder, error), 0);
    EXPECT_FALSE(manager.IsOpen());
}

TEST(QirGestioneDBProveTrelvo, OpenCloseAndOpenAgain) {
    testsupport::TempDir dir;
    testsdb::MakeTestsDb(dir.Path());
    CQirGestioneDBProveTrelvo manager;
    EXPECT_EQ(manager.CloseTestDatabase(), 1); // never opened
    EXPECT_TRUE(HasNoRecordsets(manager));

    manager.SetDatabaseName("Other");
    EXPECT_EQ(manager.GetDatabaseName(), "ZozTest_DB_fenno");
    EXPECT_EQ(CQirGestioneDBProveTrelvo::GetDefaultDatabaseName(), "ZozTest_DB_fenno");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        ASSERT_EQ(manager.OpenTestDatabase(dir.Path(), error), 1) << error;
        EXPECT_TRUE(manager.IsOpened());
        ASSERT_TRUE(HasRecordsets(manager));
        // The fresh record sets work on the connection.
        tagPILOTA_DB driver;
        driver.NOME_PILOTA = "Driver " + std::to_string(round);
        ASSERT_EQ(manager.m_pDbPiloti->AddRecord(driver), 1);
        ASSERT_EQ(manager.m_pDbPiloti->FindRecord(&driver, -5, nullptr), 1);
        EXPECT_EQ(driver.CODICE_PILOTA, round + 1);
        // Closing in the middle of a walk closes the open record set too.
        EXPECT_TRUE(manager.m_pDbPiloti->IsOpen());
        EXPECT_EQ(manager.CloseTestDatabase(), 1);
        EXPECT_FALSE(manager.IsOpened());
        EXPECT_FALSE(manager.IsOpen());
        EXPECT_TRUE(HasNoRecordsets(manager));
    }
}

// The analysis program (record sets) and the download program (the shared
// code rule on a connection of its own) insert tests into the same file at
// the same time from two processes: every code is given once.
TEST(QirGestioneDBProveTrelvo, TwoProcessesInsertingAtOnceNeverShareACode) {
    testsupport::TempDir dir;
    const std::string path = testsdb::MakeTestsDb(dir.Path());
    constexpr int kPerChild = 150;

    auto analysisChild = [&]() -> int {
        CQirGestioneDBProveTrelvo manager;
        std::string error;
        if (manager.OpenTestDatabase(dir.Path(), error) != 1) return 10;
        for (int i = 0; i < kPerChild; ++i) {
            tagPROVA_DB row;
            row.NOME_PROVA = "analysis " + std::to_string(i);
            row.NOME_FILE = "a" + std::to_string(i) + ".zoz";
            row.PATH_FILE = "/data/";
            if (manager.m_pDbProve->AddRecord(row) != 1) return 11;
        }
        return 0;
    };
    auto downloadChild = [&]() -> int {
        try {
            CDatabase db;
            db.OpenEx(BuildTestsDbConnect(dir.Path(), kTestsDbName));
            for (int i = 0; i < kPerChild; ++i) {
                InsertWithNextTestsDbCode(db, kTabProve, [&](LONG code) {
                    db.ExecuteSQL(
                        "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, "
                        "CODICE_TIPOPROVA) VALUES (?, ?, ?, ?, 0)",
                        {code, "download " + std::to_string(i), "d" + std::to_string(i) + ".zoz", "/data/"});
                });
            }
        } catch (...) {
            return 20;
        }
        return 0;
    };

    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) _exit(c == 0 ? analysisChild() : downloadChild());
    }
    for (pid_t child : children) {
        EXPECT_EQ(testsupport::WaitForChildExit(child, "a writer process to end"), 0);
    }

    CDatabase db;
    db.OpenEx("DBQ=" + path);
    std::set<long long> codes;
    int analysisRows = 0;
    for (const auto& row : db.Query("SELECT CODICE_PROVA, NOME_PROVA FROM TAB_PROVE")) {
        codes.insert(row[0].GetInt64());
        analysisRows += row[1].GetString().rfind("analysis", 0) == 0;
    }
    EXPECT_EQ(analysisRows, kPerChild);
    ASSERT_EQ(codes.size(), 2u * kPerChild);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 2 * kPerChild);
}

} // namespace
