#include "analysis/views/TestPropertiesDialogImpl.h"

#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/shell/TrelvoApp.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

int CTestPropertiesDialog::DoModal(CWnd* parent, tagTEST_PROPERTIES& properties) {
    CQirGestioneDBProveTrelvo* tests = m_pTestsDatabase;
    CQirGestioneLingue* languages = m_pLanguages;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !tests) tests = &app->Core().m_testDatabase;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !languages) languages = &app->Core().m_languages;

    tagZOZ_TESTINFO info;
    SetZozText(info.vehicle, properties.vehicle, properties.codePage);
    SetZozText(info.track, properties.track, properties.codePage);
    SetZozText(info.driver, properties.driver, properties.codePage);
    SetZozText(info.testName, properties.testName, properties.codePage);
    SetZozText(info.comment, properties.comments, properties.codePage);
    CDlg_Properties dlg(info, properties.championship, parent, tests, languages);
    dlg.m_codePage = properties.codePage;
    dlg.m_CODICE_CAMPIONATO = properties.presetChampionship;
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    // A text the dialog gives back as it showed it was not touched: the
    // caller's own text stays, even one the field above could not hold whole.
    auto take = [&](std::string& text, const std::string& chosen, const std::string& shown) {
        if (chosen != shown) text = chosen;
    };
    take(properties.vehicle, dlg.m_strNomeVeicolo, ZozText(info.vehicle, properties.codePage));
    take(properties.track, dlg.m_strNomePista, ZozText(info.track, properties.codePage));
    take(properties.driver, dlg.m_strNomePilota, ZozText(info.driver, properties.codePage));
    take(properties.testName, dlg.m_strTestName, ZozText(info.testName, properties.codePage));
    take(properties.comments, dlg.m_strComments, ZozText(info.comment, properties.codePage));
    properties.championship = dlg.m_strNomeCampionato;
    properties.CODICE_VEICOLO = dlg.m_CODICE_VEICOLO;
    properties.CODICE_PISTA = dlg.m_CODICE_PISTA;
    properties.CODICE_PILOTA = dlg.m_CODICE_PILOTA;
    properties.CODICE_CAMPIONATO = dlg.m_CODICE_CAMPIONATO;
    return result;
}

} // namespace trelvo
