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
// forbid its parent (`analysis/` in analysis/foundations). The exceptions to
// a folder's rules are named in the same README, so that the folder that owns
// a rule sees them all: an "Exceptions:" paragraph lists items
// "- `<folder below>/`: `<name>`, ... (why)", each a place below the folder
// that the names (of the README's own rules) do not bind (a toolkit-facing
// corner of a folder that otherwise keeps off the toolkit); the rules of
// other READMEs still apply there.
//
// It also finds include cycles between components anywhere in the tree
// (tests/ folders too). A component is a .h/.cpp pair: a file's path without
// its extension. A depends on B when A's header or source includes B's header
// ("..." includes, from the tree's root or the including file's folder); a
// cycle of such dependencies is a finding.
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
// A place below a rule's folder (relative to the tree, ending in '/') where
// the named names of that rule do not apply.
struct Exception {
    std::string folder;
    std::vector<std::string> names;
};
// The "Exceptions:" paragraph of the README of folder (relative, ending in
// '/', "" for the top). An item whose place is not below the folder, or that
// names what the README's rules do not forbid, adds a problem text.
std::vector<Exception> Exceptions(const std::string& readme, const std::string& folder,
                                  std::vector<std::string>& problems);

// Whether `#include <header>` (angle) or `#include "header"` falls under a name.
bool IncludeMatches(const std::string& name, const std::string& header, bool angle);

// The includes of a source text: header and line, in order.
struct Include {
    std::string header;
    bool angle = false;
    int line = 0;
};
std::vector<Include> Includes(const std::string& source);

// The include cycles between the components of the given sources (paths
// relative to root): one finding for each group of components that reach each
// other, at the first include of the shortest cycle through the group's first
// component, the message naming that cycle.
std::vector<Finding> IncludeCycles(const std::filesystem::path& root,
                                   const std::vector<std::filesystem::path>& sources);

// Checks the tree below root; no findings when every include keeps the rules
// and no components include each other in a cycle.
std::vector<Finding> CheckTree(const std::filesystem::path& root);

} // namespace layercheck
