#pragma once
// CDBVariant: one value as it travels to or from SQLite: NULL, a 64-bit
// integer, a double, a text or bytes. Used for bound parameters
// (CRecordset::m_filterParams, CDatabase::ExecuteSQL) and for row values.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CDBVariant {
public:
    enum Type { DBVT_NULL = 0, DBVT_LONG, DBVT_DOUBLE, DBVT_STRING, DBVT_BINARY };

    CDBVariant() = default;
    template <std::integral T> CDBVariant(T v) : m_value(static_cast<std::int64_t>(v)) {}
    template <std::floating_point T> CDBVariant(T v) : m_value(static_cast<double>(v)) {}
    // A null pointer gives NULL.
    CDBVariant(const char* text) {
        if (text) m_value = std::string(text);
    }
    CDBVariant(std::string text) : m_value(std::move(text)) {}
    CDBVariant(std::string_view text) : m_value(std::string(text)) {}
    CDBVariant(std::vector<unsigned char> bytes) : m_value(std::move(bytes)) {}

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsNull() const { return GetType() == DBVT_NULL; }

    // The stored value; only valid for the matching type.
    std::int64_t GetInt64() const { return std::get<std::int64_t>(m_value); }
    double GetDouble() const { return std::get<double>(m_value); }
    const std::string& GetString() const { return std::get<std::string>(m_value); }
    const std::vector<unsigned char>& GetBinary() const {
        return std::get<std::vector<unsigned char>>(m_value);
    }

    // Same type and same value (two NULLs are equal here).
    bool operator==(const CDBVariant& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, std::vector<unsigned char>> m_value;
};
