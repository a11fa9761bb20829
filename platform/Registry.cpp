/*
 * Keeps a registry for the two predefined roots, each in its own text file under the system root's
 * registry folder. Each call takes g_lock, loads the whole hive file into a map keyed by
 * upper-case path, works on that map and, if it changed anything, writes the file back with
 * AtomicRewrite. An open key is a heap RegistryKeyHandle that holds its hive and normalised path,
 * and RegCloseKey frees it. The predefined roots are never allocated, so they are never freed.
 */
#include "platform/AtomicRewrite.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

// Each successful RegOpenKeyExA or RegCreateKeyA allocates one of these, and the caller gives it
// back through RegCloseKey.
struct RegistryKeyHandle {
    int hive = 0;     // 1 = HKEY_CURRENT_USER, 2 = HKEY_LOCAL_MACHINE
    std::string path; // normalised: no leading, trailing or doubled backslash
};

namespace {

// Held across each load, change and save of a hive, so that two calls in this process cannot
// overwrite each other's change.
std::mutex g_lock;     // one change of a hive at a time
std::mutex g_rootLock; // the configured system root
std::string g_root;

struct Value {
    std::string name;
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};
struct Key {
    std::string path; // as created
    std::vector<Value> values;
};
// Upper-case path -> key.
using Hive = std::map<std::string, Key>;

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Joins and normalises key names; false when a name holds a character that
// cannot stand in a key name (control characters, brackets of the file format).
bool NormaliseKey(std::string_view base, std::string_view sub, std::string& out) {
    // Empty parts of a name are dropped, for example base "Software\" with sub "\App\\Cfg\" gives
    // "Software\App\Cfg". The test i <= size also takes in the last part after the final
    // backslash. An empty base and sub give an empty path, which means the root itself.
    out.clear();
    for (std::string_view part : {base, sub}) {
        std::size_t i = 0;
        while (i <= part.size()) {
            std::size_t j = part.find('\\', i);
            if (j == std::string_view::npos) j = part.size();
            std::string_view name = part.substr(i, j - i);
            if (!name.empty()) {
                for (char c : name)
                    if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
                if (!out.empty()) out += '\\';
                out.append(name);
            }
            i = j + 1;
        }
    }
    return true;
}

// Gives 0 for a null key. A predefined root gives its hive with an empty base path, and an open
// handle gives its own hive and path.
int HiveOf(HKEY root, std::string& basePath) {
    if (root == HKEY_CURRENT_USER) {
        basePath.clear();
        return 1;
    }
    if (root == HKEY_LOCAL_MACHINE) {
        basePath.clear();
        return 2;
    }
    if (root == nullptr) return 0;
    basePath = root->path;
    return root->hive;
}

// The path is rebuilt on each call, so SetSystemRoot takes effect on the next load or save. Any
// hive other than 1 maps to the HKLM file.
std::string HiveFile(int hive) {
    return platform::JoinPath(platform::JoinPath(platform::SystemRoot(), "registry"),
                              hive == 1 ? "HKCU.reg" : "HKLM.reg");
}

// Lower-case pairs joined by commas, for example bytes 0x41 and 0x0a give "41,0a". Empty data
// gives an empty text.
std::string Hex(const std::vector<BYTE>& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i)
        out += platform::Format(i ? ",%02x" : "%02x", data[i]);
    return out;
}

bool ParseHex(std::string_view text, std::vector<BYTE>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 2 > text.size()) return false;
        char* end = nullptr;
        std::string pair(text.substr(i, 2));
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        out.push_back(static_cast<BYTE>(v));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            ++i;
        }
    }
    return true;
}

// A hive file: "[path]" lines open a key, "name=TYPE:hexbytes" lines add a value.
// Names are written as hex too, so no text can break the format.
Hive LoadHive(int hive) {
    Hive h;
    std::vector<unsigned char> bytes;
    if (!platform::ReadWholeFile(HiveFile(hive), bytes)) return h;
    std::string text(bytes.begin(), bytes.end());
    Key* current = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string_view line(text.data() + i, j - i);
        i = j + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string path;
            if (!NormaliseKey(line.substr(1, line.size() - 2), {}, path) || path.empty()) {
                current = nullptr;
                continue;
            }
            Key& k = h[Upper(path)];
            k.path = path;
            current = &k;
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::size_t colon = line.find(':', eq == std::string_view::npos ? 0 : eq);
        // Value lines come before any valid key line, and lines without both '=' and a later ':'
        // are skipped.
        if (!current || eq == std::string_view::npos || colon == std::string_view::npos) continue;
        Value v;
        std::vector<BYTE> name;
        if (!ParseHex(line.substr(0, eq), name) || !ParseHex(line.substr(colon + 1), v.data)) continue;
        v.name.assign(name.begin(), name.end());
        v.type = static_cast<DWORD>(
            std::strtoul(std::string(line.substr(eq + 1, colon - eq - 1)).c_str(), nullptr, 10));
        current->values.push_back(std::move(v));
    }
    return h;
}

bool SaveHive(int hive, const Hive& h) {
    std::string text;
    for (const auto& [upper, key] : h) {
        // A header is written for every key, even one without values, so keys made by
        // RegCreateKeyA keep existing.
        text += "[" + key.path + "]\n";
        for (const Value& v : key.values)
            text += Hex(std::vector<BYTE>(v.name.begin(), v.name.end())) + "=" + std::to_string(v.type) +
                    ":" + Hex(v.data) + "\n";
    }
    std::error_code ec;
    // The folder is made before the rewrite, so a save to a fresh system root can succeed. Only
    // the result of AtomicRewrite decides success.
    std::filesystem::create_directories(platform::JoinPath(platform::SystemRoot(), "registry"), ec);
    return platform::AtomicRewrite(HiveFile(hive), text.data(), text.size());
}

