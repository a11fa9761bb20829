/*
 * Builds a visible top-level window that logs, in arrival order, each message of the given ids
 * plus WM_NOTIFY, and lets tests filter that log by message id or read just the notification
 * codes.
 */
#include "analysis/controls/tests/ControlsTestSupport.h"

#include "platform/ui/windows/Input.h"
#include "tests/support/UiTestSupport.h"

namespace {

// The window session of this test program.
[[maybe_unused]] ::testing::Environment* const g_env =
    testsupport::AddUiSession("fenno_analysis_controls_tests");

} // namespace

namespace controlstest {

CRecordingParent::CRecordingParent(std::vector<UINT> messages, CRect rect) {
    CreateChild(nullptr, rect, 0, TRUE);
    messages.push_back(WM_NOTIFY);
    for (UINT m : messages)
        OnMessageId(m, [this, m](WPARAM w, LPARAM l) {
            // A WM_NOTIFY lParam points to an NMHDR, so its code is read during the call and the
            // pointer itself is stored as 0; other messages keep their lParam as sent.
            const int code = m == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(l)->code : 0;
            received.push_back({m, w, m == WM_NOTIFY ? 0 : l, code});
            return LRESULT(0);
        });
}

std::vector<std::pair<WPARAM, LPARAM>> CRecordingParent::Of(UINT message) const {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const Received& r : received)
        if (r.message == message) out.emplace_back(r.wParam, r.lParam);
    return out;
}

std::vector<int> CRecordingParent::NotifyCodes() const {
    std::vector<int> out;
    for (const Received& r : received)
        if (r.message == WM_NOTIFY) out.push_back(r.notifyCode);
    return out;
}

} // namespace controlstest
