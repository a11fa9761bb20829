/*
 * Keeps the lap-time analysis settings as a single instance that is created on first use, reads
 * every key from its ini file when created, and writes back only the changed keys when released.
 * m_values holds what the getters and setters use, and m_read is a copy taken at read time for
 * Write to compare against. Every static accessor goes through Instance(), so the first call of
 * any of them reads the file, and a call after ReleaseInstance creates and reads a fresh instance.
 */
#include "analysis/foundations/LapTimeAnalysisSettings.h"

#include <memory>
#include <vector>

namespace trelvo {

namespace {

constexpr const char* kPrintouts = "Printouts";
constexpr const char* kLogicSection = "Logic";
constexpr const char* kFormat = "Format";
// Colour keys: the full signed range except its lowest value.
constexpr LONG kColorMin = -2147483647;
constexpr LONG kColorMax = 2147483647;

// A function-local static, so the slot exists on first use; it owns the instance until
// ReleaseInstance resets it.
std::unique_ptr<CLapTimeAnalysisSettings>& Holder() {
    static std::unique_ptr<CLapTimeAnalysisSettings> instance;
    return instance;
}

} // namespace

// Because the constructor reads, m_values and m_read are both filled before Instance returns.
CLapTimeAnalysisSettings::CLapTimeAnalysisSettings() : m_iniFile(CTypedIniFile::kLapTimeAnalysisFile) {
    Read();
}

CLapTimeAnalysisSettings& CLapTimeAnalysisSettings::Instance() {
    auto& holder = Holder();
    if (!holder) holder.reset(new CLapTimeAnalysisSettings());
    return *holder;
}

bool CLapTimeAnalysisSettings::HasInstance() {
    return Holder() != nullptr;
}

// Writes before destroying, so values changed through the setters reach the file; the result is
// Write's, or TRUE when no instance was created.
BOOL CLapTimeAnalysisSettings::ReleaseInstance() {
    auto& holder = Holder();
    if (!holder) return TRUE; // never used: the file stays untouched
    const BOOL written = holder->Write();
    holder.reset();
    return written;
}

// Uses a temporary file object, so the path is available without creating the instance or reading
// the settings.
std::string CLapTimeAnalysisSettings::FilePath() {
    return CTypedIniFile(CTypedIniFile::kLapTimeAnalysisFile).GetFileName();
}

void CLapTimeAnalysisSettings::Read() {
    const CTypedIniFile& f = m_iniFile;
    SValues& v = m_values;
    // Each value is read with its default and its allowed range, e.g. rows_per_page within 4 to
    // 200 and logic within 0 to 1.
    v.rowsPerPage = f.ReadU16(kPrintouts, "rows_per_page", kDefRowsPerPage, 4, 200);
    v.colsPerPage = f.ReadU16(kPrintouts, "cols_per_page", kDefColsPerPage, 2, 50);
    v.fontHeight = f.ReadI32(kPrintouts, "font_height", kDefFontHeight, 10, 100);
    v.logic = f.ReadI32(kLogicSection, "logic", kDefLogic, 0, 1);
    v.bestLapColor = f.ReadI32(kFormat, "bestlap_color", kDefBestLapColor, kColorMin, kColorMax);
    v.bestLapBold = f.ReadI32(kFormat, "bestlap_bold", kDefBestLapBold, 0, 1);
    v.bestSplitColor = f.ReadI32(kFormat, "bestsplit_color", kDefBestSplitColor, kColorMin, kColorMax);
    v.bestSplitBold = f.ReadI32(kFormat, "bestsplit_bold", kDefBestSplitBold, 0, 1);
    v.bestDoneColor = f.ReadI32(kFormat, "bestdone_color", kDefBestDoneColor, kColorMin, kColorMax);
    v.statisticsColor = f.ReadI32(kFormat, "statistics_color", kDefStatisticsColor, kColorMin, kColorMax);
    v.istoBackgroundColor =
        f.ReadI32(kFormat, "isto_backgnd_color", kDefIstoBackgroundColor, kColorMin, kColorMax);
    v.istoPositiveColor =
        f.ReadI32(kFormat, "isto_foregnd_pos_color", kDefIstoPositiveColor, kColorMin, kColorMax);
    v.istoNegativeColor =
        f.ReadI32(kFormat, "isto_foregnd_neg_color", kDefIstoNegativeColor, kColorMin, kColorMax);
    v.istoStatisticsColor =
        f.ReadI32(kFormat, "isto_statist_color", kDefIstoStatisticsColor, kColorMin, kColorMax);
    // This snapshot lets Write tell which values were changed since this read.
    m_read = v;
}

BOOL CLapTimeAnalysisSettings::Write() const {
    // The settings changed since they were read, in one rewrite of the file
    // in the order they are read: all written, or none, the file left as it
    // was. Those unchanged stay as the file holds them, another copy's
    // change among them.
    using F = CTypedIniFile;
    const SValues& v = m_values;
    const SValues& r = m_read;
    std::vector<platform::ProfileChange> changes;
    // E.g. if font_height was read as 32 and set to 40, one I32 change is added for
    // Printouts/font_height; if it is set back to 32, none is added.
    const auto u16 = [&](const char* section, const char* key, WORD value, WORD read) {
        if (value != read) changes.push_back(F::U16Change(section, key, value));
    };
    const auto i32 = [&](const char* section, const char* key, LONG value, LONG read) {
        if (value != read) changes.push_back(F::I32Change(section, key, value));
    };
    u16(kPrintouts, "rows_per_page", v.rowsPerPage, r.rowsPerPage);
    u16(kPrintouts, "cols_per_page", v.colsPerPage, r.colsPerPage);
    i32(kPrintouts, "font_height", v.fontHeight, r.fontHeight);
    i32(kLogicSection, "logic", v.logic, r.logic);
    i32(kFormat, "bestlap_color", v.bestLapColor, r.bestLapColor);
    i32(kFormat, "bestlap_bold", v.bestLapBold, r.bestLapBold);
    i32(kFormat, "bestsplit_color", v.bestSplitColor, r.bestSplitColor);
    i32(kFormat, "bestsplit_bold", v.bestSplitBold, r.bestSplitBold);
    i32(kFormat, "bestdone_color", v.bestDoneColor, r.bestDoneColor);
    i32(kFormat, "statistics_color", v.statisticsColor, r.statisticsColor);
    i32(kFormat, "isto_backgnd_color", v.istoBackgroundColor, r.istoBackgroundColor);
    i32(kFormat, "isto_foregnd_pos_color", v.istoPositiveColor, r.istoPositiveColor);
    i32(kFormat, "isto_foregnd_neg_color", v.istoNegativeColor, r.istoNegativeColor);
    i32(kFormat, "isto_statist_color", v.istoStatisticsColor, r.istoStatisticsColor);
    // With no changes, the file is not touched at all and the result is TRUE.
    if (changes.empty()) return TRUE;
    return m_iniFile.WriteChanges(changes);
}

// Each getter and setter reaches the instance through Instance(); setters store the value as
// given, with no range check, and always return TRUE.
#define TRELVO_LTA_ACCESSORS(Name, Type, member)                                                             \
    Type CLapTimeAnalysisSettings::Get##Name() {                                                             \
        return Instance().m_values.member;                                                                   \
    }                                                                                                        \
    BOOL CLapTimeAnalysisSettings::Set##Name(Type value) {                                                   \
        Instance().m_values.member = value;                                                                  \
        return TRUE;                                                                                         \
    }

