/*
 * Reproduces a driver-registration command tool. WdregMain reads the options, chooses a driver
 * kind from the OS and the options, runs each action word in turn and ends with a status block in
 * the shared install log. Only INF actions do any work. The INF is parsed into upper-cased
 * sections and a list of models. For each model's hardware id, install copies the INF into the INF
 * store as oem<N>.inf, copies the files of its install section, tags the device's registry key and
 * installs a udev rule; uninstall deletes the device keys and the rule. A KitRun carries the
 * silent flag, the reboot flag and the collected warnings through one run. Public helpers classify
 * the OS from registry version values and build the paths and keys the installer uses.
 */
#include "installer/DriverKit.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "download/link/UsbTransport.h"
#include "installer/InstallLog.h"
#include "platform/AtomicRewrite.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace drevix {

namespace {

// The kit's state for one run.
struct KitRun {
    // Suppresses the message boxes of KitError and AskRetryOrCancel. The plug-in prompt in
    // InstallOrUpdateForHardwareId is shown whatever its value.
    bool silent = false;
    // Set only when installing the virtual device is cancelled. It makes ReportKitStatus return 2.
    bool rebootRequired = false;
    // Each step rebuilds this with its old text as the prefix, and each KitError or KitInfo call
    // writes the whole text. Warnings from earlier ids therefore appear again in later log
    // entries.
    std::string collected; // warnings and errors of the device steps, never emptied
};

// Raises ASCII letters only; other bytes stay as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool EqualNoCase(const std::string& a, const char* b) {
    return platform::CompareNoCase(a, b) == 0;
}

// localtime_r fills a local tm instead of a shared static one.
std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[64];
    // The C library's 24-character form followed by its line end.
    std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y\n", &tm);
    return buffer;
}

// Always logged with an "Error: " prefix. A box titled "WDREG" is shown only when the run is not
// silent.
void KitError(KitRun& run, const std::string& text) {
    AppendInstallLog("Error: " + text);
    if (!run.silent) MessageBox(nullptr, text, "WDREG", MB_OK | MB_ICONERROR);
}

void KitInfo(const std::string& text) {
    AppendInstallLog(text);
}

// A device exists when the registry key built by DeviceKeyFor for its id can be opened for
// reading.
bool DeviceExists(const std::string& hardwareId) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hardwareId).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A device is plugged in when the USB layer reports an interface with its ids.
bool DevicePluggedIn(const std::string& hardwareId) {
    // Upper-casing both the id and the device path makes the "VID_" search and the id comparison
    // ignore case.
    const std::string wanted = Upper(hardwareId);
    const std::size_t vid = wanted.find("VID_");
    if (vid == std::string::npos) return false;
    // 17 characters is "VID_" (4) + 4 digits + "&PID_" (5) + 4 digits. When fewer are left, substr
    // takes what remains.
    const std::string ids = wanted.substr(vid, 17); // VID_xxxx&PID_yyyy
    HDEVINFO set = SetupDiGetClassDevsA(&scarvon::LoggerDeviceInterfaceGuid, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE_DEVINFO || !set) return false;
    bool found = false;
    // At most 64 interfaces are looked at, and a failed enumeration ends the loop early.
    for (DWORD i = 0; i < 64 && !found; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &scarvon::LoggerDeviceInterfaceGuid, i, &data)) break;
        DWORD need = 0;
        // The first call only reports the size needed. Sizes below the fixed header or above 4096
        // skip that interface.
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
        if (need < kDeviceInterfaceDetailFixedSize || need > 4096) continue;
        // The buffer is zeroed and 8 bytes larger than the size reported, so bytes past what the
        // call fills stay zero.
        std::vector<char> buffer(need + 8, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // cbSize takes the size of the fixed part, not the buffer size, as the setup API expects.
        detail->cbSize = kDeviceInterfaceDetailFixedSize;
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr)) continue;
        // The ids may appear anywhere in the device path.
        found = Upper(detail->DevicePath).find(ids) != std::string::npos;
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// The system keeps a precompiled twin "oem<N>.PNF" beside every store copy
// (here the INF's own bytes: nothing reads it, the clean-up removes it).
bool WritePrecompiledTwin(const std::string& storeCopy, const std::vector<unsigned char>& bytes,
                          std::string& error) {
    // The twin sits beside the store copy with the same base name and a ".PNF" extension. A twin
    // that already exists is left unchanged.
    const platform::PathParts parts = platform::SplitPath(storeCopy);
    const std::string twin = parts.dir + parts.fname + ".PNF";
    if (platform::PathIsFile(twin) || platform::AtomicRewrite(twin, bytes)) return true;
    error = "cannot write " + twin;
    return false;
}

