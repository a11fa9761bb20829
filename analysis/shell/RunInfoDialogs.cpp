#include "analysis/shell/RunInfoDialogs.h"

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"

namespace trelvo {

int CRunInfoDialogs::RunWeatherDialog(const tagZOZ_RUN& run, int focus, tagWEATHER_TEXTS& texts) {
    CDlg_WeatherCondition dlg(run, focus, m_pParent, m_pLanguages, texts.codePage);
    if (texts.shownAgain) {
        // Back after a refused write: the boxes show what was typed.
        dlg.m_strTemperature = texts.airTemperature;
        dlg.m_strHumidity = texts.humidity;
        dlg.m_strBarometer = texts.pressure;
        dlg.m_strWindDirection = texts.windDirection;
        dlg.m_strWindSpeed = texts.windSpeed;
        dlg.m_nSky = texts.sky;
        dlg.m_strCorrectedAir = texts.correctedAir;
        dlg.m_strDensityAltitude = texts.densityAltitude;
        dlg.m_strAirDensityRatio = texts.airDensityRatio;
        dlg.m_strDewPoint = texts.dewPoint;
        dlg.m_strComments = texts.notes;
    }
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    texts.airTemperature = dlg.m_strTemperature;
    texts.humidity = dlg.m_strHumidity;
    texts.pressure = dlg.m_strBarometer;
    texts.windDirection = dlg.m_strWindDirection;
    texts.windSpeed = dlg.m_strWindSpeed;
    if (dlg.m_nSky >= 0) texts.sky = static_cast<BYTE>(dlg.m_nSky);
    texts.correctedAir = dlg.m_strCorrectedAir;
    texts.densityAltitude = dlg.m_strDensityAltitude;
    texts.airDensityRatio = dlg.m_strAirDensityRatio;
    texts.dewPoint = dlg.m_strDewPoint;
    texts.notes = dlg.m_strComments;
    return result;
}

int CRunInfoDialogs::RunGeneralInfoDialog(const tagZOZ_RUN& run, int focus, tagGENERAL_INFO_TEXTS& texts) {
    CDlg_GeneralInfo dlg(run, focus, m_pParent, m_pLanguages, texts.codePage);
    if (texts.shownAgain) {
        // Back after a refused write: the boxes show what was typed.
        dlg.m_strEventDate = texts.eventDate;
        dlg.m_strRunName = texts.runName;
        dlg.m_strWheelCircumference = texts.wheelCircumferenceInches;
        dlg.m_nRunType = texts.runType;
        dlg.m_strComments = texts.notes;
    }
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK) return result;
    texts.eventDate = dlg.m_strEventDate;
    texts.runName = dlg.m_strRunName;
    texts.wheelCircumferenceInches = dlg.m_strWheelCircumference;
    // No run type chosen: the run keeps its own.
    if (dlg.m_nRunType >= 0) texts.runType = static_cast<BYTE>(dlg.m_nRunType);
    texts.notes = dlg.m_strComments;
    return result;
}

} // namespace trelvo
