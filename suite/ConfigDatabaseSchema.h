/*
 * Keeps the shared configuration tables as X-macros so that records and SQL stay in step.
 * FENNO_SHARED_CONFIG_TABLES calls the caller's T once per table, and each stem names a
 * FENNO_SHARED_COLUMNS_ macro that the caller expands with its own C, A and D entry macros. The
 * order of the T entries is the order in which the tables are built, and the order of the entries
 * within a stem is that table's column order. Column names and kinds are bare tokens, so each
 * entry macro chooses whether to stringize them or use them as member names. ConfigNumberedColumn
 * supplies the names of numbered-group columns.
 */
#pragma once
// The descriptor of the seven configuration-database tables both programs
// read ("Configs_20800QIR.mdb": sensors, unit conversions, base units, display
// units, sensor curves, sensor sets and display-unit sets): for every column
// its kind, the value a download-program record starts with, its SQL default
// and check. The download program's records (download/foundations/
// ConfigTables.h) take their columns from here, and BuildSharedConfigTablesSql
// makes the SQL that builds the tables
// (resources/sql/DATABASE/Configs_20800QIR.mdb/10-shared-tables.sql, checked
// against this descriptor by a test; run it with FENNO_WRITE_CONFIG_SQL=1 to
// write the file again).
//
// Column entries:
//   C(kind, NAME, start, sqlDefault, check)     a column of both programs' records
//   C(kind, NAME, start, sqlDefault, check, DownloadOnly)
//                                               a column of the download program's records only
//   A(kind, member, places, columns, start, nameExpr, count, sqlDefault)
//       a numbered group: an array of `places` values of which the first
//       `columns` are columns, named by the expression `nameExpr` of the
//       index i (0 up), and a count member holding `places`
//   D(kind, NAME, sqlDefault, check)            a column of the database that
//       the records do not hold
// Kinds: Long (32-bit), Byte (8-bit unsigned, CHECK 0..255), Bool (yes/no,
// CHECK 0/1), Float (single), Text. sqlDefault is SQL text ("" none); check is
// the column's CHECK in place of its kind's ("" the kind's). A first column named COUNTER or
// CONTATORE is the counter the database fills itself.
#include <string>

namespace trelvo {

// prefix + (index + 1), zero-filled to width digits ("SENSORE_01").
inline std::string ConfigNumberedColumn(const char* prefix, int index, int width) {
    // Counts from one, so index 0 with width 2 gives "SENSORE_01" and index 9 gives "SENSORE_10".
    std::string digits = std::to_string(index + 1);
    // Zeros are only added, never cut: index 99 with width 2 gives "100", three digits.
    if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, width - digits.size(), '0');
    return prefix + digits;
}

// The SQL that builds the seven shared tables, as committed.
std::string BuildSharedConfigTablesSql();

} // namespace trelvo

// T(stem, table name, comment, index SQL)
#define FENNO_SHARED_CONFIG_TABLES(T)                                                                        \
    T(FwSensori, "FW_SENSORI",                                                                               \
      "One row per sensor definition. CODICE_SENSORE is the sensor-type code of the\n"                       \
      "raw-sample conversion. FUNZIONE_O_SPEZZATA: 0 the conversion of the sensor\n"                         \
      "code, 1 the polynomial COEFF_A0 + COEFF_A1*x + ... + COEFF_A4*x^4 of the raw\n"                       \
      "sample x, any higher value the code of a curve in TAB_PUNTI_SPEZZATE that\n"                          \
      "the logger can use for the same sensor. CODE_FREQ_MIN/MAX_SENSORE are\n"                              \
      "sample-rate codes (0 1 Hz, 1 2 Hz, 2 10 Hz, 3 20 Hz, 4 50 Hz, 5 100 Hz,\n"                            \
      "6 200 Hz, 7 500 Hz, 8 1000 Hz, 9 5 Hz, 11 4 Hz, 12 8 Hz).",                                           \
      "CREATE UNIQUE INDEX IX_FW_SENSORI_CODICE ON FW_SENSORI (CODICE_SENSORE);\n")                          \
    T(FwConversioniUnitaBase, "FW_CONVERSIONI_UNITABASE",                                                    \
      "Linear conversions between base units: out = COEFF_A1 * in + COEFF_A0.",                              \
      "CREATE UNIQUE INDEX IX_FW_CONVERSIONI_UNITABASE_UNITS ON FW_CONVERSIONI_UNITABASE "                   \
      "(CODE_UNITAMIS_BASE_IN, CODE_UNITAMIS_BASE_OUT);\n")                                                  \
    T(FwUnitaBase, "FW_UNITABASE", "The physical base units in which sensors give their values.",            \
      "CREATE UNIQUE INDEX IX_FW_UNITABASE_CODICE ON FW_UNITABASE (CODICE_UNITA_BASE);\n")                   \
    T(FwUnitaMisuraVisualiz, "FW_UNITAMISURA_VISUALIZ",                                                      \
      "The units values are shown in, each expressed in one base unit. A channel's\n"                        \
      "unit text carries the display unit's code as four digits and one digit of\n"                          \
      "decimals, so codes stay below 10000.",                                                                \
      "CREATE UNIQUE INDEX IX_FW_UNITAMISURA_VISUALIZ_CODICE ON FW_UNITAMISURA_VISUALIZ "                    \
      "(CODICE_UNITA_VISUALIZZATA);\n")                                                                      \
    T(PuntiSpezzateTab, "TAB_PUNTI_SPEZZATE",                                                                \
      "Points of piecewise-linear sensor curves: the rows of one CODE_SPEZZATA in\n"                         \
      "ORDINAMENTO_PUNTI order, x rising (raw counts, 0..4096), y the value; a\n"                            \
      "last point with x 65535 marks the end of the curve.",                                                 \
      "CREATE UNIQUE INDEX IX_TAB_PUNTI_SPEZZATE_POINT ON TAB_PUNTI_SPEZZATE (CODE_SPEZZATA, "               \
      "ORDINAMENTO_PUNTI);\n")                                                                               \
    T(SetSensori, "SET_SENSORI", "Named sets of sensors: SENSORE_01.. in order, -1 ends the list.",          \
      "CREATE UNIQUE INDEX IX_SET_SENSORI_ID ON SET_SENSORI (ID_SET_SENSORI);\n")                            \
    T(SetUnitaMisuraVisualiz, "SET_UNITAMISURA_VISUALIZ",                                                    \
      "Named sets of display units: UNITA_01.. in order, -1 ends the list.",                                 \
      "CREATE UNIQUE INDEX IX_SET_UNITAMISURA_VISUALIZ_ID ON SET_UNITAMISURA_VISUALIZ (ID_SET_UNITA);\n")

