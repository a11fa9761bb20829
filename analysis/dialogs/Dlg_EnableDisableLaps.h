#pragma once
// "Enable / Disable Laps" (dialog 187): the laps of one run with a box each.
// A click on a box enables or disables the lap at once in the run-data
// object; Apply asks the opening view to redraw while the dialog stays open.
// Neither OK nor Cancel undoes what the boxes changed.
#include "analysis/controls/XListCtrlRunLaps.h"
#include "analysis/rundata/QirGestioneZOZrunlap.h"
#include "platform/ui/windows/Dialog.h"

namespace trelvo {

class CQirGestioneLingue;

class CDlg_EnableDisableLaps : public CDialog {
public:
    enum { IDD = 187 };
    enum : int { IDC_LIST_LAPS = 1004, IDC_APPLY = 1746 };
    static constexpr UINT_PTR kApplyTimer = 1;
    static constexpr UINT kApplyTimerMs = 200;
    static constexpr const char* kSection = "DIALOG_LAP_ENAB_DISAB";
    static constexpr const char* kDialogKey = "IDD_DIALOG_LAP_ENAB_DISAB";

    // parent: the opening view, which receives the apply message; also the dialog's parent.
    CDlg_EnableDisableLaps(CQirGestioneZOZrunlap& runData, WORD runIndex, int cumulative,
                           CWnd* parent = nullptr, CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id) override;

    CQirGestioneZOZrunlap& m_runData; // not owned
    WORD m_nRunIndex;
    int m_nCumulative;
    CWnd* m_pParent;
    CXListCtrlRunLaps m_listLaps;

private:
    void OnApply();

    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
