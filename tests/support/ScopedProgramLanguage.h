#pragma once
// The program's language for a scope: the platform's (the files' code page
// and the decimal separator of typed numbers, platform::SetProgramLanguage)
// and, where the test names it, the language of the program's own texts (a
// LanguageSetting: the test support knows no program, so each program's tests
// say where it is kept), set together as the programs set them. What was
// there (the code page too) is put back when the scope ends, however it ends
// (a failed ASSERT returns early). Header only.
#include <functional>
#include <utility>

#include "platform/Text.h"

namespace testsupport {

// Where a program keeps the language of its texts (its language number, 0 to 9).
struct LanguageSetting {
    std::function<long()> get;
    std::function<void(long)> set;
};

class ScopedProgramLanguage {
public:
    // Keeps the language there is (a program's start-up, or Set, changes it).
    ScopedProgramLanguage() : ScopedProgramLanguage(LanguageSetting{}) {}
    explicit ScopedProgramLanguage(LanguageSetting texts)
        : m_texts(std::move(texts)), m_textsBefore(m_texts.get ? m_texts.get() : 0),
          m_language(platform::ProgramLanguage()), m_codePage(platform::FileCodePage()) {}
    explicit ScopedProgramLanguage(long languageIndex) : ScopedProgramLanguage() { Set(languageIndex); }
    ScopedProgramLanguage(LanguageSetting texts, long languageIndex) : ScopedProgramLanguage(std::move(texts)) {
        Set(languageIndex);
    }
    ~ScopedProgramLanguage() {
        if (m_texts.set) m_texts.set(m_textsBefore);
        platform::SetProgramLanguage(m_language);
        platform::SetFileCodePage(m_codePage);
    }
    ScopedProgramLanguage(const ScopedProgramLanguage&) = delete;
    ScopedProgramLanguage& operator=(const ScopedProgramLanguage&) = delete;

    void Set(long languageIndex) {
        if (m_texts.set) m_texts.set(languageIndex);
        platform::SetProgramLanguage(languageIndex);
    }

private:
    LanguageSetting m_texts;
    long m_textsBefore;
    long m_language;
    platform::CodePage m_codePage;
};

} // namespace testsupport
