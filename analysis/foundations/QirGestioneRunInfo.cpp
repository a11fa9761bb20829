/*
 * Converts the run-information fields between text and values, and writes an edited field into
 * both the run's TAB_RUN row and the loaded run's record. Number parsers go through ParseFloatIn
 * and ScanIntIn. These read the whole text with the platform's typed-number readers, check a
 * closed range and store a per-field fallback on failure. Dates and times are read with CScanner,
 * a bounded reader that follows scanf's blank, sign and literal rules. Every setter funnels
 * through SetField: it finds the row (FindRunRow), applies the row change, rewrites the row, then
 * applies the record change to a copy and hands it to the document. Run-type texts are looked up
 * once, in the constructor; sky texts are looked up again on each call.
 */
#include "analysis/foundations/QirGestioneRunInfo.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <ctime>
#include <string_view>
#include <system_error>

#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace trelvo {

namespace {

// The section name passed to LookupText for every run-type and sky text.
constexpr char kSection[] = "UTILITY_RUN_INFORMATION";
// RunRecord refuses any slot outside 0 to 3.
constexpr int kSlotCount = 4;
// Byte limits handed to TruncateToCodePageBytes by the three Truncate methods.
constexpr std::size_t kRunNameMax = 39;
constexpr std::size_t kRunNotesMax = 249;
constexpr std::size_t kWeatherNotesMax = 149;
// The closed range of years ParseEventDate accepts.
constexpr int kFirstEventYear = 2003;
constexpr int kLastEventYear = 9999;

// Pairs the text handed to LookupText with the key it is looked up under.
struct SKeyText {
    const char* key;
    const char* text;
};
// The order is the code order: codes 1 to 4 use index code-1, and index 4 is the catch-all that
// GetRunTypeText uses for every other code.
constexpr SKeyText kRunTypes[] = {{"MSG_QUALIFYING", "Qualifying"},
                                  {"MSG_WARM_UP", "Warm-up"},
                                  {"MSG_HEAT_RACE", "Heat race"},
                                  {"MSG_RACE", "Race"},
                                  {"MSG_GENERIC_TESTING", "Generic testing"}};
// Indexed directly by the sky code 0 to 3.
constexpr SKeyText kSkyTypes[] = {{"MSG_SUNNY", "Sunny"},
                                  {"MSG_PARTLY_CLOUDY", "Partly Cloudy"},
                                  {"MSG_CLOUDY", "Cloudy"},
                                  {"MSG_RAINY", "Rainy"}};
// Same order as kSkyTypes, so one sky code indexes both tables.
constexpr const char* kSkyPictures[] = {"Sunny.jpg", "PartlyCloudy.jpg", "Cloudy.jpg", "Rainy.jpg"};

// A bounded reader with the scanning rules of the C library's "%d", "%f",
// "%s" and literal characters; every read stays inside the text.
class CScanner {
public:
    // The view stops at the first NUL, as C string scanning would; with no NUL, find gives npos
    // and substr keeps the whole text.
    explicit CScanner(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

    // Blanks are the C isspace set: space and the characters 9 to 13 (tab, newlines, vertical tab,
    // form feed, carriage return).
    void SkipBlanks() {
        while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    // "%d": an optional sign and at least one digit; false when there is no
    // number or it does not fit an int.
    bool Int(long long& value) {
        SkipBlanks();
        std::size_t p = m_pos;
        bool negative = false;
        // At most one sign is taken here and the digits are read unsigned, because from_chars
        // refuses a leading '+'; "+-5" fails on the next line.
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) negative = m_text[p++] == '-';
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) return false;
        const char* first = m_text.data() + p;
        const char* last = m_text.data() + m_text.size();
        long long v = 0;
        // v is never negative here, so the negation below cannot overflow.
        auto [end, ec] = std::from_chars(first, last, v);
        if (end == first) return false;
        // The position moves past the digits even on overflow, because from_chars reports the end
        // of the matched digits in both cases.
        m_pos = static_cast<std::size_t>(end - m_text.data());
        // A number beyond long long still counts as read. The overflow flag makes every caller
        // reject the text, and the ±2^62 value lies outside all the ranges checked later.
        if (ec == std::errc::result_out_of_range) {
            m_overflow = true;
            value = negative ? -(1LL << 62) : (1LL << 62);
            return true;
        }
        value = negative ? -v : v;
        return true;
    }
    // "%s": one or more characters up to the next blank.
    bool Word(std::string_view* word = nullptr) {
        // Word skips leading blanks itself, so "Mon 03 14 2010" yields "Mon" and leaves the
        // position on the blank before "03".
        SkipBlanks();
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !IsBlank(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start) return false;
        if (word) *word = m_text.substr(start, m_pos - start);
        return true;
    }
    // A literal character of the format matches itself only.
    bool Literal(char c) {
        // Unlike Int and Word, Literal skips no blanks, so "3 /4/2010" fails the slash format.
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Overflow() const { return m_overflow; }

private:
    static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_overflow = false;
};

// The whole text as one number, checked against a closed range.
bool ParseFloatIn(const std::string& text, float& value, float lo, float hi, float noNumber,
                  float outOfRange) {
    // A text that is not one whole number, such as "12.5 13.5", stores noNumber and gives false
    // without a range check.
    float v = 0.0f;
    if (!platform::ReadTypedNumber(text, v)) {
        value = noNumber;
        return false;
    }
    // The comparison is negated so that a NaN also falls out of range and stores outOfRange.
    if (!(v >= lo && v <= hi)) {
        value = outOfRange;
        return false;
    }
    value = v;
    return true;
}

// The weather fields use 0 as their fallback both for no number and for a number out of range.
bool ParseFloatIn(const std::string& text, float& value, CQirGestioneRunInfo::SRange range) {
    return ParseFloatIn(text, value, range.lo, range.hi, 0.0f, 0.0f);
}

// The whole text as one whole number: 1 in range, 0 out of range, -1 no number.
int ScanIntIn(const std::string& text, long long& value, long long lo, long long hi) {
    long long v = 0;
    // Value is left untouched when there is no number. Otherwise it is stored even when out of
    // range, so ParseCodeByte can tell "above" from "below".
    if (!platform::ReadTypedWholeNumber(text, v)) return -1;
    value = v;
    return v < lo || v > hi ? 0 : 1;
}

bool ParseLongIn(const std::string& text, LONG& value, long long lo, long long hi, LONG noNumber,
                 LONG outOfRange) {
    long long v = 0;
    const int r = ScanIntIn(text, v, lo, hi);
    // With ParseWheelPulseCount, "abc" gives -1 and stores 4; "150" gives 0 and stores 0.
    value = r == 1 ? static_cast<LONG>(v) : r == 0 ? outOfRange : noNumber;
    return r == 1;
}

bool ParseCodeByte(const std::string& text, BYTE& value, int top) {
    long long v = 0;
    const int r = ScanIntIn(text, v, 0, top);
    if (r == 1) {
        value = static_cast<BYTE>(v);
        return true;
    }
    // With top 3: "7" stores 3, "-2" stores 0 and "x" stores 0; all three give false.
    value = (r == 0 && v > top) ? static_cast<BYTE>(top) : 0;
    return false;
}

// The Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(long long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12; ParseEventDate checks it before calling.
int DaysInMonth(long long year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The date formats, in the order they are tried; the first that reads all
// its numbers decides.
bool ScanDateNumbers(const std::string& text, long long n[3]) {
    {
        // The form FormatEventDate writes: a weekday word, then three numbers. An overflow rejects
        // the text at once instead of trying the later formats.
        CScanner s(text);
        if (s.Word() && s.Int(n[0]) && s.Int(n[1]) && s.Int(n[2])) return !s.Overflow();
    }
    {
        CScanner s(text);
        // Tried after the first: for "03 14 2010", Word takes "03", leaving only two numbers, so
        // the first format fails and this one reads all three.
        if (s.Int(n[0]) && s.Int(n[1]) && s.Int(n[2])) return !s.Overflow();
    }
    // For "14/03/2010" both earlier formats fail, since Word swallows the whole text and Int stops
    // at '/'. The backslash pass then fails on its first Literal, and the slash pass reads it.
    for (char sep : {'\\', '/'}) {
        CScanner s(text);
        if (s.Int(n[0]) && s.Literal(sep) && s.Int(n[1]) && s.Literal(sep) && s.Int(n[2]))
            return !s.Overflow();
    }
    return false;
}

// Month-first order for language codes 1 and 5 and for any code outside 0 to 9; day-first for the
// rest.
bool MonthFirst(int language) {
    return language == 1 || language == 5 || language < 0 || language > 9;
}

// The date of dateFrom with the time of day of timeFrom, in local time;
// dateFrom itself when either has no local form.
std::int64_t CombineDateAndTime(std::int64_t dateFrom, std::int64_t timeFrom) {
    // d supplies year, month and day; t supplies hour, minute and second. A failed conversion
    // either way keeps dateFrom as it is.
    std::tm d{}, t{};
    if (!platform::ToLocalTm(dateFrom, d) || !platform::ToLocalTm(timeFrom, t)) return dateFrom;
    const std::int64_t r =
        platform::FromLocalFields(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return r == -1 ? dateFrom : r;
}

} // namespace

// All members, m_englishTexts included, are built before the body runs, so Texts() is usable here.
// The captured texts do not follow later language changes.
CQirGestioneRunInfo::CQirGestioneRunInfo(CQirGestioneDBProveTrelvo* manager, IRunInfoTexts* texts)
    : m_pManager(manager), m_pTexts(texts) {
    for (const SKeyText& t : kRunTypes)
        m_runTypeTexts.push_back(Texts().LookupText(t.text, kSection, t.key));
}

IRunInfoTexts& CQirGestioneRunInfo::Texts() {
    return m_pTexts ? *m_pTexts : m_englishTexts;
}

std::string CQirGestioneRunInfo::GetRunTypeText(LONG code) const {
    // Only the low byte counts: code 0x103 gives 3, "Race"; 0 and 5 to 255 give generic testing.
    const int type = static_cast<int>(static_cast<std::uint32_t>(code) & 0xFF);
    return type >= 1 && type <= 4 ? m_runTypeTexts[type - 1] : m_runTypeTexts[4];
}

std::string CQirGestioneRunInfo::GetSkyTypeText(BYTE sky) {
    if (sky > 3) return {};
    return Texts().LookupText(kSkyTypes[sky].text, kSection, kSkyTypes[sky].key);
}

// The comparison is against the texts of the current language, so a text saved under another
// language gives 255.
BYTE CQirGestioneRunInfo::ParseSkyTypeText(const std::string& text) {
    for (BYTE sky = 0; sky <= 3; ++sky)
        if (GetSkyTypeText(sky) == text) return sky;
    return 255;
}

std::string CQirGestioneRunInfo::GetSkyTypePicture(BYTE sky) {
    return sky <= 3 ? kSkyPictures[sky] : "";
}

bool CQirGestioneRunInfo::ParseTemperature(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kTemperatureRange);
}
bool CQirGestioneRunInfo::ParseHumidity(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kHumidityRange);
}
bool CQirGestioneRunInfo::ParseBarometer(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kBarometerRange);
}
bool CQirGestioneRunInfo::ParseWindSpeed(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kWindSpeedRange);
}
bool CQirGestioneRunInfo::ParseWindDirection(const std::string& text, SHORT& value) {
    // The range ends are whole numbers, so the accepted value always fits SHORT; both fallbacks
    // are 0.
    LONG v = 0;
    const bool ok = ParseLongIn(text, v, static_cast<long long>(kWindDirectionRange.lo),
                                static_cast<long long>(kWindDirectionRange.hi), 0, 0);
    value = static_cast<SHORT>(v);
    return ok;
}
bool CQirGestioneRunInfo::ParseCorrectedAirFactor(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kWeatherFactorRange);
}
bool CQirGestioneRunInfo::ParseDensityAltitude(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kWeatherFactorRange);
}
bool CQirGestioneRunInfo::ParseAirDensityRatio(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kWeatherFactorRange);
}
bool CQirGestioneRunInfo::ParseDewPoint(const std::string& text, float& value) {
    return ParseFloatIn(text, value, kWeatherFactorRange);
}
bool CQirGestioneRunInfo::ParseWheelCircumference(const std::string& text, float& value, int inchesFlag) {
    float typed = 0.0f;
    // The fallbacks are already millimetres and are stored without conversion: no number gives
    // 1524 mm even in inches mode.
    if (!ParseFloatIn(text, typed, 0.0f, 10000.0f, 1524.0f, 0.0f)) {
        value = typed;
        return false;
    }
    // 60 typed in inches stores 60 × 25.4 = 1524 mm.
    value = inchesFlag == 1 ? typed * 25.4f : typed;
    return true;
}
bool CQirGestioneRunInfo::ParseNonNegativeFloat(const std::string& text, float& value) {
    // Infinity exceeds the float maximum and a NaN fails the check, so both store 0.
    return ParseFloatIn(text, value, 0.0f, std::numeric_limits<float>::max(), 0.0f, 0.0f);
}
bool CQirGestioneRunInfo::ParseInt0To100(const std::string& text, LONG& value) {
    return ParseLongIn(text, value, 0, 100, 0, 0);
}
bool CQirGestioneRunInfo::ParseInt0To400(const std::string& text, LONG& value) {
    return ParseLongIn(text, value, 0, 400, 0, 0);
}
bool CQirGestioneRunInfo::ParseWheelPulseCount(const std::string& text, LONG& value) {
    // Here no number stores 4 and out of range stores 0.
    return ParseLongIn(text, value, 0, 100, 4, 0);
}
bool CQirGestioneRunInfo::ParseSkyTypeCode(const std::string& text, BYTE& value) {
    return ParseCodeByte(text, value, 3);
}
bool CQirGestioneRunInfo::ParseRunTypeCode(const std::string& text, BYTE& value) {
    return ParseCodeByte(text, value, 4);
}

