#pragma once
// The test information dialog as the Run manager opens it: the texts of a
// run file's test information block, a championship code to preset, and after
// OK the texts and the four lookup codes the user chose. The dialog itself
// lives with the program's dialogs; it is installed here at start-up, and
// tests install a scripted one. Without one every request counts as cancelled.
#include <string>

#include "platform/Text.h"
#include "platform/WinTypes.h"

class CWnd;

namespace trelvo {

struct tagTEST_PROPERTIES {
    std::string vehicle;
    std::string track;
    std::string driver;
    std::string testName;
    std::string comments;
    std::string championship;
    // The code page of the run file's texts: the dialog checks typed texts against it.
    platform::CodePage codePage = platform::FileCodePage();
    LONG presetChampionship = -1; // CODICE_CAMPIONATO to preset, -1 none
    // After OK: the codes of the names chosen.
    LONG CODICE_VEICOLO = -1;
    LONG CODICE_PISTA = -1;
    LONG CODICE_PILOTA = -1;
    LONG CODICE_CAMPIONATO = -1;
};

class ITestPropertiesDialog {
public:
    virtual ~ITestPropertiesDialog() = default;
    // Shows the dialog modally over parent (may be null); IDOK leaves the
    // user's choice in properties.
    virtual int DoModal(CWnd* parent, tagTEST_PROPERTIES& properties) = 0;
};

// Installs the dialog (not owned); nullptr removes it.
void SetTestPropertiesDialog(ITestPropertiesDialog* dialog);
ITestPropertiesDialog* GetTestPropertiesDialog();

} // namespace trelvo
