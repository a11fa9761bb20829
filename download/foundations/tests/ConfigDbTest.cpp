#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "ConfigFixture.h"
#include "download/foundations/DbGeneric.h"
#include "download/foundations/DbQir.h"
#include "platform/Profile.h"
#include "platform/db/Database.h"
#include "tests/support/DamagedDatabase.h"

namespace {

using namespace scarvon;
using dltest::ConfigFixture;

using ConfigDb = ConfigFixture;

template <class Map> void ExpectEmpty(const Map* map) {
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetCount(), 0u);
}

void ExpectAllMapsEmpty(const CDbQir& db){
#define FENNO_EXPECT_EMPTY(P_stem, P_table, P_key, P_find, P_findKind, P_shared)                             \
    {                                                                                                        \
        SCOPED_TRACE(P_table);                                                                               \
        ExpectEmpty(db.m_pMap##P_stem.get());                                                                \
    }
    FENNO_CONFIG_TABLES(FENNO_EXPECT_EMPTY)
#undef FENNO_EXPECT_EMPTY
}

TEST_F(ConfigDb, LoadsEveryTableOnceAndTheFirstRowOfAKeyStays) {
    BuildConfig("DROP INDEX IX_LOGGERS_CODE_LOGGER; DROP INDEX IX_TIPO_VEICOLO_CODE_VEICOLO;"
                "INSERT INTO LOGGERS (ORDINAM_VISU_TAB, CODE_LOGGER, ETICHETTA_LOGGER, FREQ_LOGGER) VALUES"
                " (2, 320, 'first', 200), (1, 320, 'second', 100), (3, 301, 'other', 100);"
                "INSERT INTO TIPO_VEICOLO (CODE_VEICOLO, TIPO_VEICOLO) VALUES (5, 'a'), (5, 'b'), (7, 'c');");
    CDbQir* db = GetConfigDb();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(GetConfigDb(), db) << "one object";
    EXPECT_FALSE(db->ConnectionFailed());
    EXPECT_TRUE(m_boxes.Boxes().empty());

    ASSERT_EQ(db->m_pMapLoggersTab->GetCount(), 2u);
    EXPECT_EQ(db->m_pMapLoggersTab->Find(320)->ETICHETTA_LOGGER, "first");
    EXPECT_EQ(db->m_pMapLoggersTab->Find(320)->FREQ_LOGGER, 200);
    ASSERT_EQ(db->m_pMapTipoveicoloTab->GetCount(), 2u);
    EXPECT_EQ(db->m_pMapTipoveicoloTab->Find(5)->TIPO_VEICOLO, "a");
    EXPECT_EQ(db->m_pMapTipoveicoloTab->Find(7)->TIPO_VEICOLO, "c");
    // A table with no rows gives an empty map, not an absent one.
    ExpectEmpty(db->m_pMapSlave.get());
    // Values that the database leaves to the defaults come back as written there.
    EXPECT_EQ(db->m_pMapLoggersTab->Find(301)->TIPO_SCHEDA, "ZOZ-15");

    // The data source file is written beside the database when missing.
    EXPECT_EQ(GetPrivateProfileString("ODBC", "DRIVER", "", m_program.File("DATABASE/VIDAR.dsn")), "SQLite3");
    EXPECT_EQ(GetPrivateProfileString("ODBC", "DriverId", "", m_program.File("DATABASE/VIDAR.dsn")), "25");

    // The file is read once: rows added later are not seen until a new load.
    {
        CDatabase conn;
        conn.OpenEx("DBQ=" + DbPath());
        conn.ExecuteSQL("INSERT INTO SLAVE (CODICE_SLAVE, NOME_SLAVE) VALUES (9, 'late')");
    }
    EXPECT_EQ(GetConfigDb()->m_pMapSlave->GetCount(), 0u);
    FreeConfigDb();
    FreeConfigDb();
    EXPECT_EQ(GetConfigDb()->m_pMapSlave->GetCount(), 1u);
}

TEST_F(ConfigDb, MissingFileIsReportedOnceAndLoadsNothing) {
    CDbQir* db = GetConfigDb();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->ConnectionFailed());
    auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Configs_20800QIR.mdb"), std::string::npos);
    EXPECT_EQ(boxes[0].type & MB_SYSTEMMODAL, static_cast<UINT>(MB_SYSTEMMODAL));
    ExpectAllMapsEmpty(*db);
    EXPECT_TRUE(platform::PathIsFile(m_program.File("DATABASE/VIDAR.dsn")));
    // The lookups work on the empty maps; the object is not rebuilt.
    XMapQir_LoggerData* set = GetLoggerConfigData();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->FindLogger(320), nullptr);
    EXPECT_EQ(GetSlaveConfigData()->FindSlave(1), nullptr);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    // After freeing, the next use reads the file again.
    FreeAll();
    GetConfigDb();
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
}

