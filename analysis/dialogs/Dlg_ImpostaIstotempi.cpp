/*
 * Edits the lap-time printout and colour settings. The constructor stores the caller's numbers as
 * box texts, two bold flags, the logic choice and eight colours. OnInitDialog hooks each colour
 * swatch to its colour and starts a repeating timer that calls CollectValues, so OK is enabled
 * only while all three number boxes hold whole numbers in range. CollectValues copies every box,
 * check and swatch into the result members that the caller reads after IDOK. Default shows the
 * settings object's defaults without leaving them applied, and OK names the first bad box instead
 * of closing.
 */
#include "analysis/dialogs/Dlg_ImpostaIstotempi.h"

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"

namespace trelvo {

using namespace imposta_istotempi;

namespace {

// One index picks the control here, in SwatchId and in OnInitDialog, and the colour in
// ColorResult, so the order must follow the Swatch enum or a control gets paired with the wrong
// colour.
constexpr int kSwatchIds[] = {IDC_COLOR_BESTLAP,    IDC_COLOR_BESTSPLIT,  IDC_COLOR_THEORETICAL,
                              IDC_COLOR_STATISTICS, IDC_COLOR_HISTO_BACK, IDC_COLOR_HISTO_FORE,
                              IDC_COLOR_HISTO_BEST, IDC_COLOR_HISTO_STAT};

// The three number boxes, their labels and ranges, in the order of the dialog.
struct SPrintoutBox {
    int id;
    // The label whose text names the box when OK refuses it.
    int labelId;
    // Inclusive bounds, checked by PrintoutBoxValue and quoted in the refusal.
    long lo, hi;
};
// Rows, columns, font height: the same order as the texts and values arrays in CollectValues and
// the index it reports as the bad box.
constexpr SPrintoutBox kPrintoutBoxes[] = {{IDC_EDIT_ROWS, IDC_STATIC_ROWS, kMinRows, kMaxRows},
                                       {IDC_EDIT_COLS, IDC_STATIC_COLS, kMinCols, kMaxCols},
                                       {IDC_EDIT_FONT_HEIGHT, IDC_STATIC_FONT, kMinFontHeight, kMaxFontHeight}};

// A whole number typed in the box's range; 0 (which the view reads as "keep
// yours") for anything else.
long PrintoutBoxValue(const std::string& text, const SPrintoutBox& box) {
    // Example: for a box with lo 1 and hi 99, "12" gives 12 while "120" gives 0.
    long long value = 0;
    return platform::ReadTypedWholeNumber(text, value) && value >= box.lo && value <= box.hi
               ? static_cast<long>(value)
               : 0;
}

// The fourteen lap-time analysis settings, to put them back after reading
// the defaults through the settings object.
struct SSettingsSnapshot {
    WORD rows, cols;
    LONG font, logic, bestLapColor, bestLapBold, bestSplitColor, bestSplitBold, bestDone, statistics, back,
        positive, negative, histoStatistics;
    // The brace list fills the fields in declaration order, so each getter must sit in the
    // position of its field.
    static SSettingsSnapshot Take() {
        using S = CLapTimeAnalysisSettings;
        return {S::GetRowsPerPage(),         S::GetColsPerPage(),
                S::GetFontHeight(),          S::GetLogic(),
                S::GetBestLapColor(),        S::GetBestLapBold(),
                S::GetBestSplitColor(),      S::GetBestSplitBold(),
                S::GetBestDoneColor(),       S::GetStatisticsColor(),
                S::GetIstoBackgroundColor(), S::GetIstoPositiveColor(),
                S::GetIstoNegativeColor(),   S::GetIstoStatisticsColor()};
    }
    void Restore() const {
        using S = CLapTimeAnalysisSettings;
        S::SetRowsPerPage(rows);
        S::SetColsPerPage(cols);
        S::SetFontHeight(font);
        S::SetLogic(logic);
        S::SetBestLapColor(bestLapColor);
        S::SetBestLapBold(bestLapBold);
        S::SetBestSplitColor(bestSplitColor);
        S::SetBestSplitBold(bestSplitBold);
        S::SetBestDoneColor(bestDone);
        S::SetStatisticsColor(statistics);
        S::SetIstoBackgroundColor(back);
        S::SetIstoPositiveColor(positive);
        S::SetIstoNegativeColor(negative);
        S::SetIstoStatisticsColor(histoStatistics);
    }
};

} // namespace

// The numbers become box texts with std::to_string, so 40 rows shows as "40". The histogram
// statistics colour comes before the foreground colours in the parameter list, but each one is
// stored by name.
CDlg_ImpostaIstotempi::CDlg_ImpostaIstotempi(int rowsPerPage, int colsPerPage, int logic, int fontHeight,
                                             int bestLapBold, int bestSplitBold, COLORREF bestLapColor,
                                             COLORREF bestSplitColor, COLORREF theoreticalColor,
                                             COLORREF statisticsColor, COLORREF histoBackgroundColor,
                                             COLORREF histoStatisticsColor, COLORREF histoForegroundColor,
                                             COLORREF histoForegroundBestColor, CWnd* parent,
                                             CQirGestioneLingue* languages)
    : CDialog("IDD_DIALOG_IMPOSTA_LAPTIMES", parent), m_strRows(std::to_string(rowsPerPage)),
      m_strCols(std::to_string(colsPerPage)), m_nLogic(logic), m_strFontHeight(std::to_string(fontHeight)),
      m_bBestLapBold(bestLapBold), m_bBestSplitBold(bestSplitBold), m_colBestLap(bestLapColor),
      m_colBestSplit(bestSplitColor), m_colTheoretical(theoreticalColor), m_colStatistics(statisticsColor),
      m_colHistoBackground(histoBackgroundColor), m_colHistoForeground(histoForegroundColor),
      m_colHistoForegroundBest(histoForegroundBestColor), m_colHistoStatistics(histoStatisticsColor),
      m_pLanguages(languages) {
    OnNotification(BN_CLICKED, IDC_BUTTON_DEFAULT, [this] { OnDefault(); });
}

int CDlg_ImpostaIstotempi::SwatchId(Swatch which) {
    return kSwatchIds[which];
}

// Returns a reference, so callers can both read and write the chosen result colour; any value past
// the named cases falls to the histogram statistics colour.
COLORREF& CDlg_ImpostaIstotempi::ColorResult(Swatch which) {
    switch (which) {
    case kBestLap:
        return m_colBestLap;
    case kBestSplit:
        return m_colBestSplit;
    case kTheoretical:
        return m_colTheoretical;
    case kStatistics:
        return m_colStatistics;
    case kHistoBackground:
        return m_colHistoBackground;
    case kHistoForeground:
        return m_colHistoForeground;
    case kHistoForegroundBest:
        return m_colHistoForegroundBest;
    default:
        return m_colHistoStatistics;
    }
}

void CDlg_ImpostaIstotempi::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EDIT_ROWS, m_strRows);
    DDX_Text(pDX, IDC_EDIT_COLS, m_strCols);
    DDX_Text(pDX, IDC_EDIT_FONT_HEIGHT, m_strFontHeight);
    DDX_Check(pDX, IDC_CHECK_BESTLAP_BOLD, m_bBestLapBold);
    DDX_Check(pDX, IDC_CHECK_BESTSPLIT_BOLD, m_bBestSplitBold);
    // The radio group: the index of the checked button.
    auto* differences = GetDlgItemAs<CButton>(IDC_RADIO_DIFFERENCES);
    auto* accumulative = GetDlgItemAs<CButton>(IDC_RADIO_ACCUMULATIVE);
    // Reading: a checked accumulative button gives 1, otherwise a checked differences button gives
    // 0, and neither gives -1. Showing: a logic other than 0 or 1 leaves both buttons unchecked.
    if (pDX->m_bSaveAndValidate) {
        m_nLogic = accumulative && accumulative->GetCheck() == BST_CHECKED
                       ? 1
                       : (differences && differences->GetCheck() == BST_CHECKED ? 0 : -1);
    } else {
        if (differences) differences->SetCheck(m_nLogic == 0 ? BST_CHECKED : BST_UNCHECKED);
        if (accumulative) accumulative->SetCheck(m_nLogic == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL CDlg_ImpostaIstotempi::OnInitDialog() {
    CDialog::OnInitDialog();
    TranslateDialogTexts(m_pLanguages, *this, imposta_istotempi::kSection, "IDD_DIALOG_IMPOSTA_LAPTIMES",
                         static_cast<LONG>(imposta_istotempi::IDD));
    SetJapaneseFont(m_pLanguages, m_font, *this, {IDC_EDIT_ROWS, IDC_EDIT_COLS, IDC_EDIT_FONT_HEIGHT});
    SetTimer(imposta_istotempi::kTimer, imposta_istotempi::kTimerMs);
    for (int i = 0; i < kSwatchCount; ++i)
        m_swatches[i].SubclassDlgItem(kSwatchIds[i], ColorResult(static_cast<Swatch>(i)), this);
    return TRUE;
}

// Every result member is written even when a box is bad, with 0 for that box. badBox gets only the
// first bad index: rows fine, columns "abc" and an empty font box give 1.
bool CDlg_ImpostaIstotempi::CollectValues(int* badBox) {
    UpdateData(TRUE);
    const std::string* texts[] = {&m_strRows, &m_strCols, &m_strFontHeight};
    long values[3] = {0, 0, 0};
    bool ok = true;
    for (std::size_t i = 0; i < 3; ++i) {
        values[i] = PrintoutBoxValue(*texts[i], kPrintoutBoxes[i]);
        if (values[i] == 0 && ok) {
            ok = false;
            if (badBox) *badBox = static_cast<int>(i);
        }
    }
    m_nRowsPerPage = static_cast<WORD>(values[0]);
    m_nColsPerPage = static_cast<WORD>(values[1]);
    m_nFontHeight = static_cast<LONG>(values[2]);
    m_bResBestLapBold = m_bBestLapBold;
    m_bResBestSplitBold = m_bBestSplitBold;
    for (int i = 0; i < kSwatchCount; ++i)
        ColorResult(static_cast<Swatch>(i)) = m_swatches[i].GetColor();
    return ok;
}

void CDlg_ImpostaIstotempi::OnTimer(UINT_PTR id) {
    if (id != imposta_istotempi::kTimer) return;
    KillTimer(imposta_istotempi::kTimer);
    // Each tick also refreshes all result members, so they follow the dialog while it is open.
    const bool ok = CollectValues();
    if (CWnd* okButton = GetDlgItem(IDOK)) okButton->EnableWindow(ok ? TRUE : FALSE);
    SetTimer(imposta_istotempi::kTimer, imposta_istotempi::kTimerMs);
}

void CDlg_ImpostaIstotempi::OnDefault() {
    // The default values come from the settings object's own reset; the
    // object gets its values back at once, so Cancel leaves it as it was.
    using S = CLapTimeAnalysisSettings;
    // The order Take, RestoreDefaults, Take, Restore matters: the first snapshot must come before
    // the reset or the stored settings would be lost, and the defaults must be read before they
    // are overwritten.
    const SSettingsSnapshot before = SSettingsSnapshot::Take();
    S::RestoreDefaults();
    const SSettingsSnapshot defaults = SSettingsSnapshot::Take();
    before.Restore();

    m_strRows = std::to_string(defaults.rows);
    m_strCols = std::to_string(defaults.cols);
    m_strFontHeight = std::to_string(defaults.font);
    m_nLogic = static_cast<int>(defaults.logic);
    m_bBestLapBold = static_cast<int>(defaults.bestLapBold);
    m_bBestSplitBold = static_cast<int>(defaults.bestSplitBold);
    m_colBestLap = static_cast<COLORREF>(defaults.bestLapColor);
    m_colBestSplit = static_cast<COLORREF>(defaults.bestSplitColor);
    // Snapshot fields map by meaning: bestDone becomes the theoretical colour, and positive and
    // negative become the two histogram foreground colours.
    m_colTheoretical = static_cast<COLORREF>(defaults.bestDone);
    m_colStatistics = static_cast<COLORREF>(defaults.statistics);
    m_colHistoBackground = static_cast<COLORREF>(defaults.back);
    m_colHistoForeground = static_cast<COLORREF>(defaults.positive);
    m_colHistoForegroundBest = static_cast<COLORREF>(defaults.negative);
    m_colHistoStatistics = static_cast<COLORREF>(defaults.histoStatistics);
    ShowValues();
}

void CDlg_ImpostaIstotempi::ShowValues() {
    UpdateData(FALSE);
    // The swatches are outside DoDataExchange, so they are recoloured from the colour members by
    // hand.
    for (int i = 0; i < kSwatchCount; ++i)
        m_swatches[i].SetColor(ColorResult(static_cast<Swatch>(i)));
}

void CDlg_ImpostaIstotempi::OnOK() {
    // CollectValues sets this whenever it returns false, so the index is valid in the branch
    // below.
    int bad = -1;
    if (!CollectValues(&bad)) {
        // Never a 0 the view would read as "keep yours": the box is named and
        // nothing is returned.
        const SPrintoutBox& box = kPrintoutBoxes[bad];
        const std::string text = GetDlgItemText(box.id);
        CDialogTexts::RefuseBox(*this, box.id,
                                CDialogTexts::NumberRefusal(m_pLanguages, CDialogTexts::ControlName(*this, box.labelId),
                                                            text, true, box.lo, box.hi));
        return;
    }
    // The values were already collected by the check above, so the result members stay as the
    // caller will read them after IDOK.
    KillTimer(imposta_istotempi::kTimer);
    EndDialog(IDOK);
}

} // namespace trelvo