// Copies the INF into the INF store as the next free "oem<N>.inf" with its
// precompiled twin, unless an identical copy is already there.
bool CopyInfToStore(const std::string& infPath, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(infPath, bytes)) {
        error = "cannot read the INF file";
        return false;
    }
    const std::string store = platform::JoinPath(platform::WindowsFolder(), "inf");
    std::error_code ec;
    // The error code is ignored; a folder that could not be made shows up as a write error below.
    std::filesystem::create_directories(store, ec);
    // Tries oem0 to oem9999 in turn. A readable copy with identical bytes is reused, and only its
    // twin is made sure of. A copy with different bytes moves on to the next number. The first
    // number that cannot be read is written. For example, if oem0.inf differs and oem1.inf is
    // missing, the INF becomes oem1.inf.
    for (int n = 0; n < 10000; ++n) {
        const std::string target = platform::JoinPath(store, "oem" + std::to_string(n) + ".inf");
        std::vector<unsigned char> existing;
        if (platform::ReadWholeFile(target, existing)) {
            if (existing == bytes) return WritePrecompiledTwin(target, bytes, error);
            continue;
        }
        if (platform::AtomicRewrite(target, bytes)) return WritePrecompiledTwin(target, bytes, error);
        error = "cannot write " + target;
        return false;
    }
    error = "the INF store is full";
    return false;
}

// Copies the rule file shipped in the program folder to the rules folder under the system root.
// AtomicRewrite replaces a rule already there.
bool InstallUdevRule(std::string& error) {
    std::vector<unsigned char> rule;
    if (!platform::ReadWholeFile(UdevRuleSource(), rule)) {
        error = "cannot read " + UdevRuleSource();
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(UdevRulePath()).parent_path(), ec);
    if (!platform::AtomicRewrite(UdevRulePath(), rule)) {
        error = "cannot write " + UdevRulePath();
        return false;
    }
    AppendInstallLog("udev rule installed: " + UdevRulePath() +
                     "\nreload it with: udevadm control --reload && udevadm trigger\n");
    return true;
}

void RemoveUdevRule() {
    // A missing rule is not an error. The log line appears only when the delete succeeds.
    if (!platform::PathIsFile(UdevRulePath())) return;
    if (platform::DeleteFile(UdevRulePath())) AppendInstallLog("udev rule removed: " + UdevRulePath() + "\n");
}

// The folder of a destination directory id of the INF's DestinationDirs.
std::string FolderOfDirId(const std::string& value) {
    // The id before the comma chooses a base folder, and any text after it becomes a subfolder
    // with backslashes turned into slashes. For example, "12, a\b" gives the Windows folder +
    // "/System32/Drivers/a/b". An unknown id gives an empty string, which copyOne reports as an
    // error.
    const std::string windows = platform::WindowsFolder();
    const std::string id = platform::TrimSpaces(value.substr(0, value.find(',')));
    std::string sub;
    if (value.find(',') != std::string::npos) sub = platform::TrimSpaces(value.substr(value.find(',') + 1));
    std::string folder;
    if (id == "10")
        folder = windows;
    else if (id == "11")
        folder = windows + "/System32";
    else if (id == "12")
        folder = windows + "/System32/Drivers";
    else if (id == "17")
        folder = windows + "/inf";
    else
        return {};
    for (char& c : sub)
        if (c == '\\') c = '/';
    return sub.empty() ? folder : folder + "/" + sub;
}

// The value of "key = value" in a section's lines (key without regard to case), or empty.
std::string SectionValue(const std::vector<std::string>* lines, const std::string& key) {
    // A missing section gives an empty value, and the first line with a matching key wins.
    if (!lines) return {};
    for (const std::string& line : *lines) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && EqualNoCase(platform::TrimSpaces(line.substr(0, eq)), key.c_str()))
            return platform::TrimSpaces(line.substr(eq + 1));
    }
    return {};
}

