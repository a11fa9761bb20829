-- The logger types the download program reaches, with their default
-- channels, the sensors allowed on each channel, their displays, ECUs and
-- expansion modules. Sensor codes name FW_SENSORI rows, sensor sets
-- SET_SENSORI rows and unit sets SET_UNITAMISURA_VISUALIZ rows of the earlier
-- files of this folder.
--
-- MODELLO_LOGGER is the logger family: 3 lap timers (301, 302), 8 the
-- four-channel recorder (320), 12 the loggers that keep their configuration
-- in memory and accept expansion modules (311, 312, 313, 315, 398, 399).
-- FREQ_LOGGER is the number of scan slots of one second. A channel's UNI_MIS
-- is its display unit's code in four digits and its number of decimals.

-- Sensor sets for the analogue inputs of the loggers, numbered from 100 so as
-- to stay apart from the shared sets (which list every sensor once).
INSERT INTO SET_SENSORI (ID_SET_SENSORI, DESCRIZIONE_SET, SENSORE_01, SENSORE_02, SENSORE_03, SENSORE_04,
    SENSORE_05, SENSORE_06, SENSORE_07, SENSORE_08, SENSORE_09, SENSORE_10, SENSORE_11, SENSORE_12, SENSORE_13,
    SENSORE_14, SENSORE_15, SENSORE_16, SENSORE_17, SENSORE_18, SENSORE_19, SENSORE_20, SENSORE_21, SENSORE_22,
    SENSORE_23, SENSORE_24, SENSORE_25, SENSORE_26, SENSORE_27, SENSORE_28, SENSORE_29, SENSORE_30, SENSORE_31,
    SENSORE_32, SENSORE_33, SENSORE_34, SENSORE_35, SENSORE_36) VALUES
    (100, 'Analogue input', 5, 55, 59, 60, 61, 81, 82, 83, 85, 88, 2002, 52, 53, 72, 73, 74, 84, 87, 89, 94, 97,
     2001, 2003, 8, 17, 90, 99, 104, 68, 12, 7, 18, 46, 30, 58, 86);
INSERT INTO SET_SENSORI (ID_SET_SENSORI, DESCRIZIONE_SET, SENSORE_01, SENSORE_02, SENSORE_03, SENSORE_04) VALUES
    (101, 'Throttle and generic', 17, 7, 30, 86);

-- Logger types.
INSERT INTO LOGGERS (ORDINAM_VISU_TAB, GROUP_LOGGER, CODE_LOGGER, ETICHETTA_LOGGER, MODELLO_LOGGER, FREQ_LOGGER,
    FREQ_CANALE, TOT_MEMORIA, CANALI_ANA_LOGGER, CANALI_ACQ, SET_ECU, ID_SET_DISPLAY, ID_SET_ESPANSIONI) VALUES
    (1, 1, 301, 'LOGGER_301', 3,  100,  10,   1, 0,  0,  0, -1, 0),
    (2, 1, 302, 'LOGGER_302', 3,  100,  10,   8, 0,  0,  0, -1, 0),
    (3, 2, 320, 'LOGGER_320', 8,  200,  50,   8, 2,  4,  0,  2, 0),
    (4, 3, 311, 'LOGGER_311', 12, 5000, 1000, 2, 8,  24, 0,  1, 2),
    (5, 3, 312, 'LOGGER_312', 12, 5000, 1000, 2, 16, 24, 0,  1, 2),
    (6, 3, 313, 'LOGGER_313', 12, 5000, 1000, 4, 16, 24, 1,  1, 1),
    (7, 3, 315, 'LOGGER_315', 12, 5000, 1000, 4, 16, 24, 1,  1, 2),
    (8, 3, 398, 'LOGGER_398', 12, 5000, 1000, 8, 16, 24, 1,  1, 1),
    (9, 3, 399, 'LOGGER_399', 12, 5000, 1000, 8, 16, 24, 1,  1, 1);

