/*
 * Keeps the program's string table and binary resources in one process-wide table behind a single
 * mutex. Setting an existing key replaces its entry. A load copies the stored value out and leaves
 * the output untouched when the key is absent.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>

#include "platform/Text.h"

namespace platform {

namespace {

struct Table {
    std::mutex mutex;
    std::map<UINT, std::string> strings;
    std::map<std::pair<std::string, UINT>, std::vector<std::uint8_t>> binaries; // upper-case type
};

Table& Resources() {
    // Built on first use, so registering at start-up needs no separate initialisation call.
    static Table table;
    return table;
}

} // namespace

void SetStringResource(UINT id, std::string_view text) {
    Table& t = Resources();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.strings[id] = std::string(text);
}

bool LoadStringResource(UINT id, std::string& text) {
    Table& t = Resources();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.strings.find(id);
    if (it == t.strings.end()) return false;
    text = it->second;
    return true;
}

void SetBinaryResource(std::string_view type, UINT id, std::vector<std::uint8_t> bytes) {
    Table& t = Resources();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The type is stored upper-cased and lookups upper-case it too, so "image" and "IMAGE" reach
    // the same entry.
    t.binaries[{ToUpperAscii(type), id}] = std::move(bytes);
}

bool LoadBinaryResource(std::string_view type, UINT id, std::vector<std::uint8_t>& bytes) {
    Table& t = Resources();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.binaries.find({ToUpperAscii(type), id});
    if (it == t.binaries.end()) return false;
    bytes = it->second;
    return true;
}

} // namespace platform