std::string CQirGestioneRunInfo::FormatWindDirection(SHORT value) {
    return platform::Format("%d", value);
}
std::string CQirGestioneRunInfo::FormatWindSpeed(float value) {
    return FormatInRange(value, 2, kWindSpeedRange);
}
std::string CQirGestioneRunInfo::FormatTemperature(float value) {
    return FormatInRange(value, 1, kTemperatureRange);
}
std::string CQirGestioneRunInfo::FormatHumidity(float value) {
    return FormatInRange(value, 2, kHumidityRange);
}
std::string CQirGestioneRunInfo::FormatBarometer(float value) {
    return FormatInRange(value, 2, kBarometerRange);
}
std::string CQirGestioneRunInfo::FormatCorrectedAirFactor(float value) {
    return FormatInRange(value, 3, kWeatherFactorRange);
}
std::string CQirGestioneRunInfo::FormatDensityAltitude(float value) {
    return FormatInRange(value, 1, kWeatherFactorRange);
}
std::string CQirGestioneRunInfo::FormatAirDensityRatio(float value) {
    return FormatInRange(value, 3, kWeatherFactorRange);
}
std::string CQirGestioneRunInfo::FormatDewPoint(float value) {
    return FormatInRange(value, 3, kWeatherFactorRange);
}

