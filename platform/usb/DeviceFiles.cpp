/*
 * Keeps one process-wide table of device files, keyed by upper-cased name and guarded by one
 * mutex. Attaching under a name already taken replaces the entry, and detaching clears every
 * entry. Lookups hand out the shared pointer, so a caller keeps its file after it is detached.
 */
#include "platform/usb/DeviceFiles.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct DeviceFileTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<IDeviceFile>> files; // by upper-case name
};

DeviceFileTable& Files() {
    static DeviceFileTable table;
    return table;
}

// Folds only ASCII a to z, so "\\.\windrvr6" and "\\.\WINDRVR6" give the same key; other bytes are
// compared as they are.
std::string Key(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

} // namespace

void AttachDeviceFile(const std::string& name, std::shared_ptr<IDeviceFile> file) {
    auto& t = Files();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.files[Key(name)] = std::move(file);
}

void DetachDeviceFiles() {
    auto& t = Files();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.files.clear();
}

std::shared_ptr<IDeviceFile> FindDeviceFile(const std::string& name) {
    auto& t = Files();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.files.find(Key(name));
    return it == t.files.end() ? nullptr : it->second;
}

} // namespace platform
