-- One sensor row per sensor-type code that the raw-sample conversion knows,
-- and a few sensors defined by a polynomial of the raw sample.
--
-- TIPO_SENSORE: 1 pulse input, 2 analogue voltage, 3 thermocouple, 4 logger's
-- own sensor, 5 ECU or computed value, 6 thermistor or potentiometer.
-- CATEGORIA_SENSORE (and GRUPPO): 1 engine, 2 speed, 3 temperature,
-- 4 pressure, 5 motion, 6 position, 7 electrical, 8 mixture, 9 generic.
-- SET_UNITAMIS_VISUALIZZ names a display-unit set (20-units.sql); the base unit
-- is the unit the conversion gives.

INSERT INTO FW_SENSORI
    (CODICE_SENSORE, ETICHETTA_COD_SENS, DESCRIZIONE, CODICE_UNITMIS_BASE, SET_UNITAMIS_VISUALIZZ,
     TIPO_SENSORE, CATEGORIA_SENSORE, CODE_FREQ_MIN_SENSORE, CODE_FREQ_MAX_SENSORE,
     DEFAULT_INI_SCALA_VIS_SENSORE, DEFAULT_FINE_SCALA_VIS_SENSORE) VALUES
    -- engine and speed
    (0,    'RPM',             'Engine speed',                                          10,  1,  1, 1, 2, 7, 0,     20000),
    (77,   'RPM_REF',         'Engine speed, calibrated against a reference',          10,  1,  1, 1, 2, 7, 0,     20000),
    (1,    'SPEED',           'Wheel speed',                                           30,  2,  1, 2, 2, 6, 0,     300),
    (93,   'SPEED_REF',       'Wheel speed, calibrated against a reference',           30,  2,  1, 2, 2, 6, 0,     300),
    (38,   'AIRSPEED',        'Air speed, pitot tube',                                 30,  2,  2, 2, 2, 5, 0,     300),
    -- temperatures
    (5,    'EGT_K',           'Exhaust gas temperature, thermocouple type K',          20,  3,  3, 3, 0, 4, 0,     1200),
    (45,   'TEMP_REF',        'Reference temperature (thermocouple cold junction)',    20,  3,  4, 3, 0, 3, -20,   80),
    (75,   'TEMP_LOGGER',     'Logger internal temperature',                           20,  3,  4, 3, 0, 2, -20,   80),
    (55,   'WATER_NTC_A',     'Water temperature, thermistor A',                       20,  3,  6, 3, 0, 3, 0,     150),
    (59,   'WATER_NTC_B',     'Water temperature, thermistor B',                       20,  3,  6, 3, 0, 3, 0,     150),
    (60,   'WATER_NTC_C',     'Water temperature, thermistor C',                       20,  3,  6, 3, 0, 3, 0,     150),
    (61,   'WATER_NTC_D',     'Water temperature, thermistor D',                       20,  3,  6, 3, 0, 3, 0,     150),
    (81,   'WATER_NTC_81',    'Water temperature, thermistor table 81',                20,  3,  6, 3, 0, 3, 0,     130),
    (82,   'WATER_NTC_82',    'Water temperature, thermistor table 82',                20,  3,  6, 3, 0, 3, 0,     120),
    (83,   'AIR_NTC',         'Intake air temperature, thermistor',                    20,  3,  6, 3, 0, 3, -10,   80),
    (85,   'CHT_NTC',         'Cylinder head temperature, thermistor',                 20,  3,  6, 3, 0, 3, 0,     120),
    (88,   'OIL_NTC',         'Oil temperature, thermistor',                           20,  3,  6, 3, 0, 3, 0,     150),
    (91,   'TEMP_ECU',        'Temperature from the ECU, degrees',                     20,  3,  5, 3, 0, 3, -40,   150),
    (92,   'TEMP_ECU_TENTHS', 'Temperature from the ECU, tenths of a degree',          20,  3,  5, 3, 0, 3, -40,   150),
    (95,   'TEMP_ECU_B',      'Temperature from the ECU, tenths of a degree (B)',      20,  3,  5, 3, 0, 3, -40,   150),
    (96,   'TEMP_ECU_C',      'Temperature from the ECU, tenths of a degree (C)',      20,  3,  5, 3, 0, 3, -40,   150),
    -- pressures
    (52,   'PRESS_A',         'Pressure 0-10 bar, sender A',                           40,  4,  2, 4, 0, 5, 0,     10),
    (53,   'PRESS_B',         'Pressure 0-10 bar, sender B',                           40,  4,  2, 4, 0, 5, 0,     10),
    (72,   'PRESS_LIN_5V',    'Pressure, linear sender 0-5 V',                         40,  4,  2, 4, 0, 5, 0,     10),
    (73,   'PRESS_LIN_50V',   'Pressure, linear sender on the 0-50 V input',           40,  4,  2, 4, 0, 5, 0,     10),
    (74,   'PRESS_LIN_500V',  'Pressure, linear sender on the 0-500 V input',          40,  4,  2, 4, 0, 5, 0,     100),
    (84,   'OIL_PRESS',       'Oil pressure sender',                                   40,  4,  6, 4, 0, 4, 0,     10),
    (87,   'BARO',            'Barometric pressure, absolute',                         40,  4,  2, 4, 0, 2, 0.5,   1.1),
    (89,   'MAP',             'Manifold pressure, absolute',                           40,  4,  2, 4, 0, 5, 0,     3),
    (94,   'DIFF_PRESS_A',    'Differential pressure +-70 mbar, sender A',             40,  4,  2, 4, 0, 5, -0.07, 0.07),
    (97,   'DIFF_PRESS_B',    'Differential pressure +-70 mbar, sender B',             40,  4,  2, 4, 0, 5, -0.07, 0.07),
    -- motion
    (10,   'ACC_LAT',         'Lateral acceleration',                                  50,  5,  4, 5, 2, 6, -3,    3),
    (11,   'ACC_LONG',        'Longitudinal acceleration',                             50,  5,  4, 5, 2, 6, -3,    3),
    (78,   'ACC_LAT_B',       'Lateral acceleration, second sensor',                   50,  5,  4, 5, 2, 6, -3,    3),
    (79,   'ACC_LONG_B',      'Longitudinal acceleration, second sensor',              50,  5,  4, 5, 2, 6, -3,    3),
    (198,  'ACC_VERT',        'Vertical acceleration',                                 50,  5,  4, 5, 2, 6, -3,    3),
    (42,   'YAW_RATE',        'Yaw rate gyroscope',                                    60,  6,  4, 5, 2, 6, -200,  200),
    -- position
    (8,    'SUSPENSION',      'Linear potentiometer about its centre (suspension travel)', 110, 10, 6, 6, 2, 6, -100, 100),
    (17,   'TPS_5V',          'Throttle position, linear 0-5 V',                      130, 12, 2, 6, 2, 5, 0,     100),
    (90,   'GEAR',            'Gear position',                                         80,  8,  2, 6, 0, 4, 0,     6),
    (99,   'GEAR_WIDE',       'Gear position, wide input range',                       80,  8,  2, 6, 0, 4, 0,     6),
    (104,  'GEAR_WIDE_B',     'Gear position, wide input range (B)',                   80,  8,  2, 6, 0, 4, 0,     6),
    (67,   'PULSE_COUNT',     'Pulse counter',                                         80,  8,  1, 9, 0, 5, 0,     1000),
    -- electrical and mixture
    (68,   'VOLTAGE',         'Voltage input 0-22.5 V',                                70,  7,  2, 7, 0, 5, 0,     22.5),
    (76,   'BATTERY',         'Battery voltage',                                       70,  7,  4, 7, 0, 3, 0,     16),
    (12,   'LAMBDA',          'Lambda probe',                                         100,  9,  2, 8, 2, 5, 0.6,   1.4),
    -- generic channels
    (-1,   'RAW',             'Raw logger value',                                      90, 13,  5, 9, 0, 8, 0,     65535),
    (7,    'LINEAR_2P',       'Linear sensor, two-point calibration',                  90, 13,  2, 9, 0, 5, 0,     100),
    (18,   'LINEAR_50V',      'Linear sensor on the 0-50 V input',                     90, 13,  2, 9, 0, 5, 0,     100),
    (46,   'LINEAR_500V',     'Linear sensor on the 0-500 V input',                    90, 13,  2, 9, 0, 5, 0,     100),
    (30,   'LINEAR_GAIN',     'Linear sensor, gain and zero',                          90, 13,  2, 9, 0, 5, 0,     100),
    (58,   'NONLINEAR_58',    'Non-linear voltage sensor',                             90, 13,  2, 9, 0, 5, 0,     100),
    (86,   'POLY_MV',         'Custom sensor, polynomial of millivolts',               90, 13,  2, 9, 0, 5, 0,     100),
    (1000, 'POLY_MV_B',       'Custom sensor, polynomial of millivolts (B)',           90, 13,  2, 9, 0, 5, 0,     100),
    (19,   'ECU_SCALED_A',    'ECU value, raw times factor (A)',                       90, 13,  5, 9, 0, 5, 0,     100),
    (20,   'ECU_SCALED_B',    'ECU value, raw times factor (B)',                       90, 13,  5, 9, 0, 5, 0,     100),
    (70,   'SCALED',          'Value, raw times factor',                               90, 13,  5, 9, 0, 8, 0,     100),
    (999,  'ECU_LINEAR',      'ECU value, linear over the full range',                 90, 13,  5, 9, 0, 5, 0,     100);

