/*
 * Declares the table metadata, the column kinds with their SQL mappings, and the macros that
 * expand each table's column list into its classes. A record's VisitColumns walks its columns in
 * descriptor order, passing a kind tag and a running index. That same walk binds the columns,
 * fills the kinds, types and default literals in Info, and serves GetLongColumn. ColumnNames
 * expands the same column list, so names, kinds and members line up by index. Info is built once
 * per table, and its vectors back the pointers the column list holds.
 */
#pragma once
// The four classes of every configuration table, made from the descriptor
// in ConfigTables.h: the value record CStructRec<stem> (members named after
// the columns, with their starting values), the column list
// CFieldRec<stem>, the record set CRec<stem> and the map
// XMapStructRec<stem>. For LOGGERS: CStructRecLoggersTab,
// CFieldRecLoggersTab, CRecLoggersTab, XMapStructRecLoggersTab.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "download/foundations/ConfigTables.h"
#include "download/foundations/FieldRec.h"
#include "download/foundations/RecGeneric.h"
#include "download/foundations/StructRec.h"
#include "download/foundations/XMapStructRec.h"
#include "platform/WinTypes.h"
#include "platform/db/FieldExchange.h"

namespace scarvon {

// The kind picks the member type through the ConfigType_ aliases, plus an SQL type code, a DDL
// type and check, and an RFX binder.
enum class ConfigKind { Long, Byte, Bool, Float, Text };

using ConfigType_Long = LONG;
using ConfigType_Byte = BYTE;
using ConfigType_Bool = BOOL;
using ConfigType_Float = float;
using ConfigType_Text = std::string;

// A value as an SQL literal (texts quoted, quotes doubled).
std::string ConfigSqlLiteral(LONG v);
// Bytes print as unsigned numbers, and floats keep nine significant digits.
std::string ConfigSqlLiteral(BYTE v);
std::string ConfigSqlLiteral(float v);
std::string ConfigSqlLiteral(const std::string& v);

// The SQL type code of each kind: 4 integer, -6 tinyint, -7 bit, 7 real, 12 varchar.
short ConfigSqlType(ConfigKind kind);

// One table as the descriptor gives it, with the values a new record starts with.
struct ConfigTableInfo {
    std::string table;
    std::string structName;    // "CStructRecLoggersTab"
    std::string recordsetName; // "CRecLoggersTab"
    // Column names in column order. Types, kinds and defaults share its index, so the four vectors
    // always have the same length.
    std::vector<std::string> names;
    std::vector<short> types;
    std::vector<ConfigKind> kinds;
    std::vector<std::string> defaults; // as SQL literals
    // Always names.front(); the column list receives a pointer to this string.
    std::string firstColumn;           // the column list's key name
    // The key member expression's text as written in the descriptor; BuildConfigTableSql uses it
    // as a column name in the index.
    std::string keyColumn;             // the column the map keys on
    std::string findColumn;            // the look-up column ("" without FindFirst)
    // A look-up index is added only when the look-up column differs from the key column.
    int findKind = 0;                  // 0 none, 1 values may repeat, 2 one row per value
    // Set for tables the download program does not add to the database; BuildDownloadTablesSql
    // skips them.
    bool shared = false;
};

// Every table, in the order the configuration database loads them.
const std::vector<const ConfigTableInfo*>& ConfigTableInfos();
// The SQL that creates one table (and the unique indexes its key and
// look-up columns have), in the form the shipped SQL files carry.
std::string BuildConfigTableSql(const ConfigTableInfo& info);
// The SQL of every table the download program adds to the shipped database
// (the tables not marked shared), with its heading comment.
std::string BuildDownloadTablesSql();

// Gives array members whose every place starts at the same descriptor default.
template <class T, std::size_t N> constexpr std::array<T, N> FilledArray(const T& value) {
    std::array<T, N> a{};
    a.fill(value);
    return a;
}

// Carries the kind as a type, so visitors read it with decltype and branch with if constexpr at
// compile time.
template <ConfigKind K> using ConfigKindTag = std::integral_constant<ConfigKind, K>;

// Binds a record's columns in descriptor order.
template <class Rec> void ExchangeConfigColumns(CFieldExchange* pFX, Rec& row) {
    // Every column is marked as an output column before any binder runs.
    pFX->SetFieldType(CFieldExchange::outputColumn);
    const ConfigTableInfo& info = Rec::Info();
    Rec::VisitColumns(row, [&](auto kind, int index, auto& member) {
        // The running visit index pairs each member with the name at the same position in
        // Info().names.
        const char* name = info.names[static_cast<std::size_t>(index)].c_str();
        constexpr ConfigKind k = decltype(kind)::value;
        // Kinds are resolved at compile time, so each member only meets the binder for its own
        // type. Text is bound with a 255-character limit as SQL_VARCHAR.
        if constexpr (k == ConfigKind::Long)
            RFX_Long(pFX, name, member);
        else if constexpr (k == ConfigKind::Byte)
            RFX_Byte(pFX, name, member);
        else if constexpr (k == ConfigKind::Bool)
            RFX_Bool(pFX, name, member);
        else if constexpr (k == ConfigKind::Float)
            RFX_Single(pFX, name, member);
        else
            RFX_Text(pFX, name, member, 255, SQL_VARCHAR, 0);
    });
}

// Members and visits, one line per descriptor entry (the shared tables'
// entries carry their SQL default and check too, which the records ignore).
#define FENNO_CFG_NOT_HELD(...)
// A scalar column is one member, starting at the descriptor default.
#define FENNO_CFG_MEMBER_C(kind, name, def, ...) ConfigType_##kind name = def;
// An array column is places members, all starting at def, plus a LONG member named by count that
// starts at places.
#define FENNO_CFG_MEMBER_A(kind, name, places, columns, def, nameExpr, count, ...)                                \
    std::array<ConfigType_##kind, places> name = FilledArray<ConfigType_##kind, places>(def);                \
    LONG count = places;
// Each visit takes the next index, so indexes run from 0 across scalars and array elements alike.
#define FENNO_CFG_VISIT_C(kind, name, def, ...) v(ConfigKindTag<ConfigKind::kind>{}, index++, r.name);
// Only the first columns elements are columns, and the static_assert keeps that count within the
// array. With places 8 and columns 6, elements 6 and 7 are held but never bound or named.
#define FENNO_CFG_VISIT_A(kind, name, places, columns, def, nameExpr, count, ...)                                 \
    static_assert((columns) <= (places));                                                                    \
    for (int i = 0; i < (columns); ++i)                                                                      \
        v(ConfigKindTag<ConfigKind::kind>{}, index++, r.name[static_cast<std::size_t>(i)]);
// The member's own name, stringized, is the column name.
#define FENNO_CFG_NAME_C(kind, name, def, ...) names.push_back(#name);
// nameExpr is evaluated once per element with i in scope, so each element can get its own name.
#define FENNO_CFG_NAME_A(kind, name, places, columns, def, nameExpr, count, ...)                                  \
    for (int i = 0; i < (columns); ++i)                                                                      \
        names.push_back(nameExpr);

// GetKey and FindColumn cast the named member expressions to LONG, and kHasFindFirst is true for
// any findKind but 0. CFieldRec gets pointers into the Info() vectors, which live as long as the
// program because Info keeps them in a function-local static. The record set points its base at
// its own m_row and m_fields, both already built when the constructor body runs. CopyStructRec
// does nothing if either pointer is null and goes through Assign.
#define FENNO_CFG_DECLARE_TABLE(P_stem, P_table, P_keyMember, P_findMember, P_findKind, P_shared)            \
    class CStructRec##P_stem : public CStructRec {                                                           \
    public:                                                                                                  \
        static constexpr const char* kTableName = P_table;                                                   \
        static constexpr bool kHasFindFirst = (P_findKind) != 0;                                             \
        CStructRec##P_stem() = default;                                                                      \
        CStructRec##P_stem(const CStructRec##P_stem&) = default;                                             \
        CStructRec##P_stem& operator=(const CStructRec##P_stem&) = default;                                  \
        bool Assign(const CStructRec& other) override;                                                       \
        LONG GetKey() const override { return static_cast<LONG>(P_keyMember); }                              \
        LONG GetLongColumn(int index) const override;                                                        \
        /* The value FindFirst of the table's map compares. */                                               \
        LONG FindColumn() const { return static_cast<LONG>(P_findMember); }                                  \
        /* Copies this record into the caller's record; gives that record. */                                \
        CStructRec##P_stem* CloneInto(CStructRec##P_stem& target) const {                                    \
            target = *this;                                                                                  \
            return &target;                                                                                  \
        }                                                                                                    \
        /* v(kind tag, column index, member) for every column, in order. */                                  \
        template <class RecT, class V> static void VisitColumns(RecT& r, V&& v) {                            \
            int index = 0;                                                                                   \
            FENNO_CFG_COLUMNS_##P_stem(FENNO_CFG_VISIT_C, FENNO_CFG_VISIT_A)(void) index;                    \
        }                                                                                                    \
        static std::vector<std::string> ColumnNames() {                                                      \
            std::vector<std::string> names;                                                                  \
            FENNO_CFG_COLUMNS_##P_stem(FENNO_CFG_NAME_C, FENNO_CFG_NAME_A) return names;                     \
        }                                                                                                    \
        static const ConfigTableInfo& Info();                                                                \
        FENNO_CFG_COLUMNS_##P_stem(FENNO_CFG_MEMBER_C, FENNO_CFG_MEMBER_A)                                   \
    };                                                                                                       \
    class CFieldRec##P_stem : public CFieldRec {                                                             \
    public:                                                                                                  \
        CFieldRec##P_stem()                                                                                  \
            : CFieldRec(static_cast<int>(CStructRec##P_stem::Info().names.size()),                           \
                        CStructRec##P_stem::Info().names.data(), CStructRec##P_stem::Info().types.data(),    \
                        &CStructRec##P_stem::Info().firstColumn) {}                                          \
    };                                                                                                       \
    class CRec##P_stem : public CRecGeneric {                                                                \
    public:                                                                                                  \
        explicit CRec##P_stem(CDatabase* db) : CRecGeneric(db, P_table, "CRec" #P_stem) {                    \
            SetStructRec(&m_row);                                                                            \
            SetFieldRec(&m_fields);                                                                          \
        }                                                                                                    \
        void DoFieldExchange(CFieldExchange* pFX) override { ExchangeConfigColumns(pFX, m_row); }            \
        CStructRec* NewStructRec() override { return new CStructRec##P_stem; }                               \
        void CopyStructRec(CStructRec* destination, const CStructRec* source) override {                     \
            if (destination && source) destination->Assign(*source);                                         \
        }                                                                                                    \
        CStructRec##P_stem m_row;                                                                            \
        CFieldRec##P_stem m_fields;                                                                          \
    };                                                                                                       \
    class XMapStructRec##P_stem : public XMapStructRecOf<CStructRec##P_stem> {                               \
    public:                                                                                                  \
        ~XMapStructRec##P_stem() override = default;                                                         \
    };

