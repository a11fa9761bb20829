/*
 * Sets up the About box: OnInitDialog translates the dialog, puts the program name in the title
 * and in front of the fixed release text, turns one label into a clickable address, and builds the
 * credits from two translated phrases around the developer name. UpdateData(FALSE) then pushes the
 * release and credits strings into their labels. CLinkLabel takes over an existing dialog label,
 * paints its own text in an underlined font, and opens that text as an address on a left click.
 */
#include "analysis/dialogs/Dlg_About.h"

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "platform/Shell.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/MouseMessages.h"

namespace trelvo {

using namespace about;

std::string GetReleaseBuildText() {
    return "  -  Release 1.01.07 build 100908";
}

std::string GetMakerSiteText() {
    return "www.qir.example";
}

// Returns FALSE before any font or handler is set up when the dialog has no control with this id.
// The underlined font is kept in m_font rather than a local because the control goes on drawing
// with it after Attach returns.
BOOL CLinkLabel::Attach(CWnd* dialog, int id, const std::string& text, int pointSize) {
    if (!SubclassDlgItem(static_cast<UINT>(id), dialog)) return FALSE;
    CFont points;
    points.CreatePointFont(pointSize, "MS Shell Dlg");
    LOGFONT log = points.Log();
    log.lfUnderline = 1;
    m_font.CreateFontIndirect(log);
    SetFont(&m_font);
    SetWindowText(text);
    platform::ui::EnableMouseMessages(*this);
    OnMessageId(platform::ui::WM_LBUTTONDOWN, [this](WPARAM, LPARAM) {
        Open();
        return LRESULT(0);
    });
    return TRUE;
}

// Paints the window text, centred on one line, in m_font with a fixed colour and no background
// fill, then puts the previous font back into the device context.
void CLinkLabel::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetTextColor(RGB(0, 0, 238));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(GetWindowText(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

int CLinkLabel::Open() {
    std::string address = GetWindowText();
    // A host name alone names a web site: the desktop opens it as an address.
    if (address.find("://") == std::string::npos) address = "http://" + address;
    return static_cast<int>(platform::Shell().ShellExecute("open", address, "", "", SW_SHOWNORMAL));
}

CDlg_About::CDlg_About(CWnd* parent, CQirGestioneLingue* languages, std::string programName)
    : CDialog("IDD_ABOUTBOX", parent), m_pLanguages(languages), m_strProgramName(std::move(programName)) {}

void CDlg_About::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_STATIC_RELEASE, m_strRelease);
    DDX_Text(pDX, IDC_STATIC_CREDITS, m_strCredits);
}

BOOL CDlg_About::OnInitDialog() {
    CDialog::OnInitDialog();
    TranslateDialogTexts(m_pLanguages, *this, about::kSection, "IDD_ABOUTBOX", static_cast<LONG>(about::IDD));
    SetWindowText(m_strProgramName);
    // The release line is the program name, a space, then the fixed release text.
    m_strRelease = m_strProgramName + " " + GetReleaseBuildText();
    m_link.Attach(this, IDC_STATIC_LINK, GetMakerSiteText(), 250);
    m_strCredits =
        DialogText(m_pLanguages, "Developed by:", about::kSection, "MSG_DEVELOPED_BY") + "\n\n" + kDeveloper +
        "\n\n" + DialogText(m_pLanguages, "and all the Qir software developing crew.", about::kSection, "MSG_CREW");
    UpdateData(FALSE);
    return TRUE;
}

} // namespace trelvo
