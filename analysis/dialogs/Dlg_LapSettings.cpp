/*
 * Runs the lap-settings dialog for one lap of a run. It loads the lap's split marks into two
 * columns of seconds: times from the lap start and differences between consecutive marks. It keeps
 * the read-only column, the lap time and the last sector in step with the editable column. All
 * conversions go through Marks, whole milliseconds held as long long: ReadColumn turns one
 * column's ticked boxes into marks, and FillColumns writes both columns back from marks. m_nMode
 * picks the editable column and must name the old column while that column is read. OnOK checks
 * the marks through CollectMarks and only then hands them to the run-data object.
 */
#include "analysis/dialogs/Dlg_LapSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/dialogs/DialogTexts.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Milliseconds as seconds with three decimals in the language's decimal
// separator; signed, so that a mark before its predecessor shows a negative
// difference instead of a wrapped one.
std::string Seconds(long long ms) {
    return platform::FormatTypedNumber("%.3f", static_cast<double>(ms) / 1000.0);
}

} // namespace

// Each split k has a check box, an accumulative box and a difference box at consecutive ids from
// its first, so one loop wires all five splits. k is captured by value, so each handler keeps its
// own split.
CDlg_LapSettings::CDlg_LapSettings(CQirGestioneZOZrunlap* runData, WORD slot, WORD lap, int mode,
                                   CWnd* parent, CQirGestioneLingue* languages)
    : CDialog(static_cast<UINT>(IDD), parent), m_nMode(mode == 1 ? kModeAccumulative : kModeDifferences),
      m_pRunData(runData), m_nSlot(slot), m_nLap(lap), m_pLanguages(languages) {
    for (int k = 0; k < kSplits; ++k) {
        OnNotification(BN_CLICKED, IDC_CHECK_SPLIT1 + k, [this, k] { OnSplitChecked(k); });
        // The other column follows the editable one (leaving a read-only box
        // never writes over what was typed in the editable column).
        auto onLeave = [this] {
            // UpdateData(TRUE) comes first so the typed text is in the members before the editable
            // column is read. The recompute also rewrites the editable column in normal form, so a
            // typed 30 comes back as 30.000 in the language's separator.
            UpdateData(TRUE);
            RecomputeColumns(m_nMode == kModeAccumulative);
        };
        OnNotification(EN_KILLFOCUS, IDC_ACCUMULATIVE1 + k, onLeave);
        OnNotification(EN_KILLFOCUS, IDC_DIFFERENCE1 + k, onLeave);
    }
    OnNotification(BN_CLICKED, IDC_RADIO_DIFFERENCES, [this] { OnModeClicked(); });
    OnNotification(BN_CLICKED, IDC_RADIO_ACCUMULATIVE, [this] { OnModeClicked(); });
    OnNotification(BN_CLICKED, IDC_RESTORE, [this] { LoadLapValues(); });
}

void CDlg_LapSettings::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TITLE, m_strTitle);
    for (int k = 0; k < kSplits; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        DDX_Check(pDX, IDC_CHECK_SPLIT1 + k, m_bSplit[i]);
        DDX_Text(pDX, IDC_ACCUMULATIVE1 + k, m_strAccumulative[i]);
        DDX_Text(pDX, IDC_DIFFERENCE1 + k, m_strDifference[i]);
    }
    DDX_Text(pDX, IDC_LAP_TIME, m_strLapTime);
    DDX_Text(pDX, IDC_LAST_SECTOR, m_strLastSector);
    DDX_Text(pDX, IDC_BOTTOM_LABEL, m_strBottomLabel);
    DDX_RadioGroup(pDX, {IDC_RADIO_DIFFERENCES, IDC_RADIO_ACCUMULATIVE}, m_nMode);
}

std::string CDlg_LapSettings::Text(const std::string& defaultText, const std::string& key) const {
    return CDialogTexts::Lookup(m_pLanguages, defaultText, kSection, key);
}

const tagZOZ_LAP* CDlg_LapSettings::Lap() const {
    // Returns null when there is no run data or the lap index is past the run's laps. Callers then
    // use a lap time of 0, and OK ends with IDCANCEL.
    if (!m_pRunData || m_nLap >= m_pRunData->GetRunData().laps.size()) return nullptr;
    return &m_pRunData->GetRunData().laps[m_nLap];
}