// The files an install section copies ("CopyFiles = section, ..., @file"),
// from the INF's own folder to their destination folders, as the system's
// setup does for a package. False with an error text when one cannot be copied.
bool CopyPackageFiles(const InfContents& inf, const std::string& infPath, const std::string& section,
                      std::string& error) {
    // A model whose install section is missing counts as a success with nothing copied.
    const std::vector<std::string>* install = inf.Section(section);
    if (!install) return true;
    const std::string source = platform::SplitPath(infPath).dir;
    const std::vector<std::string>* dirs = inf.Section("DestinationDirs");
    // Creates the destination folder, then copies the source folder + sourceName to folder +
    // destName.
    auto copyOne = [&](const std::string& destName, const std::string& sourceName,
                       const std::string& folder) {
        if (folder.empty()) {
            error = "no destination folder for " + destName;
            return false;
        }
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const std::string from = platform::JoinPath(source, sourceName);
        const std::string to = platform::JoinPath(folder, destName);
        if (!platform::CopyFile(from, to, false)) {
            error = "cannot copy " + from + " to " + to;
            return false;
        }
        return true;
    };
    // Every CopyFiles line of the section is handled, in the order written.
    for (const std::string& line : *install) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || !EqualNoCase(platform::TrimSpaces(line.substr(0, eq)), "CopyFiles"))
            continue;
        std::string list = line.substr(eq + 1);
        std::size_t at = 0;
        // The loop runs while `at` is at most the list size, so an empty item after the last comma
        // is still reached. For example, "a,,b" gives "a", then "" (skipped), then "b".
        while (at <= list.size()) {
            std::size_t comma = list.find(',', at);
            if (comma == std::string::npos) comma = list.size();
            const std::string item = platform::TrimSpaces(list.substr(at, comma - at));
            at = comma + 1;
            if (item.empty()) continue;
            // Computed again for each item. It is empty when DestinationDirs has no
            // DefaultDestDir.
            const std::string defaultDir = FolderOfDirId(SectionValue(dirs, "DefaultDestDir"));
            // An "@file" item copies one file to the default folder under its own name.
            if (item.front() == '@') {
                if (!copyOne(item.substr(1), item.substr(1), defaultDir)) return false;
                continue;
            }
            // A section's own DestinationDirs entry wins over the default. An item that names no
            // section is skipped without an error.
            std::string folder = FolderOfDirId(SectionValue(dirs, item));
            if (folder.empty()) folder = defaultDir;
            const std::vector<std::string>* files = inf.Section(item);
            if (!files) continue;
            for (const std::string& file : *files) {
                // "destination[, source[, ...]]"
                const std::size_t c = file.find(',');
                const std::string dest = platform::TrimSpaces(file.substr(0, c));
                std::string from = c == std::string::npos ? std::string() : file.substr(c + 1);
                from = platform::TrimSpaces(from.substr(0, from.find(',')));
                if (dest.empty()) continue;
                if (!copyOne(dest, from.empty() ? dest : from, folder)) return false;
            }
        }
    }
    return true;
}

// The text with its "is"/"are" and plural ending for a count.
std::string InUseText(const char* format, DWORD count) {
    // A count of 1 gives "There is currently 1 open application", and 3 gives "There are currently
    // 3 open applications".
    return platform::Format(format, count == 1 ? "is" : "are", static_cast<int>(count),
                            count == 1 ? "" : "s");
}

// The question asked while the kit's device is in use: 1 retry, 0 cancel.
int AskRetryOrCancel(KitRun& run, const std::string& text) {
    // Cancel is the default, so that a run without a user to answer ends.
    const bool retry =
        !run.silent && MessageBox(nullptr, text, "WDREG Error",
                                  MB_ICONINFORMATION | MB_RETRYCANCEL | MB_DEFBUTTON2) == IDRETRY;
    // Logged after the question whatever the answer. A silent run always logs CANCEL.
    AppendInstallLog(text + "\nPlease press 'R' to retry or 'C' to cancel...\n");
    AppendInstallLog(retry ? "RETRY\n" : "CANCEL\n");
    return retry ? 1 : 0;
}

// While the kit's device "\\.\WINDRVR6" reports open applications or connected
// devices, asks to retry or cancel: true when it is free, false on Cancel.
bool WaitUntilKitDeviceFree(KitRun& run) {
    // Asks again after each Retry until both counters read 0. Open applications are reported
    // before connected devices.
    for (;;) {
        const KitDeviceUse use = ReadKitDeviceUse();
        std::string text;
        if (use.openApplications)
            text = InUseText("There %s currently %d open application%s using WinDriver.\n"
                             "Please close all applications and press Retry.\n"
                             "To reload WinDriver, press Cancel and reboot.\n",
                             use.openApplications);
        else if (use.connectedDevices)
            text = InUseText("There %s currently %d connected device%s using WinDriver.\n"
                             "Please disconnect or uninstall all connected devices from the Device Manager\n"
                             "and press Retry.\nTo reload WinDriver, press Cancel and reboot.\n",
                             use.connectedDevices);
        else
            return true;
        if (!AskRetryOrCancel(run, text)) return false;
    }
}

// The configuration manager's look at a device: found, and whether it is plugged in.
bool FindDeviceInfoQvx(int os, const std::string& hid, bool& plugged) {
    // Returns false only when the device key is missing. When the device is not plugged in,
    // Windows 2000 returns true with `plugged` false. Every other OS writes ConfigFlags and
    // reports the device as plugged in. The log lines name configuration-manager results, but the
    // test behind them is DevicePluggedIn.
    AppendInstallLog("FindDeviceInfoQvx :\n");
    plugged = false;
    if (!DeviceExists(hid)) return false;
    if (DevicePluggedIn(hid)) {
        AppendInstallLog(" __CM_Get_DevNode_Status has returned CR_SUCCESS\n");
        plugged = true;
        return true;
    }
    AppendInstallLog(" __CM_Get_DevNode_Status has returned CR_NO_SUCH_DEVINST\n");
    if (os == kOs2000) return true;
    // Elsewhere the device is marked for reinstalling and counts as present.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hid).c_str(), 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        const DWORD reinstall = 0x20;
        RegSetValueExA(key, "ConfigFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&reinstall), 4);
        RegCloseKey(key);
    }
    plugged = true;
    return true;
}

