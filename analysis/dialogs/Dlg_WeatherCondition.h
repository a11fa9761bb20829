#pragma once
// "Weather condition" (dialog 169): the sky type and the weather values of one
// run as texts. A number is checked when its box is left: accepted text is
// shown formatted again, refused text stays as typed; OK refuses it with a
// message naming its box, the focus back in it.
// The sky pictures of the program folder are drawn in place of their statics.
// The dialog writes nothing; the caller reads the texts after IDOK.
#include <string>
#include <vector>

#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/QirGestioneRunInfo.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

class CQirGestioneLingue;

class CDlg_WeatherCondition : public CDialog {
public:
    enum { IDD = 169 };
    enum : int {
        IDC_PICTURE_RAINY = 1629,
        IDC_PICTURE_CLOUDY = 1630,
        IDC_PICTURE_PARTLY = 1631,
        IDC_PICTURE_SUNNY = 1632,
        IDC_RADIO_SUNNY = 1621,
        IDC_RADIO_PARTLY = 1622,
        IDC_RADIO_CLOUDY = 1623,
        IDC_RADIO_RAINY = 1624,
        IDC_TEMPERATURE = 1638,
        IDC_HUMIDITY = 1625,
        IDC_BAROMETER = 1626,
        IDC_WIND_SPEED = 1627,
        IDC_WIND_DIRECTION = 1628,
        IDC_CORRECTED_AIR = 1649,
        IDC_DENSITY_ALTITUDE = 1003,
        IDC_AIR_DENSITY_RATIO = 1004,
        IDC_DEW_POINT = 1005,
        IDC_COMMENTS = 1659,
        IDC_LABEL_TEMPERATURE = 1633,
        IDC_LABEL_HUMIDITY = 1634,
        IDC_LABEL_BAROMETER = 1635,
        IDC_LABEL_WIND_SPEED = 1636,
        IDC_LABEL_WIND_DIRECTION = 1637,
        IDC_LABEL_CORRECTED_AIR = 1747,
        IDC_LABEL_DENSITY_ALTITUDE = 1748,
        IDC_LABEL_AIR_DENSITY_RATIO = 1749,
        IDC_LABEL_DEW_POINT = 1750,
    };
    static constexpr const char* kSection = "DIALOG_WEATHER_CONDITIONS";
    static constexpr const char* kDialogKey = "IDD_WEATHER_CONDITIONS";
    static constexpr int kNumberLimit = 8;
    static constexpr int kCommentsLimit = 149;

    // languages: the texts' source (English without one); codePage: that of
    // the run's texts.
    CDlg_WeatherCondition(const tagZOZ_RUN& run, int focus, CWnd* parent = nullptr,
                          CQirGestioneLingue* languages = nullptr,
                          platform::CodePage codePage = platform::FileCodePage());

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;

    // The box that gets the focus for a focus code.
    static int FocusControl(int focus);

    CDialogRunInfoTexts m_texts; // before m_info, which reads its texts when built
    CQirGestioneRunInfo m_info;
    int m_nFocus;
    int m_nSky;
    std::string m_strTemperature;
    std::string m_strHumidity;
    std::string m_strBarometer;
    std::string m_strWindSpeed;
    std::string m_strWindDirection;
    std::string m_strCorrectedAir;
    std::string m_strDensityAltitude;
    std::string m_strAirDensityRatio;
    std::string m_strDewPoint;
    std::string m_strComments;
    std::string m_strCommentsRead; // as the run file holds it
    platform::CodePage m_codePage; // of the run's texts
    CFont m_font;

private:
    // A number box: its label, its member, its parse-and-format, and what it takes.
    struct SNumberBox {
        int id;
        int labelId;
        std::string CDlg_WeatherCondition::*member;
        bool (*reformat)(const std::string&, std::string&);
        bool whole;
        CQirGestioneRunInfo::SRange range;
    };
    static const SNumberBox kNumberBoxes[];
    std::vector<std::string> m_numbersShown; // at opening, in the order of kNumberBoxes
    // Leaving a number box: accepted text is shown formatted again.
    void CheckNumberBox(const SNumberBox& box);

    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
