/*
 * Reads and writes the main settings file in the program folder through the profile calls,
 * building its path afresh for each call with GetMainIniPath. Plain keys go through Read and
 * Write. The team info and name go through platform::ReadProfileText and WriteProfileText, which
 * keep their line breaks. WriteTeamPreferences gathers only the flagged team changes into one list
 * and hands it to platform::WriteProfileChanges. The error counter is held between 0 and 10000 on
 * both read and write.
 */
#include "analysis/shell/TrelvoMainSettings.h"

#include <vector>

#include "analysis/dialogs/Dlg_Preferences.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// The text stored under section and key, or fallback when it is absent; size is the buffer size
// the profile call reads into, so longer texts come back cut.
std::string Read(const char* section, const char* key, DWORD size, const std::string& fallback = "") {
    return GetPrivateProfileString(section, key, fallback, GetMainIniPath(), size);
}

BOOL Write(const char* section, const char* key, const std::string& value) {
    return WritePrivateProfileString(section, key, value, GetMainIniPath());
}

// With no language table the English fallback is given; otherwise the key is looked up in the
// APPLICATION_WISE section, with fallback as its default.
std::string Lookup(CQirGestioneLingue* languages, const char* key, const char* fallback) {
    if (!languages) return fallback;
    return languages->LookupText(fallback, "APPLICATION_WISE", key);
}

} // namespace

std::string GetProgramName() {
    return "FennoTrelvo";
}
std::string GetReleaseText() {
    return "  -  Release 1.01.07 of September 09, 2010";
}
std::string GetMainIniName() {
    return "FennoTrelvoMain.ini";
}
std::string GetErrorReportSuffix() {
    return "_Error.loe";
}
std::string GetErrorDumpSuffix() {
    return "_Error.dmp";
}
std::string GetDefaultLogoName() {
    return "Logo_03.bmp";
}
std::string GetProductLogoName() {
    return "FennoDwen_logo.jpg";
}
std::string GetMainIniPath() {
    return CQirGestioneUtility::GetExeFolderFile(GetMainIniName());
}

bool ReadDefaultTrackFolder(std::string& folder) {
    folder = Read("General", "Default Track Folder", 1024);
    // An empty setting or one naming a folder that no longer exists gives false with folder
    // emptied, so a caller never gets a stale path.
    if (folder.empty() || !CQirGestioneUtility::DirectoryExists(folder)) {
        folder.clear();
        return false;
    }
    return true;
}

BOOL WriteDefaultTrackFolder(const std::string& folder) {
    return Write("General", "Default Track Folder", folder);
}

bool ReadSelectedChampionship(std::string& name) {
    // Always true; a missing key leaves name empty.
    name = Read("Champ_Track", "Championship", 128);
    return true;
}
BOOL WriteSelectedChampionship(const std::string& name) {
    return Write("Champ_Track", "Championship", name);
}

bool ReadSelectedTrack(std::string& name) {
    name = Read("Champ_Track", "Track", 128);
    return true;
}
BOOL WriteSelectedTrack(const std::string& name) {
    return Write("Champ_Track", "Track", name);
}

bool GetTeamLogoPath(std::string& path) {
    // True only when a path is stored; whether the file exists is not checked.
    path = Read("TeamLogo", "File", 512);
    return !path.empty();
}
BOOL WriteTeamLogoPath(const std::string& path) {
    return Write("TeamLogo", "File", path);
}

// The team texts keep their line breaks and their blanks at the ends; the
// preferences dialog takes no more than the read below gives back.
constexpr DWORD kTeamTextBuffer = static_cast<DWORD>(preferences::kTeamTextBytes + 1);

bool GetTeamInfo(std::string& info, CQirGestioneLingue* languages) {
    info = platform::ReadProfileText(
        "TeamInfo", "Info",
        Lookup(languages, "MSG_INSERT_INFO", "To insert information here use menu File->preferences."),
        GetMainIniPath(), kTeamTextBuffer);
    return !info.empty();
}
BOOL WriteTeamInfo(const std::string& info) {
    return platform::WriteProfileText("TeamInfo", "Info", info, GetMainIniPath());
}

bool GetTeamName(std::string& name, CQirGestioneLingue* languages) {
    name = platform::ReadProfileText(
        "TeamName", "Name",
        Lookup(languages, "MSG_INSERT_NAME", "To insert your name here use menu File->preferences."),
        GetMainIniPath(), kTeamTextBuffer);
    return !name.empty();
}
BOOL WriteTeamName(const std::string& name) {
    return platform::WriteProfileText("TeamName", "Name", name, GetMainIniPath());
}

BOOL WriteTeamPreferences(const STeamPreferences& changes) {
    using Kind = platform::ProfileChange::Kind;
    // An info or name holding a value becomes a Text change. One holding none becomes RemoveText,
    // so the key is deleted rather than written empty.
    const auto text = [](const std::optional<std::string>& value, const char* section, const char* key) {
        return value ? platform::ProfileChange{Kind::Text, section, key, *value}
                     : platform::ProfileChange{Kind::RemoveText, section, key, {}};
    };
    std::vector<platform::ProfileChange> list;
    if (changes.infoChanged) list.push_back(text(changes.info, "TeamInfo", "Info"));
    if (changes.nameChanged) list.push_back(text(changes.name, "TeamName", "Name"));
    // The logo path is written as a plain value even when empty; it is never removed.
    if (changes.logoChanged) list.push_back({Kind::Value, "TeamLogo", "File", changes.logoPath});
    // Nothing flagged: no rewrite, so the file stays untouched.
    if (list.empty()) return TRUE;
    return platform::WriteProfileChanges(list, GetMainIniPath());
}

bool GetDefaultLogoPath(std::string& path) {
    // Whether the logo file exists is not checked here.
    path = CQirGestioneUtility::GetExeFolderFile(GetDefaultLogoName());
    return !path.empty();
}

bool GetProductLogoPath(std::string& path) {
    path = CQirGestioneUtility::GetExeFolderFile(GetProductLogoName());
    return !path.empty();
}

bool ReadAddListPending() {
    // Only a stored 1 counts as pending; a missing key reads as 0.
    return GetPrivateProfileInt("FirstStart", "AddListPending", 0, GetMainIniPath()) == 1;
}

BOOL WriteAddListPending(bool pending) {
    if (pending) return Write("FirstStart", "AddListPending", "1");
    // No pending note means there is nothing to remove, and the file is not written.
    if (!ReadAddListPending()) return TRUE;
    // The section holds the note alone: it goes whole.
    return WritePrivateProfileString("FirstStart", nullptr, nullptr, GetMainIniPath().c_str());
}

BOOL ReadErrorNumber(int& number) {
    const int stored =
        static_cast<int>(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", 0, GetMainIniPath()));
    // Out-of-range values are clamped: a stored -5 reads as 0 and 12000 reads as 10000; the result
    // is always TRUE.
    number = stored < 0 ? 0 : (stored > 10000 ? 10000 : stored);
    return TRUE;
}

BOOL WriteErrorNumber(int number) {
    // The counter wraps: 10001 is stored as 0 while 10000 stays 10000. A negative number is stored
    // as it is.
    if (number > 10000) number = 0;
    return Write("Bug_Trace", "ErrorNumber", platform::Format("%d", number));
}

} // namespace trelvo
