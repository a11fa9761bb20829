#pragma once
// Field exchange: a record set's DoFieldExchange calls one RFX_ function per
// bound member, in column order, under the column's name ("[CODICE_PROVA]" or
// "CODICE_PROVA"). The record set runs DoFieldExchange to learn the columns,
// to load a row into the members, to collect the members' values for a write
// and to clear them for a new row.
//
// Reading: NULL gives 0 / empty text; a value that does not fit the member's
// type throws CDBException (22003 out of range, 22018 not a number).
// Writing: integers and dates as INTEGER, yes/no as 0/1, single and double as
// REAL, text as TEXT.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/db/DBVariant.h"
#include "platform/db/SqlTypes.h"

class CRecordset;

class CFieldExchange {
public:
    enum FieldType { noFieldType = -1, outputColumn = 0, param = 1 };

    // What a pass over DoFieldExchange does.
    enum Operation {
        Collect,    // record names and current values (columns and parameters)
        Load,       // copy the current row's values into the members
        SetDefault, // set the members to 0 / empty text (a new row)
    };

    // The kinds of member the RFX_ functions bind.
    enum FieldKind { kLong, kInt, kByte, kBool, kSingle, kDouble, kText, kDate };

    // Members exchanged after this are columns (outputColumn) or values of the
    // '?' parameters of the filter (param), in order.
    void SetFieldType(UINT fieldType) { m_fieldType = static_cast<int>(fieldType); }

    // Called by the RFX_ functions.
    void Exchange(const char* name, FieldKind kind, void* member, int maxLength);

    Operation GetOperation() const { return m_operation; }

private:
    friend class CRecordset;
    explicit CFieldExchange(Operation op) : m_operation(op) {}

    Operation m_operation;
    int m_fieldType = outputColumn;
    // Collect
    std::vector<std::string> m_names;
    std::vector<CDBVariant> m_values;
    std::vector<CDBVariant> m_params;
    // Load
    const std::vector<CDBVariant>* m_row = nullptr;
    std::size_t m_column = 0;
};

void RFX_Long(CFieldExchange* pFX, const char* szName, LONG& value);
void RFX_Int(CFieldExchange* pFX, const char* szName, SHORT& value);
void RFX_Byte(CFieldExchange* pFX, const char* szName, BYTE& value);
void RFX_Bool(CFieldExchange* pFX, const char* szName, BOOL& value);
void RFX_Single(CFieldExchange* pFX, const char* szName, float& value);
void RFX_Double(CFieldExchange* pFX, const char* szName, double& value);
// Reading keeps at most nMaxLength bytes (never splitting a UTF-8 sequence);
// writing stores the whole text. nColumnType and nScale are accepted for the
// callers' sake and do not change what is stored.
void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength = 255,
              int nColumnType = SQL_VARCHAR, short nScale = 0);
// Date and time as seconds since 1970-01-01 00:00 UTC.
void RFX_Date(CFieldExchange* pFX, const char* szName, std::int64_t& value);
