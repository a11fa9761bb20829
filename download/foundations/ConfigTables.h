#pragma once
// The descriptor of the 24 tables of the configuration database
// "Configs_20800QIR.mdb": for every table its class stem, its name, its key
// column, its look-up column, and its columns in order with their kinds and
// the values a new record starts with. ConfigRecords.h makes the value
// records, column lists, record sets and maps from it, and
// BuildConfigTableSql the SQL of the tables; nothing else lists a column. The
// columns of the seven tables both programs read are the shared descriptor's
// (suite/ConfigDatabaseSchema.h).
//
// Column entries:
//   C(kind, NAME, default)                                   one column
//   A(kind, member, places, columns, default, name, count)   a numbered group: an
//       array of `places` values of which the first `columns` are columns,
//       named by the expression `name` of the index i (0 up), and a count
//       member holding `places`.
// Kinds: Long (32-bit), Byte (8-bit unsigned), Bool (yes/no), Float (single), Text.
#include <string>

#include "suite/ConfigDatabaseSchema.h"

namespace scarvon {

// The 24 logger channels, in channel order, as two columns name them.
inline constexpr const char* kLoggerChannelTags[24] = {
    "RPM",  "SPD1", "SPD2", "CH1",  "CH2",  "CH3",  "CH4",  "CH5",  "CH6",  "CH7",  "CH8", "ACC1",
    "ACC2", "GYRO", "CH9",  "CH10", "CH11", "CH12", "CH13", "CH14", "CH15", "CH16", "GF",  "BAT"};

// prefix + the channel's two digits + "_" + its tag + suffix ("NC00_RPM", "C23_BAT_SET_SENSORI").
std::string LoggerChannelColumn(const char* prefix, int channel, const char* suffix);
// prefix + (index + 1), zero-filled to width digits ("SENSORE_01").
std::string NumberedColumn(const char* prefix, int index, int width);

// T(stem, table name, key member, look-up member, look-up kind, shared)
//   look-up kind: 0 no FindFirst, 1 FindFirst (values may repeat),
//                 2 FindFirst (one row per value)
//   shared: 1 for the tables the analysis program reads too (their SQL is
//           shipped with the sensor tables), 0 for the download program's own.
#define FENNO_CONFIG_TABLES(T)                                                                               \
    T(AbbinamentoCentralineCanali, "ABBINAM_CENTRALINE_CANALI", CODE_LOGGER, CODE_LOGGER, 1, 0)              \
    T(DefaultConfCanaleloggerTab, "DEFAULT_CONF_CANALI_LOGGER", COUNTER, COUNTER, 0, 0)                      \
    T(DefaultConfMisureDisplayTab, "DEFAULT_CONF_MISURE_DISPLAY", COUNTER, COUNTER, 0, 0)                    \
    T(DefaultConfRpmveldisplayTab, "DEFAULT_CONF_RPMVELDISPLAY", COUNTER, COUNTER, 0, 0)                     \
    T(Display, "DISPLAY", CODE_DISPLAY, CODE_DISPLAY, 1, 0)                                                  \
    T(FwConfCanaliECU, "FW_CONF_CANALI_ECU", COUNTER, COUNTER, 0, 0)                                         \
    T(FwConversioniUnitaBase, "FW_CONVERSIONI_UNITABASE", CONTATORE, CONTATORE, 0, 1)                        \
    T(FwEcuTab, "FW_ECU_TAB", COUNTER, COUNTER, 0, 0)                                                        \
    T(FwSensori, "FW_SENSORI", COUNTER, COUNTER, 0, 1)                                                       \
    T(FwUnitaBase, "FW_UNITABASE", CONTATORE, CONTATORE, 0, 1)                                               \
    T(FwUnitaMisuraVisualiz, "FW_UNITAMISURA_VISUALIZ", CONTATORE, CONTATORE, 0, 1)                          \
    T(LoggersTab, "LOGGERS", CODE_LOGGER, CODE_LOGGER, 0, 0)                                                 \
    T(PuntiSpezzateTab, "TAB_PUNTI_SPEZZATE", CONTATORE, CONTATORE, 0, 1)                                    \
    T(SetDisplay, "SET_DISPLAY", COUNTER, ID_SET_DISPLAY, 2, 0)                                              \
    T(SetEcu, "SET_ECU", CONTATORE, ID_SET_ECU, 2, 0)                                                        \
    T(SetEspansioni, "SET_ESPANSIONI", CONTATORE, ID_SET_ESPANSIONI, 1, 0)                                   \
    T(SetSensori, "SET_SENSORI", CONTATORE, ID_SET_SENSORI, 2, 1)                                            \
    T(SetUnitaMisuraVisualiz, "SET_UNITAMISURA_VISUALIZ", CONTATORE, ID_SET_UNITA, 2, 1)                     \
    T(Slave, "SLAVE", CODICE_SLAVE, CODICE_SLAVE, 0, 0)                                                      \
    T(SlaveCanali, "SLAVE_CANALI", CONTATORE, CONTATORE, 0, 0)                                               \
    T(SlaveCanaliDefaultConf, "SLAVE_CANALI_DEFAULT_CONF", CONTATORE, CONTATORE, 0, 0)                       \
    T(TipiGrandezzaFisicaTab, "TAB_TIPI_GRANDEZZA_FISICA", CONTATORE, CONTATORE, 0, 0)                       \
    T(TipoveicoloTab, "TIPO_VEICOLO", CODE_VEICOLO, CODE_VEICOLO, 0, 0)                                      \
    T(UdmGrandezzeSensoriCustom, "UDM_GRANDEZZE_SENSORI_CUSTOM", CONTATORE, CONTATORE, 0, 0)

// The sensor sets allowed on each channel of a logger type.
#define FENNO_CFG_COLUMNS_AbbinamentoCentralineCanali(C, A)                                                  \
    C(Long, ORDINAM_VISU_TAB, 0)                                                                             \
    C(Long, GROUP_LOGGER, 0)                                                                                 \
    C(Long, CODE_LOGGER, -1)                                                                                 \
    C(Text, ETICHETTA_LOGGER, "")                                                                            \
    C(Long, CANALI_ACQ, 1)                                                                                   \
    A(Long, SET_SENSORI_CANALE, 32, 24, 0, LoggerChannelColumn("C", i, "_SET_SENSORI"), m_nCount)

// The default channels of the logger types.
#define FENNO_CFG_COLUMNS_DefaultConfCanaleloggerTab(C, A)                                                   \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, CODE_LOGGER, -1)                                                                                 \
    C(Long, NUM_CANALE, -1)                                                                                  \
    C(Text, NOME_CANALE, "")                                                                                 \
    C(Text, UNI_MIS, "")                                                                                     \
    C(Long, ENABLED, 0)                                                                                      \
    C(Bool, ACQUISITO, 1)                                                                                    \
    C(Long, TIPO_FREQ, 0)                                                                                    \
    C(Long, CODICE_SENS, 0)                                                                                  \
    C(Long, ST_SENS, 0)                                                                                      \
    C(Long, CAT_SENS, 0)                                                                                     \
    C(Float, PARAM_1, 0.0f)                                                                                  \
    C(Float, PARAM_2, 0.0f)                                                                                  \
    C(Float, PARAM_3, 0.0f)                                                                                  \
    C(Float, PARAM_4, 0.0f)                                                                                  \
    C(Float, PARAM_5, 0.0f)                                                                                  \
    C(Float, INIZ_SCALA, 0.0f)                                                                               \
    C(Float, FINE_SCALA, 0.0f)                                                                               \
    C(Long, PASS_FILTRO, 0)                                                                                  \
    C(Bool, CAN_VALIDO, 1)                                                                                   \
    C(Text, NOME_SENSORE_CUST, "")                                                                           \
    C(Long, CODE_GAIN_SENS, 0)                                                                               \
    C(Long, ORDINAMENTO_CANALE, 0)                                                                           \
    C(Byte, CODE_CATEGORIA_LOGGER_CANALE, 1)                                                                 \
    C(Long, ID_ECU_OR_SLAVE, 0)                                                                              \
    C(Text, SHORT_NAME_CANALE, "")

// Default alarm and LED limits of the measures a logger type shows.
#define FENNO_CFG_COLUMNS_DefaultConfMisureDisplayTab(C, A)                                                  \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, CODE_LOGGER, 1)                                                                                  \
    C(Long, NUM_CANALE, 0)                                                                                   \
    C(Long, ALL_MIN, 0)                                                                                      \
    C(Long, LED_MIN, 0)                                                                                      \
    C(Long, ALL_MAX, 0)                                                                                      \
    C(Long, LED_MAX, 0)                                                                                      \
    C(Long, NUM_CANALE_DISPLAY, 0)                                                                           \
    C(Text, SHORT_NAME_CANALE, "")

// Default engine-speed and speed display settings of a logger type.
#define FENNO_CFG_COLUMNS_DefaultConfRpmveldisplayTab(C, A)                                                  \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, CODE_LOGGER, 1)                                                                                  \
    C(Long, GEARFLASH_1, 0)                                                                                  \
    C(Long, GEARFLASH_2, 0)                                                                                  \
    C(Long, GEARFLASH_3, 0)                                                                                  \
    C(Long, GEARFLASH_4, 0)                                                                                  \
    C(Long, GEARFLASH_5, 0)                                                                                  \
    C(Long, CAN_VEL, 0)                                                                                      \
    C(Long, LINGUA_VISUALIZZAZIONE, 1)                                                                       \
    C(Long, TEMPO_VIS_LAP, 8)                                                                                \
    C(Long, GEAR_SENSOR_CHOICE, 1)                                                                           \
    C(Long, HIGHER_GEAR_NUM, 0)                                                                              \
    C(Bool, SCELTA_STRINGA, 0)                                                                               \
    C(Text, TESTO_STRINGA, "")                                                                               \
    C(Bool, LINK_TO_ALARM, 0)                                                                                \
    C(Bool, SHOW_ODOMETER, 0)

// The displays.
#define FENNO_CFG_COLUMNS_Display(C, A)                                                                      \
    C(Long, CODE_DISPLAY, -1)                                                                                \
    C(Text, NOME_DISPLAY, "")                                                                                \
    C(Bool, LED_RPM, 0)                                                                                      \
    C(Long, NLED_ALL, -1)                                                                                    \
    C(Bool, PROG_ALL, 0)                                                                                     \
    C(Long, ID_SET_SENSORI_QIR, -1)                                                                          \
    C(Long, ID_SET_SENSORI_ECU, -1)                                                                          \
    C(Long, ID_SET_SENSORI_VEL_QIR, -1)                                                                      \
    C(Long, ID_SET_SENSORI_VEL_ECU, -1)                                                                      \
    C(Long, GRUPPO, 2)

// The channels of the ECUs.
#define FENNO_CFG_COLUMNS_FwConfCanaliECU(C, A)                                                              \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, ORDINAMENTO, -1)                                                                                 \
    C(Long, CODE_ECU, -1)                                                                                    \
    C(Long, CODE_CANALE_ECU, -1)                                                                             \
    C(Text, CTRL_NAME_CANALE_ECU, "")                                                                        \
    C(Byte, NUM_CANALE_FISICO, 0)                                                                            \
    C(Byte, CODE_MAX_FREQ, 0)                                                                                \
    C(Long, CODE_SENSORE, 147)                                                                               \
    C(Float, INIZ_SCALA_GRAFICO, 0.0f)                                                                       \
    C(Float, FINE_SCALA_GRAFICO, 0.0f)                                                                       \
    C(Bool, VISIBILE, 1)                                                                                     \
    C(Text, STRING_CONTROL_NAME, "")                                                                         \
    C(Long, STRING_CONTROL_ID, 0)                                                                            \
    C(Long, AL_DISPLAY, 2)                                                                                   \
    C(Text, SHORT_NAME_CANALE, "")

// Linear conversions between base units.
#define FENNO_CFG_COLUMNS_FwConversioniUnitaBase(C, A) FENNO_SHARED_COLUMNS_FwConversioniUnitaBase(C, A, FENNO_CFG_NOT_HELD)

// The ECUs.
#define FENNO_CFG_COLUMNS_FwEcuTab(C, A)                                                                     \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, ORDINAMENTO, 0)                                                                                  \
    C(Long, CODE_ECU, -1)                                                                                    \
    C(Byte, CODE_COSTRUTTORE, 0)                                                                             \
    C(Byte, CODE_MODELLO, 0)                                                                                 \
    C(Text, NOME_MODELLO, "")                                                                                \
    C(Text, NOME_COSTRUTTORE, "")                                                                            \
    C(Byte, TOTALE_CANALI, 0)

// The sensors.
#define FENNO_CFG_COLUMNS_FwSensori(C, A) FENNO_SHARED_COLUMNS_FwSensori(C, A, FENNO_CFG_NOT_HELD)

// The base units.
#define FENNO_CFG_COLUMNS_FwUnitaBase(C, A) FENNO_SHARED_COLUMNS_FwUnitaBase(C, A, FENNO_CFG_NOT_HELD)

// The units values are shown in.
#define FENNO_CFG_COLUMNS_FwUnitaMisuraVisualiz(C, A) FENNO_SHARED_COLUMNS_FwUnitaMisuraVisualiz(C, A, FENNO_CFG_NOT_HELD)

// The logger types.
#define FENNO_CFG_COLUMNS_LoggersTab(C, A)                                                                   \
    C(Long, ORDINAM_VISU_TAB, 0)                                                                             \
    C(Long, GROUP_LOGGER, 0)                                                                                 \
    C(Long, CODE_LOGGER, -1)                                                                                 \
    C(Text, ETICHETTA_LOGGER, "")                                                                            \
    C(Text, TIPO_SCHEDA, "ZOZ-15")                                                                           \
    C(Long, MODELLO_LOGGER, 0)                                                                               \
    C(Long, UTILIZZO_CONF, 1)                                                                                \
    C(Long, CLOCK_PROCESSORE, 12)                                                                            \
    C(Long, FREQ_LOGGER, 5000)                                                                               \
    C(Long, FREQ_CANALE, 1000)                                                                               \
    C(Long, TOT_MEM_LOW, 0)                                                                                  \
    C(Long, TOT_MEMORIA, 2)                                                                                  \
    C(Bool, MEM_PRESENTE, 1)                                                                                 \
    C(Long, TAGLIO_MEM, 2)                                                                                   \
    C(Long, CANALI_ANA_LOGGER, 8)                                                                            \
    C(Bool, SELEZIONABILE, 1)                                                                                \
    C(Long, CANALI_ACQ, 1)                                                                                   \
    A(Bool, NC, 24, 24, 0, LoggerChannelColumn("NC", i, ""), m_nNcCount)                                     \
    C(Long, SET_ECU, 0)                                                                                      \
    C(Long, ID_SET_SENS_VEL_AUTO, 0)                                                                         \
    C(Long, ID_SET_SENS_TEMP_AUTO, 0)                                                                        \
    C(Long, ID_SET_SENS_PRES_AUTO, 0)                                                                        \
    C(Long, ID_SET_DISPLAY, -1)                                                                              \
    C(Bool, OBSOLETO, 0)                                                                                     \
    C(Long, TIPOLOGGERKX2, -1)                                                                               \
    C(Long, ID_SET_ESPANSIONI, 0)

// The points of the piecewise-linear sensor curves.
#define FENNO_CFG_COLUMNS_PuntiSpezzateTab(C, A) FENNO_SHARED_COLUMNS_PuntiSpezzateTab(C, A, FENNO_CFG_NOT_HELD)

// Display sets.
#define FENNO_CFG_COLUMNS_SetDisplay(C, A)                                                                   \
    C(Long, COUNTER, -1)                                                                                     \
    C(Long, ORDINAMENTO_VISU, -1)                                                                            \
    C(Long, ID_SET_DISPLAY, -1)                                                                              \
    C(Text, DESCRIZIONE, "")                                                                                 \
    A(Long, CODE_DISPLAY, 10, 10, -1, NumberedColumn("CODE_DISPLAY_", i, 2), m_nCount)

// ECU sets.
#define FENNO_CFG_COLUMNS_SetEcu(C, A)                                                                       \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Long, ID_SET_ECU, -1)                                                                                  \
    C(Text, DESCRIZIONE_SET, "")                                                                             \
    A(Long, ECU, 30, 30, -1, NumberedColumn("ECU_", i, 2), m_nCount)

// Expansion sets: which expansion modules a logger type accepts, one row per
// module of a set.
#define FENNO_CFG_COLUMNS_SetEspansioni(C, A)                                                                \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Long, ID_SET_ESPANSIONI, -1)                                                                           \
    C(Long, CODICE_SLAVE, -1)

// Sensor sets.
#define FENNO_CFG_COLUMNS_SetSensori(C, A) FENNO_SHARED_COLUMNS_SetSensori(C, A, FENNO_CFG_NOT_HELD)

// Display-unit sets: room for 30 units, of which ten are columns.
#define FENNO_CFG_COLUMNS_SetUnitaMisuraVisualiz(C, A) FENNO_SHARED_COLUMNS_SetUnitaMisuraVisualiz(C, A, FENNO_CFG_NOT_HELD)

// The expansion modules.
#define FENNO_CFG_COLUMNS_Slave(C, A)                                                                        \
    C(Long, CODICE_SLAVE, -1)                                                                                \
    C(Long, CODICE_SLAVE_SMALL, -1)                                                                          \
    C(Text, NOME_SLAVE, "")                                                                                  \
    C(Long, FREQ_TOTALE, 0)                                                                                  \
    C(Long, FREQ_CANALE, 0)                                                                                  \
    C(Long, MEMORIA, 0)                                                                                      \
    C(Long, COMPATIBILITA, 0)                                                                                \
    C(Long, ORDINAMENTO, 0)                                                                                  \
    C(Bool, CONFIGURABILE, 1)                                                                                \
    C(Long, TOTALE_CANALI, 0)

// The channels of the expansion modules.
#define FENNO_CFG_COLUMNS_SlaveCanali(C, A)                                                                  \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Long, CODICE_SLAVE, -1)                                                                                \
    C(Long, NUM_CANALE, -1)                                                                                  \
    C(Long, SET_SENSORI, -1)                                                                                 \
    C(Bool, GESTITO, 0)                                                                                      \
    C(Bool, ACQUISITO, 0)                                                                                    \
    C(Long, ORDINAMENTO, 0)

// The default settings of the expansion modules' channels.
#define FENNO_CFG_COLUMNS_SlaveCanaliDefaultConf(C, A)                                                       \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Long, CODICE_SLAVE, -1)                                                                                \
    C(Long, NUM_CANALE, -1)                                                                                  \
    C(Text, NOME_CANALE, "")                                                                                 \
    C(Text, UNI_MIS, "")                                                                                     \
    C(Bool, ABILITATO, 0)                                                                                    \
    C(Long, CODICE_FREQ, -1)                                                                                 \
    C(Long, CODICE_SENS, -1)                                                                                 \
    C(Float, PARAM_1, 0.0f)                                                                                  \
    C(Float, PARAM_2, 0.0f)                                                                                  \
    C(Float, PARAM_3, 0.0f)                                                                                  \
    C(Float, PARAM_4, 0.0f)                                                                                  \
    C(Float, PARAM_5, 0.0f)                                                                                  \
    C(Float, INIZ_SCALA, 0.0f)                                                                               \
    C(Float, FINE_SCALA, 0.0f)                                                                               \
    C(Text, NOME_SENSORE_CUST, "")                                                                           \
    C(Long, CODE_CATEGORIA_LOGGER_CANALE, -1)                                                                \
    C(Text, SHORT_NAME_CANALE, "")                                                                           \
    C(Long, CODICE_GRUPPO, -1)

// The kinds of physical quantity.
#define FENNO_CFG_COLUMNS_TipiGrandezzaFisicaTab(C, A)                                                       \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Text, TIPO_GRANDEZZA_FISICA, "")                                                                       \
    C(Long, CODICE_GRANDEZZA_FISICA, -1)                                                                     \
    C(Long, ORDINAMENTO, 10000)                                                                              \
    C(Long, CATEGORIA_SENSORE, 1)                                                                            \
    C(Bool, GESTITA_DA_CUSTOM, 1)

// The vehicle types.
#define FENNO_CFG_COLUMNS_TipoveicoloTab(C, A)                                                               \
    C(Long, CODE_VEICOLO, -1)                                                                                \
    C(Text, TIPO_VEICOLO, "")

// The units offered for a kind of physical quantity.
#define FENNO_CFG_COLUMNS_UdmGrandezzeSensoriCustom(C, A)                                                    \
    C(Long, CONTATORE, -1)                                                                                   \
    C(Long, CODICE_GRANDEZZA_FISICA, -1)                                                                     \
    C(Long, CODICE_UNITA_BASE, 90)                                                                           \
    C(Long, ORDINAMENTO, 0)                                                                                  \
    C(Long, ID_SET_UNITA, -1)

} // namespace scarvon
