#pragma once
// The driver-registration kit as the installer calls it: the kit's entry
// `WdregMain` with its options, actions, log block and status lines, the OS
// classification `GetOsType`, and the INF device steps. On this platform the
// "system" the kit changes lies below the system root: the INF store and the
// driver folder of the Windows folder, the device keys of the file-backed
// registry, and the udev rule that gives the user access to the loggers.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"

namespace drevix {

// OS codes of the classification.
enum OsCode {
    kOsOther95 = 0,
    kOsUnknown = 1,
    kOs95 = 2,
    kOs98 = 3,
    kOsMe = 4,
    kOsNT4 = 5,
    kOsOtherNT = 6,
    kOs2000 = 7,
    kOsXP = 8
};

// The classification of a platform id (1 the 95 family, 2 NT) and version.
int ClassifyOs(bool queryOk, unsigned platformId, unsigned major, unsigned minor);
// The emulated system's version: HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion"
// values "PlatformId", "MajorVersion", "MinorVersion" (DWORD); NT 5.1 when absent.
int GetOsType();
// The OS family: 1 Windows 98/Me, 2 Windows 2000/XP, 0 any other.
unsigned char OsFamilyOf(int osType);

// The program's path, index 0 of the kit's argument vector.
std::string GetProgramPath();

// The kit's entry: 0 success, 1 failure, 2 done with a restart needed, -1 refused on 98/Me.
int WdregMain(int argc, const char* const* argv);

// An INF file read once: its sections by upper-case name (the lines without
// comments) and the models its "Manufacturer" section lists, one per hardware id.
struct InfContents {
    struct Model {
        std::string hardwareId;
        std::string installSection;
    };
    std::unordered_map<std::string, std::vector<std::string>> sections;
    std::vector<Model> models;
    // The reading's work: the file's lines walked, and sections looked up by name.
    struct Work {
        std::size_t linesRead = 0;
        std::size_t sectionLookups = 0;
    };
    mutable Work work;
    // A section by name (any case), or null.
    const std::vector<std::string>* Section(const std::string& name) const;
};
// False with an error text when the file cannot be read or has no "Manufacturer" section.
bool ReadInf(const std::string& infPath, InfContents& inf, std::string& error);

// The hardware ids of the models of an INF's "Manufacturer" section; false with
// an error text when the file cannot be read or has no such section.
bool ReadInfHardwareIds(const std::string& infPath, std::vector<std::string>& ids, std::string& error);

// The kit's device "\\.\WINDRVR6" on the emulated system: while WinDriver
// runs, HKLM "HARDWARE\DEVICEMAP\WINDRVR6" holds the DWORD values
// "OpenApplications" and "ConnectedDevices", what uses the device now. The kit
// asks to retry or cancel while either is not 0 before it installs or removes
// its virtual device "*WINDRVR6".
constexpr const char* kKitDeviceKey = "HARDWARE\\DEVICEMAP\\WINDRVR6";
struct KitDeviceUse {
    DWORD openApplications = 0;
    DWORD connectedDevices = 0;
};
KitDeviceUse ReadKitDeviceUse();

// Where the kit puts the udev rule for the loggers: <system root>/etc/udev/rules.d/.
std::string UdevRulePath();
// The rule's source: "udev/60-fenno-loggers.rules" in the program folder.
std::string UdevRuleSource();

// The registry key of the devices with a hardware id ("USB\VID_0471&PID_0222"
// gives "SYSTEM\CurrentControlSet\Enum\USB\VID_0471&PID_0222").
std::string DeviceKeyFor(const std::string& hardwareId, const std::string& controlSet = "CurrentControlSet");

} // namespace drevix
