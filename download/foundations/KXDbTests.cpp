/*
 * Binds the record sets of the tests database to their columns. Each GetDefaultSQL uses the
 * statement the manager set, or the bracketed table name when none is set. Each DoFieldExchange
 * binds output columns by their bracketed names. The lookup record set binds counter, code and
 * name. CKXDbProve binds its counter, then walks the read columns that VisitProveReadColumns
 * lists, choosing the exchange call from each member's C++ type.
 */
#include "download/foundations/KXDbTests.h"

#include <cstdint>
#include <type_traits>

#include "suite/ProveRowBinding.h"

namespace scarvon {

namespace {

using trelvo::Bracketed;
namespace col = trelvo::prove_col;

// Indexes kTabProve's column list without a bounds check, so the index must be a valid prove_col
// value.
const char* ProveColumn(int index) {
    return trelvo::kTabProve.columns[static_cast<std::size_t>(index)].name;
}

} // namespace

CKXDbLookupFenno::CKXDbLookupFenno(CDatabase* db, const trelvo::STestsDbTable& table, const char* name)
    : NS_OldRec020627::CRecordSetBase_Zkt(db), m_table(table), m_pszName(name) {}

std::string CKXDbLookupFenno::GetDefaultSQL() {
    return m_strStatement.empty() ? Bracketed(m_table.name) : m_strStatement;
}

void CKXDbLookupFenno::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    // Each column name comes from the table this record set was built with, so one class serves
    // all four lookup tables.
    RFX_Long(pFX, Bracketed(m_table.columns[trelvo::lookup_col::COUNTER].name).c_str(), m_nCounter);
    RFX_Long(pFX, Bracketed(m_table.columns[trelvo::lookup_col::CODE].name).c_str(), m_nCode);
    RFX_Text(pFX, Bracketed(m_table.columns[trelvo::lookup_col::NAME].name).c_str(), m_strNameValue,
             static_cast<int>(trelvo::kTestsDbTextBytesMax));
}

std::string CKXDbProve::GetDefaultSQL() {
    return m_strStatement.empty() ? Bracketed(trelvo::kTabProve.name) : m_strStatement;
}

void CKXDbProve::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, Bracketed(ProveColumn(col::COUNTER_TAB_PROVE)).c_str(), m_COUNTER_TAB_PROVE);
    trelvo::VisitProveReadColumns([&](int index, auto member) {
        const std::string name = Bracketed(ProveColumn(index));
        auto& value = m_row.*member;
        using Value = std::remove_reference_t<decltype(value)>;
        // The member's type picks the exchange: std::string as text capped at
        // kTestsDbTextBytesMax, std::int64_t as a date, and anything else as yes/no when the
        // schema marks the column YesNo, else as a long. The last choice is made at run time
        // because the member type alone cannot tell a yes/no column from a number.
        if constexpr (std::is_same_v<Value, std::string>)
            RFX_Text(pFX, name.c_str(), value, static_cast<int>(trelvo::kTestsDbTextBytesMax));
        else if constexpr (std::is_same_v<Value, std::int64_t>)
            RFX_Date(pFX, name.c_str(), value);
        else if (trelvo::kTabProve.columns[static_cast<std::size_t>(index)].type ==
                 trelvo::ETestsDbType::YesNo)
            RFX_Bool(pFX, name.c_str(), value);
        else
            RFX_Long(pFX, name.c_str(), value);
    });
}

} // namespace scarvon
