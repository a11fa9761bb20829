/*
 * Builds throwaway configuration databases for the record-set tests. SchemaSql gives the CREATE
 * TABLE text for all seven tables in one string. CreateEmpty makes the file and opens a connection
 * on it. The Add helpers insert single rows, with fixed values in every column they do not take.
 * ConfigFolder ties these together: it builds the database, runs a caller's fill step on it and
 * closes the connection, so a test can then open the folder through the code under test.
 */
#pragma once
// Test-side builder of small configuration databases: the seven shared tables
// written from their column lists (including the columns only the download
// program reads), and helpers to add rows. Independent of the shipped SQL.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

namespace configfixture {

// The file name the fixture writes inside its temporary folder; DatabasePath joins it to the
// folder.
inline const char* kDatabaseName = "Configs_20800QIR.mdb";

inline std::string SchemaSql() {
    std::string sql =
        "CREATE TABLE FW_SENSORI (COUNTER INTEGER PRIMARY KEY AUTOINCREMENT, CODICE_SENSORE INTEGER,"
        " CATEGORIA_LOGGER_SENSORE INTEGER, ETICHETTA_COD_SENS TEXT, CODICE_UNITMIS_BASE INTEGER,"
        " SET_UNITAMIS_VISUALIZZ INTEGER, VERS_FIRMWARE INTEGER, FUNZIONE_O_SPEZZATA INTEGER, COEFF_A4 REAL,"
        " COEFF_A3 REAL, COEFF_A2 REAL, COEFF_A1 REAL, COEFF_A0 REAL, GAIN_SENSORE INTEGER,"
        " TARATURA_SENSORE INTEGER, TIPO_SENSORE INTEGER, CATEGORIA_SENSORE INTEGER, UTILIZZABILE INTEGER,"
        " DESCRIZIONE TEXT, CODE_FREQ_MIN_SENSORE INTEGER, CODE_FREQ_MAX_SENSORE INTEGER,"
        " DEFAULT_INI_SCALA_VIS_SENSORE REAL, DEFAULT_FINE_SCALA_VIS_SENSORE REAL,"
        " ORDINE_VISUALIZZAZIONE INTEGER, GRUPPO INTEGER, CODE_FILTRO_VREF INTEGER, UNIT_MIS_GLOBALE INTEGER,"
        " ECCEZIONE INTEGER, ORDINE_LOGICO INTEGER);"
        "CREATE TABLE FW_CONVERSIONI_UNITABASE (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT,"
        " CODE_CONVERSIONE INTEGER, CODE_UNITAMIS_BASE_IN INTEGER, CODE_UNITAMIS_BASE_OUT INTEGER,"
        " COEFF_A1 REAL, COEFF_A0 REAL, SCARICABILE_IN_FIRM INTEGER);"
        "CREATE TABLE FW_UNITABASE (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT, CODICE_UNITA_BASE INTEGER,"
        " ETICHETTA_CODICE_UNITBASE TEXT, STRINGA_UNITAMISURA TEXT);"
        "CREATE TABLE FW_UNITAMISURA_VISUALIZ (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT,"
        " CODICE_UNITA_VISUALIZZATA INTEGER, NOME_CODICE_UNITA_VISUALIZZ TEXT, CODE_UNITAMISURA_BASE INTEGER,"
        " NUM_DECIMALI INTEGER, STRINGA_FORMATO TEXT, DESCRIZIONE TEXT);"
        "CREATE TABLE TAB_PUNTI_SPEZZATE (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT, CODE_SPEZZATA INTEGER,"
        " ORDINAMENTO_PUNTI INTEGER, ASCISSA_PUNTO INTEGER, ORDINATA_PUNTO INTEGER);";
    // The two set tables have numbered columns, so their text is built in loops. "%02d" gives
    // SENSORE_01 … SENSORE_50 and UNITA_01 … UNITA_10, the names the record sets select.
    sql += "CREATE TABLE SET_SENSORI (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT, ID_SET_SENSORI INTEGER,"
           " DESCRIZIONE_SET TEXT";
    // Each numbered column defaults to -1, so a row that sets only a few of them reads -1 in the
    // rest; the set tests check this at SENSORE[2] and UNITA[9].
    for (int i = 1; i <= 50; ++i)
        sql += platform::Format(", SENSORE_%02d INTEGER DEFAULT -1", i);
    sql += ");";
    sql += "CREATE TABLE SET_UNITAMISURA_VISUALIZ (CONTATORE INTEGER PRIMARY KEY AUTOINCREMENT,"
           " ID_SET_UNITA INTEGER, DESCRIZIONE_SET TEXT, ETICHETTA_LOGGER TEXT";
    for (int i = 1; i <= 10; ++i)
        sql += platform::Format(", UNITA_%02d INTEGER DEFAULT -1", i);
    sql += ");";
    return sql;
}

// A writable connection on a new, empty database file (an empty file is an
// empty SQLite database).
inline void CreateEmpty(CDatabase& db, const std::string& path) {
    // The file is created empty and closed before the connection is opened on it.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A '}' inside the path is doubled so it cannot end the braced value; for example, a}b becomes
    // DBQ={a}}b}.
    std::string braced = "{"; // the path as a braced connect-string value
    for (char c : path)
        braced += (c == '}') ? std::string("}}") : std::string(1, c);
    db.OpenEx("DBQ=" + braced + "}");
}

// A sensor row: code, base unit, polynomial flag and coefficients A0, A1.
inline void AddSensor(CDatabase& db, int code, int baseUnit, int function = 0, double a0 = 0, double a1 = 0,
                      const std::string& label = "S") {
    // The bound values follow the column order, so a1 is bound before a0 even though the function
    // takes a0 first. CATEGORIA_LOGGER_SENSORE is fixed at 1, and the tests' category query counts
    // on that.
    db.ExecuteSQL(
        "INSERT INTO FW_SENSORI (CODICE_SENSORE, CATEGORIA_LOGGER_SENSORE, ETICHETTA_COD_SENS, "
        "CODICE_UNITMIS_BASE,"
        " SET_UNITAMIS_VISUALIZZ, VERS_FIRMWARE, FUNZIONE_O_SPEZZATA, COEFF_A4, COEFF_A3, COEFF_A2, COEFF_A1,"
        " COEFF_A0, GAIN_SENSORE, TARATURA_SENSORE, TIPO_SENSORE, CATEGORIA_SENSORE, UTILIZZABILE, "
        "DESCRIZIONE,"
        " CODE_FREQ_MIN_SENSORE, CODE_FREQ_MAX_SENSORE, DEFAULT_INI_SCALA_VIS_SENSORE,"
        " DEFAULT_FINE_SCALA_VIS_SENSORE, ORDINE_VISUALIZZAZIONE, GRUPPO, CODE_FILTRO_VREF, UNIT_MIS_GLOBALE,"
        " ECCEZIONE, ORDINE_LOGICO) VALUES (?, 1, ?, ?, 0, 100, ?, 0, 0, 0, ?, ?, 0, 0, 2, 3, 1, 'd', 0, 5, "
        "0,"
        " 100, 1, 3, 0, 0, 0, 9)",
        {code, label, baseUnit, function, a1, a0});
}

// A display-unit row with one decimal and format "%.1f"; only the code and the base unit vary.
inline void AddDisplayUnit(CDatabase& db, int code, int baseUnit) {
    db.ExecuteSQL(
        "INSERT INTO FW_UNITAMISURA_VISUALIZ (CODICE_UNITA_VISUALIZZATA, NOME_CODICE_UNITA_VISUALIZZ,"
        " CODE_UNITAMISURA_BASE, NUM_DECIMALI, STRINGA_FORMATO, DESCRIZIONE) VALUES (?, 'u', ?, 1, '%.1f', "
        "'')",
        {code, baseUnit});
}

// A conversion row from base unit in to base unit out, with the value given as out = a1·x + a0 in
// the coefficient columns.
inline void AddConversion(CDatabase& db, int code, int in, int out, double a1, double a0) {
    db.ExecuteSQL(
        "INSERT INTO FW_CONVERSIONI_UNITABASE (CODE_CONVERSIONE, CODE_UNITAMIS_BASE_IN,"
        " CODE_UNITAMIS_BASE_OUT, COEFF_A1, COEFF_A0, SCARICABILE_IN_FIRM) VALUES (?, ?, ?, ?, ?, 1)",
        {code, in, out, a1, a0});
}

// One point of curve curve at position order; LoadCurvePoints sorts by order, so rows may be
// inserted in any order.
inline void AddCurvePoint(CDatabase& db, int curve, int order, int x, int y) {
    db.ExecuteSQL(
        "INSERT INTO TAB_PUNTI_SPEZZATE (CODE_SPEZZATA, ORDINAMENTO_PUNTI, ASCISSA_PUNTO, ORDINATA_PUNTO)"
        " VALUES (?, ?, ?, ?)",
        {curve, order, x, y});
}

// A folder holding a configuration database built by fill(db).
class ConfigFolder {
public:
    // m_dir is built before this body runs, so DatabasePath already names a file inside it. The
    // schema is written before fill, and the connection is closed afterwards, so the test opens a
    // finished file.
    template <class Fill> explicit ConfigFolder(Fill fill) {
        CDatabase db;
        CreateEmpty(db, DatabasePath());
        db.ExecuteSQL(SchemaSql());
        fill(db);
        db.Close();
    }
    // The folder with a trailing slash, the form the tests pass to OpenConfigDatabase.
    std::string Folder() const { return m_dir.Path() + "/"; }
    std::string DatabasePath() const { return m_dir.File(kDatabaseName); }

private:
    testsupport::TempDir m_dir;
};

} // namespace configfixture
