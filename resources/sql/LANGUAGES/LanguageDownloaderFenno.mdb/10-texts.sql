-- English texts of the download program. The other languages are left to the
-- translators; until then the English text is shown.

INSERT INTO [CONF_APP_MESSAGES] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'IDS_MSGAPP_380_IN_PROGRESS', 'Download in progress'),
    (0, 'IDS_MSGAPP_394_VEHICLE', 'Vehicle'),
    (0, 'IDS_MSGAPP_395_PILOTA', 'Driver'),
    (0, 'IDS_MSGAPP_396_CAMPIONATO', 'Championship'),
    (0, 'IDS_MSGAPP_397_PISTA', 'Track'),
    (0, 'IDS_MSGAPP_398_NOMODIFDEFVAL', 'It''s impossible to modify the default value.'),
    (0, 'IDS_MSGAPP_399_SETALLNONE', 'The field in related tests will be set to ''None'', continue?'),
    (0, 'IDS_MSGAPP_400_SETMAPSNONE', 'The field in related maps will be set to ''None'', continue?'),
    (0, 'IDS_MSGAPP_401_TESTANDMAPNONE', 'The field in related tests and maps will be set to ''None'', continue?'),
    (0, 'IDS_MSGAPP_413_TEST_EXISTS',
        'Test %s already exists.%s Click YES to modify the name in %s.%s Click NO to set new name manually.'),
    (0, 'IDS_MSGAPP_425_NONUSAREAPOSTROFO', 'Inserted name cannot use '' '' '' character.'),
    (0, 'IDS_MSGAPP_426_CHOOSE_ZOZ_FOLDER', 'Choose ZOZ folder'),
    (0, 'IDS_MSGAPP_427_TODAY', 'Today'),
    (0, 'IDS_MSGAPP_428_YESTERDAY', 'Yesterday'),
    (0, 'IDS_MSGAPP_429_REM_COL', 'Remove column'),
    (0, 'ID_MSGAPP_48',
        'Insufficient memory to perform the operation. Try to close some other running Windows applications'),
    (0, 'ID_MSGAPP_76',
        'The logger has no enabled channels.%sCheck PC channels configuration, send it to the logger, and retry.');

-- Labels of the run-file naming items, by item code.
INSERT INTO [ITEM_NAME_ZOZ] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, ITALIAN_STRING) VALUES
    (1, 'ITEM_TRACK', 'Track', 'Circuito'),
    (2, 'ITEM_DRIVER', 'Driver', 'Pilota'),
    (3, 'ITEM_YEAR', 'Year', 'Anno'),
    (4, 'ITEM_MONTH', 'Month', 'Mese'),
    (5, 'ITEM_DAY', 'Day', 'Giorno'),
    (6, 'ITEM_LOGGER_TYPE', 'Logger type', 'Tipo logger');

-- Names of the logger models, by model code.
INSERT INTO [NOMI_LOGGER] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (301, 'LOGGER_301', 'Lap timer 301'),
    (302, 'LOGGER_302', 'Lap timer 302'),
    (320, 'LOGGER_320', 'Recorder 320'),
    (311, 'LOGGER_311', 'Logger 311'),
    (312, 'LOGGER_312', 'Logger 312'),
    (313, 'LOGGER_313', 'Logger 313'),
    (315, 'LOGGER_315', 'Logger 315'),
    (398, 'LOGGER_398', 'Logger 398'),
    (399, 'LOGGER_399', 'Logger 399');
