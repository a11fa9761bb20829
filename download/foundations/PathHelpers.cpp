#include "download/foundations/PathHelpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace scarvon {

bool EndsWithBackslash(const std::string& path) {
    return !path.empty() && platform::IsSeparator(path.back());
}

std::string RemoveTrailingBackslash(const std::string& path) {
    return EndsWithBackslash(path) ? path.substr(0, path.size() - 1) : path;
}

std::string AddTrailingBackslash(const std::string& path) {
    return EndsWithBackslash(path) ? path : path + "/";
}

void SplitPath(const std::string& path, std::string& drive, std::string& folder, std::string& name,
               std::string& extension) {
    platform::PathParts parts = platform::SplitPath(path);
    drive = platform::TruncateUtf8(parts.drive, kPathPartMax);
    folder = platform::TruncateUtf8(parts.dir, kPathPartMax);
    name = platform::TruncateUtf8(parts.fname, kPathPartMax);
    extension = platform::TruncateUtf8(parts.ext, kPathPartMax);
}

std::string GetPathFolder(const std::string& path) {
    std::string drive, folder, name, extension;
    SplitPath(path, drive, folder, name, extension);
    return drive + folder;
}

std::string MakeNumberedFileName(const std::string& path, const std::string& separator, int digitCount) {
    if (digitCount < 0) digitCount = 0;
    std::string drive, folder, name, extension;
    SplitPath(path, drive, folder, name, extension);

    const std::size_t digits = static_cast<std::size_t>(digitCount);
    const std::size_t tailStart = name.size() > digits ? name.size() - digits : 0;
    const std::string tail = name.substr(tailStart);
    const bool numbered =
        separator.empty() || (tailStart >= separator.size() &&
                              name.compare(tailStart - separator.size(), separator.size(), separator) == 0);
    // The tail read as "%d" reads: blanks, a sign, digits.
    bool gaveNumber = false;
    long number = 1;
    if (!tail.empty()) {
        errno = 0;
        char* end = nullptr;
        long n = std::strtol(tail.c_str(), &end, 10);
        if (end != tail.c_str() && errno == 0 && n >= 0 && n < INT_MAX) {
            gaveNumber = true;
            number = n + 1;
        }
    }
    std::string base = name;
    if (numbered && gaveNumber) {
        base = name.substr(0, tailStart - (separator.empty() ? 0 : separator.size()));
    } else {
        number = 1;
    }
    return drive + folder + base + separator + platform::Format("%0*ld", digitCount, number) + extension;
}

BOOL FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(platform::NormalizeSeparators(path).c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

namespace {
// The path without its final separators ("/" stays).
std::string WithoutFinalSeparators(const std::string& path) {
    std::string folder = platform::NormalizeSeparators(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

BOOL FolderExists(const std::string& path) {
    if (path.empty()) return FALSE;
    struct stat st {};
    return ::stat(WithoutFinalSeparators(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL CreateTargetFolder(const std::string& folder) {
    if (folder.empty()) return FALSE;
    // A file of that name is no folder to write into.
    const std::string dir = WithoutFinalSeparators(folder);
    if (platform::PathIsFolder(dir)) return TRUE;
    return platform::CreateFolder(dir) && platform::PathIsFolder(dir) ? TRUE : FALSE;
}

BOOL ClearFileAttributes(const std::string& path) {
    if (!FileExists(path)) return FALSE;
    const std::string file = platform::NormalizeSeparators(path);
    // Already writable: nothing to change (a file of another user whose
    // attribute is clear needs no change its owner alone could make).
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0) return TRUE;
    if (!platform::SetReadOnly(file, false))
        throw CFileException(CFileException::OsErrorToCause(errno), errno, file);
    return TRUE;
}

std::string NormalFolder(const std::string& folder) {
    if (folder.empty()) return std::string();
    namespace fs = std::filesystem;
    fs::path path(platform::NormalizeSeparators(folder));
    if (path.is_relative()) {
        std::error_code ec;
        const fs::path here = fs::current_path(ec);
        if (!ec) path = here / path;
    }
    // ".." is the parent of what the part before it names on the disk: when
    // that part is a link to a folder, the folder's parent, not the link's.
    // So the path up to its last ".." is resolved by the system (the part of
    // it that exists; links followed), and the rest, free of "..", by text.
    fs::path head, tail;
    for (const fs::path& part : path) {
        tail /= part;
        if (part == "..") {
            head /= tail;
            tail.clear();
        }
    }
    fs::path resolved;
    std::error_code ec;
    if (!head.empty()) resolved = fs::weakly_canonical(head, ec);
    if (head.empty() || ec || resolved.empty())
        resolved = path;
    else
        resolved /= tail;
    std::string normal = resolved.lexically_normal().generic_string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal == "/" ? normal : normal + "/";
}

std::size_t LongestPathPart(const std::string& path) {
    std::size_t longest = 0, start = 0;
    for (std::size_t at = 0; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/' || path[at] == '\\') {
            longest = std::max(longest, at - start);
            start = at + 1;
        }
    return longest;
}

} // namespace scarvon
