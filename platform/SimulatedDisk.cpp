#include "platform/SimulatedDisk.h"

#include <errno.h>

#include <mutex>
#include <string>

#include "platform/FileSteps.h"
#include "platform/Folders.h"

namespace platform {

namespace {

// The simulated full disk: the folder (with its trailing "/") and the bytes
// that still fit in it.
struct SimulatedDisk {
    std::mutex mutex;
    std::string folder;
    std::uint64_t freeBytes = 0;
};

SimulatedDisk& TheSimulatedDisk() {
    static SimulatedDisk disk;
    return disk;
}

// The simulated read-only folder: names in it cannot be made, given or taken;
// and the simulated folder on a file system without hard links.
struct SimulatedReadOnly {
    std::mutex mutex;
    std::string folder;
    std::string withoutLinks;
};

SimulatedReadOnly& TheSimulatedReadOnly() {
    static SimulatedReadOnly readOnly;
    return readOnly;
}

} // namespace

namespace file_internal {

// ENOSPC when writing bytes more to path does not fit the simulated full
// disk (the bytes that fit are taken), else 0.
int SimulatedFullDiskError(const std::string& path, std::uint64_t bytes) {
    SimulatedDisk& disk = TheSimulatedDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    if (disk.folder.empty() || path.rfind(disk.folder, 0) != 0) return 0;
    if (bytes > disk.freeBytes) {
        disk.freeBytes = 0;
        return ENOSPC;
    }
    disk.freeBytes -= bytes;
    return 0;
}

// EACCES when folder is the simulated read-only folder, else 0.
int SimulatedReadOnlyError(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    if (readOnly.folder.empty()) return 0;
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key == readOnly.folder ? EACCES : 0;
}

// EPERM (no hard links there) when folder is the simulated one, else 0.
int SimulatedNoLinksError(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    std::string key = folder;
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return !readOnly.withoutLinks.empty() && key == readOnly.withoutLinks ? EPERM : 0;
}

} // namespace file_internal

void SimulateReadOnlyFolder(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    readOnly.folder = NormalizeSeparators(folder);
    while (readOnly.folder.size() > 1 && readOnly.folder.back() == '/')
        readOnly.folder.pop_back();
}

void SimulateFolderWithoutLinks(const std::string& folder) {
    SimulatedReadOnly& readOnly = TheSimulatedReadOnly();
    std::lock_guard<std::mutex> lock(readOnly.mutex);
    readOnly.withoutLinks = NormalizeSeparators(folder);
    while (readOnly.withoutLinks.size() > 1 && readOnly.withoutLinks.back() == '/')
        readOnly.withoutLinks.pop_back();
}

void SimulateFullDisk(const std::string& folder, std::uint64_t freeBytes) {
    SimulatedDisk& disk = TheSimulatedDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    disk.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    disk.freeBytes = freeBytes;
}

} // namespace platform
