#pragma once
// Sets the file code page for a scope and puts the one before it back, so a
// test that needs the other code page leaves the process as it found it.
#include "platform/Text.h"

namespace testsupport {

class ScopedFileCodePage {
public:
    explicit ScopedFileCodePage(platform::CodePage codePage) : m_before(platform::FileCodePage()) {
        platform::SetFileCodePage(codePage);
    }
    ~ScopedFileCodePage() { platform::SetFileCodePage(m_before); }
    ScopedFileCodePage(const ScopedFileCodePage&) = delete;
    ScopedFileCodePage& operator=(const ScopedFileCodePage&) = delete;

private:
    platform::CodePage m_before;
};

} // namespace testsupport
