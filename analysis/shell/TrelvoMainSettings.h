#pragma once
// The analysis program's constant names and its main settings file
// "FennoTrelvoMain.ini" in the program folder: the readers and writers the
// frame, the views, the printouts and the dialogs use.
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace trelvo {

class CQirGestioneLingue;

std::string GetProgramName();       // "FennoTrelvo"
std::string GetReleaseText();       // "  -  Release 1.01.07 of September 09, 2010"
std::string GetMainIniName();       // "FennoTrelvoMain.ini"
std::string GetErrorReportSuffix(); // "_Error.loe"
std::string GetErrorDumpSuffix();   // "_Error.dmp"
std::string GetDefaultLogoName();   // "Logo_03.bmp"
std::string GetProductLogoName();   // "FennoDwen_logo.jpg"
// The full path of the main settings file in the program folder.
std::string GetMainIniPath();

// [General] "Default Track Folder": given only when it names an existing folder.
bool ReadDefaultTrackFolder(std::string& folder);
BOOL WriteDefaultTrackFolder(const std::string& folder);
// [Champ_Track] "Championship" / "Track", up to 128 characters; always true.
bool ReadSelectedChampionship(std::string& name);
BOOL WriteSelectedChampionship(const std::string& name);
bool ReadSelectedTrack(std::string& name);
BOOL WriteSelectedTrack(const std::string& name);
// [TeamLogo] "File", [TeamInfo] "Info", [TeamName] "Name", up to 511
// bytes; true when not empty. Info and name keep line breaks and blanks at
// their ends (platform::WriteProfileText). The info and name defaults are
// language texts (English when languages is null or closed).
bool GetTeamLogoPath(std::string& path);
BOOL WriteTeamLogoPath(const std::string& path);
bool GetTeamInfo(std::string& info, CQirGestioneLingue* languages);
BOOL WriteTeamInfo(const std::string& info);
bool GetTeamName(std::string& name, CQirGestioneLingue* languages);
BOOL WriteTeamName(const std::string& name);
// The team settings a Preferences dialog changed. Only those flagged are
// written; the others stay as the file holds them (another copy may have
// saved them meanwhile). An info or name of none is removed.
struct STeamPreferences {
    bool infoChanged = false, nameChanged = false, logoChanged = false;
    std::optional<std::string> info, name;
    std::string logoPath;
};
// The changed team settings in one rewrite of the file, under its change
// lock: all are written or none. TRUE, the file untouched, when none changed.
BOOL WriteTeamPreferences(const STeamPreferences& changes);
// The program folder joined with the default and the product logo's names.
bool GetDefaultLogoPath(std::string& path);
bool GetProductLogoPath(std::string& path);

// [FirstStart] "AddListPending": 1 while the first start's import of the
// hand-off list is still to be made (its tests database was not whole), so
// that a later start, which finds the main settings file, makes it.
bool ReadAddListPending();
// Notes the import as pending, or removes the note (a file without it
// stays untouched).
BOOL WriteAddListPending(bool pending);

// [Bug_Trace] "ErrorNumber": the next crash report's number, held to 0..10000.
BOOL ReadErrorNumber(int& number);
// Stores the number as "%d"; a number above 10000 is stored as 0.
BOOL WriteErrorNumber(int number);

} // namespace trelvo
