// Run-information fields: parsers and formatters of every field, dates and
// times, the language texts, and the setters against a real tests database
// with a fake document.
#include "analysis/foundations/QirGestioneRunInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "TestsDbFixture.h"
#include "platform/Time.h"
#include "suite/runfile/RunFileRecords.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/ScopedProgramLanguage.h"

namespace {

using namespace trelvo;
using Info = CQirGestioneRunInfo;

// ---------------------------------------------------------------- parsers

using FloatParser = std::function<bool(const std::string&, float&)>;

// Pairs a field's parser and formatter with the range its parser accepts. One table then drives
// the range, round-trip and damage tests below.
struct FloatField {
    const char* name;
    FloatParser parse;
    std::string (*format)(float);
    float lo, hi;
};

// lo and hi are inclusive bounds. Temperature, for example, accepts -459.688 and 4000 but refuses
// -460 and 4000.1.
const FloatField kFloatFields[] = {
    {"temperature", Info::ParseTemperature, Info::FormatTemperature, -459.688f, 4000.0f},
    {"humidity", Info::ParseHumidity, Info::FormatHumidity, -1000.0f, 4000.0f},
    {"barometer", Info::ParseBarometer, Info::FormatBarometer, 0.0f, 2000.0f},
    {"wind speed", Info::ParseWindSpeed, Info::FormatWindSpeed, -150.0f, 150.0f},
    {"corrected air", Info::ParseCorrectedAirFactor, Info::FormatCorrectedAirFactor, -100000.0f, 100000.0f},
    {"density altitude", Info::ParseDensityAltitude, Info::FormatDensityAltitude, -100000.0f, 100000.0f},
    {"air density ratio", Info::ParseAirDensityRatio, Info::FormatAirDensityRatio, -100000.0f, 100000.0f},
    {"dew point", Info::ParseDewPoint, Info::FormatDewPoint, -100000.0f, 100000.0f},
};

// Finds a field by label. An unknown label throws, so a mistyped case ends the test instead of
// checking nothing.
const FloatField& Field(const char* name) {
    for (const FloatField& f : kFloatFields)
        if (std::string(f.name) == name) return f;
    throw std::logic_error(name);
}

// Each parser must read the whole text, spaces and tabs trimmed, as one number inside its range.
// On refusal the value becomes 0 and never keeps the 123 it started with.
TEST(QirGestioneRunInfo, FloatParsers) {
    struct Case {
        const char* field;
        const char* text;
        bool ok;
        float value;
    };
    const Case cases[] = {
        {"temperature", "-459.688", true, -459.688f},
        {"temperature", "-460", false, 0.0f},
        {"temperature", "  \t21.5 ", true, 21.5f},
        // The whole text is one number, never its first part.
        {"temperature", "21.5 C", false, 0.0f},
        {"temperature", "12.5 13.5", false, 0.0f},
        {"temperature", "12.5-13.5", false, 0.0f},
        {"temperature", "1.5e,3", false, 0.0f},
        {"temperature", "1 234,5", false, 0.0f},
        {"temperature", "1.5e2", true, 150.0f},
        {"barometer", "1,013", false, 0.0f}, // a point language: no decimal comma
        {"temperature", "+4000", true, 4000.0f},
        {"temperature", "4000.1", false, 0.0f},
        {"temperature", "warm", false, 0.0f},
        {"temperature", "", false, 0.0f},
        {"temperature", "--5", false, 0.0f},
        {"temperature", "nan", false, 0.0f},
        {"temperature", "1e40", false, 0.0f},
        {"humidity", "-1000", true, -1000.0f},
        {"humidity", "4000.5", false, 0.0f},
        {"humidity", "55%", false, 0.0f},
        {"barometer", "0", true, 0.0f},
        {"barometer", "-0.1", false, 0.0f},
        {"barometer", "1013.25hPa", false, 0.0f},
        {"barometer", "2000.01", false, 0.0f},
        {"wind speed", "-150", true, -150.0f},
        {"wind speed", "150.5", false, 0.0f},
        {"corrected air", "100000", true, 100000.0f},
        {"corrected air", "-100001", false, 0.0f},
        {"density altitude", "-250.5", true, -250.5f},
        {"density altitude", "1e6", false, 0.0f},
        {"air density ratio", "0.985", true, 0.985f},
        {"dew point", "-100000", true, -100000.0f},
        {"dew point", "x12", false, 0.0f},
    };
    for (const Case& c : cases) {
        float value = 123.0f;
        EXPECT_EQ(Field(c.field).parse(c.text, value), c.ok) << c.field << " '" << c.text << "'";
        EXPECT_EQ(value, c.value) << c.field << " '" << c.text << "'";
    }
}

// Where the language writes a decimal comma, ',' is the point and '.' makes
// no number: "1.013" is never 1.013.
TEST(QirGestioneRunInfo, FloatParsersInACommaLanguage) {
    // Language 3 writes a decimal comma, so for these parsers ',' is the decimal mark.
    const testsupport::ScopedProgramLanguage german(3);
    float value = 0.0f;
    EXPECT_TRUE(Info::ParseBarometer("1013,25", value));
    EXPECT_EQ(value, 1013.25f);
    // Each refused text must also set the value to 0, the same as in a point language.
    for (const char* text : {"1,2,5", "1.2,5", "12,5 13,5", "1..2", "12.5", "1.013"}) {
        EXPECT_FALSE(Info::ParseHumidity(text, value)) << text;
        EXPECT_EQ(value, 0.0f) << text;
    }
    SHORT direction = 5;
    // Wind direction takes whole numbers only, so a comma does not turn "12,5" into one.
    EXPECT_FALSE(Info::ParseWindDirection("12,5", direction));
}

// The second argument picks the unit. With 1, the text is inches and millimetres are stored (60 ×
// 25.4 = 1524). With 0, millimetres are taken as written, up to 10000. With 2, 60 stays 60. A
// refusal stores a default instead of the caller's value: 1524 with 1, 0 with 0.
TEST(QirGestioneRunInfo, WheelCircumference) {
    struct Case {
        const char* text;
        int inches;
        bool ok;
        float mm;
    };
    const Case cases[] = {
        {"60", 1, true, 1524.0f}, {"no number", 1, false, 1524.0f}, {"10001", 0, false, 0.0f},
        {"0", 1, true, 0.0f},     {"1500", 0, true, 1500.0f},       {"10000", 0, true, 10000.0f},
        {"-1", 0, false, 0.0f},   {"60", 2, true, 60.0f},
    };
    for (const Case& c : cases) {
        float mm = -7.0f;
        EXPECT_EQ(Info::ParseWheelCircumference(c.text, mm, c.inches), c.ok) << c.text;
        EXPECT_EQ(mm, c.mm) << c.text;
    }
    // In inches the shown value divides back (1524 / 25.4 = 60) and has two decimals. Millimetres
    // are rounded to whole numbers, so 1523.6 shows as 1524.
    EXPECT_EQ(Info::FormatWheelCircumference(1524.0f, 1), "60.00");
    EXPECT_EQ(Info::FormatWheelCircumference(1524.0f, 0), "1524");
    EXPECT_EQ(Info::FormatWheelCircumference(1523.6f, 0), "1524");
}

TEST(QirGestioneRunInfo, IntegerAndCodeParsers) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&, long long&)> parse;
        const char* text;
        bool ok;
        long long value;
    };
    // The adapters dir, longOf and byteOf widen SHORT, LONG and BYTE results into long long, so
    // one table covers all the parsers. Each starts its variable at 99, so a parser that leaves it
    // untouched shows up.
    auto dir = [](const std::string& t, long long& v) {
        SHORT s = 99;
        bool ok = Info::ParseWindDirection(t, s);
        v = s;
        return ok;
    };
    auto longOf = [](bool (*f)(const std::string&, LONG&)) {
        return [f](const std::string& t, long long& v) {
            LONG l = 99;
            bool ok = f(t, l);
            v = l;
            return ok;
        };
    };
    auto byteOf = [](bool (*f)(const std::string&, BYTE&)) {
        return [f](const std::string& t, long long& v) {
            BYTE b = 99;
            bool ok = f(t, b);
            v = b;
            return ok;
        };
    };
    const auto p100 = longOf(Info::ParseInt0To100);
    const auto p400 = longOf(Info::ParseInt0To400);
    const auto pulses = longOf(Info::ParseWheelPulseCount);
    const auto sky = byteOf(Info::ParseSkyTypeCode);
    const auto type = byteOf(Info::ParseRunTypeCode);
    // Refusals do not all give 0. An empty pulse count gives 4, though 101 gives 0. Sky codes that
    // are too large (7, or twenty digits) give 3, while negative or non-numeric ones give 0. Run
    // type 9 gives 4.
    const Case cases[] = {
        {"direction", dir, "361", false, 0},   {"direction", dir, "-360", true, -360},
        {"direction", dir, "12.7", false, 0},  {"direction", dir, " +45 ", true, 45},
        {"direction", dir, "45 deg", false, 0},
        {"direction", dir, "N", false, 0},     {"direction", dir, "99999999999999999999", false, 0},
        {"0..100", p100, "100", true, 100},    {"0..100", p100, "101", false, 0},
        {"0..400", p400, "400", true, 400},    {"0..400", p400, "-1", false, 0},
        {"pulses", pulses, "8", true, 8},      {"pulses", pulses, "", false, 4},
        {"pulses", pulses, "101", false, 0},   {"sky code", sky, "2", true, 2},
        {"sky code", sky, "7", false, 3},      {"sky code", sky, "99999999999999999999", false, 3},
        {"sky code", sky, "-1", false, 0},     {"sky code", sky, "cloudy", false, 0},
        {"run type code", type, "4", true, 4}, {"run type code", type, "9", false, 4},
        {"sky code", sky, "1x", false, 0},
    };
    for (const Case& c : cases) {
        long long v = -5;
        EXPECT_EQ(c.parse(c.text, v), c.ok) << c.what << " '" << c.text << "'";
        EXPECT_EQ(v, c.value) << c.what << " '" << c.text << "'";
    }
    float nonNegative = 5.0f;
    // ParseNonNegativeFloat has no upper bound here: 1e30 passes, and a negative gives false and
    // 0.
    EXPECT_TRUE(Info::ParseNonNegativeFloat("1e30", nonNegative));
    EXPECT_EQ(nonNegative, 1e30f);
    EXPECT_FALSE(Info::ParseNonNegativeFloat("-0.5", nonNegative));
    EXPECT_EQ(nonNegative, 0.0f);
}

