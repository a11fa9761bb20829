#pragma once
// Helpers the installer carries beside its flow: the logger battery check
// with its questions, the privilege switch and the forced restart, the runner
// of the 16-bit registration tool, a log line telling whether a file exists,
// and the reader of the "Drevix" section of a settings file. They act on the
// emulated system: the process's privileges are a set the switch changes, a
// restart is recorded in the emulated registry (nothing restarts), and the
// 16-bit tool is started through the shell seam.
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace drevix {

// What the logger reports of its battery.
enum class BatteryState { Good, Low, Unknown };

constexpr const char* kBatteryLowText =
    "  BATTERY  LOW\n   You can install the USB Driver later\n  through the Software";
constexpr const char* kBatteryUnknownText =
    "  BATTERY  NOT  CHECKED\n   Connect the logger to its power supply\n  then push OK to continue";

// 1 when the installation may go on: at once with a good battery, else when
// the user answers OK to the question; 0 when the user leaves it for later.
int CheckLoggerBattery(BatteryState state);

// The process's privileges ("SeShutdownPrivilege" ...): switches one on or off;
// FALSE for a name the system does not know.
BOOL SetProcessPrivilege(const std::string& name, BOOL enable);
BOOL IsProcessPrivilegeEnabled(const std::string& name);

// Where a forced restart is recorded: HKLM "SYSTEM\CurrentControlSet\Control\Shutdown",
// DWORD value "ForcedRestart" (the emulated system does not restart).
constexpr const char* kRestartKey = "SYSTEM\\CurrentControlSet\\Control\\Shutdown";
// Switches the shutdown privilege on and asks for the forced restart; FALSE
// when the privilege or the request is refused.
BOOL ForceSystemRestart();

// Runs the 16-bit registration tool of the program folder, "/Wdreg16.exe",
// with "-inf <infPath> <action>": 44 when the tool is not there (logged as
// ":   file not found"), 0 when it started, 1 when it could not be started.
int RunWdreg16(const std::string& infPath, const std::string& action);

// Logs "  File exists: <path>" or "  File not found: <path>"; 1 when it exists.
int LogFileExists(const std::string& path);

// The keys and values of the section "Drevix" of a settings file, in file order.
std::vector<std::pair<std::string, std::string>> ReadDrevixSettings(const std::string& file);

} // namespace drevix
