#pragma once
// Host of the download side's small helpers. The caller's version text comes
// from the application object, reached through a source the program installs
// at start-up.
#include <string>

namespace scarvon {

class CQirGestioneUtility {
public:
    CQirGestioneUtility() = default;
    virtual ~CQirGestioneUtility() = default;
};

// Where the caller's version text lives (the application's command line).
class ICallerVersionSource {
public:
    virtual ~ICallerVersionSource() = default;
    virtual std::string CallerVersion() const = 0;
};

// Installs the source (not owned); nullptr removes it.
void SetCallerVersionSource(const ICallerVersionSource* source);
// A copy of the caller's version text; empty when there is none or no source.
std::string GetCallerVersion();

} // namespace scarvon
