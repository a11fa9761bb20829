#pragma once
// The controls' tests: a parent window that records what its controls tell
// it. The window session of the test program is started in the .cpp.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/windows/Wnd.h"

namespace controlstest {

// A visible top-level window that records the messages of the given ids.
class CRecordingParent : public CWnd {
public:
    explicit CRecordingParent(std::vector<UINT> messages, CRect rect = CRect(0, 0, 420, 220));
    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int notifyCode; // WM_NOTIFY only
    };
    std::vector<Received> received;
    // The received messages of one id, as (wParam, lParam).
    std::vector<std::pair<WPARAM, LPARAM>> Of(UINT message) const;
    std::vector<int> NotifyCodes() const;
};

} // namespace controlstest
