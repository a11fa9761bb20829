#pragma once
// "General Information" (dialog 172): event date, run type, run name and
// comments of one run as texts. The date is checked when its box is left (a
// date that is refused stays as typed, and OK names it); the
// gear and wheel boxes stay hidden and their texts go back unchanged. The
// dialog writes nothing; the caller reads the texts after IDOK.
#include <string>

#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/QirGestioneRunInfo.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

class CQirGestioneLingue;

class CDlg_GeneralInfo : public CDialog {
public:
    enum { IDD = 172 };
    enum : int {
        IDC_EVENT_DATE = 1651,
        IDC_RADIO_GENERIC = 1686,
        IDC_RADIO_QUALIFYING = 1687,
        IDC_RADIO_WARM_UP = 1688,
        IDC_RADIO_HEAT_RACE = 1689,
        IDC_RADIO_RACE = 1690,
        IDC_RUN_NAME = 1004,
        IDC_DRIVE_GEAR = 1005,
        IDC_DRIVEN_GEAR = 1006,
        IDC_WHEEL_CIRCUMFERENCE = 1007,
        IDC_COMMENTS = 1661,
        IDC_LABEL_EVENT_DATE = 1747,
    };
    static constexpr const char* kSection = "DIALOG_GENERAL_INFO";
    static constexpr const char* kDialogKey = "IDD_GENERAL_INFO";
    static constexpr int kDateLimit = 15;
    static constexpr int kRunNameLimit = 20;
    static constexpr int kCommentsLimit = 249;

    // codePage: that of the run's texts, which typed texts are checked against.
    CDlg_GeneralInfo(const tagZOZ_RUN& run, int focus, CWnd* parent = nullptr,
                     CQirGestioneLingue* languages = nullptr,
                     platform::CodePage codePage = platform::FileCodePage());

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Refuses a typed date that is none, and a run name or comment the run
    // file cannot hold; else closes with IDOK.
    void OnOK() override;

    // The box that gets the focus for a focus code.
    static int FocusControl(int focus);

    CDialogRunInfoTexts m_texts;
    CQirGestioneRunInfo m_info;
    int m_nFocus;
    const tagZOZ_RUN& m_run;
    std::string m_strEventDate;
    std::string m_strRunName;
    std::string m_strDriveGear;
    std::string m_strDrivenGear;
    std::string m_strWheelCircumference;
    int m_nRunType;
    std::string m_strComments;
    platform::CodePage m_codePage; // of the run's texts
    CFont m_font;

private:
    void OnLeaveEventDate();
    void OnLeaveRunName();

    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
