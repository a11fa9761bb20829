/*
 * Adapts the language manager to IRunInfoTexts, passing text lookups and the language number
 * straight through.
 */
#pragma once
// The run-information texts from the program's language manager.
#include "analysis/foundations/QirGestioneLingue.h"
#include "analysis/foundations/RunInfoTexts.h"

namespace trelvo {

class CLanguageRunInfoTexts : public IRunInfoTexts {
public:
    explicit CLanguageRunInfoTexts(CQirGestioneLingue& languages) : m_languages(languages) {}
    std::string LookupText(const std::string& defaultText, const std::string& section,
                           const std::string& key) override {
        return m_languages.LookupText(defaultText, section, key);
    }
    int GetLanguage() override { return static_cast<int>(m_languages.GetLanguage()); }

private:
    // Held by reference, so the manager must outlive this object.
    CQirGestioneLingue& m_languages;
};

} // namespace trelvo
