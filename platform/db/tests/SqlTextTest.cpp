/*
 * Checks the SQL text helpers against tables of cases. AnalyseSelect sorts a statement into a
 * SelectShape kind and, for the two plain kinds, splits out its columns, table, where and order-by
 * parts. QuoteIdentifier and UnquoteIdentifier turn names into and out of their quoted forms, and
 * ParseConnectString, FindConnectValue and ResolveDatabasePath read connect strings. A last test
 * overwrites characters of sample text at random and only requires that both readers return.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/db/ConnectString.h"
#include "platform/db/SqlText.h"

namespace {

using platform::SelectShape;

// A bare table name, bracketed or not, with blanks and a final semicolon dropped, is TableName. A
// select of columns from one unaliased table, with at most a where and an order-by, is
// SingleTable. Keywords inside brackets, double quotes, string literals, comments or parentheses
// do not count, so the nested FROM U stays in the where text. Anything more is Other, and text
// that is no single query is NotQuery.
TEST(SqlTextTest, RecognisesTheShapeOfAStatement) {
    struct Case {
        const char* sql;
        SelectShape::Kind kind;
        const char* columns;
        const char* table;
        const char* where;
        const char* order;
    };
    const Case cases[] = {
        {"[TAB_A]", SelectShape::TableName, "", "[TAB_A]", "", ""},
        {" TAB_A ;", SelectShape::TableName, "", "TAB_A", "", ""},
        {"select A, B from [T]", SelectShape::SingleTable, "A, B", "[T]", "", ""},
        {"SELECT * FROM T WHERE X = 'a; b' AND (Y > 1 OR Z IN (SELECT 1 FROM U)) ORDER BY A DESC, B;",
         SelectShape::SingleTable, "*", "T", "X = 'a; b' AND (Y > 1 OR Z IN (SELECT 1 FROM U))", "A DESC, B"},
        {"select [from], \"where\" from [order] -- comment\n order by [group]", SelectShape::SingleTable,
         "[from], \"where\"", "[order]", "", "[group]"},
        {"select upper(NAME) as N from T where NAME = 'it''s'", SelectShape::SingleTable, "upper(NAME) as N",
         "T", "NAME = 'it''s'", ""},
        {"select count(*) from T", SelectShape::Other, "", "", "", ""},
        {"select distinct A from T", SelectShape::Other, "", "", "", ""},
        {"select A from T, U", SelectShape::Other, "", "", "", ""},
        {"select A from T join U on T.K = U.K", SelectShape::Other, "", "", "", ""},
        {"select A from T t", SelectShape::Other, "", "", "", ""},
        {"select A from main.T", SelectShape::Other, "", "", "", ""},
        {"select A from T where B = 1 group by A", SelectShape::Other, "", "", "", ""},
        {"select A from T order by A limit 3", SelectShape::Other, "", "", "", ""},
        {"select A from T union select A from U", SelectShape::Other, "", "", "", ""},
        {"select 1", SelectShape::Other, "", "", "", ""},
        {"select A from T where", SelectShape::Other, "", "", "", ""},
        {"select A from (select A from T)", SelectShape::Other, "", "", "", ""},
        {"select 'unclosed from T", SelectShape::Other, "", "", "", ""},
        {"with X as (select 1) select * from X", SelectShape::Other, "", "", "", ""},
        {"DELETE FROM T", SelectShape::NotQuery, "", "", "", ""},
        {"[T]; DROP TABLE T", SelectShape::NotQuery, "", "", "", ""},
        {"'T'", SelectShape::NotQuery, "", "", "", ""},
        {"", SelectShape::NotQuery, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SelectShape s = platform::AnalyseSelect(c.sql);
        EXPECT_EQ(s.kind, c.kind);
        // Only the two plain kinds fill the parts, so for Other and NotQuery the empty strings of
        // the table are not compared.
        if (c.kind == SelectShape::SingleTable || c.kind == SelectShape::TableName) {
            EXPECT_EQ(s.columns, c.columns);
            EXPECT_EQ(s.table, c.table);
            EXPECT_EQ(s.where, c.where);
            EXPECT_EQ(s.orderBy, c.order);
        }
    }
}

TEST(SqlTextTest, QuotesAndUnquotesIdentifiers) {
    struct Case {
        const char* name;
        const char* quoted;
        const char* bare;
    };
    // A name is trimmed and put in brackets unless it already is. One holding a closing bracket
    // goes in double quotes instead, and a doubled double quote inside them unquotes to one.
    const Case cases[] = {
        {"CODICE", "[CODICE]", "CODICE"},
        {"[CODICE]", "[CODICE]", "CODICE"},
        {" a b ", "[a b]", "a b"},
        {"\"x\"\"y\"", "\"x\"\"y\"", "x\"y"},
        {"odd]name", "\"odd]name\"", "odd]name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::QuoteIdentifier(c.name), c.quoted);
        EXPECT_EQ(platform::UnquoteIdentifier(c.quoted), c.bare);
    }
}

TEST(SqlTextTest, ParsesConnectStrings) {
    // Entries split on semicolons outside braces, and blanks around keys and values are dropped. A
    // braced value keeps its semicolon, and a doubled closing brace inside it stands for one.
    auto attrs = platform::ParseConnectString("ODBC; DBQ = /a b/c.mdb ;uid=sa;PWD={x;}}y} ;Empty=;NoValue");
    // Words without an equals sign (ODBC, NoValue) make no entry, while Empty= makes one with an
    // empty value, so four in all.
    ASSERT_EQ(attrs.size(), 4u);
    // Keys are looked up without regard to case.
    EXPECT_EQ(platform::FindConnectValue(attrs, "dbq"), "/a b/c.mdb");
    EXPECT_EQ(platform::FindConnectValue(attrs, "UID"), "sa");
    EXPECT_EQ(platform::FindConnectValue(attrs, "pwd"), "x;}y");
    EXPECT_EQ(platform::FindConnectValue(attrs, "Empty"), "");
    // A missing key reads as the empty string, the same as an empty value.
    EXPECT_EQ(platform::FindConnectValue(attrs, "NoValue"), "");

    struct Case {
        const char* connect;
        const char* path;
    };
    // DBQ wins over DATABASE and has its backslashes turned into slashes. Otherwise DATABASE is
    // joined to DefaultDir with one slash between, unless it is absolute. An empty DBQ counts as
    // absent, and no path key gives the empty string.
    const Case cases[] = {
        {"DBQ=C:\\dir\\db.mdb;DATABASE=other.mdb", "C:/dir/db.mdb"},
        {"DefaultDir=/dir;DATABASE=db.mdb", "/dir/db.mdb"},
        {"DefaultDir=/dir/;DATABASE=/abs/db.mdb", "/abs/db.mdb"},
        {"DBQ=;DATABASE=db.mdb", "db.mdb"},
        {"UID=sa", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolveDatabasePath(c.connect), c.path) << c.connect;
}

// Random text never trips the statement reader or the connect-string parser.
TEST(SqlTextTest, DamagedTextIsReadSafely) {
    const std::string seeds[] = {
        "select A, [B] from \"T\" where C = 'x''y' and (D in (select 1)) order by A -- c\n",
        "FileDSN={/a;b}.dsn;DBQ=/x/y.mdb;DefaultDir=/x",
    };
    // A fixed seed damages the text in the same places on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Characters that open, close or separate something in SQL or a connect string; sizeof minus
    // one below leaves out the terminating NUL.
    const char alphabet[] = "[]\"'`();-/*=,{} \n\\aS";
    for (const std::string& seed : seeds)
        for (int round = 0; round < 2000; ++round) {
            std::string text = seed;
            // Four characters of each copy are overwritten per round, for 2000 rounds per seed.
            for (int h = 0; h < 4; ++h)
                text[rng() % text.size()] = alphabet[rng() % (sizeof alphabet - 1)];
            SelectShape s = platform::AnalyseSelect(text);
            // The one property checked: a SingleTable result always names its table.
            if (s.kind == SelectShape::SingleTable) {
                EXPECT_FALSE(s.table.empty());
            }
            // The result is not checked; the call only has to return.
            platform::ResolveDatabasePath(text);
        }
}

} // namespace
