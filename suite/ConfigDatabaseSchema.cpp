/*
 * Turns the shared-table descriptor into SQL text. For each table of FENNO_SHARED_CONFIG_TABLES,
 * the column macros are expanded into a list of SqlColumn entries. TableSql renders that list as
 * one CREATE TABLE statement followed by the table's index SQL, and BuildSharedConfigTablesSql
 * joins the statements under a leading comment block. Comment turns any text into SQL line
 * comments and serves both the file header and each table's description.
 */
#include "suite/ConfigDatabaseSchema.h"

#include <algorithm>
#include <vector>

namespace trelvo {

namespace {

// One column as the SQL writer sees it. kind holds the stringized descriptor kind, such as "Long",
// "Byte", "Bool", "Float" or "Text", and an empty sqlDefault or check means none.
struct SqlColumn {
    std::string name;
    const char* kind;
    std::string sqlDefault;
    std::string check;
};

void AddColumn(std::vector<SqlColumn>& columns, const char* kind, std::string name, const char* sqlDefault,
               const char* check) {
    columns.push_back({std::move(name), kind, sqlDefault, check});
}

// The comment lines of a text, "-- " before each.
std::string Comment(const std::string& text) {
    std::string out;
    std::size_t begin = 0;
    // Splits on each newline and keeps the final piece even when it is empty. An empty line
    // becomes a bare "--", and a text ending in a newline gets a trailing "--" line: "a\n\nb"
    // gives "-- a", "--", "-- b", and an empty text still yields one "--" line.
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string line = text.substr(begin, end - begin);
        out += line.empty() ? "--\n" : "-- " + line + "\n";
        begin = end + 1;
    }
    return out;
}

std::string TableSql(const char* table, const char* comment, const char* indexes,
                     const std::vector<SqlColumn>& columns) {
    std::size_t width = 0;
    for (const SqlColumn& c : columns)
        width = std::max(width, c.name.size());
    std::string sql = Comment(comment) + "CREATE TABLE " + table + " (\n";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const SqlColumn& c = columns[i];
        // Names are padded to the longest name plus one space so the types line up. With COUNTER
        // (7 characters) and CODICE_SENSORE (14), COUNTER is followed by 8 spaces.
        std::string line = "    " + c.name + std::string(width - c.name.size() + 1, ' ');
        const std::string kind = c.kind;
        // Only a first column with one of these two names becomes the key the database fills; the
        // same name further down is an ordinary NOT NULL column.
        if (i == 0 && (c.name == "COUNTER" || c.name == "CONTATORE")) {
            line += "INTEGER PRIMARY KEY AUTOINCREMENT";
        } else {
            // Float maps to REAL and Text to TEXT; every other kind, that is Long, Byte and Bool,
            // is stored as INTEGER.
            line += kind == "Float" ? "REAL" : kind == "Text" ? "TEXT" : "INTEGER";
            line += " NOT NULL";
            if (!c.sqlDefault.empty()) line += " DEFAULT " + c.sqlDefault;
            // A column's own check narrows its kind's.
            const std::string check = !c.check.empty() ? c.check
                                      : kind == "Byte" ? "BETWEEN 0 AND 255"
                                      : kind == "Bool" ? "IN (0, 1)"
                                                       : "";
            // The check repeats the column name. NUM_DECIMALI with its own check gives CHECK
            // (NUM_DECIMALI BETWEEN 0 AND 9) in place of the Byte range 0..255.
            if (!check.empty()) line += " CHECK (" + c.name + " " + check + ")";
        }
        // Every column but the last is followed by a comma, so the closing parenthesis comes
        // straight after the last column.
        sql += line + (i + 1 < columns.size() ? ",\n" : "\n");
    }
    return sql + ");\n" + indexes;
}

} // namespace

std::string BuildSharedConfigTablesSql() {
    std::string sql = Comment("The configuration database: sensors, base units, display units, unit\n"
                              "conversions, piecewise-linear sensor curves, and sets of sensors and of\n"
                              "display units. These seven tables are read by both programs; the download\n"
                              "program's logger, display, ECU and expansion tables join the same database\n"
                              "from further files of this folder (numbered between and after these ones).\n"
                              "Both programs only read this database.\n"
                              "\n"
                              "This file is made from the descriptor of the shared tables\n"
                              "(suite/ConfigDatabaseSchema.h); a test checks that the two agree.\n"
                              "Column types: counter INTEGER PRIMARY KEY AUTOINCREMENT; long, integer and\n"
                              "byte INTEGER (bytes held to 0..255); single REAL; yes/no INTEGER 0/1; text\n"
                              "TEXT. Columns the analysis program does not read (ORDINE_LOGICO,\n"
                              "SCARICABILE_IN_FIRM, ETICHETTA_LOGGER) are the download program's.");
// The entry macros ignore the record-only arguments: start value, member and places. A column
// marked DownloadOnly is taken by the ellipsis, so it still becomes a database column.
#define FENNO_SQL_C(kind, name, start, sqlDefault, check, ...)                                               \
    AddColumn(columns, #kind, #name, sqlDefault, check);
// A numbered group adds count columns, not places. For UNITA (30 places, 10 columns) the table
// gets UNITA_01..UNITA_10. nameExpr is evaluated with the loop's i, and group columns get no check
// of their own.
#define FENNO_SQL_A(kind, member, places, count, start, nameExpr, countMember, sqlDefault)                   \
    for (int i = 0; i < (count); ++i)                                                                        \
        AddColumn(columns, #kind, nameExpr, sqlDefault, "");
#define FENNO_SQL_D(kind, name, sqlDefault, check, ...) AddColumn(columns, #kind, #name, sqlDefault, check);
// Each table builds its own column vector in a fresh block. Every column entry ends in a
// semicolon, so the append statement follows the last of them. Tables are emitted in descriptor
// order, each after a blank line.
#define FENNO_SQL_TABLE(stem, table, comment, indexes)                                                       \
    {                                                                                                        \
        std::vector<SqlColumn> columns;                                                                      \
        FENNO_SHARED_COLUMNS_##stem(FENNO_SQL_C, FENNO_SQL_A, FENNO_SQL_D) sql +=                            \
            "\n" + TableSql(table, comment, indexes, columns);                                               \
    }
    FENNO_SHARED_CONFIG_TABLES(FENNO_SQL_TABLE)
#undef FENNO_SQL_TABLE
#undef FENNO_SQL_D
#undef FENNO_SQL_A
#undef FENNO_SQL_C
    return sql;
}

} // namespace trelvo
