#pragma once
// The download program's settings file, "QIR_scaricocentraline.ini" in the
// given folder: the last run file written, the driver and vehicle last used
// with each logger, the last track and championship. Every operation goes
// straight to the file; nothing is cached.
#include <string>

#include "platform/WinTypes.h"

namespace scarvon {

class CQirGestioneINI {
public:
    // Values are read through a buffer of this size (259 characters at most).
    static constexpr DWORD kReadBuffer = 260;

    CQirGestioneINI() = default;
    virtual ~CQirGestioneINI() = default;

    // The settings file in folder ("/" added when missing); the bare file
    // name for an empty folder.
    static std::string SettingsPath(const std::string& folder);

    // "Zoz_NewFile" of "ZozFileSet". Without checkExists: the value, TRUE.
    // With it: the value and TRUE when it names an existing file, else the
    // default and FALSE.
    static BOOL ReadLastZozFile(std::string& path, const std::string& defaultPath, BOOL checkExists,
                                const std::string& folder);
    // "Pilota" and "Veicolo" of "idlogger_<id>"; an empty value becomes its
    // default; TRUE only when both were found.
    static BOOL ReadPilotVehicle(unsigned int loggerId, std::string& driver, std::string& vehicle,
                                 const std::string& defaultDriver, const std::string& defaultVehicle,
                                 const std::string& folder);
    // "Circuito" of "Ultimo_Circuito" and "Campionato" of "Ultimo_Campionato",
    // with the same rule.
    static BOOL ReadLastTrackChampionship(std::string& track, const std::string& defaultTrack,
                                          std::string& championship, const std::string& defaultChampionship,
                                          const std::string& folder);

    BOOL WriteLastZozFile(const std::string& path, const std::string& folder);
    // Writes the vehicle only when the driver was written; TRUE when both were.
    BOOL WritePilotVehicle(unsigned int loggerId, const std::string& driver, const std::string& vehicle,
                           const std::string& folder);
    // Writes both, the second also when the first failed; TRUE when both were.
    BOOL WriteLastTrackChampionship(const std::string& track, const std::string& championship,
                                    const std::string& folder);
};

} // namespace scarvon
