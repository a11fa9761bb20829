#include "download/ui/ScarvonApp.h"

#include <atomic>
#include <cerrno>

#include "download/foundations/DbQir.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/XMapQirLoggerData.h"
#include "download/logger/ConfMemLogger.h"
#include "download/logger/DownloadAndSave.h"
#include "download/logger/DownloadTexts.h"
#include "download/ui/DialogSupport.h"
#include "download/ui/ScarvonDlg.h"
#include "platform/File.h"
#include "platform/FolderLock.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace scarvon {

namespace {
std::atomic<CScarvonApp*> g_pScarvonApp{nullptr};
} // namespace

CScarvonApp::CScarvonApp() {
    g_pScarvonApp.store(this);
    SetCallerVersionSource(this);
    SetModeFlagsSource(this);
}

CScarvonApp::~CScarvonApp() {
    CScarvonApp* self = this;
    if (g_pScarvonApp.compare_exchange_strong(self, nullptr)) SetCallerVersionSource(nullptr);
    ClearModeFlagsSource(this);
}

CScarvonApp* CScarvonApp::Running() {
    return g_pScarvonApp.load();
}

BOOL CScarvonApp::StartUp() {
    if (!XQirWinApp_Zkt::InitInstance()) return FALSE;
    CGestioneLingue* language = GetLanguageManager(4);
    if (m_nLanguage != -1 && language) language->m_nLanguageIndex = m_nLanguage;
    // The texts of the files this program reads and writes follow its
    // language, and so does the decimal separator of typed numbers.
    if (language) platform::SetProgramLanguage(language->m_nLanguageIndex);
    ApplyMessageBoxTexts();
    ApplyToolkitLanguage();
    // One program folder serves one copy at a time, whoever runs it: the
    // downloaded image in it is the download's until it is saved.
    // Only a hold that another copy has is "in use"; a hold this folder's
    // file system refuses for another reason is told as what it is, and the
    // program goes on.
    const platform::FolderHold hold = platform::HoldFolderForProcess(GetAppFolder());
    const int holdError = errno;
    m_programFolderInUse = hold == platform::FolderHold::InUse;
    if (m_programFolderInUse) {
        AfxMessageBox(ProgramFolderInUseText(GetAppFolder()), MB_ICONERROR);
        return FALSE;
    }
    if (hold == platform::FolderHold::Failed)
        AfxMessageBox(ProgramFolderNotHeldText(GetAppFolder(), holdError), MB_ICONWARNING);
    // A save into DATA that a kill interrupted leaves its whole test or
    // nothing of it, before any name is checked against the folder.
    FinishInterruptedSaves(GetAppFolder() + "DATA");
    return TRUE;
}

int CScarvonApp::RunMainDialog() {
    CScarvonDlg dlg;
    return static_cast<int>(dlg.DoModal());
}

void CScarvonApp::FreeSharedObjects() {
    FreeLanguageManagers();
    FreeLoggerConfigData();
    FreeSlaveConfigData();
    FreeConfigDb();
    ReleaseConfMemFactory();
}

BOOL CScarvonApp::InitInstance() {
    if (!StartUp()) return FALSE;
    RunMainDialog();
    FreeSharedObjects();
    return FALSE;
}

} // namespace scarvon