// Out-of-range values are returned with the field's own decimals only.
std::string CQirGestioneRunInfo::FormatInRange(float value, int decimals, SRange range) {
    std::string text = platform::FormatTypedNumber("%.*f", decimals, static_cast<double>(value));
    // A value inside the range is never shown as one outside it ("-459.688"
    // rounded to "-459.7"): more decimals until the text reads inside.
    if (!(value >= range.lo && value <= range.hi)) return text;
    // With the temperature's lower limit -459.688 and 1 decimal: "-459.7" reads below the limit,
    // "-459.69" still does, and "-459.688" reads back inside, so the loop breaks. The 9-decimal
    // text of the last pass is returned without a check.
    for (int more = decimals + 1; more <= 9; ++more) {
        float shown = 0.0f;
        if (platform::ReadTypedNumber(text, shown) && shown >= range.lo && shown <= range.hi) break;
        text = platform::FormatTypedNumber("%.*f", more, static_cast<double>(value));
    }
    return text;
}
std::string CQirGestioneRunInfo::FormatDriveGearTeeth(LONG value) {
    return platform::Format("%d", value);
}
std::string CQirGestioneRunInfo::FormatDrivenGearTeeth(LONG value) {
    return platform::Format("%d", value);
}
std::string CQirGestioneRunInfo::FormatWheelCircumference(float millimetres, int inchesFlag) {
    // The inches form uses the typed decimal separator so ParseWheelCircumference reads it back:
    // 1524 mm shows "60.00", or "1524" in millimetres with no decimals.
    if (inchesFlag == 1) return platform::FormatTypedNumber("%.2f", millimetres / 25.4);
    return platform::Format("%.f", millimetres);
}
std::string CQirGestioneRunInfo::FormatByte(BYTE value) {
    return platform::Format("%d", value);
}

