/*
 * Builds and reads the exception's state text: Make raises SQL_ERROR with MakeStateText's text,
 * GetErrorMessage joins it to the error, and GetState reads the SQLSTATE back out of it.
 */
#include "platform/db/DBException.h"

#include "platform/Text.h"

CDBException CDBException::Make(const char* state, std::string error, int native) {
    return CDBException(SQL_ERROR, std::move(error), platform::MakeStateText(state, native));
}

std::string CDBException::GetErrorMessage() const {
    if (m_strStateNativeOrigin.empty()) return m_strError;
    return m_strError + "\n" + m_strStateNativeOrigin;
}

std::string CDBException::GetState() const {
    const std::string prefix = "State:";
    // A state text that is empty or lacks the "State:" prefix gives an empty state.
    if (m_strStateNativeOrigin.compare(0, prefix.size(), prefix) != 0) return {};
    std::size_t end = m_strStateNativeOrigin.find(',', prefix.size());
    // For "State:S0002,Native:1,...", end is 11, so 5 characters from 6 give "S0002"; with no
    // comma the rest is taken.
    return m_strStateNativeOrigin.substr(prefix.size(),
                                         end == std::string::npos ? std::string::npos : end - prefix.size());
}

namespace platform {

std::string MakeStateText(const char* state, int native) {
    return Format("State:%s,Native:%d,Origin:[SQLite]", state, native);
}

} // namespace platform
