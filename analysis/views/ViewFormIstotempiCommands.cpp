// The Lap split analysis view's commands: tabs, clicks on the table, the
// histogram columns, the lap settings, the split view settings, the lap
// enable dialog, printing and the export.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "analysis/controls/XListCtrl.h"
#include "analysis/dialogs/DialogTexts.h"
#include "analysis/dialogs/Dlg_EnableDisableLaps.h"
#include "analysis/dialogs/Dlg_ImpostaIstotempi.h"
#include "analysis/dialogs/Dlg_LapSettings.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/shell/XTabCtrlLapTabs.h"
#include "analysis/views/QirGestionePrintout.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/windows/Seams.h"

namespace trelvo {

namespace {


// A cell text that reads as a number ("%f"), as the table writes them: with
// the decimal separator of the language it was written in, a comma or a point
// (the table holds no other commas).
bool ReadsAsNumber(std::string text, float* value) {
    // The table writes numbers with the decimal separator of its language. Turning commas into
    // points lets "%f" read both forms, so "1,250" reads as 1.25. Text after the number is
    // ignored: "12.500 [s]" reads as 12.5. A cell with no leading number, such as a heading, gives
    // false.
    std::replace(text.begin(), text.end(), ',', '.');
    return std::sscanf(text.c_str(), "%f", value) == 1;
}

} // namespace

// --- Tabs and runs.

void CViewFormIstotempi::OnTabChanged() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    CXTabCtrlLapTabs tabs(m_tabs);
    int slot = -1, runId = -1;
    // The selected tab, counted after the m_nTabOffset leading tabs, is mapped to a slot and run
    // id. A slot outside 0..kSlots-1 means the compare tab was chosen, which the code below
    // handles.
    doc->GetSelectedLapTab(tabs, &slot, &runId, m_nTabOffset);
    // This index is relative to the first run tab. With an offset of 1, selection 3 gives tab 2.
    const int tab = m_tabs.GetCurSel() - m_nTabOffset;
    if (slot >= 0 && slot < CTrelvoDocSlots::kSlots) {
        int runIndex = -1;
        // The document takes both the run id and that run's index within the slot's runs, so the
        // id is looked up here.
        doc->Slot(slot).FindRunIndex(static_cast<SHORT>(runId), &runIndex);
        doc->SetCurrentLap(slot, runIndex, runId, tab);
        return;
    }
    // The compare tab: a compare pair is found when the document has none.
    if (doc->m_nCompareSlotA < 0 || doc->m_nCompareRunA < 0 || doc->m_nCompareSlotB < 0 ||
        doc->m_nCompareRunB < 0) {
        // The compare pair is the first two shown runs in slot order, then run order. If slot 0
        // shows runs 2 and 5, the pair is (0,2) and (0,5). With fewer than two shown runs, no pair
        // is set.
        std::vector<std::pair<int, int>> shown;
        for (int s = 0; s < CTrelvoDocSlots::kSlots && shown.size() < 2; ++s)
            for (int r : ShownRuns(s))
                if (shown.size() < 2) shown.push_back({s, r});
        if (shown.size() == 2) doc->SetCompareLaps(shown[0].first, shown[0].second, shown[1].first, shown[1].second);
    }
    // A slot and run of -1 make the compare tab current.
    doc->SetCurrentLap(-1, -1, -1, tab);
}

void CViewFormIstotempi::OnCloseTab(int tab) {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    CXTabCtrlLapTabs tabs(m_tabs);
    // The raw tab index and the offset go to the document together, so the leading compare tab is
    // not taken for a run.
    doc->UnloadRunOfTab(tabs, tab, m_nTabOffset);
}

void CViewFormIstotempi::OnUnload() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc || !IsSingleRunCommandEnabled()) return;
    // This runs only after the single-run check, so m_nCurrentSlot is a valid slot index here.
    doc->UnloadRun(static_cast<UINT>(doc->m_nCurrentSlot), static_cast<int>(doc->m_nCurrentRunId));
}

BOOL CViewFormIstotempi::IsSingleRunCommandEnabled() {
    CTrelvoDocSlots* doc = Doc();
    // Only the slot is checked here. OnEnableLaps also needs a current run index and checks that
    // itself.
    return doc && doc->m_nCurrentSlot >= 0 && doc->m_nCurrentSlot < CTrelvoDocSlots::kSlots ? TRUE : FALSE;
}

// --- Clicks on the table.

