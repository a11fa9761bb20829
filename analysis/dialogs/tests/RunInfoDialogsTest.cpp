// The weather and general-information dialogs: values shown formatted, the
// box that gets the focus, each number checked when its box is left (shown
// formatted again, or kept as typed for OK to refuse), the limits, what OK
// and Cancel return, the texts
// and font of the current language, and their pictures.
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include "analysis/dialogs/Dlg_GeneralInfo.h"
#include "analysis/dialogs/Dlg_WeatherCondition.h"
#include "analysis/dialogs/tests/DialogTestSupport.h"
#include "platform/Text.h"
#include "tests/support/ScopedFileCodePage.h"

using namespace trelvo;
using namespace dialogtest;

namespace {

// Values picked so each box's formatting shows, such as the 21.25 the one-decimal temperature box
// must round; skyType 2 checks the cloudy button.
tagZOZ_RUN WeatherRun() {
    tagZOZ_RUN run;
    run.skyType = 2;
    run.tempAir = 21.25f;
    run.humidity = 55.5f;
    run.pressure = 1013.2f;
    run.windSpeed = 3.5f;
    run.windDirection = 270;
    run.correctedAir = 0.987f;
    run.correctedAltitude = 350.0f;
    run.ratioAirDensity = 1.012f;
    run.dewPoint = 9.5f;
    SetZozText(run.weatherNotes, "Dry track");
    return run;
}

using W = CDlg_WeatherCondition;

TEST(WeatherConditionDialog, OpensWithTheRunsValuesAndReturnsWhatTheUserLeft) {
    const tagZOZ_RUN run = WeatherRun();
    W dlg(run, 0);
    std::map<int, std::string> shown;
    const INT_PTR result = RunScripted(dlg, [&](CDialog& d) {
        // The texts are read before anything is typed, so they are the ones the dialog opened
        // with.
        for (int id : {W::IDC_TEMPERATURE, W::IDC_HUMIDITY, W::IDC_BAROMETER, W::IDC_WIND_SPEED,
                       W::IDC_WIND_DIRECTION, W::IDC_CORRECTED_AIR, W::IDC_DENSITY_ALTITUDE,
                       W::IDC_AIR_DENSITY_RATIO, W::IDC_DEW_POINT, W::IDC_COMMENTS})
            shown[id] = d.GetDlgItemText(id);
        EXPECT_EQ(d.GetDlgItemAs<CButton>(W::IDC_RADIO_CLOUDY)->GetCheck(), BST_CHECKED);
        d.GetDlgItemAs<CButton>(W::IDC_RADIO_RAINY)->Click();
        // TypeAndLeave types the text and moves the focus out, which runs the box's check; the
        // accepted "18" is shown again as "18.0", and that text is what OK returns.
        TypeAndLeave(d, W::IDC_TEMPERATURE, "18");
        d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText("Wet after rain");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown[W::IDC_TEMPERATURE], "21.2"); // 21.25 to one decimal
    // Decimals per box: temperature and density altitude 1, humidity, barometer and wind speed 2,
    // corrected air, density ratio and dew point 3, wind direction none.
    EXPECT_EQ(shown[W::IDC_HUMIDITY], "55.50");
    EXPECT_EQ(shown[W::IDC_BAROMETER], "1013.20");
    EXPECT_EQ(shown[W::IDC_WIND_SPEED], "3.50");
    EXPECT_EQ(shown[W::IDC_WIND_DIRECTION], "270");
    EXPECT_EQ(shown[W::IDC_CORRECTED_AIR], "0.987");
    EXPECT_EQ(shown[W::IDC_DENSITY_ALTITUDE], "350.0");
    EXPECT_EQ(shown[W::IDC_AIR_DENSITY_RATIO], "1.012");
    EXPECT_EQ(shown[W::IDC_DEW_POINT], "9.500");
    EXPECT_EQ(shown[W::IDC_COMMENTS], "Dry track");
    // The rainy button returns sky 3; the run held 2, the cloudy button.
    EXPECT_EQ(dlg.m_nSky, 3);
    EXPECT_EQ(dlg.m_strTemperature, "18.0");
    EXPECT_EQ(dlg.m_strComments, "Wet after rain");

    // A second dialog on the same run, closed by Cancel, which returns IDCANCEL.
    W cancelled(run, 0);
    EXPECT_EQ(RunScripted(cancelled, [](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); }),
              IDCANCEL);
}

TEST(WeatherConditionDialog, EachNumberIsCheckedWhenItsBoxIsLeft) {
    struct Case {
        int id;
        const char* typed;
        const char* shown; // nullptr: refused, kept as typed (OK names it)
    };
    // Each refused value lies just past a value that is taken: wind direction 400 against 360 and
    // -360, temperature -460 against -459.688 and 4000.1 against 21, wind speed 150.5 while -150
    // is taken; the texts "abc" and "x1" are refused too, and accepted text is rounded to the
    // box's decimals, 12.3456 to 12.346.
    const Case cases[] = {
        {W::IDC_HUMIDITY, "abc", nullptr},
        {W::IDC_HUMIDITY, "60", "60.00"},
        {W::IDC_WIND_DIRECTION, "400", nullptr},
        {W::IDC_WIND_DIRECTION, "-360", "-360"},
        {W::IDC_WIND_DIRECTION, "360", "360"},
        {W::IDC_TEMPERATURE, "-460", nullptr},
        {W::IDC_TEMPERATURE, "-459.688", "-459.688"},
        {W::IDC_TEMPERATURE, "21", "21.0"},
        {W::IDC_TEMPERATURE, "4000.1", nullptr},
        {W::IDC_BAROMETER, "-1", nullptr},
        {W::IDC_BAROMETER, "2000", "2000.00"},
        {W::IDC_WIND_SPEED, "150.5", nullptr},
        {W::IDC_WIND_SPEED, "-150", "-150.00"},
        {W::IDC_CORRECTED_AIR, "100001", nullptr},
        {W::IDC_CORRECTED_AIR, "1", "1.000"},
        {W::IDC_DENSITY_ALTITUDE, "-100000", "-100000.0"},
        {W::IDC_AIR_DENSITY_RATIO, "x1", nullptr},
        {W::IDC_DEW_POINT, "12.3456", "12.346"},
    };
    const tagZOZ_RUN run = WeatherRun();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    W dlg(run, 0);
    RunScripted(dlg, [&](CDialog& d) {
        for (const Case& c : cases) {
            // The text shown before typing, put back after a refusal so later cases and the last
            // OK start from a value the dialog accepts.
            const std::string before = d.GetDlgItemText(c.id);
            TypeAndLeave(d, c.id, c.typed);
            EXPECT_EQ(d.GetDlgItemText(c.id), c.shown ? std::string(c.shown) : std::string(c.typed))
                << c.id << " " << c.typed;
            // Accepted values stay in their box, so later cases on the same box start from them.
            if (c.shown) continue;
            // Refused at OK, naming the box; what was shown before is taken again.
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded()) << c.typed;
            // After the refusal the focus is back in the box that holds the refused text.
            EXPECT_EQ(FocusOf(d), Control(d, c.id)) << c.typed;
            TypeAndLeave(d, c.id, before);
        }
        // One message per refused case: eight of the eighteen cases have no shown text.
        EXPECT_EQ(boxes.Boxes().size(), 8u);
        // The comments are not checked.
        TypeAndLeave(d, W::IDC_COMMENTS, "anything, 123");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_COMMENTS), "anything, 123");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // OK returns the last accepted text of each box: humidity from the "60" case, wind direction
    // from "360".
    EXPECT_EQ(dlg.m_strHumidity, "60.00");
    EXPECT_EQ(dlg.m_strWindDirection, "360");
}

