#include "analysis/shell/MainFrameCommands.h"

#include <filesystem>

#include "analysis/dialogs/Dlg_About.h"
#include "analysis/dialogs/Dlg_FindManuals.h"
#include "analysis/dialogs/Dlg_Preferences.h"
#include "analysis/dialogs/Dlg_SelLanguage.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace trelvo {

namespace {

// The help of the further products.
constexpr int kProductsManualKind = 4;

std::string AppText(CQirGestioneLingue* languages, const char* key, const char* fallback) {
    return languages ? languages->LookupText(fallback, "APPLICATION_WISE", key) : std::string(fallback);
}

// True when the text is the placeholder of key, in the current language or in English.
bool IsPlaceholder(CQirGestioneLingue* languages, const std::string& text, const char* key,
                   const char* english) {
    return text == english || text == AppText(languages, key, english);
}

// Stores a team text, or removes its key when it is the placeholder.
void WriteTeamText(CQirGestioneLingue* languages, const std::string& text, const char* section,
                   const char* key, const char* placeholderKey, const char* placeholder,
                   BOOL (*write)(const std::string&)) {
    if (IsPlaceholder(languages, text, placeholderKey, placeholder))
        platform::DeleteProfileText(section, key, GetMainIniPath());
    else
        write(text);
}

constexpr const char* kInsertInfo = "To insert information here use menu File->preferences.";
constexpr const char* kInsertName = "To insert your name here use menu File->preferences.";

// The texts of OpenManual's results 1 (no PDF program) and 2 (it did not start).
std::string NoPdfReaderText(CQirGestioneLingue* languages) {
    return AppText(languages, "MSG_PDF", "Microsoft Windows is unable to find Acrobat PDF Reader.") + "\n" +
           AppText(languages, "MSG_READER", "Please be sure Acrobat Reader is installed.") + "\n" +
           AppText(languages, "MSG_INSTALL", "If not, do you want to install it now?");
}
std::string PdfReaderFailedText(CQirGestioneLingue* languages) {
    return AppText(languages, "MSG_HELP_FILE", "Acrobat PDF Reader is unable to open help file.") + "\n" +
           AppText(languages, "MSG_RELEASE", "Do you want to check the release of Acrobat Reader?");
}

} // namespace


INT_PTR RunPreferencesCommand(CWnd* parent, CQirGestioneLingue* languages) {
    CDlg_Preferences dlg(parent, languages);
    GetTeamInfo(dlg.m_strTeamInfo, languages);
    GetTeamName(dlg.m_strTeamName, languages);
    GetTeamLogoPath(dlg.m_strLogoPath);
    const INT_PTR result = dlg.DoModal();
    if (result != IDOK) return result;
    WriteTeamText(languages, dlg.m_strTeamInfo, "TeamInfo", "Info", "MSG_INSERT_INFO", kInsertInfo,
                  WriteTeamInfo);
    WriteTeamText(languages, dlg.m_strTeamName, "TeamName", "Name", "MSG_INSERT_NAME", kInsertName,
                  WriteTeamName);
    WriteTeamLogoPath(dlg.m_strLogoPath);
    return result;
}

INT_PTR RunLanguageCommand(CWnd* parent, CQirGestioneLingue& languages) {
    if (!languages.IsOpen()) {
        AfxMessageBox("It is not possible to change the language.");
        return 0;
    }
    const DWORD before = languages.GetLanguage();
    CDlg_SelLanguage dlg(parent);
    const INT_PTR result = dlg.RunModal(&languages);
    if (result == IDOK) languages.WriteLanguageIni(languages.GetLanguage());
    languages.SetLanguage(before);
    return result;
}

int RunManualsCommand(CWnd* parent, CQirGestioneLingue* languages) {
    const std::string code =
        languages ? languages->GetManualLanguageCode() : CQirGestioneLingue::ManualLanguageCode(1);
    const int result = CQirGestioneUtility::OpenManual(parent, find_manuals::kProgramManualKind, code);
    std::string text;
    switch (result) {
    case 1:
        text = NoPdfReaderText(languages);
        break;
    case 2:
        text = PdfReaderFailedText(languages);
        break;
    case 3:
        text = AppText(languages, "MSG_MANUALS",
                       "No Qir help files are installed, would you kile to install manuals now?");
        break;
    default:
        return result;
    }
    if (AfxMessageBox(text, MB_YESNO) == IDYES) {
        CDlg_FindManuals dlg(parent, languages);
        dlg.DoModal();
    }
    return result;
}

int RunProductsCommand(CWnd* parent, CQirGestioneLingue* languages) {
    const int result = CQirGestioneUtility::OpenManual(parent, kProductsManualKind, "eng");
    switch (result) {
    case 1:
    case 2:
        if (AfxMessageBox(result == 1 ? NoPdfReaderText(languages) : PdfReaderFailedText(languages), MB_YESNO) ==
            IDYES) {
            CDlg_FindManuals dlg(parent, languages);
            dlg.DoModal();
        }
        break;
    case 3:
        AfxMessageBox(AppText(languages, "MSG_NO_FILES", "No Qir Products help files are installed.") + "\n" +
                          AppText(languages, "MSG_CD_ROM", "Such files are usually installed by the CD-ROM installation") +
                          "\n" +
                          AppText(languages, "MSG_INSTALLATION", "and not by the web downloaded installation."),
                      MB_OK);
        break;
    default:
        break;
    }
    return result;
}

int RunContactUsCommand(CWnd* parent, CQirGestioneLingue* languages) {
    (void)parent;
    const std::string page = CQirGestioneUtility::GetContactUsFolder("contact_us.htm");
    std::error_code error;
    if (!std::filesystem::is_regular_file(page, error)) {
        // No browser can help with a page that is not there: say which file is missing.
        AfxMessageBox(AppText(languages, "MSG_CONTACT_PAGE_MISSING",
                              "The contact page is missing from the program folder:") +
                          "\n'" + page + "'",
                      MB_OK);
        return kContactPageMissing;
    }
    const int result = CQirGestioneUtility::OpenInDefaultBrowser(page);
    if (result == 1 || result == 2) {
        const std::string first =
            result == 1 ? AppText(languages, "MSG_MW", "Microsoft Windows is unable to locate your default internet browser.")
                        : AppText(languages, "MSG_INTERNET",
                                  "Your default internet browser is unable to open the 'contact us' file provided.");
        AfxMessageBox(first + "\n" + AppText(languages, "MSG_OPEN_FILE", "Please open file") + " '" + page + "'",
                      MB_OK);
    }
    return result;
}

void RunAboutCommand(CWnd* parent, CQirGestioneLingue* languages) {
    CDlg_About dlg(parent, languages, GetProgramName());
    dlg.DoModal();
}

} // namespace trelvo
