// The runs record set against a real tests database.
#include "analysis/foundations/KXDbRun.h"

#include <gtest/gtest.h>

#include "TestsDbFixture.h"

namespace {

using namespace trelvo;

// Checks CKXDbRun, the runs record set, against TAB_RUN rows written with plain SQL. Insert fills
// only the run code, test code, run number and name. The tests cover reading and writing each
// carried column, the search codes followed by kNext walks, and AddRecord handing the new code
// back through its out parameter.
class KXDbRunTest : public testsdb::TestsDbTest {
protected:
    CKXDbRun& Rs() { return *m_manager.m_pDbRun; }
    void Insert(int code, int test, int runId, const char* name) {
        Exec("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN) VALUES (?, ?, ?, ?)",
             {code, test, runId, name});
    }
};

// Each carried field lands in its own column and comes back from it: a row
// written with plain SQL holds a different value in every column.
TEST_F(KXDbRunTest, EveryCarriedColumnReadsIntoItsField) {
    // Every column gets a distinct value, with halves on the float columns and a negative wind
    // direction, so a field bound to the wrong column shows up as a mismatch.
    Exec("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN, NOTE_RUN, CODICE_TIPO_RUN, "
         "DRIVE_NUMBER, DRIVEN_NUMBER, WHEEL_CIRC, WHEEL_PULSE_NUMBER, DATE_TIME, VEHICLE_WEIGHT, "
         "LIGHT_CONDITION, "
         "WEATHER_CONDITION, WIND_DIRECTION, WIND_SPEED, TEMP_AIR, HUMIDITY, PRESSURE, CORRECTED_AIR, "
         "CORRECTED_ALTITUDE, RATIO_AIR_DENSITY, DEW_POINT, NOTE_WEATHER, BALLAST, TEMP_ASPHALT, "
         "USED_char_array_026, USED_char_array_027, USED_char_array_028) VALUES (3, 4, 5, 'name', 'notes', "
         "6, 7, 8, "
         "9.5, 10, 1234567890, 11.5, 12, 13, -14, 15.5, 16.5, 17.5, 18.5, 19.5, 20.5, 21.5, 22.5, 'weather', "
         "23.5, "
         "24.5, 't26', 't27', 't28')");
    tagRUN_DB row;
    row.CODICE_RUN = 3;
    // -6 looks the row up by run code.
    ASSERT_EQ(Rs().FindRecord(&row, -6, nullptr), 1);
    EXPECT_EQ(row.CODICE_RUN, 3);
    EXPECT_EQ(row.CODICE_PROVA, 4);
    EXPECT_EQ(row.NUMERO_RUN, 5);
    EXPECT_EQ(row.NOME_RUN, "name");
    EXPECT_EQ(row.NOTE_RUN, "notes");
    EXPECT_EQ(row.CODICE_TIPO_RUN, 6);
    EXPECT_EQ(row.DRIVE_NUMBER, 7);
    EXPECT_EQ(row.DRIVEN_NUMBER, 8);
    // Values ending in .5 are exact in binary floating point, so exact equality holds here.
    EXPECT_EQ(row.WHEEL_CIRC, 9.5f);
    EXPECT_EQ(row.WHEEL_PULSE_NUMBER, 10);
    EXPECT_EQ(row.DATE_TIME, 1234567890);
    EXPECT_EQ(row.VEHICLE_WEIGHT, 11.5f);
    EXPECT_EQ(row.LIGHT_CONDITION, 12);
    EXPECT_EQ(row.WEATHER_CONDITION, 13);
    EXPECT_EQ(row.WIND_DIRECTION, -14);
    EXPECT_EQ(row.WIND_SPEED, 15.5f);
    EXPECT_EQ(row.TEMP_AIR, 16.5f);
    EXPECT_EQ(row.HUMIDITY, 17.5f);
    EXPECT_EQ(row.PRESSURE, 18.5f);
    EXPECT_EQ(row.CORRECTED_AIR, 19.5f);
    EXPECT_EQ(row.CORRECTED_ALTITUDE, 20.5f);
    EXPECT_EQ(row.RATIO_AIR_DENSITY, 21.5f);
    EXPECT_EQ(row.DEW_POINT, 22.5f);
    EXPECT_EQ(row.NOTE_WEATHER, "weather");
    EXPECT_EQ(row.BALLAST, 23.5f);
    EXPECT_EQ(row.TEMP_ASPHALT, 24.5f);
    EXPECT_EQ(row.USED_char_array_026, "t26");
    EXPECT_EQ(row.USED_char_array_027, "t27");
    EXPECT_EQ(row.USED_char_array_028, "t28");
    Rs().CloseIfOpen();

    // Written back through the record set, the same values reach the same
    // columns, and the spare columns it does not carry keep theirs.
    Exec("UPDATE TAB_RUN SET USED_DWORD_002 = 77, USED_float_009 = 1.25");
    row.NOME_RUN = "renamed";
    // setFilter TRUE finds the row by code 3 and writes back every carried field, with only the
    // name changed.
    ASSERT_EQ(Rs().UpdateRecord(row, TRUE), 1);
    const testsdb::Rows rows =
        Query("SELECT NOME_RUN, NOTE_RUN, DRIVEN_NUMBER, WHEEL_CIRC, DATE_TIME, WIND_DIRECTION, DEW_POINT, "
              "NOTE_WEATHER, TEMP_ASPHALT, USED_char_array_028, USED_DWORD_002, USED_float_009 FROM TAB_RUN");
    ASSERT_EQ(rows.size(), 1u);
    // The float columns read back as the exact doubles 9.5, 22.5 and 24.5, and 1.25 is the value
    // of the spare float column.
    const std::vector<CDBVariant> expected = {"renamed", "notes",   8,    9.5,   1234567890, -14,
                                              22.5,      "weather", 24.5, "t28", 77,         1.25};
    EXPECT_EQ(rows[0], expected);
}

TEST_F(KXDbRunTest, SearchesAndWalks) {
    // Runs 1, 3 and 5 belong to test 10 with run numbers 1, 2 and 3, while run 2 belongs to test
    // 11.
    Insert(1, 10, 1, "r1");
    Insert(2, 11, 1, "r2");
    Insert(3, 10, 2, "r3");
    Insert(5, 10, 3, "r5");
    auto walk = [&](int navigation, tagRUN_DB key) {
        std::vector<LONG> codes;
        for (int r = Rs().FindRecord(&key, navigation, nullptr); r == 1;
             r = Rs().FindRecord(&key, find_code::kNext, nullptr))
            codes.push_back(key.CODICE_RUN);
        return codes;
    };
    tagRUN_DB key;
    key.CODICE_PROVA = 10;
    key.NUMERO_RUN = 2;
    key.CODICE_RUN = 5;
    // The lists fit -5 matching the test code, -6 the run code, and -7 the test code with the run
    // number (test 10, run 2 is code 3).
    EXPECT_EQ(walk(-5, key), (std::vector<LONG>{1, 3, 5}));
    EXPECT_EQ(walk(-6, key), (std::vector<LONG>{5}));
    EXPECT_EQ(walk(-7, key), (std::vector<LONG>{3}));
    EXPECT_EQ(walk(find_code::kFirst, key), (std::vector<LONG>{1, 2, 3, 5}));
    // Test 10 has no run number 9, so the walk comes back empty.
    key.NUMERO_RUN = 9;
    EXPECT_TRUE(walk(-7, key).empty());

    // A new record names no row.
    tagRUN_DB fresh;
    // A default-constructed record's run code matches no row, so the search gives 0 and the update
    // gives -1.
    EXPECT_EQ(Rs().FindRecord(&fresh, -6, nullptr), 0);
    EXPECT_EQ(Rs().UpdateRecord(fresh, TRUE), -1);
    // Each of these codes is refused with -1.
    for (int code : {-8, -12, -14, 2})
        EXPECT_EQ(Rs().FindRecord(&key, code, nullptr), -1) << code;
}

// The new code comes back; a second add gives that code + 1.
TEST_F(KXDbRunTest, AddHandsBackTheNewCode) {
    tagRUN_DB row;
    row.CODICE_PROVA = 3;
    row.NOME_RUN = "Run 1";
    LONG code = 0;
    // The row's own code is ignored and the assigned code is written into code, which is 1 on an
    // empty table.
    ASSERT_EQ(Rs().AddRecord(row, code), 1);
    EXPECT_EQ(code, 1);
    // A directly written code 7 raises the maximum, so the next two adds take 8 and then 9.
    Insert(7, 3, 9, "seven");
    ASSERT_EQ(Rs().AddRecord(row, code), 1);
    EXPECT_EQ(code, 8);
    ASSERT_EQ(Rs().AddRecord(row, code), 1);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_RUN WHERE NOME_RUN = 'Run 1'"), 3);

    row.NOME_RUN.clear();
    // An empty name is refused with -1, and the count stays at the three adds plus the direct row.
    EXPECT_EQ(Rs().AddRecord(row, code), -1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_RUN"), 4);

    tagRUN_DB gone;
    gone.CODICE_RUN = 9;
    EXPECT_EQ(Rs().DeleteRecord(gone), 1);
    // The second delete of code 9 finds nothing left to delete and gives -1.
    EXPECT_EQ(Rs().DeleteRecord(gone), -1);
    row.NOME_RUN = "again";
    // With 9 deleted the maximum is 8 again, so this add reuses 9.
    ASSERT_EQ(Rs().AddRecord(row, code), 1);
    EXPECT_EQ(code, 9);
}

} // namespace
