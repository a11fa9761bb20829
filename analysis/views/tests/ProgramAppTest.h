#pragma once
// The whole analysis program with this library's views, started as its main
// starts it (CTrelvoProgram) on a copy of the build's program folder (first
// start: no main settings file) and ended through the program's exit. Each
// fixture names its own user domain, so test processes running side by side
// never find each other as the running copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/TrelvoProgram.h"
#include "platform/MessageBox.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/TempDir.h"

namespace rmtest {

class ProgramAppTest : public ::testing::Test {
protected:
    explicit ProgramAppTest(const char* domain) : m_domain("USERDOMAIN", domain) {}
    void SetUp() override {
        const char* built = std::getenv("FENNO_BUILD_PROGRAM_DIR");
        ASSERT_NE(built, nullptr);
        std::filesystem::copy(built, m_program, std::filesystem::copy_options::recursive);
        std::filesystem::remove(m_program + "/" + trelvo::GetMainIniName());
    }
    void TearDown() override {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        platform::ui::ProcessPendingEvents();
        m_trelvo.Exit();
    }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    testsupport::ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    testsupport::ScopedEnv m_domain;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    trelvo::CTrelvoProgram m_trelvo;
    trelvo::CTrelvoApp& m_app = m_trelvo.App();
};

} // namespace rmtest
