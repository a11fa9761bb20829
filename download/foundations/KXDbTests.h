#pragma once
// The record sets of the tests database as the download program binds them:
// the four lookup tables (counter, code, name) and TAB_PROVE (its 18
// columns). Tables and columns come from the schema the analysis program
// keeps for both programs. The manager (QirGestioneDBProveFenno.h) sets the
// statement, the filter and its bound parameters before every open.
#include <cstdint>
#include <string>

#include "analysis/foundations/TestsDatabaseSchema.h"
#include "download/foundations/RecordSetBase_Zkt.h"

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
    LONG m_CODICE_PROVA = 0;
    std::string m_NOME_PROVA;
    std::string m_NOME_FILE;
    std::string m_PATH_FILE;
    std::int64_t m_DATAORA_FILE = 0;
    BOOL m_IS_IMPORTATO = 0;
    LONG m_CODICE_TIPOPROVA = 0;
    LONG m_CODICE_VEICOLO = 0;
    LONG m_CODICE_PILOTA = 0;
    LONG m_CODICE_CAMPIONATO = 0;
    LONG m_CODICE_PISTA = 0;
    std::string m_COMMENTO;
    std::int64_t m_DATAORA_PROVA = 0;
    LONG m_NUMERO_GIRI_PROVA = 0;
    LONG m_NUMERO_GIRO_BEST = 0;
    LONG m_TEMPO_GIRO_BEST = 0;
    std::string m_NOME_MAPPA;
};

} // namespace scarvon