-- The channels each logger type has (NCnn): engine speed and speed on the lap
-- timers; engine speed, speed and two inputs on 320; on the family of 12 every
-- channel but the analogue inputs a model lacks (311 has eight).
UPDATE LOGGERS SET NC00_RPM = 1, NC01_SPD1 = 1 WHERE CODE_LOGGER IN (301, 302, 320);
UPDATE LOGGERS SET NC03_CH1 = 1, NC04_CH2 = 1 WHERE CODE_LOGGER = 320;
UPDATE LOGGERS SET NC00_RPM = 1, NC01_SPD1 = 1, NC02_SPD2 = 1, NC03_CH1 = 1, NC04_CH2 = 1, NC05_CH3 = 1,
    NC06_CH4 = 1, NC07_CH5 = 1, NC08_CH6 = 1, NC09_CH7 = 1, NC10_CH8 = 1, NC11_ACC1 = 1, NC12_ACC2 = 1,
    NC13_GYRO = 1, NC22_GF = 1, NC23_BAT = 1 WHERE MODELLO_LOGGER = 12;
UPDATE LOGGERS SET NC14_CH9 = 1, NC15_CH10 = 1, NC16_CH11 = 1, NC17_CH12 = 1, NC18_CH13 = 1, NC19_CH14 = 1,
    NC20_CH15 = 1, NC21_CH16 = 1 WHERE MODELLO_LOGGER = 12 AND CANALI_ANA_LOGGER = 16;

-- Default channels of the lap timers: engine speed and speed are shown live
-- but not recorded, so no scan slot is used.
INSERT INTO DEFAULT_CONF_CANALI_LOGGER (CODE_LOGGER, NUM_CANALE, NOME_CANALE, UNI_MIS, ENABLED, ACQUISITO,
    TIPO_FREQ, CODICE_SENS, INIZ_SCALA, FINE_SCALA, ORDINAMENTO_CANALE, SHORT_NAME_CANALE) VALUES
    (301, 0, 'RPM',   '07010', 1, 0, 2, 0, 0, 20000, 0, 'RPM'),
    (301, 1, 'SPEED', '02011', 1, 0, 2, 1, 0, 300,   1, 'SPD'),
    (302, 0, 'RPM',   '07010', 1, 0, 2, 0, 0, 20000, 0, 'RPM'),
    (302, 1, 'SPEED', '02011', 1, 0, 2, 1, 0, 300,   1, 'SPD');

-- Default channels of 320: four channels recorded at 50 samples per second.
INSERT INTO DEFAULT_CONF_CANALI_LOGGER (CODE_LOGGER, NUM_CANALE, NOME_CANALE, UNI_MIS, ENABLED, ACQUISITO,
    TIPO_FREQ, CODICE_SENS, INIZ_SCALA, FINE_SCALA, ORDINAMENTO_CANALE, SHORT_NAME_CANALE) VALUES
    (320, 0, 'RPM',      '07010', 1, 1, 4, 0,  0, 20000, 0, 'RPM'),
    (320, 1, 'SPEED',    '02011', 1, 1, 4, 1,  0, 200,   1, 'SPD'),
    (320, 3, 'TEMP',     '01000', 1, 1, 4, 95, 0, 100,   2, 'TMP'),
    (320, 4, 'THROTTLE', '13011', 1, 1, 4, 7,  0, 100,   3, 'TPS');

