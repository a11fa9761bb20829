-- Language database number 0 of the download program, also read for any
-- number it does not know (reachable, not used).
-- One table per screen or message group, rows keyed by CONTROL_NAME and
-- CONTROL_ID, one text column per language; the program reads the columns
-- by name. A text not yet translated falls back to ENGLISH_STRING.

CREATE TABLE [MSG_TABLE] (
    CONTATORE INTEGER PRIMARY KEY,
    CONTROL_ID INTEGER NOT NULL DEFAULT 0,
    CONTROL_NAME TEXT NOT NULL DEFAULT '',
    ENGLISH_STRING TEXT NOT NULL DEFAULT '',
    ITALIAN_STRING TEXT NOT NULL DEFAULT '',
    SPANISH_STRING TEXT NOT NULL DEFAULT '',
    GERMAN_STRING TEXT NOT NULL DEFAULT '',
    FRENCH_STRING TEXT NOT NULL DEFAULT '',
    JAPANESE_STRING TEXT NOT NULL DEFAULT '',
    MILANESE_STRING TEXT NOT NULL DEFAULT '',
    FINNISH_STRING TEXT NOT NULL DEFAULT '',
    DUTCH_STRING TEXT NOT NULL DEFAULT '',
    PORTOGUESE_STRING TEXT NOT NULL DEFAULT ''
);