std::string CQirGestioneRunInfo::FormatEventDate(std::int64_t time) {
    std::tm tm{};
    if (!platform::ToLocalTm(time, tm)) return {};
    // Yields e.g. "<weekday> 03 14 2010" month first; the first ScanDateNumbers format reads it
    // back.
    return platform::FormatTm(MonthFirst(Texts().GetLanguage()) ? "%a %m %d %Y" : "%a %d %m %Y", tm);
}

std::string CQirGestioneRunInfo::FormatEventTime(std::int64_t time) {
    std::tm tm{};
    if (!platform::ToLocalTm(time, tm)) return {};
    // The first format of ParseEventTime reads this back: "02:30 PM" becomes 14:30.
    return platform::FormatTm("%I:%M %p", tm);
}

bool CQirGestioneRunInfo::TruncateRunName(const std::string& text, platform::CodePage codePage, std::string& out) {
    // The Truncate methods always give true; they exist to cut, never to refuse.
    out = platform::TruncateToCodePageBytes(text, codePage, kRunNameMax);
    return true;
}
bool CQirGestioneRunInfo::TruncateRunNotes(const std::string& text, platform::CodePage codePage, std::string& out) {
    out = platform::TruncateToCodePageBytes(text, codePage, kRunNotesMax);
    return true;
}
bool CQirGestioneRunInfo::TruncateWeatherNotes(const std::string& text, platform::CodePage codePage, std::string& out) {
    out = platform::TruncateToCodePageBytes(text, codePage, kWeatherNotesMax);
    return true;
}

