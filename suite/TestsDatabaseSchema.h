#pragma once
// The tests database's file names, tables and columns, in one place for both
// programs that write it (the analysis program and the download program).
// The SQL that builds the shipped empty database
// (resources/sql/DATABASE/ZozTest_DB_fenno.mdb/01-schema.sql) declares the
// same tables and columns in the same order; a test compares the two.
//
// Every table: column 0 is the counter the database fills itself, column 1 is
// the row's code (the key every search and every other table uses).
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/db/Database.h"

namespace trelvo {

// Base name of the database and its file data source, and their extensions.
inline constexpr char kTestsDbName[] = "ZozTest_DB_fenno";
inline constexpr char kTestsDbExtension[] = ".mdb";
inline constexpr char kTestsDsnExtension[] = ".dsn";
// Longest text a text column holds: 255 characters, as the database's text
// columns count them, so that a full text field of a run file (at most 249
// bytes of its code page) is stored whole whatever its characters.
inline constexpr std::size_t kTestsDbTextMax = 255;
// The most bytes of UTF-8 those characters take: the bound of a text read from a row.
inline constexpr std::size_t kTestsDbTextBytesMax = 4 * kTestsDbTextMax;
// A text as a text column stores it: its first kTestsDbTextMax characters.
std::string FitTestsDbText(std::string_view utf8);

enum class ETestsDbType { Counter, Long, Text, Date, YesNo, Single };

struct STestsDbColumn {
    const char* name;
    ETestsDbType type;
};

struct STestsDbTable {
    const char* name;
    std::span<const STestsDbColumn> columns;
    const char* CounterColumn() const { return columns[0].name; }
    const char* CodeColumn() const { return columns[1].name; }
};

// Every table's counter and code columns, by position.
inline constexpr int kCounterColumn = 0;
inline constexpr int kCodeColumn = 1;

// Columns of the four lookup tables, by position.
namespace lookup_col {
enum : int { COUNTER, CODE, NAME, COUNT };
}

namespace prove_col {
enum : int {
    COUNTER_TAB_PROVE,
    CODICE_PROVA,
    NOME_PROVA,
    NOME_FILE,
    PATH_FILE,
    DATAORA_FILE,
    IS_IMPORTATO,
    CODICE_TIPOPROVA,
    CODICE_VEICOLO,
    CODICE_PILOTA,
    CODICE_CAMPIONATO,
    CODICE_PISTA,
    COMMENTO,
    DATAORA_PROVA,
    NUMERO_GIRI_PROVA,
    NUMERO_GIRO_BEST,
    TEMPO_GIRO_BEST,
    NOME_MAPPA,
    COUNT
};
}

namespace run_col {
enum : int {
    COUNTER_TAB_RUN,
    CODICE_RUN,
    CODICE_PROVA,
    NUMERO_RUN,
    NOME_RUN,
    NOTE_RUN,
    CODICE_TIPO_RUN,
    DRIVE_NUMBER,
    DRIVEN_NUMBER,
    WHEEL_CIRC,
    WHEEL_PULSE_NUMBER,
    DATE_TIME,
    VEHICLE_WEIGHT,
    LIGHT_CONDITION,
    WEATHER_CONDITION,
    WIND_DIRECTION,
    WIND_SPEED,
    TEMP_AIR,
    HUMIDITY,
    PRESSURE,
    CORRECTED_AIR,
    CORRECTED_ALTITUDE,
    RATIO_AIR_DENSITY,
    DEW_POINT,
    NOTE_WEATHER,
    BALLAST,
    TEMP_ASPHALT,
    FIRST_SPARE, // USED_WORD_001; the spare columns run to the end
    USED_char_array_026 = 52,
    USED_char_array_027,
    USED_char_array_028,
    COUNT = 65
};
}

extern const STestsDbTable kTabCampionati;
extern const STestsDbTable kTabPiloti;
extern const STestsDbTable kTabPiste;
extern const STestsDbTable kTabVeicoli;
extern const STestsDbTable kTabProve;
extern const STestsDbTable kTabRun;

// The six tables in the order the managers create their record sets.
std::span<const STestsDbTable* const> TestsDbTables();

// What keeps an open database from being a tests database a step may read
// and write: lacking tables or columns, or pages that cannot be read.
struct STestsDbFaults {
    bool noTables = false; // none of the tables: no tests database at all
    std::string missing;   // "TAB_RUN, TAB_PROVE.NOME_PROVA": tables and columns lacking
    std::string damage;    // the quick check's first problem, empty when every page reads
    bool Whole() const { return !noTables && missing.empty() && damage.empty(); }
};
// Checks db whole: every table, every column (TAB_RUN's columns only with
// runColumns, for a program that reads that table by name alone) and every
// page. Throws CDBException when the database cannot be read at all
// (locked beyond the busy time-out, no access).
STestsDbFaults CheckTestsDbWhole(const CDatabase& db, bool runColumns);

// The connect string of the tests database in folder (no trailing separator)
// with base name name: a file data source, the folder, and the database path,
// each value braced where it holds ';', '{', '}' or outer blanks.
std::string BuildTestsDbConnect(std::string_view folder, std::string_view name);
// The tests database file in folder: folder "/" name ".mdb".
std::string TestsDbPath(std::string_view folder, std::string_view name);

// The code rule of every table, for both programs: inside one BEGIN
// IMMEDIATE transaction the new code is the largest code present (at least 0)
// + 1 and insert(newCode) adds the row; the UNIQUE index on the code column
// refuses a duplicate. Throws CDBException (state 22003 when no 32-bit code is
// left) after rolling back; gives the code written.
LONG InsertWithNextTestsDbCode(CDatabase& db, const STestsDbTable& table,
                               const std::function<void(LONG newCode)>& insert);

// "[NAME]": how the record sets name their table and columns.
std::string Bracketed(std::string_view name);

} // namespace trelvo