bool ExistsDeviceInfoQvx(int os, const std::string& hid, bool& plugged) {
    // Logs the result so the log holds both the lookup's steps and its outcome.
    const bool found = FindDeviceInfoQvx(os, hid, plugged);
    AppendInstallLog(found ? "FindDeviceInfoQvx has returned TRUE\n"
                           : "FindDeviceInfoQvx has returned FALSE\n");
    return found;
}

// Installs (update: false) or updates (update: true) the INF for one hardware id: 1 success, 0 failure.
int InstallOrUpdateForHardwareId(KitRun& run, int os, const InfContents& inf, const InfContents::Model& model,
                                 const std::string& infPath, bool update) {
    const std::string& hid = model.hardwareId;
    // 98 and Me are refused. The collected text, with this error added, is both logged and shown.
    if (os == kOs98 || os == kOsMe) {
        run.collected = platform::Format("%sCannot install INF files from DriverWizard on Win98/Me\n",
                                         run.collected.c_str());
        KitError(run, run.collected);
        return 0;
    }
    std::string copyError;
    // A store copy that fails only adds a warning, and the run goes on.
    if (!CopyInfToStore(infPath, copyError))
        run.collected = platform::Format("%sWarning: cannot copy the INF file for device (hid:%s): %s\n",
                                         run.collected.c_str(), hid.c_str(), copyError.c_str());
    // A file that cannot be copied ends this id with 0 and reports all the text collected so far.
    if (!CopyPackageFiles(inf, infPath, model.installSection, copyError)) {
        run.collected = platform::Format("%sError updating the driver (hid:%s) with the INF file: %s\n",
                                         run.collected.c_str(), hid.c_str(), copyError.c_str());
        KitError(run, run.collected);
        return 0;
    }
    bool exists = false;
    // FindDeviceInfoQvx leaves `plugged` false for an existing device only on Windows 2000, so the
    // prompt loop below can run only there. Each OK checks the device again.
    if (update) {
        bool plugged = false;
        exists = ExistsDeviceInfoQvx(os, hid, plugged);
        // Cancel leaves the loop with `exists` still true.
        while (exists && !plugged) {
            AppendInstallLog("ExistsDeviceInfoQvx = TRUE\n");
            AppendInstallLog("ExistsDeviceInfoQvx : the Device is not plugged in\n");
            // Cancel is the default, so that a run without a user to answer ends.
            if (MessageBox(nullptr, "Plug in the Device and then Click on \"OK\" button",
                           "The Device is not plugged in",
                           MB_ICONWARNING | MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
                AppendInstallLog("Plug in the Device and then Click on \"OK\" button.  Answer: CANCEL\n");
                break;
            }
            AppendInstallLog("Plug in the Device and then Click on \"OK\" button.  Answer: OK\n");
            exists = ExistsDeviceInfoQvx(os, hid, plugged);
        }
        AppendInstallLog(exists ? "ExistsDeviceInfoQvx = TRUE\n" : "ExistsDeviceInfoQvx = FALSE\n");
    } else {
        // Install only tests that the key exists and never prompts for a device.
        exists = DeviceExists(hid);
        AppendInstallLog(exists ? "ExistsDeviceInfo = TRUE\n" : "ExistsDeviceInfo = FALSE\n");
    }
    // DriverInf gets the INF's file name without its folder, so ".../pkg/dev.inf" stores
    // "dev.inf". The size includes the terminating null.
    if (exists) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hid).c_str(), 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            const std::string name = platform::SplitPath(infPath).fname + platform::SplitPath(infPath).ext;
            RegSetValueExA(key, "DriverInf", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>(name.size() + 1));
            RegCloseKey(key);
        }
        // A device that is not plugged in only adds a warning.
        if (!DevicePluggedIn(hid))
            run.collected = platform::Format("%sWarning: the device (hid:%s) is not plugged-in.\n",
                                             run.collected.c_str(), hid.c_str());
    }
    std::string ruleError;
    // The rule is installed again for each model. A failure ends the id with 0.
    if (!InstallUdevRule(ruleError)) {
        run.collected = platform::Format("%sError updating the driver (hid:%s) with the INF file: %s\n",
                                         run.collected.c_str(), hid.c_str(), ruleError.c_str());
        KitError(run, run.collected);
        return 0;
    }
    // Success logs the collected text, which is empty when nothing was warned.
    KitInfo(run.collected);
    return 1;
}

// Removes the devices with the hardware id from every control set.
int UninstallHardwareId(const std::string& hid) {
    // Deletes the key under the default control set and under ControlSet001 to 004, ignoring each
    // result, and always returns 1. The udev rule is removed as well.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hid).c_str());
    for (int set = 1; set <= 4; ++set)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hid, "ControlSet00" + std::to_string(set)).c_str());
    RemoveUdevRule();
    return 1;
}

