#pragma once
// The switches the download program's dialogs look at, read from the running
// application (the program's application object registers itself as their
// source); without one (tests that build a dialog alone) the dialogs see the
// switches' start-up values.
namespace scarvon {

class XQirWinApp_Zkt;

struct DownloadModeFlags {
    bool normalMode = true; // false in recovery mode ("RECOVERDAT", "RECOVERIMD")
    bool controlMode = false;
    bool doNotErase = false;
    bool fromKx = false;
    bool newDriver = true;
};
DownloadModeFlags CurrentModeFlags();

// The application whose switches CurrentModeFlags reads, or null for none.
void SetModeFlagsSource(const XQirWinApp_Zkt* app);
// Clears the source when it is still app (a later application keeps its place).
void ClearModeFlagsSource(const XQirWinApp_Zkt* app);

} // namespace scarvon
