/*
 * Checks the download program's configuration table descriptors four ways: against the committed
 * SQL file, against the shared descriptor macros, against a database built from the shipped SQL,
 * and against fixed counts, names, keys, types and defaults. The record tests then construct,
 * copy, assign and clone record structs in memory and read their columns through the typed
 * accessor. The SQL comparison reads the committed file and rewrites it when the environment asks.
 * The shipped-database test builds its database in a temporary folder of its own, so no test
 * depends on another's state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "TestDatabases.h"
#include "download/foundations/ConfigRecords.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;
using testsupport::TempDir;

// Relative to the resources SQL folder; it is the same file that ConfigFixture::BuildConfig loads
// after the shared tables, so a stale copy would also change what the fixture tests see.
const char kTablesSql[] = "DATABASE/Configs_20800QIR.mdb/60-download-tables.sql";

// The committed SQL of the download program's tables is what the descriptor
// makes. FENNO_WRITE_CONFIG_SQL=1 rewrites the committed file from it.
TEST(ConfigTables, CommittedSqlMatchesTheDescriptor) {
    const std::string path = dltest::ResourcesSqlFolder() + kTablesSql;
    const std::string expected = BuildDownloadTablesSql();
    // Only the exact value "1" rewrites the file. The temporary stream is flushed and closed at
    // the end of the statement, before the comparison below reads it back, so a rewriting run
    // passes. Binary mode keeps the generated line endings byte for byte.
    if (const char* write = std::getenv("FENNO_WRITE_CONFIG_SQL"); write && std::string(write) == "1")
        std::ofstream(path, std::ios::binary) << expected;
    EXPECT_EQ(dltest::ReadText(path), expected)
        << "resources/sql/" << kTablesSql << " differs from the descriptor; run this test with "
        << "FENNO_WRITE_CONFIG_SQL=1 to write it again";
}

// The seven shared tables keep the shared descriptor's names, and their
// records hold its columns (those of the download program's records) in order.
TEST(ConfigTables, SharedTablesFollowTheSharedDescriptor) {
// Handed to each shared table's column macro: the C form adds one column's stringified name, and
// the A form adds `columns` names built by nameExpr with i as the running index. An array member
// therefore yields one name per element, matching how ColumnNames lists it.
#define FENNO_SHARED_NAME_C(kind, name, ...) names.push_back(#name);
#define FENNO_SHARED_NAME_A(kind, member, places, columns, start, nameExpr, ...)                              \
    for (int i = 0; i < (columns); ++i)                                                                      \
        names.push_back(nameExpr);
// Expanded once per shared table by FENNO_SHARED_CONFIG_TABLES. The stem is pasted into both the
// column macro and the CStructRec class name, so a listed table without a matching record class
// fails to compile rather than at run time.
#define FENNO_SHARED_CHECK(stem, table, comment, indexes)                                                    \
    {                                                                                                        \
        std::vector<std::string> names;                                                                      \
        FENNO_SHARED_COLUMNS_##stem(FENNO_SHARED_NAME_C, FENNO_SHARED_NAME_A, FENNO_CFG_NOT_HELD)            \
        EXPECT_STREQ(CStructRec##stem::kTableName, table);                                                   \
        EXPECT_EQ(CStructRec##stem::ColumnNames(), names) << table;                                          \
        EXPECT_TRUE(CStructRec##stem::Info().shared) << table;                                               \
        ++tables;                                                                                            \
    }
    // Counts the expansions, so the check against 7 catches a table added to or dropped from the
    // shared list.
    int tables = 0;
    FENNO_SHARED_CONFIG_TABLES(FENNO_SHARED_CHECK)
    EXPECT_EQ(tables, 7);
#undef FENNO_SHARED_CHECK
#undef FENNO_SHARED_NAME_A
#undef FENNO_SHARED_NAME_C
}

// Every descriptor column is in the shipped database, with a storage class
// that holds its kind; tables come in the loading order, 24 of them.
TEST(ConfigTables, ShippedDatabaseHasEveryDescriptorColumn) {
    TempDir dir;
    const std::string db = dir.File("Configs_20800QIR.mdb");
    ASSERT_TRUE(dltest::BuildShippedDatabase(db, "DATABASE/Configs_20800QIR.mdb"));
    CDatabase conn;
    conn.OpenEx("DBQ=" + db);
    // The set filled below catches two infos naming the same table, which this size check alone
    // would let through.
    ASSERT_EQ(ConfigTableInfos().size(), 24u);
    std::set<std::string> tables;
    for (const ConfigTableInfo* info : ConfigTableInfos()) {
        SCOPED_TRACE(info->table);
        tables.insert(info->table);
        auto columns = conn.GetColumnCatalog(info->table);
        ASSERT_FALSE(columns.empty());
        for (std::size_t i = 0; i < info->names.size(); ++i) {
            auto it = std::find_if(columns.begin(), columns.end(),
                                   [&](const auto& c) { return c.columnName == info->names[i]; });
            ASSERT_NE(it, columns.end()) << info->names[i];
            // Text columns must be declared TEXT and Float columns REAL; every other kind
            // (integer, byte, yes/no) must be INTEGER. The declared type name is compared exactly,
            // so a synonym such as INT fails.
            const std::string want = info->kinds[i] == ConfigKind::Text    ? "TEXT"
                                     : info->kinds[i] == ConfigKind::Float ? "REAL"
                                                                           : "INTEGER";
            EXPECT_EQ(it->typeName, want) << info->names[i];
        }
    }
    EXPECT_EQ(tables.size(), 24u);
}

TEST(ConfigTables, ColumnListsAndStatements) {
    // Array members count one column per element. For example, SetSensori's 53 columns are three
    // leading ones plus SENSORE_01 to SENSORE_50, and SetUnitaMisuraVisualiz's 13 are three plus
    // UNITA_01 to UNITA_10.
    struct Case {
        const ConfigTableInfo& info;
        std::size_t count;
        const char* first;
        const char* last;
        const char* key;
    } cases[] = {
        {CStructRecAbbinamentoCentralineCanali::Info(), 29, "ORDINAM_VISU_TAB", "C23_BAT_SET_SENSORI",
         "CODE_LOGGER"},
        {CStructRecDefaultConfCanaleloggerTab::Info(), 26, "COUNTER", "SHORT_NAME_CANALE", "COUNTER"},
        {CStructRecDefaultConfMisureDisplayTab::Info(), 9, "COUNTER", "SHORT_NAME_CANALE", "COUNTER"},
        {CStructRecDefaultConfRpmveldisplayTab::Info(), 16, "COUNTER", "SHOW_ODOMETER", "COUNTER"},
        {CStructRecDisplay::Info(), 10, "CODE_DISPLAY", "GRUPPO", "CODE_DISPLAY"},
        {CStructRecFwConfCanaliECU::Info(), 15, "COUNTER", "SHORT_NAME_CANALE", "COUNTER"},
        {CStructRecFwConversioniUnitaBase::Info(), 7, "CONTATORE", "SCARICABILE_IN_FIRM", "CONTATORE"},
        {CStructRecFwEcuTab::Info(), 8, "COUNTER", "TOTALE_CANALI", "COUNTER"},
        {CStructRecFwSensori::Info(), 29, "COUNTER", "ORDINE_LOGICO", "COUNTER"},
        {CStructRecFwUnitaBase::Info(), 4, "CONTATORE", "STRINGA_UNITAMISURA", "CONTATORE"},
        {CStructRecFwUnitaMisuraVisualiz::Info(), 7, "CONTATORE", "DESCRIZIONE", "CONTATORE"},
        {CStructRecLoggersTab::Info(), 49, "ORDINAM_VISU_TAB", "ID_SET_ESPANSIONI", "CODE_LOGGER"},
        {CStructRecPuntiSpezzateTab::Info(), 5, "CONTATORE", "ORDINATA_PUNTO", "CONTATORE"},
        {CStructRecSetDisplay::Info(), 14, "COUNTER", "CODE_DISPLAY_10", "COUNTER"},
        {CStructRecSetEcu::Info(), 33, "CONTATORE", "ECU_30", "CONTATORE"},
        {CStructRecSetEspansioni::Info(), 3, "CONTATORE", "CODICE_SLAVE", "CONTATORE"},
        {CStructRecSetSensori::Info(), 53, "CONTATORE", "SENSORE_50", "CONTATORE"},
        {CStructRecSetUnitaMisuraVisualiz::Info(), 13, "CONTATORE", "UNITA_10", "CONTATORE"},
        {CStructRecSlave::Info(), 10, "CODICE_SLAVE", "TOTALE_CANALI", "CODICE_SLAVE"},
        {CStructRecSlaveCanali::Info(), 7, "CONTATORE", "ORDINAMENTO", "CONTATORE"},
        {CStructRecSlaveCanaliDefaultConf::Info(), 19, "CONTATORE", "CODICE_GRUPPO", "CONTATORE"},
        {CStructRecTipiGrandezzaFisicaTab::Info(), 6, "CONTATORE", "GESTITA_DA_CUSTOM", "CONTATORE"},
        {CStructRecTipoveicoloTab::Info(), 2, "CODE_VEICOLO", "TIPO_VEICOLO", "CODE_VEICOLO"},
        {CStructRecUdmGrandezzeSensoriCustom::Info(), 5, "CONTATORE", "ID_SET_UNITA", "CONTATORE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info.table);
        EXPECT_EQ(c.info.names.size(), c.count);
        EXPECT_EQ(c.info.names.front(), c.first);
        EXPECT_EQ(c.info.names.back(), c.last);
        EXPECT_EQ(c.info.keyColumn, c.key);
    }
    // The 24 channel flags sit at indexes 17 to 40 inclusive, which is the 24 of m_nNcCount, and
    // they are stored as bits.
    EXPECT_EQ(CStructRecLoggersTab::Info().names[17], "NC00_RPM");
    EXPECT_EQ(CStructRecLoggersTab::Info().names[40], "NC23_BAT");
    EXPECT_EQ(CStructRecLoggersTab::Info().types[17], SQL_BIT);
    EXPECT_EQ(CStructRecAbbinamentoCentralineCanali::Info().names[6], "C01_SPD1_SET_SENSORI");
    EXPECT_EQ(CStructRecFwSensori::Info().types[2], SQL_TINYINT);

    // The statement names the columns in order, UNITA_10 last, one blank before "from".
    CRecSetUnitaMisuraVisualiz rs(nullptr);
    // The record set has no database; the statement text is built from the descriptor alone.
    rs.BuildSelect();
    EXPECT_EQ(rs.GetSelect(),
              "select CONTATORE, ID_SET_UNITA, DESCRIZIONE_SET, UNITA_01, UNITA_02, UNITA_03, "
              "UNITA_04, UNITA_05, UNITA_06, UNITA_07, UNITA_08, UNITA_09, UNITA_10 "
              "from [SET_UNITAMISURA_VISUALIZ]");
    EXPECT_EQ(rs.m_fields.GetKeyName(), "CONTATORE");
    // With 13 columns the valid indexes are 0 to 12; index 13 gives an empty name instead of
    // failing.
    EXPECT_EQ(rs.m_fields.GetName(13), "") << "no column past the end";
}

TEST(ConfigRecords, NewRecordsStartWithTheirDefaults) {
    CStructRecLoggersTab logger;
    EXPECT_EQ(logger.FREQ_LOGGER, 5000);
    EXPECT_EQ(logger.FREQ_CANALE, 1000);
    EXPECT_EQ(logger.TIPO_SCHEDA, "ZOZ-15");
    EXPECT_EQ(logger.ID_SET_DISPLAY, -1);
    // The key of a new logger is CODE_LOGGER's default, -1.
    EXPECT_EQ(logger.GetKey(), -1);
    EXPECT_EQ(logger.m_nNcCount, 24);
    EXPECT_EQ(logger.m_bSave, 0);

    CStructRecSetSensori set;
    EXPECT_EQ(set.m_nCount, 50);
    // Every sensor slot starts at -1, whereas the association's channel sets below start at 0.
    for (LONG code : set.SENSORE)
        EXPECT_EQ(code, -1);
    CStructRecSetUnitaMisuraVisualiz units;
    // The record holds 30 units although the table has only ten UNITA columns.
    EXPECT_EQ(units.m_nCount, 30);
    EXPECT_EQ(units.UNITA[29], -1);
    CStructRecAbbinamentoCentralineCanali association;
    EXPECT_EQ(association.m_nCount, 32);
    EXPECT_EQ(association.SET_SENSORI_CANALE[31], 0);
    EXPECT_EQ(CStructRecFwSensori().FUNZIONE_O_SPEZZATA, 255);
    EXPECT_EQ(CStructRecFwSensori().DEFAULT_FINE_SCALA_VIS_SENSORE, 100.0f);
    EXPECT_EQ(CStructRecFwConfCanaliECU().CODE_SENSORE, 147);
    EXPECT_EQ(CStructRecUdmGrandezzeSensoriCustom().CODICE_UNITA_BASE, 90);
    EXPECT_EQ(CStructRecTipiGrandezzaFisicaTab().ORDINAMENTO, 10000);
    EXPECT_EQ(CStructRecSetEspansioni().CODICE_SLAVE, -1);
    // The SQL defaults are the records' own.
    EXPECT_EQ(CStructRecLoggersTab::Info().defaults[4], "'ZOZ-15'");
    EXPECT_EQ(CStructRecFwSensori::Info().defaults[22], "100");
}

TEST(ConfigRecords, CopiesKeepTheirOwnKeyAndTexts) {
    CStructRecDefaultConfCanaleloggerTab source;
    source.COUNTER = 42;
    source.NOME_CANALE = "RPM";
    source.PARAM_3 = 1.5f;
    source.m_bSave = 1;

    CStructRecDefaultConfCanaleloggerTab copy(source);
    EXPECT_EQ(copy.GetKey(), 42);
    // The copy constructor copies the key and the texts as separate strings but does not carry the
    // save flag over.
    EXPECT_EQ(copy.m_bSave, 0) << "a copy starts with the save flag clear";
    copy.NOME_CANALE = "SPEED";
    EXPECT_EQ(source.NOME_CANALE, "RPM");

    CStructRecDefaultConfCanaleloggerTab target;
    target.m_bSave = 1;
    ASSERT_TRUE(target.Assign(source));
    EXPECT_EQ(target.GetKey(), 42);
    target.COUNTER = 7;
    // GetKey reads the COUNTER column on each call, so changing COUNTER after Assign changes the
    // key.
    EXPECT_EQ(target.GetKey(), 7) << "the key stays the record's own column";
    EXPECT_EQ(source.GetKey(), 42);
    EXPECT_EQ(target.PARAM_3, 1.5f);
    EXPECT_EQ(target.m_bSave, 1) << "Assign leaves the save flag";

    CStructRecDefaultConfMisureDisplayTab other;
    other.COUNTER = 99;
    // Assigning from a different record class is refused with false, and the target keeps its
    // values.
    EXPECT_FALSE(target.Assign(other));
    EXPECT_EQ(target.COUNTER, 7);

    CStructRecLoggersTab logger, local;
    logger.CODE_LOGGER = 320;
    // CloneInto fills the given record and returns its address.
    EXPECT_EQ(logger.CloneInto(local), &local);
    EXPECT_EQ(local.GetKey(), 320);
}

// Key, code and fourth key go through the typed accessor: integer, byte and
// yes/no columns give their value, any other column -1.
TEST(ConfigRecords, TypedColumnAccessors) {
    // GetLongColumn takes a zero-based column index. Sensor column 1 is CODICE_SENSORE, and column
    // 2 is the byte column whose 200 comes back unchanged. Set column 3 is SENSORE[0] and column
    // 52 is SENSORE[49].
    CStructRecFwSensori sensor;
    sensor.CODICE_SENSORE = 81;
    sensor.CATEGORIA_LOGGER_SENSORE = 200;
    CStructRecLoggersTab logger;
    logger.CODE_LOGGER = 320;
    CStructRecFwConfCanaliECU ecuChannel;
    ecuChannel.CODE_CANALE_ECU = 12;
    CStructRecFwUnitaMisuraVisualiz unit;
    CStructRecTipoveicoloTab vehicle;
    CStructRecSetSensori set;
    set.SENSORE[0] = 55;
    set.SENSORE[49] = 77;
    struct Case {
        const CStructRec& rec;
        int column;
        LONG value;
    } cases[] = {
        {sensor, 1, 81}, {sensor, 2, 200}, {logger, 2, 320}, {ecuChannel, 3, 12},
        {unit, 2, -1},   {vehicle, 1, -1}, {vehicle, 2, -1}, {set, 3, 55},
        {set, 52, 77},   {set, 53, -1},    {logger, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.rec.GetLongColumn(c.column), c.value);
    }
    // Each named accessor reads a fixed column: GetSecondKey column 1 (81), GetCode column 2 (320,
    // or -1 for the unit), and GetFourthKey column 3 (12).
    EXPECT_EQ(sensor.GetSecondKey(), 81);
    EXPECT_EQ(logger.GetCode(), 320);
    EXPECT_EQ(ecuChannel.GetFourthKey(), 12);
    EXPECT_EQ(unit.GetCode(), -1);
}

} // namespace
