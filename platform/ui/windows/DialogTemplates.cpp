/*
 * Keeps one process-wide, mutex-guarded table from template name to resource id and builder,
 * filled by RegisterDialogTemplate and read by the name and id lookups. A later registration of
 * the same name replaces the earlier entry.
 */
#include "platform/ui/windows/DialogTemplates.h"

#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct Entry {
    UINT id = 0;
    QWidget* (*build)(QWidget*) = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byName;
};

Registry& Templates() {
    // Built on first use, so templates can be registered from other static initialisers.
    static Registry registry;
    return registry;
}

} // namespace

void RegisterDialogTemplate(const DialogTemplate& compiled) {
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byName[compiled.name] = Entry{compiled.id, compiled.build};
}

std::vector<std::string> DialogTemplateNames() {
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, e] : r.byName)
        names.push_back(name);
    return names;
}

std::string DialogTemplateName(UINT id) {
    // Templates without an id register with 0, so 0 never matches any of them.
    if (id == 0) return {};
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A linear search; when several templates share an id, the first in name order wins.
    for (const auto& [name, e] : r.byName)
        if (e.id == id) return name;
    return {};
}

UINT DialogTemplateId(std::string_view name) {
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? 0 : it->second.id;
}

QWidget* LoadDialogTemplate(std::string_view name, QWidget* parent, std::string* error) {
    QWidget* (*build)(QWidget*) = nullptr;
    {
        Registry& r = Templates();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.byName.find(name);
        if (it != r.byName.end()) build = it->second.build;
    }
    // The builder runs after the lock is released, so a builder that uses the registry does not
    // block on its own mutex.
    if (!build) {
        if (error) *error = "no dialog template " + std::string(name);
        return nullptr;
    }
    return build(parent);
}

} // namespace platform::ui
