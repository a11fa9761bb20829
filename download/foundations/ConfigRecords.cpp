/*
 * Turns the table descriptor into runtime metadata and SQL text. It formats column names and SQL
 * literals, maps each column kind to an ODBC type code, and defines the out-of-line parts of every
 * table's classes. ConfigTableInfos gathers each table's Info() once. BuildDownloadTablesSql walks
 * that list and calls BuildConfigTableSql for each table not marked shared.
 */
#include "download/foundations/ConfigRecords.h"

#include <algorithm>

#include "platform/Text.h"

namespace scarvon {

std::string LoggerChannelColumn(const char* prefix, int channel, const char* suffix) {
    // Only channels 0 to 23 get a tag; any other number is still printed, with an empty tag. So
    // prefix "CH", channel 30 and suffix "X" give "CH30_X".
    const char* tag = channel >= 0 && channel < 24 ? kLoggerChannelTags[channel] : "";
    return platform::Format("%s%02d_%s%s", prefix, channel, tag, suffix);
}

std::string NumberedColumn(const char* prefix, int index, int width) {
    return trelvo::ConfigNumberedColumn(prefix, index, width);
}

short ConfigSqlType(ConfigKind kind) {
    switch (kind) {
    case ConfigKind::Long:
        return SQL_INTEGER;
    case ConfigKind::Byte:
        return SQL_TINYINT;
    case ConfigKind::Bool:
        return SQL_BIT;
    case ConfigKind::Float:
        return SQL_REAL;
    case ConfigKind::Text:
        return SQL_VARCHAR;
    }
    // Reached only for a value outside the five kinds; 0 is not one of the type codes returned
    // above.
    return 0;
}

std::string ConfigSqlLiteral(LONG v) {
    return platform::Format("%d", v);
}
std::string ConfigSqlLiteral(BYTE v) {
    return platform::Format("%u", static_cast<unsigned>(v));
}
std::string ConfigSqlLiteral(float v) {
    // Nine significant digits read back as the same float, so 0.1f is written as 0.100000001.
    return platform::Format("%.9g", static_cast<double>(v));
}
std::string ConfigSqlLiteral(const std::string& v) {
    // Each single quote is doubled and the whole text is wrapped in quotes, so it's becomes
    // 'it''s'.
    std::string out = "'";
    for (char c : v)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

namespace {

// Either spelling marks the counter column.
bool IsCounterName(const std::string& name) {
    return name == "COUNTER" || name == "CONTATORE";
}

} // namespace

// Defines Info, Assign and GetLongColumn for every table; these definitions must appear in exactly
// one file.
FENNO_CONFIG_TABLES(FENNO_CFG_DEFINE_TABLE)

#define FENNO_CFG_LIST_TABLE(P_stem, P_table, P_keyMember, P_findMember, P_findKind, P_shared)               \
    &CStructRec##P_stem::Info(),

const std::vector<const ConfigTableInfo*>& ConfigTableInfos() {
    // Built on the first call and kept. It holds each table's Info() in descriptor order; the
    // trailing comma each entry leaves is allowed in a braced list.
    static const std::vector<const ConfigTableInfo*> tables = {FENNO_CONFIG_TABLES(FENNO_CFG_LIST_TABLE)};
    return tables;
}

std::string BuildConfigTableSql(const ConfigTableInfo& info) {
    // Names are padded to the longest name plus one space so the types line up. With COUNTER and
    // ID, ID gets six spaces.
    std::size_t width = 0;
    for (const std::string& name : info.names)
        width = std::max(width, name.size());
    std::string sql = "CREATE TABLE " + info.table + " (\n";
    for (std::size_t i = 0; i < info.names.size(); ++i) {
        const std::string& name = info.names[i];
        std::string line = "    " + name + std::string(width - name.size() + 1, ' ');
        // Only a counter in the first column becomes the autoincrement key; a counter name
        // elsewhere is typed by its kind.
        if (i == 0 && IsCounterName(name)) {
            line += "INTEGER PRIMARY KEY AUTOINCREMENT";
        } else {
            switch (info.kinds[i]) {
            case ConfigKind::Long:
                line += "INTEGER NOT NULL DEFAULT " + info.defaults[i];
                break;
            case ConfigKind::Byte:
                line += "INTEGER NOT NULL DEFAULT " + info.defaults[i] + " CHECK (" + name +
                        " BETWEEN 0 AND 255)";
                break;
            case ConfigKind::Bool:
                line += "INTEGER NOT NULL DEFAULT " + info.defaults[i] + " CHECK (" + name + " IN (0, 1))";
                break;
            case ConfigKind::Float:
                line += "REAL NOT NULL DEFAULT " + info.defaults[i];
                break;
            case ConfigKind::Text:
                line += "TEXT NOT NULL DEFAULT " + info.defaults[i];
                break;
            }
        }
        sql += line + (i + 1 < info.names.size() ? ",\n" : "\n");
    }
    sql += ");\n";
    // The map key is unique unless it is the counter; a set is one row per id.
    if (!(info.keyColumn == info.firstColumn && IsCounterName(info.keyColumn)))
        sql += "CREATE UNIQUE INDEX IX_" + info.table + "_" + info.keyColumn + " ON " + info.table + " (" +
               info.keyColumn + ");\n";
    // No second index is made when the look-up column is the key. findKind 2 makes the index
    // unique and 1 makes a plain one.
    if (info.findKind != 0 && info.findColumn != info.keyColumn)
        sql += std::string(info.findKind == 2 ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IX_" +
               info.table + "_" + info.findColumn + " ON " + info.table + " (" + info.findColumn + ");\n";
    return sql;
}

std::string BuildDownloadTablesSql() {
    std::string sql = "-- The download program's tables of the configuration database: logger types\n"
                      "-- and their default channels, display and speed-display defaults, sensor sets\n"
                      "-- per channel, displays, ECUs, expansion modules, physical quantities and\n"
                      "-- vehicle types. Both programs only read this database.\n"
                      "--\n"
                      "-- This file is made from the table descriptor of the download foundations\n"
                      "-- (download/foundations/ConfigTables.h); a test there checks that the two agree.\n"
                      "-- Column types: counter INTEGER PRIMARY KEY AUTOINCREMENT; long INTEGER; byte\n"
                      "-- INTEGER 0..255; yes/no INTEGER 0/1; single REAL; text TEXT. A column's\n"
                      "-- default is the value a new record of the table starts with.\n";
    for (const ConfigTableInfo* info : ConfigTableInfos()) {
        // Shared tables are left out; each remaining table follows a blank line.
        if (info->shared) continue;
        sql += "\n" + BuildConfigTableSql(*info);
    }
    return sql;
}

} // namespace scarvon
