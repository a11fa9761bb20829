#pragma once
// The About box (dialog 100): the program name as title, the release line,
// the credits and the maker's web-site address as a link that opens the site
// in the web browser.
#include <string>

#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

class CQirGestioneLingue;

namespace about {
inline constexpr UINT IDD = 100;
inline constexpr int IDC_STATIC_RELEASE = 1382;
inline constexpr int IDC_STATIC_CREDITS = 1774;
inline constexpr int IDC_STATIC_LINK = 1670;
inline constexpr const char* kSection = "DIALOG_ABOUT";
inline constexpr const char* kDeveloper = "Fenno analysis software team";
} // namespace about

// "  -  Release 1.01.07 build 100908"
std::string GetReleaseBuildText();
// The maker's web site, host name only.
std::string GetMakerSiteText();

// A label whose text is a web address: drawn centred, underlined, in the link
// colour; a left click opens the address in the web browser.
class CLinkLabel : public CStatic {
public:
    // Takes over the dialog's label, sets its text and a font of pointSize tenths of a point.
    BOOL Attach(CWnd* dialog, int id, const std::string& text, int pointSize);
    BOOL WantsPaint() const override { return TRUE; }
    void OnPaint() override;
    // Opens the address as a click does; the shell's result.
    int Open();

private:
    CFont m_font;
};

class CDlg_About : public CDialog {
public:
    CDlg_About(CWnd* parent, CQirGestioneLingue* languages, std::string programName);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CLinkLabel& Link() { return m_link; }

    std::string m_strRelease;
    std::string m_strCredits;

private:
    CLinkLabel m_link;
    CQirGestioneLingue* m_pLanguages = nullptr;
    std::string m_strProgramName;
};

} // namespace trelvo
