#pragma once
// The whole analysis program with this library's views, started as its main
// starts it (CTrelvoProgram) on a copy of the build's program folder (first
// start: no main settings file) and ended through the program's exit. Each
// fixture names its own user domain, so test processes running side by side
// never find each other as the running copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/shell/TrelvoApp.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "analysis/views/TrelvoProgram.h"
#include "platform/MessageBox.h"
#include "platform/ui/frames/WinApp.h"
#include "tests/support/RunFileBuilder.h"
#include "tests/support/ScopedProgramLanguage.h"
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

    // The program folder's sample run.
    std::string SampleRun() const { return m_program + "/DATA/FennoSample.zoz"; }
    // The program's main window and document once it has started.
    struct Started {
        trelvo::CMainFrame* frame = nullptr;
        trelvo::CTrelvoDoc* doc = nullptr;
    };
    // Starts the program with runFiles on its command line through its own
    // start-up (CTrelvoProgram::Start, as its main starts it): its main window
    // and document. Both are null, with a test failure that says why, when the
    // start-up fails, leaves either out, or loads other than loadedRuns runs
    // (-1: not looked at).
    Started StartWith(const std::vector<std::string>& runFiles, int loadedRuns = -1) {
        m_app.SetArguments(runFiles);
        if (!m_trelvo.Start()) {
            ADD_FAILURE() << "the program did not start";
            return {};
        }
        Started started{m_app.MainFrame(), nullptr};
        if (!started.frame) {
            ADD_FAILURE() << "the program started without its main window";
            return {};
        }
        started.doc = started.frame->GetTrelvoDocument();
        if (!started.doc) {
            ADD_FAILURE() << "the program started without its document";
            return {};
        }
        if (loadedRuns >= 0 && started.doc->GetLoadedCount() != loadedRuns) {
            ADD_FAILURE() << "the program started with " << started.doc->GetLoadedCount()
                          << " runs loaded, not " << loadedRuns;
            return {};
        }
        return started;
    }

    // A run file built from plan, in the program's DATA folder as name; its path.
    std::string WriteRunFile(const testsupport::RunFilePlan& plan, const std::string& name) const {
        const std::vector<std::uint8_t> bytes = testsupport::BuildRunFile(plan);
        const std::string path = m_program + "/DATA/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // "two.zoz", a test of two runs: laps 1 and 2 in run 1, lap 3 (its first) in run 2, "Second".
    std::string WriteTwoRunTest() const {
        testsupport::RunFilePlan plan = testsupport::SmallRun(600);
        plan.fileName = "two.zoz";
        plan.testName = "Two runs";
        plan.runs.resize(2);
        plan.runs[1].id = 2;
        plan.runs[1].name = "Second";
        plan.laps[2].runId = 2;
        plan.laps[2].number = 1;
        return WriteRunFile(plan, plan.fileName);
    }

    testsupport::TempDir m_dir;
    testsupport::TempDir m_runtime;
    std::string m_program = m_dir.File("program");
    testsupport::ScopedEnv m_folder{"FENNO_PROGRAM_FOLDER", m_program.c_str()};
    testsupport::ScopedEnv m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    testsupport::ScopedEnv m_domain;
    // The program's start-up sets its language (the files' code page with it); what was there is put back.
    testsupport::ScopedProgramLanguage m_language;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxHandler{m_boxes};
    trelvo::CTrelvoProgram m_trelvo;
    trelvo::CTrelvoApp& m_app = m_trelvo.App();
};

} // namespace rmtest