// The sensors' columns, counter first. CODICE_SENSORE is the one non-counter column without an SQL
// default, so an insert that leaves it out fails on NOT NULL; every other column fills from its
// default. A record's start value and the database default can differ: a new record starts
// FUNZIONE_O_SPEZZATA at 255, while the database fills 0. ORDINE_LOGICO is marked DownloadOnly but
// is still a column of the table.
#define FENNO_SHARED_COLUMNS_FwSensori(C, A, D)                                                              \
    C(Long, COUNTER, -1, "", "")                                                                             \
    C(Long, CODICE_SENSORE, -1, "", "")                                                                      \
    C(Byte, CATEGORIA_LOGGER_SENSORE, 1, "1", "")                                                            \
    C(Text, ETICHETTA_COD_SENS, "", "''", "")                                                                \
    C(Byte, CODICE_UNITMIS_BASE, 0, "90", "")                                                                \
    C(Long, SET_UNITAMIS_VISUALIZZ, -1, "0", "")                                                             \
    C(Long, VERS_FIRMWARE, 0, "100", "")                                                                     \
    C(Byte, FUNZIONE_O_SPEZZATA, 255, "0", "")                                                               \
    C(Float, COEFF_A4, 0.0f, "0", "")                                                                        \
    C(Float, COEFF_A3, 0.0f, "0", "")                                                                        \
    C(Float, COEFF_A2, 0.0f, "0", "")                                                                        \
    C(Float, COEFF_A1, 0.0f, "0", "")                                                                        \
    C(Float, COEFF_A0, 0.0f, "0", "")                                                                        \
    C(Byte, GAIN_SENSORE, 0, "0", "")                                                                        \
    C(Byte, TARATURA_SENSORE, 0, "0", "")                                                                    \
    C(Long, TIPO_SENSORE, -1, "0", "")                                                                       \
    C(Long, CATEGORIA_SENSORE, -1, "0", "")                                                                  \
    C(Bool, UTILIZZABILE, 0, "1", "")                                                                        \
    C(Text, DESCRIZIONE, "", "''", "")                                                                       \
    C(Byte, CODE_FREQ_MIN_SENSORE, 0, "0", "")                                                               \
    C(Byte, CODE_FREQ_MAX_SENSORE, 5, "5", "")                                                               \
    C(Float, DEFAULT_INI_SCALA_VIS_SENSORE, 0.0f, "0", "")                                                   \
    C(Float, DEFAULT_FINE_SCALA_VIS_SENSORE, 100.0f, "100", "")                                              \
    C(Long, ORDINE_VISUALIZZAZIONE, 0, "0", "")                                                              \
    C(Long, GRUPPO, 0, "0", "")                                                                              \
    C(Byte, CODE_FILTRO_VREF, 0, "0", "")                                                                    \
    C(Byte, UNIT_MIS_GLOBALE, 0, "0", "")                                                                    \
    C(Bool, ECCEZIONE, 0, "0", "")                                                                           \
    C(Long, ORDINE_LOGICO, 0, "0", "", DownloadOnly)

