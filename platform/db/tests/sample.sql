-- A small database for the SQL-to-database builder's test.
CREATE TABLE SAMPLE (
    COUNTER_SAMPLE INTEGER PRIMARY KEY AUTOINCREMENT,
    CODE INTEGER NOT NULL,
    NAME TEXT  -- a comment; with a semicolon
);
CREATE UNIQUE INDEX SAMPLE_CODE ON SAMPLE (CODE);
/* rows */
INSERT INTO SAMPLE (CODE, NAME) VALUES (1, 'one; still one'), (2, 'l''altro');
