/*
 * Starts or brings forward the download program. StartDownloadProgram first tries
 * ActivateDownloadProgram, which sends an instance message to a running copy. Only when no copy
 * answers does it build the language argument and launch the program from the program folder.
 */
#include "analysis/shell/DownloadProgram.h"

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "suite/InstanceMessages.h"

namespace trelvo {

// The parts are joined with no separator, so for language 3 the string ends in "[#]-LINGUA 3"
// right after the release text.
std::string BuildDownloadArguments(DWORD language) {
    return "-ver" + GetProgramName() + GetReleaseText() +
           platform::Format("[#]-LINGUA %d", static_cast<int>(language));
}

int ActivateDownloadProgram() {
    // The download program's copy of this user and domain, as its one-copy rule counts them.
    return platform::SendInstanceMessage(CTrelvoGlobals::kMsgAltraIstanzaDownload, 200, {},
                                         DownloadInstanceScope()) != 0
               ? 1
               : 0;
}

int StartDownloadProgram(CQirGestioneLingue& languages) {
    // A copy that answers is only brought forward; no second one is launched.
    if (ActivateDownloadProgram() == 1) return 1;
    const std::string arguments = BuildDownloadArguments(languages.GetLanguage());
    const std::string program = CQirGestioneUtility::GetExeFolderFile(kDownloadProgramName);
    const int result =
        platform::Shell().StartProgram(program, arguments, CQirGestioneUtility::GetExeFolder());
    // A result of 32 or less counts as a failed start; it is reported, then 0 is returned.
    if (result <= 32) {
        AfxMessageBox(
            languages.LookupText("Cannot find file Download.exe", "APPLICATION_WISE", "MSG_FILE_NOT_FOUND"),
            MB_OK);
        return 0;
    }
    return 2;
}

} // namespace trelvo