// The kit's virtual device exists once installed: created when missing.
bool EnsureVirtualDevice(const std::string& hid) {
    // An existing key is kept as it is; otherwise it is created.
    if (DeviceExists(hid)) return true;
    AppendInstallLog("Trying to create WinDriver fake device\n");
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, DeviceKeyFor(hid).c_str(), &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

enum class DriverKind { Inf, Vxd, Service };

// One action of the INF kind over every hardware id: 1 done, 0 failed, 2 unsupported.
int RunInfAction(KitRun& run, int os, const std::string& action, const std::string& infPath) {
    // These are service actions: 2 is returned without reading the INF.
    if (EqualNoCase(action, "create") || EqualNoCase(action, "delete") || EqualNoCase(action, "start") ||
        EqualNoCase(action, "stop"))
        return 2;
    InfContents inf;
    std::string error;
    if (!ReadInf(infPath, inf, error)) {
        KitError(run, error);
        return 0;
    }
    // Models are handled in INF order. The first one that fails returns 0, and later models are
    // not touched.
    for (const InfContents::Model& model : inf.models) {
        const std::string& hid = model.hardwareId;
        // This hardware id is treated as the kit's own virtual device, so installing or
        // uninstalling it first waits until the kit device is free.
        const bool virtualDevice = EqualNoCase(hid, "*WINDRVR6");
        int ok = 1;
        if (EqualNoCase(action, "install")) {
            // When the wait is cancelled, the fixed "DriverInstall" section is copied, its error
            // is ignored, and 1 is returned at once. Later models are then skipped.
            if (virtualDevice && !WaitUntilKitDeviceFree(run)) {
                // Cancelled: only the files are installed, and a restart finishes the work.
                run.rebootRequired = true;
                std::string copyError;
                CopyPackageFiles(inf, infPath, "DriverInstall", copyError);
                return 1;
            }
            // The virtual device's key is created before the normal install, so the install sees
            // it as existing.
            if (virtualDevice && !EnsureVirtualDevice(hid)) return 0;
            ok = InstallOrUpdateForHardwareId(run, os, inf, model, infPath, false);
        } else if (EqualNoCase(action, "update")) {
            ok = InstallOrUpdateForHardwareId(run, os, inf, model, infPath, true);
        } else if (EqualNoCase(action, "uninstall")) {
            // A cancelled wait before uninstall fails the action.
            if (virtualDevice && !WaitUntilKitDeviceFree(run)) return 0;
            ok = UninstallHardwareId(hid);
        }
        // enable and disable leave the emulated devices as they are.
        if (!ok) return 0;
    }
    return 1;
}

// The options of one kit run, read from index 1 while an argument begins with "-".
struct KitOptions {
    // Option values as given: the log path, the INF path, the service name, the file, and the
    // start level.
    std::string logFile, infFile, name, file, startup;
    bool vxd = false, hasInf = false, hasName = false, hasFile = false, hasStartup = false;
    // After ReadKitOptions this is the index of the first action word.
    int firstAction = 1; // the index after the options
};

// Reads the options; false (after the error) for a missing value, a bad start
// level or an unknown option.
bool ReadKitOptions(KitRun& run, int argc, const char* const* argv, KitOptions& o) {
    // `at` refers to o.firstAction, so when the loop stops the field already holds the index of
    // the first action.
    int& at = o.firstAction;
    auto needValue = [&](const char* what, std::string& value) {
        if (at + 1 >= argc) {
            KitError(run, what);
            return false;
        }
        // The value is taken with ++at, so the loop's own ++at then steps past it. A value may
        // itself begin with '-'.
        value = argv[++at];
        return true;
    };
    // Stops at the first argument that is null or does not begin with '-'. For example, "wdreg
    // -silent -inf a.inf install" leaves firstAction at 4.
    for (at = 1; at < argc && argv[at] && argv[at][0] == '-'; ++at) {
        const std::string opt = argv[at];
        if (EqualNoCase(opt, "-silent")) {
            run.silent = true;
        } else if (EqualNoCase(opt, "-vxd")) {
            o.vxd = true;
        } else if (EqualNoCase(opt, "-log")) {
            if (!needValue("Please specify a filename after the '-log' option\n", o.logFile)) return false;
        } else if (EqualNoCase(opt, "-inf")) {
            if (!needValue("Please specify a filename after the '-inf' option\n", o.infFile)) return false;
            o.hasInf = true;
        } else if (EqualNoCase(opt, "-name")) {
            if (!needValue("Please specify a name after the '-name' option\n", o.name)) return false;
            o.hasName = true;
        } else if (EqualNoCase(opt, "-file")) {
            if (!needValue("Please specify a filename after the '-file' option\n", o.file)) return false;
            o.hasFile = true;
        } else if (EqualNoCase(opt, "-startup")) {
            if (!needValue("Please specify a startup level after the '-startup' option\n", o.startup))
                return false;
            o.hasStartup = true;
            const char* levels[] = {"boot", "system", "automatic", "demand", "disabled"};
            // The start level is compared without regard to case.
            if (std::none_of(std::begin(levels), std::end(levels),
                             [&](const char* l) { return EqualNoCase(o.startup, l); })) {
                KitError(run, "Please specify one of those values after the '-startup' option\n"
                              "  boot, system, automatic, demand, disabled\n");
                return false;
            }
        } else {
            KitError(run, platform::Format("unknown option %s\n", opt.c_str()));
            return false;
        }
    }
    return true;
}

// The run's header in the log: the log file becomes the shared log path when
// none is set, then the time and the command line (cut to 512 bytes).
void WriteKitLogHeader(KitRun& run, const std::string& logFile, int argc, const char* const* argv) {
    // Only the first run with a log file sets the shared path. Later runs with a different -log
    // keep writing to the path set before.
    if (InstallLogPath().empty()) SetInstallLogPath(logFile);
    // A log that cannot be written is reported, and the run goes on.
    if (!AppendInstallLog("\n----------- Driver Install v. 10.01 -------------\n log from " +
                          LocalTimeText()))
        KitError(run, platform::Format("Cannot open log file %s\n", logFile.c_str()));
    std::string line = "Command line:";
    for (int k = 0; k < argc; ++k)
        line += std::string(" ") + (argv[k] ? argv[k] : "");
    // Keeps 511 bytes, and the line end makes 512.
    AppendInstallLog(line.substr(0, 511) + "\n");
}

// The checks of the system and the options before any action: the driver
// kind, or false (after the error) when the run must end.
bool ChooseDriverKind(KitRun& run, int os, KitOptions& o, DriverKind& kind) {
    kind = o.hasInf ? DriverKind::Inf : DriverKind::Service;
    // 95 forces -vxd on. The range check relies on the order of the kOs constants: inside it -vxd
    // is refused, and outside it the run ends as unsupported.
    if (os == kOs95) {
        o.vxd = true;
    } else if (os >= kOsNT4 && os <= kOsXP) {
        if (o.vxd) {
            KitError(run, "Cannot use vxd for this operating system, use \".sys\" file\n");
            return false;
        }
    } else {
        KitError(run, "Unsupported operating system\n");
        return false;
    }
    if (o.vxd) kind = DriverKind::Vxd;
    if (o.hasInf) {
        // -inf is refused on 95 and NT4 before the flag check below.
        if (os == kOs95 || os == kOsNT4) {
            KitError(run, "Cannot use -inf for this operating system\n");
            return false;
        }
        // With -inf, only -silent and -log may be given as well.
        if (o.vxd || o.hasStartup || o.hasName || o.hasFile) {
            KitError(run, "Cannot use both -inf and other flags (except -silent). \n"
                          "Use no parameters to see the correct usage.\n");
            return false;
        }
        kind = DriverKind::Inf;
        return true;
    }
    // A missing name or file is copied from the other, so "-name foo" alone also sets the file to
    // "foo".
    if (!o.hasName && o.hasFile) o.name = o.file;
    if (!o.hasFile && o.hasName) o.file = o.name;
    // With neither given, OS values inside the kOsOtherNT to kOsXP range are refused; below it the
    // default pair is used.
    if (!o.hasName && !o.hasFile) {
        if (os >= kOsOtherNT && os <= kOsXP) {
            KitError(run, "You need to use one of the following flags: -inf / -name / -vxd.\n"
                          "For detailed usage information, run \"wdreg\".\n");
            return false;
        }
        o.name = "WinDriver6";
        o.file = "WINDRVR6";
    }
    return true;
}

// What the actions gave: whether one ran, and the result of the last.
struct KitOutcome {
    bool ranAction = false;
    int lastActionResult = 0;
};

// Carries out the action words from index `at` in turn; the first that fails
// ends the list.
KitOutcome RunKitActions(KitRun& run, int os, DriverKind kind, const std::string& infFile, int argc,
                         const char* const* argv, int at) {
    KitOutcome outcome;
    // Unknown words are reported and skipped, do not end the list and do not count as actions. A
    // known word ends the list only when it gives 0.
    for (; at < argc; ++at) {
        const std::string action = argv[at] ? argv[at] : "";
        const char* known[] = {"install", "update", "uninstall", "enable", "disable",
                               "create",  "delete", "start",     "stop"};
        if (std::none_of(std::begin(known), std::end(known),
                         [&](const char* k) { return EqualNoCase(action, k); })) {
            KitError(run, platform::Format("Invalid parameter %s\n", action.c_str()));
            continue;
        }
        // Only INF drivers exist on this platform: service and VxD drivers
        // support no action here.
        const int r = kind == DriverKind::Inf ? RunInfAction(run, os, action, infFile) : 2;
        outcome.ranAction = true;
        // Updated after each action, so a final unsupported action (2) counts as a success. For
        // example, "install" giving 1 and then "start" giving 2 ends as STATUS_SUCCESS with result
        // 0.
        outcome.lastActionResult = r;
        if (r == 0) {
            KitError(run, platform::Format("Failed trying to %s the driver\n", action.c_str()));
            break;
        }
        if (r == 2)
            KitError(run, platform::Format("%s: unsupported action for this driver\n", action.c_str()));
        else
            KitInfo(platform::Format("%s: completed successfully\n", action.c_str()));
    }
    return outcome;
}

// The run's status block in the log and its result: 2 when a restart is
// needed, 0 when the last action succeeded, else 1.
int ReportKitStatus(const KitRun& run, const KitOutcome& outcome) {
    int result = 0;
    // A needed restart takes priority over the action results.
    if (run.rebootRequired) {
        KitInfo("Please reboot the computer in order to complete the action\n");
        AppendInstallLog("STATUS_REBOOT_REQUIRED\n");
        result = 2;
    } else {
        // When no action ran, for example because only options were given or the kind checks
        // refused, the run ends as STATUS_FAILURE with result 1.
        const bool ok = outcome.ranAction && outcome.lastActionResult != 0;
        AppendInstallLog(ok ? "STATUS_SUCCESS\n" : "STATUS_FAILURE\n");
        result = ok ? 0 : 1;
    }
    AppendInstallLog("------------------------\n\n");
    return result;
}

} // namespace