-- Default channels of the family of 12: all 24 channels, the usual set
-- enabled. Rates: 5 = 100 Hz, 4 = 50 Hz, 2 = 10 Hz, 0 = 1 Hz.
WITH template (NUM_CANALE, NOME_CANALE, UNI_MIS, ENABLED, TIPO_FREQ, CODICE_SENS, INIZ_SCALA, FINE_SCALA,
               SHORT_NAME_CANALE) AS (VALUES
    (0,  'RPM',       '07010', 1, 5, 0,  0,    20000, 'RPM'),
    (1,  'SPEED',     '02011', 1, 4, 1,  0,    300,   'SPD'),
    (2,  'SPEED 2',   '02011', 0, 4, 1,  0,    300,   'SP2'),
    (3,  'WATER',     '01000', 1, 2, 55, 0,    150,   'H2O'),
    (4,  'EGT',       '01000', 1, 2, 5,  0,    1200,  'EGT'),
    (5,  'OIL PRESS', '03011', 1, 2, 84, 0,    10,    'OIL'),
    (6,  'THROTTLE',  '13011', 1, 2, 17, 0,    100,   'TPS'),
    (7,  'CH5',       '90012', 0, 2, 7,  0,    100,   'CH5'),
    (8,  'CH6',       '90012', 0, 2, 7,  0,    100,   'CH6'),
    (9,  'CH7',       '90012', 0, 2, 7,  0,    100,   'CH7'),
    (10, 'CH8',       '90012', 0, 2, 7,  0,    100,   'CH8'),
    (11, 'ACC LAT',   '04012', 1, 4, 10, -3,   3,     'ACX'),
    (12, 'ACC LONG',  '04012', 1, 4, 11, -3,   3,     'ACY'),
    (13, 'YAW RATE',  '05011', 1, 4, 42, -200, 200,   'YAW'),
    (14, 'CH9',       '90012', 0, 2, 7,  0,    100,   'CH9'),
    (15, 'CH10',      '90012', 0, 2, 7,  0,    100,   'C10'),
    (16, 'CH11',      '90012', 0, 2, 7,  0,    100,   'C11'),
    (17, 'CH12',      '90012', 0, 2, 7,  0,    100,   'C12'),
    (18, 'CH13',      '90012', 0, 2, 7,  0,    100,   'C13'),
    (19, 'CH14',      '90012', 0, 2, 7,  0,    100,   'C14'),
    (20, 'CH15',      '90012', 0, 2, 7,  0,    100,   'C15'),
    (21, 'CH16',      '90012', 0, 2, 7,  0,    100,   'C16'),
    (22, 'GEAR',      '08010', 1, 2, 90, 0,    6,     'GEA'),
    (23, 'BATTERY',   '06012', 1, 0, 76, 0,    16,    'BAT'))
INSERT INTO DEFAULT_CONF_CANALI_LOGGER (CODE_LOGGER, NUM_CANALE, NOME_CANALE, UNI_MIS, ENABLED, ACQUISITO,
    TIPO_FREQ, CODICE_SENS, INIZ_SCALA, FINE_SCALA, ORDINAMENTO_CANALE, SHORT_NAME_CANALE)
SELECT L.CODE_LOGGER, T.NUM_CANALE, T.NOME_CANALE, T.UNI_MIS, T.ENABLED, 1, T.TIPO_FREQ, T.CODICE_SENS,
       T.INIZ_SCALA, T.FINE_SCALA, T.NUM_CANALE, T.SHORT_NAME_CANALE
FROM LOGGERS L, template T WHERE L.MODELLO_LOGGER = 12 ORDER BY L.CODE_LOGGER, T.NUM_CANALE;

-- The sensor sets allowed on each channel: 1 engine speed, 2 speed, 5
-- acceleration and yaw rate, 6 position and gear, 7 electrical, 3
-- temperature, 100 any analogue sensor, 101 throttle and generic.
INSERT INTO ABBINAM_CENTRALINE_CANALI (ORDINAM_VISU_TAB, GROUP_LOGGER, CODE_LOGGER, ETICHETTA_LOGGER, CANALI_ACQ,
    C00_RPM_SET_SENSORI, C01_SPD1_SET_SENSORI, C03_CH1_SET_SENSORI, C04_CH2_SET_SENSORI) VALUES
    (1, 1, 301, 'LOGGER_301', 0, 1, 2, 0, 0),
    (2, 1, 302, 'LOGGER_302', 0, 1, 2, 0, 0),
    (3, 2, 320, 'LOGGER_320', 4, 1, 2, 3, 101);
