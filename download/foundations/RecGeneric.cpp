/*
 * Builds the select statement from the field description m_pFieldRec, then opens the record set on
 * every row or on one key value, and walks its rows through m_pCurrentRow. LoadInto ties these
 * together: it builds the select, copies each row read into a new record added to the map, and
 * closes the set. BuildSelect has to run before either open, because both open from m_strSelect.
 */
#include "download/foundations/RecGeneric.h"

#include <memory>

namespace scarvon {

void CRecGeneric::BuildSelect() {
    m_strSelect = "select ";
    const int count = m_pFieldRec ? m_pFieldRec->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        m_strSelect += m_pFieldRec->GetName(i) + (i + 1 < count ? ", " : " ");
    m_strSelect += "from [" + GetTableName() + "]";
}

int CRecGeneric::GetColumnCount() const {
    return m_pCurrentRow && m_pFieldRec ? m_pFieldRec->GetCount() : 0;
}

int CRecGeneric::OpenAll() {
    CloseIfOpen();
    m_nFields = static_cast<UINT>(GetColumnCount());
    m_strFilter.clear();
    m_strSort.clear();
    m_filterParams.clear();
    SetSql(m_strSelect);
    return OpenRecordset(m_bShowOpenMessage);
}

int CRecGeneric::OpenByKey(LONG value, const std::string& keyColumn) {
    CloseIfOpen();
    m_nFields = static_cast<UINT>(GetColumnCount());
    // Only the column name goes into the filter text; the key value is bound as the single
    // parameter.
    m_strFilter = "[" + keyColumn + "] = ?";
    m_strSort.clear();
    m_filterParams = {CDBVariant(static_cast<std::int64_t>(value))};
    SetSql(m_strSelect);
    return OpenRecordset(m_bShowOpenMessage);
}

CStructRec* CRecGeneric::FirstRow() {
    // A failed open, an empty table or a failed move to the first row all give null.
    if (!OpenAll() || IsEmpty()) return nullptr;
    if (!SafeMoveFirst()) return nullptr;
    return m_pCurrentRow;
}

CStructRec* CRecGeneric::NextRow() {
    // Null once the set is closed, the move fails, or the move reaches the end, which ends
    // LoadInto's loop.
    if (!IsOpen() || !SafeMoveNext() || IsEOF()) return nullptr;
    return m_pCurrentRow;
}

CStructRec* CRecGeneric::CurrentRow() {
    return IsOpen() && !IsEOF() && !IsBOF() ? m_pCurrentRow : nullptr;
}

void CRecGeneric::CopyStructRec(CStructRec* destination, const CStructRec* source) {
    if (destination && source) destination->Assign(*source);
}

int CRecGeneric::LoadInto(XMapStructRec& map) {
    BuildSelect();
    for (CStructRec* row = FirstRow(); row; row = NextRow()) {
        std::unique_ptr<CStructRec> rec(NewStructRec());
        CopyStructRec(rec.get(), row);
        // A key already present keeps the first row read; this one goes.
        map.AddRecord(rec);
    }
    // The result is CloseIfOpen's, whether or not any rows were loaded.
    return CloseIfOpen();
}

} // namespace scarvon
