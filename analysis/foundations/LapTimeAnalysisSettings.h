#pragma once
// The printout and colour settings of the lap split analysis and its histogram,
// kept in LapTimeAnalysis.ini. One instance, created on first use; getters and
// setters work on memory, and ReleaseInstance (program exit) writes back
// once the settings changed since they were read, so that what another copy
// of the program saved meanwhile in the others stays.
#include "analysis/foundations/TypedIniFile.h"
#include "platform/WinTypes.h"

namespace trelvo {

class CLapTimeAnalysisSettings {
public:
    // Defaults of a missing key.
    static constexpr WORD kDefRowsPerPage = 30;
    static constexpr WORD kDefColsPerPage = 10;
    static constexpr LONG kDefFontHeight = 32;
    static constexpr LONG kDefLogic = 0;
    static constexpr LONG kDefBestLapColor = 0x0000FF;
    static constexpr LONG kDefBestLapBold = 1;
    static constexpr LONG kDefBestSplitColor = 0xFF0000;
    static constexpr LONG kDefBestSplitBold = 1;
    static constexpr LONG kDefBestDoneColor = 0x00FFFF;
    static constexpr LONG kDefStatisticsColor = 0x005000;
    static constexpr LONG kDefIstoBackgroundColor = 0xCFCFCF;
    static constexpr LONG kDefIstoPositiveColor = 0x0000C8;
    static constexpr LONG kDefIstoNegativeColor = 0x00C800;
    static constexpr LONG kDefIstoStatisticsColor = 0xCFCFCF;

    // The instance, created (and read from the file) on first use.
    static CLapTimeAnalysisSettings& Instance();
    static bool HasInstance();
    // Program exit: when the instance exists, writes the settings changed
    // since they were read back in one rewrite of the file, under its change
    // lock, and deletes it. FALSE when they could not be written (none is
    // then, the file named by FilePath stays as it was); TRUE otherwise,
    // and when there was no instance or nothing changed (file untouched).
    static BOOL ReleaseInstance();
    // The path of LapTimeAnalysis.ini in the program folder.
    static std::string FilePath();

    static WORD GetRowsPerPage();
    static WORD GetColsPerPage();
    static LONG GetFontHeight();
    static LONG GetLogic();
    static LONG GetBestLapColor();
    static LONG GetBestLapBold();
    static LONG GetBestSplitColor();
    static LONG GetBestSplitBold();
    static LONG GetBestDoneColor();
    static LONG GetStatisticsColor();
    static LONG GetIstoBackgroundColor();
    static LONG GetIstoPositiveColor();
    static LONG GetIstoNegativeColor();
    static LONG GetIstoStatisticsColor();

    // Setters store the value as given (no range check) and give 1.
    static BOOL SetRowsPerPage(WORD value);
    static BOOL SetColsPerPage(WORD value);
    static BOOL SetFontHeight(LONG value);
    static BOOL SetLogic(LONG value);
    static BOOL SetBestLapColor(LONG value);
    static BOOL SetBestLapBold(LONG value);
    static BOOL SetBestSplitColor(LONG value);
    static BOOL SetBestSplitBold(LONG value);
    static BOOL SetBestDoneColor(LONG value);
    static BOOL SetStatisticsColor(LONG value);
    static BOOL SetIstoBackgroundColor(LONG value);
    static BOOL SetIstoPositiveColor(LONG value);
    static BOOL SetIstoNegativeColor(LONG value);
    static BOOL SetIstoStatisticsColor(LONG value);

    // The settings dialog's Default button.
    static BOOL RestoreDefaults();

    CLapTimeAnalysisSettings(const CLapTimeAnalysisSettings&) = delete;
    CLapTimeAnalysisSettings& operator=(const CLapTimeAnalysisSettings&) = delete;
    ~CLapTimeAnalysisSettings() = default;

private:
    CLapTimeAnalysisSettings();
    void Read();
    BOOL Write() const;

    // The fourteen settings, in the order of the file.
    struct SValues {
        WORD rowsPerPage = kDefRowsPerPage;
        WORD colsPerPage = kDefColsPerPage;
        LONG fontHeight = kDefFontHeight;
        LONG logic = kDefLogic;
        LONG bestLapColor = kDefBestLapColor;
        LONG bestLapBold = kDefBestLapBold;
        LONG bestSplitColor = kDefBestSplitColor;
        LONG bestSplitBold = kDefBestSplitBold;
        LONG bestDoneColor = kDefBestDoneColor;
        LONG statisticsColor = kDefStatisticsColor;
        LONG istoBackgroundColor = kDefIstoBackgroundColor;
        LONG istoPositiveColor = kDefIstoPositiveColor;
        LONG istoNegativeColor = kDefIstoNegativeColor;
        LONG istoStatisticsColor = kDefIstoStatisticsColor;
    };

    CTypedIniFile m_iniFile;
    SValues m_values;
    // As read from the file: only settings changed from these are written back.
    SValues m_read;
};

} // namespace trelvo
