#pragma once
// The run-information fields of a run (event date and time, run type, run
// name, gear and wheel data, weather): text to value and back with their
// ranges, and the setters that write an edited field into the run's TAB_RUN
// row and into the run record of the loaded run, marking the run changed.
//
// Parsers read the whole text as one number, with the decimal separator of
// the program's language (platform::ReadTypedNumber: "12.5 13.5" or "1,2,5"
// is no number, never its first part); a number inside the field's range is
// stored and gives true, anything else stores the field's fallback and gives
// false.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/foundations/RunInfoDocument.h"
#include "analysis/foundations/RunInfoTexts.h"
#include "platform/WinTypes.h"
#include "suite/TestsDatabaseRows.h"

namespace trelvo {

class CQirGestioneDBProveTrelvo;

class CQirGestioneRunInfo {
public:
    // Texts come from texts (the English defaults when null); the run-type
    // texts are read here, in the language current now.
    explicit CQirGestioneRunInfo(CQirGestioneDBProveTrelvo* manager, IRunInfoTexts* texts = nullptr);

    void SetDocument(IRunInfoDocument* document) { m_pDocument = document; }
    // With the rows left to the document, the setters below change the run
    // record only: the document writes the TAB_RUN row once the run file
    // holds the change, so that the two never differ.
    void SetRowsLeftToDocument(bool left) { m_bRowsLeftToDocument = left; }

    // Texts of the run type (low 8 bits; 1 to 4, any other value generic
    // testing) and of the sky type (0 to 3, other values an empty text).
    std::string GetRunTypeText(LONG code) const;
    std::string GetSkyTypeText(BYTE sky);
    // The sky code whose current text is exactly text, else 255.
    BYTE ParseSkyTypeText(const std::string& text);
    static std::string GetSkyTypePicture(BYTE sky);

    // The closed ranges the weather numbers are accepted in, for the parsers
    // and for the messages that refuse a number outside them.
    struct SRange {
        float lo, hi;
    };
    static constexpr SRange kTemperatureRange{-459.688f, 4000.0f};
    static constexpr SRange kHumidityRange{-1000.0f, 4000.0f};
    static constexpr SRange kBarometerRange{0.0f, 2000.0f};
    static constexpr SRange kWindSpeedRange{-150.0f, 150.0f};
    static constexpr SRange kWindDirectionRange{-360.0f, 360.0f};
    static constexpr SRange kWeatherFactorRange{-100000.0f, 100000.0f}; // air factor, altitude, ratio, dew point

    static bool ParseTemperature(const std::string& text, float& value);
    static bool ParseHumidity(const std::string& text, float& value);
    static bool ParseBarometer(const std::string& text, float& value);
    static bool ParseWindSpeed(const std::string& text, float& value);
    static bool ParseWindDirection(const std::string& text, SHORT& value);
    static bool ParseCorrectedAirFactor(const std::string& text, float& value);
    static bool ParseDensityAltitude(const std::string& text, float& value);
    static bool ParseAirDensityRatio(const std::string& text, float& value);
    static bool ParseDewPoint(const std::string& text, float& value);
    // 0 to 10000 in the unit typed; stored in millimetres (inches x 25.4 when
    // inchesFlag is 1). No number: 1524 mm; out of range: 0.
    static bool ParseWheelCircumference(const std::string& text, float& value, int inchesFlag);
    // Parsers no screen uses.
    static bool ParseNonNegativeFloat(const std::string& text, float& value); // >= 0, fallback 0
    static bool ParseInt0To100(const std::string& text, LONG& value);         // fallback 0
    static bool ParseInt0To400(const std::string& text, LONG& value);         // fallback 0
    static bool ParseWheelPulseCount(const std::string& text,
                                     LONG& value); // 0..100; no number 4, out of range 0
    // Codes 0..3 and 0..4: above the range stores the top, a negative value or
    // no number stores 0, both with false.
    static bool ParseSkyTypeCode(const std::string& text, BYTE& value);
    static bool ParseRunTypeCode(const std::string& text, BYTE& value);

