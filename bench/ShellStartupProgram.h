#pragma once
// The analysis program's start-up as the shell start-up benchmark measures
// it: the application object from InitInstance to the first paint of its Run
// manager, then shut down. Included once by the spawned program and once by
// the benchmark (its in-process measurement).
#include <QApplication>

#include <chrono>
#include <cstdint>

#include "analysis/shell/TrelvoApp.h"
#include "bench/SpawnTiming.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Wnd.h"

namespace shellstartup {

inline bool g_painted = false;
inline std::int64_t g_spawnedAt = 0; // in a spawned program: the parent's clock at the spawn, in ns
using trelvo::CRunManagerListView;

class CPaintSignalView : public CRunManagerListView {
public:
    DECLARE_DYNCREATE(CPaintSignalView)
    void OnDraw(CDC* dc) override {
        CRunManagerListView::OnDraw(dc);
        g_painted = true;
    }
};
IMPLEMENT_DYNCREATE(CPaintSignalView, CRunManagerListView)

// Waits for the first paint; in a spawned program the time since the spawn
// goes to stdout.
inline bool WaitForPaint() {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!g_painted) {
        if (Clock::now() > end) return false;
        QApplication::processEvents();
    }
    if (g_spawnedAt > 0) {
        benchspawn::ReportSinceSpawn(g_spawnedAt);
        g_spawnedAt = 0;
    }
    return true;
}

// Seconds from the application object's making to the Run manager's first
// paint, or negative when it did not come.
inline double Program() {
    using Clock = std::chrono::steady_clock;
    g_painted = false;
    const auto t0 = Clock::now();
    double seconds = -1.0;
    {
        trelvo::CTrelvoApp app;
        trelvo::CTrelvoApp::s_pRunManagerViewClass = RUNTIME_CLASS(CPaintSignalView);
        if (app.InitInstance() && WaitForPaint())
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (app.m_pMainWnd) app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        app.ExitInstance();
    }
    return seconds;
}

} // namespace shellstartup