// Unit conversions. Both unit codes are Bytes without a default, so they are held to 0..255 and
// must be named on insert, and the index makes each pair unique. COEFF_A1 defaults to 1 and
// COEFF_A0 to 0, so a row inserted without coefficients converts as out = 1 * in + 0, the
// identity. A new record, though, starts both coefficients at 0.
#define FENNO_SHARED_COLUMNS_FwConversioniUnitaBase(C, A, D)                                                 \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Long, CODE_CONVERSIONE, -1, "", "")                                                                    \
    C(Byte, CODE_UNITAMIS_BASE_IN, 0, "", "")                                                                \
    C(Byte, CODE_UNITAMIS_BASE_OUT, 0, "", "")                                                               \
    C(Float, COEFF_A1, 0.0f, "1", "")                                                                        \
    C(Float, COEFF_A0, 0.0f, "0", "")                                                                        \
    C(Bool, SCARICABILE_IN_FIRM, 1, "1", "", DownloadOnly)

// Base units. CODICE_UNITA_BASE is a Byte with no default, so base-unit codes lie in 0..255, the
// same range as the Byte unit-code columns of the other tables, and each insert must name the
// code. The two texts default to the empty string.
#define FENNO_SHARED_COLUMNS_FwUnitaBase(C, A, D)                                                            \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Byte, CODICE_UNITA_BASE, 0, "", "")                                                                    \
    C(Text, ETICHETTA_CODICE_UNITBASE, "", "''", "")                                                         \
    C(Text, STRINGA_UNITAMISURA, "", "''", "")

// Display units. The two own checks replace the kinds' ranges: 0..9999 for the code, a Long that
// would otherwise have no check, and 0..9 for NUM_DECIMALI in place of the Byte 0..255. These
// match the four digits of code and one digit of decimals that the table comment describes.
// CODE_UNITAMISURA_BASE has no default, so every insert names the base unit.
#define FENNO_SHARED_COLUMNS_FwUnitaMisuraVisualiz(C, A, D)                                                  \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Long, CODICE_UNITA_VISUALIZZATA, -1, "", "BETWEEN 0 AND 9999")                                         \
    C(Text, NOME_CODICE_UNITA_VISUALIZZ, "", "''", "")                                                       \
    C(Byte, CODE_UNITAMISURA_BASE, 0, "", "")                                                                \
    C(Byte, NUM_DECIMALI, 0, "0", "BETWEEN 0 AND 9")                                                         \
    C(Text, STRINGA_FORMATO, "", "''", "")                                                                   \
    C(Text, DESCRIZIONE, "", "''", "")

// Curve points. No column but the counter has a default, so every insert names all four.
// ASCISSA_PUNTO is a Long, which lets the end marker 65535 sit beside raw counts of 0..4096.
// CODE_SPEZZATA and ORDINAMENTO_PUNTI are Bytes, so a curve code and a point's place each lie in
// 0..255, and the unique index allows one point per place per curve.
#define FENNO_SHARED_COLUMNS_PuntiSpezzateTab(C, A, D)                                                       \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Byte, CODE_SPEZZATA, 0, "", "")                                                                        \
    C(Byte, ORDINAMENTO_PUNTI, 0, "", "")                                                                    \
    C(Long, ASCISSA_PUNTO, 0, "", "")                                                                        \
    C(Long, ORDINATA_PUNTO, 0, "", "")

// Sensor sets. All 50 places of the group are columns, SENSORE_01 to SENSORE_50, each INTEGER NOT
// NULL DEFAULT -1. A row inserted with no sensors therefore starts with -1 and reads as an empty
// list. The record's array holds the same 50 values, with m_nCount as its count member.
#define FENNO_SHARED_COLUMNS_SetSensori(C, A, D)                                                             \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Long, ID_SET_SENSORI, -1, "", "")                                                                      \
    C(Text, DESCRIZIONE_SET, "", "''", "")                                                                   \
    A(Long, SENSORE, 50, 50, -1, trelvo::ConfigNumberedColumn("SENSORE_", i, 2), m_nCount, "-1")

// Display-unit sets. The record holds 30 unit places, but only the first 10 are columns, UNITA_01
// to UNITA_10, each defaulting to -1. ETICHETTA_LOGGER is a D entry: a table column, placed
// between DESCRIZIONE_SET and the units, that no record holds. An insert that leaves it out gets
// the empty string.
#define FENNO_SHARED_COLUMNS_SetUnitaMisuraVisualiz(C, A, D)                                                 \
    C(Long, CONTATORE, -1, "", "")                                                                           \
    C(Long, ID_SET_UNITA, -1, "", "")                                                                        \
    C(Text, DESCRIZIONE_SET, "", "''", "")                                                                   \
    D(Text, ETICHETTA_LOGGER, "''", "")                                                                      \
    A(Long, UNITA, 30, 10, -1, trelvo::ConfigNumberedColumn("UNITA_", i, 2), m_nCount, "-1")
