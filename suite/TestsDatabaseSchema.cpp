/*
 * Describes the six tests-database tables as constant column lists and builds on them.
 * TestsDbTables gives the tables in checking order, and CheckTestsDbWhole compares a database's
 * columns against the lists. Helpers build the connect string and file path, insert a row under
 * the next code, bracket a name and cut text to the column limit. Static_asserts hold the
 * TAB_PROVE and TAB_RUN lists equal in length to the prove_col and run_col counts.
 */
#include "suite/TestsDatabaseSchema.h"

#include <algorithm>
#include <array>

#include "platform/Text.h"
#include "platform/db/ConnectString.h"

namespace trelvo {

namespace {

using T = ETestsDbType;

constexpr STestsDbColumn kCampionatiColumns[] = {
    {"COUNTER_TAB_CAMPIONATI", T::Counter},
    {"CODICE_CAMPIONATO", T::Long},
    {"NOME_CAMPIONATO", T::Text},
};

// The drivers' counter has no "TAB_" in its name, unlike the other tables.
constexpr STestsDbColumn kPilotiColumns[] = {
    {"COUNTER_PILOTI", T::Counter},
    {"CODICE_PILOTA", T::Long},
    {"NOME_PILOTA", T::Text},
};

constexpr STestsDbColumn kPisteColumns[] = {
    {"COUNTER_TAB_PISTE", T::Counter},
    {"CODICE_PISTA", T::Long},
    {"NOME_PISTA", T::Text},
};

constexpr STestsDbColumn kVeicoliColumns[] = {
    {"COUNTER_TAB_VEICOLI", T::Counter},
    {"CODICE_VEICOLO", T::Long},
    {"NOME_VEICOLO", T::Text},
};

// A column's position here is the prove_col index that ProveRowBinding's visitors pass, and
// kTabProve.columns at that index gives its kind.
constexpr STestsDbColumn kProveColumns[] = {
    {"COUNTER_TAB_PROVE", T::Counter},
    {"CODICE_PROVA", T::Long},
    {"NOME_PROVA", T::Text},
    {"NOME_FILE", T::Text},
    {"PATH_FILE", T::Text},
    {"DATAORA_FILE", T::Date},
    {"IS_IMPORTATO", T::YesNo},
    {"CODICE_TIPOPROVA", T::Long},
    {"CODICE_VEICOLO", T::Long},
    {"CODICE_PILOTA", T::Long},
    {"CODICE_CAMPIONATO", T::Long},
    {"CODICE_PISTA", T::Long},
    {"COMMENTO", T::Text},
    {"DATAORA_PROVA", T::Date},
    {"NUMERO_GIRI_PROVA", T::Long},
    {"NUMERO_GIRO_BEST", T::Long},
    {"TEMPO_GIRO_BEST", T::Long},
    {"NOME_MAPPA", T::Text},
};
// Only the counts are compared. A column added or dropped without prove_col::COUNT following fails
// to build, but a reordering does not.
static_assert(std::size(kProveColumns) == prove_col::COUNT);

// Columns 28 to 65 are spare columns named after the value once foreseen for
// them; the spare floats are spelled with a lower-case "float".
constexpr STestsDbColumn kRunColumns[] = {
    {"COUNTER_TAB_RUN", T::Counter},
    {"CODICE_RUN", T::Long},
    {"CODICE_PROVA", T::Long},
    {"NUMERO_RUN", T::Long},
    {"NOME_RUN", T::Text},
    {"NOTE_RUN", T::Text},
    {"CODICE_TIPO_RUN", T::Long},
    {"DRIVE_NUMBER", T::Long},
    {"DRIVEN_NUMBER", T::Long},
    {"WHEEL_CIRC", T::Single},
    {"WHEEL_PULSE_NUMBER", T::Long},
    {"DATE_TIME", T::Date},
    {"VEHICLE_WEIGHT", T::Single},
    {"LIGHT_CONDITION", T::Long},
    {"WEATHER_CONDITION", T::Long},
    {"WIND_DIRECTION", T::Long},
    {"WIND_SPEED", T::Single},
    {"TEMP_AIR", T::Single},
    {"HUMIDITY", T::Single},
    {"PRESSURE", T::Single},
    {"CORRECTED_AIR", T::Single},
    {"CORRECTED_ALTITUDE", T::Single},
    {"RATIO_AIR_DENSITY", T::Single},
    {"DEW_POINT", T::Single},
    {"NOTE_WEATHER", T::Text},
    {"BALLAST", T::Single},
    {"TEMP_ASPHALT", T::Single},
    {"USED_WORD_001", T::Long},
    {"USED_DWORD_002", T::Long},
    {"USED_DWORD_003", T::Long},
    {"USED_DWORD_004", T::Long},
    {"USED_DWORD_005", T::Long},
    {"USED_DWORD_006", T::Long},
    {"USED_DWORD_007", T::Long},
    {"USED_DWORD_008", T::Long},
    {"USED_float_009", T::Single},
    {"USED_float_010", T::Single},
    {"USED_float_011", T::Single},
    {"USED_DWORD_012", T::Long},
    {"USED_BYTE_013", T::Long},
    {"USED_BYTE_014", T::Long},
    {"USED_DWORD_015", T::Long},
    {"USED_float_016", T::Single},
    {"USED_float_017", T::Single},
    {"USED_float_018", T::Single},
    {"USED_float_019", T::Single},
    {"USED_float_020", T::Single},
    {"USED_float_021", T::Single},
    {"USED_float_022", T::Single},
    {"USED_float_023", T::Single},
    {"USED_float_024", T::Single},
    {"USED_DWORD_025", T::Long},
    {"USED_char_array_026", T::Text},
    {"USED_char_array_027", T::Text},
    {"USED_char_array_028", T::Text},
    {"USED_BOOL_029", T::Long},
    {"USED_DWORD_030", T::Long},
    {"USED_float_031", T::Single},
    {"USED_float_032", T::Single},
    {"USED_float_033", T::Single},
    {"USED_float_034", T::Single},
    {"USED_float_035", T::Single},
    {"USED_DWORD_036", T::Long},
    {"USED_DWORD_037", T::Long},
    {"USED_DWORD_038", T::Long},
};
// As for TAB_PROVE, only the length is tied to run_col::COUNT, not the order of the names.
static_assert(std::size(kRunColumns) == run_col::COUNT);

} // namespace

// constinit makes these tables constant-initialized, so they are ready before any dynamic
// initializer in another file reads them.
constinit const STestsDbTable kTabCampionati{"TAB_CAMPIONATI", kCampionatiColumns};
constinit const STestsDbTable kTabPiloti{"TAB_PILOTI", kPilotiColumns};
constinit const STestsDbTable kTabPiste{"TAB_PISTE", kPisteColumns};
constinit const STestsDbTable kTabVeicoli{"TAB_VEICOLI", kVeicoliColumns};
constinit const STestsDbTable kTabProve{"TAB_PROVE", kProveColumns};
constinit const STestsDbTable kTabRun{"TAB_RUN", kRunColumns};

// Built once, on the first call. The span refers to that static array, so it stays valid for the
// program's life. This order, not the declaration order, is the order in which CheckTestsDbWhole
// reports.
std::span<const STestsDbTable* const> TestsDbTables() {
    static const std::array<const STestsDbTable*, 6> tables = {&kTabCampionati, &kTabPiloti,  &kTabPiste,
                                                               &kTabProve,      &kTabVeicoli, &kTabRun};
    return tables;
}

// A table whose column list comes back empty counts as missing and is named alone. Otherwise each
// listed column not found by case-insensitive name is named as TABLE.COLUMN, and extra columns are
// ignored. With TAB_PISTE absent and TAB_PROVE lacking NOME_MAPPA, missing reads "TAB_PISTE,
// TAB_PROVE.NOME_MAPPA".
STestsDbFaults CheckTestsDbWhole(const CDatabase& db, bool runColumns) {
    STestsDbFaults faults;
    std::size_t tablesMissing = 0;
    const auto tables = TestsDbTables();
    const auto add = [&faults](const std::string& part) {
        faults.missing += (faults.missing.empty() ? "" : ", ") + part;
    };
    for (const STestsDbTable* table : tables) {
        const std::vector<std::string> held = db.GetTableColumns(table->name);
        if (held.empty()) {
            add(table->name);
            ++tablesMissing;
            continue;
        }
        // Whether TAB_RUN exists is always checked; its columns are checked only when runColumns
        // is set.
        if (table == &kTabRun && !runColumns) continue;
        for (const STestsDbColumn& column : table->columns) {
            const bool found = std::any_of(held.begin(), held.end(), [&column](const std::string& name) {
                return platform::EqualsNoCase(name, column.name);
            });
            if (!found) add(std::string(table->name) + "." + column.name);
        }
    }
    // noTables is set only when all six tables are missing; the quick integrity check runs in
    // every case.
    faults.noTables = tablesMissing == tables.size();
    faults.damage = db.QuickCheck();
    return faults;
}

std::string BuildTestsDbConnect(std::string_view folder, std::string_view name) {
    using platform::ConnectValue;
    const std::string f(folder);
    const std::string n(name);
    // Each value goes through platform::ConnectValue. The DSN file and DATABASE take the name plus
    // their extensions, and DBQ is the full path from TestsDbPath.
    return "FileDSN=" + ConnectValue(f + "/" + n + kTestsDsnExtension) + ";SERVER=" + ConnectValue(f) +
           ";UID=sa" + ";DATABASE=" + ConnectValue(n + kTestsDbExtension) + ";DefaultDir=" + ConnectValue(f) +
           ";DBQ=" + ConnectValue(TestsDbPath(folder, name));
}

std::string TestsDbPath(std::string_view folder, std::string_view name) {
    // Joins with a slash and adds the database extension: folder "/data" and name "tests" give
    // "/data/tests" followed by kTestsDbExtension.
    return std::string(folder) + "/" + std::string(name) + kTestsDbExtension;
}

LONG InsertWithNextTestsDbCode(CDatabase& db, const STestsDbTable& table,
                               const std::function<void(LONG newCode)>& insert) {
    // Passes the table's name and code column to CDatabase::InsertWithNextCode, which calls insert
    // with the code for the new row; its result is returned as it comes.
    return db.InsertWithNextCode(table.name, table.CodeColumn(), insert);
}

std::string Bracketed(std::string_view name) {
    // "TAB_PROVE" becomes "[TAB_PROVE]".
    return "[" + std::string(name) + "]";
}

// Counts characters, not bytes, and cuts just before the first character past kTestsDbTextMax, so
// a multi-byte character is kept or dropped whole. With a limit of 2, "aéb" (4 bytes) is cut at
// byte 3 and gives "aé". Text within the limit, empty text included, comes back unchanged.
std::string FitTestsDbText(std::string_view utf8) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // A character starts at every byte that does not continue one.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && ++characters > kTestsDbTextMax)
            return std::string(utf8.substr(0, at));
    }
    return std::string(utf8);
}

} // namespace trelvo