// Decimals vary by field. Wind speed, humidity and barometer get two; corrected air, air density
// ratio and dew point three; density altitude one. Temperature keeps only the digits it needs, so
// -459.688 is not rounded to -459.69, which is below its range.
TEST(QirGestioneRunInfo, Formatters) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {Info::FormatWindDirection(-360), "-360"},
        {Info::FormatWindSpeed(12.345f), "12.35"},
        // A bound is never shown rounded out of its range.
        {Info::FormatTemperature(-459.688f), "-459.688"},
        {Info::FormatTemperature(-459.68f), "-459.68"},
        {Info::FormatTemperature(-459.6f), "-459.6"},
        {Info::FormatHumidity(3999.999f), "4000.00"},
        {Info::FormatHumidity(55.0f), "55.00"},
        {Info::FormatBarometer(1013.25f), "1013.25"},
        {Info::FormatCorrectedAirFactor(0.9876f), "0.988"},
        {Info::FormatDensityAltitude(-250.55f), "-250.6"},
        {Info::FormatAirDensityRatio(1.0f), "1.000"},
        {Info::FormatDewPoint(-3.25f), "-3.250"},
        {Info::FormatDriveGearTeeth(11), "11"},
        {Info::FormatDrivenGearTeeth(-2), "-2"},
        {Info::FormatByte(255), "255"},
        {Info::FormatText("it's"), "it's"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // A language that writes a decimal comma shows one.
    testsupport::ScopedProgramLanguage german(3);
    EXPECT_EQ(Info::FormatHumidity(55.5f), "55,50");
    EXPECT_EQ(Info::FormatTemperature(-459.688f), "-459,688");
    EXPECT_EQ(Info::FormatWheelCircumference(1524.0f, 1), "60,00");
    // An integer has no decimal mark, so wind direction reads the same in either language.
    EXPECT_EQ(Info::FormatWindDirection(-360), "-360");
}

