#pragma once
// Host of the download side's small helpers. The caller's version text comes
// from the application object, reached through a source the program installs
// at start-up.
#include <string>

class CFont;
class CWnd;

namespace scarvon {

class CQirGestioneUtility {
public:
    CQirGestioneUtility() = default;
    virtual ~CQirGestioneUtility() = default;

    // Creates the Japanese interface font (Arial, height 14, normal weight,
    // Shift-JIS character set) in the font object, anew on every call.
    void CreateJapaneseUiFont(CFont& font);
    // The folder browser (folders only), owned by owner or none: the chosen
    // folder's path, or an empty text when cancelled.
    std::string BrowseForFolder(CWnd* owner, const std::string& title);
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