void CViewFormIstotempi::OnTableClick(CPoint point) {
    if (m_list.GetItemCount() == 0) return;
    int column = -1;
    // HitTest fills in the column. A negative row or column means the point lies outside every
    // cell.
    const int row = m_list.HitTest(point, &column);
    if (row < 0 || column < 0) return;
    // Row 0 is the heading row. Its split columns carry the histogram buttons.
    if (row == 0) {
        // A "histo" heading button, which the list has just toggled.
        if (column >= kFirstSplitColumn && m_list.GetCheckbox(0, column) >= 0) {
            SetHistogramColumn(column, m_list.GetCheckbox(0, column) == 1);
            // The column width has just changed, so the column texts are fitted again.
            m_list.FitColumnsToTexts();
        }
        return;
    }
    // Only the column 2 button opens a lap's settings. Every other cell is ignored.
    if (column != 2 || m_list.GetCheckbox(row, 2) < 0) return;
    const tagSPLIT_ROW key = GetRowKey(row);
    CTrelvoDocSlots* doc = Doc();
    // The lap row must carry a lap-time bar in column 3, and a single run must be current. The
    // dialog is not opened here: OnTimer opens it kLapSettingsTimerMs later, using the pending
    // file and lap stored here.
    if (key.kind == tagSPLIT_ROW::kLap && m_list.GetProgress(row, 3) && doc && doc->m_nCurrentSlot >= 0) {
        m_nPendingFile = static_cast<WORD>(key.slot);
        m_nPendingLap = static_cast<WORD>(key.lap);
        SetTimer(kLapSettingsTimer, kLapSettingsTimerMs);
    }
    // The button pops up again.
    m_list.SetCheckbox(row, 2, 0, TRUE, TRUE);
}

void CViewFormIstotempi::SetHistogramColumn(int column, bool on) {
    if (column < kFirstSplitColumn || column >= m_list.GetColumnCount()) return;
    const int rows = m_list.GetItemCount();
    if (on) {
        m_list.SetColumnWidth(column, kHistoColumnWidth);
        // These starting values are replaced by any non-negative cell value. If maximum is still
        // negative afterwards, the column holds no value.
        float maximum = -1.0f, minimum = 1e14f;
        for (int row = 0; row < rows; ++row) {
            float v = 0;
            if (ReadsAsNumber(m_list.GetItemText(row, column), &v) && v >= 0) {
                maximum = std::max(maximum, v);
                minimum = std::min(minimum, v);
            }
        }
        if (maximum < 0) return; // no value to show
        // The range is widened by 10% of the span on each side. Values 40 and 42 give a span of 2
        // and a range of 39.8..42.2, so the 40 bar is at 8%. All values at 30 give 29.7..30.3 and
        // 50% bars. All values at 0 give -0.1..0.1.
        float span = maximum - minimum;
        if (span == 0) span = maximum * 0.1f;
        if (span == 0) span = 1.0f; // all values 0: the bars still have a scale
        maximum += span * 0.1f;
        minimum -= span * 0.1f;
        for (int row = 0; row < rows; ++row) {
            float v = 0;
            if (!ReadsAsNumber(m_list.GetItemText(row, column), &v) || v < 0) continue;
            // A cell stays marked as best whether it is shown as red text in the best-split colour
            // or already as a positive bar. This keeps the mark across repeated switches.
            const bool best = m_list.GetCellTextColor(row, column) == m_crBestSplit ||
                              m_list.GetProgressColor(row, column) == m_crHistoPositive;
            const std::string text = platform::FormatTypedNumber("%.3f", static_cast<double>(v));
            m_list.SetProgress(row, column, TRUE, text, best ? m_crHistoPositive : m_crHistoNegative,
                               m_crHistoBackground, static_cast<COLORREF>(-1));
            // The percentage is truncated toward zero. For example, 8.33 becomes 8.
            m_list.SetProgressPercent(row, column, static_cast<int>((v - minimum) * 100 / (maximum - minimum)));
        }
        return;
    }
    m_list.SetColumnWidth(column, kSplitColumnWidth);
    CTrelvoDocSlots* doc = Doc();
    for (int row = 0; row < rows; ++row) {
        // Both colours are read before ClearProgress removes the bar. The best mark is taken from
        // them.
        const COLORREF bar = m_list.GetProgressColor(row, column);
        const COLORREF textColor = m_list.GetCellTextColor(row, column);
        m_list.ClearProgress(row, column);
        float v = 0;
        // Cells that do not read as a number keep only the cleared cell.
        if (!ReadsAsNumber(m_list.GetItemText(row, column), &v)) continue;
        const tagSPLIT_ROW key = GetRowKey(row);
        COLORREF background = kColorWhite;
        // Rolling rows, and lap rows whose lap is the run's rolling-best lap for this split, get
        // the best-done background. The split index is the column minus kFirstSplitColumn.
        if (key.kind == tagSPLIT_ROW::kRolling) {
            background = m_crBestDone;
        } else if (key.kind == tagSPLIT_ROW::kLap && doc && IsLoaded(key.slot) &&
                   doc->Slot(key.slot).GetRollingBestSplitLap(static_cast<WORD>(key.run), column - kFirstSplitColumn) ==
                       key.lap) {
            background = m_crBestDone;
        }
        if (v < 0) continue;
        // For example, 12.5 becomes "12.500 [s]". ReadsAsNumber still reads this form, so
        // switching back to bars works.
        const std::string text = platform::FormatTypedNumber("%.3f", static_cast<double>(v)) + " [s]";
        const bool best = textColor == m_crBestSplit || (bar == m_crHistoPositive);
        m_list.SetItemText(row, column, text.c_str(), best ? m_crBestSplit : kColorBlack, background);
    }
}