// What a box shows parses back, in its range, to the value it shows, in a
// point and in a comma language.
TEST(QirGestioneRunInfo, FormattedValuesParseBack) {
    // Each field is tried at both bounds, at zero, at points inside, and at the floats just inside
    // each bound. This is done in language 1 (point) and 3 (comma). Formatting the parsed value
    // must give the same text again.
    for (long language : {1L, 3L}) {
        testsupport::ScopedProgramLanguage scope(language);
        for (const FloatField& f : kFloatFields) {
            for (float v : {f.lo, f.hi, 0.0f, f.lo / 3.0f, f.hi / 7.0f, std::nextafter(f.lo, 0.0f),
                            std::nextafter(f.hi, 0.0f)}) {
                const std::string shown = f.format(v);
                float back = 0.0f;
                ASSERT_TRUE(f.parse(shown, back)) << f.name << " " << shown << " in " << language;
                EXPECT_EQ(f.format(back), shown) << f.name;
            }
        }
    }
    // Whole wind directions must come back exactly, both bounds and zero included.
    for (SHORT d : {SHORT(-360), SHORT(0), SHORT(359)}) {
        SHORT back = 1;
        ASSERT_TRUE(Info::ParseWindDirection(Info::FormatWindDirection(d), back));
        EXPECT_EQ(back, d);
    }
}

// Damaged texts give a clean refusal with the fallback, or a value inside
// the range; never a crash.
TEST(QirGestioneRunInfo, DamagedTextsAreRefusedOrInRange) {
    // The seeds cover floats, a unit suffix, wind direction, dates in two orders and a time. Each
    // round damages one seed with one to three random byte changes.
    const std::string seeds[] = {"-459.688", "1013.25 hPa", "12.7", "Mon 12 25 2005", "25/12/2005", "2:30 PM",
                                 "1e30",     "  +45",       "nan"};
    // A fixed seed makes every run damage the same texts, so a failure repeats.
    std::mt19937 rng(20240607);
    const std::int64_t start = platform::FromLocalFields(2010, 3, 4, 10, 30, 0);
    CQirGestioneRunInfo info(nullptr);
    for (int round = 0; round < 4000; ++round) {
        std::string text = seeds[round % std::size(seeds)];
        const int damage = 1 + static_cast<int>(rng() % 3);
        for (int d = 0; d < damage; ++d) {
            const std::size_t at = rng() % (text.size() + 1);
            const char byte = static_cast<char>(rng() % 256);
            // One time in three a byte is inserted. Otherwise a byte is overwritten, unless the
            // position is the end, where that change does nothing.
            if (rng() % 3 == 0)
                text.insert(at, 1, byte);
            else if (at < text.size())
                text[at] = byte;
        }
        for (const FloatField& f : kFloatFields) {
            float v = 1.0f;
            if (f.parse(text, v)) {
                EXPECT_TRUE(v >= f.lo && v <= f.hi) << f.name;
            } else {
                EXPECT_EQ(v, 0.0f) << f.name;
            }
        }
        SHORT dir = 1;
        if (Info::ParseWindDirection(text, dir))
            EXPECT_TRUE(dir >= -360 && dir <= 360);
        else
            EXPECT_EQ(dir, 0);

        std::int64_t t = start;
        // An accepted date may change only the day: the hour must still be 10 and the year at
        // least 2003. A refused date must leave t at start.
        if (info.ParseEventDate(text, t)) {
            std::tm tm{};
            ASSERT_TRUE(platform::ToLocalTm(t, tm));
            EXPECT_GE(tm.tm_year + 1900, 2003);
            EXPECT_EQ(tm.tm_hour, 10);
        } else {
            EXPECT_EQ(t, start);
        }
        t = start;
        // An accepted time keeps the day, the 4th. A refused one leaves t untouched.
        if (Info::ParseEventTime(text, t)) {
            std::tm tm{};
            ASSERT_TRUE(platform::ToLocalTm(t, tm));
            EXPECT_EQ(tm.tm_mday, 4);
        } else {
            EXPECT_EQ(t, start);
        }
    }
    // Very long texts are read within their bounds.
    std::int64_t t = start;
    // However long the leading word, a month, day and year after it still parse. Without the year
    // the date is refused.
    EXPECT_FALSE(info.ParseEventDate(std::string(200000, 'W') + " 12 25", t));
    EXPECT_TRUE(info.ParseEventDate(std::string(200000, 'W') + " 12 25 2005", t));
    float v = 0.0f;
    // A hundred thousand nines exceed any float and are refused.
    EXPECT_FALSE(Info::ParseTemperature(std::string(100000, '9'), v));
}