bool CDlg_LapSettings::ParseSeconds(const std::string& text, long long& ms) {
    // The decimal text exactly, to the millisecond: 1.0005 gives 1001.
    long long value = 0;
    // The text is read as thousandths, so 62.5 gives 62500.
    if (!platform::ReadTypedFixedPoint(text, 3, value)) return false;
    // Far beyond every lap time either way: kept at a bound, which OK refuses.
    constexpr long long kBound = 1000000000000000LL;
    // The bound also keeps ReadColumn's running sum of up to five differences, at most 5e15, far
    // inside the long long range.
    ms = std::clamp(value, -kBound, kBound);
    return true;
}

BOOL CDlg_LapSettings::OnInitDialog() {
    CDialog::OnInitDialog();
    CDialogTexts::Translate(m_pLanguages, *this, kSection, kDialogKey, IDD);
    CDialogTexts::ApplyJapaneseFont(m_pLanguages, m_font, *this,
                                    {IDC_ACCUMULATIVE1, IDC_ACCUMULATIVE1 + 1, IDC_ACCUMULATIVE1 + 2,
                                     IDC_ACCUMULATIVE1 + 3, IDC_ACCUMULATIVE1 + 4, IDC_DIFFERENCE1,
                                     IDC_DIFFERENCE1 + 1, IDC_DIFFERENCE1 + 2, IDC_DIFFERENCE1 + 3,
                                     IDC_DIFFERENCE1 + 4, IDC_LAP_TIME, IDC_LAST_SECTOR});
    // Without a lap the title stays empty.
    if (const tagZOZ_LAP* lap = Lap())
        m_strTitle = platform::Format("%s  -  %s %d  -  %s", m_pRunData->GetTestName().c_str(),
                                      Text("lap", "MSG_LAP").c_str(), static_cast<int>(lap->number),
                                      m_pRunData->FormatLapTime(m_nLap).c_str());
    LoadLapValues();
    ApplyMode();
    UpdateData(FALSE);
    return FALSE; // the focus is set
}

void CDlg_LapSettings::FillColumns(const Marks& t, DWORD lapTime) {
    for (int k = 0; k < kSplits; ++k)
        m_strAccumulative[static_cast<std::size_t>(k)] = Seconds(t[static_cast<std::size_t>(k)]);
    m_strLapTime = Seconds(lapTime);
    // A difference is shown only where both marks exist. With t = {30000, 62500, 0, 0, 0} the
    // differences are 30.000 and 32.500 and the rest are empty, while the accumulative column
    // shows 0.000 for splits 3 to 5.
    m_strDifference[0] = t[0] != 0 ? Seconds(t[0]) : std::string();
    for (std::size_t k = 1; k < kSplits; ++k)
        m_strDifference[k] = t[k] != 0 && t[k - 1] != 0 ? Seconds(t[k] - t[k - 1]) : std::string();
    m_strLastSector = LastSector(t, lapTime);
}

std::string CDlg_LapSettings::LastSector(const Marks& t, DWORD lapTime) {
    // From the last mark of the unbroken chain that starts at split 1.
    if (t[0] == 0) return {};
    long long last = t[0];
    for (std::size_t k = 1; k < kSplits && t[k] != 0; ++k)
        last = t[k];
    // The sector is the lap time minus that mark, kept signed. For lap time 95000 and marks
    // {30000, 62500, 0, ...} it gives 32.500; a mark past the lap time shows a negative sector.
    return Seconds(static_cast<long long>(lapTime) - last);
}

void CDlg_LapSettings::LoadLapValues() {
    Marks marks{};
    DWORD lapTime = 0;
    if (const tagZOZ_LAP* lap = Lap()) {
        for (std::size_t k = 0; k < kSplits; ++k)
            marks[k] = lap->splitMarks[k];
        lapTime = lap->lapTime;
    }
    for (std::size_t k = 0; k < kSplits; ++k)
        m_bSplit[k] = marks[k] != 0 ? 1 : 0;
    FillColumns(marks, lapTime);
    ApplyBoxStates();
    UpdateData(FALSE);
    // The focus goes to split 1's editable box when the lap has a first mark, otherwise to split
    // 1's check box. OnInitDialog relies on this when it returns FALSE.
    if (marks[0] != 0) {
        CDialogTexts::FocusAndSelect(*this, EditableBox(0));
    } else if (CWnd* check = GetDlgItem(IDC_CHECK_SPLIT1)) {
        check->SetFocus();
    }
}

