/*
 * Reads and writes the download program's settings file through the platform profile calls, each
 * read or write first resolving the file from the caller's folder with SettingsPath. The readers
 * replace empty values with the caller's defaults and report whether every stored value was found.
 * The writers report whether the profile writes succeeded. Values for each logger live in a
 * section named from its id, and nothing is kept between calls.
 */
#include "download/foundations/QirGestioneINI.h"

#include "download/foundations/PathHelpers.h"
#include "download/foundations/ScarvonGlobals.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

// The default is an empty string, so a missing section, a missing key and an empty value all come
// back empty, and every reader treats that as not found.
std::string ReadValue(const char* section, const char* key, const std::string& file) {
    return GetPrivateProfileString(section, key, std::string(), file, CQirGestioneINI::kReadBuffer);
}

// For example, logger 12 gives the section "idlogger_12".
std::string LoggerSection(unsigned int loggerId) {
    return platform::Format("idlogger_%u", loggerId);
}

} // namespace

std::string CQirGestioneINI::SettingsPath(const std::string& folder) {
    // An empty folder gives the bare file name. Otherwise AddTrailingBackslash makes sure one
    // separator stands between the folder and the name.
    if (folder.empty()) return g_strIniFileName;
    return AddTrailingBackslash(folder) + g_strIniFileName;
}

BOOL CQirGestioneINI::ReadLastZozFile(std::string& path, const std::string& defaultPath, BOOL checkExists,
                                      const std::string& folder) {
    std::string value = ReadValue("ZozFileSet", "Zoz_NewFile", SettingsPath(folder));
    // Without the check, the stored value is returned as it is with TRUE, even when it is empty.
    if (!checkExists) {
        path = value;
        return TRUE;
    }
    // Stored paths may carry either separator.
    if (!value.empty() && platform::PathIsFile(platform::NormalizeSeparators(value))) {
        path = value;
        return TRUE;
    }
    path = defaultPath;
    return FALSE;
}

BOOL CQirGestioneINI::ReadPilotVehicle(unsigned int loggerId, std::string& driver, std::string& vehicle,
                                       const std::string& defaultDriver, const std::string& defaultVehicle,
                                       const std::string& folder) {
    const std::string file = SettingsPath(folder);
    const std::string section = LoggerSection(loggerId);
    driver = ReadValue(section.c_str(), "Pilota", file);
    vehicle = ReadValue(section.c_str(), "Veicolo", file);
    // Each empty value clears the flag, and both are still filled in. For example, a stored driver
    // and an empty vehicle give that driver, the default vehicle and FALSE.
    BOOL both = TRUE;
    if (driver.empty()) {
        driver = defaultDriver;
        both = FALSE;
    }
    if (vehicle.empty()) {
        vehicle = defaultVehicle;
        both = FALSE;
    }
    return both;
}

BOOL CQirGestioneINI::ReadLastTrackChampionship(std::string& track, const std::string& defaultTrack,
                                                std::string& championship,
                                                const std::string& defaultChampionship,
                                                const std::string& folder) {
    const std::string file = SettingsPath(folder);
    track = ReadValue("Ultimo_Circuito", "Circuito", file);
    championship = ReadValue("Ultimo_Campionato", "Campionato", file);
    BOOL both = TRUE;
    if (track.empty()) {
        track = defaultTrack;
        both = FALSE;
    }
    if (championship.empty()) {
        championship = defaultChampionship;
        both = FALSE;
    }
    return both;
}

BOOL CQirGestioneINI::WriteLastZozFile(const std::string& path, const std::string& folder) {
    return WritePrivateProfileString("ZozFileSet", "Zoz_NewFile", path, SettingsPath(folder));
}

BOOL CQirGestioneINI::WritePilotVehicle(unsigned int loggerId, const std::string& driver,
                                        const std::string& vehicle, const std::string& folder) {
    const std::string file = SettingsPath(folder);
    const std::string section = LoggerSection(loggerId);
    // A failed driver write returns at once, so the vehicle key stays untouched.
    if (!WritePrivateProfileString(section, "Pilota", driver, file)) return FALSE;
    return WritePrivateProfileString(section, "Veicolo", vehicle, file) ? TRUE : FALSE;
}

BOOL CQirGestioneINI::WriteLastTrackChampionship(const std::string& track, const std::string& championship,
                                                 const std::string& folder) {
    const std::string file = SettingsPath(folder);
    // Both writes run before the results are combined, so the championship is written even when
    // the track write failed.
    BOOL first = WritePrivateProfileString("Ultimo_Circuito", "Circuito", track, file);
    BOOL second = WritePrivateProfileString("Ultimo_Campionato", "Campionato", championship, file);
    return first && second ? TRUE : FALSE;
}

} // namespace scarvon