// The run's text fields are cut to what they hold in the run's own code page,
// on whole characters, whatever the program's language: an accented letter or
// '°' costs one byte under Windows-1252, a kanji or '°' two under Shift-JIS.
TEST(QirGestioneRunInfo, TruncateToTheRunsCodePageBytes) {
    struct Case {
        platform::CodePage run;
        bool (*cut)(const std::string&, platform::CodePage, std::string&);
        std::string text;
        std::size_t expected; // bytes of UTF-8 kept
    };
    const auto west = platform::CodePage::kWestern;
    const auto jp = platform::CodePage::kJapanese;
    const std::string e = "\xC3\xA9"; // é: two bytes of UTF-8, one of Windows-1252
    std::string kanji;                // 20 times 山: 60 bytes of UTF-8, 40 of Shift-JIS
    std::string degrees;              // 20 times °: 40 bytes of UTF-8, 20 of Windows-1252, 40 of Shift-JIS
    for (int i = 0; i < 20; ++i) {
        kanji += "\xE5\xB1\xB1";
        degrees += "\xC2\xB0";
    }
    // Limits are 39 bytes for run names, 249 for run notes and 149 for weather notes, counted in
    // the run's code page. A character that would cross the limit is dropped whole: only 19 of 20
    // two-byte degree signs fit in Shift-JIS, keeping 38 UTF-8 bytes. In "A" plus 19 kanji (1 + 38
    // = 39 bytes) 58 UTF-8 bytes remain.
    const Case cases[] = {
        {west, Info::TruncateRunName, std::string(39, 'a'), 39},
        {west, Info::TruncateRunName, std::string(40, 'a'), 39},
        {west, Info::TruncateRunName, std::string(38, 'a') + e, 40},
        {west, Info::TruncateRunName, std::string(39, 'a') + e, 39},
        {west, Info::TruncateRunName, degrees, 40},
        {jp, Info::TruncateRunName, degrees, 38},
        {jp, Info::TruncateRunName, kanji, 57},
        {jp, Info::TruncateRunName, "A" + kanji, 58},
        {jp, Info::TruncateRunName, std::string(39, 'a'), 39},
        {west, Info::TruncateRunNotes, std::string(249, 'a'), 249},
        {west, Info::TruncateRunNotes, std::string(250, 'a'), 249},
        {jp, Info::TruncateRunNotes, std::string(248, 'a') + "\xE5\xB1\xB1", 248},
        {west, Info::TruncateWeatherNotes, std::string(150, 'a'), 149},
        {west, Info::TruncateWeatherNotes, std::string(148, 'a') + e, 150},
        {jp, Info::TruncateWeatherNotes, std::string(148, 'a') + "\xE5\xB1\xB1", 148},
        {west, Info::TruncateWeatherNotes, std::string(148, 'a') + "\xE5\xB1\xB1", 151}, // as the '?' it would be
    };
    // The program's language (and so its file code page) is either one: only the run's counts.
    for (const platform::CodePage program : {west, jp}) {
        // The program's file code page is switched for each pass, and the expected cuts must not
        // change with it.
        const testsupport::ScopedFileCodePage codePage(program);
        for (const Case& c : cases) {
            std::string out = "old";
            // Every cut returns true, even when it shortens the text, and out is replaced
            // entirely.
            EXPECT_TRUE(c.cut(c.text, c.run, out));
            EXPECT_EQ(out, c.text.substr(0, c.expected))
                << c.text << " in " << static_cast<unsigned>(c.run) << " under " << static_cast<unsigned>(program);
        }
    }
}

// ------------------------------------------------------- language texts

class FakeTexts : public IRunInfoTexts {
public:
    // Answers only the UTILITY_RUN_INFORMATION section from texts and returns the default
    // otherwise. GetLanguage reports language, which the date tests set to choose the order.
    std::string LookupText(const std::string& def, const std::string& section,
                           const std::string& key) override {
        if (section != "UTILITY_RUN_INFORMATION") return def;
        auto it = texts.find(key);
        return it == texts.end() ? def : it->second;
    }
    int GetLanguage() override { return language; }
    std::map<std::string, std::string> texts;
    int language = 0;
};

// Codes 0 to 4 have texts. 5 and -1 give "Generic testing", and 257 (256 + 1) gives the text of 1.
TEST(QirGestioneRunInfo, RunAndSkyTypeTexts) {
    CQirGestioneRunInfo english(nullptr);
    struct Case {
        LONG code;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "Generic testing"}, Case{1, "Qualifying"}, Case{2, "Warm-up"}, Case{3, "Heat race"},
          Case{4, "Race"}, Case{5, "Generic testing"}, Case{257, "Qualifying"}, Case{-1, "Generic testing"}})
        EXPECT_EQ(english.GetRunTypeText(c.code), c.text) << c.code;
    EXPECT_EQ(english.GetSkyTypeText(1), "Partly Cloudy");
    EXPECT_EQ(english.GetSkyTypeText(4), "");
    // Sky texts compare exactly, and a text with no match gives 255.
    EXPECT_EQ(english.ParseSkyTypeText("Rainy"), 3);
    EXPECT_EQ(english.ParseSkyTypeText("rainy"), 255);
    EXPECT_EQ(Info::GetSkyTypePicture(1), "PartlyCloudy.jpg");
    EXPECT_EQ(Info::GetSkyTypePicture(9), "");

    FakeTexts italian;
    italian.texts = {{"MSG_RACE", "Gara"}, {"MSG_SUNNY", "Sereno"}};
    // Texts come from the given source, and a key it lacks falls back to the English default.
    CQirGestioneRunInfo info(nullptr, &italian);
    EXPECT_EQ(info.GetRunTypeText(4), "Gara");
    EXPECT_EQ(info.GetRunTypeText(3), "Heat race"); // no text: the English default
    EXPECT_EQ(info.GetSkyTypeText(0), "Sereno");
    EXPECT_EQ(info.ParseSkyTypeText("Sereno"), 0);
    // Run-type texts are read once; sky texts at each call.
    italian.texts = {{"MSG_RACE", "Corsa"}, {"MSG_SUNNY", "Sole"}};
    EXPECT_EQ(info.GetRunTypeText(4), "Gara");
    EXPECT_EQ(info.GetSkyTypeText(0), "Sole");
}