TEST_F(ConfigDb, UnreadableFileIsReportedOnce) {
    m_program.Write("DATABASE/Configs_20800QIR.mdb", std::string(4096, 'x'));
    CDbQir* db = GetConfigDb();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->ConnectionFailed());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("Return code"), std::string::npos);
    ExpectAllMapsEmpty(*db);
}

// Two threads asking first get one object, built once, reported once.
TEST_F(ConfigDb, FirstUseFromTwoThreadsBuildsOnce) {
    std::atomic<XMapQir_LoggerData*> seen[2] = {nullptr, nullptr};
    std::atomic<XMapQir_SlaveData*> slaves[2] = {nullptr, nullptr};
    std::thread t1([&] {
        seen[0] = GetLoggerConfigData();
        slaves[0] = GetSlaveConfigData();
    });
    std::thread t2([&] {
        slaves[1] = GetSlaveConfigData();
        seen[1] = GetLoggerConfigData();
    });
    t1.join();
    t2.join();
    EXPECT_NE(seen[0].load(), nullptr);
    EXPECT_EQ(seen[0].load(), seen[1].load());
    EXPECT_EQ(slaves[0].load(), slaves[1].load());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "the missing file is reported once";
}

// A file that is a database but not this one (empty, or another's tables)
// is told in one message that names the configuration database and says
// what the file lacks; nothing is loaded from tables it does not hold, and
// no table is told on its own.
TEST_F(ConfigDb, AnEmptyOrForeignFileIsToldOnceNamingTheDatabase) {
    const struct {
        const char* name;
        std::function<void()> make;
        const char* lacks;
    } cases[] = {
        {"empty file", [&] { m_program.Write("DATABASE/Configs_20800QIR.mdb", ""); },
         "The file holds none of its tables."},
        {"another database",
         [&] { ASSERT_TRUE(testsupport::BuildDatabase(DbPath(), {"CREATE TABLE OTHER (A INTEGER);"})); },
         "The file holds none of its tables."},
        {"one table gone",
         [&] {
             BuildConfig("DROP TABLE DISPLAY; INSERT INTO TIPO_VEICOLO (CODE_VEICOLO, TIPO_VEICOLO) VALUES "
                         "(1, 'Kart');");
         },
         "The file lacks its tables DISPLAY."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAll();
        std::filesystem::remove(DbPath());
        c.make();
        const std::size_t before = m_boxes.Boxes().size();
        CDbQir* db = GetConfigDb();
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(db->Unreadable());
        const auto boxes = m_boxes.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text.rfind(ConfigDbUnreadableText(DbPath()), 0), 0u) << boxes.back().text;
        EXPECT_NE(boxes.back().text.find(c.lacks), std::string::npos) << boxes.back().text;
        EXPECT_EQ(boxes.back().text.find("ERROR opening recordset"), std::string::npos) << boxes.back().text;
        EXPECT_EQ(db->m_pMapDisplay->GetCount(), 0u);
        // What the file holds loads.
        EXPECT_EQ(db->m_pMapTipoveicoloTab->GetCount(), std::string(c.name) == "one table gone" ? 1u : 0u);
    }
}

