#pragma once
// Plain copies of the rows of the configuration database's sensor and unit
// tables (FW_SENSORI, FW_CONVERSIONI_UNITABASE, FW_UNITABASE,
// FW_UNITAMISURA_VISUALIZ, TAB_PUNTI_SPEZZATE, SET_SENSORI,
// SET_UNITAMISURA_VISUALIZ). The record sets fill them; the sensor and unit
// cache keeps arrays of them. Members carry the column names.
#include <array>
#include <string>

#include "platform/WinTypes.h"

namespace trelvo {

// Sizes of the cache's arrays and of a curve's point array.
inline constexpr int kMaxCachedSensors = 250;
inline constexpr int kMaxConversionRows = 1000;
inline constexpr int kMaxDisplayUnitRows = 1000;
inline constexpr int kCurvePointCount = 20;
inline constexpr int kSetSensorCount = 50;
inline constexpr int kSetUnitCount = 10;

// Display-unit and conversion slots that hold no row: codes no real row uses,
// and a conversion that changes nothing should it ever be matched.
inline constexpr LONG kNoRowCode = -1;

// One FW_CONVERSIONI_UNITABASE row: out = COEFF_A1 * in + COEFF_A0.
struct tagFW_CONV_UNITA {
    LONG CODE_CONVERSIONE = kNoRowCode;
    BYTE CODE_UNITAMIS_BASE_IN = 0xFF;
    BYTE CODE_UNITAMIS_BASE_OUT = 0xFF;
    float COEFF_A1 = 1.0f;
    float COEFF_A0 = 0.0f;
};

// One FW_UNITABASE row.
struct tagFW_UNITA_BASE {
    BYTE CODICE_UNITA_BASE = 0;
    std::string ETICHETTA_CODICE_UNITBASE;
    std::string STRINGA_UNITAMISURA;
};

// One FW_UNITAMISURA_VISUALIZ row.
struct tagFW_UNITA_VISUALIZ {
    LONG CODICE_UNITA_VISUALIZZATA = kNoRowCode;
    std::string NOME_CODICE_UNITA_VISUALIZZ;
    BYTE CODE_UNITAMISURA_BASE = 0xFF;
    BYTE NUM_DECIMALI = 0;
    std::string STRINGA_FORMATO;
    std::string DESCRIZIONE;
};

// One TAB_PUNTI_SPEZZATE row.
struct tagPUNTO_SPEZZATA {
    LONG CONTATORE = 0;
    BYTE CODE_SPEZZATA = 0;
    BYTE ORDINAMENTO_PUNTI = 0;
    LONG ASCISSA_PUNTO = 0;
    LONG ORDINATA_PUNTO = 0;
};

// One SET_SENSORI row: SENSORE[0] is SENSORE_01; -1 ends the list.
struct tagSET_SENSORI {
    LONG ID_SET_SENSORI = 0;
    std::string DESCRIZIONE_SET;
    std::array<LONG, kSetSensorCount> SENSORE{};
};

// One SET_UNITAMISURA_VISUALIZ row: UNITA[0] is UNITA_01; -1 ends the list.
struct tagSET_UNITA {
    LONG ID_SET_UNITA = 0;
    std::string DESCRIZIONE_SET;
    std::array<LONG, kSetUnitCount> UNITA{};
};

// One FW_SENSORI row (all columns but COUNTER and the download program's ORDINE_LOGICO).
// FUNZIONE_O_SPEZZATA = 1 selects the polynomial COEFF_A0..COEFF_A4 on the raw sample.
struct tagFW_SENSORE {
    LONG CODICE_SENSORE = 0;
    BYTE CATEGORIA_LOGGER_SENSORE = 0;
    std::string ETICHETTA_COD_SENS;
    BYTE CODICE_UNITMIS_BASE = 0;
    LONG SET_UNITAMIS_VISUALIZZ = 0;
    LONG VERS_FIRMWARE = 0;
    BYTE FUNZIONE_O_SPEZZATA = 0;
    float COEFF_A4 = 0.0f;
    float COEFF_A3 = 0.0f;
    float COEFF_A2 = 0.0f;
    float COEFF_A1 = 0.0f;
    float COEFF_A0 = 0.0f;
    BYTE GAIN_SENSORE = 0;
    BYTE TARATURA_SENSORE = 0;
    LONG TIPO_SENSORE = 0;
    LONG CATEGORIA_SENSORE = 0;
    LONG UTILIZZABILE = 0;
    std::string DESCRIZIONE;
    BYTE CODE_FREQ_MIN_SENSORE = 0;
    BYTE CODE_FREQ_MAX_SENSORE = 0;
    float DEFAULT_INI_SCALA_VIS_SENSORE = 0.0f;
    float DEFAULT_FINE_SCALA_VIS_SENSORE = 0.0f;
    LONG ORDINE_VISUALIZZAZIONE = 0;
    BYTE CODE_FILTRO_VREF = 0;
    BYTE UNIT_MIS_GLOBALE = 0;
    LONG ECCEZIONE = 0;
};

// The part of a FW_SENSORI row that the logger's own conversion needs.
struct tagFW_SENSORE_CONV {
    SHORT CODICE_SENSORE = 0;
    BYTE CODICE_UNITMIS_BASE = 0;
    BYTE CODE_FREQ_MAX_SENSORE = 0;
    BYTE CODE_FILTRO_VREF = 0;
    BYTE FUNZIONE_O_SPEZZATA = 0;
    float COEFF_A4 = 0.0f;
    float COEFF_A3 = 0.0f;
    float COEFF_A2 = 0.0f;
    float COEFF_A1 = 0.0f;
    float COEFF_A0 = 0.0f;
};

// One point of a piecewise-linear curve or breakpoint table: x in raw counts.
struct tagCURVE_POINT {
    LONG x = 0;
    LONG y = 0;
};

} // namespace trelvo
