/*
 * Splits SQL text into top-level pieces (words, quoted names, strings, single punctuation
 * characters and whole parenthesised groups) and reads a record set's statement from them; it also
 * quotes and unquotes identifiers. AnalyseSelect trims the text and its trailing semicolons,
 * splits it with SplitTopLevel, then walks the pieces: a lone table token is a table name, while a
 * plain one-table SELECT with an optional WHERE and ORDER BY yields its column, table, condition
 * and order texts. Anything else is Other or NotQuery. Piece offsets index the trimmed text, so
 * every slice is taken from that same string.
 */
#include "platform/db/SqlText.h"

#include <cctype>
#include <vector>

#include "platform/Text.h"

namespace platform {

namespace {

// Bytes at or above 0x80 count as word characters, so a UTF-8 name stays one word.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// One top-level piece of a statement: a word, a quoted name or string, or a
// single punctuation character; parenthesised text is one piece.
struct Piece {
    enum Kind { Word, Quoted, String, Punct, Group } kind;
    // begin and end are a half-open range of offsets into the split text; for quoted text and
    // groups, end is one past the closing character.
    std::size_t begin;
    std::size_t end;
};

// Splits the statement's top level into pieces; false when a quote, bracket,
// comment or parenthesis is not closed.
bool SplitTopLevel(std::string_view s, std::vector<Piece>& out) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            // An unclosed block comment makes the whole split fail.
            std::size_t close = s.find("*/", i + 2);
            if (close == std::string_view::npos) return false;
            i = close + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char closeChar = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= n) return false;
                if (s[j] == closeChar) {
                    // A doubled quote inside '...', "..." or `...` is an escaped quote, so 'it''s'
                    // stays one string; brackets have no escape, and the first ']' closes them.
                    if (closeChar != ']' && j + 1 < n && s[j + 1] == closeChar) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Single-quoted text is a String; double-quoted, backquoted and bracketed text is a
            // Quoted name, which IsTableToken accepts as a table.
            out.push_back({c == '\'' ? Piece::String : Piece::Quoted, i, j + 1});
            i = j + 1;
        } else if (c == '(') {
            // The loop starts on the '(' itself, so depth rises to 1 first; for "(a(b))" the break
            // lands on the last ')', when depth returns to 0.
            int depth = 0;
            std::size_t j = i;
            // Skip nested parentheses, minding strings and quoted names inside.
            while (j < n) {
                char d = s[j];
                if (d == '\'' || d == '"' || d == '`' || d == '[') {
                    char closeChar = d == '[' ? ']' : d;
                    std::size_t k = j + 1;
                    // Inside a group a quote ends at the next matching quote character; a doubled
                    // quote just reads as two adjacent quoted runs, which still balance.
                    while (k < n && s[k] != closeChar)
                        ++k;
                    if (k >= n) return false;
                    j = k + 1;
                    continue;
                }
                if (d == '(') ++depth;
                if (d == ')' && --depth == 0) break;
                ++j;
            }
            if (j >= n) return false;
            out.push_back({Piece::Group, i, j + 1});
            i = j + 1;
        } else if (c == ')') {
            // A ')' with no '(' before it at top level makes the text unbalanced.
            return false;
        } else if (IsWordChar(c)) {
            std::size_t j = i;
            while (j < n && IsWordChar(s[j]))
                ++j;
            out.push_back({Piece::Word, i, j});
            i = j;
        } else {
            // Any other character, such as a comma, '.', '*' or '=', becomes a one-character
            // piece.
            out.push_back({Piece::Punct, i, i + 1});
            ++i;
        }
    }
    return true;
}

bool IsKeyword(std::string_view s, const Piece& p, std::string_view word) {
    return p.kind == Piece::Word && EqualsNoCase(s.substr(p.begin, p.end - p.begin), word);
}

bool IsTableToken(std::string_view s, const Piece& p) {
    // A quoted name counts as a table; a word counts unless it starts with a digit, so a number
    // such as 42 does not.
    if (p.kind == Piece::Quoted) return s[p.begin] != '\'';
    if (p.kind != Piece::Word) return false;
    return !std::isdigit(static_cast<unsigned char>(s[p.begin]));
}

std::string Slice(std::string_view s, std::size_t begin, std::size_t end) {
    return TrimSpaces(s.substr(begin, end - begin));
}

} // namespace

