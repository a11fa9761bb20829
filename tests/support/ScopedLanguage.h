#pragma once
// A program's language for a scope, with the file code page that goes with
// it (each program sets the two together): both are put back as they were
// when the scope ends, however it ends (a failed ASSERT returns early). The
// test support knows no program, so each program's tests say where its
// language is kept (a LanguageSetting). Header only.
#include <functional>

#include "tests/support/ScopedFileCodePage.h"

namespace testsupport {

// Where a program keeps its language (its language number, 0 to 9).
struct LanguageSetting {
    std::function<long()> get;
    std::function<void(long)> set;
};

class ScopedLanguage {
public:
    // Keeps the language there is; Set changes it for the scope.
    explicit ScopedLanguage(LanguageSetting setting)
        : m_setting(std::move(setting)), m_before(m_setting.get()) {}
    ScopedLanguage(LanguageSetting setting, long language) : ScopedLanguage(std::move(setting)) {
        Set(language);
    }
    ~ScopedLanguage() { m_setting.set(m_before); } // the code page's guard follows
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    void Set(long language) {
        m_setting.set(language);
        m_codePage.Set(platform::CodePageOfLanguage(language));
    }

private:
    LanguageSetting m_setting;
    long m_before;
    ScopedFileCodePage m_codePage;
};

} // namespace testsupport
