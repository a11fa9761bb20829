/*
 * Path helpers: the running program's folder and file, taken from /proc/self/exe or an environment
 * override, joining, splitting and separator normalizing with '/' and '\\' both counted as
 * separators, case-insensitive lookup within a folder, and stat-based tests for files, folders,
 * sameness and folder creation. Paths from callers are normalized to '/' before they reach system
 * calls.
 */
#include "platform/Folders.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Text.h"

namespace platform {

namespace {

// Drops trailing separators, but the root folder stays "/".
std::string StripTrailingSeparators(std::string p) {
    // Example: "a//" gives "a", while "/" and "//" both give "/".
    while (p.size() > 1 && IsSeparator(p.back()))
        p.pop_back();
    return p;
}

std::string ExecutablePath() {
    // readlink writes no terminator and truncates silently, so a result that fills the buffer is
    // retried with twice the space.
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        // On failure the result is empty, and GetProgramFolder then finds no slash and answers
        // ".".
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string GetProgramFolder() {
    // Read on every call so tests (and read-only installs) can redirect it.
    const char* over = std::getenv("FENNO_PROGRAM_FOLDER");
    if (over && *over) return StripTrailingSeparators(NormalizeSeparators(over));
    std::string exe = ExecutablePath();
    std::size_t slash = exe.find_last_of('/');
    // Example: "/usr/bin/x" gives "/usr/bin", and "/x" gives "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return exe.substr(0, slash);
}

std::string GetProgramFile() {
    std::string exe = ExecutablePath();
    const char* over = std::getenv("FENNO_PROGRAM_FOLDER");
    // With the override set, the real executable's file name is placed under the override folder.
    if (over && *over) return JoinPath(GetProgramFolder(), BaseName(exe));
    return exe;
}

std::string GetSuiteProgramPath(std::string_view programName) {
    const std::string exe = ExecutablePath();
    // The running executable is preferred when it is itself the program asked for.
    if (!exe.empty() && BaseName(exe) == programName) return exe;
    return JoinPath(GetProgramFolder(), programName);
}

// Example: ("a/", "/b") gives "a/b", and ("/", "x") trims a to nothing, giving "/x"; an empty side
// returns the other unchanged.
std::string JoinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::size_t aEnd = a.size();
    while (aEnd > 0 && IsSeparator(a[aEnd - 1]))
        --aEnd;
    std::size_t bBegin = 0;
    while (bBegin < b.size() && IsSeparator(b[bBegin]))
        ++bBegin;
    std::string out(a.substr(0, aEnd));
    out += '/';
    out += b.substr(bBegin);
    return out;
}

std::string NormalizeSeparators(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

PathParts SplitPath(std::string_view path) {
    // Like _splitpath: the folder runs to the last separator (kept), the
    // extension from the last dot after it (kept), so ".hidden" is all
    // extension and "b.c.d" splits into "b.c" and ".d". The folder comes back
    // with "/" separators; there are no drive letters here.
    PathParts parts;
    std::size_t lastSep = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i])) lastSep = i;
    std::string_view name = path;
    if (lastSep != std::string_view::npos) {
        // The folder keeps its last separator, so "x\\y\\z.txt" gives "x/y/", "z" and ".txt".
        parts.dir = NormalizeSeparators(path.substr(0, lastSep + 1));
        name = path.substr(lastSep + 1);
    }
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.fname = std::string(name);
    } else {
        parts.fname = std::string(name.substr(0, dot));
        parts.ext = std::string(name.substr(dot));
    }
    return parts;
}

std::string FindFileNoCase(std::string_view folder, std::string_view name) {
    if (name.empty()) return {};
    std::string dir = folder.empty() ? std::string(".") : NormalizeSeparators(folder);
    std::string exact = JoinPath(dir, name);
    struct stat st;
    // lstat is used, so a dangling link with the exact name still counts as found.
    if (::lstat(exact.c_str(), &st) == 0) return exact;

    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    // Several entries may differ only in case; the smallest name wins so the
    // answer does not depend on the order the folder lists them in.
    std::string best;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        // The comparison is bytewise, so "ABC" wins over "abc" whichever is listed first.
        if (EqualsNoCase(entry, name) && (!found || entry < best)) {
            best = std::string(entry);
            found = true;
        }
    }
    ::closedir(d);
    return found ? JoinPath(dir, best) : std::string();
}

bool IsSameFile(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    const std::string first = NormalizeSeparators(a);
    const std::string second = NormalizeSeparators(b);
    struct stat sa;
    struct stat sb;
    // When either path is missing, the fallback compares absolute, lexically normalized spellings,
    // so "a/../b" and "b" match with no file present.
    if (::stat(first.c_str(), &sa) == 0 && ::stat(second.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ec;
    const std::filesystem::path pa = std::filesystem::absolute(first, ec).lexically_normal();
    if (ec) return false;
    const std::filesystem::path pb = std::filesystem::absolute(second, ec).lexically_normal();
    if (ec) return false;
    return pa == pb;
}

bool PathIsFile(std::string_view path) {
    if (path.empty()) return false;
    struct stat st;
    // stat follows links, and anything that is not a folder counts, FIFOs and devices included.
    return ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PathIsFolder(std::string_view path) {
    if (path.empty()) return false;
    struct stat st;
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(std::string_view path) {
    if (path.empty()) return false;
    std::string p = StripTrailingSeparators(NormalizeSeparators(path));
    // Only the last component is made, with 0777 less the umask; an existing folder is success,
    // but an existing file or a missing parent is false.
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    return errno == EEXIST && PathIsFolder(p);
}

} // namespace platform
