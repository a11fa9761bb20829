#include "download/logger/RunFileNames.h"

namespace scarvon {

std::string SanitizeRunFileTitle(const std::string& title) {
    std::string out;
    out.reserve(title.size());
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    for (std::size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at))
        out.replace(at, 2, "_");
    const auto trimmed = [](char c) { return c == '.' || c == ' '; };
    while (!out.empty() && trimmed(out.front()))
        out.erase(out.begin());
    while (!out.empty() && trimmed(out.back()))
        out.pop_back();
    return out.empty() ? std::string("run") : out;
}

std::string ComposeRunFilePath(const std::string& folder, const std::string& title,
                               const std::string& extension) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + SanitizeRunFileTitle(title) + extension;
}

} // namespace scarvon
