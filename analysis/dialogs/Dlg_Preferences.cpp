#include "analysis/dialogs/Dlg_Preferences.h"

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "analysis/dialogs/DialogTexts.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/ui/windows/Seams.h"

#include <utility>

namespace trelvo {

using namespace preferences;

CDlg_Preferences::CDlg_Preferences(CWnd* parent, CQirGestioneLingue* languages)
    : CDialog("IDD_PREFERENCES", parent), m_pLanguages(languages) {
    OnNotification(BN_CLICKED, IDC_BUTTON_CHOOSE_PICTURE, [this] { OnChoosePicture(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_NO_PICTURE, [this] { OnNoPicture(); });
}

void CDlg_Preferences::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EDIT_TEAM_NAME, m_strTeamName);
    DDX_Text(pDX, IDC_EDIT_TEAM_INFO, m_strTeamInfo);
}

BOOL CDlg_Preferences::OnInitDialog() {
    TranslateDialogTexts(m_pLanguages, *this, preferences::kSection, "IDD_PREFERENCES", static_cast<LONG>(preferences::IDD));
    SetJapaneseFont(m_pLanguages, m_font, *this, {IDC_EDIT_TEAM_NAME, IDC_EDIT_TEAM_INFO});
    m_strShownLogo = m_strLogoPath;
    m_picture.SubclassDlgItem(IDC_STATIC_PICTURE, this);
    m_picture.SetPicturePath(m_strShownLogo);
    CDialog::OnInitDialog();
    // Typing and pasting stop before the settings file would cut the text.
    for (int id : {IDC_EDIT_TEAM_NAME, IDC_EDIT_TEAM_INFO})
        if (auto* box = GetDlgItemAs<CEdit>(id)) box->SetLimitProfileText(kTeamTextBytes);
    if (auto* name = GetDlgItemAs<CEdit>(IDC_EDIT_TEAM_NAME)) {
        name->SetFocus();
        name->SetSel(0, -1);
    }
    return FALSE; // the focus is set
}

void CDlg_Preferences::OnChoosePicture() {
    const std::vector<std::string> files =
        platform::ui::CommonDialogs().GetOpenFileNames(this, "", "", kPictureFilter, false);
    if (files.empty()) return;
    m_strShownLogo = files.front();
    m_picture.SetPicturePath(m_strShownLogo);
}

void CDlg_Preferences::OnNoPicture() {
    m_strShownLogo.clear();
    m_picture.SetPicturePath(m_strShownLogo);
}

void CDlg_Preferences::OnOK() {
    if (!UpdateData(TRUE)) return;
    // The settings file keeps no NUL; the one-line name box shows a line
    // break pasted into it as a blank, which the name would not print as;
    // and a text of several lines takes two bytes for each backslash. A text
    // not kept as shown is refused, naming its box (the boxes stop before the
    // file's limit, but a text the program gave them may be longer).
    struct Refusal {
        const char* key;
        const char* english;
    };
    const Refusal nul{"MSG_TEXT_HOLDS_NUL",
                      "%s: the text holds a null character, which cannot be kept; remove it."};
    const Refusal oneLine{
        "MSG_TEXT_ONE_LINE",
        "%s: the text holds line breaks (shown as blanks), which this box cannot keep; remove them."};
    const Refusal tooLong{"MSG_TEXT_TOO_LONG_TO_KEEP", "%s: the text is too long to be kept; shorten it."};
    const std::pair<int, const std::string*> texts[] = {{IDC_EDIT_TEAM_NAME, &m_strTeamName},
                                                        {IDC_EDIT_TEAM_INFO, &m_strTeamInfo}};
    for (const auto& [id, text] : texts) {
        const Refusal* refusal = nullptr;
        if (text->find('\0') != std::string::npos)
            refusal = &nul;
        else if (id == IDC_EDIT_TEAM_NAME && text->find_first_of("\r\n") != std::string::npos)
            refusal = &oneLine;
        else if (platform::ProfileTextBytes(*text) > kTeamTextBytes)
            refusal = &tooLong;
        if (!refusal) continue;
        CDialogTexts::RefuseBox(
            *this, id,
            platform::FillPlaceholders(
                CDialogTexts::Lookup(m_pLanguages, refusal->english, "APPLICATION_WISE", refusal->key),
                {CDialogTexts::ControlName(*this,
                                           id == IDC_EDIT_TEAM_NAME ? IDC_STATIC_NAME : IDC_STATIC_INFO)}));
        return;
    }
    m_strLogoPath = m_strShownLogo;
    EndDialog(IDOK);
}

} // namespace trelvo
