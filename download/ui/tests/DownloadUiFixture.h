#pragma once
// The download windows' tests: one offscreen window session for the test
// process with the download templates and the program's globals; a fixture
// with a copy of the built program folder (databases, language texts), a
// simulated logger on the simulated USB bus, scripted modal dialogs, message
// boxes and file dialogs; a lighter fixture with a program folder of its own
// (language texts, and a tests database on request); and the helpers that
// work a test information dialog as a user would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/ui/DlgPargaraNew.h"
#include "platform/MessageBox.h"
#include "platform/ui/windows/Seams.h"
#include "tests/support/TempDir.h"
#include "tools/simlogger/SimulatedLogger.h"

namespace scarvon {
class CDlg_InfoRun;
}

namespace dlui {

// The TAB_PROVE rows of the tests database in the folder.
std::vector<scarvon::tagPROVA_DB> ReadTestRows(const std::string& databaseFolder);
// The file names of a folder (those with the extension, when one is given), sorted.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension = "");
// Serves the run list's progress timers until a result arrives or the dialog ends.
void DriveInfoRunDownload(scarvon::CDlg_InfoRun& dlg);

// A program folder of the test's own with the shipped download language
// texts, scripted message boxes and modal dialogs.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest();
    ~ProgramFolderTest() override;
    // Builds the tests database (and its data source file) in DATABASE.
    void MakeTestsDb();
    std::string Folder() const { return program.Path() + "/"; }

    testsupport::TempDir program;
    testsupport::ScopedEnv env;
    platform::ScriptedMessageBoxes boxes;
    platform::ui::ScriptedModalDialogs dialogs;

private:
    std::unique_ptr<platform::ScopedMessageBoxHandler> m_boxScope;
};

class DownloadUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the default session's logger of a model on the bus.
    std::shared_ptr<simlogger::SimulatedLogger> Attach(int model);
    // The TAB_PROVE rows of the program folder's tests database.
    std::vector<scarvon::tagPROVA_DB> Rows();
    std::string Program() const { return folder; }
    // The files of a folder with the extension.
    static std::vector<std::string> FilesWith(const std::string& dir, const std::string& extension);
    // Texts of the message boxes shown so far.
    std::vector<std::string> BoxTexts() const;

    testsupport::TempDir temp;
    std::string folder; // the program folder copy
    std::unique_ptr<testsupport::ScopedEnv> programEnv;
    testsupport::ScopedEnv simEnv{"FENNO_SIMULATED_LOGGER", ""};
    platform::ScriptedMessageBoxes boxes;
    std::unique_ptr<platform::ScopedMessageBoxHandler> boxScope;
    platform::ui::ScriptedModalDialogs modals;
    platform::ui::ScriptedCommonDialogs common;
    std::shared_ptr<simlogger::SimulatedLogger> logger;
};

// Serves the progress control's timers until the download has sent its
// final code (or the dialog ended), as the event loop would; waits for the
// worker at most workerWaitMs before each tick. The ticks served.
int ServeDownload(scarvon::CDlg_PargaraNew& dlg, unsigned workerWaitMs = 5000, int maxTicks = 200);

} // namespace dlui
