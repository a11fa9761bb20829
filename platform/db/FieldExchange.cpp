/*
 * Converts values between a record set's bound members and CDBVariant cells for one pass of field
 * exchange. The RFX_ wrappers tag each member with its kind and hand it to Exchange, which acts on
 * the operation fixed at construction. Collect appends each value to the column or parameter list.
 * Load converts the next cell of m_row into the member. SetDefault zeroes or empties column
 * members. The helpers in the unnamed namespace do the read conversions and throw CDBException
 * with an SQLSTATE when a value does not fit. Load advances one cell per column member, so the
 * RFX_ calls must come in the row's column order.
 */
#include "platform/db/FieldExchange.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Text.h"
#include "platform/db/DBException.h"

namespace {

// The message is prefixed with the column name so the error shows which binding failed; state is
// the SQLSTATE the caller passes.
[[noreturn]] void ThrowConversion(const char* state, const char* name, const char* what) {
    throw CDBException::Make(state, platform::Format("Column %s: %s", name, what));
}

// A text holding a number (blanks around it allowed), as SQLite would store it.
bool ParseNumber(const std::string& text, CDBVariant& out) {
    // Surrounding blanks are dropped first, so " 12 " parses as 12, and blank text is no number at
    // all.
    std::string t = platform::TrimSpaces(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // The integer is tried first so "42" stays DBVT_LONG with full 64-bit precision; errno reports
    // overflow, so "99999999999999999999" sets ERANGE and falls through to strtod.
    long long i = std::strtoll(t.c_str(), &end, 10);
    // The whole text must be consumed, so "1.5" or "12abc" are not integers here.
    if (errno == 0 && end && *end == '\0') {
        out = CDBVariant(static_cast<std::int64_t>(i));
        return true;
    }
    // "1.5" and "1e3" become doubles here; isfinite rejects "inf", "nan" and text that overflows
    // to infinity.
    double d = std::strtod(t.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(d)) {
        out = CDBVariant(d);
        return true;
    }
    return false;
}

// The value as a whole number within [lo, hi]; NULL gives 0.
std::int64_t ToInteger(const CDBVariant& v, const char* name, std::int64_t lo, std::int64_t hi) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_NULL:
        return 0;
    case CDBVariant::DBVT_LONG: {
        std::int64_t i = v.GetInt64();
        if (i < lo || i > hi) ThrowConversion("22003", name, "numeric value out of range");
        return i;
    }
    case CDBVariant::DBVT_DOUBLE: {
        // Fractions are cut toward zero before the range check, so 2.9 gives 2 and -2.9 gives -2.
        double d = std::trunc(v.GetDouble());
        // Written as a negated conjunction so a NaN, which fails every comparison, is also
        // reported as out of range.
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)))
            ThrowConversion("22003", name, "numeric value out of range");
        return static_cast<std::int64_t>(d);
    }
    case CDBVariant::DBVT_STRING: {
        CDBVariant number;
        // Text is parsed and then range-checked through the recursive call, so "300" read into a
        // byte fails with 22003 while "abc" fails with 22018.
        if (!ParseNumber(v.GetString(), number))
            ThrowConversion("22018", name, "invalid character value for cast");
        return ToInteger(number, name, lo, hi);
    }
    default:
        ThrowConversion("07006", name, "binary data cannot be read as a number");
    }
}

// Follows the same dispatch as ToInteger but applies no range check; integers above 2^53 lose
// precision in the cast.
double ToDouble(const CDBVariant& v, const char* name) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_NULL:
        return 0.0;
    case CDBVariant::DBVT_LONG:
        return static_cast<double>(v.GetInt64());
    case CDBVariant::DBVT_DOUBLE:
        return v.GetDouble();
    case CDBVariant::DBVT_STRING: {
        CDBVariant number;
        if (!ParseNumber(v.GetString(), number))
            ThrowConversion("22018", name, "invalid character value for cast");
        return ToDouble(number, name);
    }
    default:
        ThrowConversion("07006", name, "binary data cannot be read as a number");
    }
}

std::string ToText(const CDBVariant& v) {
    switch (v.GetType()) {
    case CDBVariant::DBVT_NULL:
        return {};
    case CDBVariant::DBVT_LONG:
        return std::to_string(v.GetInt64());
    case CDBVariant::DBVT_DOUBLE: {
        char buf[64];
        // Without a format argument to_chars writes the shortest text that reads back as the same
        // double, so 0.1 gives "0.1"; 64 bytes is ample for that form.
        auto res = std::to_chars(buf, buf + sizeof buf, v.GetDouble());
        return std::string(buf, res.ptr);
    }
    case CDBVariant::DBVT_STRING:
        return v.GetString();
    default: {
        // Binary cells are copied byte for byte into the string.
        const auto& bytes = v.GetBinary();
        return std::string(bytes.begin(), bytes.end());
    }
    }
}

using Lim32 = std::numeric_limits<std::int32_t>;

} // namespace