std::string QuoteIdentifier(std::string_view name) {
    std::string n = TrimSpaces(name);
    // Text already in brackets, double quotes or backquotes is returned as it is, only trimmed.
    if (n.size() >= 2 && ((n.front() == '[' && n.back() == ']') || (n.front() == '"' && n.back() == '"') ||
                          (n.front() == '`' && n.back() == '`')))
        return n;
    // For example, ab becomes [ab]; a]b cannot go in brackets, so it becomes "a]b", with any '"'
    // in the name doubled.
    if (n.find(']') == std::string::npos) return "[" + n + "]";
    std::string out = "\"";
    for (char c : n) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string UnquoteIdentifier(std::string_view name) {
    std::string n = TrimSpaces(name);
    if (n.size() >= 2 && n.front() == '[' && n.back() == ']') return n.substr(1, n.size() - 2);
    if (n.size() >= 2 && (n.front() == '"' || n.front() == '`') && n.back() == n.front()) {
        char q = n.front();
        std::string out;
        for (std::size_t i = 1; i + 1 < n.size(); ++i) {
            out += n[i];
            // A doubled quote gives one quote: "a""b" becomes a"b. The i + 2 bound keeps the
            // closing quote from being read as the second half of a pair.
            if (n[i] == q && i + 2 < n.size() && n[i + 1] == q) ++i;
        }
        return out;
    }
    return n;
}

SelectShape AnalyseSelect(std::string_view sql) {
    SelectShape shape;
    std::string text = TrimSpaces(sql);
    // Trailing semicolons and spaces are peeled off repeatedly, so "T ;; " reads as "T".
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    std::string_view s = text;
    std::vector<Piece> pieces;
    // Empty or unbalanced text keeps the kind NotQuery unless it starts with select or with, in
    // which case it is Other.
    if (!SplitTopLevel(s, pieces) || pieces.empty()) {
        // Unbalanced text: SQLite reports the error when a query is run.
        if (StartsWithNoCase(text, "select") || StartsWithNoCase(text, "with"))
            shape.kind = SelectShape::Other;
        return shape;
    }

    // A single table token other than the word select, as in "[TAB]" or "T", gives TableName with
    // the whole trimmed text as the table.
    if (pieces.size() == 1 && IsTableToken(s, pieces[0]) && !IsKeyword(s, pieces[0], "select")) {
        shape.kind = SelectShape::TableName;
        shape.table = text;
        return shape;
    }
    // A WITH query is marked Other and then returned by the next line, since its first piece is
    // not select.
    if (IsKeyword(s, pieces[0], "with")) shape.kind = SelectShape::Other;
    if (!IsKeyword(s, pieces[0], "select")) return shape;
    shape.kind = SelectShape::Other;

    // Anything beyond one table with WHERE and ORDER BY keeps the statement read-only.
    std::size_t from = 0;
    // Takes the first top-level FROM; a FROM inside a parenthesised subquery sits inside a Group
    // piece and is not seen.
    for (std::size_t i = 1; i < pieces.size() && !from; ++i)
        if (IsKeyword(s, pieces[i], "from")) from = i;
    // from is 0 when there is no FROM and 1 for "select from" with an empty select list.
    if (from < 2) return shape; // no select list, or no FROM
    if (IsKeyword(s, pieces[1], "distinct") || IsKeyword(s, pieces[1], "all")) return shape;
    // The select list must not aggregate rows.
    static const char* const kAggregates[] = {"count", "sum", "avg", "min", "max", "total", "group_concat"};
    // An aggregate name directly followed by a parenthesised group, as in count(*), keeps the
    // statement Other; a column merely named count has no group after it and passes.
    for (std::size_t i = 1; i + 1 < from; ++i)
        for (const char* agg : kAggregates)
            if (IsKeyword(s, pieces[i], agg) && pieces[i + 1].kind == Piece::Group) return shape;

    const std::size_t n = pieces.size();
    // The piece after FROM must be a table token: "from (select ...)" is a Group, and "from a, b"
    // fails below, because ',' is neither WHERE nor ORDER.
    if (from + 1 >= n || !IsTableToken(s, pieces[from + 1])) return shape;
    std::size_t i = from + 2;
    std::size_t where = 0, order = 0;
    if (i < n && IsKeyword(s, pieces[i], "where")) where = i++;
    static const char* const kClauses[] = {"order",  "group", "having", "union", "intersect",
                                           "except", "limit", "offset", "window"};
    if (where) {
        // The condition runs to the first clause keyword, so in "where x = 1 order by y" it stops
        // at order.
        while (i < n) {
            bool clause = false;
            for (const char* word : kClauses)
                clause = clause || IsKeyword(s, pieces[i], word);
            if (clause) break;
            ++i;
        }
        // A WHERE with nothing after it, or followed at once by a clause word, is refused.
        if (i == where + 1) return shape; // empty condition
    }
    if (i < n) {
        // After the table or condition only ORDER BY may follow, with at least one piece after BY;
        // "order by" alone fails the i + 2 check.
        if (!IsKeyword(s, pieces[i], "order") || i + 2 >= n || !IsKeyword(s, pieces[i + 1], "by"))
            return shape;
        order = i;
        // Any clause keyword inside the order list, such as LIMIT, keeps the statement Other.
        for (std::size_t j = order + 2; j < n; ++j)
            for (const char* word : kClauses)
                if (IsKeyword(s, pieces[j], word)) return shape;
    }

    shape.kind = SelectShape::SingleTable;
    // For "select a, b from [T] where x=1", columns is "a, b" (from the piece after SELECT to the
    // piece before FROM), table is "[T]" and where is "x=1".
    shape.columns = Slice(s, pieces[1].begin, pieces[from - 1].end);
    shape.table = Slice(s, pieces[from + 1].begin, pieces[from + 1].end);
    // The condition ends at the piece before ORDER, or at the last piece when there is no ORDER
    // BY.
    if (where) shape.where = Slice(s, pieces[where + 1].begin, pieces[(order ? order : n) - 1].end);
    if (order) shape.orderBy = Slice(s, pieces[order + 2].begin, pieces.back().end);
    return shape;
}

} // namespace platform
