-- English texts of the analysis foundations.

INSERT INTO [APPLICATION_WISE] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'MSG_ERROR', 'An internal error occurred:'),
    (0, 'MSG_END', 'will be terminated!');

INSERT INTO [UTILITY_RUN_INFORMATION] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'MSG_QUALIFYING', 'Qualifying'),
    (0, 'MSG_WARM_UP', 'Warm-up'),
    (0, 'MSG_HEAT_RACE', 'Heat race'),
    (0, 'MSG_RACE', 'Race'),
    (0, 'MSG_GENERIC_TESTING', 'Generic testing'),
    (0, 'MSG_SUNNY', 'Sunny'),
    (0, 'MSG_PARTLY_CLOUDY', 'Partly Cloudy'),
    (0, 'MSG_CLOUDY', 'Cloudy'),
    (0, 'MSG_RAINY', 'Rainy');

INSERT INTO [VIEW_TEST_RUN] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING) VALUES
    (0, 'MSG_PLEASE', 'Please attach files'),
    (0, 'MSG_INTO', 'into this e-mail');
