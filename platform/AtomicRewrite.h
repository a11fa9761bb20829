#pragma once
// The atomic rewrite used for every file the suite rewrites: the new bytes
// in a temporary beside the file, on disk, then renamed over it.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/File.h"

namespace platform {

// Writes the bytes to a temporary file in the same folder, flushes it to disk
// and renames it over path, so a reader sees either the old or the new file.
// The target's permissions are kept when it existed.
bool AtomicRewrite(const std::string& path, const void* data, std::size_t size,
                   CFileException* error = nullptr);
inline bool AtomicRewrite(const std::string& path, const std::vector<unsigned char>& data,
                          CFileException* error = nullptr) {
    return AtomicRewrite(path, data.data(), data.size(), error);
}

} // namespace platform
