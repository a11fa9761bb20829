/*
 * Appends text to an install log at a path set once, turning each "\n" into "\r\n", and logs
 * system error texts and registry keys that open. ProbeOldDriverKeys tries control sets 001 to 004
 * and stops at the first device key that opens and is logged.
 */
#include "installer/InstallLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace drevix {

namespace {
std::string g_logPath;
}

void SetInstallLogPath(std::string path) {
    g_logPath = std::move(path);
}

const std::string& InstallLogPath() {
    return g_logPath;
}

int AppendInstallLog(std::string_view text) {
    // With no path set, logging is off and counts as success.
    if (g_logPath.empty()) return 1;
    // The file is opened and closed on each call, so nothing stays open between appends.
    std::FILE* f = std::fopen(g_logPath.c_str(), "ab");
    if (!f) return 0;
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool closed = std::fclose(f) == 0;
    return ok && closed ? 1 : 0;
}

std::string SystemErrorText(int error) {
    // Error 0 gives an empty text, which AppendLastErrorText logs as "Unknown error".
    const char* text = error ? std::strerror(error) : nullptr;
    return text && *text ? text : "";
}

void AppendLastErrorText() {
    const int error = errno; // before the log's own calls change it
    const std::string text = SystemErrorText(error);
    AppendInstallLog((text.empty() ? std::string("  Unknown error") : text) + "\n");
}

std::string CopyBoundedString(std::string_view text, std::size_t limit) {
    if (limit == 0) return {};
    // Keeps at most limit - 1 characters, as a C buffer of that size with its terminator would;
    // limit 5 on "ABCDEFG" gives "ABCD".
    return std::string(text.substr(0, limit - 1));
}

int OpenRegistryKeyLogged(HKEY root, std::string_view keyName) {
    HKEY key = nullptr;
    const std::string name(keyName);
    // A key that fails to open returns 0 and writes nothing to the log.
    if (RegOpenKeyExA(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    AppendInstallLog("  Opened Registry Key: ");
    AppendInstallLog(name);
    return 1;
}

int ProbeOldDriverKeys() {
    for (int set = 1; set <= 4; ++set) {
        const std::string key = CopyBoundedString("SYSTEM\\ControlSet00" + std::to_string(set) +
                                                  "\\Enum\\USB\\Vid_0471&PID_0222");
        if (OpenRegistryKeyLogged(HKEY_LOCAL_MACHINE, key)) return 1;
    }
    return 0;
}

} // namespace drevix
