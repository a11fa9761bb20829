#pragma once
// The layering check: every folder README's "Must not depend on" paragraph
// names, in backticks, what the folder's code must not include: folders
// (`download/`, `analysis/shell/`: any quoted include below them) and
// libraries (`Qt`, `SQLite`, `libusb`, `umockdev`: their headers). Every
// #include of the folder's library code (the folder and its subfolders, their
// tests/ folders left out) is checked against the rules of the folder and of
// every folder above it. Tests may link tools and helpers the library must
// not, so they have a rule of their own: an "Its tests must not depend on"
// paragraph, checked the same way against the files of every tests/ folder
// at or below the README's folder (the top-level tests/ is a library). An
// include inside the rule's own folder is always allowed, so a folder may
// forbid its parent (`analysis/` in analysis/foundations).
#include <filesystem>
#include <string>
#include <vector>

namespace layercheck {

struct Finding {
    std::string file; // relative to the checked tree
    int line = 0;     // 0 for a problem of a README itself
    std::string message;
};

// The backticked names of the "Must not depend on" paragraph of a README
// (empty when it has none). A paragraph without names, or with a name that is
// neither a folder nor a known library, adds a problem text.
std::vector<std::string> ForbiddenNames(const std::string& readme, std::vector<std::string>& problems);
// The same for the "Its tests must not depend on" paragraph.
std::vector<std::string> TestsForbiddenNames(const std::string& readme, std::vector<std::string>& problems);

// Whether `#include <header>` (angle) or `#include "header"` falls under a name.
bool IncludeMatches(const std::string& name, const std::string& header, bool angle);

// The includes of a source text: header and line, in order.
struct Include {
    std::string header;
    bool angle = false;
    int line = 0;
};
std::vector<Include> Includes(const std::string& source);

// Checks the tree below root; no findings when every include keeps the rules.
std::vector<Finding> CheckTree(const std::filesystem::path& root);

} // namespace layercheck
