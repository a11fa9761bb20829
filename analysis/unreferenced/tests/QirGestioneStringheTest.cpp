/*
 * Tests the string formatting of CQirGestioneStringhe: elapsed times, folder and name joins,
 * weekday and month names, lap-marker texts, measuring units, percentages and date texts. The
 * shared kEnglish instance has no language manager, so it checks the built-in English texts and
 * the handling of out-of-range input. The TranslatedStringhe fixture builds a small language
 * database in a temporary folder and opens it through a CQirGestioneLingue. A single
 * CQirGestioneStringhe holding a pointer to that manager is then checked after each SetLanguage
 * call. The changing results show that texts and date order follow the manager's current language,
 * not the one in effect at construction.
 */
#include "analysis/unreferenced/QirGestioneStringhe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/MessageBox.h"
#include "platform/db/Database.h"
#include "tests/support/TempDir.h"

using trelvo::CQirGestioneLingue;
using trelvo::CQirGestioneStringhe;

namespace {

// Built with a null manager: every text below is the English default, and GetLanguageIndex reports
// 1 for it.
const CQirGestioneStringhe kEnglish(nullptr);

TEST(QirGestioneStringhe, ElapsedTimeAndJoins) {
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    // 3600000 ms is one hour, so the hours field appears only from there on: MM.SS.mmm below,
    // HH.MM.SS.mmm above. Worked: UINT32_MAX = 4294967295 ms is 1193 h (4294800000 ms), leaving
    // 167295 ms = 2 min 47 s 295 ms.
    const Case cases[] = {
        {0, "00.00.000"},
        {59999, "00.59.999"},
        {3599999, "59.59.999"},
        {3600000, "01.00.00.000"},
        {25u * 3600000u + 60000u + 1000u + 1u, "25.01.01.001"},
        {100u * 3600000u, "100.00.00.000"},
        {UINT32_MAX, "1193.02.47.295"}, // the longest text: hours are not wrapped
    };
    // Streaming c.ms names the failing case in the report.
    for (const Case& c : cases)
        EXPECT_EQ(CQirGestioneStringhe::FormatElapsedTime(c.ms), c.text) << c.ms;

    EXPECT_EQ(CQirGestioneStringhe::JoinFolderAndName("/data/runs", "a.zoz"), "/data/runs/a.zoz");
    // Even two empty parts get the separator between them.
    EXPECT_EQ(CQirGestioneStringhe::JoinFolderAndName("", ""), "/");
    // Long texts come out whole: there is no fixed buffer to cut them.
    const std::string folder(5000, 'f'), name(5000, 'n');
    EXPECT_EQ(CQirGestioneStringhe::JoinFolderAndName(folder, name), folder + "/" + name);
    // The folder here already ends in '/', and the expected text has only one, so
    // FormatTestFilePath adds no second separator before the label's path.
    EXPECT_EQ(kEnglish.FormatTestFilePath(folder + "/", name), "Test file full path: " + folder + "/" + name);
}

TEST(QirGestioneStringhe, NamesAndLapMarkersWithoutManager) {
    // Without a manager, Translate returns the default text untouched, whatever table and key are
    // passed.
    EXPECT_EQ(kEnglish.GetLanguageIndex(), 1u);
    EXPECT_EQ(kEnglish.Translate("Default", "MSG_TABLE", "ANY"), "Default");
    const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Weekdays are 0-based from Sunday; 7 and UINT32_MAX give an empty text rather than wrapping.
    // Months are 1-based, so 0 and 13 are empty.
    for (std::uint32_t d = 0; d < 7; ++d)
        EXPECT_EQ(kEnglish.GetWeekdayName(d), days[d]);
    EXPECT_EQ(kEnglish.GetWeekdayName(7), "");
    EXPECT_EQ(kEnglish.GetWeekdayName(UINT32_MAX), "");
    EXPECT_EQ(kEnglish.GetMonthName(0), "");
    EXPECT_EQ(kEnglish.GetMonthName(1), "January");
    EXPECT_EQ(kEnglish.GetMonthName(12), "December");
    EXPECT_EQ(kEnglish.GetMonthName(13), "");

    // The pre-seeded key 200 shows FillLapMarkerTexts adds to the map without clearing it: 25
    // marker texts plus the kept entry make 26. The fixture gets 25 from an empty map.
    std::unordered_map<BYTE, std::string> map{{200, "kept"}};
    kEnglish.FillLapMarkerTexts(map);
    EXPECT_EQ(map.size(), 26u);
    EXPECT_EQ(map[200], "kept");
    EXPECT_EQ(map[3], "(Logger off)");
    EXPECT_EQ(map[14], "Split");
    EXPECT_EQ(map[131], "(Vehicle stop)");
    EXPECT_EQ(map[9], "(3 minutes 'continuous sampling')");
    EXPECT_EQ(map[255], "(Generic lap)");

    struct Case {
        std::int32_t code;
        const char* text;
    };
    // GetLapMarkerText takes wider signed codes and does not use the map's keys. Code 3 is empty
    // here although map[3] is "(Logger off)", which code 4 gives instead. Codes 259 and -253 are
    // empty, 256 + 13 has its own text, and unlisted codes such as 0, 100, 255 and 14 to 18 fall
    // back to the generic lap.
    const Case cases[] = {
        {1, "(Lap marker)"},
        {3, ""},
        {259, ""},
        {-253, ""},
        {4, "(Logger off)"},
        {7, "(QIR UTILITY END ACQUISITION)"},
        {14, "(Generic lap)"},
        {16, "(Generic lap)"},
        {17, "(Generic lap)"},
        {18, "(Generic lap)"},
        {129, "(IR Lap marker)"},
        {130, "(MAG Lap marker)"},
        {134, "(First lap)"},
        {135, "(Vehicle stop)"},
        {0, "(Generic lap)"},
        {100, "(Generic lap)"},
        {255, "(Generic lap)"},
        {256 + 13, "(Computed merging two laps)"},
    };
    // The streamed code identifies the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(kEnglish.GetLapMarkerText(c.code), c.text) << c.code;
}

TEST(QirGestioneStringhe, UnitsPercentagesAndWheels) {
    struct Case {
        std::string got;
        std::string expected;
    };
    // Case by case: speed and distance pick the unit by the first argument and the form by the
    // second. Distance unit 1 is feet and any other value, such as 5, is metres; form 3 and speed
    // unit 2 give an empty unit. A wheel circumference in millimetres prints in inches with two
    // decimals for unit 1 (1270 / 25.4 = 50.00), otherwise rounded to whole millimetres (1270.6 →
    // 1271). 1e30f prints every digit of the float, with no exponent.
    const Case cases[] = {
        {kEnglish.FormatSpeedUnit(0, 1), "km/h"},
        {kEnglish.FormatSpeedUnit(1, 1), "mph"},
        {kEnglish.FormatSpeedUnit(2, 1), ""},
        {kEnglish.FormatSpeedUnit(0, 0), "Unit to measure speed: km/h"},
        {kEnglish.FormatSpeedUnit(2, 0), "Unit to measure speed: "},
        {kEnglish.FormatTemperatureUnit(0), "Unit to measure temperature: \xC2\xB0"
                                            "C"},
        {kEnglish.FormatTemperatureUnit(1), "Unit to measure temperature: \xC2\xB0"
                                            "F"},
        {kEnglish.FormatTemperatureUnit(-1), "Unit to measure temperature: "},
        {kEnglish.FormatPressureUnit(0), "Unit to measure pressure: bar"},
        {kEnglish.FormatPressureUnit(1), "Unit to measure pressure: psi"},
        {kEnglish.FormatPressureUnit(7), "Unit to measure pressure: "},
        {kEnglish.FormatDistanceUnit(1, 0), "[ft]"},
        {kEnglish.FormatDistanceUnit(0, 0), "[m]"},
        {kEnglish.FormatDistanceUnit(5, 0), "[m]"},
        {kEnglish.FormatDistanceUnit(1, 1), "feet"},
        {kEnglish.FormatDistanceUnit(0, 1), "meter"},
        {kEnglish.FormatDistanceUnit(1, 2), "ft"},
        {kEnglish.FormatDistanceUnit(0, 2), "m"},
        {kEnglish.FormatDistanceUnit(1, 3), ""},
        {kEnglish.FormatWheelCircumference(1270.0f, 1, 0), "50.00"},
        {kEnglish.FormatWheelCircumference(1270.4f, 0, 0), "1270"},
        {kEnglish.FormatWheelCircumference(1270.6f, 2, 0), "1271"},
        {kEnglish.FormatWheelCircumference(1e30f, 0, 0), "1000000015047466219876688855040"},
        {kEnglish.FormatWheelCircumference(1.0f, 1, 1), "Wheel circumference (inches):"},
        {kEnglish.FormatWheelCircumference(1.0f, 0, 1), "Wheel circumference (mm):"},
        {kEnglish.FormatWheelCircumference(1.0f, 0, 2), ""},
        {kEnglish.FormatPercentOrReference(1, 4, 5, 3, 4, 6), "33.33 %"},
        {kEnglish.FormatPercentOrReference(9876, 1, 1, 10000, 1, 2), "98.76 %"},
        {kEnglish.FormatPercentOrReference(0, 1, 1, 7, 2, 1), "0.00 %"},
        {kEnglish.FormatPercentOrReference(5, 7, 8, 0, 7, 9), ""},
        {kEnglish.FormatPercentOrReference(123, 7, -8, 0, 7, -8), "Reference"},
        {kEnglish.FormatPercentOrReference(UINT32_MAX, 0, 0, 1, 1, 1), "429496729600.00 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// The input is DD-MM-YY hh:mm:ss, and seconds are read but not shown. Two-digit years 90 and 95
// land in the 1900s, while 89 and 07 land in the 2000s. 1990 is not a leap year, so 29 February
// rolls into 1 March.
TEST(QirGestioneStringhe, EnglishDatesAndFailures) {
    BOOL valid = FALSE;
    EXPECT_EQ(kEnglish.FormatDateText("05-03-07 14:30:00", &valid), "Monday March 05 2007 14:30");
    EXPECT_TRUE(valid);
    EXPECT_EQ(kEnglish.FormatDateText("01-01-95 00:00:59"), "Sunday January 01 1995 00:00");
    EXPECT_EQ(kEnglish.FormatDateText("29-02-90 23:59:00", &valid),
              "Thursday March 01 1990 23:59"); // carried over
    EXPECT_TRUE(valid);
    EXPECT_EQ(kEnglish.FormatDateText("31-12-89 12:00:00"), "Saturday December 31 2089 12:00");

    // Missing time fields stay 0; blanks before numbers are read as "%d" reads them.
    EXPECT_EQ(kEnglish.FormatDateText("05-03-07"), "Monday March 05 2007 00:00");
    // Single digits are padded in the output, and text after the seconds is ignored.
    EXPECT_EQ(kEnglish.FormatDateText(" 5-3-7  9:5:1 trailing"), "Monday March 05 2007 09:05");
    EXPECT_EQ(kEnglish.FormatDateText("05-03-07 14"), "Monday March 05 2007 14:00");

    const char* bad[] = {
        "",                    // no month
        "05-13-07 10:00:00",   // month 13
        "00-03-07 10:00:00",   // day 0
        "32-03-07 10:00:00",   // day 32
        "05-03-07 24:00:00",   // hour 24
        "05-03-07 -1:00:00",   // negative hour
        "05-03-07 10:60:00",   // minute 60
        "05-03-07 10:00:60",   // second 60
        "05-03--500 10:00:00", // year before 1900
        "not a date",
        "05-03-2007 10:00:00",         // a four-digit year lands in 3907, past the calendar's end
        "99999999999-03-07 10:00:00",  // a huge field is refused, never overflowed
        "05-03-07 10:00:-99999999999", // likewise
        "05/03/07 10:00:00",           // no month
    };
    // valid is reset to TRUE before each call, so the check proves the call itself clears it.
    for (const char* text : bad) {
        valid = TRUE;
        EXPECT_EQ(kEnglish.FormatDateText(text, &valid), "") << text;
        EXPECT_FALSE(valid) << text;
    }
}

// A language database with the message section, built by the test.
class TranslatedStringhe : public ::testing::Test {
protected:
    // The members are built in declaration order, so the environment variable already names the
    // temporary folder when lingue is constructed. Message boxes go to the scripted handler during
    // setup.
    void SetUp() override {
        const std::string languages = dir.Path() + "/LANGUAGES/";
        std::filesystem::create_directory(languages);
        // An empty file is written first, then opened through a DBQ= connection string and given
        // the message table.
        dir.Write("LANGUAGES/LanguageFenno.mdb", "");
        {
            CDatabase db;
            db.OpenEx("DBQ=" + languages + "LanguageFenno.mdb");
            db.ExecuteSQL(
                "CREATE TABLE [MSG_TABLE] (CONTATORE INTEGER PRIMARY KEY, CONTROL_ID INTEGER,"
                " CONTROL_NAME TEXT, ENGLISH_STRING TEXT, ITALIAN_STRING TEXT, SPANISH_STRING TEXT,"
                " GERMAN_STRING TEXT, FRENCH_STRING TEXT, JAPANESE_STRING TEXT, MILANESE_STRING TEXT,"
                " FINNISH_STRING TEXT, DUTCH_STRING TEXT, PORTOGUESE_STRING TEXT)");
            const std::vector<std::vector<std::string>> rows = {
                {"MSGAPP_LUNEDI", "Monday", "Luned\xC3\xAC", "Montag"},
                {"MSGAPP_MARZO", "March", "Marzo", "M\xC3\xA4rz"},
                {"MSGAPP_REFERENCE", "Reference", "Riferimento", ""},
                {"MSGAPP_LOGGEROFF2", "(Logger off)", "(Logger spento)", ""},
                {"MSGAPP_GENERICLAP2", "(Generic lap)", "(Giro generico)", ""},
                {"MSGAPP_UNIT4SPEED", "Unit to measure speed:", "Unit\xC3\xA0 di velocit\xC3\xA0:", ""},
                {"MSGAPP_FEET", "feet", "piedi", ""},
            };
            // The insert names its columns, so r[3] lands in GERMAN_STRING although the table
            // declares SPANISH before GERMAN. Every other language column gets ''.
            for (const auto& r : rows)
                db.ExecuteSQL(
                    "INSERT INTO [MSG_TABLE] (CONTROL_ID, CONTROL_NAME, ENGLISH_STRING, ITALIAN_STRING,"
                    " GERMAN_STRING, SPANISH_STRING, FRENCH_STRING, JAPANESE_STRING, MILANESE_STRING,"
                    " FINNISH_STRING, DUTCH_STRING, PORTOGUESE_STRING)"
                    " VALUES (0, ?, ?, ?, ?, '', '', '', '', '', '', '')",
                    {r[0], r[1], r[2], r[3]});
        }
        std::string error;
        // A result of 1 means the database opened; on failure the filled error text is streamed
        // into the report.
        ASSERT_EQ(
            lingue.OpenLanguageDatabase(languages, error, "LanguageFenno.dsn", "LanguageFenno.mdb", FALSE), 1)
            << error;
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"FENNO_PROGRAM_FOLDER", dir.Path().c_str()};
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler boxHandler{boxes};
    CQirGestioneLingue lingue;
};

// Only the texts with a row in the table change with the language. Lap marker 1 and April have no
// row and stay English, and the empty Japanese column falls back to English. In Italian and German
// the day comes before the month.
TEST_F(TranslatedStringhe, TextsFollowTheLanguage) {
    CQirGestioneStringhe s(&lingue);
    ASSERT_EQ(lingue.SetLanguage(0), 1);
    EXPECT_EQ(s.GetLanguageIndex(), 0u);
    // Italian order: weekday, day, month, year and time.
    EXPECT_EQ(s.FormatDateText("05-03-07 14:30:00"), "Luned\xC3\xAC 05 Marzo 2007 14:30");
    EXPECT_EQ(s.FormatPercentOrReference(1, 2, 3, 4, 2, 3), "Riferimento");
    EXPECT_EQ(s.GetLapMarkerText(3), "");
    EXPECT_EQ(s.GetLapMarkerText(259), "");
    EXPECT_EQ(s.GetLapMarkerText(15), "(Giro generico)");
    std::unordered_map<BYTE, std::string> map;
    s.FillLapMarkerTexts(map);
    EXPECT_EQ(map.size(), 25u);
    EXPECT_EQ(map[3], "(Logger spento)");
    EXPECT_EQ(map[1], "(Lap marker)"); // no row: the English default
    EXPECT_EQ(s.FormatSpeedUnit(1, 0), "Unit\xC3\xA0 di velocit\xC3\xA0: mph");
    EXPECT_EQ(s.FormatDistanceUnit(1, 1), "piedi");
    EXPECT_EQ(s.GetMonthName(4), "April");

    ASSERT_EQ(lingue.SetLanguage(3), 1); // German: day before the month as well
    EXPECT_EQ(s.FormatDateText("05-03-07 14:30:00"), "Montag 05 M\xC3\xA4rz 2007 14:30");
    ASSERT_EQ(lingue.SetLanguage(5), 1); // Japanese: the English order, English texts where none
    EXPECT_EQ(s.FormatDateText("05-03-07 14:30:00"), "Monday March 05 2007 14:30");
    ASSERT_EQ(lingue.SetLanguage(1), 1);
    EXPECT_EQ(s.FormatDateText("05-03-07 14:30:00"), "Monday March 05 2007 14:30");
    EXPECT_EQ(s.FormatPercentOrReference(1, 2, 3, 4, 2, 3), "Reference");
}

} // namespace
