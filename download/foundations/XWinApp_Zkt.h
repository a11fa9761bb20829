#pragma once
// The download program's application base: splits the command line into
// tokens at a separator and works out the program folder. Everything else of
// the program asks it for the folder (GetAppFolder, GetAppDir).
#include <array>
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

class XWinApp_Zkt {
public:
    static constexpr int kTokenCount = 256;

    XWinApp_Zkt() = default;
    virtual ~XWinApp_Zkt();
    XWinApp_Zkt(const XWinApp_Zkt&) = delete;
    XWinApp_Zkt& operator=(const XWinApp_Zkt&) = delete;

    // The command line as the program received it: the text after the
    // program's name and the blanks that follow it.
    void SetCommandLine(std::string commandLine) { m_strCommandLine = std::move(commandLine); }
    const std::string& GetCommandLine() const { return m_strCommandLine; }

    // The framework start-up: splits the command line at separator (" " when
    // empty), runs the toolkit's own start-up and works out the folders.
    virtual BOOL InitApplication(const std::string& separator);
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // Fills tokens[0..count) from source: every piece between separators
    // that is not empty, in order, untrimmed, at most count of them; the
    // other slots are emptied. Gives the number of tokens stored.
    static int SplitCommandLine(const std::string& source, std::string* tokens, int count,
                                std::string separator);

    // The token at index 0..255; an empty text for any other index.
    const std::string& GetToken(int index) const;
    // The program folder with its trailing "/" ...
    const std::string& GetAppFolder() const { return m_strAppFolder; }
    // ... and without it.
    const std::string& GetAppDir() const { return m_strAppDir; }

    std::string m_strAppFolder;
    std::string m_strAppDir;
    std::string m_strModulePath;
    std::array<std::string, kTokenCount> m_astrTokens;
    std::string m_strTokenSeparator;

protected:
    // The toolkit's own instance start-up (nothing to do here).
    BOOL BaseInitInstance() { return TRUE; }

private:
    std::string m_strCommandLine;
};

// The program folder with its trailing "/" for every file the program
// reaches: the running application's (once its InitApplication has run),
// else the platform's program folder. AppDir is the same without the "/".
std::string AppFolder();
std::string AppDir();

} // namespace scarvon
