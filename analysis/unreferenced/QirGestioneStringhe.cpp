/*
 * Turns numbers, codes and date texts into display texts. Every visible word goes through Msg, and
 * so through Translate, with the English text from the tables here as the default. A date text is
 * scanned by ReadInt, Expect and ReadDateFields, checked for range, and then rebuilt through
 * CTime, so the weekday and month names come from the calendar. The lap-marker table has two
 * readers with different rules: FillLapMarkerTexts gives every code its own text, while
 * GetLapMarkerText folds the codes flagged generic into one text and returns nothing for the one
 * flagged empty. The unit and path helpers join a translated prompt with a fixed unit name or
 * path.
 */
#include "analysis/unreferenced/QirGestioneStringhe.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace trelvo {

namespace {

struct KeyText {
    const char* key;
    const char* text;
};

// Indexed by weekday number with Sunday at 0, the numbering of the "%w" field that FormatDateText
// reads back from CTime.
constexpr KeyText kWeekdays[] = {
    {"MSGAPP_DOMENICA", "Sunday"},     {"MSGAPP_LUNEDI", "Monday"},    {"MSGAPP_MARTEDI", "Tuesday"},
    {"MSGAPP_MERCOLEDI", "Wednesday"}, {"MSGAPP_GIOVEDI", "Thursday"}, {"MSGAPP_VENERDI", "Friday"},
    {"MSGAPP_SABATO", "Saturday"},
};

// The index is month - 1; GetMonthName keeps the month within 1..12.
constexpr KeyText kMonths[] = {
    {"MSGAPP_GENNAIO", "January"}, {"MSGAPP_FEBBRAIO", "February"}, {"MSGAPP_MARZO", "March"},
    {"MSGAPP_APRILE", "April"},    {"MSGAPP_MAGGIO", "May"},        {"MSGAPP_GIUGNO", "June"},
    {"MSGAPP_LUGLIO", "July"},     {"MSGAPP_AGOSTO", "August"},     {"MSGAPP_SETTEMBRE", "September"},
    {"MSGAPP_OTTOBRE", "October"}, {"MSGAPP_NOVEMBRE", "November"}, {"MSGAPP_DICEMBRE", "December"},
};

struct LapMarker {
    BYTE code;
    const char* key;
    const char* text;
    bool generic; // GetLapMarkerText gives "(Generic lap)" for this code
    bool empty;   // GetLapMarkerText gives the empty text for this code
};

constexpr const char* kGenericKey = "MSGAPP_GENERICLAP2";
constexpr const char* kGenericText = "(Generic lap)";

// Every code appears once, so FillLapMarkerTexts writes exactly 25 map entries. Several codes
// share one key and text: 2, 131 and 135 all read "(Vehicle stop)". Row order matters only to
// GetLapMarkerText, which stops at the first row whose code matches.
constexpr LapMarker kLapMarkers[] = {
    {1, "MSGAPP_LAPMARKER2", "(Lap marker)", false, false},
    {2, "MSGAPP_VEHICLESTOP2", "(Vehicle stop)", false, false},
    {131, "MSGAPP_VEHICLESTOP2", "(Vehicle stop)", false, false},
    {135, "MSGAPP_VEHICLESTOP2", "(Vehicle stop)", false, false},
    {3, "MSGAPP_LOGGEROFF2", "(Logger off)", false, true},
    {4, "MSGAPP_LOGGEROFF2", "(Logger off)", false, false},
    {5, "MSGAPP_MEMORYFULL2", "(Memory full)", false, false},
    {6, "MSGAPP_QIRUTILITYLAP2", "(QIR UTILITY GENERIC LAP)", false, false},
    {7, "MSGAPP_QIRUTILITYENDACQ2", "(QIR UTILITY END ACQUISITION)", false, false},
    {8, "MSGAPP_FIRSTLAP2", "(First lap)", false, false},
    {133, "MSGAPP_FIRSTLAP2", "(First lap)", false, false},
    {134, "MSGAPP_FIRSTLAP2", "(First lap)", false, false},
    {9, "MSGAPP_1MINUTECONTSAMPLLAP2", "(3 minutes 'continuous sampling')", false, false},
    {10, "MSGAPP_PCCOMPUTEDLAP2", "(Computed during download)", false, false},
    {11, "MSGAPP_ANALYSISCOMPUTEDLAP", "(Computed while opening)", false, false},
    {12, "MSGAPP_SPLITCOMPUTEDLAP", "(Computed splitting a lap)", false, false},
    {13, "MSGAPP_MERGECOMPUTEDLAP", "(Computed merging two laps)", false, false},
    {14, "MSG_SPLIT33", "Split", true, false},
    {15, "MSG_SPLIT33", "Split", true, false},
    {16, "MSG_SPLIT33", "Split", true, false},
    {17, "MSGAPP_Pelm_LAPOTT", "(IR Lap marker)", true, false},
    {18, "MSGAPP_Pelm_LAPMAGN", "(MAG Lap marker)", true, false},
    {129, "MSGAPP_Pelm_LAPOTT", "(IR Lap marker)", false, false},
    {130, "MSGAPP_Pelm_LAPMAGN", "(MAG Lap marker)", false, false},
    {255, kGenericKey, kGenericText, false, false},
};

// One integer as "%d" reads it (blanks, a sign, digits); values beyond a
// billion are held there, so that no field overflows and any such field is
// refused by the range checks. False when no digits follow.
bool ReadInt(const char*& p, int& out) {
    // Leading blanks are skipped, so the hour's ReadInt also consumes the space between the date
    // and the time, and that space needs no separate Expect.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits stop adding once the value reaches a billion but are still consumed.
        // "12345678901" stops at 1234567890 after ten digits and is then clamped to 1000000000,
        // which no date field accepts.
        if (value < 1000000000LL) value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > 1000000000LL) value = 1000000000LL;
    // The sign is applied after clamping, so the result stays within plus or minus a billion and
    // fits an int.
    out = static_cast<int>(negative ? -value : value);
    return true;
}

