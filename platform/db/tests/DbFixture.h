#pragma once
// Test-side builders for the database tests: files made and inspected with
// SQLite directly, independent of CDatabase and CRecordset.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

namespace dbtest {

// Creates (or extends) the database file at path with the statements in sql.
inline void MakeDb(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// One text column of every row of a query, read with SQLite directly.
inline std::vector<std::string> Column(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// A table with one column of each bound kind; ID is the counter.
inline const char* kPeopleSchema =
    "CREATE TABLE PEOPLE (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE INTEGER, NAME TEXT, SCORE REAL,"
    " ACTIVE INTEGER, BORN INTEGER, LEVEL INTEGER, GRADE INTEGER);"
    "CREATE UNIQUE INDEX PEOPLE_CODE ON PEOPLE (CODE);";

// The rows 1..5: codes 10..50, names in an order different from the codes.
inline const char* kPeopleRows =
    "INSERT INTO PEOPLE (CODE, NAME, SCORE, ACTIVE, BORN, LEVEL, GRADE) VALUES"
    " (10, 'Carla', 1.5, 1, 0, 1, 1), (20, 'Anna', 2.5, 0, 86400, 2, 2), (30, 'Ezio', 3.5, 1, -86400, 3, 3),"
    " (40, 'Bruno', 4.5, 0, 1700000000, 4, 4), (50, 'Dario', 5.5, 1, 4102444800, 5, 255);";

// The record set over PEOPLE that the tests use.
class PeopleSet : public CRecordset {
public:
    explicit PeopleSet(CDatabase* db) : CRecordset(db) {
        m_nFields = 8;
        m_nDefaultType = dynaset;
    }
    std::string GetDefaultSQL() override { return "[PEOPLE]"; }
    void DoFieldExchange(CFieldExchange* pFX) override {
        pFX->SetFieldType(CFieldExchange::outputColumn);
        RFX_Long(pFX, "[ID]", m_id);
        RFX_Long(pFX, "[CODE]", m_code);
        RFX_Text(pFX, "[NAME]", m_name);
        RFX_Single(pFX, "[SCORE]", m_score);
        RFX_Bool(pFX, "[ACTIVE]", m_active);
        RFX_Date(pFX, "[BORN]", m_born);
        RFX_Int(pFX, "LEVEL", m_level);
        RFX_Byte(pFX, "GRADE", m_grade);
    }

    LONG m_id = 0;
    LONG m_code = 0;
    std::string m_name;
    float m_score = 0;
    BOOL m_active = FALSE;
    std::int64_t m_born = 0;
    SHORT m_level = 0;
    BYTE m_grade = 0;
};

// Names of the rows a record set walks from its current row to EOF.
inline std::vector<std::string> WalkNames(PeopleSet& rs) {
    std::vector<std::string> names;
    while (!rs.IsEOF()) {
        names.push_back(rs.m_name);
        rs.MoveNext();
    }
    return names;
}

} // namespace dbtest