// platformId 1: a version of 4.0 or lower, or a major below 4, is 95; minor 10 is 98 (as in 4.10);
// minor 90 is Me; anything else is Other95. platformId 2: major 4 or lower is NT4, 5.0 is 2000,
// 5.1 is XP, and any other version, such as 6.0, is OtherNT.
int ClassifyOs(bool queryOk, unsigned platformId, unsigned major, unsigned minor) {
    if (!queryOk) return kOsUnknown;
    if (platformId == 1) {
        if (major < 4 || (major == 4 && minor == 0)) return kOs95;
        if (minor == 10) return kOs98;
        if (minor == 90) return kOsMe;
        return kOsOther95;
    }
    if (platformId == 2) {
        if (major <= 4) return kOsNT4;
        if (major == 5 && minor == 0) return kOs2000;
        if (major == 5 && minor == 1) return kOsXP;
        return kOsOtherNT;
    }
    return kOsUnknown;
}

int GetOsType() {
    // The defaults 2, 5, 1 classify as XP. A value replaces its default only when it is present as
    // a 4-byte DWORD, so a missing key also gives XP.
    DWORD values[3] = {2, 5, 1};
    const char* names[3] = {"PlatformId", "MajorVersion", "MinorVersion"};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        for (int i = 0; i < 3; ++i) {
            DWORD v = 0, size = sizeof v, type = 0;
            if (RegQueryValueExA(key, names[i], nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof v)
                values[i] = v;
        }
        RegCloseKey(key);
    }
    // queryOk is always true here, so kOsUnknown comes only from a platformId other than 1 or 2.
    return ClassifyOs(true, values[0], values[1], values[2]);
}