INSERT INTO ABBINAM_CENTRALINE_CANALI (ORDINAM_VISU_TAB, GROUP_LOGGER, CODE_LOGGER, ETICHETTA_LOGGER, CANALI_ACQ,
    C00_RPM_SET_SENSORI, C01_SPD1_SET_SENSORI, C02_SPD2_SET_SENSORI, C03_CH1_SET_SENSORI, C04_CH2_SET_SENSORI,
    C05_CH3_SET_SENSORI, C06_CH4_SET_SENSORI, C07_CH5_SET_SENSORI, C08_CH6_SET_SENSORI, C09_CH7_SET_SENSORI,
    C10_CH8_SET_SENSORI, C11_ACC1_SET_SENSORI, C12_ACC2_SET_SENSORI, C13_GYRO_SET_SENSORI, C14_CH9_SET_SENSORI,
    C15_CH10_SET_SENSORI, C16_CH11_SET_SENSORI, C17_CH12_SET_SENSORI, C18_CH13_SET_SENSORI, C19_CH14_SET_SENSORI,
    C20_CH15_SET_SENSORI, C21_CH16_SET_SENSORI, C22_GF_SET_SENSORI, C23_BAT_SET_SENSORI)
SELECT ORDINAM_VISU_TAB, GROUP_LOGGER, CODE_LOGGER, ETICHETTA_LOGGER, 24,
    1, 2, 2, 100, 100, 100, 100, 100, 100, 100, 100, 5, 5, 5, 100, 100, 100, 100, 100, 100, 100, 100, 6, 7
FROM LOGGERS WHERE MODELLO_LOGGER = 12 ORDER BY CODE_LOGGER;

-- Displays and display sets: set 1 for the family of 12, set 2 for 320.
INSERT INTO DISPLAY (CODE_DISPLAY, NOME_DISPLAY, LED_RPM, NLED_ALL, PROG_ALL, ID_SET_SENSORI_QIR,
    ID_SET_SENSORI_ECU, ID_SET_SENSORI_VEL_QIR, ID_SET_SENSORI_VEL_ECU, GRUPPO) VALUES
    (1, 'Dash display',        1, 8,  1, 100, -1, 2, -1, 2),
    (2, 'Steering display',    1, 12, 1, 100, -1, 2, -1, 2),
    (3, 'Lap and rpm display', 1, 4,  0, 1,  -1, 2, -1, 1);
INSERT INTO SET_DISPLAY (ORDINAMENTO_VISU, ID_SET_DISPLAY, DESCRIZIONE, CODE_DISPLAY_01, CODE_DISPLAY_02) VALUES
    (1, 1, 'Displays of the loggers with expansions', 1, 2),
    (2, 2, 'Display of the four-channel recorder', 3, -1);

-- What the displays show by default: alarm and LED limits per shown channel.
INSERT INTO DEFAULT_CONF_MISURE_DISPLAY (CODE_LOGGER, NUM_CANALE, ALL_MIN, LED_MIN, ALL_MAX, LED_MAX,
    NUM_CANALE_DISPLAY, SHORT_NAME_CANALE) VALUES
    (320, 0, 0, 0, 14000, 13000, 0, 'RPM'),
    (320, 3, 0, 0, 95,    90,    1, 'TMP');
WITH shown (NUM_CANALE, ALL_MIN, LED_MIN, ALL_MAX, LED_MAX, NUM_CANALE_DISPLAY, SHORT_NAME_CANALE) AS (VALUES
    (0, 0,  0,  14000, 13000, 0, 'RPM'),
    (3, 40, 50, 105,   100,   1, 'H2O'),
    (4, 0,  0,  850,   800,   2, 'EGT'),
    (5, 1,  2,  8,     7,     3, 'OIL'))
INSERT INTO DEFAULT_CONF_MISURE_DISPLAY (CODE_LOGGER, NUM_CANALE, ALL_MIN, LED_MIN, ALL_MAX, LED_MAX,
    NUM_CANALE_DISPLAY, SHORT_NAME_CANALE)
