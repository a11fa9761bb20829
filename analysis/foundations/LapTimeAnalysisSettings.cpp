#include "analysis/foundations/LapTimeAnalysisSettings.h"

#include <memory>

namespace trelvo {

namespace {

constexpr const char* kPrintouts = "Printouts";
constexpr const char* kLogicSection = "Logic";
constexpr const char* kFormat = "Format";
// Colour keys: the full signed range except its lowest value.
constexpr LONG kColorMin = -2147483647;
constexpr LONG kColorMax = 2147483647;

std::unique_ptr<CLapTimeAnalysisSettings>& Holder() {
    static std::unique_ptr<CLapTimeAnalysisSettings> instance;
    return instance;
}

} // namespace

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

BOOL CLapTimeAnalysisSettings::ReleaseInstance() {
    auto& holder = Holder();
    if (!holder) return TRUE; // never used: the file stays untouched
    const BOOL written = holder->Write();
    holder.reset();
    return written;
}

std::string CLapTimeAnalysisSettings::FilePath() {
    return CTypedIniFile(CTypedIniFile::kLapTimeAnalysisFile).GetFileName();
}

void CLapTimeAnalysisSettings::Read() {
    const CTypedIniFile& f = m_iniFile;
    m_rowsPerPage = f.ReadU16(kPrintouts, "rows_per_page", kDefRowsPerPage, 4, 200);
    m_colsPerPage = f.ReadU16(kPrintouts, "cols_per_page", kDefColsPerPage, 2, 50);
    m_fontHeight = f.ReadI32(kPrintouts, "font_height", kDefFontHeight, 10, 100);
    m_logic = f.ReadI32(kLogicSection, "logic", kDefLogic, 0, 1);
    m_bestLapColor = f.ReadI32(kFormat, "bestlap_color", kDefBestLapColor, kColorMin, kColorMax);
    m_bestLapBold = f.ReadI32(kFormat, "bestlap_bold", kDefBestLapBold, 0, 1);
    m_bestSplitColor = f.ReadI32(kFormat, "bestsplit_color", kDefBestSplitColor, kColorMin, kColorMax);
    m_bestSplitBold = f.ReadI32(kFormat, "bestsplit_bold", kDefBestSplitBold, 0, 1);
    m_bestDoneColor = f.ReadI32(kFormat, "bestdone_color", kDefBestDoneColor, kColorMin, kColorMax);
    m_statisticsColor = f.ReadI32(kFormat, "statistics_color", kDefStatisticsColor, kColorMin, kColorMax);
    m_istoBackgroundColor =
        f.ReadI32(kFormat, "isto_backgnd_color", kDefIstoBackgroundColor, kColorMin, kColorMax);
    m_istoPositiveColor =
        f.ReadI32(kFormat, "isto_foregnd_pos_color", kDefIstoPositiveColor, kColorMin, kColorMax);
    m_istoNegativeColor =
        f.ReadI32(kFormat, "isto_foregnd_neg_color", kDefIstoNegativeColor, kColorMin, kColorMax);
    m_istoStatisticsColor =
        f.ReadI32(kFormat, "isto_statist_color", kDefIstoStatisticsColor, kColorMin, kColorMax);
}

BOOL CLapTimeAnalysisSettings::Write() const {
    // All fourteen in one rewrite of the file, in the order they are read:
    // all written, or none, the file left as it was.
    using F = CTypedIniFile;
    return m_iniFile.WriteChanges({
        F::U16Change(kPrintouts, "rows_per_page", m_rowsPerPage),
        F::U16Change(kPrintouts, "cols_per_page", m_colsPerPage),
        F::I32Change(kPrintouts, "font_height", m_fontHeight),
        F::I32Change(kLogicSection, "logic", m_logic),
        F::I32Change(kFormat, "bestlap_color", m_bestLapColor),
        F::I32Change(kFormat, "bestlap_bold", m_bestLapBold),
        F::I32Change(kFormat, "bestsplit_color", m_bestSplitColor),
        F::I32Change(kFormat, "bestsplit_bold", m_bestSplitBold),
        F::I32Change(kFormat, "bestdone_color", m_bestDoneColor),
        F::I32Change(kFormat, "statistics_color", m_statisticsColor),
        F::I32Change(kFormat, "isto_backgnd_color", m_istoBackgroundColor),
        F::I32Change(kFormat, "isto_foregnd_pos_color", m_istoPositiveColor),
        F::I32Change(kFormat, "isto_foregnd_neg_color", m_istoNegativeColor),
        F::I32Change(kFormat, "isto_statist_color", m_istoStatisticsColor),
    });
}

#define TRELVO_LTA_ACCESSORS(Name, Type, member)                                                             \
    Type CLapTimeAnalysisSettings::Get##Name() {                                                             \
        return Instance().member;                                                                            \
    }                                                                                                        \
    BOOL CLapTimeAnalysisSettings::Set##Name(Type value) {                                                   \
        Instance().member = value;                                                                           \
        return TRUE;                                                                                         \
    }

TRELVO_LTA_ACCESSORS(RowsPerPage, WORD, m_rowsPerPage)
TRELVO_LTA_ACCESSORS(ColsPerPage, WORD, m_colsPerPage)
TRELVO_LTA_ACCESSORS(FontHeight, LONG, m_fontHeight)
TRELVO_LTA_ACCESSORS(Logic, LONG, m_logic)
TRELVO_LTA_ACCESSORS(BestLapColor, LONG, m_bestLapColor)
TRELVO_LTA_ACCESSORS(BestLapBold, LONG, m_bestLapBold)
TRELVO_LTA_ACCESSORS(BestSplitColor, LONG, m_bestSplitColor)
TRELVO_LTA_ACCESSORS(BestSplitBold, LONG, m_bestSplitBold)
TRELVO_LTA_ACCESSORS(BestDoneColor, LONG, m_bestDoneColor)
TRELVO_LTA_ACCESSORS(StatisticsColor, LONG, m_statisticsColor)
TRELVO_LTA_ACCESSORS(IstoBackgroundColor, LONG, m_istoBackgroundColor)
TRELVO_LTA_ACCESSORS(IstoPositiveColor, LONG, m_istoPositiveColor)
TRELVO_LTA_ACCESSORS(IstoNegativeColor, LONG, m_istoNegativeColor)
TRELVO_LTA_ACCESSORS(IstoStatisticsColor, LONG, m_istoStatisticsColor)

#undef TRELVO_LTA_ACCESSORS

BOOL CLapTimeAnalysisSettings::RestoreDefaults() {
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