// 98 and Me give 1, 2000 and XP give 2, and every other type, 95 and NT4 included, gives 0.
// DetectInstalledDrivers and DeleteDriverRegistryKeys branch on these values.
unsigned char OsFamilyOf(int osType) {
    if (osType == kOs98 || osType == kOsMe) return 1;
    if (osType == kOs2000 || osType == kOsXP) return 2;
    return 0;
}

std::string GetProgramPath() {
    return platform::TruncateUtf8(platform::GetProgramFile(), 255);
}

KitDeviceUse ReadKitDeviceUse() {
    KitDeviceUse use;
    HKEY key = nullptr;
    // When the key is missing, both counts keep their default-constructed values.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKitDeviceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return use;
    for (auto [name, value] : {std::pair{"OpenApplications", &use.openApplications},
                               std::pair{"ConnectedDevices", &use.connectedDevices}}) {
        DWORD v = 0, size = sizeof v, type = 0;
        // A value that is missing or is not a 4-byte DWORD leaves its field unchanged.
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof v)
            *value = v;
    }
    RegCloseKey(key);
    return use;
}

std::string UdevRulePath() {
    return platform::JoinPath(platform::SystemRoot(), "etc/udev/rules.d/60-fenno-loggers.rules");
}

std::string UdevRuleSource() {
    return platform::JoinPath(platform::GetProgramFolder(), "udev/60-fenno-loggers.rules");
}

// For example, the id "*WINDRVR6" with "ControlSet001" gives
// "SYSTEM\ControlSet001\Enum\*WINDRVR6".
std::string DeviceKeyFor(const std::string& hardwareId, const std::string& controlSet) {
    return "SYSTEM\\" + controlSet + "\\Enum\\" + hardwareId;
}

const std::vector<std::string>* InfContents::Section(const std::string& name) const {
    // Every lookup is counted in work.sectionLookups, even on a const object.
    ++work.sectionLookups;
    // Names are stored in upper case, so lookups ignore ASCII case.
    const auto it = sections.find(Upper(name));
    return it == sections.end() ? nullptr : &it->second;
}

