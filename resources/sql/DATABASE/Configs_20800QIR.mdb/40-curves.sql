-- Piecewise-linear sensor curves: x in raw counts (rising), y the value; the
-- point with x 65535 ends each curve. A sensor row names its curve in
-- FUNZIONE_O_SPEZZATA (codes 0 and 1 are not curves).

-- Curve 2: water temperature thermistor (sensor 81), degrees Celsius.
INSERT INTO TAB_PUNTI_SPEZZATE (CODE_SPEZZATA, ORDINAMENTO_PUNTI, ASCISSA_PUNTO, ORDINATA_PUNTO) VALUES
    (2, 0, 241, 100), (2, 1, 263, 95), (2, 2, 289, 91), (2, 3, 338, 85), (2, 4, 389, 80),
    (2, 5, 511, 70), (2, 6, 655, 61), (2, 7, 848, 51), (2, 8, 1103, 41), (2, 9, 1392, 31),
    (2, 10, 1716, 21), (2, 11, 2071, 12), (2, 12, 65535, 0);

-- Curve 3: oil pressure sender (sensor 84), tenths of a bar.
INSERT INTO TAB_PUNTI_SPEZZATE (CODE_SPEZZATA, ORDINAMENTO_PUNTI, ASCISSA_PUNTO, ORDINATA_PUNTO) VALUES
    (3, 0, 1148, 0), (3, 1, 1673, 20), (3, 2, 2122, 40), (3, 3, 2572, 60), (3, 4, 2959, 80),
    (3, 5, 3321, 100), (3, 6, 65535, 0);

-- Curve 4: cylinder head temperature thermistor (sensor 85), degrees Celsius.
INSERT INTO TAB_PUNTI_SPEZZATE (CODE_SPEZZATA, ORDINAMENTO_PUNTI, ASCISSA_PUNTO, ORDINATA_PUNTO) VALUES
    (4, 0, 675, 104), (4, 1, 747, 100), (4, 2, 927, 90), (4, 3, 1154, 80), (4, 4, 1399, 70),
    (4, 5, 1695, 60), (4, 6, 1990, 50), (4, 7, 2285, 40), (4, 8, 2579, 30), (4, 9, 2817, 20),
    (4, 10, 2989, 10), (4, 11, 3136, 0), (4, 12, 65535, 0);