    // The weather and wheel numbers as their boxes show them: the decimals
    // of each field in the program language's decimal separator, so that
    // its parser reads the text back; a value inside its field's range gets
    // as many more decimals as keep its text inside the range too.
    static std::string FormatWindDirection(SHORT value);
    static std::string FormatWindSpeed(float value);
    static std::string FormatTemperature(float value);
    static std::string FormatHumidity(float value);
    static std::string FormatBarometer(float value);
    static std::string FormatCorrectedAirFactor(float value);
    static std::string FormatDensityAltitude(float value);
    static std::string FormatAirDensityRatio(float value);
    static std::string FormatDewPoint(float value);
    static std::string FormatDriveGearTeeth(LONG value);
    static std::string FormatDrivenGearTeeth(LONG value);
    static std::string FormatWheelCircumference(float millimetres, int inchesFlag);
    static std::string FormatByte(BYTE value);
    static std::string FormatText(const std::string& text) { return text; }
    // The local date, month first for English, Japanese and unknown languages,
    // day first otherwise; always with a four-digit year so that
    // ParseEventDate reads it back. Empty when the time has no local form.
    std::string FormatEventDate(std::int64_t time);
    // The local time "hh:mm AM".
    static std::string FormatEventTime(std::int64_t time);

    // Cuts a run name of 40 bytes or more to at most 39, on a character
    // boundary; the twins cut at 249 and 149 (the notes fields). Bytes count
    // in the code page of the run the text goes into (its fields hold that
    // code page's bytes), whatever the program's language.
    static bool TruncateRunName(const std::string& text, platform::CodePage codePage, std::string& out);
    static bool TruncateRunNotes(const std::string& text, platform::CodePage codePage, std::string& out);
    static bool TruncateWeatherNotes(const std::string& text, platform::CodePage codePage, std::string& out);

    // Reads a date (word, then three numbers; or numbers separated by blanks,
    // "\" or "/") in the order of the current language, keeping the time of
    // day of time. Refuses a year before 2003 and a day the month does not
    // have. False leaves time unchanged.
    bool ParseEventDate(const std::string& text, std::int64_t& time);
    // Reads "h:mm" with an optional AM/PM suffix onto the date of time.
    static bool ParseEventTime(const std::string& text, std::int64_t& time);

    // The TAB_RUN row of run record runIndex of the run in slot, or a new row
    // with the run's test code and run id when it has none. False when the
    // database is closed, there is no document or run, the index is out of
    // range, or a search fails.
    bool FindRunRow(int slot, int runIndex, tagRUN_DB& row);

    // Each writes its field into the run's TAB_RUN row (when there is one;
    // not with the rows left to the document) and into the run record, and
    // marks the run changed. Nothing happens when FindRunRow fails.
    void SetEventDate(int slot, int runIndex, std::int64_t value);
    void SetEventTime(int slot, int runIndex, std::int64_t value);
    void SetRunType(int slot, int runIndex, BYTE value);
    void SetRunName(int slot, int runIndex, const std::string& value);
    void SetWheelCircumference(int slot, int runIndex, float value);
    void SetDriveGearTeeth(int slot, int runIndex, LONG value);
    void SetDrivenGearTeeth(int slot, int runIndex, LONG value);
    void SetWheelPulseCount(int slot, int runIndex, BYTE value);
    void SetWindDirection(int slot, int runIndex, SHORT value);
    void SetWindSpeed(int slot, int runIndex, float value);
    void SetSkyType(int slot, int runIndex, BYTE value);
    void SetTemperature(int slot, int runIndex, float value);
    void SetHumidity(int slot, int runIndex, float value);
    void SetBarometer(int slot, int runIndex, float value);
    void SetCorrectedAirFactor(int slot, int runIndex, float value);
    void SetDensityAltitude(int slot, int runIndex, float value);
    void SetAirDensityRatio(int slot, int runIndex, float value);
    void SetDewPoint(int slot, int runIndex, float value);

private:
    static std::string FormatInRange(float value, int decimals, SRange range);
    // The setter pattern: find the row, change it and rewrite it, then give
    // the document the run record changed.
    template <class RowChange, class RecordChange>
    void SetField(int slot, int runIndex, RowChange rowChange, RecordChange recordChange);
    const tagZOZ_RUN* RunRecord(int slot, int runIndex);
    IRunInfoTexts& Texts();

    CQirGestioneDBProveTrelvo* m_pManager;
    IRunInfoDocument* m_pDocument = nullptr;
    bool m_bRowsLeftToDocument = false;
    std::vector<std::string> m_runTypeTexts;
    IRunInfoTexts* m_pTexts;
    CRunInfoEnglishTexts m_englishTexts;
};

} // namespace trelvo
