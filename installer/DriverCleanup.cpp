// Clean-up of what older driver packages left behind: driver files, the
// copies of their INF files in the INF store, and device registrations.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

#include "installer/DlgDriverInstall.h"
#include "installer/InstallLog.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace drevix {

namespace {

// Entry of the fixed deletion tables below: `inf` chooses which of the two folder arguments is put
// in front of `name`. The two are joined with no separator between them, so each folder argument
// must already end with one.
struct FileEntry {
    bool inf; // in the INF folder, else in the driver folder
    const char* name;
};

// The names in a folder that match "oem*.inf" without regard to case.
std::vector<std::string> OemInfFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code overload is used so that a missing or unreadable folder gives an empty list
    // instead of throwing, and the scan then deletes nothing.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // The size test of at least 7 keeps the prefix and the suffix from overlapping. For
        // example, "oem.inf" (7 bytes) passes as "oem" + ".inf", while "oe.inf" (6 bytes) is
        // rejected before any substr call.
        if (name.size() >= 7 && platform::CompareNoCase(name.substr(0, 3), "oem") == 0 &&
            platform::CompareNoCase(name.substr(name.size() - 4), ".inf") == 0 && e.is_regular_file(ec))
            out.push_back(e.path().string());
    }
    // The full paths are sorted byte by byte, not by number, so ".../oem10.inf" is handled before
    // ".../oem2.inf". The order is the same on every run whatever order the directory lists in.
    std::sort(out.begin(), out.end());
    return out;
}

// `wanted` is expected in upper case. A lower-case ASCII byte is raised by the offset from 'a' to
// 'A', so 'q' matches 'Q'. The cast to unsigned char means bytes above 127 compare by value and
// are never folded.
bool SameLetter(char byte, char wanted) {
    const unsigned char b = static_cast<unsigned char>(byte);
    return b == static_cast<unsigned char>(wanted) || (b >= 'a' && b <= 'z' && b - 'a' + 'A' == wanted);
}

// The texts are upper case: a file byte matches its character exactly or as
// the lower-case letter of it (ASCII letters only; no other byte is folded).
bool MatchAt(const std::string& bytes, std::size_t at, const char* text, std::size_t limit) {
    // `limit` caps how many characters of the text take part. With limit 16, the 17-character
    // "VID_0471&PID_0222" would compare only its first 16 characters, so its last digit would not
    // be checked.
    const std::size_t n = std::min(std::strlen(text), limit);
    // A text longer than the bytes left from `at` cannot match. This check also keeps bytes[at +
    // i] inside the string in the loop.
    if (at + n > bytes.size()) return false;
    // A '?' in the text matches any single byte at that position, including bytes that are not
    // letters.
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != '?' && !SameLetter(bytes[at + i], text[i])) return false;
    return true;
}

// The first position at or after `from` where the text matches, or npos.
std::size_t Find(const std::string& bytes, std::size_t from, const char* text, std::size_t limit) {
    // Every start position is tried in turn, so the cost grows with the file size times the text
    // length. The size cap in DeleteOemInfCopies keeps the input bounded.
    for (std::size_t at = from; at < bytes.size(); ++at)
        if (MatchAt(bytes, at, text, limit)) return at;
    return std::string::npos;
}

// The log text of a deletion the system refused: the path and the system's
// text, or "  Unknown error" alone when the system has none.
std::string DeleteFailureText(const std::string& path, int error) {
    // When the system supplies no text, the failed path is left out of the log as well.
    const std::string message = SystemErrorText(error);
    return message.empty() ? "  Unknown error" : "  Delete " + path + "\r\n     " + message;
}

// Thin wrapper over chmod. Both callers pass 0644 to make the file writable before unlink and
// ignore the result, so a failed chmod only shows up as a failed deletion.
bool ClearAttributes(const std::string& path, mode_t mode) {
    return ::chmod(path.c_str(), mode) == 0;
}

} // namespace

// Deletes a fixed list of files, each through DeleteDriverFile, which logs it and may set
// m_nFailure. It then scans the INF store for matching oem*.inf copies. The scan uses the
// application's m_strInfDir, not the infDir argument.
void CDlgDriverInstall::DeleteWdUsbFiles(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "WdUsb.inf"},
                               {true, "WdUsb503.inf"},
                               {true, "WdUsb.pnf"},
                               {true, "WdUsb503.pnf"},
                               {false, "wdusb.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // Kind 6 removes every oem*.inf that contains the one device id text checked in
    // OemInfQualifies, together with its .PNF twin.
    ScanOemInfFiles(6, m_app.m_strInfDir);
}