// A value the run holds is shown as one its box takes, and a box left as
// shown goes back as it came: OK never refuses what the dialog showed, even
// a value the run holds outside its range; typed, that value is refused.
TEST(WeatherConditionDialog, WhatTheDialogShowsPassesOk) {
    tagZOZ_RUN run = WeatherRun();
    // At this lowest accepted temperature the box shows three decimals, "-459.688", where 21.25
    // got one.
    run.tempAir = -459.688f;
    run.humidity = 5000.0f; // outside -1000 to 4000, as a damaged file may hold
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    W dlg(run, 0);
    EXPECT_EQ(RunScripted(dlg,
                          [&](CDialog& d) {
                              EXPECT_EQ(d.GetDlgItemText(W::IDC_TEMPERATURE), "-459.688");
                              // 5000 is shown with the humidity box's two decimals even though it
                              // lies outside the box's range.
                              EXPECT_EQ(d.GetDlgItemText(W::IDC_HUMIDITY), "5000.00");
                              d.GetDlgItemAs<CButton>(W::IDC_RADIO_RAINY)->Click();
                              d.GetDlgItemAs<CButton>(IDOK)->Click();
                          }),
              IDOK);
    // No message box: the untouched value passed OK.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dlg.m_strHumidity, "5000.00");
    W typed(run, 0);
    EXPECT_EQ(RunScripted(typed,
                          [&](CDialog& d) {
                              // The same value typed is refused: OK leaves the dialog open, and
                              // the one message names the box, the value and the range.
                              TypeAndLeave(d, W::IDC_HUMIDITY, "5000");
                              d.GetDlgItemAs<CButton>(IDOK)->Click();
                              EXPECT_FALSE(d.IsEnded());
                              d.GetDlgItemAs<CButton>(IDCANCEL)->Click();
                          }),
              IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Humidity: 5000 is not between -1000 and 4000.");
}

TEST(WeatherConditionDialog, BoxesTakeAtMostTheirLimit) {
    const tagZOZ_RUN run = WeatherRun();
    W dlg(run, 0);
    RunScripted(dlg, [&](CDialog& d) {
        // The dew point box takes 8 characters: the ninth typed is dropped.
        d.GetDlgItemAs<CEdit>(W::IDC_DEW_POINT)->TypeText("123456789");
        EXPECT_EQ(d.GetDlgItemText(W::IDC_DEW_POINT), "12345678");
        // The comments box stops at 149 characters, and OK returns all 149.
        d.GetDlgItemAs<CEdit>(W::IDC_COMMENTS)->TypeText(std::string(160, 'c'));
        EXPECT_EQ(d.GetDlgItemText(W::IDC_COMMENTS).size(), 149u);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.m_strComments, std::string(149, 'c'));
}

TEST(WeatherConditionDialog, TheFocusCodeChoosesTheBox) {
    // Focus codes 400 to 410 each pick one control; 17, outside that run, falls to the temperature
    // box.
    const std::pair<int, int> cases[] = {
        {400, W::IDC_WIND_DIRECTION}, {401, W::IDC_WIND_SPEED},       {402, W::IDC_RADIO_SUNNY},
        {403, W::IDC_TEMPERATURE},    {404, W::IDC_HUMIDITY},         {405, W::IDC_BAROMETER},
        {406, W::IDC_CORRECTED_AIR},  {407, W::IDC_DENSITY_ALTITUDE}, {408, W::IDC_AIR_DENSITY_RATIO},
        {409, W::IDC_DEW_POINT},      {410, W::IDC_COMMENTS},         {17, W::IDC_TEMPERATURE}};
    const tagZOZ_RUN run = WeatherRun();
    for (const auto& [focus, id] : cases) {
        W dlg(run, focus);
        RunScripted(dlg, [&, id = id](CDialog& d) {
            EXPECT_EQ(FocusOf(d), Control(d, id)) << focus;
            // Edit boxes open with their whole text selected; the radio button is not a line edit
            // and skips this check.
            if (auto* line = qobject_cast<QLineEdit*>(Control(d, id))) {
                EXPECT_EQ(line->selectedText(), line->text()) << focus;
            }
        });
    }
    // The sunny button gets the focus without being chosen.
    W dlg(run, 402);
    RunScripted(dlg, [](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemAs<CButton>(W::IDC_RADIO_SUNNY)->GetCheck(), BST_UNCHECKED);
    });
}

// The sky pictures of the program folder, one colour each.
void WriteSkyPictures(ProgramFolder& folder) {
    const std::pair<const char*, Qt::GlobalColor> pictures[] = {{"Sunny.jpg", Qt::yellow},
                                                                {"PartlyCloudy.jpg", Qt::cyan},
                                                                {"Cloudy.jpg", Qt::gray},
                                                                {"Rainy.jpg", Qt::darkBlue}};
    for (const auto& [file, colour] : pictures) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawEllipse(40, 20, 80, 80);
        painter.end();
        // ASSERT_TRUE in a void helper returns from it at the first picture that fails to save,
        // with the failure recorded for the test.
        ASSERT_TRUE(image.save(QString::fromStdString(folder.File(file)), "JPG"));
    }
}

