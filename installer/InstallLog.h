#pragma once
// The installation log "Qir_USBinstall.txt" shared by the installer and the
// driver-registration kit, and the logged registry key probes.
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace drevix {

constexpr const char* kInstallLogName = "Qir_USBinstall.txt";

// The one shared log path; empty until START sets it, and texts are dropped until then.
void SetInstallLogPath(std::string path);
const std::string& InstallLogPath();

// Appends the text as a text-mode write does: every "\n" is stored as CR LF.
// 1 when written or dropped (no path), 0 when the file cannot be opened.
int AppendInstallLog(std::string_view text);

// The system's text for an error number; empty when it has none (0).
std::string SystemErrorText(int error);
// The kit's routine for the text of the system's last error (errno): appends
// that text and a line end to the log, or "  Unknown error" when there is none.
void AppendLastErrorText();

// Copies up to `limit` characters including the terminator (the key-name buffers).
std::string CopyBoundedString(std::string_view text, std::size_t limit = 250);

// 1 when the key exists (and notes it in the log), else 0.
int OpenRegistryKeyLogged(HKEY root, std::string_view keyName);
// 1 when a device key of the older driver exists under ControlSet001..004.
int ProbeOldDriverKeys();

} // namespace drevix
