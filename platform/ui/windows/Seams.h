#pragma once
// The seams of the window layer: modal dialogs and the common dialogs
// (folder browser, colour, printer choice, print preview) go through one
// installed runner each, so tests script the answers and nothing blocks.
// The modal runner's interface lives with CDialog; here are its scripted
// runner and the common dialogs.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/windows/Dialog.h"

class CWnd;
class QPrinter;
class QPrintPreviewDialog;

namespace platform::ui {

// --- Modal dialogs (the runner interface is CDialog's, in Dialog.h).
// For tests: each dialog shown takes the next script, which works the dialog
// (types text, clicks buttons, usually OK or Cancel). A dialog the script left
// open, or one shown with no script left, is cancelled.
class ScriptedModalDialogs : public IModalRunner {
public:
    using Script = std::function<void(CDialog&)>;
    void Add(Script script);
    // Template names (or captions) of the dialogs shown, in order.
    std::vector<std::string> Shown() const;
    int RunModal(CDialog& dialog) override;

private:
    mutable std::mutex m_mutex;
    std::deque<Script> m_scripts;
    std::vector<std::string> m_shown;
};

// --- Common dialogs.
class ICommonDialogs {
public:
    virtual ~ICommonDialogs() = default;
    // The chosen folder, or an empty text when cancelled.
    virtual std::string BrowseForFolder(CWnd* owner, const std::string& title) = 0;
    // TRUE with the chosen colour; FALSE when cancelled.
    virtual BOOL ChooseColor(CWnd* owner, COLORREF initial, BOOL fullOpen, COLORREF& chosen) = 0;
    // Lets the user pick the printer; FALSE when cancelled.
    virtual BOOL ChoosePrinter(CWnd* owner, QPrinter& printer) = 0;
    // The print setup: printer, paper and orientation (PrintSetupDialog), OK
    // or Cancel; it prints nothing. FALSE (printer unchanged) when cancelled.
    virtual BOOL SetupPrinter(CWnd* owner, QPrinter& printer) = 0;
    // Shows the print preview until it is closed.
    virtual void ShowPrintPreview(QPrintPreviewDialog& preview) = 0;
    // Files to open: the chosen paths (at most one unless multiSelect), none
    // when cancelled. The filter has the "Name (*.ext)|*.ext|...||" form.
    virtual std::vector<std::string> GetOpenFileNames(CWnd* owner, const std::string& title,
                                                      const std::string& initialFolder, const std::string& filter,
                                                      bool multiSelect) = 0;
    // A file to save: the chosen path (defaultExtension added when the name
    // has none), or an empty text when cancelled. A name the dialog cannot
    // take as typed (the toolkit's own dialog reads one holding a double
    // quote as a list of names) is refused in the dialog with
    // quotedNameRefusal, its "%s" the name as typed (an English text when
    // none is given), and the dialog stays open: no other file is chosen.
    virtual std::string GetSaveFileName(CWnd* owner, const std::string& title, const std::string& initialPath,
                                        const std::string& filter, const std::string& defaultExtension,
                                        const std::string& quotedNameRefusal = {}) = 0;
};
// "Runs (*.zoz)|*.zoz|All files (*.*)|*.*||" as the list of name filters a
// file dialog shows ("Runs (*.zoz)", "All files (*)"): each shown name ends
// with its pair's patterns in parentheses, separated by blanks ("Zoz|*.zoz;*.zo1"
// gives "Zoz (*.zoz *.zo1)"); an empty name or pattern list ends the list.
std::vector<std::string> SplitFileFilter(const std::string& filter);
void SetCommonDialogs(ICommonDialogs* dialogs);
ICommonDialogs& CommonDialogs();

// For tests: queued answers; with none left a folder browse and a colour
// choice are cancelled. The printer (in the Print dialog and the print setup)
// prints to a PDF file when one is set, else the choice is cancelled.
// Previews render every page into the recorded page count.
class ScriptedCommonDialogs : public ICommonDialogs {
public:
    void AddFolder(std::string folder); // "" answers Cancel
    void AddColor(BOOL ok, COLORREF color);
    void SetPdfOutput(std::string path) { m_pdf = std::move(path); }
    void AddOpenFiles(std::vector<std::string> files); // empty answers Cancel
    void AddSaveFile(std::string path);                 // "" answers Cancel
    std::vector<std::string> Filters() const { return m_filters; }
    std::vector<std::string> Titles() const { return m_titles; }
    int PreviewsShown() const { return m_previews; }

    std::string BrowseForFolder(CWnd* owner, const std::string& title) override;
    BOOL ChooseColor(CWnd* owner, COLORREF initial, BOOL fullOpen, COLORREF& chosen) override;
    BOOL ChoosePrinter(CWnd* owner, QPrinter& printer) override;
    BOOL SetupPrinter(CWnd* owner, QPrinter& printer) override;
    void ShowPrintPreview(QPrintPreviewDialog& preview) override;
    std::vector<std::string> GetOpenFileNames(CWnd* owner, const std::string& title, const std::string& initialFolder,
                                              const std::string& filter, bool multiSelect) override;
    std::string GetSaveFileName(CWnd* owner, const std::string& title, const std::string& initialPath,
                                const std::string& filter, const std::string& defaultExtension,
                                const std::string& quotedNameRefusal = {}) override;

private:
    std::deque<std::vector<std::string>> m_openFiles;
    std::deque<std::string> m_saveFiles;
    std::vector<std::string> m_filters;
    std::deque<std::string> m_folders;
    std::deque<std::pair<BOOL, COLORREF>> m_colors;
    std::vector<std::string> m_titles;
    std::string m_pdf;
    int m_previews = 0;
};

} // namespace platform::ui
