#pragma once
// Sets the program's language (its file code page and the decimal separator
// of typed numbers) for a scope and puts back what was there before.
#include "platform/Text.h"

namespace testsupport {

class ScopedProgramLanguage {
public:
    explicit ScopedProgramLanguage(long languageIndex)
        : m_language(platform::ProgramLanguage()), m_codePage(platform::FileCodePage()) {
        platform::SetProgramLanguage(languageIndex);
    }
    ~ScopedProgramLanguage() {
        platform::SetProgramLanguage(m_language);
        platform::SetFileCodePage(m_codePage);
    }
    ScopedProgramLanguage(const ScopedProgramLanguage&) = delete;
    ScopedProgramLanguage& operator=(const ScopedProgramLanguage&) = delete;

private:
    long m_language;
    platform::CodePage m_codePage;
};

} // namespace testsupport
