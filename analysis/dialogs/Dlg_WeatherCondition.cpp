/*
 * Edits one run's sky type and weather values as texts. The constructor formats each value of the
 * run record and registers a check on leaving each number box, driven by the kNumberBoxes table.
 * OnInitDialog translates the dialog, limits the boxes, pushes the texts into the controls and
 * places the focus from a focus code. A number is reformatted when its box is left, and OK checks
 * every box in table order and then the comment. OnPaint draws the sky pictures over their
 * placeholder statics. The texts shown at opening are stored so that unchanged boxes pass OK
 * untouched.
 */
#include "analysis/dialogs/Dlg_WeatherCondition.h"

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/QirPicture.h"
#include "platform/ui/drawing/Dc.h"

namespace trelvo {

namespace {

using Info = CQirGestioneRunInfo;

// Parse and format again, one pair per number box.
template <class T, bool (*Parse)(const std::string&, T&), std::string (*Format)(T)>
bool Reformat(const std::string& text, std::string& out) {
    // The value starts at zero. When parsing fails, out is left as it was and false is returned,
    // so the caller keeps the typed text.
    T value{};
    if (!Parse(text, value)) return false;
    out = Format(value);
    return true;
}

// A placeholder static and the picture file drawn over it.
struct SPictureSlot {
    int staticId;
    const char* file;
};
// Left to right: sunny, partly cloudy, cloudy, rainy.
constexpr SPictureSlot kPictures[] = {{CDlg_WeatherCondition::IDC_PICTURE_SUNNY, "Sunny.jpg"},
                                      {CDlg_WeatherCondition::IDC_PICTURE_PARTLY, "PartlyCloudy.jpg"},
                                      {CDlg_WeatherCondition::IDC_PICTURE_CLOUDY, "Cloudy.jpg"},
                                      {CDlg_WeatherCondition::IDC_PICTURE_RAINY, "Rainy.jpg"}};

} // namespace

// In the order of the dialog, which OK checks them in.
const CDlg_WeatherCondition::SNumberBox CDlg_WeatherCondition::kNumberBoxes[] = {
    {IDC_TEMPERATURE, IDC_LABEL_TEMPERATURE, &CDlg_WeatherCondition::m_strTemperature,
     &Reformat<float, Info::ParseTemperature, Info::FormatTemperature>, false, Info::kTemperatureRange},
    {IDC_HUMIDITY, IDC_LABEL_HUMIDITY, &CDlg_WeatherCondition::m_strHumidity,
     &Reformat<float, Info::ParseHumidity, Info::FormatHumidity>, false, Info::kHumidityRange},
    {IDC_BAROMETER, IDC_LABEL_BAROMETER, &CDlg_WeatherCondition::m_strBarometer,
     &Reformat<float, Info::ParseBarometer, Info::FormatBarometer>, false, Info::kBarometerRange},
    {IDC_WIND_SPEED, IDC_LABEL_WIND_SPEED, &CDlg_WeatherCondition::m_strWindSpeed,
     &Reformat<float, Info::ParseWindSpeed, Info::FormatWindSpeed>, false, Info::kWindSpeedRange},
    {IDC_WIND_DIRECTION, IDC_LABEL_WIND_DIRECTION, &CDlg_WeatherCondition::m_strWindDirection,
     &Reformat<SHORT, Info::ParseWindDirection, Info::FormatWindDirection>, true, Info::kWindDirectionRange},
    {IDC_CORRECTED_AIR, IDC_LABEL_CORRECTED_AIR, &CDlg_WeatherCondition::m_strCorrectedAir,
     &Reformat<float, Info::ParseCorrectedAirFactor, Info::FormatCorrectedAirFactor>, false,
     Info::kWeatherFactorRange},
    {IDC_DENSITY_ALTITUDE, IDC_LABEL_DENSITY_ALTITUDE, &CDlg_WeatherCondition::m_strDensityAltitude,
     &Reformat<float, Info::ParseDensityAltitude, Info::FormatDensityAltitude>, false,
     Info::kWeatherFactorRange},
    {IDC_AIR_DENSITY_RATIO, IDC_LABEL_AIR_DENSITY_RATIO, &CDlg_WeatherCondition::m_strAirDensityRatio,
     &Reformat<float, Info::ParseAirDensityRatio, Info::FormatAirDensityRatio>, false,
     Info::kWeatherFactorRange},
    {IDC_DEW_POINT, IDC_LABEL_DEW_POINT, &CDlg_WeatherCondition::m_strDewPoint,
     &Reformat<float, Info::ParseDewPoint, Info::FormatDewPoint>, false, Info::kWeatherFactorRange},
};

// Members are built in declaration order, so m_texts exists before m_info reads it. The comment is
// converted from the run's code page once; m_strCommentsRead keeps that text so OK can compare the
// typed text against it.
CDlg_WeatherCondition::CDlg_WeatherCondition(const tagZOZ_RUN& run, int focus, CWnd* parent,
                                             CQirGestioneLingue* languages, platform::CodePage codePage)
    : CDialog(static_cast<UINT>(IDD), parent), m_texts(languages), m_info(nullptr, &m_texts), m_nFocus(focus),
      m_nSky(run.skyType), m_strTemperature(Info::FormatTemperature(run.tempAir)),
      m_strHumidity(Info::FormatHumidity(run.humidity)), m_strBarometer(Info::FormatBarometer(run.pressure)),
      m_strWindSpeed(Info::FormatWindSpeed(run.windSpeed)),
      m_strWindDirection(Info::FormatWindDirection(run.windDirection)),
      m_strCorrectedAir(Info::FormatCorrectedAirFactor(run.correctedAir)),
      m_strDensityAltitude(Info::FormatDensityAltitude(run.correctedAltitude)),
      m_strAirDensityRatio(Info::FormatAirDensityRatio(run.ratioAirDensity)),
      m_strDewPoint(Info::FormatDewPoint(run.dewPoint)), m_strComments(ZozText(run.weatherNotes, codePage)),
      m_strCommentsRead(m_strComments), m_codePage(codePage), m_pLanguages(languages) {
    for (const SNumberBox& box : kNumberBoxes) {
        // The snapshot follows the table order, and OnOK indexes it by the same position.
        m_numbersShown.push_back(this->*box.member);
        // box refers to an entry of the static table, so the reference stays valid for the
        // dialog's whole life.
        OnNotification(EN_KILLFOCUS, box.id, [this, &box] { CheckNumberBox(box); });
    }
}

void CDlg_WeatherCondition::DoDataExchange(CDataExchange* pDX) {
    // The radio group gives m_nSky the index of the checked button in this order, from 0 for sunny
    // to 3 for rainy.
    DDX_RadioGroup(pDX, {IDC_RADIO_SUNNY, IDC_RADIO_PARTLY, IDC_RADIO_CLOUDY, IDC_RADIO_RAINY}, m_nSky);
    DDX_Text(pDX, IDC_TEMPERATURE, m_strTemperature);
    DDX_Text(pDX, IDC_HUMIDITY, m_strHumidity);
    DDX_Text(pDX, IDC_BAROMETER, m_strBarometer);
    DDX_Text(pDX, IDC_WIND_SPEED, m_strWindSpeed);
    DDX_Text(pDX, IDC_WIND_DIRECTION, m_strWindDirection);
    DDX_Text(pDX, IDC_CORRECTED_AIR, m_strCorrectedAir);
    DDX_Text(pDX, IDC_DENSITY_ALTITUDE, m_strDensityAltitude);
    DDX_Text(pDX, IDC_AIR_DENSITY_RATIO, m_strAirDensityRatio);
    DDX_Text(pDX, IDC_DEW_POINT, m_strDewPoint);
    DDX_Text(pDX, IDC_COMMENTS, m_strComments);
}

int CDlg_WeatherCondition::FocusControl(int focus) {
    // Codes 400 to 410 pick a control; any other code, 0 included, falls back to temperature.
    switch (focus) {
    case 400:
        return IDC_WIND_DIRECTION;
    case 401:
        return IDC_WIND_SPEED;
    case 402:
        return IDC_RADIO_SUNNY;
    case 403:
        return IDC_TEMPERATURE;
    case 404:
        return IDC_HUMIDITY;
    case 405:
        return IDC_BAROMETER;
    case 406:
        return IDC_CORRECTED_AIR;
    case 407:
        return IDC_DENSITY_ALTITUDE;
    case 408:
        return IDC_AIR_DENSITY_RATIO;
    case 409:
        return IDC_DEW_POINT;
    case 410:
        return IDC_COMMENTS;
    default:
        return IDC_TEMPERATURE;
    }
}

BOOL CDlg_WeatherCondition::OnInitDialog() {
    CDialog::OnInitDialog();
    CDialogTexts::Translate(m_pLanguages, *this, kSection, kDialogKey, IDD);
    CDialogTexts::ApplyJapaneseFont(m_pLanguages, m_font, *this,
                                    {IDC_TEMPERATURE, IDC_HUMIDITY, IDC_BAROMETER, IDC_WIND_SPEED,
                                     IDC_WIND_DIRECTION, IDC_CORRECTED_AIR, IDC_DENSITY_ALTITUDE,
                                     IDC_AIR_DENSITY_RATIO, IDC_DEW_POINT, IDC_COMMENTS});
    // The limits hold for typing and pasting (a number too long is refused
    // whole); a value the dialog formats may be longer.
    for (const SNumberBox& box : kNumberBoxes)
        CDialogTexts::LimitNumberBox(m_pLanguages, *this, box.id, box.labelId, kNumberLimit);
    CDialogTexts::LimitBytes(*this, IDC_COMMENTS, kCommentsLimit, m_codePage);
    // The statics only mark where the pictures go: their text is never shown.
    for (const SPictureSlot& slot : kPictures)
        SetDlgItemText(slot.staticId, "");
    // The texts are pushed into the controls only after the limits are set.
    UpdateData(FALSE);
    const int focusId = FocusControl(m_nFocus);
    // The sunny radio button only takes the focus, because it has no text to select.
    if (focusId == IDC_RADIO_SUNNY) {
        if (CWnd* radio = GetDlgItem(focusId)) radio->SetFocus();
    } else {
        CDialogTexts::FocusAndSelect(*this, focusId);
    }
    // Returns FALSE so the focus set above is kept.
    return FALSE;
}

void CDlg_WeatherCondition::OnOK() {
    // If reading the controls fails, the dialog stays open.
    if (!UpdateData(TRUE)) return;
    // Every number typed as one number in its range, or the dialog stays and
    // says which; a box left as the dialog showed it goes back as it came.
    for (std::size_t i = 0; i < std::size(kNumberBoxes); ++i) {
        const SNumberBox& box = kNumberBoxes[i];
        const std::string& text = this->*box.member;
        std::string formatted;
        // Only the first failing box in table order is refused; its message names the box's label,
        // its allowed range and whether it needs a whole number.
        if (text == m_numbersShown[i] || box.reformat(text, formatted)) continue;
        CDialogTexts::RefuseBox(*this, box.id,
                                CDialogTexts::NumberRefusal(m_pLanguages, CDialogTexts::ControlName(*this, box.labelId),
                                                            text, box.whole, box.range.lo, box.range.hi));
        return;
    }
    // The comment goes into the run file and the tests database as typed, or not at all.
    if (CDialogTexts::RefuseTypedText(m_pLanguages, *this, IDC_COMMENTS, m_strComments, m_strCommentsRead,
                                      m_codePage))
        return;
    CDialog::OnOK();
}

void CDlg_WeatherCondition::CheckNumberBox(const SNumberBox& box) {
    // UpdateData reads every control, not just this box, and UpdateData(FALSE) writes them all
    // back, so any other box keeps what was typed in it.
    if (!UpdateData(TRUE)) return;
    // A text that is refused stays as typed, for OK to name.
    std::string formatted;
    if (box.reformat(this->*box.member, formatted)) this->*box.member = formatted;
    UpdateData(FALSE);
}

void CDlg_WeatherCondition::OnPaint() {
    CPaintDC dc(this);
    CRect dialogRect;
    // The window rectangles are in screen coordinates. Subtracting the dialog's window origin
    // places each picture relative to the dialog window.
    GetWindowRect(&dialogRect);
    // The sky pictures live in the program folder.
    for (const SPictureSlot& slot : kPictures) {
        CWnd* place = GetDlgItem(slot.staticId);
        if (!place) continue;
        CRect r;
        place->GetWindowRect(&r);
        r.OffsetRect(-dialogRect.left, -dialogRect.top);
        // Each picture is loaded again on every paint; if the file cannot be loaded, its slot is
        // left undrawn.
        CQirPicture picture;
        if (picture.LoadFromFile(CQirGestioneUtility::GetExeFolderFile(slot.file)))
            picture.DrawFitted(dc, r.left, r.top, r.right, r.bottom);
    }
}

} // namespace trelvo
