/*
 * Builds three members of a record set from one column list. The list macro
 * FENNO_SHARED_COLUMNS_<stem> is expanded three times with different per-entry macros: C for a
 * single column, A for a numbered group, and a third slot that always expands to nothing. Because
 * each expansion walks the same list, the members, ColumnNames() and ExchangeColumns come out in
 * the same order, and name i matches the i-th exchanged field.
 */
#pragma once
// The bound columns of the configuration record sets, made from the shared
// descriptor (suite/ConfigDatabaseSchema.h): inside a record
// set's class, FENNO_CONFIG_RECORDSET_COLUMNS(stem) declares a member m_NAME
// (a std::array for a numbered group) for every column the analysis program
// reads, ColumnNames() (their names, in order) and ExchangeColumns (their
// field exchange). Columns marked DownloadOnly and columns the records do not
// hold are left out.
#include <array>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/db/FieldExchange.h"
#include "suite/ConfigDatabaseSchema.h"

// The column kind token is pasted onto FENNO_RS_TYPE_ to give the member type.
#define FENNO_RS_TYPE_Long LONG
#define FENNO_RS_TYPE_Byte BYTE
#define FENNO_RS_TYPE_Bool BOOL
#define FENNO_RS_TYPE_Float float
#define FENNO_RS_TYPE_Text std::string

#define FENNO_RS_RFX_Long(pFX, name, member) RFX_Long(pFX, name, member)
#define FENNO_RS_RFX_Byte(pFX, name, member) RFX_Byte(pFX, name, member)
#define FENNO_RS_RFX_Bool(pFX, name, member) RFX_Bool(pFX, name, member)
// Float columns go through RFX_Single. Text columns are bound with a limit of 255 as SQL_VARCHAR.
#define FENNO_RS_RFX_Float(pFX, name, member) RFX_Single(pFX, name, member)
#define FENNO_RS_RFX_Text(pFX, name, member) RFX_Text(pFX, name, member, 255, SQL_VARCHAR)

// Swallows every entry passed to the third slot of the list.
#define FENNO_RS_SKIP(...)

// C entries: the sixth argument, when given, is DownloadOnly.
#define FENNO_RS_MEMBER_C(kind, name, start, sqlDefault, check, ...)                                         \
    FENNO_RS_MEMBER_C_##__VA_ARGS__(kind, name)
// With no sixth argument __VA_ARGS__ is empty, so the paste picks the _ variant. With DownloadOnly
// the paste picks the variant that expands to nothing.
#define FENNO_RS_MEMBER_C_(kind, name) FENNO_RS_TYPE_##kind m_##name{};
#define FENNO_RS_MEMBER_C_DownloadOnly(kind, name)
// A numbered group becomes one std::array of columns elements, all value-initialised.
#define FENNO_RS_MEMBER_A(kind, member, places, columns, start, nameExpr, count, ...)                        \
    std::array<FENNO_RS_TYPE_##kind, columns> m_##member{};

#define FENNO_RS_NAME_C(kind, name, start, sqlDefault, check, ...) FENNO_RS_NAME_C_##__VA_ARGS__(name)
#define FENNO_RS_NAME_C_(name) names.push_back(#name);
#define FENNO_RS_NAME_C_DownloadOnly(name)
// nameExpr is expanded inside the loop, so it can use i to build the i-th name of the group.
#define FENNO_RS_NAME_A(kind, member, places, columns, start, nameExpr, count, ...)                          \
    for (int i = 0; i < (columns); ++i)                                                                      \
        names.push_back(nameExpr);

#define FENNO_RS_FX_C(kind, name, start, sqlDefault, check, ...) FENNO_RS_FX_C_##__VA_ARGS__(kind, name)
// The brackets join the name by string-literal concatenation.
#define FENNO_RS_FX_C_(kind, name) FENNO_RS_RFX_##kind(pFX, "[" #name "]", m_##name);
#define FENNO_RS_FX_C_DownloadOnly(kind, name)
// The bracketed names are built once per group and held in a function-local static. The c_str
// pointers passed to the exchange therefore stay valid across calls.
#define FENNO_RS_FX_A(kind, member, places, columns, start, nameExpr, count, ...)                            \
    {                                                                                                        \
        static const std::array<std::string, columns> bracketed = [] {                                       \
            std::array<std::string, columns> out;                                                            \
            for (int i = 0; i < (columns); ++i)                                                              \
                out[static_cast<std::size_t>(i)] = "[" + (nameExpr) + "]";                                   \
            return out;                                                                                      \
        }();                                                                                                 \
        for (std::size_t i = 0; i < (columns); ++i)                                                          \
            FENNO_RS_RFX_##kind(pFX, bracketed[i].c_str(), m_##member[i]);                                   \
    }

// The list's entries end with their own semicolons, so the ColumnNames declaration can follow the
// member expansion directly.
#define FENNO_CONFIG_RECORDSET_COLUMNS(stem)                                                                 \
    FENNO_SHARED_COLUMNS_##stem(FENNO_RS_MEMBER_C, FENNO_RS_MEMBER_A,                                        \
                                FENNO_RS_SKIP) static std::vector<std::string>                               \
    ColumnNames() {                                                                                          \
        std::vector<std::string> names;                                                                      \
        FENNO_SHARED_COLUMNS_##stem(FENNO_RS_NAME_C, FENNO_RS_NAME_A, FENNO_RS_SKIP) return names;           \
    }                                                                                                        \
    void ExchangeColumns(CFieldExchange* pFX) {                                                              \
        FENNO_SHARED_COLUMNS_##stem(FENNO_RS_FX_C, FENNO_RS_FX_A, FENNO_RS_SKIP)                             \
    }