SELECT L.CODE_LOGGER, S.NUM_CANALE, S.ALL_MIN, S.LED_MIN, S.ALL_MAX, S.LED_MAX, S.NUM_CANALE_DISPLAY,
       S.SHORT_NAME_CANALE
FROM LOGGERS L, shown S WHERE L.MODELLO_LOGGER = 12 ORDER BY L.CODE_LOGGER, S.NUM_CANALE_DISPLAY;

-- Engine-speed and speed display defaults: gear-change flashes, the speed
-- channel shown, 8 seconds of lap time on the display.
INSERT INTO DEFAULT_CONF_RPMVELDISPLAY (CODE_LOGGER, GEARFLASH_1, GEARFLASH_2, GEARFLASH_3, GEARFLASH_4,
    GEARFLASH_5, CAN_VEL, LINGUA_VISUALIZZAZIONE, TEMPO_VIS_LAP, GEAR_SENSOR_CHOICE, HIGHER_GEAR_NUM)
SELECT CODE_LOGGER, 12000, 12200, 12400, 12600, 12800, 1, 1, 8, 1, 6
FROM LOGGERS WHERE ID_SET_DISPLAY <> -1 ORDER BY CODE_LOGGER;

-- One ECU read over the CAN line, offered to the larger loggers of the family.
INSERT INTO FW_ECU_TAB (ORDINAMENTO, CODE_ECU, CODE_COSTRUTTORE, CODE_MODELLO, NOME_MODELLO, NOME_COSTRUTTORE,
    TOTALE_CANALI) VALUES
    (1, 1, 1, 1, 'Generic CAN', 'Generic', 4);
INSERT INTO FW_CONF_CANALI_ECU (ORDINAMENTO, CODE_ECU, CODE_CANALE_ECU, CTRL_NAME_CANALE_ECU, NUM_CANALE_FISICO,
    CODE_MAX_FREQ, CODE_SENSORE, INIZ_SCALA_GRAFICO, FINE_SCALA_GRAFICO, VISIBILE, STRING_CONTROL_NAME,
    STRING_CONTROL_ID, AL_DISPLAY, SHORT_NAME_CANALE) VALUES
    (1, 1, 1, 'ECU_RPM',   0, 5, 999, 0,   20000, 1, 'ECU_RPM',   1, 2, 'ERP'),
    (2, 1, 2, 'ECU_WATER', 1, 2, 91,  0,   150,   1, 'ECU_WATER', 2, 2, 'EH2'),
    (3, 1, 3, 'ECU_AIR',   2, 2, 92,  -20, 80,    1, 'ECU_AIR',   3, 2, 'EAI'),
    (4, 1, 4, 'ECU_TPS',   3, 4, 70,  0,   100,   1, 'ECU_TPS',   4, 2, 'ETP');
INSERT INTO SET_ECU (ID_SET_ECU, DESCRIZIONE_SET, ECU_01) VALUES
    (1, 'ECUs over the CAN line', 1);

-- Expansion modules, their channels and default channel settings. Set 1
-- takes every module, set 2 the analogue module only.
INSERT INTO SLAVE (CODICE_SLAVE, CODICE_SLAVE_SMALL, NOME_SLAVE, FREQ_TOTALE, FREQ_CANALE, MEMORIA, COMPATIBILITA,
    ORDINAMENTO, CONFIGURABILE, TOTALE_CANALI) VALUES
    (1, 1, 'Analogue expansion',    800, 100, 0, 1, 1, 1, 8),
    (2, 2, 'Lambda expansion',      40,  20,  0, 1, 2, 1, 2),
    (3, 3, 'Temperature expansion', 40,  10,  0, 1, 3, 1, 4);
WITH channels (CODICE_SLAVE, NUM_CANALE, SET_SENSORI) AS (VALUES
    (1, 0, 100), (1, 1, 100), (1, 2, 100), (1, 3, 100), (1, 4, 100), (1, 5, 100), (1, 6, 100), (1, 7, 100),
    (2, 0, 8), (2, 1, 8),
    (3, 0, 3), (3, 1, 3), (3, 2, 3), (3, 3, 3))
