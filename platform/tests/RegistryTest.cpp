/*
 * Tests the registry calls against hives that a fresh system root holds as line-based files, such
 * as registry/HKLM.reg. Keys and value names match without regard to ASCII case. Creating a key
 * also creates its parents, and deleting a key removes its subtree. Values keep their type and
 * bytes when the key is closed and opened again. Names the file cannot hold are refused, and a
 * damaged hive file loads only its sound lines. RegistryRoot gives each test its own root and
 * resets it to an empty path at the end, so keys do not carry over between tests.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

// The destructor body resets the root before the TempDir member is destroyed, because members are
// destroyed only after the destructor body has run.
struct RegistryRoot {
    testsupport::TempDir dir;
    RegistryRoot() { platform::SetSystemRoot(dir.Path()); }
    ~RegistryRoot() { platform::SetSystemRoot({}); }
};

// Only whether the open succeeds is reported, so a missing key and any other failure both read as
// false. A key that did open is closed again at once.
bool Exists(HKEY root, const char* name) {
    HKEY k = nullptr;
    const bool ok = RegOpenKeyExA(root, name, 0, KEY_READ, &k) == ERROR_SUCCESS;
    if (ok) RegCloseKey(k);
    return ok;
}

} // namespace

TEST(Registry, KeysAreFoundWithoutRegardToCaseAndDeletedWithTheirSubtree) {
    RegistryRoot root;
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222"));
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222\\5&1", &k),
        ERROR_SUCCESS);
    RegCloseKey(k);
    // Each path component is matched without regard to case, the middle ones as well as the last
    // one.
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "system\\controlset001\\enum\\usb\\VID_0471&PID_0222"));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum")) << "parents are created";
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "SYSTEM\\ControlSet001")) << "hives are apart";
    // A leading, a doubled and a trailing backslash all resolve to the same key as the plain path.
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "\\SYSTEM\\\\ControlSet001\\")) << "stray separators are ignored";

    // A sibling whose name starts alike survives the deletion.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_02223", &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    // The sibling "Pid_02223" begins with the text "Pid_0222", so this delete shows that keys are
    // matched by whole components and not by a string prefix.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CONTROLSET001\\Enum\\USB\\Vid_0471&Pid_0222"),
              ERROR_SUCCESS);
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222\\5&1"));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222"));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_02223"));
    // Deleting a key that is already gone reports ERROR_FILE_NOT_FOUND, not success.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Enum\\USB\\Vid_0471&Pid_0222"),
              ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ValuesOfEachTypeSurviveAReopen) {
    RegistryRoot root;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Driver Signing", &k), ERROR_SUCCESS);
    const DWORD zero = 0;
    const BYTE one = 0;
    // The data holds '=', ':', a newline and '[', and the value name below holds '=' and ']'.
    // These are characters the hive lines use themselves, and both must come back unchanged.
    const char text[] = "a=b:c\n[d]";
    EXPECT_EQ(RegSetValueExA(k, "Policy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, "Bin", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, "Odd=name]", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    // "policy" names the same value as "Policy", and the later read of "POLICY" finds the DWORD
    // stored under either spelling.
    EXPECT_EQ(RegSetValueExA(k, "policy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4),
              ERROR_SUCCESS)
        << "same value, other case";
    RegCloseKey(k);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\microsoft\\driver signing", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    DWORD type = 0, size = 4;
    DWORD policy = 7;
    EXPECT_EQ(RegQueryValueExA(k, "POLICY", nullptr, &type, reinterpret_cast<BYTE*>(&policy), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(policy, 0u);
    char buffer[32] = {};
    // The string has nine characters plus a terminator, 10 bytes in all. A 4-byte buffer gets
    // ERROR_MORE_DATA, and size is set to the 10 bytes needed.
    size = 4;
    EXPECT_EQ(RegQueryValueExA(k, "Odd=name]", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(k, "Odd=name]", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buffer, text);
    EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST(Registry, KeyNamesThatCannotBeStoredAreRefusedAndDamagedHivesLoadWhatIsSound) {
    RegistryRoot root;
    HKEY k = nullptr;
    // A newline, or a ']' in a key name, cannot be written into a bracketed key line, so creation
    // fails with ERROR_INVALID_PARAMETER. A null root handle fails the same way.
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "A\nB", &k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "A]\\B", &k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(nullptr, "A", 0, KEY_READ, &k), ERROR_INVALID_PARAMETER);

    std::filesystem::create_directories(root.dir.File("registry"));
    // Value names are hex bytes, type 4 is a DWORD, and the data is comma-separated hex. "41" has
    // bad data and is dropped, so "A" is missing. "42" holds 01,00,00,00, so "B" reads as 1. The
    // stray line, the empty "[]" header and the unclosed "[" still leave "Good\Key" loadable.
    root.dir.Write("registry/HKLM.reg",
                   "[Good\\Key]\n41=4:0x,zz\nnot a line\n42=4:01,00,00,00\n[]\n43=4:01\n[\n");
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "good\\key"));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Good\\Key", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD v = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "A", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(k, "B", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(k);
}

TEST(Registry, EmptyValuesOfEachKindAreStoredAndRead) {
    RegistryRoot root;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &k),
              ERROR_SUCCESS);
    const BYTE some[4] = {1, 2, 3, 4};
    const DWORD kinds[] = {REG_SZ, REG_BINARY, REG_DWORD};
    for (DWORD kind : kinds) {
        SCOPED_TRACE(kind);
        // Size 0 makes an empty value, with or without a data pointer; it
        // replaces a value that had bytes.
        ASSERT_EQ(RegSetValueExA(k, "WithData", 0, kind, some, 4), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(k, "WithData", 0, kind, some, 0), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(k, "NoData", 0, kind, nullptr, 0), ERROR_SUCCESS);
        for (const char* name : {"WithData", "NoData"}) {
            SCOPED_TRACE(name);
            BYTE buffer[4] = {9, 9, 9, 9};
            DWORD type = 0, size = sizeof buffer;
            EXPECT_EQ(RegQueryValueExA(k, name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
            EXPECT_EQ(type, kind);
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(buffer[0], 9) << "nothing is copied";
            size = 0;
            // For an empty value, a buffer size of zero does not count as too small, so the call
            // succeeds instead of giving ERROR_MORE_DATA.
            EXPECT_EQ(RegQueryValueExA(k, name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
            size = 77;
            // With a null data pointer the size is still written, here from 77 down to 0.
            EXPECT_EQ(RegQueryValueExA(k, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
            EXPECT_EQ(size, 0u);
            // Every out pointer may be null when the caller only asks whether the value exists.
            EXPECT_EQ(RegQueryValueExA(k, name, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
        }
    }
    RegCloseKey(k);

    // A hive file holding empty values (names in hex: "MajorVersion", "Empty").
    root.dir.Write("registry/HKLM.reg", "[SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                                        "4d,61,6a,6f,72,56,65,72,73,69,6f,6e=4:\n"
                                        "45,6d,70,74,79=1:\n");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                            &k),
              ERROR_SUCCESS);
    // The number before ':' in the file sets the type: 4 gives REG_DWORD and 1 gives REG_SZ.
    // Nothing after ':' means zero bytes. "Empty" is looked up as "empty", so names read from a
    // file also match without case.
    const struct {
        const char* name;
        DWORD type;
    } stored[] = {{"MajorVersion", REG_DWORD}, {"empty", REG_SZ}};
    for (const auto& value : stored) {
        SCOPED_TRACE(value.name);
        DWORD v = 5, type = 0, size = sizeof v;
        EXPECT_EQ(RegQueryValueExA(k, value.name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, value.type);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(v, 5u);
    }
    RegCloseKey(k);
}

TEST(Registry, WindowsFolderLiesInTheSystemRoot) {
    RegistryRoot root;
    char buffer[256];
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    // The returned count excludes the terminator, and the folder is WINDOWS inside the test's
    // root.
    EXPECT_EQ(std::string(buffer, n), root.dir.Path() + "/WINDOWS");
    // With a 3-byte buffer the call returns the size it needs including the terminator, which is n
    // + 1.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 3), n + 1);
}
