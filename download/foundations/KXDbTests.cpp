#include "download/foundations/KXDbTests.h"

namespace scarvon {

namespace {

using trelvo::Bracketed;
namespace col = trelvo::prove_col;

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
    RFX_Long(pFX, Bracketed(m_table.columns[trelvo::lookup_col::COUNTER].name).c_str(), m_nCounter);
    RFX_Long(pFX, Bracketed(m_table.columns[trelvo::lookup_col::CODE].name).c_str(), m_nCode);
    RFX_Text(pFX, Bracketed(m_table.columns[trelvo::lookup_col::NAME].name).c_str(), m_strNameValue,
             static_cast<int>(trelvo::kTestsDbTextMax));
}

std::string CKXDbProve::GetDefaultSQL() {
    return m_strStatement.empty() ? Bracketed(trelvo::kTabProve.name) : m_strStatement;
}

void CKXDbProve::DoFieldExchange(CFieldExchange* pFX) {
    const int text = static_cast<int>(trelvo::kTestsDbTextMax);
    auto name = [](int index) { return Bracketed(ProveColumn(index)); };
    pFX->SetFieldType(CFieldExchange::outputColumn);
    RFX_Long(pFX, name(col::COUNTER_TAB_PROVE).c_str(), m_COUNTER_TAB_PROVE);
    RFX_Long(pFX, name(col::CODICE_PROVA).c_str(), m_CODICE_PROVA);
    RFX_Text(pFX, name(col::NOME_PROVA).c_str(), m_NOME_PROVA, text);
    RFX_Text(pFX, name(col::NOME_FILE).c_str(), m_NOME_FILE, text);
    RFX_Text(pFX, name(col::PATH_FILE).c_str(), m_PATH_FILE, text);
    RFX_Date(pFX, name(col::DATAORA_FILE).c_str(), m_DATAORA_FILE);
    RFX_Bool(pFX, name(col::IS_IMPORTATO).c_str(), m_IS_IMPORTATO);
    RFX_Long(pFX, name(col::CODICE_TIPOPROVA).c_str(), m_CODICE_TIPOPROVA);
    RFX_Long(pFX, name(col::CODICE_VEICOLO).c_str(), m_CODICE_VEICOLO);
    RFX_Long(pFX, name(col::CODICE_PILOTA).c_str(), m_CODICE_PILOTA);
    RFX_Long(pFX, name(col::CODICE_CAMPIONATO).c_str(), m_CODICE_CAMPIONATO);
    RFX_Long(pFX, name(col::CODICE_PISTA).c_str(), m_CODICE_PISTA);
    RFX_Text(pFX, name(col::COMMENTO).c_str(), m_COMMENTO, text);
    RFX_Date(pFX, name(col::DATAORA_PROVA).c_str(), m_DATAORA_PROVA);
    RFX_Long(pFX, name(col::NUMERO_GIRI_PROVA).c_str(), m_NUMERO_GIRI_PROVA);
    RFX_Long(pFX, name(col::NUMERO_GIRO_BEST).c_str(), m_NUMERO_GIRO_BEST);
    RFX_Long(pFX, name(col::TEMPO_GIRO_BEST).c_str(), m_TEMPO_GIRO_BEST);
    RFX_Text(pFX, name(col::NOME_MAPPA).c_str(), m_NOME_MAPPA, text);
}

} // namespace scarvon
