#pragma once
// Test-side helpers for the tests-database suites: a fresh database built
// from the shipped schema SQL in a temporary folder, and a second plain
// connection that writes fixture rows and reads rows back with SQL of its
// own, independently of the record sets under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "suite/TestsDatabaseSchema.h"
#include "tests/support/ShippedSql.h"
#include "tests/support/TempDir.h"

namespace testsdb {

// Builds folder/ZozTest_DB_fenno.mdb from the shipped schema SQL; gives its path.
inline std::string MakeTestsDb(const std::string& folder) {
    const std::string path = folder + "/" + trelvo::kTestsDbName + trelvo::kTestsDbExtension;
    EXPECT_TRUE(testsupport::BuildShippedDatabase(path, "DATABASE/ZozTest_DB_fenno.mdb"));
    return path;
}

using Rows = std::vector<std::vector<CDBVariant>>;

// A fresh database opened by the manager, message boxes recorded, and a raw
// connection on the same file.
class TestsDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = MakeTestsDb(m_dir.Path());
        std::string error;
        ASSERT_EQ(m_manager.OpenTestDatabase(m_dir.Path(), error), 1) << error;
        m_raw.OpenEx("DBQ=" + m_path);
    }
    void TearDown() override {
        m_raw.Close();
        m_manager.CloseTestDatabase();
    }

    int Exec(const std::string& sql, const std::vector<CDBVariant>& params = {}) {
        return m_raw.ExecuteSQL(sql, params);
    }
    Rows Query(const std::string& sql, const std::vector<CDBVariant>& params = {}) {
        return m_raw.Query(sql, params);
    }
    // One integer or text value of a query's first row.
    long long Int(const std::string& sql, const std::vector<CDBVariant>& params = {}) {
        Rows rows = Query(sql, params);
        if (rows.empty() || rows[0].empty() || rows[0][0].GetType() != CDBVariant::DBVT_LONG) {
            ADD_FAILURE() << "no integer from " << sql;
            return -999999;
        }
        return rows[0][0].GetInt64();
    }
    std::string Text(const std::string& sql, const std::vector<CDBVariant>& params = {}) {
        Rows rows = Query(sql, params);
        if (rows.empty() || rows[0].empty() || rows[0][0].GetType() != CDBVariant::DBVT_STRING) {
            ADD_FAILURE() << "no text from " << sql;
            return {};
        }
        return rows[0][0].GetString();
    }

    testsupport::TempDir m_dir;
    std::string m_path;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    trelvo::CQirGestioneDBProveTrelvo m_manager;
    CDatabase m_raw;
};

} // namespace testsdb
