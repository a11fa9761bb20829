#pragma once
// CDBException: what the database layer throws when SQLite refuses a statement,
// a connection cannot be made or a record set is used out of order.
//   m_nRetCode              ODBC-style return code (SQL_ERROR for failures)
//   m_strError              the driver's error text
//   m_strStateNativeOrigin  "State:<SQLSTATE>,Native:<code>,Origin:[SQLite]"
// States: S0002 missing table, S0022 missing column, 23000 constraint,
// HYT00 busy, 08001 cannot open, 08003 not connected, 24000 cursor state,
// HY010 call out of sequence, 22003 value out of range, 22018 bad conversion,
// 42000 syntax, HY001 out of memory, HY000 anything else.
#include <exception>
#include <string>

#include "platform/db/SqlTypes.h"

class CDBException : public std::exception {
public:
    CDBException(RETCODE retCode, std::string error, std::string stateNativeOrigin)
        : m_nRetCode(retCode), m_strError(std::move(error)),
          m_strStateNativeOrigin(std::move(stateNativeOrigin)) {}

    // A failure raised by the layer itself (SQL_ERROR with the given state).
    static CDBException Make(const char* state, std::string error, int native = 0);

    const char* what() const noexcept override { return m_strError.c_str(); }
    // The error text followed by the state text on its own line.
    std::string GetErrorMessage() const;
    // The SQLSTATE part of the state text ("S0002"), empty when there is none.
    std::string GetState() const;

    RETCODE m_nRetCode;
    std::string m_strError;
    std::string m_strStateNativeOrigin;
};

namespace platform {

// "State:S0002,Native:1,Origin:[SQLite]"
std::string MakeStateText(const char* state, int native);

} // namespace platform