// A table that cannot be read is named with its cause in one message that
// names the configuration database (never the layer's raw record-set text);
// the file is then unreadable, so no logger's configuration is built from it.
TEST_F(ConfigDb, TableThatCannotBeOpenedIsNamedWithTheDatabase) {
    BuildConfig("DROP TABLE DISPLAY; CREATE TABLE DISPLAY (CODE_DISPLAY INTEGER, NOME_DISPLAY TEXT);"
                "INSERT INTO DISPLAY VALUES (1, 'no GRUPPO column');"
                "INSERT INTO TIPO_VEICOLO (CODE_VEICOLO, TIPO_VEICOLO) VALUES (1, 'Kart');");
    CDbQir* db = GetConfigDb();
    auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(ConfigDbUnreadableText(DbPath()), 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("The table DISPLAY cannot be read: "), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("ERROR opening recordset"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(db->Unreadable());
    EXPECT_EQ(db->m_pMapDisplay->GetCount(), 0u);
    EXPECT_EQ(db->m_pMapTipoveicoloTab->GetCount(), 1u);
}

// A file whose tables are all there but one of whose pages is lost (a
// table's root page zeroed): the quick check finds it before anything is
// read; one message names the database and the damage, every map stays
// empty and the file is unreadable.
TEST_F(ConfigDb, APageLostIsFoundBeforeAnythingIsRead) {
    for (const char* table : {"FW_SENSORI", "LOGGERS", "SET_UNITAMISURA_VISUALIZ"}) {
        SCOPED_TRACE(table);
        FreeAll();
        std::filesystem::remove(DbPath());
        BuildShippedConfig();
        std::string why;
        ASSERT_TRUE(testsupport::ZeroTableRootPage(DbPath(), table, &why)) << why;
        const std::size_t before = m_boxes.Boxes().size();
        CDbQir* db = GetConfigDb();
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(db->Unreadable());
        const auto boxes = m_boxes.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text.rfind(ConfigDbUnreadableText(DbPath()), 0), 0u) << boxes.back().text;
        EXPECT_NE(boxes.back().text.find("The file is damaged: "), std::string::npos) << boxes.back().text;
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(db->GetFailureText(), boxes.back().text);
        ExpectAllMapsEmpty(*db);
    }
}

// A database whose tables come from its catalogue, as the language databases do.
class CatalogueDb : public CDbGeneric {
public:
    explicit CatalogueDb(const std::string& folder) : CDbGeneric(folder, "cat.mdb", TRUE, true) {
        Open(TRUE, TRUE);
    }
    ~CatalogueDb() override { Shutdown(); }
    void LoadTables() override {
        for (const auto& [number, value] : m_mapTables.GetItems()) {
            auto* info = static_cast<const NS_Db060203::tagTABELLA_INFO*>(value);
            auto rs = std::make_unique<CRecTipoveicoloTab>(this);
            rs->SetTableName(info->name);
            maps.push_back(std::make_unique<XMapStructRecTipoveicoloTab>());
            numbers.push_back(number);
            AddTable(rs.release(), maps.back().get());
        }
    }
    std::vector<std::unique_ptr<XMapStructRecTipoveicoloTab>> maps;
    std::vector<LONG> numbers;
};

TEST(GenericDatabase, CatalogueNumbersAndLoading) {
    testsupport::TempDir dir;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    ASSERT_TRUE(dltest::BuildDatabase(
        dir.File("cat.mdb"),
        {"CREATE TABLE B_TAB (CODE_VEICOLO INTEGER PRIMARY KEY AUTOINCREMENT, TIPO_VEICOLO TEXT);"
         "CREATE TABLE A_TAB (CODE_VEICOLO INTEGER, TIPO_VEICOLO TEXT);"
         "CREATE VIEW V AS SELECT * FROM A_TAB;"
         "INSERT INTO A_TAB VALUES (5, 'x'), (5, 'y'), (7, 'z');"}));
    // A data source file already there is left as it is.
    dir.Write("VIDAR.dsn", "[ODBC]\nDRIVER=mine\n");
    CatalogueDb db(dir.Path());
    EXPECT_EQ(dltest::ReadText(dir.File("VIDAR.dsn")), "[ODBC]\nDRIVER=mine\n");
    // sqlite_sequence (a system table) is row 1, the view row 4: both keep their numbers.
    ASSERT_EQ(db.numbers, (std::vector<LONG>{2, 3}));
    auto* a = static_cast<const NS_Db060203::tagTABELLA_INFO*>(db.m_mapTables.Find(2)->value);
    EXPECT_EQ(a->name, "A_TAB");
    EXPECT_EQ(a->columns.GetCount(), 2u);
    EXPECT_EQ(static_cast<const NS_Db060203::tagCOLONNA_INFO*>(a->columns.GetItems().at(1))->name,
              "CODE_VEICOLO");
    EXPECT_EQ(db.m_mapTables.GetCount(), 2u);
    // Keys 5, 5, 7: two entries, the first row of key 5.
    ASSERT_EQ(db.maps[0]->GetCount(), 2u);
    EXPECT_EQ(db.maps[0]->Find(5)->TIPO_VEICOLO, "x");
    // An empty table loads nothing and is no failure.
    EXPECT_EQ(db.maps[1]->GetCount(), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(GenericDatabase, RecordSetHelpers) {
    testsupport::TempDir dir;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    ASSERT_TRUE(dltest::BuildDatabase(dir.File("t.mdb"),
                                      {"CREATE TABLE TIPO_VEICOLO (CODE_VEICOLO INTEGER, TIPO_VEICOLO TEXT);"
                                       "CREATE TABLE T (A INTEGER);"}));
    CDatabase conn;
    conn.OpenEx("DBQ=" + dir.File("t.mdb"));
    CRecTipoveicoloTab rs(&conn);
    EXPECT_EQ(rs.SafeMoveFirst(), 0) << "closed";
    EXPECT_EQ(rs.CloseIfOpen(), 0);
    rs.BuildSelect();
    ASSERT_EQ(rs.OpenAll(), 1);
    EXPECT_TRUE(rs.IsEmpty());
    EXPECT_EQ(rs.SafeMoveFirst(), 0) << "an empty set";
    EXPECT_EQ(rs.SafeMoveNext(), 0);
    EXPECT_EQ(rs.FirstRow(), nullptr);
    EXPECT_EQ(rs.CloseIfOpen(), 1);

    // One column: a single blank before "from", no comma.
    class OneColumn : public CRecGeneric {
    public:
        explicit OneColumn(CDatabase* db) : CRecGeneric(db, "T", "OneColumn") { SetFieldRec(&fields); }
        std::string names[1] = {"A"};
        short types[1] = {SQL_INTEGER};
        CFieldRec fields{1, names, types, &names[0]};
    } one(&conn);
    one.BuildSelect();
    EXPECT_EQ(one.GetSelect(), "select A from [T]");
    EXPECT_EQ(one.GetColumnCount(), 0) << "no current-row record set";

    // A table that cannot be opened: the open message, and 0.
    CRecTipoveicoloTab missing(&conn);
    missing.SetTableName("NO_SUCH_TABLE");
    XMapStructRecTipoveicoloTab map;
    EXPECT_EQ(missing.LoadInto(map), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        boxes.Boxes()[0].text.rfind("ERROR opening recordset CRecTipoveicoloTab in QIR Database 't.mdb'.", 0),
        0u);
}

} // namespace
