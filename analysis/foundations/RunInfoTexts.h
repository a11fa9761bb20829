#pragma once
// Where the run-information code gets its language texts and the current
// language. The program hands in its language manager (through a small
// adapter); without one, the English defaults and language 1 (English) apply.
#include <string>

namespace trelvo {

class IRunInfoTexts {
public:
    virtual ~IRunInfoTexts() = default;
    // The text of key in section, in the current language; defaultText when
    // there is none.
    virtual std::string LookupText(const std::string& defaultText, const std::string& section,
                                   const std::string& key) = 0;
    // The current language number (0 Italian, 1 English, ... 9 Portuguese).
    virtual int GetLanguage() = 0;
};

// The English defaults, language 1.
class CRunInfoEnglishTexts : public IRunInfoTexts {
public:
    std::string LookupText(const std::string& defaultText, const std::string&, const std::string&) override {
        return defaultText;
    }
    int GetLanguage() override { return 1; }
};

} // namespace trelvo