INSERT INTO SLAVE_CANALI (CODICE_SLAVE, NUM_CANALE, SET_SENSORI, GESTITO, ACQUISITO, ORDINAMENTO)
SELECT CODICE_SLAVE, NUM_CANALE, SET_SENSORI, 1, 1, NUM_CANALE FROM channels ORDER BY CODICE_SLAVE, NUM_CANALE;
INSERT INTO SLAVE_CANALI_DEFAULT_CONF (CODICE_SLAVE, NUM_CANALE, NOME_CANALE, UNI_MIS, ABILITATO, CODICE_FREQ,
    CODICE_SENS, INIZ_SCALA, FINE_SCALA, CODE_CATEGORIA_LOGGER_CANALE, SHORT_NAME_CANALE, CODICE_GRUPPO) VALUES
    (1, 0, 'EXP CH1', '90012', 1, 5, 7,  0,   100,  1, 'E01', 1),
    (1, 1, 'EXP CH2', '90012', 1, 5, 7,  0,   100,  1, 'E02', 1),
    (1, 2, 'EXP CH3', '90012', 0, 5, 7,  0,   100,  1, 'E03', 1),
    (1, 3, 'EXP CH4', '90012', 0, 5, 7,  0,   100,  1, 'E04', 1),
    (1, 4, 'EXP CH5', '90012', 0, 5, 7,  0,   100,  1, 'E05', 1),
    (1, 5, 'EXP CH6', '90012', 0, 5, 7,  0,   100,  1, 'E06', 1),
    (1, 6, 'EXP CH7', '90012', 0, 5, 7,  0,   100,  1, 'E07', 1),
    (1, 7, 'EXP CH8', '90012', 0, 5, 7,  0,   100,  1, 'E08', 1),
    (2, 0, 'LAMBDA 1', '09013', 1, 3, 12, 0.6, 1.4, 1, 'LB1', 2),
    (2, 1, 'LAMBDA 2', '09013', 0, 3, 12, 0.6, 1.4, 1, 'LB2', 2),
    (3, 0, 'EGT 1',   '01000', 1, 2, 5,  0,   1200, 1, 'T01', 3),
    (3, 1, 'EGT 2',   '01000', 1, 2, 5,  0,   1200, 1, 'T02', 3),
    (3, 2, 'EGT 3',   '01000', 0, 2, 5,  0,   1200, 1, 'T03', 3),
    (3, 3, 'EGT 4',   '01000', 0, 2, 5,  0,   1200, 1, 'T04', 3);
INSERT INTO SET_ESPANSIONI (ID_SET_ESPANSIONI, CODICE_SLAVE) VALUES
    (1, 1), (1, 2), (1, 3),
    (2, 1);

-- Kinds of physical quantity a custom sensor may measure, with their units.
INSERT INTO TAB_TIPI_GRANDEZZA_FISICA (TIPO_GRANDEZZA_FISICA, CODICE_GRANDEZZA_FISICA, ORDINAMENTO,
    CATEGORIA_SENSORE, GESTITA_DA_CUSTOM) VALUES
    ('Temperature', 1, 1, 3, 1),
    ('Pressure',    2, 2, 4, 1),
    ('Speed',       3, 3, 2, 1),
    ('Generic',     4, 4, 9, 1);
INSERT INTO UDM_GRANDEZZE_SENSORI_CUSTOM (CODICE_GRANDEZZA_FISICA, CODICE_UNITA_BASE, ORDINAMENTO, ID_SET_UNITA) VALUES
    (1, 20, 1, 3),
    (1, 21, 2, 3),
    (2, 40, 1, 4),
    (2, 41, 2, 4),
    (2, 42, 3, 4),
    (3, 30, 1, 2),
    (3, 31, 2, 2),
    (4, 90, 1, 13);

INSERT INTO TIPO_VEICOLO (CODE_VEICOLO, TIPO_VEICOLO) VALUES
    (1, 'Kart'),
    (2, 'Motorcycle'),
    (3, 'Car');
