#pragma once
// A folder tree's files with their sizes, times and permissions, to check that
// a program wrote nothing into it (times and sizes as well as permissions,
// since a test run as root is not stopped by the permissions).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

using FolderListing = std::map<std::string, std::tuple<std::uintmax_t, std::filesystem::file_time_type,
                                                       std::filesystem::perms>>;

inline FolderListing ListFolder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    FolderListing out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        out[fs::relative(entry.path(), root).string()] = {size, entry.last_write_time(),
                                                          entry.status().permissions()};
    }
    return out;
}

// The paths that appeared, vanished or changed between two listings.
inline std::string FolderChanges(const FolderListing& before, const FolderListing& after) {
    std::string out;
    for (const auto& [path, state] : after) {
        const auto it = before.find(path);
        if (it == before.end())
            out += " new: " + path;
        else if (it->second != state)
            out += " changed: " + path;
    }
    for (const auto& [path, state] : before)
        if (!after.count(path)) out += " gone: " + path;
    return out;
}

// Adds or removes every write permission of root and everything below it.
inline void SetFolderWritable(const std::filesystem::path& root, bool writable) {
    namespace fs = std::filesystem;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::vector<fs::path> paths = {root};
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.push_back(entry.path());
    for (const fs::path& p : paths)
        fs::permissions(p, write, writable ? fs::perm_options::add : fs::perm_options::remove);
}

} // namespace testsupport
