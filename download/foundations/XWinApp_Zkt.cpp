/*
 * Implements the application base's start-up. InitApplication splits the stored command line into
 * the fixed token array, records the module path and program folder, and then publishes the object
 * in a process-wide pointer. AppFolder and AppDir read that pointer, so a call made before
 * InitApplication, or after the object is gone, falls back to the platform's program folder.
 */
#include "download/foundations/XWinApp_Zkt.h"

#include <atomic>

#include "download/foundations/PathHelpers.h"
#include "platform/Folders.h"

namespace scarvon {

namespace {

// The application whose folders the program uses; set by InitApplication.
std::atomic<XWinApp_Zkt*> g_pRunningApp{nullptr};

} // namespace

// The pointer is cleared only if it still names this object. Destroying an application that never
// ran InitApplication therefore leaves another application's registration in place.
XWinApp_Zkt::~XWinApp_Zkt() {
    XWinApp_Zkt* self = this;
    g_pRunningApp.compare_exchange_strong(self, nullptr);
}

std::string AppFolder() {
    if (XWinApp_Zkt* app = g_pRunningApp.load()) return app->GetAppFolder();
    return AddTrailingBackslash(platform::GetProgramFolder());
}

std::string AppDir() {
    return RemoveTrailingBackslash(AppFolder());
}

BOOL XWinApp_Zkt::InitApplication(const std::string& separator) {
    m_strTokenSeparator = separator.empty() ? std::string(" ") : separator;
    SplitCommandLine(m_strCommandLine, m_astrTokens.data(), kTokenCount, m_strTokenSeparator);
    BOOL result = BaseInitInstance();
    m_strModulePath = platform::GetProgramFile();
    // The program folder follows the platform's rule (FENNO_PROGRAM_FOLDER
    // when set), so tests and read-only installs can move it.
    m_strAppFolder = AddTrailingBackslash(platform::GetProgramFolder());
    m_strAppDir = RemoveTrailingBackslash(m_strAppFolder);
    g_pRunningApp.store(this);
    return result;
}

int XWinApp_Zkt::SplitCommandLine(const std::string& source, std::string* tokens, int count,
                                  std::string separator) {
    if (!tokens || count <= 0) return 0;
    for (int i = 0; i < count; ++i)
        tokens[i].clear();
    if (source.empty()) return 0;
    if (separator.empty()) separator = " ";
    int stored = 0;
    std::size_t pos = 0;
    while (pos <= source.size() && stored < count) {
        std::size_t found = source.find(separator, pos);
        std::size_t end = found == std::string::npos ? source.size() : found;
        // Empty pieces from adjacent separators, or from a separator at either end, are skipped
        // rather than stored. For example, "a[#][#]b" gives pos 0 to "a", pos 4 finds a separator
        // at once and stores nothing, and pos 7 reaches the end with "b".
        if (end > pos) tokens[stored++] = source.substr(pos, end - pos);
        if (found == std::string::npos) break;
        pos = found + separator.size();
    }
    return stored;
}

const std::string& XWinApp_Zkt::GetToken(int index) const {
    static const std::string empty;
    if (index < 0 || index >= kTokenCount) return empty;
    return m_astrTokens[static_cast<std::size_t>(index)];
}

} // namespace scarvon