void CDlgDriverInstall::DeleteDriver522Files(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "WdUsb522.inf"},
                               {true, "Wd522_11CC.inf"},
                               {true, "Wd_Virtual.inf"},
                               {true, "WdUsb522.pnf"},
                               {true, "Wd522_11CC.pnf"},
                               {true, "Wd_Virtual.pnf"},
                               {false, "wdusb.sys"},
                               {false, "wdpnp.sys"},
                               {false, "windrvr.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // Two scans follow each other. Each call to OemInfFiles lists the folder again, so files
    // deleted by the kind 6 pass are no longer seen by the kind 13 pass.
    ScanOemInfFiles(6, m_app.m_strInfDir);
    // Kind 13 needs "VIRTUAL DEVICE" and, after it, a second upper-case text.
    ScanOemInfFiles(13, m_app.m_strInfDir);
}

void CDlgDriverInstall::DeleteDriver603Files0471(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "USB603_0.inf"},
                               {true, "USB_603_0.inf"},
                               {true, "USB603_0.pnf"},
                               {true, "USB_603_0.pnf"},
                               {true, "windrvr6.inf"},
                               {true, "windrvr6.pnf"},
                               {false, "windrvr6.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // The same kind 6 scan as in DeleteWdUsbFiles, after this package's own files are gone.
    ScanOemInfFiles(6, m_app.m_strInfDir);
}

void CDlgDriverInstall::DeleteDriver603Files11CC(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "USB603_1.inf"},
                               {true, "USB_603_1.inf"},
                               {true, "USB603_1.pnf"},
                               {true, "USB_603_1.pnf"},
                               {false, "windrvr6.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // Kind 4 deletes only copies in which "6.03.0" appears and the second text appears after it.
    ScanOemInfFiles(4, m_app.m_strInfDir);
}

void CDlgDriverInstall::DeleteDriver1001Files0471(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "Qir_USBdriver.inf"},
                               {true, "Qir_USBdriver.pnf"},
                               {false, "Qir_USBdriver.sys"},
                               {true, "Qir_USBdrv471.inf"},
                               {true, "Qir_USBdrv471.pnf"},
                               {false, "Qir_USBdrv10_01.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // Kind 6 again: oem copies that carry the device id text.
    ScanOemInfFiles(6, m_app.m_strInfDir);
}

void CDlgDriverInstall::DeleteDriver1001Files11CC(const std::string& infDir, const std::string& drvDir) {
    for (const FileEntry& f : {FileEntry{true, "Qir_USBdrv11CC.inf"},
                               {true, "Qir_USBdrv11CC.pnf"},
                               {false, "Qir_USBdrv10_01.sys"}})
        DeleteDriverFile((f.inf ? infDir : drvDir) + f.name);
    // Kind 7 uses the same single-text test as kind 6 in OemInfQualifies. The two differ only in
    // the number passed.
    ScanOemInfFiles(7, m_app.m_strInfDir);
}

// Returns 1 both when no file matches and when the deletion succeeds, and 0 only when unlink
// fails. A failure also sets m_nFailure to 1. An absent file writes nothing to the log.
int CDlgDriverInstall::DeleteDriverFile(const std::string& path) {
    // The system's names are found without regard to case.
    const platform::PathParts parts = platform::SplitPath(path);
    // FindFileNoCase gives the name as it is spelled on disk, or an empty string when nothing
    // matches. The deletion then uses that spelling.
    const std::string found = platform::FindFileNoCase(parts.dir, parts.fname + parts.ext);
    if (found.empty()) return 1;
    ClearAttributes(found, 0644);
    // errno is cleared so that the saved code belongs to this unlink alone and not to an earlier
    // call.
    errno = 0;
    const bool ok = ::unlink(found.c_str()) == 0;
    // The code is saved at once, before AddLogLine or SystemErrorText can change errno.
    const int err = errno;
    if (!ok) m_nFailure = 1;
    // The log shows the path that was asked for, not the spelling found on disk.
    AddLogLine(ok ? "  Delete " + path : DeleteFailureText(path, err));
    AddLogLine("\r\n");
    return ok ? 1 : 0;
}

// Runs the content test and deletion for each oem*.inf in the folder, in sorted order.
void CDlgDriverInstall::ScanOemInfFiles(int kind, const std::string& infDir) {
    for (const std::string& file : OemInfFiles(infDir))
        DeleteOemInfCopies(kind, file);
}