// time is both input, for its time of day, and output; every refusal returns before it is written.
bool CQirGestioneRunInfo::ParseEventDate(const std::string& text, std::int64_t& time) {
    std::tm previous{};
    const bool havePrevious = platform::ToLocalTm(time, previous);
    // A previous time without a local form keeps midnight.
    const int hour = havePrevious ? previous.tm_hour : 0;
    const int minute = havePrevious ? previous.tm_min : 0;
    const int second = havePrevious ? previous.tm_sec : 0;

    long long n[3] = {0, 0, 0};
    if (!ScanDateNumbers(text, n)) return false;
    const bool monthFirst = MonthFirst(Texts().GetLanguage());
    // "04 05 2010" is April 5 month first and May 4 day first.
    const long long month = monthFirst ? n[0] : n[1];
    const long long day = monthFirst ? n[1] : n[0];
    const long long year = n[2];
    // Years past kLastEventYear are typing slips, not event dates.
    if (year < kFirstEventYear || year > kLastEventYear || month < 1 || month > 12) return false;
    // The day is checked against the real month: 29 02 2011 is refused, 29 02 2012 accepted.
    if (day < 1 || day > DaysInMonth(year, static_cast<int>(month))) return false;

    // The same day keeps the same instant (no second guess at an hour that
    // daylight saving makes ambiguous).
    if (havePrevious && previous.tm_year + 1900 == year && previous.tm_mon + 1 == month &&
        previous.tm_mday == day)
        return true;
    const std::int64_t t = platform::FromLocalFields(static_cast<int>(year), static_cast<int>(month),
                                                     static_cast<int>(day), hour, minute, second);
    // A local date and time with no instant is refused, leaving time as it was.
    if (t == -1) return false;
    time = t;
    return true;
}