// ------------------------------------------------------- dates and times

std::tm Local(std::int64_t t) {
    // Breaks a time into local fields, and the test fails if the conversion fails.
    std::tm tm{};
    EXPECT_TRUE(platform::ToLocalTm(t, tm));
    return tm;
}

// Languages 1, 5 and 12 read the month first, and 0 and 3 read the day first. A leading weekday
// word and the separators '/', '\' and spaces are skipped, and text after the year is ignored.
// Years before 2003 are refused, as are days that the month lacks.
TEST(QirGestioneRunInfo, ParseEventDate) {
    struct Case {
        int language;
        const char* text;
        bool ok;
        int year, month, day;
    };
    const Case cases[] = {
        {1, "Mon 12 25 2005", true, 2005, 12, 25},
        {0, "Mon 12 25 2005", false, 0, 0, 0}, // month 25
        {0, "Lun 25 12 2005", true, 2005, 12, 25},
        {5, "12/25/2005", true, 2005, 12, 25},
        {12, "12 25 2005 and more", true, 2005, 12, 25},
        {3, "25\\12\\2005", true, 2005, 12, 25},
        {4, "25/12/2002", false, 0, 0, 0},
        {1, "12/25/2002", false, 0, 0, 0},
        {0, "0 12 2005", false, 0, 0, 0},
        {0, "12 0 2005", false, 0, 0, 0},
        {0, "29 2 2008", true, 2008, 2, 29},
        {0, "29 2 2007", false, 0, 0, 0}, // no such day
        {0, "31 2 2008", false, 0, 0, 0},
        {1, "4 31 2010", false, 0, 0, 0},
        {0, "31-12-2005", false, 0, 0, 0}, // read as 31 -12 -2005
        {1, "12 25", false, 0, 0, 0},
        {1, "", false, 0, 0, 0},
        {1, "99999999999 1 2005", false, 0, 0, 0},
    };
    // The time of day 10:30:15 must survive every accepted date: only the date part changes.
    const std::int64_t previous = platform::FromLocalFields(2010, 3, 4, 10, 30, 15);
    FakeTexts texts;
    for (const Case& c : cases) {
        texts.language = c.language;
        CQirGestioneRunInfo info(nullptr, &texts);
        std::int64_t t = previous;
        ASSERT_EQ(info.ParseEventDate(c.text, t), c.ok) << c.language << " '" << c.text << "'";
        if (!c.ok) {
            EXPECT_EQ(t, previous);
            continue;
        }
        const std::tm tm = Local(t);
        EXPECT_EQ(
            std::make_tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
            std::make_tuple(c.year, c.month, c.day, 10, 30, 15))
            << c.text;
    }
}

// The weekday comes out in English, since FakeTexts has no texts. Languages 1, 5, -1 and 10 put
// the month first, and 0 and 9 put the day first.
TEST(QirGestioneRunInfo, FormatEventDateAndTime) {
    const std::int64_t t = platform::FromLocalFields(2005, 12, 25, 14, 5, 0);
    FakeTexts texts;
    struct Case {
        int language;
        const char* date;
    };
    for (const Case& c : {Case{1, "Sun 12 25 2005"}, Case{5, "Sun 12 25 2005"}, Case{-1, "Sun 12 25 2005"},
                          Case{10, "Sun 12 25 2005"}, Case{0, "Sun 25 12 2005"}, Case{9, "Sun 25 12 2005"}}) {
        texts.language = c.language;
        CQirGestioneRunInfo info(nullptr, &texts);
        EXPECT_EQ(info.FormatEventDate(t), c.date) << c.language;
    }
    // A 12-hour clock with a zero-padded hour: 14:05 shows as "02:05 PM".
    EXPECT_EQ(Info::FormatEventTime(t), "02:05 PM");
    CQirGestioneRunInfo info(nullptr);
    // A time that cannot be broken into local fields gives an empty text.
    EXPECT_EQ(info.FormatEventDate(INT64_MAX), "");
    EXPECT_EQ(Info::FormatEventTime(INT64_MAX), "");
}

// Every date and time the program shows reads back to the same day and
// minute, in every language order, across years and daylight-saving changes.
TEST(QirGestioneRunInfo, ShownDatesAndTimesParseBack) {
    // Years 2003 to 2099 in steps of 3, every month, days 1, 13 and 28. t starts on another date
    // at the same 10:30, so equality shows the date was replaced and the time kept.
    FakeTexts texts;
    for (int language : {0, 1, 5, 11}) {
        texts.language = language;
        CQirGestioneRunInfo info(nullptr, &texts);
        for (int year = 2003; year <= 2099; year += 3) {
            for (int month = 1; month <= 12; ++month) {
                for (int day : {1, 13, 28}) {
                    const std::int64_t shown = platform::FromLocalFields(year, month, day, 10, 30, 0);
                    // The box held another date at the same time of day.
                    std::int64_t t = platform::FromLocalFields(2004, 6, 15, 10, 30, 0);
                    ASSERT_TRUE(info.ParseEventDate(info.FormatEventDate(shown), t))
                        << language << " " << info.FormatEventDate(shown);
                    EXPECT_EQ(t, shown) << info.FormatEventDate(shown);
                }
            }
        }
    }
    // Every hour of the day of a clock change, at three minutes each. The comparison is on the
    // shown text, not the time value.
    const std::int64_t day = platform::FromLocalFields(2011, 3, 27, 12, 0, 0); // a daylight-saving change
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute : {0, 5, 59}) {
            const std::int64_t shown = platform::FromLocalFields(2011, 3, 27, hour, minute, 0);
            std::int64_t t = day;
            ASSERT_TRUE(Info::ParseEventTime(Info::FormatEventTime(shown), t))
                << Info::FormatEventTime(shown);
            EXPECT_EQ(Info::FormatEventTime(t), Info::FormatEventTime(shown));
        }
    }
}

