#include "analysis/views/TrelvoProgram.h"

#include <optional>
#include <utility>

#include "analysis/views/RunManagerInstall.h"
#include "platform/ui/frames/WinApp.h"

namespace trelvo {

CTrelvoProgram::CTrelvoProgram(std::vector<std::string> arguments) {
    // The views are the program's before it starts.
    InstallRunManagerView();
    m_app.SetArguments(std::move(arguments));
}

CTrelvoProgram::~CTrelvoProgram() {
    if (m_app.m_pMainWnd) m_app.m_pMainWnd->DestroyWindow();
    if (!m_bExited) Exit();
}

BOOL CTrelvoProgram::Start() {
    return m_app.InitInstance();
}

int CTrelvoProgram::Run() {
    m_bExited = true; // the loop ends in ExitInstance
    return m_app.Run();
}

int CTrelvoProgram::Exit() {
    m_bExited = true;
    return m_app.ExitInstance();
}

int RunTrelvoProgram(int argc, char** argv) {
    // Started by a faulting copy of itself: the crash notice and nothing
    // else, before anything of the program's own start-up.
    if (const std::optional<int> notice = platform::ui::RunCrashNoticeCall(argc, argv)) return *notice;
    platform::ui::UiSession session(argc, argv);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    CTrelvoProgram program(std::move(arguments));
    if (!program.Start()) {
        program.Exit();
        return program.App().RefusedStartExitCode();
    }
    return program.Run();
}

} // namespace trelvo