// --- Lap settings, split settings, lap enabling.

void CViewFormIstotempi::OnTimer(UINT_PTR id) {
    if (id == kLapSettingsTimer) {
        // The timer is killed first so that it fires only once per click.
        KillTimer(kLapSettingsTimer);
        CTrelvoDocSlots* doc = Doc();
        // A value of 255 means no lap is pending.
        const int slot = m_nPendingFile, lap = m_nPendingLap;
        // The slot and lap are checked again, because the run may have been unloaded or changed
        // since the click.
        if (doc && slot != 255 && lap != 255 && IsLoaded(slot) &&
            static_cast<std::size_t>(lap) < doc->Slot(slot).GetRunData().laps.size()) {
            CTrelvoAppCore* app = Services().app;
            CDlg_LapSettings dialog(&doc->Slot(slot), static_cast<WORD>(slot), static_cast<WORD>(lap),
                                    static_cast<int>(m_nLogic), this, app ? &app->m_languages : nullptr);
            // The table is rebuilt only when the dialog is confirmed.
            if (dialog.DoModal() == IDOK) RefreshTable();
        }
    }
    // Other timer ids, and this one, also go to the base class.
    CFormView::OnTimer(id);
}

void CViewFormIstotempi::OnSplitSettings() {
    CTrelvoAppCore* app = Services().app;
    CDlg_ImpostaIstotempi dialog(m_nRowsPerPage, m_nColsPerPage, static_cast<int>(m_nLogic),
                                 static_cast<int>(m_nFontHeight), static_cast<int>(m_bBestLapBold),
                                 static_cast<int>(m_bBestSplitBold), m_crBestLap, m_crBestSplit, m_crBestDone,
                                 m_crStatistics, m_crHistoBackground, m_crHistoStatistics, m_crHistoPositive,
                                 m_crHistoNegative, nullptr, app ? &app->m_languages : nullptr);
    if (dialog.DoModal() != IDOK) return;
    // A zero from the dialog keeps the previous value. Rows, columns and font height therefore
    // never become 0 here, which the page count in OnPreparePrinting divides by.
    if (dialog.m_nRowsPerPage) m_nRowsPerPage = dialog.m_nRowsPerPage;
    if (dialog.m_nColsPerPage) m_nColsPerPage = dialog.m_nColsPerPage;
    if (dialog.m_nFontHeight) m_nFontHeight = dialog.m_nFontHeight;
    m_nLogic = dialog.m_nLogic;
    m_bBestLapBold = dialog.m_bResBestLapBold;
    m_bBestSplitBold = dialog.m_bResBestSplitBold;
    m_crBestLap = dialog.m_colBestLap;
    m_crBestSplit = dialog.m_colBestSplit;
    // The dialog's names differ from the view's. The theoretical colour becomes the best-done
    // colour, the foreground becomes the positive bar colour, and the best foreground becomes the
    // negative bar colour.
    m_crBestDone = dialog.m_colTheoretical;
    m_crStatistics = dialog.m_colStatistics;
    m_crHistoBackground = dialog.m_colHistoBackground;
    m_crHistoStatistics = dialog.m_colHistoStatistics;
    m_crHistoPositive = dialog.m_colHistoForeground;
    m_crHistoNegative = dialog.m_colHistoForegroundBest;
    // The new values are also written to the shared settings, so later views start with them.
    CLapTimeAnalysisSettings::SetRowsPerPage(m_nRowsPerPage);
    CLapTimeAnalysisSettings::SetColsPerPage(m_nColsPerPage);
    CLapTimeAnalysisSettings::SetFontHeight(m_nFontHeight);
    CLapTimeAnalysisSettings::SetLogic(m_nLogic);
    CLapTimeAnalysisSettings::SetBestLapBold(m_bBestLapBold);
    CLapTimeAnalysisSettings::SetBestSplitBold(m_bBestSplitBold);
    CLapTimeAnalysisSettings::SetBestLapColor(static_cast<LONG>(m_crBestLap));
    CLapTimeAnalysisSettings::SetBestSplitColor(static_cast<LONG>(m_crBestSplit));
    CLapTimeAnalysisSettings::SetBestDoneColor(static_cast<LONG>(m_crBestDone));
    CLapTimeAnalysisSettings::SetStatisticsColor(static_cast<LONG>(m_crStatistics));
    CLapTimeAnalysisSettings::SetIstoBackgroundColor(static_cast<LONG>(m_crHistoBackground));
    CLapTimeAnalysisSettings::SetIstoStatisticsColor(static_cast<LONG>(m_crHistoStatistics));
    CLapTimeAnalysisSettings::SetIstoPositiveColor(static_cast<LONG>(m_crHistoPositive));
    CLapTimeAnalysisSettings::SetIstoNegativeColor(static_cast<LONG>(m_crHistoNegative));
    // The table is rebuilt with the new colours, boldness and logic.
    RefreshTable();
}

