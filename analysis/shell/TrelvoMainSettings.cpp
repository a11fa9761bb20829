#include "analysis/shell/TrelvoMainSettings.h"

#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

std::string Read(const char* section, const char* key, DWORD size, const std::string& fallback = "") {
    return GetPrivateProfileString(section, key, fallback, GetMainIniPath(), size);
}

BOOL Write(const char* section, const char* key, const std::string& value) {
    return WritePrivateProfileString(section, key, value, GetMainIniPath());
}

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
    path = Read("TeamLogo", "File", 512);
    return !path.empty();
}
BOOL WriteTeamLogoPath(const std::string& path) {
    return Write("TeamLogo", "File", path);
}

bool GetTeamInfo(std::string& info, CQirGestioneLingue* languages) {
    info =
        Read("TeamInfo", "Info", 512,
             Lookup(languages, "MSG_INSERT_INFO", "To insert information here use menu File->preferences."));
    return !info.empty();
}
BOOL WriteTeamInfo(const std::string& info) {
    return Write("TeamInfo", "Info", info);
}

bool GetTeamName(std::string& name, CQirGestioneLingue* languages) {
    name = Read("TeamName", "Name", 512,
                Lookup(languages, "MSG_INSERT_NAME", "To insert your name here use menu File->preferences."));
    return !name.empty();
}
BOOL WriteTeamName(const std::string& name) {
    return Write("TeamName", "Name", name);
}

bool GetDefaultLogoPath(std::string& path) {
    path = CQirGestioneUtility::GetExeFolderFile(GetDefaultLogoName());
    return !path.empty();
}

bool GetProductLogoPath(std::string& path) {
    path = CQirGestioneUtility::GetExeFolderFile(GetProductLogoName());
    return !path.empty();
}

BOOL ReadErrorNumber(int& number) {
    const int stored =
        static_cast<int>(GetPrivateProfileInt("Bug_Trace", "ErrorNumber", 0, GetMainIniPath()));
    number = stored < 0 ? 0 : (stored > 10000 ? 10000 : stored);
    return TRUE;
}

BOOL WriteErrorNumber(int number) {
    if (number > 10000) number = 0;
    return Write("Bug_Trace", "ErrorNumber", platform::Format("%d", number));
}

} // namespace trelvo
