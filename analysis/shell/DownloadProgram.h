#pragma once
// Starting the download program "download" from the analysis program: a
// running copy is brought forward; otherwise the program in the program
// folder is started with one argument that names the caller and the
// language ("-ver<name><release>[#]-LINGUA <n>").
#include <string>

#include "platform/WinTypes.h"

namespace trelvo {

class CQirGestioneLingue;

// The file name of the download program in the program folder.
inline constexpr const char* kDownloadProgramName = "download";

// The argument string for a language number.
std::string BuildDownloadArguments(DWORD language);
// 1 when a running download program answered and comes forward, else 0.
int ActivateDownloadProgram();
// The Download command: activates a running copy or starts the program by
// its absolute path, its argument string as one argument, in the program
// folder. A program that cannot be started is reported ("MSG_FILE_NOT_FOUND").
// 1 activated, 2 started, 0 failed.
int StartDownloadProgram(CQirGestioneLingue& languages);

} // namespace trelvo
