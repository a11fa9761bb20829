#pragma once
// A table record set of the generic layer, driven by its column list and its
// value record: it builds its own SELECT from the column list and copies
// every row into a map of value records keyed by each row's key.
#include <string>

#include "download/foundations/FieldRec.h"
#include "download/foundations/RecordSetBase_Zkt.h"
#include "download/foundations/StructRec.h"
#include "download/foundations/XMapStructRec.h"

namespace scarvon {

class CRecGeneric : public NS_Db060203::CRecordSetBase_Zkt {
public:
    CRecGeneric(CDatabase* db, std::string tableName, std::string name)
        : NS_Db060203::CRecordSetBase_Zkt(db, std::move(tableName), std::move(name)) {}

    // Binds nothing here; each table's record set binds its columns.
    void DoFieldExchange(CFieldExchange* pFX) override { pFX->SetFieldType(CFieldExchange::outputColumn); }

    // Reads every row into map (a key already present keeps its record): 1
    // when the record set could be opened, else 0 (after the open message).
    virtual int LoadInto(XMapStructRec& map);
    // The current-row record of the first row, or null (no rows, or the open failed).
    virtual CStructRec* FirstRow();
    // The current-row record of the next row, or null at the end.
    virtual CStructRec* NextRow();
    // The current-row record, or null past the end or when closed.
    virtual CStructRec* CurrentRow();
    // The column list's count; 0 while no current-row record is set.
    virtual int GetColumnCount() const;
    // Opens over the whole table with the built select.
    virtual int OpenAll();
    // Opens filtered to one value of one column (the column comes from the
    // column list; the value is a bound parameter).
    virtual int OpenByKey(LONG value, const std::string& keyColumn);
    // "select A, B from [T]" from the column list.
    virtual void BuildSelect();
    // A new value record of the table with its defaults (here a bare one).
    virtual CStructRec* NewStructRec() { return new CStructRec; }
    // Copies the current row's column values into a new record.
    virtual void CopyStructRec(CStructRec* destination, const CStructRec* source);
    virtual void SetStructRec(CStructRec* rec) {
        if (rec) m_pCurrentRow = rec;
    }
    virtual void SetFieldRec(CFieldRec* fields) {
        if (fields) m_pFieldRec = fields;
    }

    const std::string& GetSelect() const { return m_strSelect; }
    // Whether a failed open shows the layer's open message (the default);
    // a database that tells its tables' failures in one message of its own
    // clears it.
    void SetShowOpenMessage(BOOL show) { m_bShowOpenMessage = show; }

protected:
    std::string m_strSelect;
    CStructRec* m_pCurrentRow = nullptr;
    CFieldRec* m_pFieldRec = nullptr;
    BOOL m_bShowOpenMessage = TRUE;
};

} // namespace scarvon