void CViewFormIstotempi::OnEnableLaps() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc || !IsSingleRunCommandEnabled() || doc->m_nCurrentRunIndex < 0) return;
    const int slot = static_cast<int>(doc->m_nCurrentSlot);
    if (!IsLoaded(slot)) return;
    CTrelvoAppCore* app = Services().app;
    // Any logic value other than 1 is passed as 0.
    CDlg_EnableDisableLaps dialog(doc->Slot(slot), static_cast<WORD>(doc->m_nCurrentRunIndex), m_nLogic == 1 ? 1 : 0,
                                  this, app ? &app->m_languages : nullptr);
    if (dialog.DoModal() == IDOK) RefreshTable();
}

// --- Printing.

void CViewFormIstotempi::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    CFormView::OnPrepareDC(dc, info);
    // The base class prepares the DC first. Coordinates are then in 0.01 mm units, with y growing
    // upward.
    if (dc) dc->SetMapMode(MM_HIMETRIC);
}

BOOL CViewFormIstotempi::OnPreparePrinting(CPrintInfo* info) {
    try {
        const int rows = m_list.GetItemCount();
        const int columns = m_list.GetColumnCount();
        // This is a ceiling division. 23 rows at 10 per page give 3 pages, and 0 rows per page
        // gives 0.
        const int rowPages = m_nRowsPerPage ? (rows + m_nRowsPerPage - 1) / m_nRowsPerPage : 0;
        const int columnPages = m_nColsPerPage ? (columns + m_nColsPerPage - 1) / m_nColsPerPage : 0;
        // An empty table still prints its page with header and footer.
        if (info) info->SetMaxPage(static_cast<UINT>(std::max(1, rowPages * columnPages)));
        return DoPreparePrinting(info);
    } catch (...) {
        CQirGestioneUtility::ExceptionToText("", "OnPreparePrinting", std::current_exception());
        return FALSE;
    }
}