// A suffix starting with p or P moves 1 to 11 o'clock into the afternoon, and 12 AM becomes 0.
// "PMX" is not taken as PM and leaves 2:30. Hour 24 and minute 60 are refused, and seconds become
// 0.
TEST(QirGestioneRunInfo, ParseEventTime) {
    struct Case {
        const char* text;
        bool ok;
        int hour, minute;
    };
    const Case cases[] = {
        {"2:30 PM", true, 14, 30}, {"2:30 p", true, 14, 30},   {"2:30 pm", true, 14, 30},
        {"2:30 PMX", true, 2, 30}, {"12:30 PM", true, 12, 30}, {"12:05 AM", true, 0, 5},
        {"23:59", true, 23, 59},   {"7:5", true, 7, 5},        {"24:00", false, 0, 0},
        {"7:60", false, 0, 0},     {"-1:10", false, 0, 0},     {"7 30", false, 0, 0},
        {"", false, 0, 0},
    };
    const std::int64_t previous = platform::FromLocalFields(2010, 3, 4, 10, 30, 15);
    for (const Case& c : cases) {
        std::int64_t t = previous;
        ASSERT_EQ(Info::ParseEventTime(c.text, t), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(t, previous);
            continue;
        }
        const std::tm tm = Local(t);
        EXPECT_EQ(
            std::make_tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
            std::make_tuple(2010, 3, 4, c.hour, c.minute, 0))
            << c.text;
    }
}

// ------------------------------------------------------------- setters

// The document's side: the loaded runs' records as the run file's own record type.
class FakeDocument : public IRunInfoDocument {
public:
    // One document slot holds whether a run is loaded, its file name and folder, its run records,
    // and how many writes SetRunRecord accepted.
    struct Slot {
        bool loaded = false;
        std::string file, folder;
        std::vector<tagZOZ_RUN> records;
        int changed = 0;
    };
    // at() throws for a slot or index outside the arrays, so a setter that asks this way about an
    // unreachable run ends the test with an exception.
    bool HasRun(int slot) override { return slots.at(slot).loaded; }
    std::string GetRunFileName(int slot) override { return slots.at(slot).file; }
    std::string GetRunFolder(int slot) override { return slots.at(slot).folder; }
    // Every run is Western here, so one code-page byte stands for each character of Windows-1252.
    platform::CodePage GetRunCodePage(int) override { return platform::CodePage::kWestern; }
    int GetRunRecordCount(int slot) override { return static_cast<int>(slots.at(slot).records.size()); }
    const tagZOZ_RUN* GetRunRecord(int slot, int runIndex) override {
        return &slots.at(slot).records.at(static_cast<std::size_t>(runIndex));
    }
    // A record whose runId differs from the stored one is refused, so a setter writing into the
    // wrong run is caught. Each accepted write increments changed.
    bool SetRunRecord(int slot, int runIndex, const tagZOZ_RUN& record) override {
        tagZOZ_RUN& kept = slots.at(slot).records.at(static_cast<std::size_t>(runIndex));
        if (record.runId != kept.runId) return false;
        kept = record;
        ++slots.at(slot).changed;
        return true;
    }
    std::array<Slot, 4> slots;
};

// A run record with a run id and an event time, every other field zero.
tagZOZ_RUN RunRecord(std::int16_t runId, std::int64_t time) {
    tagZOZ_RUN rec;
    rec.runId = runId;
    rec.dateTime = time;
    return rec;
}

// The record's bytes in the file, to compare records whole.
std::vector<unsigned char> FileBytes(const tagZOZ_RUN& rec) {
    std::vector<unsigned char> bytes(tagZOZ_RUN::kSize);
    rec.Write(bytes.data());
    return bytes;
}

class RunInfoSetterTest : public testsdb::TestsDbTest {
protected:
    void SetUp() override {
        testsdb::TestsDbTest::SetUp();
        // The test's folder was stored the way another writer gives it.
        Exec("INSERT INTO TAB_PROVE (CODICE_PROVA, NOME_PROVA, NOME_FILE, PATH_FILE) VALUES "
             "(3, 'test', 'run.zoz', '\\data\\DATA'), (4, 'other', 'run.zoz', '/elsewhere/')");
        // Runs 7 and 8 of test 3 have codes 1 and 2. Code 5 is run 8 of test 4, with the same file
        // name in another folder. Test 3's folder is stored with backslashes and no trailing
        // separator, unlike the document's "/data/DATA/".
        Exec("INSERT INTO TAB_RUN (CODICE_RUN, CODICE_PROVA, NUMERO_RUN, NOME_RUN) VALUES "
             "(1, 3, 7, 'first'), (2, 3, 8, 'second'), (5, 4, 8, 'other test')");
        m_recordTime = platform::FromLocalFields(2005, 6, 1, 8, 15, 30);
        // Slot 1 holds runs 7 and 8, so index 1 is run 8, whose TAB_RUN row has code 2, the
        // default of Column.
        FakeDocument::Slot& slot = m_doc.slots[1];
        slot.loaded = true;
        slot.file = "run.zoz";
        slot.folder = "/data/DATA/";
        slot.records = {RunRecord(7, m_recordTime), RunRecord(8, m_recordTime)};
        m_info.SetDocument(&m_doc);
    }
    // A column of the row with CODICE_RUN code.
    CDBVariant Column(const std::string& column, int code = 2) {
        return Query("SELECT " + column + " FROM TAB_RUN WHERE CODICE_RUN = ?", {code})[0][0];
    }
    tagZOZ_RUN& Record(int index = 1) { return m_doc.slots[1].records[static_cast<std::size_t>(index)]; }

