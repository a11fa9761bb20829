#pragma once
// "Lap settings" (dialog 186): the split marks of one lap, as accumulative
// times from the lap start (left column) and as differences between
// consecutive marks (right column). One column is editable, the other
// follows it when a box is left. OK takes the editable column as it stands,
// refuses a ticked split whose box is empty or not one number, and marks at
// or before the lap start, out of order or past the lap time, each with a
// message naming it; then it stores the marks in the run-data object, which
// rebuilds its split tables. Unticking a split is how its mark is removed.
#include <array>
#include <string>

#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

class CQirGestioneLingue;

class CDlg_LapSettings : public CDialog {
public:
    enum { IDD = 186 };
    enum : int {
        IDC_TITLE = 1727,
        IDC_RADIO_DIFFERENCES = 1734,
        IDC_RADIO_ACCUMULATIVE = 1735,
        IDC_CHECK_SPLIT1 = 1006,  // to 1010
        IDC_ACCUMULATIVE1 = 1728, // to 1732
        IDC_DIFFERENCE1 = 1737,   // to 1741
        IDC_BOTTOM_LABEL = 1743,
        IDC_LAP_TIME = 1736,
        IDC_LAST_SECTOR = 1742,
        IDC_RESTORE = 1733,
    };
    static constexpr int kSplits = 5;
    static constexpr int kModeDifferences = 0;
    static constexpr int kModeAccumulative = 1;
    static constexpr const char* kSection = "DIALOG_LAP_SETTINGS";
    static constexpr const char* kDialogKey = "IDD_DIALOG_SETLAP";

    // mode 1 opens with the accumulative column editable, anything else with the differences.
    CDlg_LapSettings(CQirGestioneZOZrunlap* runData, WORD slot, WORD lap, int mode, CWnd* parent = nullptr,
                     CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Seconds as text (one number in the language's decimal separator, read
    // exactly) to whole milliseconds, a half millisecond going up; false for
    // a text that is not one number. Negative seconds give negative
    // milliseconds, for the caller to refuse.
    static bool ParseSeconds(const std::string& text, long long& ms);
    // Reloads both columns from the lap record (also the Restore button).
    void LoadLapValues();
    // Takes the marks from one column (accumulative or not) and writes both
    // again; false, with every text left as it is, when a ticked split's box
    // in that column is not one number.
    bool RecomputeColumns(bool fromAccumulative);

    std::string m_strTitle;
    std::array<int, kSplits> m_bSplit{};
    std::array<std::string, kSplits> m_strAccumulative;
    std::string m_strLapTime;
    std::array<std::string, kSplits> m_strDifference;
    std::string m_strLastSector;
    std::string m_strBottomLabel;
    int m_nMode;
    CFont m_font;
    CQirGestioneZOZrunlap* m_pRunData; // not owned
    WORD m_nSlot;
    WORD m_nLap;

private:
    const tagZOZ_LAP* Lap() const;
    using Marks = std::array<long long, kSplits>; // ms from the lap start, 0 for none
    // Writes both columns and the last sector from marks t and the lap time.
    void FillColumns(const Marks& t, DWORD lapTime);
    static std::string LastSector(const Marks& t, DWORD lapTime);
    // The marks of a column's ticked splits; false with the first split whose
    // box is not one number (or empty) in badSplit.
    bool ReadColumn(bool fromAccumulative, Marks& t, int& badSplit) const;
    // The box of a split in the editable column, and its name in messages:
    // the split's check box and the column's radio button ("Split 2 (Differences)").
    int EditableBox(int split) const;
    std::string BoxName(int split) const;
    // Both boxes of a split enabled with its flag, the editable column by the mode.
    void ApplyBoxStates();
    void ApplyMode();
    void OnSplitChecked(int split);
    // Switching the editable column takes the old one as OK does: a ticked
    // split's box that is no number is refused and the column stays.
    void OnModeClicked();
    // The message for a ticked split whose box in the editable column is
    // empty or no number; the box gets the focus.
    void RefuseUnreadable(int split);
    // The marks of the editable column; false (after a message, with the
    // offending box focused) when a ticked split's box is not one number, or
    // a mark lies at or before the lap start, before its predecessor or past
    // the lap time.
    bool CollectMarks(std::array<DWORD, kSplits>& marks);
    std::string Text(const std::string& defaultText, const std::string& key) const;

    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
