#pragma once
// Messages of the save sequence that the run-file builder tells as well.
#include <string>

namespace scarvon {

// What a full disk says: no space is left on the device of folder, and the
// downloaded data is kept in keptImage (nothing about it when empty). In the
// program's language.
std::string NoSpaceLeftText(const std::string& folder, const std::string& keptImage);

} // namespace scarvon