bool ReadInf(const std::string& infPath, InfContents& inf, std::string& error) {
    // The contents are reset first, so a failed read leaves them empty.
    inf = InfContents{};
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(infPath, bytes)) {
        error =
            platform::Format("Failed opening INF file %s line %d: %s\n", infPath.c_str(), 0, "cannot read");
        return false;
    }
    // Sections by upper-case name, each a list of "key = value" lines without
    // comments; the first section of a name counts, a repeated one is ignored.
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string>* current = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        // Both '\r' and '\n' end a line, so "\r\n" adds an empty line that is dropped after
        // trimming.
        std::size_t j = text.find_first_of("\r\n", i);
        if (j == std::string::npos) j = text.size();
        std::string line = text.substr(i, j - i);
        i = j + 1;
        ++inf.work.linesRead;
        // A ';' starts a comment wherever it appears on the line, even inside quoted text.
        const std::size_t semi = line.find(';');
        if (semi != std::string::npos) line.resize(semi);
        line = platform::TrimSpaces(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            const auto [it, added] =
                inf.sections.try_emplace(Upper(platform::TrimSpaces(line.substr(1, line.size() - 2))));
            // A repeated section sets current to null, so its lines are dropped. Lines before the
            // first section are dropped the same way.
            current = added ? &it->second : nullptr;
            continue;
        }
        if (current) current->push_back(std::move(line));
    }
    const std::vector<std::string>* manufacturer = inf.Section("Manufacturer");
    if (!manufacturer) {
        error = platform::Format("Failed locating Manufacturer section: %s\n", infPath.c_str());
        return false;
    }
    // Duplicate hardware ids are dropped across all model sections, and the first one keeps its
    // install section.
    std::unordered_set<std::string> seen;
    for (const std::string& entry : *manufacturer) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // "models[,decoration...]"
        std::string models = entry.substr(eq + 1);
        // "Models,NTx86" becomes "Models". Only the first name of the entry is looked up.
        models = platform::TrimSpaces(models.substr(0, models.find(',')));
        const std::vector<std::string>* lines = inf.Section(models);
        if (!lines) continue;
        for (const std::string& model : *lines) {
            // "description = install section, hardware id[, compatible ids]"
            const std::size_t meq = model.find('=');
            if (meq == std::string::npos) continue;
            const std::string rest = model.substr(meq + 1);
            const std::size_t comma = rest.find(',');
            if (comma == std::string::npos) continue;
            // For example, "Dev = DevInstall, USB\VID_0471&PID_0222, compat" gives the id
            // "USB\VID_0471&PID_0222" and the install section "DevInstall".
            std::string hid = platform::TrimSpaces(rest.substr(comma + 1));
            hid = platform::TrimSpaces(hid.substr(0, hid.find(',')));
            if (hid.empty() || !seen.insert(hid).second) continue;
            inf.models.push_back({hid, platform::TrimSpaces(rest.substr(0, comma))});
        }
    }
    return true;
}

bool ReadInfHardwareIds(const std::string& infPath, std::vector<std::string>& ids, std::string& error) {
    // The list is cleared first, so a failed read leaves it empty.
    ids.clear();
    InfContents inf;
    if (!ReadInf(infPath, inf, error)) return false;
    for (const InfContents::Model& m : inf.models)
        ids.push_back(m.hardwareId);
    return true;
}

// Returns -1 on 98 and Me, 0 after showing usage when there are no arguments, 1 when the options
// are wrong, and otherwise ReportKitStatus's 0, 1 or 2.
int WdregMain(int argc, const char* const* argv) {
    KitRun run;
    const int os = GetOsType();
    if (os == kOs98 || os == kOsMe) {
        // -silent has not been read yet, so this error box is shown even when -silent is given.
        KitError(run, "Use wdreg16.exe on this operating system\n");
        return -1;
    }
    if (argc <= 1) {
        MessageBox(nullptr,
                   "Usage: wdreg [-silent] [-log <file>] [-inf <file>] [-name <name>] [-file <file>] "
                   "[-startup <level>] [-vxd] <action>...\n",
                   "WDREG", MB_OK);
        return 0;
    }
    KitOptions options;
    // An option error returns 1 without a log header or a status block.
    if (!ReadKitOptions(run, argc, argv, options)) return 1;
    // Without -log no header is written. The status block still goes to whatever install log path
    // is already set.
    if (!options.logFile.empty()) WriteKitLogHeader(run, options.logFile, argc, argv);
    KitOutcome outcome;
    DriverKind kind = DriverKind::Service;
    // When the kind checks refuse the run, the outcome stays empty and the status ends as a
    // failure with 1.
    if (ChooseDriverKind(run, os, options, kind)) {
        if (options.firstAction >= argc)
            KitInfo("no action specified: nothing to do!\n");
        else
            outcome = RunKitActions(run, os, kind, options.infFile, argc, argv, options.firstAction);
    }
    return ReportKitStatus(run, outcome);
}

} // namespace drevix
