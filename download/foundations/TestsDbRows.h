#pragma once
// Rows of the tests database as the download program reads and writes them:
// one code-and-name record per lookup table, one test (TAB_PROVE), and the
// texts of a test handed to the run-file builder.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

// A code of -1 names no row.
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

// One TAB_PROVE row without its counter. Texts start empty, times at 0;
// references to the lookup tables start at -1 (none).
struct tagPROVA_DB {
    LONG CODICE_PROVA = -1;
    std::string NOME_PROVA;
    std::string NOME_FILE;
    std::string PATH_FILE;
    std::int64_t DATAORA_FILE = 0;
    BOOL IS_IMPORTATO = 0;
    LONG CODICE_TIPOPROVA = 0;
    LONG CODICE_VEICOLO = -1;
    LONG CODICE_PILOTA = -1;
    LONG CODICE_CAMPIONATO = -1;
    LONG CODICE_PISTA = -1;
    std::string COMMENTO;
    std::int64_t DATAORA_PROVA = 0;
    LONG NUMERO_GIRI_PROVA = 0;
    LONG NUMERO_GIRO_BEST = 0;
    LONG TEMPO_GIRO_BEST = 0;
    std::string NOME_MAPPA;
};

// The texts of one test as the download dialogs hand them to the run-file builder.
struct tagINFO_PROVA {
    std::string runName;
    std::string testName;
    std::string vehicle;
    std::string track;
    std::string driver;
    std::string comment;      // the run builder keeps at most 200 characters
    std::string championship; // kept in a field of at most 40 characters; the download dialogs leave it empty
};

} // namespace scarvon