// Rows pairing each control id of DIALOG_WEATHER_CONDITIONS with its English and German texts.
const std::vector<std::string> kGermanWeather = {
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDD_WEATHER_CONDITIONS", 169, "Weather condition",
                "Wetterbedingungen des Laufs"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_RADIO_SUNNY", 1621, "Sunny", "Sonnig und klar"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_RADIO_PARTLY", 1622, "Partially Cloudy",
                "Teilweise bewölkt"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_RADIO_CLOUDY", 1623, "Cloudy", "Stark bewölkt"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_RADIO_RAINY", 1624, "Rainy", "Regnerisch"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_TEMPERATURE", 1633, "Temperature",
                "Lufttemperatur in Grad"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_HUMIDITY", 1634, "Humidity",
                "Relative Luftfeuchtigkeit"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_BAROMETER", 1635, "Barometer",
                "Barometrischer Luftdruck"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_WIND_SPEED", 1636, "Wind speed",
                "Windgeschwindigkeit"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_WIND_DIRECTION", 1637, "Wind direction",
                "Windrichtung in Grad"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_CORRECTED_AIR", 1747, "Corrected Air Factor",
                "Korrigierter Luftdichtefaktor"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_DENSITY_ALTITUDE", 1748, "Density Altitude",
                "Dichtehöhe über Meeresspiegel"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_AIR_DENSITY_RATIO", 1749, "Air Density Ratio",
                "Verhältnis der Luftdichte"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_DEW_POINT", 1750, "Dew Point", "Taupunkttemperatur"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDC_STATIC_COMMENTS", 1751, "Comments",
                "Bemerkungen zum Wetter"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDOK", 0, "OK", "Übernehmen"),
    LanguageRow("DIALOG_WEATHER_CONDITIONS", "IDCANCEL", 0, "Cancel", "Abbrechen"),
};

