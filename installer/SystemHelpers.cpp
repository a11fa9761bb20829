/*
 * Keeps the process's privileges as a set of names in one lazily built static guarded by a mutex,
 * so the switch and the query share that state from any thread, and only the six names of the
 * known list can ever enter it. ForceSystemRestart goes through the switch first, then writes a
 * DWORD 1 under the restart key and logs the request only when that write succeeded. The battery
 * question, the tool runner, the file check and the settings reader each stand alone and share no
 * state.
 */
#include "installer/SystemHelpers.h"

#include <mutex>
#include <set>

#include "installer/InstallLog.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

namespace drevix {

namespace {

// The mutex and the set live together so every read or change of the set happens under the same
// lock.
struct Privileges {
    std::mutex lock;
    std::set<std::string> enabled;
};

// A function-local static, so the set is built on first use and the same one is seen by every
// caller in the process.
Privileges& ProcessPrivileges() {
    static Privileges privileges;
    return privileges;
}

// The comparison is exact and case-sensitive, so "seshutdownprivilege" is not known.
bool KnownPrivilege(const std::string& name) {
    static const char* const known[] = {"SeShutdownPrivilege",   "SeRemoteShutdownPrivilege",
                                        "SeBackupPrivilege",     "SeRestorePrivilege",
                                        "SeLoadDriverPrivilege", "SeDebugPrivilege"};
    for (const char* k : known)
        if (name == k) return true;
    return false;
}

} // namespace

int CheckLoggerBattery(BatteryState state) {
    if (state == BatteryState::Good) return 1;
    // Unknown gets the power-supply text.
    const char* text = state == BatteryState::Low ? kBatteryLowText : kBatteryUnknownText;
    // Only an OK answer returns 1; any other answer returns 0.
    return MessageBox(nullptr, text, "USB - Driver", MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) ==
                   IDOK
               ? 1
               : 0;
}

BOOL SetProcessPrivilege(const std::string& name, BOOL enable) {
    // An unknown name changes nothing; enabling a name twice, or disabling one never enabled,
    // still returns TRUE, since the set ignores the duplicate or the missing name.
    if (!KnownPrivilege(name)) return FALSE;
    Privileges& p = ProcessPrivileges();
    std::lock_guard guard(p.lock);
    if (enable)
        p.enabled.insert(name);
    else
        p.enabled.erase(name);
    return TRUE;
}

BOOL IsProcessPrivilegeEnabled(const std::string& name) {
    Privileges& p = ProcessPrivileges();
    std::lock_guard guard(p.lock);
    // A name never switched on, including any name outside the known list, reads FALSE.
    return p.enabled.count(name) ? TRUE : FALSE;
}

BOOL ForceSystemRestart() {
    // The privilege stays on whether or not the registry write that follows succeeds.
    if (!SetProcessPrivilege("SeShutdownPrivilege", TRUE)) return FALSE;
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kRestartKey, &key) != ERROR_SUCCESS) return FALSE;
    const DWORD one = 1;
    // The size 4 is the byte size of the DWORD being written.
    const bool ok = RegSetValueExA(key, "ForcedRestart", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                   4) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) AppendInstallLog("  Forced restart requested\n");
    return ok ? TRUE : FALSE;
}

int RunWdreg16(const std::string& infPath, const std::string& action) {
    const std::string folder = platform::GetProgramFolder();
    const std::string tool = platform::JoinPath(folder, "Wdreg16.exe");
    if (!platform::PathIsFile(tool)) {
        AppendInstallLog("     " + tool + ":   file not found\n");
        return 44;
    }
    // For example infPath "a.inf" with action "install" gives "-inf a.inf install".
    const std::string arguments = "-inf " + infPath + " " + action;
    AppendInstallLog("     " + tool + " " + arguments + "\n");
    // The tool starts with the program folder as its working folder; a start result above 32 gives
    // 0, anything else gives 1.
    return platform::Shell().StartProgram(tool, arguments, folder) > 32 ? 0 : 1;
}

int LogFileExists(const std::string& path) {
    const bool exists = platform::PathIsFile(path);
    AppendInstallLog((exists ? "  File exists: " : "  File not found: ") + path + "\n");
    return exists ? 1 : 0;
}

std::vector<std::pair<std::string, std::string>> ReadDrevixSettings(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& key : platform::ProfileKeyNames(file, "Drevix"))
        values.emplace_back(key, GetPrivateProfileString("Drevix", key, "", file));
    return values;
}

} // namespace drevix
