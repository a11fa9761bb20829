-- English texts of the lookup-table editor's analysis-program text set.

INSERT INTO [APP_MESSAGES] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'IDS_10166_VEICOLO', 'Vehicle'),
    (0, 'IDS_10167_PILOTA', 'Driver'),
    (0, 'IDS_10171_CAMPIONATO', 'Championship'),
    (0, 'IDS_10190_PISTA', 'Track'),
    (0, 'IDS_10226_NOMODIFDEFVAL', 'It''s impossible to modify the default value.'),
    (0, 'IDS_10229_SETALLNONE', 'The field in related tests will be set to ''None'', continue?'),
    (0, 'IDS_10272_SETMAPSNONE', 'The field in related maps will be set to ''None'', continue?'),
    (0, 'IDS_10273_TESTANDMAPNONE', 'The field in related tests and maps will be set to ''None'', continue?');

INSERT INTO [MSG_TABLE] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'MSG_NOAPOSTROFO', 'Inserted name can NOT use '' '' '' character.');
