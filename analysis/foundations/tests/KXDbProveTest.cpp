// The tests record set against a real tests database.
#include "analysis/foundations/KXDbProve.h"

#include <gtest/gtest.h>

#include "TestsDbFixture.h"

namespace {

using namespace trelvo;

// Checks CKXDbProve, the manager's tests record set, against TAB_PROVE rows written with plain
// SQL. Insert binds every value as a parameter, and Seed writes four rows that differ in track,
// championship, vehicle, driver and map. Search runs one search code and follows it with kNext,
// collecting codes while FindRecord returns 1. The tests cover the search codes -5 to -12, bound
// text with apostrophes, folder matching across separator forms, every column of an add, the
// fields an add requires, and update and delete by code.
class KXDbProveTest : public testsdb::TestsDbTest {
protected:
    CKXDbProve& Rs() { return *m_manager.m_pDbProve; }

    // A fixture row written with plain SQL.
    void Insert(int code, const char* file, const char* folder, int track, int championship, int vehicle,
                int driver, const char* map) {
        // NOME_PROVA is formed as "test " followed by the file name.
        Exec("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, CODICE_PISTA, "
             "CODICE_CAMPIONATO, CODICE_VEICOLO, CODICE_PILOTA, NOME_MAPPA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
             "?)",
             {code, std::string("test ") + file, file, folder, track, championship, vehicle, driver, map});
    }
    // Code 3 is skipped, and row 5 puts apostrophes in its file, folder and map.
    void Seed() {
        Insert(1, "a.zoz", "/data/DATA/", 10, 20, 30, 40, "dry");
        Insert(2, "b.zoz", "/data/DATA/", 11, 20, 31, 41, "wet");
        Insert(4, "c.zoz", "/other/", 10, 21, 30, 41, "dry");
        Insert(5, "O'Neil.zoz", "/data/it's here/", 10, 20, 32, 42, "it's");
    }
    // The codes found by a search code followed by -4.
    std::vector<LONG> Search(int navigation, const tagPROVA_DB& key, const char* filter = nullptr) {
        std::vector<LONG> codes;
        // Searches on a copy, so the caller's key is untouched while each found row overwrites the
        // copy.
        tagPROVA_DB row = key;
        for (int r = Rs().FindRecord(&row, navigation, filter); r == 1;
             r = Rs().FindRecord(&row, find_code::kNext, nullptr))
            codes.push_back(row.CODICE_PROVA);
        return codes;
    }
};

TEST_F(KXDbProveTest, EverySearchCode) {
    Seed();
    // One key serves every search code; the expected lists below show which of its fields each
    // code compares.
    tagPROVA_DB key;
    key.CODICE_PISTA = 10;
    key.CODICE_CAMPIONATO = 20;
    key.CODICE_VEICOLO = 30;
    key.CODICE_PILOTA = 41;
    key.CODICE_PROVA = 4;
    key.NOME_MAPPA = "dry";
    key.NOME_FILE = "b.zoz";
    key.PATH_FILE = "/data/DATA/";

    struct Case {
        int navigation;
        std::vector<LONG> codes;
    };
    // Each list is exactly the set of seeded rows that agree with the key. That is file and folder
    // for -5 and map "dry" for -6. Track 10 gives -7, vehicle 30 gives -8 and driver 41 gives -9.
    // Championship 20 gives -10, code 4 gives -11, and track 10 with championship 20 gives -12.
    const Case cases[] = {
        {-5, {2}},    {-6, {1, 4}},     {-7, {1, 4, 5}}, {-8, {1, 4}},
        {-9, {2, 4}}, {-10, {1, 2, 5}}, {-11, {4}},      {-12, {1, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.navigation, key), c.codes) << "code " << c.navigation;

    // kFirst disregards the key and returns every row, here in code order 1, 2, 4, 5.
    EXPECT_EQ(Search(find_code::kFirst, key), (std::vector<LONG>{1, 2, 4, 5}));
    // kFilter also disregards the key and applies only the condition text.
    EXPECT_EQ(Search(find_code::kFilter, key, "CODICE_PROVA >= 2"), (std::vector<LONG>{2, 4, 5}));

    tagPROVA_DB row;
    ASSERT_EQ(Rs().FindRecord(&row, find_code::kLast, nullptr), 1);
    EXPECT_EQ(row.CODICE_PROVA, 5);
    ASSERT_EQ(Rs().FindRecord(&row, find_code::kPrev, nullptr), 1);
    EXPECT_EQ(row.CODICE_PROVA, 4);
    // After moving back from the last row, kCurrent stays on code 4.
    ASSERT_EQ(Rs().FindRecord(&row, find_code::kCurrent, nullptr), 1);
    EXPECT_EQ(row.CODICE_PROVA, 4);

    // -14, positive 1 and -99 are all refused with -1.
    for (int code : {-14, 1, -99})
        EXPECT_EQ(Rs().FindRecord(&row, code, nullptr), -1) << code;
    EXPECT_EQ(Rs().FindRecord(&row, find_code::kFilter, nullptr), -1);
    // A null row is refused even with a search code.
    EXPECT_EQ(Rs().FindRecord(nullptr, -5, nullptr), -1);
}

// Names and folders with apostrophes are found; text that would change a
// pasted query finds nothing.
TEST_F(KXDbProveTest, TextSearchesAreBound) {
    Seed();
    tagPROVA_DB key;
    key.NOME_FILE = "O'Neil.zoz";
    key.PATH_FILE = "/data/it's here/";
    // Only row 5 matches both the apostrophe file name and the apostrophe folder.
    EXPECT_EQ(Search(-5, key), (std::vector<LONG>{5}));
    key.NOME_MAPPA = "it's";
    EXPECT_EQ(Search(-6, key), (std::vector<LONG>{5}));

    // The injected text is bound as a value, so no stored file name equals it and the search comes
    // back empty.
    key.NOME_FILE = "a.zoz' OR '1'='1";
    EXPECT_TRUE(Search(-5, key).empty());
    key.NOME_MAPPA = "x' OR NOME_MAPPA <> '";
    EXPECT_TRUE(Search(-6, key).empty());
}

// The folder of a test is found whatever separators it was stored with and
// whether or not it ends with one.
TEST_F(KXDbProveTest, FolderSearchIgnoresSeparatorForm) {
    // Four spellings of one folder, using forward or back slashes, with or without a trailing
    // separator, and with a doubled trailing backslash. They become codes 1 to 4.
    const char* stored[] = {"/data/DATA/", "/data/DATA", "\\data\\DATA\\", "\\data/DATA\\\\"};
    int code = 1;
    for (const char* folder : stored)
        Insert(code++, "run.zoz", folder, -1, -1, -1, -1, "");
    // DATA2 shares the prefix and /data/ is the parent. Neither may match, so the comparison is
    // not a prefix or substring test.
    Insert(code++, "run.zoz", "/data/DATA2/", -1, -1, -1, -1, "");
    Insert(code++, "run.zoz", "/data/", -1, -1, -1, -1, "");

    for (const char* asked : {"/data/DATA/", "/data/DATA", "\\data\\DATA\\"}) {
        tagPROVA_DB key;
        key.NOME_FILE = "run.zoz";
        key.PATH_FILE = asked;
        EXPECT_EQ(Search(-5, key), (std::vector<LONG>{1, 2, 3, 4})) << asked;
    }
}

TEST_F(KXDbProveTest, AddWritesEveryColumn) {
    tagPROVA_DB row;
    row.CODICE_PROVA = 77; // not used
    row.NOME_PROVA = "Morning test";
    row.NOME_FILE = "m.zoz";
    row.PATH_FILE = "/runs/";
    row.DATAORA_FILE = 1111111111;
    row.IS_IMPORTATO = 1;
    row.CODICE_TIPOPROVA = 0;
    row.CODICE_VEICOLO = 3;
    row.CODICE_PILOTA = 4;
    row.CODICE_CAMPIONATO = 5;
    row.CODICE_PISTA = 6;
    row.COMMENTO = "new tyres";
    row.DATAORA_PROVA = 1222222222;
    row.NUMERO_GIRI_PROVA = 12;
    row.NUMERO_GIRO_BEST = 7;
    row.TEMPO_GIRO_BEST = 61234;
    row.NOME_MAPPA = "map A";
    // AddRecord ignores the given code 77 and assigns 1 on an empty table.
    ASSERT_EQ(Rs().AddRecord(row), 1);

    const testsdb::Rows rows =
        Query("SELECT CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE, DATAORA_FILE, IS_IMPORTATO, "
              "CODICE_TIPOPROVA, "
              "CODICE_VEICOLO, CODICE_PILOTA, CODICE_CAMPIONATO, CODICE_PISTA, COMMENTO, DATAORA_PROVA, "
              "NUMERO_GIRI_PROVA, NUMERO_GIRO_BEST, TEMPO_GIRO_BEST, NOME_MAPPA FROM TAB_PROVE");
    ASSERT_EQ(rows.size(), 1u);
    // The values follow the SELECT column order, with the assigned code 1 in place of 77.
    const std::vector<CDBVariant> expected = {
        1, "Morning test", "m.zoz",    "/runs/", 1111111111, 1,     0,      3, 4, 5,
        6, "new tyres",    1222222222, 12,       7,          61234, "map A"};
    EXPECT_EQ(rows[0], expected);

    // Read back through the record set: every field in its place.
    tagPROVA_DB back;
    back.CODICE_PROVA = 1;
    // -11 looks the row up by code and fills every field of back.
    ASSERT_EQ(Rs().FindRecord(&back, -11, nullptr), 1);
    // Setting the source's code to 1 lets one tuple comparison check all seventeen fields.
    row.CODICE_PROVA = 1;
    EXPECT_EQ(std::tie(back.CODICE_PROVA, back.NOME_PROVA, back.NOME_FILE, back.PATH_FILE, back.DATAORA_FILE,
                       back.IS_IMPORTATO, back.CODICE_TIPOPROVA, back.CODICE_VEICOLO, back.CODICE_PILOTA,
                       back.CODICE_CAMPIONATO, back.CODICE_PISTA, back.COMMENTO, back.DATAORA_PROVA,
                       back.NUMERO_GIRI_PROVA, back.NUMERO_GIRO_BEST, back.TEMPO_GIRO_BEST, back.NOME_MAPPA),
              std::tie(row.CODICE_PROVA, row.NOME_PROVA, row.NOME_FILE, row.PATH_FILE, row.DATAORA_FILE,
                       row.IS_IMPORTATO, row.CODICE_TIPOPROVA, row.CODICE_VEICOLO, row.CODICE_PILOTA,
                       row.CODICE_CAMPIONATO, row.CODICE_PISTA, row.COMMENTO, row.DATAORA_PROVA,
                       row.NUMERO_GIRI_PROVA, row.NUMERO_GIRO_BEST, row.TEMPO_GIRO_BEST, row.NOME_MAPPA));
    Rs().CloseIfOpen();
}

TEST_F(KXDbProveTest, AddNeedsNameFileAndFolder) {
    struct Case {
        const char* name;
        const char* file;
        const char* folder;
    };
    // Each case blanks one of name, file and folder. Every add must be refused with -1, and the
    // count after the loop confirms that no row was written.
    for (const Case& c : {Case{"", "f.zoz", "/d/"}, Case{"n", "", "/d/"}, Case{"n", "f.zoz", ""}}) {
        tagPROVA_DB row;
        row.NOME_PROVA = c.name;
        row.NOME_FILE = c.file;
        row.PATH_FILE = c.folder;
        EXPECT_EQ(Rs().AddRecord(row), -1);
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_PROVE"), 0);
}

TEST_F(KXDbProveTest, UpdateAndDeleteByCode) {
    Seed();
    tagPROVA_DB row;
    row.CODICE_PROVA = 2;
    // Loading the row by code first means the update writes back every other field exactly as
    // stored.
    ASSERT_EQ(Rs().FindRecord(&row, -11, nullptr), 1);
    row.COMMENTO = "it's wet";
    row.CODICE_PILOTA = -1;
    // With setFilter TRUE the row is found by its code, and the record set is closed afterwards.
    ASSERT_EQ(Rs().UpdateRecord(row, TRUE), 1);
    EXPECT_FALSE(Rs().IsOpen());
    EXPECT_EQ(Text("SELECT COMMENTO FROM TAB_PROVE WHERE CODICE_PROVA = 2"), "it's wet");
    EXPECT_EQ(Int("SELECT CODICE_PILOTA FROM TAB_PROVE WHERE CODICE_PROVA = 2"), -1);
    EXPECT_EQ(Text("SELECT NOME_FILE FROM TAB_PROVE WHERE CODICE_PROVA = 2"), "b.zoz");

    // Walking the tests of a driver and rewriting each with setFilter 0.
    tagPROVA_DB key;
    key.CODICE_PILOTA = 41;
    // After the update above, only row 4 still has driver 41. setFilter FALSE rewrites the row the
    // walk currently stands on.
    for (int r = Rs().FindRecord(&key, -9, nullptr); r == 1;
         r = Rs().FindRecord(&key, find_code::kNext, nullptr)) {
        key.CODICE_PILOTA = -1;
        ASSERT_EQ(Rs().UpdateRecord(key, FALSE), 1);
    }
    Rs().CloseIfOpen();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_PROVE WHERE CODICE_PILOTA = 41"), 0);

    // Code 99 does not exist, so both update and delete give -1.
    row.CODICE_PROVA = 99;
    EXPECT_EQ(Rs().UpdateRecord(row, TRUE), -1);
    EXPECT_EQ(Rs().DeleteRecord(row), -1);
    row.CODICE_PROVA = 4;
    // Deleting code 4 leaves three of the four seeded rows.
    EXPECT_EQ(Rs().DeleteRecord(row), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_PROVE"), 3);
}

} // namespace
