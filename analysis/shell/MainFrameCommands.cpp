#include "analysis/shell/MainFrameCommands.h"

#include <filesystem>
#include <optional>

#include "analysis/dialogs/Dlg_About.h"
#include "analysis/dialogs/Dlg_FindManuals.h"
#include "analysis/dialogs/Dlg_Preferences.h"
#include "analysis/dialogs/Dlg_SelLanguage.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Text.h"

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

// The team text to store, or none when it is the placeholder (its key is removed).
std::optional<std::string> TeamText(CQirGestioneLingue* languages, const std::string& text,
                                    const char* placeholderKey, const char* placeholder) {
    if (IsPlaceholder(languages, text, placeholderKey, placeholder)) return std::nullopt;
    return text;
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

std::string SettingsNotSavedText(CQirGestioneLingue* languages, const std::string& file) {
    return platform::FillPlaceholders(
        AppText(languages, "MSG_SETTINGS_NOT_SAVED", "The settings could not be saved in file '%s'."),
        {file});
}

std::string WithWriteRefusal(const std::string& told) {
    // Why the settings write was refused where the platform knows it (its
    // lock held, or something else than a file at the lock's name).
    const std::string refusal = platform::LastProfileWriteRefusal();
    return refusal.empty() ? told : told + "\n" + refusal;
}

void TellSettingsNotSaved(CQirGestioneLingue* languages, const std::string& file) {
    AfxMessageBox(WithWriteRefusal(SettingsNotSavedText(languages, file)), MB_OK | MB_ICONEXCLAMATION);
}

INT_PTR RunPreferencesCommand(CWnd* parent, CQirGestioneLingue* languages) {
    std::string info, name, logo;
    GetTeamInfo(info, languages);
    GetTeamName(name, languages);
    GetTeamLogoPath(logo);
    // What the dialog showed when it opened: only values changed from these
    // are written, so that what another copy saved meanwhile stays.
    const std::string infoRead = info, nameRead = name, logoRead = logo;
    for (;;) {
        CDlg_Preferences dlg(parent, languages);
        dlg.m_strTeamInfo = info;
        dlg.m_strTeamName = name;
        dlg.m_strLogoPath = logo;
        const INT_PTR result = dlg.DoModal();
        if (result != IDOK) return result;
        STeamPreferences changes;
        changes.infoChanged = dlg.m_strTeamInfo != infoRead;
        changes.nameChanged = dlg.m_strTeamName != nameRead;
        changes.logoChanged = dlg.m_strLogoPath != logoRead;
        changes.info = TeamText(languages, dlg.m_strTeamInfo, "MSG_INSERT_INFO", kInsertInfo);
        changes.name = TeamText(languages, dlg.m_strTeamName, "MSG_INSERT_NAME", kInsertName);
        changes.logoPath = dlg.m_strLogoPath;
        // The changed values in one rewrite: a refused write leaves the file as it was.
        if (WriteTeamPreferences(changes)) return result;
        TellSettingsNotSaved(languages, GetMainIniPath());
        // Back with what was typed and chosen, to try again or cancel.
        info = dlg.m_strTeamInfo;
        name = dlg.m_strTeamName;
        logo = dlg.m_strLogoPath;
    }
}

INT_PTR RunLanguageCommand(CWnd* parent, CQirGestioneLingue& languages) {
    if (!languages.IsOpen()) {
        AfxMessageBox("It is not possible to change the language.");
        return 0;
    }
    const DWORD before = languages.GetLanguage();
    CDlg_SelLanguage dlg(parent);
    const INT_PTR result = dlg.RunModal(&languages);
    // OK wrote the language chosen to Language.ini (or stayed open when it could not).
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
