#pragma once
// Find manuals (dialog 177): helps the user get the program's PDF manual into
// place. It opens the maker's web site, copies downloaded manual files into
// the help folder after testing their names, and gets a PDF reader either by
// starting the reader's installer from the product CD-ROM (after the user
// confirms it) or by opening the reader vendor's download page.
#include <string>

#include "platform/ui/windows/Dialog.h"

namespace trelvo {

class CQirGestioneLingue;

namespace find_manuals {
inline constexpr UINT IDD = 177;
inline constexpr int IDC_STATIC_EXPLAIN_WEB = 1748;
inline constexpr int IDC_STATIC_EXPLAIN_INSTALL = 1750;
inline constexpr int IDC_STATIC_EXPLAIN_READER = 1752;
inline constexpr int IDC_BUTTON_WEBPAGE = 1666;
inline constexpr int IDC_BUTTON_INSTALL_MANUALS = 1667;
inline constexpr int IDC_BUTTON_READER_CD = 1669;
inline constexpr int IDC_BUTTON_READER_WEB = 1668;
inline constexpr const char* kSection = "DIALOG_FIND_MANUALS";
inline constexpr const char* kManualFilter = "PDF Files (.pdf )|*.pdf||";
// The program's own manual among the manual kinds.
inline constexpr int kProgramManualKind = 8;
// The maker's home page and the PDF reader's download page.
inline constexpr const char* kMakerWebSite = "http://www.qir.example/";
inline constexpr const char* kReaderDownloadPage = "https://get.adobe.com/reader/";
// The reader's installer on the product CD-ROM, below the disc's root.
inline constexpr const char* kReaderFolderOnCd = "AcrobatReader";
inline constexpr const char* kReaderInstallerOnCd = "AcrobatReader.exe";
} // namespace find_manuals

class CDlg_FindManuals : public CDialog {
public:
    explicit CDlg_FindManuals(CWnd* parent = nullptr, CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnWebPage();
    void OnReaderDownload();
    // Lets the user pick manual files and copies the valid ones into the help folder.
    void InstallManualFiles();
    // Looks for the reader's installer on the CD-ROM drives and starts it once
    // the user confirms.
    void InstallReaderFromCd();

    // The three explanations.
    std::string m_strExplainWeb;
    std::string m_strExplainInstall;
    std::string m_strExplainReader;

private:
    std::string Text(const char* key, const char* defaultText);
    void Message(const std::string& text);

    CQirGestioneLingue* m_pLanguages = nullptr;
};

} // namespace trelvo
