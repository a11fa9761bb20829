/*
 * Parses "KEY=value" connect strings into an ordered list of pairs and braces values so they can
 * be written back safely. It also finds the database file a connect string names.
 * ResolveDatabasePath parses once, then looks up keys without regard to case in the order DBQ,
 * DATABASE, FileDSN. Relative names are joined onto DefaultDir.
 */
#include "platform/db/ConnectString.h"

#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/db/FileDsn.h"

namespace platform {

namespace {

bool IsAbsolute(std::string_view path) {
    // A path counts as absolute only when its first character is a separator.
    return !path.empty() && IsSeparator(path.front());
}

std::string JoinIfRelative(const std::string& folder, const std::string& path) {
    // With no DefaultDir, the path is returned as given with its separators normalised.
    if (folder.empty() || IsAbsolute(path)) return NormalizeSeparators(path);
    return NormalizeSeparators(JoinPath(folder, path));
}

} // namespace

ConnectAttributes ParseConnectString(std::string_view connect) {
    ConnectAttributes out;
    std::size_t i = 0;
    const std::size_t n = connect.size();
    while (i < n) {
        std::size_t eq = i;
        while (eq < n && connect[eq] != '=' && connect[eq] != ';')
            ++eq;
        // A part without '=' is skipped up to its ';'. At the end of the text, i becomes n+1 and
        // the loop ends.
        if (eq >= n || connect[eq] == ';') {
            i = eq + 1; // a part without '=' ("ODBC")
            continue;
        }
        std::string key = TrimSpaces(connect.substr(i, eq - i));
        std::size_t v = eq + 1;
        while (v < n && (connect[v] == ' ' || connect[v] == '\t'))
            ++v;
        std::string value;
        // Braced value example: "PWD={a}}b;c}" yields a}b;c. An unclosed brace takes the rest of
        // the string.
        if (v < n && connect[v] == '{') {
            std::size_t j = v + 1;
            for (; j < n; ++j) {
                if (connect[j] == '}') {
                    if (j + 1 < n && connect[j + 1] == '}') {
                        value += '}';
                        ++j;
                        continue;
                    }
                    break;
                }
                value += connect[j];
            }
            // Skip to the next separator after the closing brace.
            while (j < n && connect[j] != ';')
                ++j;
            // Any text between the closing brace and the next ';' is dropped, so "{x}y;" gives x.
            i = j + 1;
        } else {
            std::size_t end = connect.find(';', v);
            if (end == std::string_view::npos) end = n;
            value = TrimSpaces(connect.substr(v, end - v));
            i = end + 1;
        }
        // Pairs with an empty key ("=x") are dropped. Duplicate keys are kept in order, and
        // FindConnectValue returns the first.
        if (!key.empty()) out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

std::string ConnectValue(std::string_view value) {
    // A value passes through unbraced only when it has no ';', '{' or '}' and no blanks or tabs at
    // either end, since the parser would trim those.
    if (value.find_first_of(";{}") == std::string_view::npos && TrimSpaces(value) == value)
        return std::string(value);
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        // Example: "a}b" becomes "{a}}b}", which ParseConnectString reads back as a}b.
        if (c == '}') braced += '}';
    }
    return braced + "}";
}

std::string FindConnectValue(const ConnectAttributes& attributes, std::string_view key) {
    for (const auto& [k, v] : attributes)
        if (EqualsNoCase(k, key)) return v;
    return {};
}

std::string ResolveDatabasePath(std::string_view connect) {
    ConnectAttributes attrs = ParseConnectString(connect);
    std::string dbq = FindConnectValue(attrs, "DBQ");
    // DBQ takes precedence and is never joined to DefaultDir.
    if (!dbq.empty()) return NormalizeSeparators(dbq);
    std::string defaultDir = FindConnectValue(attrs, "DefaultDir");
    std::string database = FindConnectValue(attrs, "DATABASE");
    if (!database.empty()) return JoinIfRelative(defaultDir, database);
    std::string fileDsn = FindConnectValue(attrs, "FileDSN");
    if (!fileDsn.empty()) return ReadFileDsn(JoinIfRelative(defaultDir, fileDsn));
    return {};
}

} // namespace platform
