#include "download/logger/QirGestioneUtility.h"

#include <atomic>

namespace scarvon {

namespace {
std::atomic<const ICallerVersionSource*> g_versionSource{nullptr};
}

void SetCallerVersionSource(const ICallerVersionSource* source) {
    g_versionSource.store(source);
}

std::string GetCallerVersion() {
    const ICallerVersionSource* source = g_versionSource.load();
    return source ? source->CallerVersion() : std::string();
}

} // namespace scarvon
