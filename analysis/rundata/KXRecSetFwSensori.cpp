/*
 * Reads sensor definitions from the FW_SENSORI table. The constructor builds one SELECT text from
 * the bound column names and stores it in m_strSelect. The Query methods run that text through
 * RunConfigQuery, each with its own WHERE condition or none. A query leaves the bound members
 * holding the current row. GetRow copies all of those members into a plain row, and
 * GetConversionRow copies only the conversion fields.
 */
#include "analysis/rundata/KXRecSetFwSensori.h"

#include "analysis/rundata/ConfigQuery.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// The bound columns, the counter named "counter" as this table's queries name it.
std::vector<std::string> SelectedColumns() {
    // Only the first name is replaced, so this list is as long as ColumnNames() and the SELECT
    // list still lines up one to one with the bound members.
    std::vector<std::string> names = CKXRecSetFwSensori::ColumnNames();
    names.front() = "counter";
    return names;
}

} // namespace

CKXRecSetFwSensori::CKXRecSetFwSensori(CDatabase* pDatabase)
    : CKXNewRecSet(pDatabase), m_strSelect(BuildConfigSelect(SelectedColumns(), "[FW_SENSORI]")) {
    // m_nFields is the number of bound columns, taken from ColumnNames(). It equals the length of
    // the SELECT list because SelectedColumns only renames an entry and never adds or drops one.
    m_nFields = static_cast<UINT>(ColumnNames().size());
}

CKXRecSetFwSensori::~CKXRecSetFwSensori() = default;

std::string CKXRecSetFwSensori::GetDefaultConnect() {
    return kDefaultConnect;
}

std::string CKXRecSetFwSensori::GetDefaultSQL() {
    return "[FW_SENSORI]";
}

void CKXRecSetFwSensori::DoFieldExchange(CFieldExchange* pFX) {
    pFX->SetFieldType(CFieldExchange::outputColumn);
    ExchangeColumns(pFX);
}

int CKXRecSetFwSensori::QueryAll() {
    return RunConfigQuery(*this, m_strSelect, "", "");
}

int CKXRecSetFwSensori::QueryBySensorCode(int sensorCode) {
    // The filter is formatted from the integer: sensorCode 12 gives "CODICE_SENSORE = 12". The
    // empty last argument means no ordering column, unlike the point query of the curve table.
    return RunConfigQuery(*this, m_strSelect, platform::Format("CODICE_SENSORE = %d", sensorCode), "");
}

int CKXRecSetFwSensori::QueryByLoggerCategory(int loggerCategory) {
    // Several sensors may share a logger category, so this query can leave more than one row to
    // walk through.
    return RunConfigQuery(*this, m_strSelect,
                          platform::Format("CATEGORIA_LOGGER_SENSORE = %d", loggerCategory), "");
}

// Reads only the members, so it copies whichever row the last query or move made current. Nothing
// here can fail, and the result is always 1.
int CKXRecSetFwSensori::GetRow(tagFW_SENSORE& row) const {
    row.CODICE_SENSORE = m_CODICE_SENSORE;
    row.CATEGORIA_LOGGER_SENSORE = m_CATEGORIA_LOGGER_SENSORE;
    row.ETICHETTA_COD_SENS = m_ETICHETTA_COD_SENS;
    row.CODICE_UNITMIS_BASE = m_CODICE_UNITMIS_BASE;
    row.SET_UNITAMIS_VISUALIZZ = m_SET_UNITAMIS_VISUALIZZ;
    row.VERS_FIRMWARE = m_VERS_FIRMWARE;
    row.FUNZIONE_O_SPEZZATA = m_FUNZIONE_O_SPEZZATA;
    row.COEFF_A4 = m_COEFF_A4;
    row.COEFF_A3 = m_COEFF_A3;
    row.COEFF_A2 = m_COEFF_A2;
    row.COEFF_A1 = m_COEFF_A1;
    row.COEFF_A0 = m_COEFF_A0;
    row.GAIN_SENSORE = m_GAIN_SENSORE;
    row.TARATURA_SENSORE = m_TARATURA_SENSORE;
    row.TIPO_SENSORE = m_TIPO_SENSORE;
    row.CATEGORIA_SENSORE = m_CATEGORIA_SENSORE;
    row.UTILIZZABILE = m_UTILIZZABILE;
    row.DESCRIZIONE = m_DESCRIZIONE;
    row.CODE_FREQ_MIN_SENSORE = m_CODE_FREQ_MIN_SENSORE;
    row.CODE_FREQ_MAX_SENSORE = m_CODE_FREQ_MAX_SENSORE;
    row.DEFAULT_INI_SCALA_VIS_SENSORE = m_DEFAULT_INI_SCALA_VIS_SENSORE;
    row.DEFAULT_FINE_SCALA_VIS_SENSORE = m_DEFAULT_FINE_SCALA_VIS_SENSORE;
    row.ORDINE_VISUALIZZAZIONE = m_ORDINE_VISUALIZZAZIONE;
    row.CODE_FILTRO_VREF = m_CODE_FILTRO_VREF;
    row.UNIT_MIS_GLOBALE = m_UNIT_MIS_GLOBALE;
    row.ECCEZIONE = m_ECCEZIONE;
    return 1;
}

int CKXRecSetFwSensori::GetConversionRow(tagFW_SENSORE_CONV& row) const {
    // Copies only the fields a conversion uses. The sensor code is narrowed to SHORT by the cast.
    row.CODICE_SENSORE = static_cast<SHORT>(m_CODICE_SENSORE);
    row.CODICE_UNITMIS_BASE = m_CODICE_UNITMIS_BASE;
    row.CODE_FREQ_MAX_SENSORE = m_CODE_FREQ_MAX_SENSORE;
    row.CODE_FILTRO_VREF = m_CODE_FILTRO_VREF;
    row.FUNZIONE_O_SPEZZATA = m_FUNZIONE_O_SPEZZATA;
    row.COEFF_A4 = m_COEFF_A4;
    row.COEFF_A3 = m_COEFF_A3;
    row.COEFF_A2 = m_COEFF_A2;
    row.COEFF_A1 = m_COEFF_A1;
    row.COEFF_A0 = m_COEFF_A0;
    return 1;
}

} // namespace trelvo
