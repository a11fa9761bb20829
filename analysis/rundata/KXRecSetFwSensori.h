#pragma once
// Record set on FW_SENSORI: one row per sensor definition (the first 28
// columns; the download program's ORDINE_LOGICO is not bound).
#include <string>

#include "analysis/foundations/KXNewRecSet.h"
#include "analysis/rundata/ConfigRows.h"

namespace trelvo {

class CKXRecSetFwSensori : public CKXNewRecSet {
public:
    explicit CKXRecSetFwSensori(CDatabase* pDatabase);
    ~CKXRecSetFwSensori() override;

    std::string GetDefaultConnect() override;
    std::string GetDefaultSQL() override;
    void DoFieldExchange(CFieldExchange* pFX) override;

    int QueryAll();
    int QueryBySensorCode(int sensorCode);
    int QueryByLoggerCategory(int loggerCategory);
    int GetRow(tagFW_SENSORE& row) const;
    int GetConversionRow(tagFW_SENSORE_CONV& row) const;

    LONG m_COUNTER = 0;
    LONG m_CODICE_SENSORE = 0;
    BYTE m_CATEGORIA_LOGGER_SENSORE = 0;
    std::string m_ETICHETTA_COD_SENS;
    BYTE m_CODICE_UNITMIS_BASE = 0;
    LONG m_SET_UNITAMIS_VISUALIZZ = 0;
    LONG m_VERS_FIRMWARE = 0;
    BYTE m_FUNZIONE_O_SPEZZATA = 0;
    float m_COEFF_A4 = 0.0f;
    float m_COEFF_A3 = 0.0f;
    float m_COEFF_A2 = 0.0f;
    float m_COEFF_A1 = 0.0f;
    float m_COEFF_A0 = 0.0f;
    BYTE m_GAIN_SENSORE = 0;
    BYTE m_TARATURA_SENSORE = 0;
    LONG m_TIPO_SENSORE = 0;
    LONG m_CATEGORIA_SENSORE = 0;
    BOOL m_UTILIZZABILE = 0;
    std::string m_DESCRIZIONE;
    BYTE m_CODE_FREQ_MIN_SENSORE = 0;
    BYTE m_CODE_FREQ_MAX_SENSORE = 0;
    float m_DEFAULT_INI_SCALA_VIS_SENSORE = 0.0f;
    float m_DEFAULT_FINE_SCALA_VIS_SENSORE = 0.0f;
    LONG m_ORDINE_VISUALIZZAZIONE = 0;
    LONG m_GRUPPO = 0;
    BYTE m_CODE_FILTRO_VREF = 0;
    BYTE m_UNIT_MIS_GLOBALE = 0;
    BOOL m_ECCEZIONE = 0;

    const std::string m_strSelect;
};

} // namespace trelvo
