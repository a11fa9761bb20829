/*
 * Turns typed or composed test names into run file titles and paths, checks them, and finds a free
 * numbered title in a folder. SanitizeRunFileTitle is the common step: ComposeRunFilePath and
 * RunFileNameFits both apply it before use. CheckRunFileName sanitises the name and measures its
 * ".zoz" file name in the files' code page against kRunFileNameMaxBytes. If the title is taken, it
 * numbers it through FirstFreeNumberedTitle, which probes the folder with RunTitleTaken.
 */
#include "download/logger/RunFileNames.h"

#include <cstdio>

#include "download/foundations/PathHelpers.h"
#include "platform/Text.h"

namespace scarvon {

std::string SanitizeRunFileTitle(const std::string& title) {
    std::string out;
    out.reserve(title.size());
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    // Each ".." becomes "_" and the search resumes at that "_", so "a...b" gives "a_.b".
    for (std::size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at))
        out.replace(at, 2, "_");
    // No hidden file; a trailing dot or blank is dropped by some file systems.
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    // A title that empties, such as ".", becomes "run".
    return out.empty() ? std::string("run") : out;
}

// The checks run in a fixed order and the first hit is returned, so "a/.." reports Slash, not
// DotDot.
TestNameFault CheckTestName(const std::string& name) {
    if (name.empty()) return TestNameFault::None;
    if (name.find_first_not_of(' ') == std::string::npos) return TestNameFault::BlanksOnly;
    if (name.find('/') != std::string::npos) return TestNameFault::Slash;
    if (name.find('\\') != std::string::npos) return TestNameFault::Backslash;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return TestNameFault::ControlCharacter;
    if (name.find("..") != std::string::npos) return TestNameFault::DotDot;
    if (name.front() == '.') return TestNameFault::LeadingDot;
    if (name.back() == ' ') return TestNameFault::TrailingBlank;
    if (name.back() == '.') return TestNameFault::TrailingDot;
    return TestNameFault::None;
}

std::string ComposeRunFilePath(const std::string& folder, const std::string& title,
                               const std::string& extension) {
    std::string path = folder;
    // A separator is added only when the folder lacks one; an empty folder yields the bare file
    // name.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + SanitizeRunFileTitle(title) + extension;
}

std::size_t RunFileNameBytes(const std::string& fileName) {
    // A character never takes more bytes in the code page than in UTF-8.
    return platform::Utf8ToCodePage(fileName, platform::FileCodePage(), fileName.size()).size();
}

bool RunTitleTaken(const std::string& folder, const std::string& title) {
    // A file counts, not a link (the save refuses it, naming it) nor a
    // folder; a save in progress (its marker, its run file being written)
    // holds its name as well.
    for (const std::string& path : {folder + title + ".zoz", folder + title + ".imd", folder + title + ".dat",
                                    folder + title + ".saving", RunFilePartName(folder + title + ".zoz")})
        if (!platform::IsLink(path) && FileExists(path)) return true;
    return false;
}

std::string RunFilePartName(const std::string& runPath) {
    return runPath + ".part";
}

std::string FirstFreeNumberedTitle(const std::string& folder, const std::string& title) {
    std::string base = title;
    unsigned counter = 0;
    // Only a title ending in "_" plus three characters is split. "test_007" gives base "test" and
    // counter 7, so the next try is "test_008". The "%03d" round trip refuses "test_7ab": sscanf
    // reads 7, but "007" differs from "7ab". That title stays whole and counts from 0, giving
    // "test_7ab_001".
    if (title.size() >= 4 && title[title.size() - 4] == '_') {
        const std::string digits = title.substr(title.size() - 3);
        int n = 0;
        if (std::sscanf(digits.c_str(), "%d", &n) == 1 && n >= 0 && platform::Format("%03d", n) == digits) {
            base = title.substr(0, title.size() - 4);
            counter = static_cast<unsigned>(n);
        }
    }
    std::string candidate = title;
    // Past 999 the "%03u" format gives four digits, for example "test_1000".
    while (RunTitleTaken(folder, candidate)) {
        ++counter;
        candidate = platform::Format("%s_%03u", base.c_str(), counter);
    }
    return candidate;
}

bool RunFileNameFits(const std::string& testName) {
    return RunFileNameBytes(SanitizeRunFileTitle(testName) + ".zoz") <= kRunFileNameMaxBytes;
}

// numbered is filled only for TakenTooLong; on Fits it stays empty even when the title was taken
// and renumbered.
RunNameFit CheckRunFileName(const std::string& folder, const std::string& testName, std::string& numbered) {
    numbered.clear();
    if (!RunFileNameFits(testName)) return RunNameFit::TooLong;
    const std::string title = SanitizeRunFileTitle(testName);
    const std::string free = FirstFreeNumberedTitle(folder, title);
    if (free != title && !RunFileNameFits(free)) {
        numbered = free;
        return RunNameFit::TakenTooLong;
    }
    return RunNameFit::Fits;
}

} // namespace scarvon
