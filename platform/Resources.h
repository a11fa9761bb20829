#pragma once
// The program's own resources that are not windows: the string table (ids to
// texts) and binary resources by type and id (pictures of type "IMAGE" ...).
// Programs register them at start-up; lookups are thread-safe.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

void SetStringResource(UINT id, std::string_view text);
// True with the text when the string table has the id.
bool LoadStringResource(UINT id, std::string& text);
void SetBinaryResource(std::string_view type, UINT id, std::vector<std::uint8_t> bytes);
// True with the bytes when there is such a resource (the type compared without regard to case).
bool LoadBinaryResource(std::string_view type, UINT id, std::vector<std::uint8_t>& bytes);

} // namespace platform
