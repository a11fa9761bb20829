#pragma once
// Run-file names built from texts that came from a logger or a user (driver,
// track, test name): whatever the texts hold, the name stays a plain file
// name inside the folder chosen for it.
#include <string>

namespace scarvon {

// A file title with no folder separator ("/" or "\"), no control character
// and no ".." in it, without leading or trailing dots and blanks; "run"
// when nothing is left.
std::string SanitizeRunFileTitle(const std::string& title);
// folder + "/" + the sanitised title + extension (".zoz", ".imd", ".dat").
std::string ComposeRunFilePath(const std::string& folder, const std::string& title,
                               const std::string& extension);

} // namespace scarvon
