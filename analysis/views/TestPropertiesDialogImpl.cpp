#include "analysis/views/TestPropertiesDialogImpl.h"

#include <algorithm>

#include "analysis/dialogs/Dlg_Properties.h"
#include "analysis/shell/TrelvoApp.h"
#include "platform/Text.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

int CTestPropertiesDialog::DoModal(CWnd* parent, tagTEST_PROPERTIES& properties) {
    CQirGestioneDBProveTrelvo* tests = m_pTestsDatabase;
    CQirGestioneLingue* languages = m_pLanguages;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !tests) tests = &app->Core().m_testDatabase;
    if (CTrelvoApp* app = GetTrelvoApp(); app && !languages) languages = &app->Core().m_languages;

    // The dialog reads the texts from a record: each goes in whole, filling
    // its field without a terminator when the run file's did, so the dialog
    // shows what the file holds.
    tagZOZ_TESTINFO info;
    auto put = [&](auto& field, const std::string& text) {
        const std::string bytes = platform::Utf8ToCodePage(text, properties.codePage, field.size());
        std::fill(field.begin(), field.end(), 0);
        std::copy(bytes.begin(), bytes.end(), field.begin());
    };
    put(info.vehicle, properties.vehicle);
    put(info.track, properties.track);
    put(info.driver, properties.driver);
    put(info.testName, properties.testName);
    put(info.comment, properties.comments);
    CDlg_Properties dlg(info, properties.championship, parent, tests, languages);
    dlg.m_codePage = properties.codePage;
    dlg.m_CODICE_CAMPIONATO = properties.presetChampionship;
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    // A text the dialog gives back as it showed it was not touched: the
    // caller's own text stays as it was.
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
