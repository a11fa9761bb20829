#pragma once
// The file code page for a scope: the one there was is put back when the
// scope ends, however it ends (a failed ASSERT returns early), so that a test
// that changes it leaves the process as it found it. Set changes it again
// within the scope.
#include "platform/Text.h"

namespace testsupport {

class ScopedFileCodePage {
public:
    // Keeps the code page there is; Set changes it for the scope.
    ScopedFileCodePage() : m_before(platform::FileCodePage()) {}
    explicit ScopedFileCodePage(platform::CodePage codePage) : ScopedFileCodePage() { Set(codePage); }
    ~ScopedFileCodePage() { platform::SetFileCodePage(m_before); }
    ScopedFileCodePage(const ScopedFileCodePage&) = delete;
    ScopedFileCodePage& operator=(const ScopedFileCodePage&) = delete;

    void Set(platform::CodePage codePage) { platform::SetFileCodePage(codePage); }

private:
    platform::CodePage m_before;
};

} // namespace testsupport
