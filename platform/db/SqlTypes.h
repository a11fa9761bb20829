#pragma once
// The ODBC-style codes the database layer reports with: return codes, SQL data
// type codes of the column catalogue, nullability, and the record-set default
// open type marker. Values are those callers format and compare.
#include "platform/WinTypes.h"

using RETCODE = short;

constexpr RETCODE SQL_SUCCESS = 0;
constexpr RETCODE SQL_SUCCESS_WITH_INFO = 1;
constexpr RETCODE SQL_NO_DATA = 100;
constexpr RETCODE SQL_ERROR = -1;
constexpr RETCODE SQL_INVALID_HANDLE = -2;

// SQL data type codes.
constexpr short SQL_UNKNOWN_TYPE = 0;
constexpr short SQL_CHAR = 1;
constexpr short SQL_NUMERIC = 2;
constexpr short SQL_DECIMAL = 3;
constexpr short SQL_INTEGER = 4;
constexpr short SQL_SMALLINT = 5;
constexpr short SQL_FLOAT = 6;
constexpr short SQL_REAL = 7;
constexpr short SQL_DOUBLE = 8;
constexpr short SQL_VARCHAR = 12;
constexpr short SQL_TYPE_DATE = 91;
constexpr short SQL_TYPE_TIMESTAMP = 93;
constexpr short SQL_LONGVARCHAR = -1;
constexpr short SQL_BINARY = -2;
constexpr short SQL_VARBINARY = -3;
constexpr short SQL_LONGVARBINARY = -4;
constexpr short SQL_BIGINT = -5;
constexpr short SQL_TINYINT = -6;
constexpr short SQL_BIT = -7;

// Nullability in the column catalogue.
constexpr short SQL_NO_NULLS = 0;
constexpr short SQL_NULLABLE = 1;

// CRecordset::Open with this type uses the record set's m_nDefaultType.
constexpr UINT AFX_DB_USE_DEFAULT_TYPE = 0xFFFFFFFFu;