void CFieldExchange::Exchange(const char* name, FieldKind kind, void* member, int maxLength) {
    // Members exchanged while the field type is neither outputColumn nor param are ignored in
    // every operation.
    if (m_fieldType != outputColumn && m_fieldType != param) return;
    const bool isParam = m_fieldType == param;
    switch (m_operation) {
    case Collect: {
        CDBVariant value;
        switch (kind) {
        case kLong:
            value = *static_cast<LONG*>(member);
            break;
        case kInt:
            value = *static_cast<SHORT*>(member);
            break;
        case kByte:
            value = *static_cast<BYTE*>(member);
            break;
        case kBool:
            // A BOOL is stored as 0 or 1, so any nonzero value such as -1 is written as 1.
            value = *static_cast<BOOL*>(member) != 0 ? 1 : 0;
            break;
        case kSingle:
            // Floats are widened to double because the variant stores REAL values only as double.
            value = static_cast<double>(*static_cast<float*>(member));
            break;
        case kDouble:
            value = *static_cast<double*>(member);
            break;
        case kText:
            value = *static_cast<std::string*>(member);
            break;
        case kDate:
            value = *static_cast<std::int64_t*>(member);
            break;
        }
        // Parameters keep only their value, in '?' order; for columns the name and value are
        // pushed together so m_names and m_values stay the same length, and a null name is stored
        // as empty.
        if (isParam) {
            m_params.push_back(std::move(value));
        } else {
            m_names.emplace_back(name ? name : "");
            m_values.push_back(std::move(value));
        }
        break;
    }
    case Load: {
        // Parameters are never loaded, and with no row set the pass does nothing.
        if (isParam || !m_row) return;
        // The message counts columns from 1, so the fourth column member on a three-cell row
        // reports column 4.
        if (m_column >= m_row->size())
            throw CDBException::Make(
                "07009", platform::Format("Column %s: the row has no column %zu", name, m_column + 1));
        // The post-increment makes the n-th column member read the n-th cell.
        const CDBVariant& v = (*m_row)[m_column++];
        switch (kind) {
        case kLong:
            *static_cast<LONG*>(member) = static_cast<LONG>(ToInteger(v, name, Lim32::min(), Lim32::max()));
            break;
        case kInt:
            *static_cast<SHORT*>(member) = static_cast<SHORT>(ToInteger(v, name, -32768, 32767));
            break;
        case kByte:
            *static_cast<BYTE*>(member) = static_cast<BYTE>(ToInteger(v, name, 0, 255));
            break;
        case kBool: {
            // Any nonzero number is true; NULL gives 0.0 and so FALSE, and text such as "0.0" is
            // parsed and is also FALSE.
            double d = ToDouble(v, name);
            *static_cast<BOOL*>(member) = d != 0.0 ? TRUE : FALSE;
            break;
        }
        case kSingle: {
            double d = ToDouble(v, name);
            // A finite value beyond the float range throws rather than turning into infinity;
            // extra precision is rounded silently.
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
                ThrowConversion("22003", name, "numeric value out of range");
            *static_cast<float*>(member) = static_cast<float>(d);
            break;
        }
        case kDouble:
            *static_cast<double*>(member) = ToDouble(v, name);
            break;
        case kText: {
            std::string text = ToText(v);
            // A maxLength of zero or less means no limit.
            if (maxLength > 0 && text.size() > static_cast<std::size_t>(maxLength))
                text = platform::TruncateUtf8(text, static_cast<std::size_t>(maxLength));
            *static_cast<std::string*>(member) = std::move(text);
            break;
        }
        case kDate:
            *static_cast<std::int64_t*>(member) = ToInteger(v, name, std::numeric_limits<std::int64_t>::min(),
                                                            std::numeric_limits<std::int64_t>::max());
            break;
        }
        break;
    }
    case SetDefault: {
        // Parameters keep their values when a new row is started.
        if (isParam) return;
        switch (kind) {
        case kLong:
            *static_cast<LONG*>(member) = 0;
            break;
        case kInt:
            *static_cast<SHORT*>(member) = 0;
            break;
        case kByte:
            *static_cast<BYTE*>(member) = 0;
            break;
        case kBool:
            *static_cast<BOOL*>(member) = FALSE;
            break;
        case kSingle:
            *static_cast<float*>(member) = 0.0f;
            break;
        case kDouble:
            *static_cast<double*>(member) = 0.0;
            break;
        case kText:
            static_cast<std::string*>(member)->clear();
            break;
        case kDate:
            *static_cast<std::int64_t*>(member) = 0;
            break;
        }
        break;
    }
    }
}

// Each RFX_ function only names the member's kind and forwards it; only RFX_Text passes a length.
void RFX_Long(CFieldExchange* pFX, const char* szName, LONG& value) {
    pFX->Exchange(szName, CFieldExchange::kLong, &value, 0);
}
void RFX_Int(CFieldExchange* pFX, const char* szName, SHORT& value) {
    pFX->Exchange(szName, CFieldExchange::kInt, &value, 0);
}
void RFX_Byte(CFieldExchange* pFX, const char* szName, BYTE& value) {
    pFX->Exchange(szName, CFieldExchange::kByte, &value, 0);
}
void RFX_Bool(CFieldExchange* pFX, const char* szName, BOOL& value) {
    pFX->Exchange(szName, CFieldExchange::kBool, &value, 0);
}
void RFX_Single(CFieldExchange* pFX, const char* szName, float& value) {
    pFX->Exchange(szName, CFieldExchange::kSingle, &value, 0);
}
void RFX_Double(CFieldExchange* pFX, const char* szName, double& value) {
    pFX->Exchange(szName, CFieldExchange::kDouble, &value, 0);
}
void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength,
              int /*nColumnType*/, short /*nScale*/) {
    // nColumnType and nScale are not used.
    pFX->Exchange(szName, CFieldExchange::kText, &value, nMaxLength);
}
void RFX_Date(CFieldExchange* pFX, const char* szName, std::int64_t& value) {
    pFX->Exchange(szName, CFieldExchange::kDate, &value, 0);
}
