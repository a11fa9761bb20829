#pragma once
// Rows of the tests database as they travel through both programs: one
// code-and-name record per lookup table, one test (TAB_PROVE) and one run
// (TAB_RUN). Plain values that own their texts; copies are whole copies.
// ProveRowBinding.h lists which TAB_PROVE column each test member holds.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace trelvo {

// The current time for the time fields of a new record (the process clock).
std::int64_t TestsDbNow();

// A code of -1 in a row that refers to a lookup table means "no reference".
struct tagCAMPIONATO_DB {
    LONG CODICE_CAMPIONATO = -1;
    std::string NOME_CAMPIONATO;
};

struct tagPILOTA_DB {
    LONG CODICE_PILOTA = -1;
    std::string NOME_PILOTA;
};

struct tagPISTA_DB {
    LONG CODICE_PISTA = -1;
    std::string NOME_PISTA;
};

struct tagVEICOLO_DB {
    LONG CODICE_VEICOLO = -1;
    std::string NOME_VEICOLO;
};

// One TAB_PROVE row without its counter. A new record is a test not yet
// written: no code (-1), no type, references or lap figures (-1: none known;
// the analysis program shows -1 as "not known", and both programs set every
// figure they know before they write a row), both times the current time.
struct tagPROVA_DB {
    LONG CODICE_PROVA = -1;
    std::string NOME_PROVA;
    std::string NOME_FILE;
    std::string PATH_FILE;
    std::int64_t DATAORA_FILE = TestsDbNow();
    BOOL IS_IMPORTATO = 0;
    LONG CODICE_TIPOPROVA = -1;
    LONG CODICE_VEICOLO = -1;
    LONG CODICE_PILOTA = -1;
    LONG CODICE_CAMPIONATO = -1;
    LONG CODICE_PISTA = -1;
    std::string COMMENTO;
    std::int64_t DATAORA_PROVA = TestsDbNow();
    LONG NUMERO_GIRI_PROVA = -1;
    LONG NUMERO_GIRO_BEST = -1;
    LONG TEMPO_GIRO_BEST = -1;
    std::string NOME_MAPPA;
};

// One TAB_RUN row: the counter and the 35 unused spare columns are not carried.
// CODICE_RUN 0 names no row (codes start at 1), so a search or rewrite with a
// new record finds nothing.
struct tagRUN_DB {
    LONG CODICE_RUN = 0;
    LONG CODICE_PROVA = 0;
    LONG NUMERO_RUN = 0;
    std::string NOME_RUN;
    std::string NOTE_RUN;
    LONG CODICE_TIPO_RUN = 0;
    LONG DRIVE_NUMBER = 0;
    LONG DRIVEN_NUMBER = 0;
    float WHEEL_CIRC = 0.0f;
    LONG WHEEL_PULSE_NUMBER = 0;
    std::int64_t DATE_TIME = TestsDbNow();
    float VEHICLE_WEIGHT = 0.0f;
    LONG LIGHT_CONDITION = 0;
    LONG WEATHER_CONDITION = 0;
    LONG WIND_DIRECTION = 0;
    float WIND_SPEED = 0.0f;
    float TEMP_AIR = 0.0f;
    float HUMIDITY = 0.0f;
    float PRESSURE = 0.0f;
    float CORRECTED_AIR = 0.0f;
    float CORRECTED_ALTITUDE = 0.0f;
    float RATIO_AIR_DENSITY = 0.0f;
    float DEW_POINT = 0.0f;
    std::string NOTE_WEATHER;
    float BALLAST = 0.0f;
    float TEMP_ASPHALT = 0.0f;
    std::string USED_char_array_026;
    std::string USED_char_array_027;
    std::string USED_char_array_028;
};

} // namespace trelvo
