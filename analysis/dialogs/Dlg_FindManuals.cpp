/*
 * Wires the four buttons of the find-manuals dialog: two open fixed web pages in the default
 * browser, one copies PDF files the user picks into the help folder, and one searches CD-ROM
 * drives for the reader installer. OnInitDialog translates the dialog and joins translated
 * phrases, each with an English default, into three explanation texts, which UpdateData(FALSE)
 * then shows. Text and Message are the shared helpers: every lookup uses this dialog's language
 * section, and every message box carries the dialog's title.
 */
#include "analysis/dialogs/Dlg_FindManuals.h"

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"

namespace trelvo {

using namespace find_manuals;

CDlg_FindManuals::CDlg_FindManuals(CWnd* parent, CQirGestioneLingue* languages)
    : CDialog("IDD_DIALOG_FIND_MANUALS", parent), m_pLanguages(languages) {
    OnNotification(BN_CLICKED, IDC_BUTTON_WEBPAGE, [this] { OnWebPage(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_READER_WEB, [this] { OnReaderDownload(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_INSTALL_MANUALS, [this] { InstallManualFiles(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_READER_CD, [this] { InstallReaderFromCd(); });
}

std::string CDlg_FindManuals::Text(const char* key, const char* defaultText) {
    return DialogText(m_pLanguages, defaultText, find_manuals::kSection, key);
}

void CDlg_FindManuals::Message(const std::string& text) {
    MessageBox(this, text, GetWindowText(), MB_OK);
}

void CDlg_FindManuals::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_STATIC_EXPLAIN_WEB, m_strExplainWeb);
    DDX_Text(pDX, IDC_STATIC_EXPLAIN_INSTALL, m_strExplainInstall);
    DDX_Text(pDX, IDC_STATIC_EXPLAIN_READER, m_strExplainReader);
}

BOOL CDlg_FindManuals::OnInitDialog() {
    CDialog::OnInitDialog();
    TranslateDialogTexts(m_pLanguages, *this, find_manuals::kSection, "IDD_DIALOG_FIND_MANUALS", static_cast<LONG>(find_manuals::IDD));
    m_strExplainWeb =
        Text("IDC_STATIC_1_1", "Click the 'Qir manuals webpage' button down here to download") + " " +
        Text("IDC_STATIC_1_2",
             "the latest version available of Trelvo manual and Qir products information sheets");
    m_strExplainInstall =
        Text("IDC_STATIC_3_1", "Click the 'Install downloaded manual file(s)' button down here") + " " +
        Text("IDC_STATIC_3_2", "to properly configure Trelvo in order to correctly open manual file(s)");
    m_strExplainReader =
        Text("IDC_STATIC_5_1", "Acrobat Reader (TM) is supplied with Qir CD_ROM and is freely downloadable "
                               "from Adobe (TM) website.") +
        " " +
        Text("IDC_STATIC_5_2",
             "On Qir CD-ROM you can find the latest Acrobat Reader at the moment of Trelvo release") +
        ", " + Text("IDC_STATIC_5_3", "on Adobe website you may find the latest available.");
    UpdateData(FALSE);
    return TRUE;
}

void CDlg_FindManuals::OnWebPage() {
    CQirGestioneUtility::OpenInDefaultBrowser(kMakerWebSite);
}

void CDlg_FindManuals::OnReaderDownload() {
    CQirGestioneUtility::OpenInDefaultBrowser(kReaderDownloadPage);
}

// Returns quietly when the user picks nothing. Each file is tested and copied on its own, so one
// refused or failed file does not stop the others, and the closing hint appears only if at least
// one copy succeeded.
void CDlg_FindManuals::InstallManualFiles() {
    const std::vector<std::string> files =
        platform::ui::CommonDialogs().GetOpenFileNames(this, "", "", kManualFilter, true);
    if (files.empty()) return;
    bool copied = false;
    for (const std::string& path : files) {
        // Keeps only the file name: for "D:\dl\man.pdf" the cut is at the last backslash and name
        // becomes "man.pdf"; a path with no separator is used whole.
        const std::size_t cut = path.find_last_of("/\\");
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        const std::string destination = CQirGestioneUtility::GetHelpFolder(name);
        // The test is made on the destination path in the help folder for the program's own manual
        // kind; any result other than 1 refuses the file.
        if (CQirGestioneUtility::IsManualFile(kProgramManualKind, destination) != 1) {
            Message(Text("MSG_FILE", "The file") + "'" + name + "'" +
                    Text("MSG_VALID", "is not a valid FennoTrelvo help file"));
            continue;
        }
        // The help folder is made on the first install.
        platform::CreateFolder(CQirGestioneUtility::GetHelpFolder());
        if (platform::CopyFile(path, destination, false)) {
            copied = true;
        } else {
            Message(Text("MSG_COPY_FAILED", "The file could not be copied into the help folder:") + " '" +
                    name + "' -> '" + CQirGestioneUtility::GetHelpFolder() + "'");
        }
    }
    if (copied)
        Message(Text("MSG_HELP", "FennoTrelvo help correctly installed.") +
                Text("MSG_MANUALS",
                     "Close the 'Find manuals' dialog window and click again on FennoTrelvo help menu."));
}

// Drives that are not CD-ROMs, or that lack the folder or the installer, are skipped. The first
// drive that holds the installer ends the search whether the user answers yes or no, so the
// no-disc message appears only when no drive had it.
void CDlg_FindManuals::InstallReaderFromCd() {
    for (const platform::DriveInfo& drive : platform::Drives().ListDrives()) {
        if (drive.type != DRIVE_CDROM) continue;
        // A disc's names may come in another letter case than written here.
        const std::string folder = platform::FindFileNoCase(drive.root, kReaderFolderOnCd);
        // An empty folder result means the folder was not found, so the installer is not searched
        // for inside it.
        const std::string installer =
            folder.empty() ? "" : platform::FindFileNoCase(folder, kReaderInstallerOnCd);
        if (installer.empty() || !CQirGestioneUtility::FileExists(installer)) continue;
        // A program found on a medium runs only when the user says so.
        const int answer = MessageBox(this,
                                      Text("MSG_RUN_INSTALLER", "Start this installer found on the CD-ROM?") +
                                          "\n'" + installer + "'",
                                      GetWindowText(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Only an explicit Yes runs the installer; MB_DEFBUTTON2 makes No the default, so pressing
        // Enter declines.
        if (answer == IDYES) CQirGestioneUtility::ShellOpenFile(installer);
        return;
    }
    Message(Text("MSG_NOCDROM", "Qir CD-ROM is not in your CD-ROM drive."));
}

} // namespace trelvo
