#pragma once
// What frames, documents, views and dock bars ask of the program object
// (CWinApp provides it). They sit below the application class, so they reach
// the program through this interface; null while there is no program object
// (tests that make windows alone).
#include <string>

#include "platform/WinTypes.h"

class QPrinter;

namespace platform::ui {

class IAppServices {
public:
    // Closes every document of every template (the main window is closing).
    virtual void CloseAllDocuments(BOOL endSession) = 0;
    // Gives the printer the Print setup choice; FALSE, printer untouched, before any choice.
    virtual BOOL ApplyPrinterSetup(QPrinter& printer) const = 0;
    // The program's profile file (where the bars' state is kept), or empty.
    virtual std::string ProfileFile() const = 0;

protected:
    ~IAppServices() = default;
};

// The current program object's services, or null.
IAppServices* AppServices();

} // namespace platform::ui