// Consumes c only when it is the next character; on a mismatch p stays where it was.
bool Expect(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

// "%d-%d-%d %d:%d:%d": fields after the first mismatch stay 0.
void ReadDateFields(const std::string& text, int& day, int& month, int& year, int& hour, int& minute,
                    int& second) {
    const char* p = text.c_str();
    if (!ReadInt(p, day) || !Expect(p, '-') || !ReadInt(p, month) || !Expect(p, '-') || !ReadInt(p, year))
        return;
    // A date without a time fails at the hour and keeps 00:00:00, which FormatDateText accepts as
    // midnight.
    if (!ReadInt(p, hour) || !Expect(p, ':') || !ReadInt(p, minute) || !Expect(p, ':')) return;
    // The seconds may be absent; second then stays 0.
    ReadInt(p, second);
}

constexpr const char* kDegree = "\xC2\xB0"; // the degree sign

} // namespace

DWORD CQirGestioneStringhe::GetLanguageIndex() const {
    // Without a manager the result is 1, which FormatDateText treats as the month-before-day
    // order.
    if (!m_pLingue) return 1;
    return m_pLingue->GetLanguage();
}

std::string CQirGestioneStringhe::Translate(const std::string& defaultText, const std::string& section,
                                            const std::string& key) const {
    if (!m_pLingue) return defaultText;
    return m_pLingue->LookupText(defaultText, section, key);
}

std::string CQirGestioneStringhe::FormatElapsedTime(std::uint32_t milliseconds) {
    const long hours = static_cast<long>(milliseconds / 3600000u);
    const long minutes = static_cast<long>((milliseconds / 60000u) % 60u);
    const long seconds = static_cast<long>((milliseconds / 1000u) % 60u);
    const long ms = static_cast<long>(milliseconds % 1000u);
    if (milliseconds >= 3600000u)
        return platform::Format("%02ld.%02ld.%02ld.%03ld", hours, minutes, seconds, ms);
    return platform::Format("%02ld.%02ld.%03ld", minutes, seconds, ms);
}

