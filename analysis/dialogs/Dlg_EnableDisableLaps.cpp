/*
 * Runs the lap enable/disable dialog: the list control is filled from the run data, and a
 * repeating timer reads the list's change counter so that Apply is enabled only while changes are
 * pending. Apply sends the parent a message and clears the counter, so the next timer tick greys
 * the button out again.
 */
#include "analysis/dialogs/Dlg_EnableDisableLaps.h"

#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "platform/ui/frames/WinApp.h"

namespace trelvo {

CDlg_EnableDisableLaps::CDlg_EnableDisableLaps(CQirGestioneZOZrunlap& runData, WORD runIndex, int cumulative,
                                               CWnd* parent, CQirGestioneLingue* languages)
    : CDialog(static_cast<UINT>(IDD), parent), m_runData(runData), m_nRunIndex(runIndex),
      m_nCumulative(cumulative), m_pParent(parent), m_pLanguages(languages) {
    OnNotification(BN_CLICKED, IDC_APPLY, [this] { OnApply(); });
}

void CDlg_EnableDisableLaps::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_LIST_LAPS, m_listLaps);
}

BOOL CDlg_EnableDisableLaps::OnInitDialog() {
    CDialog::OnInitDialog();
    CDialogTexts::Translate(m_pLanguages, *this, kSection, kDialogKey, IDD);
    m_listLaps.FillLaps(m_runData, m_nRunIndex, m_nCumulative);
    // Apply waits for the first change of a lap.
    if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(m_listLaps.m_nLapsChanged ? TRUE : FALSE);
    SetTimer(kApplyTimer, kApplyTimerMs);
    return TRUE;
}

void CDlg_EnableDisableLaps::OnTimer(UINT_PTR id) {
    // Only the Apply timer is handled here; any other timer id goes to the base class.
    if (id != kApplyTimer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(kApplyTimer);
    if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(m_listLaps.m_nLapsChanged ? TRUE : FALSE);
    SetTimer(kApplyTimer, kApplyTimerMs);
}

void CDlg_EnableDisableLaps::OnApply() {
    // Without a parent no message is sent and the counter is not cleared, so Apply stays enabled.
    if (!m_pParent) return;
    m_pParent->SendMessage(CTrelvoGlobals::WM_DLGENABDISABLAPS_APPLY, 0, 0);
    m_listLaps.m_nLapsChanged = 0;
}

} // namespace trelvo