TEST(WeatherConditionDialog, TextsFontAndPicturesOfTheLanguage) {
    ProgramFolder folder(kGermanWeather);
    WriteSkyPictures(folder);
    const tagZOZ_RUN run = WeatherRun();
    {
        // The folder's starting language shows the English column of the rows.
        W dlg(run, 0, nullptr, &folder.languages);
        RunScripted(dlg, [](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Weather condition");
            EXPECT_EQ(d.GetDlgItemText(1747), "Corrected Air Factor");
            EXPECT_EQ(d.GetDlgItemText(W::IDC_PICTURE_SUNNY), ""); // only the place of a picture
            DialogScreenshot(d, "analysis-weather-en");
        });
        // The English dialog creates no font of its own.
        EXPECT_FALSE(dlg.m_font.IsCreated());
    }
    folder.languages.SetLanguage(kGerman);
    {
        W dlg(run, 0, nullptr, &folder.languages);
        RunScripted(dlg, [](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Wetterbedingungen des Laufs");
            EXPECT_EQ(d.GetDlgItemText(1747), "Korrigierter Luftdichtefaktor");
            EXPECT_EQ(d.GetDlgItemText(IDOK), "Übernehmen");
            // DialogScreenshot returns the path of the saved image, read back here to check the
            // sky picture.
            const std::string path = DialogScreenshot(d, "analysis-weather-de");
            // The sunny picture is drawn where its static stands.
            QImage shot(QString::fromStdString(path));
            CRect r, dr;
            d.GetDlgItem(W::IDC_PICTURE_SUNNY)->GetWindowRect(&r);
            d.GetWindowRect(&dr);
            // Screen rectangles become positions in the screenshot by subtracting the dialog's top
            // left; the sample is the picture static's horizontal centre, 8 pixels below its top.
            const QColor centre = shot.pixelColor(r.left - dr.left + r.Width() / 2, r.top - dr.top + 8);
            // Yellow means high red and green with low blue; thresholds rather than exact values
            // leave room for JPEG loss.
            EXPECT_GT(centre.red(), 200);
            EXPECT_GT(centre.green(), 200);
            EXPECT_LT(centre.blue(), 80);
        });
    }
    folder.languages.SetLanguage(kJapanese);
    W dlg(run, 0, nullptr, &folder.languages);
    RunScripted(dlg, [&](CDialog& d) {
        // Under kJapanese the edit boxes take m_font, while label 1633 has no font set, so its
        // GetFont returns nullptr.
        EXPECT_EQ(d.GetDlgItem(W::IDC_TEMPERATURE)->GetFont(), &dlg.m_font);
        EXPECT_EQ(d.GetDlgItem(W::IDC_COMMENTS)->GetFont(), &dlg.m_font);
        EXPECT_EQ(d.GetDlgItem(1633)->GetFont(), nullptr);
    });
    EXPECT_TRUE(dlg.m_font.IsCreated());
}

