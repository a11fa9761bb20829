#include "analysis/views/TestPropertiesDialogImpl.h"

#include "analysis/dialogs/Dlg_Properties.h"
#include "suite/runfile/RunFileRecords.h"
#include "analysis/shell/TrelvoApp.h"

namespace trelvo {

int CTestPropertiesDialog::DoModal(CWnd* parent, tagTEST_PROPERTIES& properties) {
    CQirGestioneDBProveTrelvo* tests = m_pTestsDatabase;
    CQirGestioneLingue* languages = m_pLanguages;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !tests) tests = &app->Core().m_testDatabase;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !languages) languages = &app->Core().m_languages;

    tagZOZ_TESTINFO info;
    SetZozText(info.vehicle, properties.vehicle);
    SetZozText(info.track, properties.track);
    SetZozText(info.driver, properties.driver);
    SetZozText(info.testName, properties.testName);
    SetZozText(info.comment, properties.comments);
    CDlg_Properties dlg(info, properties.championship, parent, tests, languages);
    dlg.m_CODICE_CAMPIONATO = properties.presetChampionship;
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    properties.vehicle = dlg.m_strNomeVeicolo;
    properties.track = dlg.m_strNomePista;
    properties.driver = dlg.m_strNomePilota;
    properties.championship = dlg.m_strNomeCampionato;
    properties.testName = dlg.m_strTestName;
    properties.comments = dlg.m_strComments;
    properties.CODICE_VEICOLO = dlg.m_CODICE_VEICOLO;
    properties.CODICE_PISTA = dlg.m_CODICE_PISTA;
    properties.CODICE_PILOTA = dlg.m_CODICE_PILOTA;
    properties.CODICE_CAMPIONATO = dlg.m_CODICE_CAMPIONATO;
    return result;
}

} // namespace trelvo