void CViewFormIstotempi::OnPrint(CDC* dc, CPrintInfo* info) {
    if (!dc || !info) return;
    CTrelvoAppCore* app = Services().app;
    CQirGestionePrintout printout(app ? app->m_nFontCharset : m_list.m_charSet);
    CRect header, body, footer;
    // The page's draw rectangle is split into header, body and footer.
    CQirGestionePrintout::ComputePageLayout(info->m_rectDraw, &header, &body, &footer);

    tagPRINT_HEADER head;
    head.pDC = dc;
    head.SetRect(header);
    head.programName = GetProgramName();
    head.title = Text("Lap Times Analysis", "MSG_ANALYSIS");
    GetDefaultLogoPath(head.logoPath);
    GetProductLogoPath(head.productLogoPath);
    printout.DrawPageHeader(head);

    // The current page number chooses which block of rows and columns the list draws into the
    // body.
    m_list.PrintPage(dc, body, static_cast<int>(info->m_nCurPage), static_cast<int>(m_nFontHeight), m_nColsPerPage,
                     m_nRowsPerPage);

    // The frames are drawn after the contents, on top of them.
    CQirGestionePrintout::DrawFrame(dc, header);
    CQirGestionePrintout::DrawFrame(dc, body);
    CQirGestionePrintout::DrawFrame(dc, footer);

    printout.DrawTeamFooter(dc, footer, app ? &app->m_languages : nullptr);
}

void CViewFormIstotempi::OnPrintCommand() {
    try {
        OnFilePrint();
    } catch (...) {
        CQirGestioneUtility::ExceptionToText("", "OnFilePrint", std::current_exception());
    }
}

void CViewFormIstotempi::OnPrintPreviewCommand() {
    // When Begin refuses, no preview starts.
    if (!m_previewCount.Begin(Doc())) return;
    try {
        OnFilePrintPreview();
    } catch (...) {
        CQirGestioneUtility::ExceptionToText("", "OnFilePrintPreview", std::current_exception());
    }
    m_previewCount.End(); // a preview that never started (or broke off) gives its count back
}

void CViewFormIstotempi::OnEndPrintPreview() {
    // A preview that has ended gives back the count taken in OnPrintPreviewCommand.
    CFormView::OnEndPrintPreview();
    m_previewCount.End();
}

// --- Export.

void CViewFormIstotempi::OnExportExcel() {
    CTrelvoDocSlots* doc = Doc();
    if (!doc) return;
    const std::string title = Text("Export test", "MSG_EXCEL_EXPORT");
    const int current = static_cast<int>(doc->m_nCurrentSlot);
    // When the current slot holds a loaded file, only that file is exported. Otherwise every
    // loaded file is exported.
    const bool single = current >= 0 && current < CTrelvoDocSlots::kSlots && IsLoaded(current);
    // The save dialog starts in the current file's folder, or else in the data folder.
    const std::string folder = single ? doc->Slot(current).GetFolderPath() : CQirGestioneUtility::GetDataFolder();
    CTrelvoAppCore* app = Services().app;
    const std::string path = platform::ui::CommonDialogs().GetSaveFileName(
        GetTopLevelParent(), title, folder, "QIR - Excel file (*.xls)|*.xls|QIR - Text file (*.txt)|*.txt||",
        "xls", CDialogTexts::QuotedFileNameRefusal(app ? &app->m_languages : nullptr));
    // An empty path means the dialog was cancelled.
    if (path.empty()) return;

    std::vector<tagEXPORT_CELL> cells;
    auto addFile = [&](int slot, int column) {
        const CQirGestioneZOZrunlap& data = doc->Slot(slot);
        // Rows 0 to 4 hold the test name, date, track, driver and vehicle. Each text is converted
        // from the file's code page.
        const std::string texts[5] = {
            ZozText(data.GetRunData().testInfo.testName, data.GetRunData().codePage),
            ZozText(data.GetRunData().header.dateText, data.GetRunData().codePage),
            ZozText(data.GetRunData().testInfo.track, data.GetRunData().codePage),
            ZozText(data.GetRunData().testInfo.driver, data.GetRunData().codePage),
            ZozText(data.GetRunData().testInfo.vehicle, data.GetRunData().codePage)};
        for (int row = 0; row < 5; ++row)
            cells.push_back({row, column, texts[row]});
    };
    if (single) {
        addFile(current, 0);
    } else {
        // The column is the slot number, so slot 2 goes to column 2 even when slot 1 is empty.
        for (int slot = 0; slot < CTrelvoDocSlots::kSlots; ++slot)
            if (IsLoaded(slot)) addFile(slot, slot);
    }
    int osError = 0;
    // A failure with no OS error code is reported with the text for EIO.
    if (!m_list.ExportToSpreadsheet(path, cells.data(), static_cast<int>(cells.size()), &osError))
        AfxMessageBox(Text("The table could not be written to the file:", "MSG_EXPORT_FAILED") + "\n" + path +
                          "\n" + std::strerror(osError ? osError : EIO),
                      MB_ICONWARNING);
}

} // namespace trelvo
