#pragma once
// Small pieces of SQL text handling used by the database layer: quoting of
// identifiers that come from the program, and recognising the shape of a
// record set's statement.
#include <string>
#include <string_view>

namespace platform {

// "[NAME]", "\"NAME\"" and "`NAME`" stay as they are; a bare name is put in
// brackets (in double quotes when it holds ']'). Names come from the program,
// never from outside.
std::string QuoteIdentifier(std::string_view name);
// The name without its brackets or quotes (doubled quotes undone), trimmed.
std::string UnquoteIdentifier(std::string_view name);

// What a record set's statement is.
struct SelectShape {
    enum Kind {
        TableName,   // just a table name: "[T]", "T"
        SingleTable, // select <columns> from <one table> [where ...] [order by ...]
        Other,       // any other query: read-only
        NotQuery     // not a SELECT at all
    };
    Kind kind = NotQuery;
    std::string columns; // select list text (SingleTable)
    std::string table;   // table text as written (TableName, SingleTable)
    std::string where;   // condition after WHERE, or empty
    std::string orderBy; // list after ORDER BY, or empty
};

// Reads the statement's top level (strings, quoted names, comments and
// parentheses are skipped over). A trailing ';' is ignored.
SelectShape AnalyseSelect(std::string_view sql);

} // namespace platform
