-- Base units, display units, the conversions between base units and the
-- display-unit sets offered per sensor.
--
-- Temperatures (base unit 20) and speeds (base unit 30) reach degrees
-- Fahrenheit and miles per hour through the unit settings; every other base
-- unit reaches its display units through the conversion rows below. Each base
-- unit that has display units also converts to itself, so that showing a value
-- in its own unit is a conversion found, not a missing one.

INSERT INTO FW_UNITABASE (CODICE_UNITA_BASE, ETICHETTA_CODICE_UNITBASE, STRINGA_UNITAMISURA) VALUES
    (10,  'ENGINE_SPEED',      'rpm'),
    (20,  'TEMPERATURE_C',     '°C'),
    (21,  'TEMPERATURE_F',     '°F'),
    (30,  'SPEED_KMH',         'km/h'),
    (31,  'SPEED_MPH',         'mph'),
    (32,  'SPEED_MS',          'm/s'),
    (40,  'PRESSURE_BAR',      'bar'),
    (41,  'PRESSURE_PSI',      'PSI'),
    (42,  'PRESSURE_KPA',      'kPa'),
    (50,  'ACCELERATION_G',    'g'),
    (51,  'ACCELERATION_MS2',  'm/s²'),
    (60,  'ANGULAR_RATE',      '°/sec'),
    (70,  'VOLTAGE_V',         'V'),
    (71,  'VOLTAGE_MV',        'mV'),
    (80,  'COUNT',             '#'),
    (90,  'GENERIC',           ''),
    (100, 'LAMBDA',            'lambda'),
    (101, 'AIR_FUEL_RATIO',    'AFR'),
    (110, 'LENGTH_MM',         'mm'),
    (111, 'LENGTH_IN',         'in'),
    (120, 'ANGLE_DEG',         '°'),
    (130, 'PERCENT',           '%');

-- Display units. 204 is the unit of the fixed display mode: speeds in km/h,
-- every other channel in its own base unit (no conversion row leads there).
INSERT INTO FW_UNITAMISURA_VISUALIZ
    (CODICE_UNITA_VISUALIZZATA, NOME_CODICE_UNITA_VISUALIZZ, CODE_UNITAMISURA_BASE, NUM_DECIMALI, STRINGA_FORMATO, DESCRIZIONE) VALUES
    (100,  '°C',     20,  0, '%.0f', 'Degrees Celsius'),
    (102,  '°F',     21,  0, '%.0f', 'Degrees Fahrenheit'),
    (201,  'km/h',   30,  1, '%.1f', 'Kilometres per hour'),
    (203,  'mph',    31,  1, '%.1f', 'Miles per hour'),
    (204,  'km/h',   30,  1, '%.1f', 'Fixed display units: speeds in km/h, other channels in their base unit'),
    (205,  'm/s',    32,  2, '%.2f', 'Metres per second'),
    (301,  'bar',    40,  1, '%.1f', 'Bar'),
    (302,  'kPa',    42,  0, '%.0f', 'Kilopascal'),
    (304,  'PSI',    41,  0, '%.0f', 'Pounds per square inch'),
    (401,  'g',      50,  2, '%.2f', 'Standard gravity'),
    (402,  'm/s²',   51,  1, '%.1f', 'Metres per second squared'),
    (501,  '°/sec',  60,  1, '%.1f', 'Degrees per second'),
    (601,  'V',      70,  2, '%.2f', 'Volt'),
    (602,  'mV',     71,  0, '%.0f', 'Millivolt'),
    (701,  'rpm',    10,  0, '%.0f', 'Revolutions per minute'),
    (801,  '#',      80,  0, '%.0f', 'Count'),
    (901,  'lambda', 100, 3, '%.3f', 'Air-fuel equivalence ratio'),
    (902,  'AFR',    101, 1, '%.1f', 'Air-fuel ratio (petrol, stoichiometric 14.7)'),
    (1101, 'mm',     110, 1, '%.1f', 'Millimetres'),
    (1102, 'in',     111, 2, '%.2f', 'Inches'),
    (1201, '°',      120, 1, '%.1f', 'Degrees'),
    (1301, '%',      130, 1, '%.1f', 'Percent'),
    (9001, '',       90,  2, '%.2f', 'Value without a unit');

INSERT INTO FW_CONVERSIONI_UNITABASE
    (CODE_CONVERSIONE, CODE_UNITAMIS_BASE_IN, CODE_UNITAMIS_BASE_OUT, COEFF_A1, COEFF_A0, SCARICABILE_IN_FIRM) VALUES
    -- the same unit
    (1,  10,  10,  1, 0, 1),
    (2,  20,  20,  1, 0, 1),
    (3,  30,  30,  1, 0, 1),
    (4,  40,  40,  1, 0, 1),
    (5,  50,  50,  1, 0, 1),
    (6,  60,  60,  1, 0, 1),
    (7,  70,  70,  1, 0, 1),
    (8,  80,  80,  1, 0, 1),
    (9,  90,  90,  1, 0, 1),
    (10, 100, 100, 1, 0, 1),
    (11, 110, 110, 1, 0, 1),
    (12, 120, 120, 1, 0, 1),
    (13, 130, 130, 1, 0, 1),
    -- temperature
    (20, 20, 21, 1.8, 32, 1),
    (21, 21, 20, 0.5555556, -17.777779, 1),
    -- speed
    (30, 30, 31, 0.6213712, 0, 1),
    (31, 31, 30, 1.609344, 0, 1),
    (32, 30, 32, 0.2777778, 0, 1),
    (33, 32, 30, 3.6, 0, 1),
    -- pressure
    (40, 40, 41, 14.5039, 0, 1),
    (41, 41, 40, 0.06894757, 0, 1),
    (42, 40, 42, 100, 0, 1),
    (43, 42, 40, 0.01, 0, 1),
    (44, 41, 42, 6.894757, 0, 1),
    (45, 42, 41, 0.1450377, 0, 1),
    -- acceleration
    (50, 50, 51, 9.80665, 0, 1),
    (51, 51, 50, 0.1019716, 0, 1),
    -- voltage
    (70, 70, 71, 1000, 0, 1),
    (71, 71, 70, 0.001, 0, 1),
    -- mixture
    (100, 100, 101, 14.7, 0, 1),
    (101, 101, 100, 0.06802721, 0, 1),
    -- length
    (110, 110, 111, 0.03937008, 0, 1),
    (111, 111, 110, 25.4, 0, 1);

INSERT INTO SET_UNITAMISURA_VISUALIZ (ID_SET_UNITA, DESCRIZIONE_SET, UNITA_01, UNITA_02, UNITA_03) VALUES
    (1,  'Engine speed',  701,  -1,   -1),
    (2,  'Speed',         201,  203,  205),
    (3,  'Temperature',   100,  102,  -1),
    (4,  'Pressure',      301,  304,  302),
    (5,  'Acceleration',  401,  402,  -1),
    (6,  'Angular rate',  501,  -1,   -1),
    (7,  'Voltage',       601,  602,  -1),
    (8,  'Count',         801,  -1,   -1),
    (9,  'Mixture',       901,  902,  -1),
    (10, 'Length',        1101, 1102, -1),
    (11, 'Angle',         1201, -1,   -1),
    (12, 'Percent',       1301, -1,   -1),
    (13, 'Generic',       9001, -1,   -1);