// --- General information.

using G = CDlg_GeneralInfo;

tagZOZ_RUN GeneralRun() {
    tagZOZ_RUN run;
    run.dateTime = 1246622700; // 3 July 2009, 14:05 in Rome
    // runType 1 checks the qualifying button; the wheel and gear values fill boxes the dialog
    // keeps hidden.
    run.runType = 1;
    SetZozText(run.name, "Morning");
    SetZozText(run.notes, "New tyres");
    run.wheelCircumference = 1016.0f;
    run.driveGear = 11;
    run.drivenGear = 80;
    return run;
}

TEST(GeneralInfoDialog, OpensWithTheRunsDataAndReturnsWhatTheUserLeft) {
    const tagZOZ_RUN run = GeneralRun();
    G dlg(run, 0);
    const INT_PTR result = RunScripted(dlg, [](CDialog& d) {
        // The date opens with a weekday and the month first; the German language puts the day
        // first, as TextsAndDateOrderOfTheLanguage shows.
        EXPECT_EQ(d.GetDlgItemText(G::IDC_EVENT_DATE), "Fri 07 03 2009");
        EXPECT_EQ(d.GetDlgItemAs<CButton>(G::IDC_RADIO_QUALIFYING)->GetCheck(), BST_CHECKED);
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), "Morning");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_COMMENTS), "New tyres");
        // The gear and wheel boxes stay hidden.
        for (int id : {int(G::IDC_DRIVE_GEAR), int(G::IDC_DRIVEN_GEAR), int(G::IDC_WHEEL_CIRCUMFERENCE), 1750,
                       1751, 1752})
            EXPECT_FALSE(Control(d, id)->isVisibleTo(d.GetSafeHwnd())) << id;
        // The hidden wheel box still holds text: 1016 appears as "40.00", and OK returns that text
        // unchanged.
        EXPECT_EQ(d.GetDlgItemText(G::IDC_WHEEL_CIRCUMFERENCE), "40.00");
        // A date typed without a weekday gets one added when the box is left.
        TypeAndLeave(d, G::IDC_EVENT_DATE, "12 25 2010");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_EVENT_DATE), "Sat 12 25 2010");
        d.GetDlgItemAs<CButton>(G::IDC_RADIO_RACE)->Click();
        TypeAndLeave(d, G::IDC_RUN_NAME, "Final heat of the day, second");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), "Final heat of the da"); // 20 characters
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_strEventDate, "Sat 12 25 2010");
    // The race button returns run type 4; the run held 1, the qualifying button.
    EXPECT_EQ(dlg.m_nRunType, 4);
    EXPECT_EQ(dlg.m_strRunName, "Final heat of the da");
    EXPECT_EQ(dlg.m_strWheelCircumference, "40.00");
    // The comments were not touched, so the run's notes come back.
    EXPECT_EQ(dlg.m_strComments, "New tyres");

    G cancelled(run, 0);
    EXPECT_EQ(RunScripted(cancelled, [](CDialog& d) { d.GetDlgItemAs<CButton>(IDCANCEL)->Click(); }),
              IDCANCEL);
}

