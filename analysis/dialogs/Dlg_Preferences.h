#pragma once
// The Preferences dialog (143): the racing team's name, information text and
// logo picture that the printouts carry. The caller sets the three members
// before DoModal and reads them after IDOK; a picture chosen and then
// cancelled is forgotten. The name and information boxes take no more than
// the settings file gives back; line breaks (of the information) and blanks
// are kept; OK refuses, naming the box, a text not kept as shown (too long,
// a NUL, a line break in the one-line name box, where it shows as a blank).
#include <cstddef>
#include <string>

#include "analysis/controls/StaticPicture.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace trelvo {

class CQirGestioneLingue;

namespace preferences {
inline constexpr UINT IDD = 143;
inline constexpr int IDC_STATIC_TEAM = 1612;
inline constexpr int IDC_STATIC_NAME = 1747;
inline constexpr int IDC_EDIT_TEAM_NAME = 1616;
inline constexpr int IDC_STATIC_INFO = 1748;
inline constexpr int IDC_EDIT_TEAM_INFO = 1615;
inline constexpr int IDC_STATIC_LOGO = 1749;
inline constexpr int IDC_STATIC_PICTURE = 1614;
inline constexpr int IDC_BUTTON_NO_PICTURE = 1662;
inline constexpr int IDC_BUTTON_CHOOSE_PICTURE = 1613;
inline constexpr const char* kSection = "DIALOG_PREFERENCES";
inline constexpr const char* kPictureFilter = "JPEG Files (*.jpg)|*.jpg|BMP Files (*.bmp)|*.bmp||";
// What the settings file gives back of the team name and information: their
// stored form (platform::WriteProfileText) read through a 512-byte buffer.
inline constexpr std::size_t kTeamTextBytes = 511;
} // namespace preferences

class CDlg_Preferences : public CDialog {
public:
    explicit CDlg_Preferences(CWnd* parent = nullptr, CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Choose Picture: an existing JPEG or BMP file becomes the logo shown.
    void OnChoosePicture();
    // No Picture: no logo.
    void OnNoPicture();
    const CStaticPicture& Picture() const { return m_picture; }

    std::string m_strTeamName;
    std::string m_strTeamInfo;
    std::string m_strLogoPath; // full path; empty for no logo

private:
    CStaticPicture m_picture;
    CQirGestioneLingue* m_pLanguages = nullptr;
    CFont m_font;
    std::string m_strShownLogo; // the logo while the dialog is open
};

} // namespace trelvo
