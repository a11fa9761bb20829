#pragma once
// A document over a program folder of its own, its run-information dialogs
// the real ones run by the scripted modal runner and its message boxes
// scripted: the fixture of the suites that drive the weather, general
// information and lap dialogs on a loaded run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/shell/RunInfoDialogs.h"
#include "analysis/shell/TrelvoDocSlots.h"
#include "analysis/shell/tests/ShellTestSupport.h"
#include "platform/ui/windows/Seams.h"

namespace shelltest {

class RunDocFixture : public DialogSessionSuite<::testing::Test> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.OpenDatabases());
        platform::ui::SetModalRunner(&m_modal);
    }
    void TearDown() override {
        m_doc.reset();
        platform::ui::SetModalRunner(nullptr);
    }
    // A new document with the run file at m_path loaded into slot 0.
    void Load() {
        m_doc = std::make_unique<trelvo::CTrelvoDocSlots>(m_app, &m_views, &m_dialogs);
        ASSERT_TRUE(m_doc->LoadRun(m_path, -1));
    }
    // The TAB_RUN row of run runId of the test m_test.
    trelvo::tagRUN_DB RunRow(LONG runId) { return shelltest::RunRow(m_app, m_test, runId); }
    // The stored values a refusal must leave alone: the file's bytes (after
    // the run is unloaded, which writes a changed run) and run 1's row.
    struct Stored {
        std::string file;
        trelvo::tagRUN_DB row;
    };
    Stored Snapshot() { return {testsupport::TempDir::Read(m_path), RunRow(1)}; }
    void ExpectUnchanged(const Stored& before, const std::string& what) {
        m_doc->UnloadRun(0, -1);
        EXPECT_EQ(testsupport::TempDir::Read(m_path), before.file) << what;
        const trelvo::tagRUN_DB row = RunRow(1);
        EXPECT_EQ(row.HUMIDITY, before.row.HUMIDITY) << what;
        EXPECT_EQ(row.TEMP_AIR, before.row.TEMP_AIR) << what;
        EXPECT_EQ(row.WIND_DIRECTION, before.row.WIND_DIRECTION) << what;
        EXPECT_EQ(row.NOME_RUN, before.row.NOME_RUN) << what;
        EXPECT_EQ(row.DATE_TIME, before.row.DATE_TIME) << what;
        Load();
    }

    ProgramFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_boxGuard{m_boxes};
    trelvo::CTrelvoAppCore m_app;
    RecordingViews m_views;
    trelvo::CRunInfoDialogs m_dialogs{&m_app.m_languages};
    platform::ui::ScriptedModalDialogs m_modal;
    std::unique_ptr<trelvo::CTrelvoDocSlots> m_doc;
    std::string m_path;
    LONG m_test = 0; // the test code of m_path's rows, where a suite adds them
};

} // namespace shelltest
