#pragma once
// The registry as the installer uses it, on a file-backed key store under the
// system root: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, key names without
// regard to case, DWORD, string and binary values, deletion of a key with
// everything below it. Each hive is one text file ("HKLM.reg", "HKCU.reg") in
// the system root's "registry" folder, rewritten atomically on every change.
#include <string>
#include <string_view>

#include "platform/WinErrors.h"
#include "platform/WinTypes.h"

struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
// Opens the key, creating it and its parents when missing.
LONG RegCreateKeyA(HKEY root, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// *size in: the buffer's size; out: the value's size. ERROR_MORE_DATA when the buffer is too small.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Deletes the key with all its subkeys and values.
LONG RegDeleteKeyA(HKEY root, const char* subKey);

namespace platform {

// The folder that stands for the system's disk: the registry hives and the
// Windows folder live below it. FENNO_SYSTEM_ROOT when set, else "SYSTEMROOT"
// in the program folder. Nothing of the installer writes outside it.
std::string SystemRoot();
// Tests and callers with a root of their own; an empty text restores the default.
void SetSystemRoot(std::string folder);
// The Windows folder: <system root>/WINDOWS (created on demand).
std::string WindowsFolder();

} // namespace platform

// Fills the Windows folder like the system call: the length written, or the size
// needed (with the terminator) when the buffer is too small.
UINT GetWindowsDirectoryA(char* buffer, UINT size);