bool CQirGestioneRunInfo::ParseEventTime(const std::string& text, std::int64_t& time) {
    std::tm previous{};
    // The date comes from time, so a time with no local form cannot take a new hour.
    if (!platform::ToLocalTm(time, previous)) return false;

    long long hour = 0, minute = 0;
    std::string_view suffix;
    bool haveSuffix = false;
    {
        CScanner s(text);
        // Any word after the minutes counts as a suffix; only the AM/PM spellings below change the
        // hour, so "2:30 XY" stays 2:30.
        if (s.Int(hour) && s.Literal(':') && s.Int(minute) && s.Word(&suffix)) haveSuffix = !s.Overflow();
    }
    // The fallback without a suffix; "2:30" reaches it because the first attempt fails at Word.
    if (!haveSuffix) {
        CScanner s(text);
        if (!(s.Int(hour) && s.Literal(':') && s.Int(minute)) || s.Overflow()) return false;
    }
    // The 24-hour range is checked before the suffix, so "14:00 PM" stays 14:00 and "12:15 PM"
    // stays 12:15.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    if (haveSuffix) {
        // "2:30 PM" becomes 14:30.
        if (hour < 12 && (suffix == "PM" || suffix == "P" || suffix == "pm" || suffix == "p")) hour += 12;
        // 12:xx AM is just after midnight.
        if (hour == 12 && (suffix == "AM" || suffix == "A" || suffix == "am" || suffix == "a")) hour = 0;
    }
    const std::int64_t t =
        platform::FromLocalFields(previous.tm_year + 1900, previous.tm_mon + 1, previous.tm_mday,
                                  static_cast<int>(hour), static_cast<int>(minute), 0);
    if (t == -1) return false;
    time = t;
    return true;
}

const tagZOZ_RUN* CQirGestioneRunInfo::RunRecord(int slot, int runIndex) {
    // Null for no document, a slot outside 0 to 3, an empty slot or an index outside the slot's
    // records.
    if (!m_pDocument || slot < 0 || slot >= kSlotCount || !m_pDocument->HasRun(slot)) return nullptr;
    if (runIndex < 0 || runIndex >= m_pDocument->GetRunRecordCount(slot)) return nullptr;
    return m_pDocument->GetRunRecord(slot, runIndex);
}

bool CQirGestioneRunInfo::FindRunRow(int slot, int runIndex, tagRUN_DB& row) {
    // Both tables must be present as well as the database being opened; FindRunRow reads from
    // both.
    if (!m_pManager || !m_pManager->IsOpened() || !m_pManager->m_pDbProve || !m_pManager->m_pDbRun)
        return false;
    const tagZOZ_RUN* rec = RunRecord(slot, runIndex);
    if (!rec) return false;

    tagPROVA_DB test;
    test.CODICE_PROVA = -1;
    test.NOME_FILE = m_pDocument->GetRunFileName(slot);
    test.PATH_FILE = m_pDocument->GetRunFolder(slot);
    // The test row is found by file name and folder; a negative result fails, otherwise the search
    // leaves the test's code in CODICE_PROVA.
    if (m_pManager->m_pDbProve->FindRecord(&test, -5, nullptr) < 0) return false;

    tagRUN_DB run;
    run.CODICE_PROVA = test.CODICE_PROVA;
    run.NUMERO_RUN = rec->runId;
    // A copy taken before the search: any non-negative result other than 1 gives the key-only
    // copy, not whatever the search left in run.
    const tagRUN_DB fresh = run;
    const int found = m_pManager->m_pDbRun->FindRecord(&run, -7, nullptr);
    if (found < 0) return false;
    row = found == 1 ? run : fresh;
    return true;
}

template <class RowChange, class RecordChange>
void CQirGestioneRunInfo::SetField(int slot, int runIndex, RowChange rowChange, RecordChange recordChange) {
    tagRUN_DB row;
    // With rows left to the document only a document is needed, and row stays a default-built row
    // that is never written.
    if (m_bRowsLeftToDocument ? !m_pDocument : !FindRunRow(slot, runIndex, row)) return;
    const tagZOZ_RUN* current = RunRecord(slot, runIndex);
    if (!current) return;
    // A copy, so the document's record changes only through SetRunRecord.
    tagZOZ_RUN rec = *current;
    // rowChange runs first even when the row is discarded, because the date and time setters
    // compute the combined instant there from the old record and recordChange reuses it.
    rowChange(row, rec);
    // A run without a row (code 0) matches nothing and leaves the database as it is.
    if (!m_bRowsLeftToDocument) m_pManager->m_pDbRun->UpdateRecord(row, TRUE);
    recordChange(rec);
    // The changed copy goes back to the document.
    m_pDocument->SetRunRecord(slot, runIndex, rec);
}

