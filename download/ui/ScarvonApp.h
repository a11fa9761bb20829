#pragma once
// The download program's application object: the framework's start-up
// (single instance, command line, switches), the language of the download
// texts, the main dialog run modally, and the release of the process-wide
// objects in their order once it has closed. The program ends then.
//
// The dialogs read the switches of the running application through
// CurrentModeFlags (DownloadModeFlags.h); the application is their source.
#include <string>

#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/XQirWinApp_Zkt.h"
#include "download/logger/QirGestioneUtility.h"
#include "download/ui/DownloadModeFlags.h"

namespace scarvon {

class CScarvonApp : public XQirWinApp_Zkt, public ICallerVersionSource {
public:
    CScarvonApp();
    ~CScarvonApp() override;

    // Start-up, the main dialog, the release of the shared objects; always
    // FALSE, so the program ends when the main dialog has closed.
    BOOL InitInstance() override;
    // The framework's start-up and the language of language database 4.
    // FALSE when another copy runs.
    BOOL StartUp();
    // StartUp refused the start because another copy of the program (another
    // user's) uses the program folder: its downloads would share the folder's
    // downloaded image. Told already.
    bool ProgramFolderInUse() const { return m_programFolderInUse; }
    // Runs the main dialog modally; its result.
    int RunMainDialog();
    // Frees the language managers, the logger set, the expansion set, the
    // configuration database and the configuration-memory factory, in this order.
    static void FreeSharedObjects();

    std::string CallerVersion() const override { return m_strCallerVersion; }

    // The application whose switches the dialogs read (the last one made), or null.
    static CScarvonApp* Running();

    CQirGestioneINI m_ini; // the download settings

private:
    bool m_programFolderInUse = false;
};

// The program's one application object.
extern CScarvonApp theApp;

} // namespace scarvon