// The kind chooses one or two upper-case texts; any kind not listed returns false. With two texts
// the second is searched from the first match's position + 1. For example, if the first text is
// found at byte 100, the second is looked for from byte 101 on. Single-text kinds compare up to 20
// characters, two-text kinds up to 16.
bool CDlgDriverInstall::OemInfQualifies(int kind, const std::string& bytes) {
    const char* first = nullptr;
    const char* second = nullptr;
    switch (kind) {
    case 1:
        first = "WDUSB.INF", second = "QIR?SRL";
        break;
    case 2:
        first = "WDUSB503.INF", second = "JUNGO";
        break;
    case 3:
        first = "5.2.2", second = "QIR?SRL";
        break;
    case 4:
        first = "6.03.0", second = "QIR?SRL";
        break;
    case 6:
    case 7:
        first = "VID_0471&PID_0222";
        break;
    case 13:
        first = "VIRTUAL DEVICE", second = "JUNGO";
        break;
    default:
        return false;
    }
    // Kinds 6 and 7 set no second text, so finding the first one anywhere is enough.
    if (!second) return Find(bytes, 0, first, 20) != std::string::npos;
    const std::size_t at = Find(bytes, 0, first, 16);
    return at != std::string::npos && Find(bytes, at + 1, second, 16) != std::string::npos;
}

// Checks the same set of kinds as OemInfQualifies, so the file is not read for a kind that could
// never qualify.
void CDlgDriverInstall::DeleteOemInfCopies(int kind, const std::string& path) {
    if (kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 6 && kind != 7 && kind != 13) return;
    // Only a file that qualifies is touched: its attributes and its deletion.
    if (platform::FileSize(path) > 0x40000) return;
    std::vector<unsigned char> data;
    // A file that cannot be read is skipped with no log line.
    if (!platform::ReadWholeFile(path, data)) return;
    // The bytes are copied into a string so that the byte matcher can index them.
    if (!OemInfQualifies(kind, std::string(data.begin(), data.end()))) return;
    ClearAttributes(path, 0644);
    ::unlink(path.c_str());
    const platform::PathParts parts = platform::SplitPath(path);
    // `twin` is only used for the log text. The deletion uses the name that the case-insensitive
    // search finds.
    const std::string twin = parts.dir + parts.fname + ".PNF";
    const std::string found = platform::FindFileNoCase(parts.dir, parts.fname + ".PNF");
    errno = 0;
    // A missing twin counts as a failure and is logged with the system text for ENOENT. Unlike
    // DeleteDriverFile, this path does not set m_nFailure.
    const bool ok = !found.empty() && ::unlink(found.c_str()) == 0;
    const int err = found.empty() ? ENOENT : errno;
    AddLogLine(ok ? "  Delete " + twin : DeleteFailureText(twin, err));
    AddLogLine("\r\n");
}

// Looks in the file's folder for the first entry named exactly fname + "." + three characters,
// comparing fname with case. Mode 1 renames it to fname.inf and any other mode to fname.___. For
// example, fname "VirtualDrvDEL" (13 characters) matches a 17-character name such as
// "VirtualDrvDEL.___". The directory order is not fixed, so with several candidates which one is
// taken can vary. Returns false only when the move is refused.
bool CDlgDriverInstall::RenameRemovalInf(const std::string& path, int mode) {
    const platform::PathParts parts = platform::SplitPath(path);
    // `pattern` is built only for the "file not found" log line.
    const std::string pattern = parts.dir + parts.fname + ".???";
    std::string found;
    std::error_code ec;
    // An empty folder part means the current directory.
    for (const auto& e : std::filesystem::directory_iterator(parts.dir.empty() ? "." : parts.dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == parts.fname.size() + 4 && name.compare(0, parts.fname.size(), parts.fname) == 0 &&
            name[parts.fname.size()] == '.') {
            found = e.path().string();
            break;
        }
    }
    if (found.empty()) {
        AppendInstallLog("     " + pattern + ":   file not found\r\n");
        return true;
    }
    const std::string target = parts.dir + parts.fname + (mode == 1 ? ".inf" : ".___");
    // The path strings already agree, so no move is needed.
    if (found == target) return true;
    if (!platform::MoveFileReplace(found, target)) {
        // Reported, and the run goes on: the uninstall that needed it fails on its own.
        m_view.ReportFileError("An error occurred while renaming " + found + ".");
        // Records the refusal on the object for later use. Its meaning is not shown here.
        m_renameRefused = true;
        return false;
    }
    return true;
}

