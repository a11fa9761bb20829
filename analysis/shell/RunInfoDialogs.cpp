/*
 * Runs the weather and general-information dialogs for one run and moves their texts in and out of
 * a texts record. Each ForEachText overload pairs every text box of one dialog with its field in
 * the record. ShowTypedAgain fills the boxes from the record before the dialog opens, and
 * TakeTyped copies the boxes back after IDOK. The sky or run type is copied back only when the
 * dialog holds a non-negative choice.
 */
#include "analysis/shell/RunInfoDialogs.h"

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"

namespace trelvo {

namespace {

// Each text box of a dialog with the text it hands over: visit(box, text).
template <class Visit> void ForEachText(CDlg_WeatherCondition& dlg, tagWEATHER_TEXTS& texts, Visit visit) {
    visit(dlg.m_strTemperature, texts.airTemperature);
    visit(dlg.m_strHumidity, texts.humidity);
    visit(dlg.m_strBarometer, texts.pressure);
    visit(dlg.m_strWindDirection, texts.windDirection);
    visit(dlg.m_strWindSpeed, texts.windSpeed);
    visit(dlg.m_strCorrectedAir, texts.correctedAir);
    visit(dlg.m_strDensityAltitude, texts.densityAltitude);
    visit(dlg.m_strAirDensityRatio, texts.airDensityRatio);
    visit(dlg.m_strDewPoint, texts.dewPoint);
    visit(dlg.m_strComments, texts.notes);
}

// The general-information pairing has four boxes: date, run name, wheel circumference and
// comments.
template <class Visit> void ForEachText(CDlg_GeneralInfo& dlg, tagGENERAL_INFO_TEXTS& texts, Visit visit) {
    visit(dlg.m_strEventDate, texts.eventDate);
    visit(dlg.m_strRunName, texts.runName);
    visit(dlg.m_strWheelCircumference, texts.wheelCircumferenceInches);
    visit(dlg.m_strComments, texts.notes);
}

// Back after a refused write, the boxes show what was typed.
template <class Dialog, class Texts> void ShowTypedAgain(Dialog& dlg, Texts& texts) {
    // Every paired box is overwritten, so whatever the constructor filled in from the run is
    // replaced.
    ForEachText(dlg, texts, [](std::string& box, const std::string& text) { box = text; });
}

template <class Dialog, class Texts> void TakeTyped(Dialog& dlg, Texts& texts) {
    // Every paired field is overwritten, even with an empty string when the box was cleared.
    ForEachText(dlg, texts, [](const std::string& box, std::string& text) { text = box; });
}

} // namespace

int CRunInfoDialogs::RunWeatherDialog(const tagZOZ_RUN& run, int focus, tagWEATHER_TEXTS& texts) {
    CDlg_WeatherCondition dlg(run, focus, m_pParent, m_pLanguages, texts.codePage);
    // Only when the record says the dialog is shown again do the record's texts and sky replace
    // the run's values.
    if (texts.shownAgain) {
        ShowTypedAgain(dlg, texts);
        dlg.m_nSky = texts.sky;
    }
    const int result = static_cast<int>(dlg.DoModal());
    // Cancel or any result other than IDOK leaves the texts record exactly as it was passed in.
    if (result != IDOK) return result;
    TakeTyped(dlg, texts);
    if (dlg.m_nSky >= 0) texts.sky = static_cast<BYTE>(dlg.m_nSky);
    return result;
}

int CRunInfoDialogs::RunGeneralInfoDialog(const tagZOZ_RUN& run, int focus, tagGENERAL_INFO_TEXTS& texts) {
    // Same order as the weather dialog: refill if shown again, run it modally, and take the texts
    // only after IDOK.
    CDlg_GeneralInfo dlg(run, focus, m_pParent, m_pLanguages, texts.codePage);
    if (texts.shownAgain) {
        ShowTypedAgain(dlg, texts);
        dlg.m_nRunType = texts.runType;
    }
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    TakeTyped(dlg, texts);
    // No run type chosen: the run keeps its own.
    if (dlg.m_nRunType >= 0) texts.runType = static_cast<BYTE>(dlg.m_nRunType);
    return result;
}

} // namespace trelvo