bool IsPredefined(HKEY key) {
    return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

} // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    const int hive = HiveOf(root, base);
    if (!hive || !NormaliseKey(base, subKey ? subKey : "", path)) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(g_lock);
    // Opening a root needs no lookup, because the empty path is always there.
    if (!path.empty()) {
        const Hive h = LoadHive(hive);
        if (!h.count(Upper(path))) return ERROR_FILE_NOT_FOUND;
    }
    *result = new RegistryKeyHandle{hive, path};
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY root, const char* subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    const int hive = HiveOf(root, base);
    if (!hive || !NormaliseKey(base, subKey ? subKey : "", path)) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(g_lock);
    if (!path.empty()) {
        Hive h = LoadHive(hive);
        bool changed = false;
        // The key and every parent that is missing.
        for (std::size_t at = 0; at != std::string::npos;) {
            at = path.find('\\', at + 1);
            const std::string prefix = path.substr(0, at);
            Key& k = h[Upper(prefix)];
            if (k.path.empty()) {
                k.path = prefix;
                changed = true;
            }
        }
        if (changed && !SaveHive(hive, h)) return ERROR_ACCESS_DENIED;
    }
    *result = new RegistryKeyHandle{hive, path};
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (!key) return ERROR_INVALID_HANDLE;
    // Only handles that RegOpenKeyExA or RegCreateKeyA allocated are freed.
    if (!IsPredefined(key)) delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::string base;
    const int hive = HiveOf(key, base);
    if (!hive || (size && !data)) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(g_lock);
    Hive h = LoadHive(hive);
    const std::string upper = Upper(base);
    // Values cannot be set on a root handle, and a handle whose key has since been deleted is
    // refused.
    if (base.empty() || !h.count(upper)) return ERROR_INVALID_HANDLE; // deleted meanwhile, or a root
    Key& k = h[upper];
    const std::string valueName = name ? name : "";
    Value* v = nullptr;
    // Names are matched without regard to ASCII case. A null name is the empty name.
    for (Value& each : k.values)
        if (platform::CompareNoCase(each.name, valueName) == 0) v = &each;
    if (!v) {
        k.values.push_back({valueName, type, {}});
        v = &k.values.back();
    }
    v->type = type;
    if (size)
        v->data.assign(data, data + size);
    else
        v->data.clear();
    return SaveHive(hive, h) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    std::string base;
    const int hive = HiveOf(key, base);
    if (!hive) return ERROR_INVALID_HANDLE;
    std::lock_guard guard(g_lock);
    const Hive h = LoadHive(hive);
    const auto it = h.find(Upper(base));
    if (it == h.end()) return ERROR_FILE_NOT_FOUND;
    const std::string valueName = name ? name : "";
    for (const Value& v : it->second.values) {
        if (platform::CompareNoCase(v.name, valueName) != 0) continue;
        if (type) *type = v.type;
        // *size goes in as the buffer's capacity and comes out as the value's length. For example,
        // a 10-byte value with *size 4 gives *size 10 and ERROR_MORE_DATA. A null data pointer
        // only reports the type and size.
        const DWORD have = size ? *size : 0;
        if (size) *size = static_cast<DWORD>(v.data.size());
        if (!data) return ERROR_SUCCESS;
        if (have < v.data.size()) return ERROR_MORE_DATA;
        // An empty value has no bytes to copy (and its storage may be null).
        if (!v.data.empty()) std::memcpy(data, v.data.data(), v.data.size());
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY root, const char* subKey) {
    std::string base, path;
    const int hive = HiveOf(root, base);
    if (!hive || !NormaliseKey(base, subKey ? subKey : "", path) || path.empty())
        return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(g_lock);
    Hive h = LoadHive(hive);
    const std::string upper = Upper(path);
    if (!h.count(upper)) return ERROR_FILE_NOT_FOUND;
    // Deleting "A\B" removes "A\B" and "A\B\C" but keeps "A\BC", which sits in the same run but
    // does not start with "A\B\".
    const std::string below = upper + "\\";
    // Every name that starts with the key's name sits in one run of the map;
    // only the key itself and the names below it go.
    for (auto it = h.lower_bound(upper); it != h.end() && it->first.starts_with(upper);)
        it = (it->first == upper || it->first.starts_with(below)) ? h.erase(it) : std::next(it);
    return SaveHive(hive, h) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

namespace platform {

// The folder set through SetSystemRoot wins. Next comes a non-empty environment variable, which is
// read anew on each call, and last a SYSTEMROOT folder in the program folder.
std::string SystemRoot() {
    std::lock_guard guard(g_rootLock);
    if (!g_root.empty()) return g_root;
    const char* env = std::getenv("FENNO_SYSTEM_ROOT");
    if (env && *env) return env;
    return JoinPath(GetProgramFolder(), "SYSTEMROOT");
}

// An empty folder goes back to the environment and default choice.
void SetSystemRoot(std::string folder) {
    std::lock_guard guard(g_rootLock);
    g_root = std::move(folder);
}

std::string WindowsFolder() {
    const std::string folder = JoinPath(SystemRoot(), "WINDOWS");
    std::error_code ec;
    // The folder is made on each call, and a failure to make it is ignored.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

} // namespace platform

UINT GetWindowsDirectoryA(char* buffer, UINT size) {
    const std::string folder = platform::WindowsFolder();
    // When the buffer is too small, the return is the size needed including the NUL. For example,
    // a 20-character folder with size 20 gives 21, and with size 21 it copies 21 bytes and gives
    // 20.
    if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}