// A Western run open while the program is Japanese: its name of twenty '°'
// (twenty bytes of Windows-1252, forty of Shift-JIS) is counted in the run's
// code page and comes back whole when its box is left untouched.
TEST(GeneralInfoDialog, AnUntouchedNameOfAWesternRunUnderJapaneseIsKept) {
    // Twenty characters of two UTF-8 bytes each, forty bytes in all.
    std::string degrees;
    for (int i = 0; i < 20; ++i)
        degrees += "\xC2\xB0";
    // The file code page is Japanese until japanese goes out of scope at the end of the test.
    const testsupport::ScopedFileCodePage japanese(platform::CodePage::kJapanese);
    tagZOZ_RUN run = GeneralRun();
    SetZozText(run.name, degrees, platform::CodePage::kWestern);
    // Focus code 3 puts the focus in the run name box; the last argument is the run's code page,
    // Western, the one the name was written in.
    G dlg(run, 3, nullptr, nullptr, platform::CodePage::kWestern);
    const INT_PTR result = RunScripted(dlg, [&degrees](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), degrees);
        // LeaveFocus runs the box's leave check without typing anything.
        d.GetDlgItemAs<CEdit>(G::IDC_RUN_NAME)->LeaveFocus();
        EXPECT_EQ(d.GetDlgItemText(G::IDC_RUN_NAME), degrees);
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_strRunName, degrees);
}