void CQirGestioneRunInfo::SetEventDate(int slot, int runIndex, std::int64_t value) {
    std::int64_t combined = value;
    SetField(
        slot, runIndex,
        [&](tagRUN_DB& row, const tagZOZ_RUN& rec) {
            // A date value of 2010-03-14 over a record at 09:30 gives 2010-03-14 09:30.
            combined = CombineDateAndTime(value, rec.dateTime);
            row.DATE_TIME = combined;
        },
        [&](tagZOZ_RUN& rec) { rec.dateTime = combined; });
}

void CQirGestioneRunInfo::SetEventTime(int slot, int runIndex, std::int64_t value) {
    std::int64_t combined = value;
    SetField(
        slot, runIndex,
        [&](tagRUN_DB& row, const tagZOZ_RUN& rec) {
            // The reverse of SetEventDate: the date comes from the record and the time of day from
            // value.
            combined = CombineDateAndTime(rec.dateTime, value);
            row.DATE_TIME = combined;
        },
        [&](tagZOZ_RUN& rec) { rec.dateTime = combined; });
}

void CQirGestioneRunInfo::SetRunName(int slot, int runIndex, const std::string& value) {
    // Checked up front because the code page is read before SetField makes its own checks.
    if (!m_pDocument) return;
    std::string name;
    // Truncated once; the same text goes into the row and, through SetZozText, into the record's
    // name field.
    TruncateRunName(value, m_pDocument->GetRunCodePage(slot), name);
    SetField(
        slot, runIndex, [&](tagRUN_DB& row, auto&) { row.NOME_RUN = name; },
        [&](tagZOZ_RUN& rec) { SetZozText(rec.name, name, m_pDocument->GetRunCodePage(slot)); });
}

// The setters of one value: the row's column and the run record's field.
#define TRELVO_RUNINFO_SETTER(Setter, Type, Column, Field)                                                   \
    void CQirGestioneRunInfo::Setter(int slot, int runIndex, Type value) {                                   \
        SetField(                                                                                            \
            slot, runIndex, [&](tagRUN_DB& row, auto&) { row.Column = value; },                              \
            [&](tagZOZ_RUN& rec) { rec.Field = value; });                                                    \
    }

// Each line defines one setter that copies value unchanged into the named row column and record
// field through SetField.
TRELVO_RUNINFO_SETTER(SetRunType, BYTE, CODICE_TIPO_RUN, runType)
TRELVO_RUNINFO_SETTER(SetWheelCircumference, float, WHEEL_CIRC, wheelCircumference)
TRELVO_RUNINFO_SETTER(SetDriveGearTeeth, LONG, DRIVE_NUMBER, driveGear)
TRELVO_RUNINFO_SETTER(SetDrivenGearTeeth, LONG, DRIVEN_NUMBER, drivenGear)
TRELVO_RUNINFO_SETTER(SetWheelPulseCount, BYTE, WHEEL_PULSE_NUMBER, wheelPulses)
TRELVO_RUNINFO_SETTER(SetWindDirection, SHORT, WIND_DIRECTION, windDirection)
TRELVO_RUNINFO_SETTER(SetSkyType, BYTE, WEATHER_CONDITION, skyType)
TRELVO_RUNINFO_SETTER(SetWindSpeed, float, WIND_SPEED, windSpeed)
TRELVO_RUNINFO_SETTER(SetTemperature, float, TEMP_AIR, tempAir)
TRELVO_RUNINFO_SETTER(SetHumidity, float, HUMIDITY, humidity)
TRELVO_RUNINFO_SETTER(SetBarometer, float, PRESSURE, pressure)
TRELVO_RUNINFO_SETTER(SetCorrectedAirFactor, float, CORRECTED_AIR, correctedAir)
TRELVO_RUNINFO_SETTER(SetDensityAltitude, float, CORRECTED_ALTITUDE, correctedAltitude)
TRELVO_RUNINFO_SETTER(SetAirDensityRatio, float, RATIO_AIR_DENSITY, ratioAirDensity)
TRELVO_RUNINFO_SETTER(SetDewPoint, float, DEW_POINT, dewPoint)

#undef TRELVO_RUNINFO_SETTER

} // namespace trelvo