    FakeDocument m_doc;
    // Built on the fixture's test-database manager, which one test closes to check that the
    // setters then write nothing.
    CQirGestioneRunInfo m_info{&m_manager};
    std::int64_t m_recordTime = 0;
};

// Each setter changes its own field of the run file's record and nothing else
// of it: the record that comes back is compared whole, in its file bytes, with
// the record changed by hand, so a setter that writes beside its field (after
// the record's layout changed, say) is caught.
TEST_F(RunInfoSetterTest, EachSetterWritesRowAndRunRecord) {
    struct Case {
        const char* column;
        std::function<void(CQirGestioneRunInfo&)> set;
        std::function<void(tagZOZ_RUN&)> field; // the same change made by hand
        CDBVariant rowValue;
    };
    const Case cases[] = {
        {"CODICE_TIPO_RUN", [](auto& i) { i.SetRunType(1, 1, 200); }, [](auto& r) { r.runType = 200; }, 200},
        {"WHEEL_CIRC", [](auto& i) { i.SetWheelCircumference(1, 1, 1524.0f); },
         [](auto& r) { r.wheelCircumference = 1524.0f; }, 1524.0},
        {"DRIVE_NUMBER", [](auto& i) { i.SetDriveGearTeeth(1, 1, 11); }, [](auto& r) { r.driveGear = 11; },
         11},
        {"DRIVEN_NUMBER", [](auto& i) { i.SetDrivenGearTeeth(1, 1, -82); },
         [](auto& r) { r.drivenGear = -82; }, -82},
        {"WHEEL_PULSE_NUMBER", [](auto& i) { i.SetWheelPulseCount(1, 1, 250); },
         [](auto& r) { r.wheelPulses = 250; }, 250},
        {"WIND_DIRECTION", [](auto& i) { i.SetWindDirection(1, 1, -300); },
         [](auto& r) { r.windDirection = -300; }, -300},
        {"WIND_SPEED", [](auto& i) { i.SetWindSpeed(1, 1, 12.5f); }, [](auto& r) { r.windSpeed = 12.5f; },
         12.5},
        {"WEATHER_CONDITION", [](auto& i) { i.SetSkyType(1, 1, 3); }, [](auto& r) { r.skyType = 3; }, 3},
        {"TEMP_AIR", [](auto& i) { i.SetTemperature(1, 1, -10.25f); }, [](auto& r) { r.tempAir = -10.25f; },
         -10.25},
        {"HUMIDITY", [](auto& i) { i.SetHumidity(1, 1, 55.5f); }, [](auto& r) { r.humidity = 55.5f; }, 55.5},
        {"PRESSURE", [](auto& i) { i.SetBarometer(1, 1, 1013.0f); }, [](auto& r) { r.pressure = 1013.0f; },
         1013.0},
        {"CORRECTED_AIR", [](auto& i) { i.SetCorrectedAirFactor(1, 1, 0.75f); },
         [](auto& r) { r.correctedAir = 0.75f; }, 0.75},
        {"CORRECTED_ALTITUDE", [](auto& i) { i.SetDensityAltitude(1, 1, -250.5f); },
         [](auto& r) { r.correctedAltitude = -250.5f; }, -250.5},
        {"RATIO_AIR_DENSITY", [](auto& i) { i.SetAirDensityRatio(1, 1, 1.125f); },
         [](auto& r) { r.ratioAirDensity = 1.125f; }, 1.125},
        {"DEW_POINT", [](auto& i) { i.SetDewPoint(1, 1, 4.5f); }, [](auto& r) { r.dewPoint = 4.5f; }, 4.5},
    };
    // expected starts as a copy of the record and takes each change by hand. After case n it holds
    // all n changes, so the comparison also catches a setter that undoes an earlier field.
    int changes = 0;
    tagZOZ_RUN expected = Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        c.set(m_info);
        c.field(expected);
        EXPECT_EQ(FileBytes(Record()), FileBytes(expected));
        // Each float value here (12.5, -10.25, 0.75, 1.125 and others) is exact in float, so the
        // column's double equals it.
        EXPECT_EQ(Column(c.column), c.rowValue);
        // changed rises by exactly one per setter: one accepted write of the run record each.
        EXPECT_EQ(m_doc.slots[1].changed, ++changes);
    }
    // The other runs of the test, the same run id of another test, and the
    // other run record are untouched.
    EXPECT_EQ(Column("DEW_POINT", 1), CDBVariant());
    // Code 5 shares run number 8 and file name with the changed run but belongs to test 4 in
    // another folder, so it must be untouched.
    EXPECT_EQ(Column("DEW_POINT", 5), CDBVariant());
    EXPECT_EQ(FileBytes(Record(0)), FileBytes(RunRecord(7, m_recordTime)));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// SetEventDate takes only the date of value (2 July 2006) and keeps the record's 8:15:30.