// A date that is refused stays as typed when its box is left (never the date
// shown before); OK refuses it naming the box, the focus back in it.
TEST(GeneralInfoDialog, ARefusedDateStaysAsTypedAndOkNamesIt) {
    const tagZOZ_RUN run = GeneralRun();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler handler(boxes);
    G dlg(run, 0);
    RunScripted(dlg, [&](CDialog& d) {
        // Five texts the date box refuses, the empty one among them; each stays as typed after the
        // box is left.
        for (const char* typed : {"13/01/2010", "02/30/2010", "01/01/2001", "soon", ""}) {
            TypeAndLeave(d, G::IDC_EVENT_DATE, typed);
            EXPECT_EQ(d.GetDlgItemText(G::IDC_EVENT_DATE), typed);
            d.GetDlgItemAs<CButton>(IDOK)->Click();
            EXPECT_FALSE(d.IsEnded()) << typed;
            EXPECT_EQ(FocusOf(d), Control(d, G::IDC_EVENT_DATE)) << typed;
            ASSERT_FALSE(boxes.Boxes().empty());
            // The message quotes the text as typed, so the empty case shows two quotes with
            // nothing between.
            EXPECT_EQ(boxes.Boxes().back().text, "Event date: \"" + std::string(typed) + "\" is not a date.");
        }
        // The date as it was shown goes back as it came.
        TypeAndLeave(d, G::IDC_EVENT_DATE, "Fri 07 03 2009");
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    // One message per refused text; the last OK closed without one.
    EXPECT_EQ(boxes.Boxes().size(), 5u);
    EXPECT_EQ(dlg.m_strEventDate, "Fri 07 03 2009");
}

TEST(GeneralInfoDialog, TheFocusCodeChoosesTheBoxAndAnUnknownRunTypeChoosesNone) {
    // Focus code 3 picks the run name, 9 the comments; 1, 0 and the unknown 77 leave the focus on
    // the event date.
    const std::pair<int, int> cases[] = {{3, G::IDC_RUN_NAME},
                                         {9, G::IDC_COMMENTS},
                                         {1, G::IDC_EVENT_DATE},
                                         {0, G::IDC_EVENT_DATE},
                                         {77, G::IDC_EVENT_DATE}};
    tagZOZ_RUN run = GeneralRun();
    for (const auto& [focus, id] : cases) {
        G dlg(run, focus);
        RunScripted(dlg, [&, id = id](CDialog& d) {
            EXPECT_EQ(FocusOf(d), Control(d, id)) << focus;
            if (auto* line = qobject_cast<QLineEdit*>(Control(d, id))) {
                EXPECT_EQ(line->selectedText(), line->text()) << focus;
            }
        });
    }
    // No run type button matches 7, so none is checked and OK returns -1.
    run.runType = 7;
    G dlg(run, 0);
    RunScripted(dlg, [](CDialog& d) {
        // The loop relies on the radio ids running without gaps from IDC_RADIO_GENERIC to
        // IDC_RADIO_RACE, as 1686 to 1690 do in the rows below.
        for (int id = G::IDC_RADIO_GENERIC; id <= G::IDC_RADIO_RACE; ++id)
            EXPECT_EQ(d.GetDlgItemAs<CButton>(id)->GetCheck(), BST_UNCHECKED) << id;
        d.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(dlg.m_nRunType, -1);
}

// Rows of DIALOG_GENERAL_INFO; ids such as 1747 name other controls here than in kGermanWeather,
// and each row carries its own dialog's section name.
const std::vector<std::string> kGermanGeneral = {
    LanguageRow("DIALOG_GENERAL_INFO", "IDD_GENERAL_INFO", 172, "General Information",
                "Allgemeine Informationen zum Lauf"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_STATIC_EVENT_DATE", 1747, "Event date",
                "Datum der Veranstaltung"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_STATIC_RUN_TYPE", 1748, "Run type", "Art des Laufs"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_RADIO_GENERIC", 1686, "Generic testing", "Allgemeine Testfahrt"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_RADIO_QUALIFYING", 1687, "Qualifying", "Qualifikationstraining"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_RADIO_WARM_UP", 1688, "Warm-up", "Aufwärmrunde"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_RADIO_HEAT_RACE", 1689, "Heat race", "Vorlauf"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_RADIO_RACE", 1690, "Race", "Rennen"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_STATIC_RUN_NAME", 1749, "Run name", "Bezeichnung des Laufs"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDC_STATIC_COMMENTS", 1754, "Comments", "Bemerkungen"),
    LanguageRow("DIALOG_GENERAL_INFO", "IDCANCEL", 0, "Cancel", "Abbrechen"),
};

TEST(GeneralInfoDialog, TextsAndDateOrderOfTheLanguage) {
    ProgramFolder folder(kGermanGeneral);
    const tagZOZ_RUN run = GeneralRun();
    {
        G dlg(run, 0, nullptr, &folder.languages);
        RunScripted(dlg, [](CDialog& d) { DialogScreenshot(d, "analysis-general-info-en"); });
    }
    folder.languages.SetLanguage(kGerman);
    G dlg(run, 0, nullptr, &folder.languages);
    RunScripted(dlg, [](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Allgemeine Informationen zum Lauf");
        EXPECT_EQ(d.GetDlgItemText(1687), "Qualifikationstraining");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_EVENT_DATE), "Fri 03 07 2009"); // day first
        // Typed day first, the date gets its weekday and keeps the German order.
        TypeAndLeave(d, G::IDC_EVENT_DATE, "25 12 2010");
        EXPECT_EQ(d.GetDlgItemText(G::IDC_EVENT_DATE), "Sat 25 12 2010");
        DialogScreenshot(d, "analysis-general-info-de");
    });
    folder.languages.SetLanguage(kJapanese);
    G japanese(run, 0, nullptr, &folder.languages);
    RunScripted(japanese, [&](CDialog& d) {
        // The Japanese dialog sets m_font on each visible edit box, while the hidden wheel box
        // keeps no font of its own.
        for (int id : {int(G::IDC_EVENT_DATE), int(G::IDC_RUN_NAME), int(G::IDC_COMMENTS)})
            EXPECT_EQ(d.GetDlgItem(id)->GetFont(), &japanese.m_font) << id;
        EXPECT_EQ(d.GetDlgItem(G::IDC_WHEEL_CIRCUMFERENCE)->GetFont(), nullptr);
    });
}

} // namespace
