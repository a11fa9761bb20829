#pragma once
// The split view settings (dialog 180) of the lap split analysis view:
// printout layout (rows and columns per page, font height), the split logic
// and the colours and bold flags of the table and of the lap-time histogram.
// The view builds it with its current settings, runs it and, after IDOK,
// stores the results. Default shows the default settings in the dialog; like
// every other change it takes effect only through OK.
#include <array>
#include <string>

#include "analysis/controls/WndChooseColor.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

class CQirGestioneLingue;

namespace imposta_istotempi {
inline constexpr UINT IDD = 180;
inline constexpr int IDC_EDIT_ROWS = 1671;
inline constexpr int IDC_EDIT_COLS = 1672;
inline constexpr int IDC_EDIT_FONT_HEIGHT = 1225;
inline constexpr int IDC_RADIO_DIFFERENCES = 1673;
inline constexpr int IDC_RADIO_ACCUMULATIVE = 1674;
inline constexpr int IDC_CHECK_BESTLAP_BOLD = 1704;
inline constexpr int IDC_CHECK_BESTSPLIT_BOLD = 1706;
inline constexpr int IDC_COLOR_BESTLAP = 1703;
inline constexpr int IDC_COLOR_BESTSPLIT = 1705;
inline constexpr int IDC_COLOR_THEORETICAL = 1707;
inline constexpr int IDC_COLOR_STATISTICS = 1708;
inline constexpr int IDC_COLOR_HISTO_BACK = 1713;
inline constexpr int IDC_COLOR_HISTO_FORE = 1714;
inline constexpr int IDC_COLOR_HISTO_BEST = 1715;
inline constexpr int IDC_COLOR_HISTO_STAT = 1716;
inline constexpr int IDC_BUTTON_DEFAULT = 1250;
inline constexpr UINT kTimer = 1;
inline constexpr UINT kTimerMs = 200;
inline constexpr int IDC_STATIC_ROWS = 1669;
inline constexpr int IDC_STATIC_COLS = 1670;
inline constexpr int IDC_STATIC_FONT = 1676;
// The ranges the settings file holds rows, columns and font height to.
inline constexpr int kMinRows = 4, kMaxRows = 200;
inline constexpr int kMinCols = 2, kMaxCols = 50;
inline constexpr int kMinFontHeight = 10, kMaxFontHeight = 100;
inline constexpr const char* kSection = "DIALOG_SET_VIEW_LAPTIMES";
} // namespace imposta_istotempi

class CDlg_ImpostaIstotempi : public CDialog {
public:
    // The eight swatches in the order of their members.
    enum Swatch {
        kBestLap,
        kBestSplit,
        kTheoretical,
        kStatistics,
        kHistoBackground,
        kHistoForeground,
        kHistoForegroundBest,
        kHistoStatistics,
        kSwatchCount
    };

    CDlg_ImpostaIstotempi(int rowsPerPage, int colsPerPage, int logic, int fontHeight, int bestLapBold,
                          int bestSplitBold, COLORREF bestLapColor, COLORREF bestSplitColor,
                          COLORREF theoreticalColor, COLORREF statisticsColor, COLORREF histoBackgroundColor,
                          COLORREF histoStatisticsColor, COLORREF histoForegroundColor,
                          COLORREF histoForegroundBestColor, CWnd* parent = nullptr,
                          CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnTimer(UINT_PTR id) override;

    // Reads the controls into the members and the results: true when the
    // three numbers are whole numbers in their ranges; otherwise false with
    // the first box that is not in badBox (when given).
    bool CollectValues(int* badBox = nullptr);
    // Shows the default settings (the settings object itself is left as it is).
    void OnDefault();
    CWndChooseColor& SwatchAt(Swatch which) { return m_swatches[which]; }
    static int SwatchId(Swatch which);

    // Members exchanged with the controls.
    std::string m_strRows;
    std::string m_strCols;
    int m_nLogic = 0; // 0 differences, 1 accumulative
    std::string m_strFontHeight;
    int m_bBestLapBold = 0;
    int m_bBestSplitBold = 0;

    // Results, valid after IDOK.
    WORD m_nRowsPerPage = 0;
    WORD m_nColsPerPage = 0;
    LONG m_nFontHeight = 0;
    COLORREF m_colBestLap = 0;
    int m_bResBestLapBold = 0;
    COLORREF m_colBestSplit = 0;
    int m_bResBestSplitBold = 0;
    COLORREF m_colTheoretical = 0;
    COLORREF m_colStatistics = 0;
    COLORREF m_colHistoBackground = 0;
    COLORREF m_colHistoForeground = 0;
    COLORREF m_colHistoForegroundBest = 0;
    COLORREF m_colHistoStatistics = 0;

private:
    COLORREF& ColorResult(Swatch which);
    void ShowValues();

    std::array<CWndChooseColor, kSwatchCount> m_swatches;
    CQirGestioneLingue* m_pLanguages = nullptr;
    CFont m_font;
};

} // namespace trelvo