// The out-of-line parts of a table's classes; each table is defined in one file.
#define FENNO_CFG_DEFINE_TABLE(P_stem, P_table, P_keyMember, P_findMember, P_findKind, P_shared)             \
    const ConfigTableInfo& CStructRec##P_stem::Info() {                                                      \
        static const ConfigTableInfo info = [] {                                                             \
            ConfigTableInfo t;                                                                               \
            t.table = P_table;                                                                               \
            t.structName = "CStructRec" #P_stem;                                                             \
            t.recordsetName = "CRec" #P_stem;                                                                \
            t.names = ColumnNames();                                                                         \
            const CStructRec##P_stem defaults;                                                               \
            VisitColumns(defaults, [&](auto kind, int, const auto& member) {                                 \
                constexpr ConfigKind k = decltype(kind)::value;                                              \
                t.kinds.push_back(k);                                                                        \
                t.types.push_back(ConfigSqlType(k));                                                         \
                t.defaults.push_back(ConfigSqlLiteral(member));                                              \
            });                                                                                              \
            t.firstColumn = t.names.front();                                                                 \
            t.keyColumn = #P_keyMember;                                                                      \
            t.findKind = P_findKind;                                                                         \
            t.findColumn = (P_findKind) != 0 ? #P_findMember : "";                                           \
            t.shared = (P_shared) != 0;                                                                      \
            return t;                                                                                        \
        }();                                                                                                 \
        return info;                                                                                         \
    }                                                                                                        \
    bool CStructRec##P_stem::Assign(const CStructRec& other) {                                               \
        const auto* source = dynamic_cast<const CStructRec##P_stem*>(&other);                                \
        if (!source) return false;                                                                           \
        if (source != this) *this = *source;                                                                 \
        return true;                                                                                         \
    }                                                                                                        \
    LONG CStructRec##P_stem::GetLongColumn(int index) const {                                                \
        LONG result = -1;                                                                                    \
        VisitColumns(*this, [&](auto kind, int i, const auto& member) {                                      \
            constexpr ConfigKind k = decltype(kind)::value;                                                  \
            if constexpr (k == ConfigKind::Long || k == ConfigKind::Byte || k == ConfigKind::Bool) {         \
                if (i == index) result = static_cast<LONG>(member);                                          \
            }                                                                                                \
        });                                                                                                  \
        return result;                                                                                       \
    }

// Declares every table's classes in descriptor order. Info takes its defaults from a default-built
// record, so a column's SQL default is its member initializer. Assign returns false and leaves the
// target unchanged for a record of another table, and it skips copying onto itself. GetLongColumn
// gives -1 for an index past the last column or for a float or text column, so a stored -1 reads
// the same.
FENNO_CONFIG_TABLES(FENNO_CFG_DECLARE_TABLE)

} // namespace scarvon
