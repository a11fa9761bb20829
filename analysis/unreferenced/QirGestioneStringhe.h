#pragma once
// Text formatting of the analysis program: translated weekday and month names, a
// long date, a percentage-or-"Reference" cell, the texts of the lap-marker kinds,
// unit prompts with unit names, the test-file path line, an elapsed-time text and
// a folder-and-name join. Every visible word comes from the language database's
// "MSG_TABLE" section with the English text in the code as default. Texts are
// UTF-8.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/WinTypes.h"

namespace trelvo {

class CQirGestioneLingue;

class CQirGestioneStringhe {
public:
    static constexpr const char* kSection = "MSG_TABLE";

    // The language manager is not owned and may be null (English defaults).
    explicit CQirGestioneStringhe(CQirGestioneLingue* lingue) : m_pLingue(lingue) {}
    virtual ~CQirGestioneStringhe() = default;

    // The manager's current language index, or 1 (English) without a manager.
    DWORD GetLanguageIndex() const;
    std::string Translate(const std::string& defaultText, const std::string& section,
                          const std::string& key) const;

    // "hh.mm.ss.mmm" from one hour on (hours not wrapped), else "mm.ss.mmm".
    static std::string FormatElapsedTime(std::uint32_t milliseconds);
    // folder, one separator, name (the platform's separator "/").
    static std::string JoinFolderAndName(const std::string& folder, const std::string& name);

    std::string GetWeekdayName(std::uint32_t day) const; // 0 = Sunday; empty from 7 on
    std::string GetMonthName(std::uint32_t month) const; // 1 = January; empty for 0 and above 12
    // "day-month-year hour:minute:second" (two-digit years: 90..99 are 19xx, the
    // others 20xx) as the long local date of the current language. A text that
    // makes no valid date gives the empty text and *valid = FALSE.
    std::string FormatDateText(const std::string& dateText, BOOL* valid = nullptr) const;
    // The translated "Reference" when both halves of item equal those of the
    // reference item; else value/total as "%4.2f %%"; the empty text when total is 0.
    std::string FormatPercentOrReference(std::uint32_t value, std::int32_t itemLow, std::int32_t itemHigh,
                                         std::uint32_t total, std::int32_t referenceLow,
                                         std::int32_t referenceHigh) const;
    // Sets the 25 lap-marker entries, in table order, to their translated texts.
    void FillLapMarkerTexts(std::unordered_map<BYTE, std::string>& texts) const;
    // The single text of a lap-marker code (its low byte is used).
    std::string GetLapMarkerText(std::int32_t code) const;

    std::string FormatSpeedUnit(std::int32_t unit, std::int32_t unitOnly) const;
    std::string FormatTemperatureUnit(std::int32_t unit) const;
    std::string FormatPressureUnit(std::int32_t unit) const;
    std::string FormatTestFilePath(const std::string& folder, const std::string& name) const;
    std::string FormatDistanceUnit(std::int32_t unit, std::int32_t style) const;
    std::string FormatWheelCircumference(float millimetres, std::int32_t unit, std::int32_t style) const;

private:
    std::string Msg(const char* defaultText, const char* key) const {
        return Translate(defaultText, kSection, key);
    }

    CQirGestioneLingue* m_pLingue;
};

} // namespace trelvo