bool CDlg_LapSettings::ReadColumn(bool fromAccumulative, Marks& t, int& badSplit) const {
    // Unticked splits stay 0 and add 0 to the running sum of differences. On failure, t holds only
    // the splits before badSplit.
    t.fill(0);
    for (std::size_t k = 0; k < kSplits; ++k) {
        if (!m_bSplit[k]) continue;
        long long ms = 0;
        if (!ParseSeconds(fromAccumulative ? m_strAccumulative[k] : m_strDifference[k], ms)) {
            badSplit = static_cast<int>(k);
            return false;
        }
        // Differences accumulate: "30.000" and "32.500" give marks 30000 and 62500.
        t[k] = fromAccumulative ? ms : ms + (k > 0 ? t[k - 1] : 0);
    }
    return true;
}

bool CDlg_LapSettings::RecomputeColumns(bool fromAccumulative) {
    Marks t{};
    int bad = -1;
    // A box that is no number stays as typed, and so does everything else: OK tells.
    if (!ReadColumn(fromAccumulative, t, bad)) return false;
    const tagZOZ_LAP* lap = Lap();
    // Both columns are rewritten from the marks just read, the editable one included.
    FillColumns(t, lap ? lap->lapTime : 0);
    UpdateData(FALSE);
    return true;
}

int CDlg_LapSettings::EditableBox(int split) const {
    return (m_nMode == kModeAccumulative ? IDC_ACCUMULATIVE1 : IDC_DIFFERENCE1) + split;
}

std::string CDlg_LapSettings::BoxName(int split) const {
    auto& self = const_cast<CDlg_LapSettings&>(*this);
    return CDialogTexts::ControlName(self, IDC_CHECK_SPLIT1 + split) + " (" +
           CDialogTexts::ControlName(self, m_nMode == kModeAccumulative ? IDC_RADIO_ACCUMULATIVE
                                                                        : IDC_RADIO_DIFFERENCES) +
           ")";
}

void CDlg_LapSettings::ApplyBoxStates() {
    const bool accumulative = m_nMode == kModeAccumulative;
    for (int k = 0; k < kSplits; ++k) {
        const BOOL enabled = m_bSplit[static_cast<std::size_t>(k)] ? TRUE : FALSE;
        if (auto* left = GetDlgItemAs<CEdit>(IDC_ACCUMULATIVE1 + k)) {
            left->EnableWindow(enabled);
            // Exactly one column is writable: the accumulative one in accumulative mode, the
            // differences otherwise. An unticked split has both of its boxes disabled.
            left->SetReadOnly(accumulative ? FALSE : TRUE);
        }
        if (auto* right = GetDlgItemAs<CEdit>(IDC_DIFFERENCE1 + k)) {
            right->EnableWindow(enabled);
            right->SetReadOnly(accumulative ? TRUE : FALSE);
        }
    }
}

void CDlg_LapSettings::ApplyMode() {
    m_strBottomLabel = m_nMode == kModeAccumulative ? Text("Lap Time", "MSG_LAP_TIME")
                                                    : Text("Last split", "MSG_LAST_SPLIT");
    ApplyBoxStates();
}

void CDlg_LapSettings::OnSplitChecked(int split) {
    UpdateData(TRUE);
    const std::size_t s = static_cast<std::size_t>(split);
    // Ticking a split also ticks every earlier one, and unticking it also unticks every later one.
    if (m_bSplit[s]) {
        for (std::size_t k = 0; k < s; ++k)
            m_bSplit[k] = 1;
    } else {
        for (std::size_t k = s + 1; k < kSplits; ++k)
            m_bSplit[k] = 0;
    }
    ApplyBoxStates();
    // The last sector follows the splits still ticked (unknown while one of
    // their boxes is no number).
    Marks t{};
    int bad = -1;
    const tagZOZ_LAP* lap = Lap();
    // Only the last sector is recomputed here. The columns keep their text, so an unticked split's
    // boxes still show their old values.
    m_strLastSector = ReadColumn(m_nMode == kModeAccumulative, t, bad) ? LastSector(t, lap ? lap->lapTime : 0)
                                                                       : std::string();
    UpdateData(FALSE);
}

