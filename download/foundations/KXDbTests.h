#pragma once
// The record sets of the tests database as the download program binds them:
// the four lookup tables (counter, code, name) and TAB_PROVE (its 18
// columns). Tables, columns and the TAB_PROVE row come from the suite library,
// which keeps them for both programs. The manager (QirGestioneDBProveFenno.h) sets the
// statement, the filter and its bound parameters before every open.
#include <string>

#include "download/foundations/RecordSetBase_Zkt.h"
#include "download/foundations/TestsDbRows.h"
#include "suite/TestsDatabaseSchema.h"

namespace scarvon {

// A lookup table: counter, code, name.
class CKXDbLookupFenno : public NS_OldRec020627::CRecordSetBase_Zkt {
public:
    CKXDbLookupFenno(CDatabase* db, const trelvo::STestsDbTable& table, const char* name);

    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;
    void SetName() override { m_strName = m_pszName; }

    const trelvo::STestsDbTable& Table() const { return m_table; }

    LONG m_nCounter = 0;
    LONG m_nCode = 0;
    std::string m_strNameValue;

private:
    const trelvo::STestsDbTable& m_table;
    const char* m_pszName;
};

class CKXDbCampionati : public CKXDbLookupFenno {
public:
    explicit CKXDbCampionati(CDatabase* db)
        : CKXDbLookupFenno(db, trelvo::kTabCampionati, "CKXDbCampionati") {}
};
class CKXDbPiloti : public CKXDbLookupFenno {
public:
    explicit CKXDbPiloti(CDatabase* db) : CKXDbLookupFenno(db, trelvo::kTabPiloti, "CKXDbPiloti") {}
};
class CKXDbPiste : public CKXDbLookupFenno {
public:
    explicit CKXDbPiste(CDatabase* db) : CKXDbLookupFenno(db, trelvo::kTabPiste, "CKXDbPiste") {}
};
class CKXDbVeicoli : public CKXDbLookupFenno {
public:
    explicit CKXDbVeicoli(CDatabase* db) : CKXDbLookupFenno(db, trelvo::kTabVeicoli, "CKXDbVeicoli") {}
};

// TAB_PROVE.
class CKXDbProve : public NS_OldRec020627::CRecordSetBase_Zkt {
public:
    explicit CKXDbProve(CDatabase* db) : NS_OldRec020627::CRecordSetBase_Zkt(db) {}

    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;
    void SetName() override { m_strName = "CKXDbProve"; }

    LONG m_COUNTER_TAB_PROVE = 0;
    // The other columns, bound to the row's members as ProveRowBinding.h lists them.
    tagPROVA_DB m_row;
};

} // namespace scarvon
