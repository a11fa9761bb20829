#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

#include "ConfigFixture.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneDBProveFenno.h"

namespace {

using namespace scarvon;

// Damages a file: odd rounds about one byte in `rate` anywhere (mostly the
// schema suffers and the file cannot be read); even rounds only bytes around
// the rows that hold one of the markers (row headers and values), so that
// the file opens and its rows arrive damaged.
std::string Damage(std::string bytes, std::mt19937& rng, unsigned rate, bool rowsOnly) {
    if (!rowsOnly) {
        for (char& b : bytes)
            if (rng() % rate == 0) b = static_cast<char>(rng() & 0xFF);
        return bytes;
    }
    for (const char* marker : {"LOGGER_3", "Engine speed", "WATER", "EXP CH", "Recorder", "Anna", "Kart"}) {
        for (std::size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1)) {
            if (rng() % 3 != 0) continue;
            const std::size_t from = at > 24 ? at - 24 : 0;
            for (std::size_t i = from; i < at + 8 && i < bytes.size(); ++i)
                if (rng() % 6 == 0) bytes[i] = static_cast<char>(rng() & 0xFF);
        }
    }
    return bytes;
}

using DamagedDatabases = dltest::ConfigFixture;

// Damaged configuration, language and tests databases load what they can
// or report, and never crash. The configuration database is read whole or
// refused with its reason: a logger's configuration is never built from the
// rows a damaged file still gives.
TEST_F(DamagedDatabases, LoadCleanly) {
    BuildShippedConfig();
    const std::string config = dltest::ReadText(DbPath());
    platform::CreateFolder(m_program.File("LANGUAGES"));
    ASSERT_TRUE(dltest::BuildShippedDatabase(m_program.File("LANGUAGES/LanguageDownloaderFenno.mdb"),
                                             "LANGUAGES/LanguageDownloaderFenno.mdb"));
    const std::string language = dltest::ReadText(m_program.File("LANGUAGES/LanguageDownloaderFenno.mdb"));
    ASSERT_TRUE(dltest::BuildShippedDatabase(
        m_program.File("DATABASE/ZozTest_DB_fenno.mdb"), "DATABASE/ZozTest_DB_fenno.mdb",
        {"INSERT INTO TAB_PILOTI (CODICE_PILOTA, NOME_PILOTA) VALUES (1, 'Anna'), (2, 'Kart');"
         "INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE)"
         " VALUES (1, 't', 'f', '/p/');"}));
    const std::string tests = dltest::ReadText(m_program.File("DATABASE/ZozTest_DB_fenno.mdb"));
    m_program.Write("DATABASE/ZozTest_DB_fenno.dsn", "[ODBC]\n");

    std::mt19937 rng(31337);
    int refused = 0;
    for (int round = 0; round < 20; ++round) {
        const bool rowsOnly = round % 2 == 0;
        SCOPED_TRACE(round);
        FreeAll();
        FreeLanguageManagers();
        m_program.Write("DATABASE/Configs_20800QIR.mdb", Damage(config, rng, 400, rowsOnly));
        m_program.Write("LANGUAGES/LanguageDownloaderFenno.mdb", Damage(language, rng, 400, rowsOnly));
        m_program.Write("DATABASE/ZozTest_DB_fenno.mdb", Damage(tests, rng, 400, rowsOnly));
        ::unlink(m_program.File("DATABASE/ZozTest_DB_fenno.mdb-wal").c_str());
        ::unlink(m_program.File("DATABASE/ZozTest_DB_fenno.mdb-shm").c_str());

        XMapQir_LoggerData* set = GetLoggerConfigData();
        ASSERT_NE(set, nullptr);
        const CDbQir* config = GetConfigDb();
        if (config->Unreadable()) {
            // Only the rows damaged: the file opens, and its pages are found damaged.
            refused += rowsOnly;
            EXPECT_FALSE(config->GetFailureText().empty());
            EXPECT_EQ(config->GetFailureText().find("ERROR opening recordset"), std::string::npos)
                << config->GetFailureText();
        }
        LONG length = 0;
        for (LONG code : {301, 320, 313})
            if (set->FindLogger(code)) set->BuildScanSlots(code, length);
        XMapQir_SlaveData* slaves = GetSlaveConfigData();
        ASSERT_NE(slaves, nullptr);
        slaves->FindSlave(1);

        GetLanguageManager(4)->GetTextById("UNKNOWN", "NOMI_LOGGER", 320);

        CQirGestioneDBProveFenno db;
        std::string error;
        if (db.OpenDb(m_program.File("DATABASE"), error)) {
            tagPILOTA_DB row;
            for (int r = db.ReadDriver(&row, read_mode::kFirst, -1, ""); r > 0;
                 r = db.ReadDriver(&row, read_mode::kNext, -1, ""))
                ;
            db.AddDriver({-1, "new"});
            tagPROVA_DB test;
            db.ReadTest(&test, read_mode::kFirst, -1);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    FreeLanguageManagers();
    EXPECT_GT(refused, 0) << "files with damaged rows were read as whole ones";
}

} // namespace