int CDlgDriverInstall::DeleteDriverRegistryKeys() {
    if (m_app.m_nOsFamily == 1) {
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, "Enum\\USB\\VID_0471&PID_0222");
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, "Enum\\USB\\VID_11CC&PID_0101");
        return 1;
    }
    // The INF names are appended straight to this folder, so m_strDriverDelFolder must end with a
    // separator.
    const std::string folder = m_strProgramFolder + "/" + m_strDriverDelFolder;
    AddLogLine("Deleting Driver Key\r\n");
    RenameRemovalInf(folder + "VirtualDrvDEL.inf", 1);
    AddLogLine("VirtualDrvDEL.inf");
    // This INF runs once, outside the retry loop. Its result is kept in m_nLastPackageResult but
    // does not change what this function returns.
    m_nLastPackageResult = RunDriverInstallKit("VirtualDrvDEL.inf", folder + "VirtualDrvDEL.inf", 2, true);
    RenameRemovalInf(folder + "VirtualDrvDEL.inf", 2);
    // Both INF names are logged once, before any pass.
    for (const char* t : {"\r\n", "USB471drvDEL.inf", "\r\n", "Qir_USBdrvDEL.inf", "\r\n"})
        AddLogLine(t);
    // Up to five passes. Each runs both removal INFs and then counts the keys left under five
    // control sets. For example, if the count is 0 after pass 2, the function returns 1 and passes
    // 3 to 5 never run. With keys still left after pass 5, it logs and still returns 1.
    for (int pass = 0; pass < 5; ++pass) {
        int result = 0;
        for (const char* name : {"USB471drvDEL.inf", "Qir_USBdrvDEL.inf"}) {
            RenameRemovalInf(folder + name, 1);
            // The results are ORed, so the second INF runs even when the first gave nonzero. Any
            // nonzero result from either ends the function with 0 after this pass.
            result |= RunDriverInstallKit(name, folder + name, 2, true);
            RenameRemovalInf(folder + name, 2);
        }
        if (result != 0) {
            AddLogLine("Qir USB Driver  - Failed trying to Delete the driver\r\n\r\nTRY AGAIN...");
            return 0;
        }
        if (CountVid0471Keys() == 0) return 1;
    }
    AddLogLine("End of retries to clear VID_0471\r\n");
    return 1;
}

// Adds up what OpenRegistryKeyLogged returns for the device key under ControlSet001 to 004 and
// under CurrentControlSet.
int CDlgDriverInstall::CountVid0471Keys() {
    int n = 0;
    for (const char* set :
         {"ControlSet001", "ControlSet002", "ControlSet003", "ControlSet004", "CurrentControlSet"})
        n += OpenRegistryKeyLogged(HKEY_LOCAL_MACHINE, CopyBoundedString(std::string("SYSTEM\\") + set +
                                                                         "\\Enum\\USB\\Vid_0471&Pid_0222"));
    return n;
}

// Returns 1 at the first of ControlSet001 to 004 where the open gives nonzero, and 0 when none
// does. CurrentControlSet is not probed.
int CDlgDriverInstall::ProbeWinDriverRootKey() {
    for (int set = 1; set <= 4; ++set)
        if (OpenRegistryKeyLogged(
                HKEY_LOCAL_MACHINE,
                CopyBoundedString("System\\ControlSet00" + std::to_string(set) + "\\Enum\\Root\\WinDriver")))
            return 1;
    return 0;
}

// The name is logged before anything else, with no line end, so the log shows the attempt even
// when the key is missing. Opening with KEY_READ only tests that the key exists. Returns 0 when
// the key is missing or the delete fails.
int DeleteRegistryKey(HKEY root, const std::string& keyName) {
    AppendInstallLog("  Delete Registry Key: " + keyName);
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    return RegDeleteKeyA(root, keyName.c_str()) == ERROR_SUCCESS ? 1 : 0;
}

// Writes a zero Policy under both roots, each only when its key already opens; missing keys are
// not created. The current-user value is a 4-byte DWORD and the local-machine value a 1-byte
// binary. A log line follows only a successful write.
void SetDriverSigningPolicy() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Driver Signing", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        const DWORD zero = 0;
        if (RegSetValueExA(key, "Policy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4) ==
            ERROR_SUCCESS)
            AppendInstallLog("  Driver Signing Policy = 0 (emulated registry, current user)\n");
        RegCloseKey(key);
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Driver Signing", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        const BYTE zero = 0;
        if (RegSetValueExA(key, "Policy", 0, REG_BINARY, &zero, 1) == ERROR_SUCCESS)
            AppendInstallLog("  Driver Signing Policy = 0 (emulated registry, local machine)\n");
        RegCloseKey(key);
    }
}

} // namespace drevix
