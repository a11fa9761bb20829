// The Run manager's file commands: import of run files into the tests
// database and the data folder, export of a test's run file, and sending it
// by e-mail.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/RunFileMail.h"
#include "analysis/shell/RunFileRows.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/FileIdentity.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Seams.h"

namespace trelvo {

namespace {

constexpr LONG kMaxCopyCounter = 1000000;

// The file a copy failed on and the operating system's text of the reason,
// in a box with the information icon.
void ShowSystemError(const std::string& path, int error) {
    AfxMessageBox(path + "\n" + std::strerror(error ? error : EIO), MB_OK | MB_ICONINFORMATION);
}

// Two run files of the same recording: the import rewrites the test
// information of its copy, so the recording is told by the download's date
// text, the lap count and each run's id and date.
bool SameRecording(const std::string& a, const std::string& b, const BYTE* settings) {
    CQirGestioneZOZrunlap x, y;
    LONG error = 0;
    if (!x.LoadRun(a, 1, 1, 0, &error, settings) || !y.LoadRun(b, 1, 1, 0, &error, settings)) return false;
    if (ZozText(x.GetRunData().header.dateText, x.GetRunData().codePage) !=
            ZozText(y.GetRunData().header.dateText, y.GetRunData().codePage) ||
        x.GetRunData().header.lapCount != y.GetRunData().header.lapCount ||
        x.GetRunData().runs.size() != y.GetRunData().runs.size())
        return false;
    for (std::size_t i = 0; i < x.GetRunData().runs.size(); ++i)
        if (x.GetRunData().runs[i].runId != y.GetRunData().runs[i].runId || x.GetRunData().runs[i].dateTime != y.GetRunData().runs[i].dateTime)
            return false;
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsInside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(path, ec);
    const auto f = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

// Exports go to drives that keep what is written on them: none at all (a
// network path), removable, fixed or remote ones; never to a CD-ROM, a RAM
// disk or a drive of a kind the system cannot tell.
bool ExportMediaAccepted(const std::string& target) {
    switch (platform::GetDriveTypeOfPath(target)) {
    case DRIVE_NO_ROOT_DIR:
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_REMOTE:
        return true;
    default:
        return false;
    }
}

// A copy made by an import, and the backup its load made beside it, removed
// again unless the import keeps them: each only while its name still names
// the very file made (a file put back after a refused write is that file),
// and the numbered folder made for the copy only when nothing else has come
// into it.
struct ImportCopy {
    std::string path;
    platform::FileIdentity made;
    std::string backupPath;
    platform::FileIdentity backupMade;
    std::string createdFolder;
    bool keep = false;
    ~ImportCopy() {
        if (keep || path.empty()) return;
        platform::RemoveIfSameFile(path, made);
        if (!backupPath.empty()) platform::RemoveIfSameFile(backupPath, backupMade);
        std::error_code ec;
        if (!createdFolder.empty()) std::filesystem::remove(createdFolder, ec);
    }
};

// The backup a load makes of a run file (it never replaces an earlier one).
std::string LoadBackupOf(const std::string& runFile) {
    return runFile.size() >= 3 ? runFile.substr(0, runFile.size() - 3) + "bak" : runFile + ".bak";
}

} // namespace

void CViewFormPrincipale::OnImport() {
    CTrelvoAppCore* app = App();
    std::string initial;
    if (!ReadDefaultTrackFolder(initial) || initial.empty()) initial = CQirGestioneUtility::GetExeFolder();
    const std::vector<std::string> files = platform::ui::CommonDialogs().GetOpenFileNames(
        this, RmText(app, "Open ZOZ file", "MSG_ZOZ"), initial, "QIR - Trelvo (*.zoz)|*.ZOZ||", true);
    if (!files.empty() && app) {
        CQirGestioneZOZrunlap run;
        AttachConfig(app, run);
        LONG copyCounter = 0;
        for (const std::string& chosen : files) {
            CWaitCursor wait;
            ImportFile(chosen, run, copyCounter);
        }
    }
    m_gridProveRun.FillTestsAndRuns();
    m_gridCampCirc.Refresh();
    SetFocus();
    Invalidate();
}

void CViewFormPrincipale::ImportFile(const std::string& chosen, CQirGestioneZOZrunlap& run,
                                     LONG& copyCounter) {
    CTrelvoAppCore* app = App();
    CQirGestioneDBProveTrelvo& db = app->m_testDatabase;
    if (!db.IsOpened() || !db.m_pDbProve) return;
    if (chosen.find('\'') != std::string::npos) {
        RmMessage(
            RmText(app, "The path and the name of the selected file can NOT use ' ' ' character.",
                   "MSG_PATH") +
            "\n" +
            RmText(
                app,
                "Impossible to import the file you choose. Try again after renaming it on your hard drive.",
                "MSG_RENAMING"));
        return;
    }
    const std::string folder = FolderOf(chosen);
    const std::string name = NameOf(chosen);
    std::string lastFolder = folder;
    if (lastFolder.size() > 1 && (lastFolder.back() == '/' || lastFolder.back() == '\\'))
        lastFolder.pop_back();
    WriteDefaultTrackFolder(lastFolder);
    const std::string testInDb = RmText(app, "This test is already in the database.", "MSG_TEST_IN_DB");

    auto rowExists = [&](const std::string& fileFolder, const std::string& fileName) {
        tagPROVA_DB probe;
        probe.NOME_FILE = fileName;
        probe.PATH_FILE = fileFolder;
        try {
            return db.m_pDbProve->FindRecord(&probe, -5, nullptr) == 1;
        } catch (const std::exception&) {
            return false;
        }
    };
    // The chosen file itself may already be a test.
    if (rowExists(folder, name)) {
        RmMessage(testInDb);
        return;
    }
    // The user's file is never changed: a file from outside the data folder is
    // imported as a copy in it. Copies of this same file already imported
    // count as duplicates, before anything is copied.
    const std::string data = CQirGestioneUtility::GetDataFolder();
    ImportCopy copy;
    std::string file = chosen;
    if (!IsInside(chosen, data)) {
        std::string target = data + "/" + name;
        LONG counter = copyCounter;
        while (platform::PathIsFile(target) && counter < kMaxCopyCounter) {
            if (rowExists(FolderOf(target), name) && SameRecording(target, chosen, app->GetUnitSettings())) {
                RmMessage(testInDb);
                return;
            }
            ++counter;
            target = data + "/" + platform::Format("%06d", static_cast<int>(counter)) + "/" + name;
        }
        copyCounter = counter;
        bool copied = false;
        int error = 0;
        if (!platform::PathIsFile(target)) {
            const std::string targetFolder = FolderOf(target);
            std::string created;
            if (!platform::PathIsFolder(targetFolder)) {
                if (platform::CreateFolder(targetFolder)) created = targetFolder;
            }
            platform::FileIdentity made;
            copied = platform::PathIsFolder(targetFolder) &&
                     platform::CopyFileToNew(chosen, target, [&made](const platform::FileIdentity& identity) {
                         made = identity;
                         return true;
                     });
            error = errno;
            // The copy whole, its size known too, while its name names what was made.
            if (copied && (!platform::IsSameFileAs(target, made) || !platform::GetFileIdentity(target, made))) {
                copied = false;
                error = EEXIST;
            }
            if (copied) {
                copy.path = target;
                copy.made = made;
                copy.createdFolder = created;
            } else if (!created.empty()) {
                std::error_code ec;
                std::filesystem::remove(created, ec);
            }
        }
        if (!copied) {
            if (copyCounter >= kMaxCopyCounter)
                ShowSystemError(target, error);
            else
                RmMessage(RmText(app,
                                 "Impossible to import the file you choose. Try again after copying it on "
                                 "your hard drive.",
                                 "MSG_IMPORT"));
            return;
        }
        file = target;
        platform::SetReadOnly(file, false);
    }
    const std::string fileFolder = FolderOf(file);
    LONG error = 0;
    // The backup the load makes of a copy is the import's own when there was none.
    const std::string backup = LoadBackupOf(file);
    const bool ownBackup = !copy.path.empty() && !platform::NameTaken(backup);
    const BOOL loaded = run.LoadRun(file, 1, 1, 0, &error, app->GetUnitSettings());
    if (ownBackup && platform::GetFileIdentity(backup, copy.backupMade)) copy.backupPath = backup;
    if (!loaded) {
        ShowRunFileError(app, error);
        RmMessage(RmText(app, "Impossible to open the file.", "MSG_OPEN_FILE"));
        return;
    }
    tagTEST_PROPERTIES properties = ReadTestProperties(run);
    ITestPropertiesDialog* dialog = GetTestPropertiesDialog();
    if (!dialog || dialog->DoModal(nullptr, properties) != IDOK) return;
    if (rowExists(fileFolder, NameOf(file))) return;
    tagPROVA_DB row;
    row.NOME_PROVA = properties.testName;
    row.NOME_FILE = NameOf(file);
    row.PATH_FILE = fileFolder;
    row.DATAORA_FILE = row.DATAORA_PROVA = run.GetRunDateTime();
    row.IS_IMPORTATO = 1;
    row.CODICE_TIPOPROVA = 0;
    row.CODICE_VEICOLO = properties.CODICE_VEICOLO;
    row.CODICE_PILOTA = properties.CODICE_PILOTA;
    row.CODICE_CAMPIONATO = properties.CODICE_CAMPIONATO;
    row.CODICE_PISTA = properties.CODICE_PISTA;
    row.COMMENTO = properties.comments;
    row.NUMERO_GIRI_PROVA = run.GetRunData().header.lapCount;
    row.NUMERO_GIRO_BEST = 0;
    row.TEMPO_GIRO_BEST = 0;
    row.NOME_MAPPA.clear();
    // The test's row and the texts of its file go in together, or neither
    // does (and a copy made for the import goes again).
    WriteTestProperties(run, properties);
    const tagRUN_ROWS_WRITE written = WriteRunFileAndRows(db, &run, [&](std::string* text) {
        if (db.m_pDbProve->AddRecord(row) == 1) return ERunRowsFailure::kNone;
        if (text) *text = db.m_pDbProve->GetLastErrorText();
        return ERunRowsFailure::kDatabase;
    });
    if (!written.Ok()) {
        RmMessage(RmText(app, "The test could not be added to the database.", "MSG_TEST_NOT_ADDED") + "\n" +
                  file + "\n" + RunRowsFailureText(app->m_languages, run, written, ERowsAhead::kNoRow));
        return;
    }
    copy.keep = true;
}

void CViewFormPrincipale::OnExport() {
    CTrelvoAppCore* app = App();
    std::vector<tagPROVA_DB> tests;
    for (LONG code : SelectedTests()) {
        tagPROVA_DB test;
        if (!ReadTest(code, test)) continue;
        const std::string path = TestFilePath(test.PATH_FILE, test.NOME_FILE);
        bool known = false;
        for (const auto& t : tests)
            known = known || TestFilePath(t.PATH_FILE, t.NOME_FILE) == path;
        if (!known) tests.push_back(test);
    }
    if (tests.size() == 1) {
        const tagPROVA_DB& test = tests.front();
        // A loaded file may be rewritten by the document at any time.
        if (IsTestFileLoaded(test)) {
            RmMessage(
                RmText(app, "The file of a selected test is loaded: unload it first.", "MSG_TEST_LOADED") +
                "\n" + TestFilePath(test.PATH_FILE, test.NOME_FILE));
            return;
        }
        const std::string source = TestFilePath(test.PATH_FILE, test.NOME_FILE);
        const std::string target = platform::ui::CommonDialogs().GetSaveFileName(
            this, RmText(app, "Export test", "MSG_EXPORTTEST"), test.NOME_FILE,
            "QIR - Kestrom 2 (*.zoz)|*.ZOZ||", RmText(app, "ZOZ", "MSG_FILE_ZOZ"),
            CDialogTexts::QuotedFileNameRefusal(app ? &app->m_languages : nullptr));
        if (!target.empty()) {
            std::error_code ec;
            if (!ExportMediaAccepted(target)) {
                RmMessage(RmText(app, "Impossible to save on this media.", "MSG_MEDIA"));
            } else if (std::filesystem::equivalent(source, target, ec)) {
                // Copying a file over itself would empty it.
                RmMessage(RmText(app, "Impossible to save on this media.", "MSG_MEDIA"));
            } else if (!platform::CopyFile(source, target, false)) {
                const int error = errno;
                AfxMessageBox(RmText(app, "The test file could not be exported.", "MSG_EXPORT_FAILED") +
                                  "\n" + target + "\n" + std::strerror(error ? error : EIO),
                              MB_OK | MB_ICONWARNING);
            }
        }
    }
    Invalidate();
}

void CViewFormPrincipale::OnSendByEmail() {
    CTrelvoAppCore* app = App();
    m_gridProveRun.UpdateSelectionInfo();
    tagPROVA_DB test;
    if (m_gridProveRun.m_nSelectedTest == -1 || !ReadTest(m_gridProveRun.m_nSelectedTest, test)) return;
    const bool runRow = m_gridProveRun.m_nSelectedRun != -1;
    const std::string path = TestFilePath(test.PATH_FILE, test.NOME_FILE);
    std::vector<std::string> attachments;
    std::string subject;
    if (platform::PathIsFile(path)) {
        attachments.push_back(path);
        subject = RmText(app, runRow ? "File '" : "File", "MSG_FILE1") + " '" + path + "' " +
                  RmText(app, runRow ? "' is being sent." : "is being sent.", "MSG_FILE2");
    } else {
        subject =
            RmText(app, runRow ? "Unable to find file '" : "Unable to find file", "MSG_FILE_NOT_FOUND1") +
            " '" + path + "' " +
            RmText(app, runRow ? "' on you hard disk." : "on you hard disk.", "MSG_FILE_NOT_FOUND2");
    }
    const std::string to = ProductSupportAddress();
    const std::string cc = SoftwareSupportAddress();
    // The mail program's hand-over carries no copy recipients: both support
    // addresses go as recipients, so that the run file stays attached.
    if (SendMailMapi(this, to + ";" + cc, "", "", subject, "", attachments.empty() ? nullptr : &attachments,
                     nullptr) != 0) {
        if (!SendMailTo(nullptr, {to}, {cc}, {}, subject, "", &attachments,
                        RmText(app, "Please attach files", "MSG_PLEASE"),
                        RmText(app, "into this e-mail", "MSG_INTO")))
            RmMessage(RmText(app, "The mail program could not be started.", "MSG_NO_MAIL"));
    }
}

} // namespace trelvo
