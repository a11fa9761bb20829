-- The tests database shared by the analysis program and the download program:
-- four lookup tables (championships, drivers, tracks, vehicles), the tests
-- (one row per run file) and the runs of each test.
--
-- Column types: counter INTEGER PRIMARY KEY AUTOINCREMENT, long INTEGER,
-- single REAL, text TEXT, yes/no INTEGER 0/1, date INTEGER seconds since
-- 1970 UTC. Each table's code column is what every other table and every
-- search keys on; a new code is the largest present + 1, computed and
-- inserted inside one BEGIN IMMEDIATE transaction, and the UNIQUE index
-- refuses a duplicate should two writers ever race past that rule.
-- Both programs write this file at once; their connections switch it to the
-- WAL journal when they open it.

CREATE TABLE TAB_CAMPIONATI (
    COUNTER_TAB_CAMPIONATI INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_CAMPIONATO      INTEGER NOT NULL,
    NOME_CAMPIONATO        TEXT
);
CREATE UNIQUE INDEX IX_TAB_CAMPIONATI_CODICE ON TAB_CAMPIONATI (CODICE_CAMPIONATO);

CREATE TABLE TAB_PILOTI (
    COUNTER_PILOTI INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_PILOTA  INTEGER NOT NULL,
    NOME_PILOTA    TEXT
);
CREATE UNIQUE INDEX IX_TAB_PILOTI_CODICE ON TAB_PILOTI (CODICE_PILOTA);

CREATE TABLE TAB_PISTE (
    COUNTER_TAB_PISTE INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_PISTA      INTEGER NOT NULL,
    NOME_PISTA        TEXT
);
CREATE UNIQUE INDEX IX_TAB_PISTE_CODICE ON TAB_PISTE (CODICE_PISTA);

CREATE TABLE TAB_VEICOLI (
    COUNTER_TAB_VEICOLI INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_VEICOLO      INTEGER NOT NULL,
    NOME_VEICOLO        TEXT
);
CREATE UNIQUE INDEX IX_TAB_VEICOLI_CODICE ON TAB_VEICOLI (CODICE_VEICOLO);

CREATE TABLE TAB_PROVE (
    COUNTER_TAB_PROVE INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_PROVA      INTEGER NOT NULL,
    NOME_PROVA        TEXT,
    NOME_FILE         TEXT,
    PATH_FILE         TEXT,
    DATAORA_FILE      INTEGER,
    IS_IMPORTATO      INTEGER,
    CODICE_TIPOPROVA  INTEGER,
    CODICE_VEICOLO    INTEGER,
    CODICE_PILOTA     INTEGER,
    CODICE_CAMPIONATO INTEGER,
    CODICE_PISTA      INTEGER,
    COMMENTO          TEXT,
    DATAORA_PROVA     INTEGER,
    NUMERO_GIRI_PROVA INTEGER,
    NUMERO_GIRO_BEST  INTEGER,
    TEMPO_GIRO_BEST   INTEGER,
    NOME_MAPPA        TEXT
);
CREATE UNIQUE INDEX IX_TAB_PROVE_CODICE ON TAB_PROVE (CODICE_PROVA);

-- Columns 28 to 65 are spare columns named after the value once foreseen
-- for them; only the three text columns 53 to 55 carry data.
CREATE TABLE TAB_RUN (
    COUNTER_TAB_RUN     INTEGER PRIMARY KEY AUTOINCREMENT,
    CODICE_RUN          INTEGER NOT NULL,
    CODICE_PROVA        INTEGER,
    NUMERO_RUN          INTEGER,
    NOME_RUN            TEXT,
    NOTE_RUN            TEXT,
    CODICE_TIPO_RUN     INTEGER,
    DRIVE_NUMBER        INTEGER,
    DRIVEN_NUMBER       INTEGER,
    WHEEL_CIRC          REAL,
    WHEEL_PULSE_NUMBER  INTEGER,
    DATE_TIME           INTEGER,
    VEHICLE_WEIGHT      REAL,
    LIGHT_CONDITION     INTEGER,
    WEATHER_CONDITION   INTEGER,
    WIND_DIRECTION      INTEGER,
    WIND_SPEED          REAL,
    TEMP_AIR            REAL,
    HUMIDITY            REAL,
    PRESSURE            REAL,
    CORRECTED_AIR       REAL,
    CORRECTED_ALTITUDE  REAL,
    RATIO_AIR_DENSITY   REAL,
    DEW_POINT           REAL,
    NOTE_WEATHER        TEXT,
    BALLAST             REAL,
    TEMP_ASPHALT        REAL,
    USED_WORD_001       INTEGER,
    USED_DWORD_002      INTEGER,
    USED_DWORD_003      INTEGER,
    USED_DWORD_004      INTEGER,
    USED_DWORD_005      INTEGER,
    USED_DWORD_006      INTEGER,
    USED_DWORD_007      INTEGER,
    USED_DWORD_008      INTEGER,
    USED_float_009      REAL,
    USED_float_010      REAL,
    USED_float_011      REAL,
    USED_DWORD_012      INTEGER,
    USED_BYTE_013       INTEGER,
    USED_BYTE_014       INTEGER,
    USED_DWORD_015      INTEGER,
    USED_float_016      REAL,
    USED_float_017      REAL,
    USED_float_018      REAL,
    USED_float_019      REAL,
    USED_float_020      REAL,
    USED_float_021      REAL,
    USED_float_022      REAL,
    USED_float_023      REAL,
    USED_float_024      REAL,
    USED_DWORD_025      INTEGER,
    USED_char_array_026 TEXT,
    USED_char_array_027 TEXT,
    USED_char_array_028 TEXT,
    USED_BOOL_029       INTEGER,
    USED_DWORD_030      INTEGER,
    USED_float_031      REAL,
    USED_float_032      REAL,
    USED_float_033      REAL,
    USED_float_034      REAL,
    USED_float_035      REAL,
    USED_DWORD_036      INTEGER,
    USED_DWORD_037      INTEGER,
    USED_DWORD_038      INTEGER
);
CREATE UNIQUE INDEX IX_TAB_RUN_CODICE ON TAB_RUN (CODICE_RUN);
CREATE INDEX IX_TAB_RUN_PROVA ON TAB_RUN (CODICE_PROVA, NUMERO_RUN);