std::string CQirGestioneStringhe::JoinFolderAndName(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string CQirGestioneStringhe::GetWeekdayName(std::uint32_t day) const {
    // day is unsigned, so one test covers the upper bound and no negative index can occur.
    if (day >= 7) return {};
    return Msg(kWeekdays[day].text, kWeekdays[day].key);
}

std::string CQirGestioneStringhe::GetMonthName(std::uint32_t month) const {
    if (month < 1 || month > 12) return {};
    return Msg(kMonths[month - 1].text, kMonths[month - 1].key);
}

std::string CQirGestioneStringhe::FormatDateText(const std::string& dateText, BOOL* valid) const {
    if (valid) *valid = FALSE;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // A missing day or month stays 0 and fails the range checks below; missing time fields give
    // midnight.
    ReadDateFields(dateText, day, month, year, hour, minute, second);
    // Every year field is taken as two digits: 95 becomes 1995 and 21 becomes 2021. A four-digit
    // field also gets 1900 or 2000 added, so from 1000 up it exceeds 3000 and is refused.
    if (year >= 90)
        year += 1900;
    else
        year += 2000;
    // The date-and-time value holds the years 1900 to 3000.
    if (year < 1900 || year > 3000 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return {};
    const CTime time(year, month, day, hour, minute, second);
    std::tm check{};
    // *valid is still FALSE on this path, as on every early return.
    if (!platform::ToLocalTm(time.GetTime(), check)) return {}; // a moment the calendar cannot hold
    // The weekday and month numbers are read back from CTime's own formatting (atoi skips the
    // leading space), so they come from the calendar and not from the parsed fields.
    const std::string weekday =
        GetWeekdayName(static_cast<std::uint32_t>(std::atoi(time.Format(" %w").c_str())));
    const std::string monthName =
        GetMonthName(static_cast<std::uint32_t>(std::atoi(time.Format(" %m").c_str())));
    const DWORD language = GetLanguageIndex();
    std::string text;
    // Language indexes 1, 5 and above 9 give "weekday month day year hour:minute". The others give
    // "weekday day month year hour:minute". The names are translated in both orders.
    if (language == 1 || language == 5 || language > 9)
        text = weekday + " " + monthName + " " + time.Format("%d %Y %H:%M");
    else
        text = weekday + " " + time.Format("%d") + " " + monthName + " " + time.Format("%Y %H:%M");
    if (valid) *valid = TRUE;
    return text;
}

std::string CQirGestioneStringhe::FormatPercentOrReference(std::uint32_t value, std::int32_t itemLow,
                                                           std::int32_t itemHigh, std::uint32_t total,
                                                           std::int32_t referenceLow,
                                                           std::int32_t referenceHigh) const {
    // The reference check comes first, so the reference item reads "Reference" even when total is
    // 0.
    if (itemLow == referenceLow && itemHigh == referenceHigh) return Msg("Reference", "MSGAPP_REFERENCE");
    if (total == 0) return {}; // no total, no percentage
    // The ratio is computed in double and rounded to float before printing: value 1 of total 3
    // gives "33.33 %".
    const float p = static_cast<float>(static_cast<double>(value) / static_cast<double>(total) * 100.0);
    return platform::Format("%4.2f %%", static_cast<double>(p));
}

void CQirGestioneStringhe::FillLapMarkerTexts(std::unordered_map<BYTE, std::string>& texts) const {
    for (const LapMarker& m : kLapMarkers)
        texts[m.code] = Msg(m.text, m.key);
}

std::string CQirGestioneStringhe::GetLapMarkerText(std::int32_t code) const {
    // Only the low byte selects the row: 387 (0x183) reads as 131 and gives "(Vehicle stop)", and
    // -1 reads as 255.
    const BYTE low = static_cast<BYTE>(code & 0xFF);
    for (const LapMarker& m : kLapMarkers) {
        if (m.code != low) continue;
        // Code 3 returns the empty text here, although FillLapMarkerTexts gives it "(Logger off)".
        if (m.empty) return {};
        // Codes 14 to 18 leave the loop and share the generic text, as do codes that are not in
        // the table.
        if (m.generic) break;
        return Msg(m.text, m.key);
    }
    return Msg(kGenericText, kGenericKey);
}

std::string CQirGestioneStringhe::FormatSpeedUnit(std::int32_t unit, std::int32_t unitOnly) const {
    // Any unit other than 0 or 1 gives an empty name, so the prompt form then ends in a space.
    const char* name = unit == 0 ? "km/h" : unit == 1 ? "mph" : "";
    if (unitOnly != 0) return name;
    return Msg("Unit to measure speed:", "MSGAPP_UNIT4SPEED") + " " + name;
}

std::string CQirGestioneStringhe::FormatTemperatureUnit(std::int32_t unit) const {
    std::string text = Msg("Unit to measure temperature:", "MSGAPP_UNIT4TEMP") + " ";
    // A unit other than 0 or 1 leaves only the prompt and its trailing space.
    if (unit == 0)
        text += std::string(kDegree) + "C";
    else if (unit == 1)
        text += std::string(kDegree) + "F";
    return text;
}

std::string CQirGestioneStringhe::FormatPressureUnit(std::int32_t unit) const {
    return Msg("Unit to measure pressure:", "MSGAPP_UNIT4PRESS") + " " +
           (unit == 0   ? "bar"
            : unit == 1 ? "psi"
                        : "");
}

std::string CQirGestioneStringhe::FormatTestFilePath(const std::string& folder,
                                                     const std::string& name) const {
    // folder and name are joined as given. Unlike JoinFolderAndName, no separator is added between
    // them.
    return Msg("Test file full path:", "MSGAPP_TESTFILEFULLPATH") + " " + folder + name;
}

std::string CQirGestioneStringhe::FormatDistanceUnit(std::int32_t unit, std::int32_t style) const {
    // Style 0 gives the bracketed short unit, 1 the translated word and 2 the bare short unit. Any
    // unit except 1 counts as metres.
    switch (style) {
    case 0:
        return unit == 1 ? "[ft]" : "[m]";
    case 1:
        return unit == 1 ? Msg("feet", "MSGAPP_FEET") : Msg("meter", "MSGAPP_METER");
    case 2:
        return unit == 1 ? "ft" : "m";
    default:
        return {};
    }
}

std::string CQirGestioneStringhe::FormatWheelCircumference(float millimetres, std::int32_t unit,
                                                           std::int32_t style) const {
    switch (style) {
    case 0:
        // Inches get two decimals, so 2000 mm gives "78.74". Millimetres get none and are rounded
        // by the format, so 1995.6 gives "1996".
        if (unit == 1) return platform::Format("%.2f", millimetres / 25.4);
        return platform::Format("%.f", static_cast<double>(millimetres));
    case 1:
        // Style 1 returns only the translated label, without a value.
        return unit == 1 ? Msg("Wheel circumference (inches):", "MSGAPP_WCIRC_IN")
                         : Msg("Wheel circumference (mm):", "MSGAPP_WCIRC_MM");
    default:
        return {};
    }
}

} // namespace trelvo