TRELVO_LTA_ACCESSORS(RowsPerPage, WORD, rowsPerPage)
TRELVO_LTA_ACCESSORS(ColsPerPage, WORD, colsPerPage)
TRELVO_LTA_ACCESSORS(FontHeight, LONG, fontHeight)
TRELVO_LTA_ACCESSORS(Logic, LONG, logic)
TRELVO_LTA_ACCESSORS(BestLapColor, LONG, bestLapColor)
TRELVO_LTA_ACCESSORS(BestLapBold, LONG, bestLapBold)
TRELVO_LTA_ACCESSORS(BestSplitColor, LONG, bestSplitColor)
TRELVO_LTA_ACCESSORS(BestSplitBold, LONG, bestSplitBold)
TRELVO_LTA_ACCESSORS(BestDoneColor, LONG, bestDoneColor)
TRELVO_LTA_ACCESSORS(StatisticsColor, LONG, statisticsColor)
TRELVO_LTA_ACCESSORS(IstoBackgroundColor, LONG, istoBackgroundColor)
TRELVO_LTA_ACCESSORS(IstoPositiveColor, LONG, istoPositiveColor)
TRELVO_LTA_ACCESSORS(IstoNegativeColor, LONG, istoNegativeColor)
TRELVO_LTA_ACCESSORS(IstoStatisticsColor, LONG, istoStatisticsColor)

#undef TRELVO_LTA_ACCESSORS

BOOL CLapTimeAnalysisSettings::RestoreDefaults() {
    // In ok = Set(...) && ok the setter comes first, so every setter still runs after a failure;
    // values change only in memory until ReleaseInstance calls Write.
    BOOL ok = TRUE;
    ok = SetRowsPerPage(30) && ok;
    ok = SetColsPerPage(10) && ok;
    ok = SetFontHeight(32) && ok;
    ok = SetLogic(0) && ok;
    ok = SetBestLapBold(1) && ok;
    ok = SetBestSplitBold(1) && ok;
    ok = SetBestLapColor(0x0000FF) && ok;
    ok = SetBestSplitColor(0xFF0000) && ok;
    ok = SetBestDoneColor(0x00FFFF) && ok;
    ok = SetStatisticsColor(0x3962C1) && ok;
    ok = SetIstoBackgroundColor(0xCFCFCF) && ok;
    ok = SetIstoPositiveColor(0x0000C8) && ok;
    ok = SetIstoNegativeColor(0x00C800) && ok;
    ok = SetIstoStatisticsColor(0x40AEFF) && ok;
    return ok;
}

} // namespace trelvo