-- Sensors given by a polynomial of the raw sample x (0..4096 counts for 0..5 V).
INSERT INTO FW_SENSORI
    (CODICE_SENSORE, ETICHETTA_COD_SENS, DESCRIZIONE, CODICE_UNITMIS_BASE, SET_UNITAMIS_VISUALIZZ,
     TIPO_SENSORE, CATEGORIA_SENSORE, CODE_FREQ_MIN_SENSORE, CODE_FREQ_MAX_SENSORE,
     DEFAULT_INI_SCALA_VIS_SENSORE, DEFAULT_FINE_SCALA_VIS_SENSORE,
     FUNZIONE_O_SPEZZATA, COEFF_A4, COEFF_A3, COEFF_A2, COEFF_A1, COEFF_A0) VALUES
    -- 0.5-4.5 V for 0-10 bar: (x * 5 / 4096 - 0.5) * 2.5
    (2001, 'OIL_PRESS_POLY',   'Oil pressure 0-10 bar, 0.5-4.5 V sender',      40, 4, 2, 4, 0, 5, 0, 10,  1, 0, 0, 0, 0.0030517578, -1.25),
    -- thermistor divider, cubic fit valid from 240 to 2070 counts (100 to 12 degrees)
    (2002, 'WATER_TEMP_POLY',  'Water temperature, thermistor (cubic fit)',    20, 3, 6, 3, 0, 3, 0, 130, 1, 0, -2.0488344e-08, 9.335634e-05, -0.164636, 134.54183),
    -- 0.5-4.5 V for 0-100 bar: (x * 5 / 4096 - 0.5) * 25
    (2003, 'BRAKE_PRESS_POLY', 'Brake pressure 0-100 bar, 0.5-4.5 V sender',   40, 4, 2, 4, 0, 6, 0, 100, 1, 0, 0, 0, 0.030517578, -12.5);

-- Thermistor and pressure senders whose curve the logger can also use (40-curves.sql).
UPDATE FW_SENSORI SET FUNZIONE_O_SPEZZATA = 2 WHERE CODICE_SENSORE = 81;
UPDATE FW_SENSORI SET FUNZIONE_O_SPEZZATA = 3 WHERE CODICE_SENSORE = 84;
UPDATE FW_SENSORI SET FUNZIONE_O_SPEZZATA = 4 WHERE CODICE_SENSORE = 85;

-- Listing order follows the rows above; the group is the sensor's category.
UPDATE FW_SENSORI SET ORDINE_VISUALIZZAZIONE = COUNTER, ORDINE_LOGICO = COUNTER, GRUPPO = CATEGORIA_SENSORE;
