#include "analysis/dialogs/Dlg_GeneralInfo.h"

#include "analysis/foundations/QirGestioneLingue.h"

namespace trelvo {

CDlg_GeneralInfo::CDlg_GeneralInfo(const tagZOZ_RUN& run, int focus, CWnd* parent,
                                   CQirGestioneLingue* languages, platform::CodePage codePage)
    : CDialog(static_cast<UINT>(IDD), parent), m_texts(languages), m_info(nullptr, &m_texts), m_nFocus(focus),
      m_run(run), m_strEventDate(m_info.FormatEventDate(run.dateTime)),
      m_strRunName(CQirGestioneRunInfo::FormatText(ZozText(run.name, codePage))),
      m_strDriveGear(CQirGestioneRunInfo::FormatDriveGearTeeth(run.driveGear)),
      m_strDrivenGear(CQirGestioneRunInfo::FormatDrivenGearTeeth(run.drivenGear)),
      m_strWheelCircumference(CQirGestioneRunInfo::FormatWheelCircumference(run.wheelCircumference, 1)),
      m_nRunType(run.runType), m_strComments(ZozText(run.notes, codePage)), m_codePage(codePage),
      m_pLanguages(languages) {
    OnNotification(EN_KILLFOCUS, IDC_EVENT_DATE, [this] { OnLeaveEventDate(); });
    OnNotification(EN_KILLFOCUS, IDC_RUN_NAME, [this] { OnLeaveRunName(); });
}

void CDlg_GeneralInfo::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EVENT_DATE, m_strEventDate);
    DDX_RadioGroup(
        pDX,
        {IDC_RADIO_GENERIC, IDC_RADIO_QUALIFYING, IDC_RADIO_WARM_UP, IDC_RADIO_HEAT_RACE, IDC_RADIO_RACE},
        m_nRunType);
    DDX_Text(pDX, IDC_RUN_NAME, m_strRunName);
    DDX_Text(pDX, IDC_DRIVE_GEAR, m_strDriveGear);
    DDX_Text(pDX, IDC_DRIVEN_GEAR, m_strDrivenGear);
    DDX_Text(pDX, IDC_WHEEL_CIRCUMFERENCE, m_strWheelCircumference);
    DDX_Text(pDX, IDC_COMMENTS, m_strComments);
}

int CDlg_GeneralInfo::FocusControl(int focus) {
    switch (focus) {
    case 3:
        return IDC_RUN_NAME;
    case 9:
        return IDC_COMMENTS;
    default:
        return IDC_EVENT_DATE;
    }
}

BOOL CDlg_GeneralInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    CDialogTexts::Translate(m_pLanguages, *this, kSection, kDialogKey, IDD);
    CDialogTexts::ApplyJapaneseFont(m_pLanguages, m_font, *this,
                                    {IDC_EVENT_DATE, IDC_RUN_NAME, IDC_COMMENTS});
    // The limits hold for typing, in bytes of the file code page; the run's own texts are shown whole.
    CDialogTexts::LimitBytes(*this, IDC_EVENT_DATE, kDateLimit, m_codePage);
    CDialogTexts::LimitBytes(*this, IDC_RUN_NAME, kRunNameLimit, m_codePage);
    CDialogTexts::LimitBytes(*this, IDC_COMMENTS, kCommentsLimit, m_codePage);
    CDialogTexts::FocusAndSelect(*this, FocusControl(m_nFocus));
    return FALSE; // the focus is set
}

void CDlg_GeneralInfo::OnOK() {
    UpdateData(TRUE);
    // A typed date is a date, or the dialog stays and says so; the date shown
    // at opening goes back as it came.
    std::int64_t time = m_run.dateTime;
    if (m_strEventDate != m_info.FormatEventDate(m_run.dateTime) && !m_info.ParseEventDate(m_strEventDate, time)) {
        CDialogTexts::RefuseBox(
            *this, IDC_EVENT_DATE,
            platform::FillPlaceholders(CDialogTexts::Lookup(m_pLanguages, "%s: \"%s\" is not a date.",
                                                            "APPLICATION_WISE", "MSG_NOT_A_DATE"),
                                       {CDialogTexts::ControlName(*this, IDC_LABEL_EVENT_DATE), m_strEventDate}));
        return;
    }
    // Only what was typed is checked, against the run's own code page: the
    // run's own texts go back as they came.
    if (CDialogTexts::RefuseTypedText(m_pLanguages, *this, IDC_RUN_NAME, m_strRunName,
                                      CQirGestioneRunInfo::FormatText(ZozText(m_run.name, m_codePage)),
                                      m_codePage) ||
        CDialogTexts::RefuseTypedText(m_pLanguages, *this, IDC_COMMENTS, m_strComments,
                                      ZozText(m_run.notes, m_codePage), m_codePage))
        return;
    CDialog::OnOK();
}

void CDlg_GeneralInfo::OnLeaveEventDate() {
    UpdateData(TRUE);
    // A date that is refused stays as typed, for OK to name.
    std::int64_t time = m_run.dateTime;
    if (m_info.ParseEventDate(m_strEventDate, time)) m_strEventDate = m_info.FormatEventDate(time);
    UpdateData(FALSE);
}

void CDlg_GeneralInfo::OnLeaveRunName() {
    UpdateData(TRUE);
    std::string cut;
    if (CQirGestioneRunInfo::TruncateRunName(m_strRunName, m_codePage, cut)) m_strRunName = cut;
    UpdateData(FALSE);
}

} // namespace trelvo
