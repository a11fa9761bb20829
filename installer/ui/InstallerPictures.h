#pragma once
// The installer's pictures and strings that Windows kept as resources: the
// icons 128 (About box) and 137 (the dialogs), drawn when first asked for, and
// the string table.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace drevix {

constexpr UINT IDI_ABOUT_ICON = 128;
constexpr UINT IDI_INSTALLER_ICON = 137;
constexpr UINT IDS_ABOUTBOX = 101;

// The icon's picture as image file bytes; empty for an unknown id.
std::vector<std::uint8_t> InstallerIcon(UINT id);
// A text of the string table; false when there is none with the id.
bool LoadInstallerString(UINT id, std::string& text);

} // namespace drevix