// SetEventTime then takes only 21:45 from a 2001 value and keeps the new date. Record and
// DATE_TIME agree each time.
TEST_F(RunInfoSetterTest, DateAndTimeKeepTheOtherHalf) {
    const std::int64_t value = platform::FromLocalFields(2006, 7, 2, 17, 0, 0);
    m_info.SetEventDate(1, 1, value);
    const std::int64_t dateSet = platform::FromLocalFields(2006, 7, 2, 8, 15, 30);
    EXPECT_EQ(Record().dateTime, dateSet);
    EXPECT_EQ(Column("DATE_TIME"), CDBVariant(dateSet));

    m_info.SetEventTime(1, 1, platform::FromLocalFields(2001, 1, 1, 21, 45, 0));
    const std::int64_t timeSet = platform::FromLocalFields(2006, 7, 2, 21, 45, 0);
    EXPECT_EQ(Record().dateTime, timeSet);
    EXPECT_EQ(Column("DATE_TIME"), CDBVariant(timeSet));
}

// The name is filled with 'Z' first, so leftover bytes would show. 37 'n' plus the accented letter
// make 38 code-page bytes, and 'x' is the 39th; "yz" is dropped.
TEST_F(RunInfoSetterTest, RunNameIsCutAndZeroTerminated) {
    Record().name.fill('Z');
    const std::string longName = std::string(37, 'n') + "\xC3\xA9" + "xyz";
    m_info.SetRunName(1, 1, longName);
    // Cut to the 39 bytes the field holds in the file code page (the accent
    // is one Windows-1252 byte), the same text in the database and the file.
    EXPECT_EQ(Column("NOME_RUN"), CDBVariant(longName.substr(0, 40)));
    const auto& name = Record().name;
    EXPECT_EQ(std::string(name.begin(), name.begin() + 39), std::string(37, 'n') + "\xE9x");
    for (std::size_t i = 39; i < name.size(); ++i)
        EXPECT_EQ(name[i], 0) << i;

    // The apostrophe reaches the column unchanged.
    m_info.SetRunName(1, 1, "it's mine");
    EXPECT_EQ(Column("NOME_RUN"), CDBVariant("it's mine"));
}

// Out-of-range indexes, empty slots, no document or a closed database change nothing.
TEST_F(RunInfoSetterTest, UnreachableRunsChangeNothing) {
    // Indexes past the two records, a negative index, the unloaded slot 0, and slots 4 and -1
    // outside the four are all unreachable. For each one FindRunRow fails and the setter writes
    // nothing.
    const auto before = m_doc.slots[1].records;
    for (auto [slot, index] : std::vector<std::pair<int, int>>{{1, 2}, {1, -1}, {0, 0}, {4, 0}, {-1, 0}}) {
        m_info.SetTemperature(slot, index, 30.0f);
        tagRUN_DB row;
        EXPECT_FALSE(m_info.FindRunRow(slot, index, row)) << slot << "," << index;
    }
    // A run-info object without a document, or without a test-database manager, writes nothing
    // either.
    CQirGestioneRunInfo noDocument(&m_manager);
    noDocument.SetTemperature(1, 1, 30.0f);
    CQirGestioneRunInfo noManager(nullptr);
    noManager.SetDocument(&m_doc);
    noManager.SetTemperature(1, 1, 30.0f);

    EXPECT_EQ(FileBytes(Record(0)), FileBytes(before[0]));
    EXPECT_EQ(FileBytes(Record(1)), FileBytes(before[1]));
    EXPECT_EQ(m_doc.slots[1].changed, 0);
    // No row gained a TEMP_AIR value from any of the calls above.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_RUN WHERE TEMP_AIR IS NOT NULL"), 0);

    // With the test database closed, the setter leaves the record alone too.
    m_manager.CloseTestDatabase();
    m_info.SetTemperature(1, 1, 30.0f);
    EXPECT_EQ(m_doc.slots[1].changed, 0);
}

// A run whose test has no row (or no run row) still gets its run record
// changed and is marked changed; the database is left as it was.
TEST_F(RunInfoSetterTest, RunWithoutRowsStillChanges) {
    // The file name matches no test, yet FindRunRow succeeds. It reports CODICE_RUN 0 and
    // CODICE_PROVA -1 and takes run number 8 from the record. The setter then changes the record
    // and writes no row.
    m_doc.slots[1].file = "unknown.zoz";
    tagRUN_DB row;
    ASSERT_TRUE(m_info.FindRunRow(1, 1, row));
    EXPECT_EQ(row.CODICE_RUN, 0);
    EXPECT_EQ(row.CODICE_PROVA, -1);
    EXPECT_EQ(row.NUMERO_RUN, 8);
    m_info.SetHumidity(1, 1, 42.0f);
    EXPECT_EQ(Record().humidity, 42.0f);
    EXPECT_EQ(m_doc.slots[1].changed, 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TAB_RUN WHERE HUMIDITY IS NOT NULL"), 0);

    m_doc.slots[1].file = "run.zoz";
    // The test is found but run 99 has no row, so CODICE_PROVA is 3 and CODICE_RUN stays 0.
    Record().runId = 99; // a run id without a TAB_RUN row
    ASSERT_TRUE(m_info.FindRunRow(1, 1, row));
    EXPECT_EQ(row.CODICE_RUN, 0);
    EXPECT_EQ(row.CODICE_PROVA, 3);
    EXPECT_EQ(row.NUMERO_RUN, 99);
}

// A table that cannot be opened: the record-set text is shown and nothing changes.
TEST_F(RunInfoSetterTest, UnopenableTableChangesNothing) {
    // Once TAB_RUN is dropped, opening the record set fails and exactly one box shows the
    // record-set error. Unlike a missing row, this stops the setter before the record is written.
    Exec("DROP TABLE TAB_RUN");
    const auto before = FileBytes(Record());
    m_info.SetDewPoint(1, 1, 1.0f);
    EXPECT_EQ(FileBytes(Record()), before);
    EXPECT_EQ(m_doc.slots[1].changed, 0);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text.rfind("ERROR opening recordset in QIR Database 'ZozTest_DB_fenno.mdb'.", 0),
        0u);
}

} // namespace