void CDlg_LapSettings::OnModeClicked() {
    const int before = m_nMode;
    UpdateData(TRUE);
    // When the mode is unchanged, or the radio group gives a negative value, the old button is put
    // back and nothing else happens.
    if (m_nMode == before || m_nMode < 0) {
        m_nMode = before;
        UpdateData(FALSE);
        return;
    }
    // The column left behind is taken as it stands, as OK takes it: a box
    // that is no number keeps the dialog in its column and is named.
    const int chosen = m_nMode;
    // The old mode is restored while the old column is read, because RefuseUnreadable and
    // EditableBox go by m_nMode. The UpdateData(FALSE) on failure also checks the old radio button
    // again.
    m_nMode = before;
    Marks t{};
    int bad = -1;
    if (!ReadColumn(before == kModeAccumulative, t, bad)) {
        UpdateData(FALSE);
        RefuseUnreadable(bad);
        return;
    }
    const tagZOZ_LAP* lap = Lap();
    // Both columns are written from the old column's marks before the new one becomes editable, so
    // the switch shows the same marks in the other form.
    FillColumns(t, lap ? lap->lapTime : 0);
    m_nMode = chosen;
    ApplyMode();
    UpdateData(FALSE);
}

void CDlg_LapSettings::RefuseUnreadable(int split) {
    // A ticked split keeps a mark: an empty or unreadable box is never "no split".
    const std::size_t k = static_cast<std::size_t>(split);
    const std::string& text = m_nMode == kModeAccumulative ? m_strAccumulative[k] : m_strDifference[k];
    // Spaces alone count as empty and get the untick hint. Any other text gets the number-refusal
    // message naming the box.
    const std::string message =
        platform::TrimSpaces(text).empty()
            ? BoxName(split) + ": " +
                  Text("Type the time of the split, or untick the split to remove its mark.",
                       "MSG_SPLIT_TIME_EMPTY")
            : CDialogTexts::NumberRefusal(m_pLanguages, BoxName(split), text, false, 0, 0);
    CDialogTexts::RefuseBox(*this, EditableBox(split), message);
}

bool CDlg_LapSettings::CollectMarks(std::array<DWORD, kSplits>& marks) {
    const bool accumulative = m_nMode == kModeAccumulative;
    Marks t{};
    int bad = -1;
    if (!ReadColumn(accumulative, t, bad)) {
        RefuseUnreadable(bad);
        return false;
    }
    // Both columns show what is stored.
    const tagZOZ_LAP* lap = Lap();
    // With no lap the lap time is 0, so every ticked mark passing the first check is refused as
    // past it.
    const long long lapTime = lap ? static_cast<long long>(lap->lapTime) : 0;
    FillColumns(t, lap ? lap->lapTime : 0);
    UpdateData(FALSE);
    // Splits are checked in order and only the first problem is reported. For lap time 95000,
    // marks 30000 and 28000 refuse split 2 as before its predecessor, and a split 1 mark of 96000
    // is refused as past the lap time. A mark equal to its predecessor passes.
    for (std::size_t k = 0; k < kSplits; ++k) {
        if (!m_bSplit[k]) continue;
        std::string problem;
        if (t[k] <= 0)
            problem = Text("The mark lies at or before the lap start.", "MSG_MARK_AT_LAP_START");
        else if (k > 0 && t[k] < t[k - 1])
            problem =
                Text("The mark lies before the mark of the previous split.", "MSG_MARK_BEFORE_PREVIOUS");
        else if (t[k] > lapTime)
            problem = Text("The mark lies past the lap time.", "MSG_MARK_PAST_LAP_TIME");
        if (problem.empty()) continue;
        // Named by its check box, in the current language.
        CDialogTexts::RefuseBox(*this, EditableBox(static_cast<int>(k)),
                                CDialogTexts::ControlName(*this, IDC_CHECK_SPLIT1 + static_cast<int>(k)) +
                                    ": " + problem);
        return false;
    }
    for (std::size_t k = 0; k < kSplits; ++k)
        marks[k] = m_bSplit[k] ? static_cast<DWORD>(t[k]) : 0;
    return true;
}

void CDlg_LapSettings::OnOK() {
    UpdateData(TRUE);
    // What was typed into the editable column counts, also without leaving its box.
    std::array<DWORD, kSplits> marks{};
    if (!CollectMarks(marks)) return;
    // A missing lap or a refused store ends the dialog with IDCANCEL rather than IDOK.
    if (!Lap() || !m_pRunData->SetLapSplitMarks(m_nLap, marks.data())) {
        EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDOK);
}

} // namespace trelvo
